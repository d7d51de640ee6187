#include "core/units.h"

#include <limits>

int32_t hundredthMmToTwips(int32_t v) { return saturateToInt32(static_cast<int64_t>(v) * 1000 / 1763); }

// Rounded to the nearest hundredth, so that whole inches come out exact.
int32_t devicePixelsToHundredthMm(int32_t v, int32_t dpi) {
    if (dpi == 0) return 0;
    return saturateToInt32((static_cast<int64_t>(v) * 2540 + dpi / 2) / dpi);
}

// The inner quotient is truncated first, as the layout has always counted.
// A resolution so high that it leaves no inner quotient gives 0 rather than
// a division by zero.
int32_t hundredthMmToPixels(int32_t v, int32_t dpi) {
    if (dpi <= 0) return 0;
    const int32_t perHundred = 254000 / dpi;
    if (perHundred == 0) return 0;
    return saturateToInt32(static_cast<int64_t>(v) * 100 / perHundred);
}

int32_t mm100ToDevice(int32_t value, int32_t dpi) {
    if (dpi <= 0) return 0;
    const int32_t perThousand = 2540000 / dpi;
    if (perThousand == 0) return 0;
    return saturateToInt32(static_cast<int64_t>(value) * 1000 / perThousand);
}

int32_t twipsToTenthMm(int32_t v) {
    const double r = (v * 254.0 + 253) / 1440;
    if (r >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (r <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(r);
}

int32_t twipsToHundredthMm(int64_t v) { return saturateToInt32(v * 1764 / 1000); }

// The rounding term is a fixed 1270, not half the resolution.
int32_t dotsToHundredthMm(int32_t v, int32_t dpi) {
    if (v == 0 || dpi == 0) return 0;
    return saturateToInt32((static_cast<int64_t>(v) * 2540 + 1270) / dpi);
}

int32_t twipsToDots(int32_t v, int32_t dpi) { return saturateToInt32(static_cast<int64_t>(v) * dpi / 1440); }

double hundredthMmToTwipsExact(double v) { return v * 1000 / 1763.888888888889; }

double twipsToDotsExact(double v, int32_t dpi) { return dpi * v / 1440; }
