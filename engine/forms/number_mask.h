// Number pictures of data fields: '#' an optional digit, '0' a fixed digit,
// ',' a grouping comma, '.' the decimal point.
#pragma once

#include <string>
#include <string_view>

constexpr int NUMBER_OK = 0;
constexpr int NUMBER_DOES_NOT_FIT = -1;
constexpr int NUMBER_ORDER = -2; // '#' after '0' (fraction: '0' after '#')
constexpr int NUMBER_BAD_CHARACTER = -3;
constexpr int NUMBER_BAD_POINT = -4; // second point, or a comma in the fraction
constexpr int NUMBER_BAD_VALUE = -5; // second point in the value, or no mask or value

constexpr size_t NUMBER_VALUE_MAX = 128;

// Mode 0 reads a mask, mode 1 a digit text. Counts the integer and fraction
// positions; 0, or -4 (mask) / -5 (digit text) for a second point, -3 for a
// mask character other than '#', '0', ',' and '.'.
int countNumberPositions(int mode, std::string_view text, int &integerCount, int &fractionCount);
// 0 for a well-ordered mask, else -2 or -4.
int checkNumberMask(std::string_view mask);

// Formats `value` through the picture `mask`. 0 done; -1 the value does not
// fit (out then holds `fillChar` repeated the mask's length when fillChar is
// not 0); -2 to -5 as above. Null mask or value: pass nullptr.
int formatNumberMask(const char *mask, const char *value, std::string &out, char fillChar);
