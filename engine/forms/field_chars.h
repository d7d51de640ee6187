// Code page conversions of field values.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// System code page (932) <-> UTF-16.
std::u16string ansiToWide(std::string_view text);
std::string wideToAnsi(std::u16string_view text);
