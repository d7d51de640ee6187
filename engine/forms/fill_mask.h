// The '@' and '&' fill masks of data fields: '@' right-aligns the value in
// the mask's width, '&' only bounds it. Results: 1 done, 0 not this kind of
// mask, -71 a mask mixed with other characters, -72 a value wider than the
// mask (`out` then holds the value cut to the width when `truncate` is 1,
// else nothing).
#pragma once

#include <string>
#include <string_view>

constexpr int FILL_DONE = 1;
constexpr int FILL_NOT_THIS_KIND = 0;
constexpr int FILL_MIXED_MASK = -71;
constexpr int FILL_TOO_LONG = -72;

int fillAtMask(int truncate, std::string_view mask, std::string_view value, std::string &out);
int fillAmpMask(int truncate, std::string_view mask, std::string_view value, std::string &out);

// UTF-16 twins: the mask counts one byte per unit, the value its byte width.
int fillAtMaskW(int truncate, std::u16string_view mask, std::u16string_view value, std::u16string &out);
int fillAmpMaskW(int truncate, std::u16string_view mask, std::u16string_view value, std::u16string &out);
