#include "barcode/barcode_checks.h"
#include "barcode/linear_symbol.h"
#include "barcode/two_width.h"
#include "barcode/two_width_symbols.h"

namespace {

// Wide elements of each digit, first to fifth: '1' is wide. The first digit
// of a pair gives the bars, the second the spaces between them.
constexpr char ITF_PATTERNS[10][6] = {"00110", "10001", "01001", "11000", "00101",
                                      "10100", "01100", "00011", "10010", "01010"};

constexpr WideRatio ITF_WIDE_BAR{26, 0};
constexpr WideRatio ITF_WIDE_SPACE{28, 5};

} // namespace

int32_t drawItf(int32_t handle, BarcodeParams &params, const char *data, BarcodeText text) {
    SymbolText symbol;
    if (const int32_t rc = buildSymbolText(BARCODE_ITF, params.checkFlag, data, symbol); rc != 0) return rc;
    if (const int32_t rc = writeBarcodeText(text, symbol.chars, symbol.length); rc != 0) return rc;
    const TwoWidths w = twoWidths(handle, params, ITF_WIDE_BAR, ITF_WIDE_SPACE);

    LinearElements elements;
    // Start: narrow bar, narrow space, narrow bar, narrow space.
    for (int i = 0; i < 2; ++i) {
        elements.bar(w.narrowBar);
        elements.space(w.narrowSpace);
    }
    for (int32_t i = 0; i + 1 < symbol.length; i += 2) {
        const char *bars = ITF_PATTERNS[symbol.chars[i] - '0'];
        const char *spaces = ITF_PATTERNS[symbol.chars[i + 1] - '0'];
        for (int e = 0; e < 5; ++e) {
            elements.bar(bars[e] == '1' ? w.wideBar : w.narrowBar);
            elements.space(spaces[e] == '1' ? w.wideSpace : w.narrowSpace);
        }
    }
    // Stop: wide bar, narrow space, narrow bar.
    elements.bar(w.wideBar);
    elements.space(w.narrowSpace);
    elements.bar(w.narrowBar);
    return layOutLinearSymbol(handle, params, w.unit, elements);
}
