/*
 * Converts lengths to layout units through the measuring device's resolution, with one truncating
 * helper for all three input units.
 */
#include "text/layout_units.h"

#include <limits>

#include "core/text_context.h"

namespace {

// trunc(trunc(v * scale / unit) / dpi) * 23040
int32_t toLayout(const TextContext &tc, int32_t v, int64_t scale) {
    const int64_t unit = tc.measureUnitsPerDot;
    const int64_t dpi = tc.measureDpi;
    if (unit <= 0 || dpi <= 0) return 0;
    // With 240 units per dot at 600 dpi, 1440 twips give 600000, then 1000, then 23040000.
    const int64_t r = static_cast<int64_t>(v) * scale / unit / dpi * LAYOUT_UNITS_PER_MILLI_INCH;
    if (r > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (r < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(r);
}

} // namespace

// The scales differ because a point is 20 twips and a tenth of a point is 2.
int32_t twipsToLayout(const TextContext &tc, int32_t twips) { return toLayout(tc, twips, 100000); }
int32_t pointsToLayout(const TextContext &tc, int32_t points) { return toLayout(tc, points, 2000000); }
int32_t tenthPointsToLayout(const TextContext &tc, int32_t tenths) { return toLayout(tc, tenths, 200000); }
