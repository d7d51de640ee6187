// Texts crossing between the engine, whose texts are in code page 932, and
// the Linux side, which speaks UTF-8: file names on their way to and from
// the file system, and the texts CUPS sends and receives. Only
// engine/platform includes this.
#pragma once

#include <string>
#include <string_view>

namespace win {

// Code page 932 to UTF-8; false (out untouched) for bytes that are not
// code page 932.
bool utf8FromAnsi(std::string_view ansi, std::string *out);
// UTF-8 to code page 932; false (out untouched) for bytes that are not
// UTF-8 or a character code page 932 has no form for.
bool ansiFromUtf8(std::string_view utf8, std::string *out);

// The same, keeping the bytes as they are when they do not convert.
std::string utf8OrBytes(std::string_view ansi);
std::string ansiOrBytes(std::string_view utf8);

} // namespace win
