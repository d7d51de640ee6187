// Numbers in PDF content: fixed decimals with trailing zeros removed, never
// touched by the process locale. Each writes a zero-terminated text into out.
#pragma once

#include <cstdint>

namespace pdf {

// Buffer sizes that hold any text of the formats below with its zero.
constexpr int kNumber3Size = 16;
constexpr int kNumber4Size = 16;
constexpr int kNumber1Size = 16;

void formatNumber3(double value, char *out); // three decimals, at most 9 digits
void formatNumber4(double value, char *out); // four decimals
void formatNumber1(double value, char *out); // one decimal

void formatDeviceX(int32_t x, char *out);        // x * 0.5 points
void formatDeviceX100(int32_t x, char *out);     // x / 200 (also line widths)
void formatDeviceX1000(int32_t x, char *out);    // x / 2000, four decimals
void formatTenths(int32_t v, char *out);         // v / 10, one decimal
void formatColorComponent(int32_t c, char *out); // 0-255 as 0-1

} // namespace pdf
