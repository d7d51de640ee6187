// Character helpers of field values: double-byte tests on system-code-page
// texts and byte widths of UTF-16 texts (a double-byte character is two
// bytes wide, ASCII and half-width katakana one).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// 1 when byte n of `text` is the lead byte of a double-byte character, found
// by walking the text from its start (a trail byte answers 0); 0 for a
// negative n or one beyond the text.
int isLeadByteAt(std::string_view text, int64_t n);

// Width in bytes of one UTF-16 unit and of a whole text.
int byteWidthOfUnit(char16_t unit);
int64_t byteWidthW(std::u16string_view text);

// The leading units of `text` whose byte width stays within `width`.
std::u16string truncateToByteWidth(std::u16string_view text, int64_t width);

// System code page (932) <-> UTF-16.
std::u16string ansiToWide(std::string_view text);
std::string wideToAnsi(std::u16string_view text);
