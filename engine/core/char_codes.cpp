/*
 * Classifies characters for the system code page and for UTF-16 units; isLeadByteAt steps through
 * the text with charLengthA, so both agree on where a character begins.
 */
#include "core/char_codes.h"

#include "platform/win.h"

namespace {

bool leadByte(char c) { return win::IsDBCSLeadByte(static_cast<win::BYTE>(c)) != 0; }

} // namespace

int32_t charLengthA(const char *text, int32_t p) { return (leadByte(text[p]) && text[p + 1] != 0) ? 2 : 1; }

int32_t isLeadByteAt(const char *text, int32_t n) {
    if (n < 0) return 0;
    int32_t i = 0;
    while (i < n) {
        if (text[i] == 0) return 0;
        i += charLengthA(text, i);
    }
    // A trail byte at n makes the walk step over it, so i ends at n + 1 and the answer is 0.
    return (i == n && text[n] != 0 && leadByte(text[n])) ? 1 : 0;
}

int32_t isHighSurrogate(char16_t unit) { return (unit >= 0xD800 && unit <= 0xDBFF) ? 1 : 0; }
int32_t isLowSurrogate(char16_t unit) { return (unit >= 0xDC00 && unit <= 0xDFFF) ? 1 : 0; }

int32_t isFullWidthW(char16_t unit) {
    if (unit >= 0x0001 && unit <= 0x007E) return 0;
    if (unit >= 0xFF61 && unit <= 0xFF9F) return 0;
    return 1;
}
