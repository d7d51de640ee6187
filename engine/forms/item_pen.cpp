/*
 * Computes pen widths in whole dots and tests a version-2 item's effect bytes. Neither function
 * looks up a job, so callers supply the resolutions and zoom.
 */
#include "forms/item_pen.h"

#include <climits>

#include "core/form_format.h"

namespace {

int32_t saturate(int64_t v) {
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

} // namespace

int32_t penCodeToDots(int32_t code, int32_t dpi, int32_t dotDpi, int32_t percent, bool codeIsDots) {
    int64_t w;
    if (code >= PEN_CODE_MM100) {
        if (dpi <= 0) return 0;
        // One dot in 0.00001 mm, as 2540000 of these make an inch. At 600 dpi it is 4233, so code
        // 65636 (1 mm) gives 100 * 1000 / 4233 = 23 dots.
        const int64_t hundredthMmPerDot = 2540000 / dpi;
        if (hundredthMmPerDot == 0) return 0; // beyond any real resolution
        w = (int64_t{code} - PEN_CODE_MM100) * 1000 / hundredthMmPerDot;
    } else if (codeIsDots || dotDpi <= 0) {
        w = code;
    } else {
        w = int64_t{dpi} * code / dotDpi;
    }
    return saturate(w * percent / 100);
}

bool needsPdfCapture(int style, int fillCode, const uint8_t *effects) {
    if (effects[form::FX_BEVEL_KIND] != 0 && form::readI16(effects, form::FX_BEVEL_DEPTH) != 0) return true;
    if (fillCode > 11) return true;
    return style >= 1 && style <= 4 && (effects[form::FX_SHADOW_ON] != 0 || effects[form::FX_FRAME_ON] != 0);
}
