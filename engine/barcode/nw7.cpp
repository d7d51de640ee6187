/*
 * Draws an NW-7 symbol: the checked text is written out for the reader, its characters become
 * seven elements each with a gap between neighbours, and the shared linear layout measures or
 * paints the result. The widths come from twoWidths, whose unit must go on to the layout
 * unchanged.
 */
#include <cstring>

#include "barcode/barcode_checks.h"
#include "barcode/linear_symbol.h"
#include "barcode/two_width.h"
#include "barcode/two_width_symbols.h"
#include "core/result_codes.h"

namespace {

// Wide elements of each character, bar, space, bar, ... bar: '1' is wide.
constexpr char NW7_SET[] = "0123456789-$:/.+ABCD";
constexpr char NW7_PATTERNS[20][8] = {
    "0000011", "0000110", "0001001", "1100000", "0010010", "1000010", "0100001",
    "0100100", "0110000", "1001000", "0001100", "0011000", "1000101", "1010001",
    "1010100", "0010101", "0011010", "0101001", "0001011", "0001110",
};

constexpr WideRatio NW7_WIDE_BAR{25, 0};
constexpr WideRatio NW7_WIDE_SPACE{25, 5};

} // namespace

int32_t drawNw7(int32_t handle, BarcodeParams &params, const char *data, BarcodeText text) {
    SymbolText symbol;
    if (const int32_t rc = buildSymbolText(BARCODE_NW7, params.checkFlag, data, symbol); rc != 0) return rc;
    if (const int32_t rc = writeBarcodeText(text, symbol.chars, symbol.length); rc != 0) return rc;
    const TwoWidths w = twoWidths(handle, params, NW7_WIDE_BAR, NW7_WIDE_SPACE);
    const int64_t gap = characterGap(params, w, GAP_NW7);
    // Tested in 64 bits, before the cast below could cut the gap.
    if (gap > INT32_MAX) return ERR_BAD_ARGUMENT;

    LinearElements elements;
    for (int32_t i = 0; i < symbol.length; ++i) {
        if (i > 0) elements.space(static_cast<int32_t>(gap));
        // The character's place in NW7_SET selects its pattern, so symbol.chars may hold only
        // characters of that set. '-' is at 10, giving "0001100": second space and third bar wide.
        const char *wide = NW7_PATTERNS[std::strchr(NW7_SET, symbol.chars[i]) - NW7_SET];
        for (int e = 0; e < 7; ++e) {
            const bool isWide = wide[e] == '1';
            if (e % 2 == 0) elements.bar(isWide ? w.wideBar : w.narrowBar);
            else elements.space(isWide ? w.wideSpace : w.narrowSpace);
        }
    }
    return layOutLinearSymbol(handle, params, w.unit, elements);
}
