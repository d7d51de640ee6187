/*
 * Draws a Code 39 symbol from the caller's text. The symbol's characters are built and written out
 * as readable text, then the narrow and wide widths are settled, and each character becomes nine
 * elements looked up in a pattern table. The shared linear layout places them and supplies the
 * return value.
 */
#include <cstring>

#include "barcode/barcode_checks.h"
#include "barcode/linear_symbol.h"
#include "barcode/two_width.h"
#include "barcode/two_width_symbols.h"
#include "core/result_codes.h"

namespace {

// Wide elements of each character, bar, space, bar, ... bar: '1' is wide.
struct Code39Pattern {
    char c;
    char wide[10];
};
// Even positions are bars and odd ones spaces. 'A', "100001001", has a wide first bar, a wide
// third space and a wide last bar.
constexpr Code39Pattern CODE39_PATTERNS[] = {
    {'0', "000110100"}, {'1', "100100001"}, {'2', "001100001"}, {'3', "101100000"}, {'4', "000110001"},
    {'5', "100110000"}, {'6', "001110000"}, {'7', "000100101"}, {'8', "100100100"}, {'9', "001100100"},
    {'A', "100001001"}, {'B', "001001001"}, {'C', "101001000"}, {'D', "000011001"}, {'E', "100011000"},
    {'F', "001011000"}, {'G', "000001101"}, {'H', "100001100"}, {'I', "001001100"}, {'J', "000011100"},
    {'K', "100000011"}, {'L', "001000011"}, {'M', "101000010"}, {'N', "000010011"}, {'O', "100010010"},
    {'P', "001010010"}, {'Q', "000000111"}, {'R', "100000110"}, {'S', "001000110"}, {'T', "000010110"},
    {'U', "110000001"}, {'V', "011000001"}, {'W', "111000000"}, {'X', "010010001"}, {'Y', "110010000"},
    {'Z', "011010000"}, {'-', "010000101"}, {'.', "110000100"}, {' ', "011000100"}, {'*', "010010100"},
    {'$', "010101000"}, {'/', "010100010"}, {'+', "010001010"}, {'%', "000101010"},
};

// The drawing loop uses the result without testing it for null, so buildSymbolText must deliver
// only characters listed in the table.
const char *patternOf(char c) {
    for (const Code39Pattern &p : CODE39_PATTERNS)
        if (p.c == c) return p.wide;
    return nullptr;
}

constexpr WideRatio CODE39_WIDE_BAR{23, 5};
constexpr WideRatio CODE39_WIDE_SPACE{27, 5};

} // namespace

int32_t drawCode39(int32_t handle, BarcodeParams &params, const char *data, BarcodeText text) {
    SymbolText symbol;
    if (const int32_t rc = buildSymbolText(BARCODE_CODE39, params.checkFlag, data, symbol); rc != 0) return rc;
    if (const int32_t rc = writeBarcodeText(text, symbol.chars, symbol.length); rc != 0) return rc;
    const TwoWidths w = twoWidths(handle, params, CODE39_WIDE_BAR, CODE39_WIDE_SPACE);
    const int64_t gap = characterGap(params, w, GAP_CODE39);
    // The gap is computed in 64 bits and narrowed in the loop below, so a larger one is refused
    // here. The readable text has already been written by then.
    if (gap > INT32_MAX) return ERR_BAD_ARGUMENT;

    LinearElements elements;
    for (int32_t i = 0; i < symbol.length; ++i) {
        // Each character starts and ends with a bar, so without this space the last bar of one
        // would merge with the first bar of the next. Five characters take four gaps.
        if (i > 0) elements.space(static_cast<int32_t>(gap));
        const char *wide = patternOf(symbol.chars[i]);
        for (int e = 0; e < 9; ++e) {
            const bool isWide = wide[e] == '1';
            if (e % 2 == 0) elements.bar(isWide ? w.wideBar : w.narrowBar);
            else elements.space(isWide ? w.wideSpace : w.narrowSpace);
        }
    }
    return layOutLinearSymbol(handle, params, w.unit, elements);
}
