#include "barcode/customer_address.h"

#include <cstring>

#include "core/result_codes.h"
#include "platform/win.h"

namespace {

// Double-byte characters of code page 932 as lead byte x 256 + trail byte.
constexpr uint16_t FULL_HYPHEN = 0x817C;    // －
constexpr uint16_t FULL_DIGIT_0 = 0x824F;   // ０
constexpr uint16_t FULL_DIGIT_9 = 0x8258;   // ９
constexpr uint16_t FULL_UPPER_A = 0x8260;   // Ａ
constexpr uint16_t FULL_UPPER_Z = 0x8279;   // Ｚ
constexpr uint16_t FULL_LOWER_A = 0x8281;   // ａ
constexpr uint16_t FULL_LOWER_Z = 0x829A;   // ｚ
constexpr uint16_t FULL_AMPERSAND = 0x8195; // ＆
constexpr uint16_t FULL_SLASH = 0x815E;     // ／
constexpr uint16_t MIDDLE_DOT = 0x8145;     // ・
constexpr uint16_t FULL_STOP = 0x8144;      // ．
constexpr uint8_t HALF_MIDDLE_DOT = 0xA5;   // ･

struct NumeralToken {
    uint16_t code;
    char token; // '0' to '9', or 'A' ten, 'B' hundred, 'C' thousand
};
constexpr NumeralToken NUMERALS[] = {
    {0x815A, '0'}, // 〇
    {0x88EA, '1'}, // 一
    {0x88EB, '1'}, // 壱
    {0x93F1, '2'}, // 二
    {0x93F3, '2'}, // 弐
    {0x8E4F, '3'}, // 三
    {0x8E51, '3'}, // 参
    {0x8E6C, '4'}, // 四
    {0x8CDC, '5'}, // 五
    {0x985A, '6'}, // 六
    {0x8EB5, '7'}, // 七
    {0x94AA, '8'}, // 八
    {0x8BE3, '9'}, // 九
    {0x8F5C, 'A'}, // 十
    {0x8F45, 'A'}, // 拾
    {0x9553, 'B'}, // 百
    {0x90E7, 'C'}, // 千
};

// Address words that end a number: the two-character ones are tried first.
constexpr uint16_t WORD_SEPARATORS[][2] = {
    {0x929A, 0x96DA}, // 丁目
    {0x94D4, 0x926E}, // 番地
    {0x926E, 0x8A84}, // 地割
};
constexpr uint16_t CHAR_SEPARATORS[] = {
    0x929A, // 丁
    0x94D4, // 番
    0x8D86, // 号
    0x90FC, // 線
    0x82CC, // の
    0x836D, // ノ
};

// Bytes of the character at text[i]: 2 for a lead byte with its trail byte,
// else 1 (a lead byte at the end of the text stands alone).
size_t charBytes(std::string_view text, size_t i) {
    return i + 1 < text.size() && win::IsDBCSLeadByte(static_cast<uint8_t>(text[i])) ? 2 : 1;
}

uint16_t doubleByteCode(std::string_view text, size_t i) {
    return static_cast<uint16_t>(static_cast<uint8_t>(text[i]) << 8 | static_cast<uint8_t>(text[i + 1]));
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return c >= 'A' && c <= 'Z'; }

char numeralToken(uint16_t code) {
    for (const NumeralToken &n : NUMERALS)
        if (n.code == code) return n.token;
    return 0;
}

// Bytes of the address word that starts at text[i], 0 when none does.
size_t separatorBytes(std::string_view text, size_t i) {
    const uint16_t first = doubleByteCode(text, i);
    if (i + 3 < text.size() && charBytes(text, i + 2) == 2) {
        const uint16_t second = doubleByteCode(text, i + 2);
        for (const auto &word : WORD_SEPARATORS)
            if (word[0] == first && word[1] == second) return 4;
    }
    for (uint16_t c : CHAR_SEPARATORS)
        if (c == first) return 2;
    return 0;
}

// The value of a numeral's tokens, read from the right: a digit counts at
// the current unit; a place value sets the unit, and counts once by itself
// when no digit stands before it (十 is 10, 百十 is 110). False when the
// value does not fit 32 bits.
bool numeralValue(std::string_view tokens, int64_t &value) {
    constexpr int64_t LIMIT = INT32_MAX;
    int64_t total = 0, unit = 1;
    bool place = false;
    for (size_t i = tokens.size(); i-- > 0;) {
        const char t = tokens[i];
        if (isDigit(t)) {
            // Every digit adds at least the unit, so a unit beyond the
            // limit means the total is beyond it too.
            if (unit > LIMIT) return false;
            total += (t - '0') * unit;
            unit *= 10;
            place = false;
        } else {
            if (place) total += unit;
            place = true;
            unit = t == 'A' ? 10 : t == 'B' ? 100 : 1000;
        }
        if (total > LIMIT) return false;
    }
    if (place) total += unit;
    if (total > LIMIT) return false;
    value = total;
    return true;
}

// Writes the pending numeral's value (nothing for an empty one) and empties it.
bool emitNumeral(std::string &out, std::string &pending) {
    if (pending.empty()) return true;
    int64_t value = 0;
    if (!numeralValue(pending, value)) return false;
    out += std::to_string(value);
    pending.clear();
    return true;
}

// Digits count their value, "-" 10, CC1 to CC8 11 to 18.
int32_t checkValue(char c) {
    const char *p = std::strchr(CUSTOMER_CODE_SET, c);
    return p && c ? static_cast<int32_t>(p - CUSTOMER_CODE_SET) : 0;
}

} // namespace

int32_t splitPostalCode(std::string &rest, std::string &postal, std::string_view text) {
    std::string digits;
    size_t i = 0;
    while (i < text.size() && digits.size() < static_cast<size_t>(CUSTOMER_POSTAL_DIGITS)) {
        const size_t n = charBytes(text, i);
        char c = 0;
        if (n == 1) {
            c = text[i];
        } else {
            const uint16_t code = doubleByteCode(text, i);
            if (code == FULL_HYPHEN) c = '-';
            else if (code >= FULL_DIGIT_0 && code <= FULL_DIGIT_9)
                c = static_cast<char>('0' + code - FULL_DIGIT_0);
        }
        if (c != '-' && !isDigit(c)) return ERR_BARCODE_CHAR;
        if (c != '-') digits += c;
        i += n;
    }
    if (digits.size() < static_cast<size_t>(CUSTOMER_POSTAL_DIGITS)) return ERR_BARCODE_LENGTH;
    postal = digits;
    rest.assign(text.substr(i));
    return 0;
}

int32_t convertKanjiNumerals(std::string &out, std::string_view in) {
    out.clear();
    std::string pending;
    for (size_t i = 0; i < in.size();) {
        const size_t n = charBytes(in, i);
        if (n == 1) {
            if (!emitNumeral(out, pending)) return ERR_BARCODE_LENGTH;
            out += in[i++];
            continue;
        }
        if (const char token = numeralToken(doubleByteCode(in, i))) {
            pending += token;
            i += n;
        } else if (const size_t word = separatorBytes(in, i)) {
            if (!emitNumeral(out, pending)) return ERR_BARCODE_LENGTH;
            out += '-';
            i += word;
        } else {
            // A numeral joined to another kanji is part of a name.
            pending.clear();
            out.append(in.substr(i, n));
            i += n;
        }
    }
    return emitNumeral(out, pending) ? 0 : ERR_BARCODE_LENGTH;
}

void normalizeAddressCharacters(std::string &out, std::string_view in) {
    out.clear();
    for (size_t i = 0; i < in.size();) {
        const size_t n = charBytes(in, i);
        if (n == 1) {
            const char c = in[i++];
            if (c == '&' || c == '.' || c == '/' || static_cast<uint8_t>(c) == HALF_MIDDLE_DOT) continue;
            out += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
            continue;
        }
        const uint16_t code = doubleByteCode(in, i);
        i += n;
        if (code == FULL_AMPERSAND || code == FULL_SLASH || code == MIDDLE_DOT || code == FULL_STOP) continue;
        if (code >= FULL_DIGIT_0 && code <= FULL_DIGIT_9) out += static_cast<char>('0' + code - FULL_DIGIT_0);
        else if (code >= FULL_UPPER_A && code <= FULL_UPPER_Z)
            out += static_cast<char>('A' + code - FULL_UPPER_A);
        else if (code >= FULL_LOWER_A && code <= FULL_LOWER_Z)
            out += static_cast<char>('A' + code - FULL_LOWER_A);
        else out += '-';
    }
}

void reduceLetterRuns(std::string &out, std::string_view in) {
    out.clear();
    size_t run = 0;
    char letter = 0;
    for (const char c : in) {
        if (isLetter(c)) {
            ++run;
            letter = c;
            continue;
        }
        if (run == 1) out += letter;
        if (isDigit(c) || c == '-') {
            if (run >= 2) out += '-';
            out += c;
        } else {
            out += '-';
        }
        run = 0;
    }
    if (run == 1) out += letter;
}

void collapseHyphens(std::string &out, std::string_view in) {
    out.clear();
    for (const char c : in)
        if (c != '-' || (!out.empty() && out.back() != '-')) out += c;
}

void replaceFloorMarks(std::string &out, std::string_view in) {
    out.clear();
    for (size_t i = 0; i < in.size(); ++i) {
        if (i > 0 && in[i] == 'F' && isDigit(in[i - 1])) {
            if (i + 1 < in.size() && in[i + 1] != '-') out += '-';
            continue;
        }
        out += in[i];
    }
}

void dropHyphensAtLetters(std::string &out, std::string_view in) {
    out.clear();
    for (size_t i = 0; i < in.size(); ++i) {
        const bool inner = i > 0 && i + 1 < in.size();
        if (inner && in[i] == '-' && (isLetter(in[i - 1]) || isLetter(in[i + 1]))) continue;
        out += in[i];
    }
}

void encodeAddressLetters(std::string &out, std::string_view in) {
    const auto limit = static_cast<size_t>(CUSTOMER_ADDRESS_CODES);
    out.clear();
    for (size_t i = 0; i < in.size() && out.size() < limit; ++i) {
        const char c = in[i];
        if (!isLetter(c)) {
            out += c;
            continue;
        }
        const int32_t index = c - 'A';
        out += index < 10 ? '!' : index < 20 ? '#' : '$';
        // A letter at the last place keeps only its control code.
        if (out.size() < limit) out += static_cast<char>('0' + index % 10);
    }
    out.resize(limit, CUSTOMER_FILLER);
}

char customerCheckCharacter(std::string_view codes) {
    constexpr int32_t MODULUS = 19;
    int64_t sum = 0;
    for (const char c : codes) sum += checkValue(c);
    return CUSTOMER_CODE_SET[(MODULUS - sum % MODULUS) % MODULUS];
}

void frameWithCheckCharacter(std::string &out, std::string_view in) {
    out.clear();
    out += CUSTOMER_START;
    out.append(in);
    out += customerCheckCharacter(in);
    out += CUSTOMER_STOP;
}

int32_t convertCustomerAddress(const char *address, CustomerAddress &out) {
    if (!address) return ERR_BARCODE_LENGTH;
    std::string postal, a, b;
    if (const int32_t rc = splitPostalCode(a, postal, address); rc != 0) return rc;
    if (const int32_t rc = convertKanjiNumerals(b, a); rc != 0) return rc;
    normalizeAddressCharacters(a, b);
    reduceLetterRuns(b, a);
    collapseHyphens(a, b);
    replaceFloorMarks(b, a);
    if (!b.empty() && b.back() == '-') b.pop_back();
    dropHyphensAtLetters(a, b);
    std::string readable = a;
    encodeAddressLetters(b, readable);
    frameWithCheckCharacter(a, postal + b);
    out.codes = std::move(a);
    out.readable = std::move(readable);
    return 0;
}

int32_t normalizeCustomerAddress(const char *address, CustomerAddress &out) {
    return convertCustomerAddress(address, out) == 0 ? 0 : ERR_CUSTOMER_ADDRESS;
}
