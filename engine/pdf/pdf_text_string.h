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

// Two uppercase hex digits per byte.
std::string hexEncode(std::string_view bytes);

} // namespace pdf
