#include "barcode/ean_upc.h"

#include <cstring>

#include "barcode/barcode_checks.h"
#include "barcode/linear_symbol.h"

namespace {

// Module counts of each digit's four elements. Set A (odd parity) and set B
// (even parity) run space, bar, space, bar; set C runs bar, space, bar,
// space with set A's counts.
constexpr char SET_A[10][5] = {"3211", "2221", "2122", "1411", "1132", "1231", "1114", "1312", "1213", "3112"};
constexpr char SET_B[10][5] = {"1123", "1222", "2212", "1141", "2311", "1321", "4111", "2131", "3121", "2113"};

// Sets of EAN-13's left half by its leading digit.
constexpr char EAN13_PARITY[10][7] = {"AAAAAA", "AABABB", "AABBAB", "AABBBA", "ABAABB",
                                      "ABBAAB", "ABBBAA", "ABABAB", "ABABBA", "ABBABA"};
// Sets of UPC-E's six digits by the check digit, for number system 0;
// number system 1 takes the other set at every place.
constexpr char UPCE_PARITY[10][7] = {"BBBAAA", "BBABAA", "BBAABA", "BBAAAB", "BABBAA",
                                     "BAABBA", "BAAABB", "BABABA", "BABAAB", "BAABAB"};

struct Symbol {
    const BarcodeParams &params;
    LinearElements elements;

    void bar(int32_t modules) { elements.bar(params.barWidths[modules - 1]); }
    void space(int32_t modules) { elements.space(params.spaceWidths[modules - 1]); }
    void digit(char d, char set) {
        const char *counts = set == 'B' ? SET_B[d - '0'] : SET_A[d - '0'];
        for (int i = 0; i < 4; ++i) {
            const int32_t modules = counts[i] - '0';
            // Sets A and B begin with a space, set C with a bar.
            if ((i % 2 == 0) == (set == 'C')) bar(modules);
            else space(modules);
        }
    }
    void sideGuard() {
        bar(1);
        space(1);
        bar(1);
    }
    void centreGuard() {
        space(1);
        bar(1);
        space(1);
        bar(1);
        space(1);
    }
};

// The readable text first; then the widths: those of the parameter text, or
// k modules of the default module for an element of k modules.
int32_t prepare(int32_t handle, BarcodeParams &params, const char *data, BarcodeText text, SymbolText &symbol) {
    if (const int32_t rc = buildSymbolText(params.type, params.checkFlag, data, symbol); rc != 0) return rc;
    if (const int32_t rc = writeBarcodeText(text, symbol.chars, symbol.length); rc != 0) return rc;
    if (params.barWidths[0] >= 0) return 0;
    const int32_t unit = linearUnit(handle, params.type);
    int32_t m = defaultModuleDots(params);
    // In hundredths UPC keeps the whole-dot module; EAN takes the finer one.
    if (unit != UNIT_DOTS) m = params.type == BARCODE_UPC ? m * unit : defaultModuleFine(params, unit);
    for (int k = 1; k <= 4; ++k) params.barWidths[k - 1] = params.spaceWidths[k - 1] = k * m;
    return 0;
}

int32_t drawHalves(int32_t handle, BarcodeParams &params, const SymbolText &symbol, const char *leftSets,
                   int32_t leftFrom, int32_t half) {
    Symbol s{params, {}};
    s.sideGuard();
    for (int32_t i = 0; i < half; ++i) s.digit(symbol.chars[leftFrom + i], leftSets[i]);
    s.centreGuard();
    for (int32_t i = 0; i < half; ++i) s.digit(symbol.chars[leftFrom + half + i], 'C');
    s.sideGuard();
    return layOutLinearSymbol(handle, params, linearUnit(handle, params.type), s.elements);
}

int32_t drawUpcA(int32_t handle, BarcodeParams &params, const char *data, BarcodeText text) {
    SymbolText symbol;
    if (const int32_t rc = prepare(handle, params, data, text, symbol); rc != 0) return rc;
    return drawHalves(handle, params, symbol, "AAAAAA", 0, 6);
}

int32_t drawUpcE(int32_t handle, BarcodeParams &params, const char *data, BarcodeText text) {
    SymbolText symbol;
    if (const int32_t rc = prepare(handle, params, data, text, symbol); rc != 0) return rc;
    const char *parity = UPCE_PARITY[symbol.chars[7] - '0'];
    const bool numberSystem1 = symbol.chars[0] == '1';
    Symbol s{params, {}};
    s.sideGuard();
    for (int32_t i = 0; i < 6; ++i) {
        const char set = numberSystem1 ? (parity[i] == 'A' ? 'B' : 'A') : parity[i];
        s.digit(symbol.chars[1 + i], set);
    }
    // The right guard: space, bar, space, bar, space, bar.
    for (int i = 0; i < 3; ++i) {
        s.space(1);
        s.bar(1);
    }
    return layOutLinearSymbol(handle, params, linearUnit(handle, params.type), s.elements);
}

} // namespace

int32_t drawEan13(int32_t handle, BarcodeParams &params, const char *data, BarcodeText text) {
    SymbolText symbol;
    if (const int32_t rc = prepare(handle, params, data, text, symbol); rc != 0) return rc;
    return drawHalves(handle, params, symbol, EAN13_PARITY[symbol.chars[0] - '0'], 1, 6);
}

int32_t drawEan8(int32_t handle, BarcodeParams &params, const char *data, BarcodeText text) {
    SymbolText symbol;
    if (const int32_t rc = prepare(handle, params, data, text, symbol); rc != 0) return rc;
    return drawHalves(handle, params, symbol, "AAAA", 0, 4);
}

int32_t drawUpc(int32_t handle, BarcodeParams &params, const char *data, BarcodeText text) {
    const size_t length = std::strlen(data);
    if (length == 11 || length == 12) return drawUpcA(handle, params, data, text);
    if (length == 7 || length == 8) return drawUpcE(handle, params, data, text);
    return ERR_BARCODE_LENGTH;
}
