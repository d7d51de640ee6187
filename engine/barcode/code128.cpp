/*
 * Draws a Code 128 symbol from a list of symbol values. The list is read, extended with the
 * optional check value and then the stop code, and each value is turned into six alternating bars
 * and spaces through the pattern table. The finished elements go to the shared linear layout,
 * whose result is returned. Both entry points run the same steps and differ only in the unit they
 * work in.
 */
#include "barcode/code128.h"

#include <cstdio>

#include "barcode/barcode_checks.h"
#include "barcode/linear_symbol.h"

// The row index is the symbol value. A row's digits add up to 11 modules, as in "212222" for value
// 0; the stop row gets its two further modules from the closing bar in drawValues.
const char CODE128_PATTERNS[107][7] = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212", "221213",
    "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211", "221132",
    "221231", "213212", "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211",
    "212123", "212321", "232121", "111323", "131123", "131321", "112313", "132113", "132311", "211313",
    "231113", "231311", "112133", "112331", "132131", "113123", "113321", "133121", "313121", "211331",
    "231131", "213113", "213311", "213131", "311123", "311321", "331121", "312113", "312311", "332111",
    "314111", "221411", "431111", "111224", "111422", "121124", "121421", "141122", "141221", "112214",
    "112412", "122114", "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111",
    "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211", "212141",
    "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311", "113141",
    "114131", "311141", "411131", "211412", "211214", "211232", "233111",
};

namespace {

int32_t drawValues(int32_t handle, BarcodeParams &params, const char *data, BarcodeText text, int32_t unit) {
    Code128Values list;
    if (const int32_t rc = readCode128Values(data, list); rc != 0) return rc;
    if (params.checkFlag == 1) {
        // The check value covers the caller's values only, so it must be computed before anything
        // is appended. It is written as text before drawing, so a buffer that is too small leaves
        // nothing drawn.
        const int32_t check = checkValueCode128(list.count, list.values);
        char digits[8];
        const int length = std::snprintf(digits, sizeof digits, "%d", static_cast<int>(check));
        if (const int32_t rc = writeBarcodeText(text, digits, length); rc != 0) return rc;
        list.values[list.count++] = check;
    }
    list.values[list.count++] = CODE128_STOP;

    // A negative first width means no widths were given, so all eight are filled as multiples of
    // one module: with m 3 they become 3, 6, 9 and 12. The caller's params keep these values.
    if (params.barWidths[0] < 0) {
        const int32_t m = unit == UNIT_DOTS ? defaultModuleDots(params) : defaultModuleFine(params, unit);
        for (int k = 1; k <= 4; ++k) params.barWidths[k - 1] = params.spaceWidths[k - 1] = k * m;
    }
    LinearElements elements;
    for (int32_t v = 0; v < list.count; ++v) {
        const char *counts = CODE128_PATTERNS[list.values[v]];
        for (int e = 0; e < 6; ++e) {
            // Counts run from 1 to 4 and index the width arrays from 0. With a module of 3,
            // "212222" becomes bar 6, space 3, then 6, 6, 6, 6.
            const int32_t modules = counts[e] - '0';
            if (e % 2 == 0) elements.bar(params.barWidths[modules - 1]);
            else elements.space(params.spaceWidths[modules - 1]);
        }
    }
    // The stop pattern closes with a bar of two modules.
    elements.bar(params.barWidths[1]);
    return layOutLinearSymbol(handle, params, unit, elements);
}

} // namespace

int32_t drawCode128(int32_t handle, BarcodeParams &params, const char *data, BarcodeText text) {
    return drawValues(handle, params, data, text, linearUnit(handle, BARCODE_CODE128));
}

int32_t drawCode128Fine(int32_t handle, BarcodeParams &params, const char *data, BarcodeText text) {
    return drawValues(handle, params, data, text, UNIT_THOUSANDTHS);
}
