#include "core/units.h"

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
