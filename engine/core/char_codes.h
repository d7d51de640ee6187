// Character tests of the system code page's double-byte characters and of
// UTF-16 units, shared by the text layout, the PDF writer and file names.
#pragma once

#include <cstdint>

// 1 when byte n starts a double-byte character, found by walking the text
// from its start (a trail byte in the lead-byte range is not a lead byte);
// 0 for n < 0 or past the terminator.
int32_t isLeadByteAt(const char *text, int32_t n);
// Byte length of the character at p: 2 for a lead byte with a trail byte.
int32_t charLengthA(const char *text, int32_t p);

int32_t isHighSurrogate(char16_t unit);
int32_t isLowSurrogate(char16_t unit);
// Every unit except U+0001-U+007E and the half-width katakana U+FF61-U+FF9F.
int32_t isFullWidthW(char16_t unit);
