#include "draw/image_place.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/units.h"

// Truncation toward zero of a double that may be out of range or not a number.
static int32_t truncate32(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

// zoom x size x dpi / imageDpi / 100, each division truncating; three 32-bit
// factors can reach 2^93, so the product is kept in 128 bits.
static int32_t scaledSize(int32_t zoom, int32_t size, int32_t dpi, int32_t imageDpi) {
    __int128 p = static_cast<__int128>(zoom) * size * dpi;
    p /= imageDpi;
    p /= 100;
    if (p > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (p < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(p);
}

// A side whose far edge stays within 32 bits from `at`, and whose negation
// does too: callers add it to the corner and draw upwards with -side.
static int32_t boundedSide(int32_t at, int32_t side) {
    const int64_t lowest = std::max<int64_t>(int64_t{INT32_MIN} - at, int64_t{INT32_MIN} + 1);
    const int64_t highest = int64_t{INT32_MAX} - at;
    return static_cast<int32_t>(std::clamp<int64_t>(side, lowest, highest));
}

static PlacedImage bounded(PlacedImage p) {
    p.width = boundedSide(p.x, p.width);
    p.height = boundedSide(p.y, p.height);
    return p;
}

static PlacedImage placeUnbounded(int32_t sw, int32_t sh, int32_t x, int32_t y, int32_t w, int32_t h,
                                  int32_t zoom, int32_t dpi, int32_t imageDpi, int32_t fit) {
    if (imageDpi > 0) return {x, y, scaledSize(zoom, sw, dpi, imageDpi), scaledSize(zoom, sh, dpi, imageDpi)};
    if (fit == 1 || sw == 0 || sh == 0) return {x, y, w, h};
    double rw = static_cast<double>(w) / sw;
    double rh = static_cast<double>(h) / sh;
    double r = rw / rh;
    if (r == 1.0) return {x, y, w, h};
    if (r > 1.0) {
        int32_t dw = truncate32(sw * rh);
        return {saturateToInt32(x + (static_cast<int64_t>(w) - dw) / 2), y, dw, h};
    }
    int32_t dh = truncate32(sh * rw);
    return {x, saturateToInt32(y + (static_cast<int64_t>(h) - dh) / 2), w, dh};
}

PlacedImage placeImageRect(int32_t sw, int32_t sh, int32_t x, int32_t y, int32_t w, int32_t h, int32_t zoom,
                           int32_t dpi, int32_t imageDpi, int32_t fit) {
    return bounded(placeUnbounded(sw, sh, x, y, w, h, zoom, dpi, imageDpi, fit));
}
