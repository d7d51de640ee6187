// Widths shared by the Code 39, NW-7 and ITF drawers: narrow and wide bars
// and spaces, and the gap between characters.
#pragma once

#include <cstdint>

#include "barcode/barcode_params.h"

// A default wide element is (n x times10 + round) / 10 of the narrow width n.
struct WideRatio {
    int32_t times10;
    int32_t round;
};

struct TwoWidths {
    int32_t narrowBar, wideBar, narrowSpace, wideSpace;
    int32_t narrow; // n for the automatic gap, at least one dot
    int32_t unit;
};

// The widths from the parameter text (bar widths 1 and 2, space widths 1
// and 2), or the defaults from the 0.44 mm narrow width, which are then
// written into params. In hundredths the defaults are the whole-dot ones
// times 100.
TwoWidths twoWidths(int32_t handle, BarcodeParams &params, WideRatio wideBar, WideRatio wideSpace);

// Automatic gaps: 4 n for a narrow width up to 3 dots, else 3 n; NW-7 in
// hundredths takes 1.5 n. The caller's gap (dots, above 0) wins.
constexpr int32_t GAP_CODE39 = 0;
constexpr int32_t GAP_NW7 = 1;
int64_t characterGap(const BarcodeParams &params, const TwoWidths &w, int32_t rule);
