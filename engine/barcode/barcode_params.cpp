/*
 * Gives the barcode drawers their number handling: scaling millimetre lengths to device units,
 * writing readable text and reading comma-separated values. paramNumber finds a field by its place
 * in a single call, while nextToken walks a list through a position the caller keeps, and
 * tokenValue converts what it copied.
 */
#include "barcode/barcode_params.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/win.h"

namespace {

// The standard decimal conversion (leading blanks and a sign, up to the first
// non-digit), held to 32 bits.
int32_t decimalValue(const char *digits) {
    const long v = std::strtol(digits, nullptr, 10);
    return static_cast<int32_t>(v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : v);
}

} // namespace

int64_t barcodeLength(int64_t v, int64_t scale, int32_t zoom, int32_t dpi) {
    // 128 bits: a caller's length, zoom and resolution multiplied out never wrap.
    const __int128 product = static_cast<__int128>(v) * scale * zoom * dpi;
    constexpr __int128 DIVISOR = 100 * 2540;
    // Rounding works on the magnitude and the sign returns afterwards, so -v mirrors v. For v 33,
    // scale 1, zoom 100 and dpi 600 the product is 1980000; adding 127000 and dividing by 254000
    // gives 8.
    const __int128 magnitude = (product < 0 ? -product : product) + DIVISOR / 2;
    const __int128 rounded = product < 0 ? -(magnitude / DIVISOR) : magnitude / DIVISOR;
    return static_cast<int64_t>(std::clamp<__int128>(rounded, INT64_MIN, INT64_MAX));
}

int32_t writeBarcodeText(BarcodeText text, const char *chars, int32_t length) {
    // A length equal to the size is refused too, because the terminator needs its own byte.
    if (!text.buffer || length < 0 || length >= text.size) return ERR_BARCODE_LENGTH;
    if (length > 0) std::memcpy(text.buffer, chars, static_cast<size_t>(length));
    text.buffer[length] = '\0';
    return 0;
}

int32_t paramNumber(const char *text, int32_t n) {
    if (!text || !text[0]) return 0;
    char field[256] = {};
    int32_t copied = 0;
    int32_t counter = 1;
    for (const char *p = text; *p && counter <= n && copied < 255; ++p) {
        const auto byte = static_cast<uint8_t>(*p);
        if (win::IsDBCSLeadByte(byte)) {
            // A lead byte just before the terminator ends the scan, since skipping a pair here
            // would step past the end of the text.
            if (!p[1]) break;
            ++p;
        } else if (byte == ',') {
            ++counter;
        } else if (counter == n) {
            field[copied++] = static_cast<char>(byte);
        }
    }
    return copied ? decimalValue(field) : 0;
}

int32_t tokenValue(const char *token) { return decimalValue(token); }

int32_t nextToken(int32_t *position, int32_t length, const char *text, char *token) {
    int32_t i = *position;
    int32_t n = 0;
    while (i < length && text[i] != ',' && n < BARCODE_TOKEN_SIZE - 1) token[n++] = text[i++];
    token[n] = '\0';
    *position = i + 1;
    return n;
}
