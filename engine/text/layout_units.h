// Layout units of the text code: 1/23,040,000 inch (a sixteenth of a twip
// times 1000). Lengths are taken through the measuring device's resolution,
// so every layout length is a whole number of thousandths of an inch.
#pragma once

#include <cstdint>

struct TextContext;

constexpr int32_t LAYOUT_UNITS_PER_MILLI_INCH = 23040;

// Twips, points and tenths of a point to layout units. The products are
// taken in 64 bits so that boxes wider than about 37 cm keep their length;
// the result saturates at the 32-bit range. 0 without a measuring device.
int32_t twipsToLayout(const TextContext &tc, int32_t twips);
int32_t pointsToLayout(const TextContext &tc, int32_t points);
int32_t tenthPointsToLayout(const TextContext &tc, int32_t tenths);
