/*
 * Turns a list of bar and space widths into a symbol: the widths are summed and range-checked,
 * then the bars are painted through the rectangle wrapper of the unit in use, unless the caller is
 * measuring. A drawer asks linearUnit for the unit, sizes its modules in it and passes the same
 * unit to layOutLinearSymbol, because element widths arrive already scaled while the box is still
 * in dots.
 */
#include "barcode/linear_symbol.h"

#include <algorithm>

#include "core/device_kind.h"
#include "core/job_table.h"
#include "core/result_codes.h"
#include "draw/device_layer.h"

namespace {

bool fits32(int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; }

} // namespace

void drawLinearBar(int32_t handle, win::HDC dc, int32_t unit, int64_t l, int64_t t, int64_t r, int64_t b) {
    const int li = static_cast<int>(l), ti = static_cast<int>(t), ri = static_cast<int>(r),
              bi = static_cast<int>(b);
    if (unit == UNIT_THOUSANDTHS) devRectangle1000(handle, dc, li, ti, ri, bi);
    else if (unit == UNIT_HUNDREDTHS) devRectangle100(handle, dc, li, ti, ri, bi);
    else devRectangle(handle, dc, li, ti, ri, bi);
}

int32_t linearUnit(int32_t handle, int32_t type) {
    if (type == BARCODE_CODE128_FINE) return UNIT_THOUSANDTHS;
    const JobContext *job = lookupJobContext(handle);
    if (job && isPdf(*job) && job->barcodeWholeDots == 0) return UNIT_HUNDREDTHS;
    return UNIT_DOTS;
}

int32_t defaultModuleDots(const BarcodeParams &params) {
    const int64_t m = barcodeLength(DEFAULT_MODULE, UNIT_DOTS, params.zoom, params.dpi);
    return static_cast<int32_t>(std::clamp<int64_t>(m, 1, INT32_MAX));
}

int32_t defaultModuleFine(const BarcodeParams &params, int32_t unit) {
    const int64_t m = barcodeLength(DEFAULT_MODULE, unit, params.zoom, params.dpi);
    // The lower bound is the unit itself, so a small zoom still gives one whole dot: 100 in
    // hundredths, 1000 in thousandths.
    return static_cast<int32_t>(std::clamp<int64_t>(m, unit, INT32_MAX));
}

int32_t layOutLinearSymbol(int32_t handle, const BarcodeParams &params, int32_t unit,
                           const LinearElements &elements) {
    if (elements.overflow) return ERR_BAD_ARGUMENT;
    int64_t total = 0;
    for (int32_t i = 0; i < elements.count; ++i) {
        if (elements.widths[i] < 0) return ERR_BAD_ARGUMENT;
        total += elements.widths[i];
    }
    if (!fits32(total)) return ERR_BAD_ARGUMENT;
    // Division drops the fraction: 1250 hundredths are reported as 12 dots, though the bars still
    // cover 12.5.
    const auto width = static_cast<int32_t>(total / unit);
    if (params.deviceKind == 0) return width;

    const int64_t x = int64_t{params.x} * unit, y = int64_t{params.y} * unit;
    const int64_t length = int64_t{params.height} * unit;
    const bool across = params.direction == 0 || params.direction == 2; // bars stand upright
    const int64_t spanFrom = across ? y : x, spanTo = spanFrom + length;
    const int64_t runFrom = across ? x : y, runTo = runFrom + total;
    // Checking the two ends is enough: no width is negative, so the positions between lie inside
    // runFrom..runTo and survive the narrowing in drawLinearBar.
    if (!fits32(spanFrom) || !fits32(spanTo) || !fits32(runFrom) || !fits32(runTo)) return ERR_BAD_ARGUMENT;

    const bool backwards = params.direction >= 2;
    int64_t position = backwards ? runTo : runFrom;
    for (int32_t i = 0; i < elements.count; ++i) {
        const int64_t next = backwards ? position - elements.widths[i] : position + elements.widths[i];
        if (elements.isBar[i]) {
            if (across) drawLinearBar(handle, params.dc, unit, position, spanFrom, next, spanTo);
            else drawLinearBar(handle, params.dc, unit, spanFrom, position, spanTo, next);
        }
        position = next;
    }
    return width;
}
