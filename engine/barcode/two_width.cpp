/*
 * Settles the narrow and wide element widths, given or default, and derives the gap between
 * characters from them.
 */
#include "barcode/two_width.h"

#include <algorithm>

#include "barcode/linear_symbol.h"

TwoWidths twoWidths(int32_t handle, BarcodeParams &params, WideRatio wideBar, WideRatio wideSpace) {
    TwoWidths w{};
    w.unit = linearUnit(handle, params.type);
    // A first bar width of 0 or more means that the four widths are taken as given.
    if (params.barWidths[0] >= 0) {
        w.narrowBar = params.barWidths[0];
        w.wideBar = params.barWidths[1];
        w.narrowSpace = params.spaceWidths[0];
        w.wideSpace = params.spaceWidths[1];
        w.narrow = std::max(w.narrowBar, w.unit);
        return w;
    }
    const int64_t n = defaultModuleDots(params);
    const int64_t bar = (n * wideBar.times10 + wideBar.round) / 10;
    const int64_t space = (n * wideSpace.times10 + wideSpace.round) / 10;
    // Caps the scaled width at INT32_MAX instead of overflowing.
    const auto held = [&](int64_t v) { return static_cast<int32_t>(std::min<int64_t>(v * w.unit, INT32_MAX)); };
    w.narrowBar = w.narrowSpace = w.narrow = held(n);
    w.wideBar = held(bar);
    w.wideSpace = held(space);
    // A later call with the same params finds these values and takes the branch above.
    params.barWidths[0] = w.narrowBar;
    params.barWidths[1] = w.wideBar;
    params.spaceWidths[0] = w.narrowSpace;
    params.spaceWidths[1] = w.wideSpace;
    return w;
}

int64_t characterGap(const BarcodeParams &params, const TwoWidths &w, int32_t rule) {
    if (params.gap > 0) return int64_t{params.gap} * w.unit;
    const int64_t n = w.narrow;
    if (rule == GAP_NW7 && w.unit != UNIT_DOTS) return n * 150 / 100;
    // With unit 100, a narrow width of 300 gives 1200 and 400 also gives 1200.
    return n <= 3 * int64_t{w.unit} ? 4 * n : 3 * n;
}
