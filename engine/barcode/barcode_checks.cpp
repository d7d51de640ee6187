/*
 * Checks barcode data by the rules of its symbology and builds the readable text, check characters
 * included. normalizeBarcodeData builds into a local SymbolText and writes to the caller's buffer
 * only once that has succeeded; buildSymbolText picks the builder for the type. Each builder tests
 * length and characters before it writes, so refused data leaves an empty text, and those length
 * limits keep the appends inside the fixed buffer. Customer addresses take their own path, since
 * their text comes from the address conversion.
 */
#include "barcode/barcode_checks.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "barcode/customer_address.h"

namespace {

// Code 39 characters in the order of their check values ("*" is not data).
constexpr char CODE39_VALUES[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%";
// CODE39_VALUES holds exactly 43 characters, so a remainder of this modulus is always a valid
// index into it.
constexpr int32_t CODE39_MODULUS = 43;
constexpr char NW7_SET[] = "0123456789-$:/.+ABCD";
// The first 16 characters of NW7_SET are the digits and signs, so the check character is never one
// of the letters A to D.
constexpr int32_t NW7_MODULUS = 16;
constexpr int32_t NW7_OUTSIDE_VALUE = 20;
constexpr int32_t CODE128_MAX_VALUE = 105;
constexpr int32_t CODE128_MODULUS = 103;
constexpr size_t MAX_TEXT_DATA = 50;

int32_t indexIn(const char *set, char c) {
    // strchr also finds the set's terminator, so a zero character would otherwise count as a
    // member.
    if (c == '\0') return -1;
    const char *p = std::strchr(set, c);
    return p ? static_cast<int32_t>(p - set) : -1;
}

bool allIn(const char *data, size_t length, const char *set) {
    for (size_t i = 0; i < length; ++i)
        if (indexIn(set, data[i]) < 0) return false;
    return true;
}

bool allDigits(const char *data, size_t length) {
    for (size_t i = 0; i < length; ++i)
        if (data[i] < '0' || data[i] > '9') return false;
    return true;
}

void setText(SymbolText &out, const char *chars, size_t length) {
    std::memcpy(out.chars, chars, length);
    out.chars[length] = '\0';
    out.length = static_cast<int32_t>(length);
}

// Has no bound check: callers limit the data first. The terminator moves along, so the text is a
// valid string after every call.
void append(SymbolText &out, char c) {
    out.chars[out.length++] = c;
    out.chars[out.length] = '\0';
}

// Digits of an accepted length: the data, with its check digit when it is
// one digit short of the full symbol.
int32_t digitText(const char *data, size_t length, size_t shortLength, size_t fullLength, SymbolText &out) {
    if (length != shortLength && length != fullLength) return ERR_BARCODE_LENGTH;
    if (!allDigits(data, length)) return ERR_BARCODE_CHAR;
    setText(out, data, length);
    // EAN-8 data 4901234 gives 3 * 10 + 13 = 43 and so the digit 7. Data of full length keeps the
    // last digit it came with.
    if (length == shortLength) append(out, checkDigitMod10(data));
    return 0;
}

int32_t code39Text(const char *data, size_t length, int32_t checkFlag, SymbolText &out) {
    if (length > MAX_TEXT_DATA) return ERR_BARCODE_LENGTH;
    if (!allIn(data, length, CODE39_VALUES)) return ERR_BARCODE_CHAR;
    out.length = 0;
    append(out, '*');
    for (size_t i = 0; i < length; ++i) append(out, data[i]);
    // The check character covers the data without the asterisks: AB has the values 10 and 11, the
    // sum 21 stands for L, and the text becomes *ABL*.
    if (checkFlag == 1) append(out, checkCharCode39(data));
    append(out, '*');
    return 0;
}

// The check character takes the place of the last character, which follows
// it: it stands before the stop character (a datum of one character ends in
// that character too).
int32_t nw7Text(const char *data, size_t length, int32_t checkFlag, SymbolText &out) {
    if (length > MAX_TEXT_DATA) return ERR_BARCODE_LENGTH;
    if (!allIn(data, length, NW7_SET)) return ERR_BARCODE_CHAR;
    setText(out, data, length);
    if (checkFlag != 1 || length == 0) return 0;
    // A123B sums to 16 + 1 + 2 + 3 + 17 = 39, remainder 7, so the check character is 9. It
    // overwrites the B in the copy, which is then appended again from the data: A1239B.
    out.chars[length - 1] = checkCharNw7(data);
    append(out, data[length - 1]);
    return 0;
}

int32_t itfText(const char *data, size_t length, SymbolText &out) {
    if (length > MAX_TEXT_DATA) return ERR_BARCODE_LENGTH;
    if (!allDigits(data, length)) return ERR_BARCODE_CHAR;
    setText(out, data, length);
    // ITF encodes digits in pairs, so an odd count is completed by a check digit: 123 becomes
    // 1236.
    if (length % 2 == 1) append(out, checkDigitMod10(data));
    return 0;
}

// UPC-A from 11 or 12 digits; UPC-E from 7 or 8, whose number system is 0
// or 1 (the only ones UPC-E has), its check digit that of the expansion.
int32_t upcText(const char *data, size_t length, SymbolText &out) {
    if (length != 11 && length != 12 && length != 7 && length != 8) return ERR_BARCODE_LENGTH;
    if (!allDigits(data, length)) return ERR_BARCODE_CHAR;
    if (length >= 11) return digitText(data, length, 11, 12, out);
    if (data[0] != '0' && data[0] != '1') return ERR_BARCODE_CHAR;
    setText(out, data, length);
    if (length == 7) {
        char upcA[12];
        // The expansion serves the check digit alone; the text stays short. 0123456 expands to
        // 01234500006, whose check digit is 5, giving 01234565.
        expandUpcE(data, upcA);
        append(out, checkDigitMod10(upcA));
    }
    return 0;
}

int32_t code128Text(const char *data, int32_t checkFlag, SymbolText &out) {
    Code128Values list;
    if (const int32_t rc = readCode128Values(data, list); rc != 0) return rc;
    out.length = 0;
    out.chars[0] = '\0';
    if (checkFlag == 1)
        out.length = std::snprintf(out.chars, sizeof out.chars, "%d",
                                   static_cast<int>(checkValueCode128(list.count, list.values)));
    return 0;
}

// The readable form of an address; an address the symbol cannot be drawn
// from is refused here already.
int32_t customerText(const char *data, BarcodeText text) {
    if (std::strlen(data) < static_cast<size_t>(CUSTOMER_POSTAL_DIGITS)) return ERR_BARCODE_LENGTH;
    CustomerAddress address;
    if (const int32_t rc = convertCustomerAddress(data, address); rc != 0) return rc;
    if (address.readable.size() >= static_cast<size_t>(INT32_MAX)) return ERR_BARCODE_LENGTH;
    return writeBarcodeText(text, address.readable.c_str(), static_cast<int32_t>(address.readable.size()));
}

} // namespace

char checkDigitMod10(const char *digits) {
    const size_t length = std::strlen(digits);
    int64_t odd = 0, even = 0;
    for (size_t i = 0; i < length; ++i) {
        const int32_t d = static_cast<uint8_t>(digits[length - 1 - i]) - '0';
        (i % 2 == 0 ? odd : even) += d;
    }
    // Weights count from the right, so the last digit has weight 3 whatever the length.
    const int64_t total = odd * 3 + even;
    // The second modulus turns 10 into 0 when the total is a multiple of ten.
    return static_cast<char>('0' + (10 - total % 10) % 10);
}

char checkCharCode39(const char *data) {
    int64_t sum = 0;
    for (const char *p = data; *p; ++p) sum += std::max<int32_t>(indexIn(CODE39_VALUES, *p), 0);
    return CODE39_VALUES[sum % CODE39_MODULUS];
}

char checkCharNw7(const char *data) {
    int64_t sum = 0;
    for (const char *p = data; *p; ++p) {
        const int32_t v = indexIn(NW7_SET, *p);
        sum += v < 0 ? NW7_OUTSIDE_VALUE : v;
    }
    const int32_t r = static_cast<int32_t>(sum % NW7_MODULUS);
    return NW7_SET[(NW7_MODULUS - r) % NW7_MODULUS];
}

int32_t checkValueCode128(int32_t count, const int32_t *values) {
    if (count <= 0) return 0;
    int64_t sum = values[0];
    // The start code and the first value after it both weigh 1: 104, 33, 34 give 104 + 33 + 68 =
    // 205, remainder 102.
    for (int32_t i = 1; i < count; ++i) sum += static_cast<int64_t>(i) * values[i];
    return static_cast<int32_t>(sum % CODE128_MODULUS);
}

void expandUpcE(const char *upcE, char *upcA) {
    std::memset(upcA, 0, 12);
    const char ns = upcE[0];
    const char *x = upcE + 1; // X1 to X6
    char expanded[12] = {};
    // The sixth digit tells where the zeros go back in: 0123450 becomes 01200000345. Each format
    // yields 11 digits, which fill the buffer exactly with the terminator.
    switch (x[5]) {
    case '0':
    case '1':
    case '2':
        std::snprintf(expanded, sizeof expanded, "%c%c%c%c0000%c%c%c", ns, x[0], x[1], x[5], x[2], x[3], x[4]);
        break;
    case '3':
        std::snprintf(expanded, sizeof expanded, "%c%c%c%c00000%c%c", ns, x[0], x[1], x[2], x[3], x[4]);
        break;
    case '4':
        std::snprintf(expanded, sizeof expanded, "%c%c%c%c%c00000%c", ns, x[0], x[1], x[2], x[3], x[4]);
        break;
    case '5':
    case '6':
    case '7':
    case '8':
    case '9':
        std::snprintf(expanded, sizeof expanded, "%c%c%c%c%c%c0000%c", ns, x[0], x[1], x[2], x[3], x[4], x[5]);
        break;
    default: return;
    }
    std::memcpy(upcA, expanded, 11);
}

int32_t readCode128Values(const char *data, Code128Values &out) {
    out.count = 0;
    const int32_t length = static_cast<int32_t>(strnlen(data, INT32_MAX));
    int32_t position = 0;
    char token[BARCODE_TOKEN_SIZE];
    while (position < length) {
        if (nextToken(&position, length, data, token) == 0) break;
        if (out.count == CODE128_MAX_VALUES) return ERR_BARCODE_LENGTH;
        const int32_t v = tokenValue(token);
        // The limit of 105 lets a start code lead the list but refuses the stop code 106 as data.
        if (v < 0 || v > CODE128_MAX_VALUE) return ERR_BARCODE_CHAR;
        out.values[out.count++] = v;
    }
    return 0;
}

int32_t buildSymbolText(int32_t type, int32_t checkFlag, const char *data, SymbolText &out) {
    const size_t length = std::strlen(data);
    out.length = 0;
    out.chars[0] = '\0';
    switch (type) {
    case BARCODE_EAN13: return digitText(data, length, 12, 13, out);
    case BARCODE_EAN8:
    case BARCODE_RESERVED: return digitText(data, length, 7, 8, out);
    case BARCODE_CODE39: return code39Text(data, length, checkFlag, out);
    case BARCODE_NW7: return nw7Text(data, length, checkFlag, out);
    case BARCODE_ITF: return itfText(data, length, out);
    case BARCODE_CODE128:
    case BARCODE_CODE128_FINE: return code128Text(data, checkFlag, out);
    // Only the length is tested and the text stays empty; the readable address comes from
    // normalizeBarcodeData.
    case BARCODE_CUSTOMER: return length < 7 ? ERR_BARCODE_LENGTH : 0;
    case BARCODE_UPC: return upcText(data, length, out);
    default: return 0;
    }
}

int32_t normalizeBarcodeData(int32_t type, int32_t checkFlag, const char *data, char *text, int32_t textSize) {
    if (!data) return ERR_BARCODE_LENGTH;
    if (type == BARCODE_CUSTOMER) return customerText(data, BarcodeText{text, textSize});
    SymbolText built;
    if (const int32_t rc = buildSymbolText(type, checkFlag, data, built); rc != 0) return rc;
    return writeBarcodeText(BarcodeText{text, textSize}, built.chars, built.length);
}
