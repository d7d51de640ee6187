// The layout every linear symbol follows: its elements (bars and spaces) in
// reading order from the box's top-left corner, without a quiet zone; each
// bar a filled rectangle across the bar length. Directions are quarter turns
// clockwise: 0 reads rightwards, 1 downwards, 2 leftwards from x + W, 3
// upwards from y + W.
#pragma once

#include <cstdint>

#include "barcode/barcode_params.h"

// Dot modes: positions and widths in dots, hundredths or thousandths of a dot.
constexpr int32_t UNIT_DOTS = 1;
constexpr int32_t UNIT_HUNDREDTHS = 100;
constexpr int32_t UNIT_THOUSANDTHS = 1000;

// The unit of a linear drawer on this job: thousandths for the fine Code 128,
// hundredths on PDF output unless the job asks for whole dots, else dots.
int32_t linearUnit(int32_t handle, int32_t type);

// The default module of 0.44 mm (in hundredths of a millimetre) to the
// nearest whole dot, at least 1; and to the nearest hundredth or thousandth
// of a dot, at least one dot, for the finer units.
constexpr int64_t DEFAULT_MODULE = 44;
int32_t defaultModuleDots(const BarcodeParams &params);
int32_t defaultModuleFine(const BarcodeParams &params, int32_t unit);

// A code of at most 200 values, check value and stop gives 1213 elements.
constexpr int32_t MAX_LINEAR_ELEMENTS = 1300;

struct LinearElements {
    int32_t widths[MAX_LINEAR_ELEMENTS];
    bool isBar[MAX_LINEAR_ELEMENTS];
    int32_t count = 0;
    bool overflow = false;

    void bar(int32_t width) { add(width, true); }
    void space(int32_t width) { add(width, false); }
    void add(int32_t width, bool bar) {
        if (count == MAX_LINEAR_ELEMENTS) {
            overflow = true;
            return;
        }
        widths[count] = width;
        isBar[count++] = bar;
    }
};

// The symbol's width W in dots: the sum of its element widths divided by the
// unit. Unless params.deviceKind is 0 (measuring) the bars are drawn through
// the device layer in the unit's rectangle wrapper. -2 when an element
// width is negative or the symbol's box does not fit 32-bit coordinates in
// the unit; nothing is drawn then.
int32_t layOutLinearSymbol(int32_t handle, const BarcodeParams &params, int32_t unit,
                           const LinearElements &elements);

// One bar as a filled rectangle in the unit's rectangle wrapper; the corners
// (which must fit 32 bits) may come in either order.
void drawLinearBar(int32_t handle, win::HDC dc, int32_t unit, int64_t l, int64_t t, int64_t r, int64_t b);
