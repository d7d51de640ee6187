// Text strings of the Info dictionary and bookmarks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pdf {

// System code page text to UTF-16, one unit per character (a lead byte takes
// its trail byte with it).
std::u16string toUtf16Text(std::string_view text);

// FE FF and the units high byte first: the bytes of a PDF text string.
std::string utf16TextBytes(std::u16string_view units);

// The characters of a PDF name (without its slash): regular characters as
// they are, every other byte as #xx.
std::string escapeName(std::string_view text);

// A PDF literal string's characters: parentheses and backslashes escaped.
std::string escapeLiteral(std::string_view text);

// Two uppercase hex digits per byte.
std::string hexEncode(std::string_view bytes);

} // namespace pdf
