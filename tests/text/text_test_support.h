// Shared helpers of the text tests: Shift-JIS strings from UTF-16 literals
// and a measuring device with fixed advances.
#pragma once

#include <string>

#include "core/text_attributes.h"
#include "core/text_context.h"
#include "platform/win.h"
#include "text/text_measure.h"

inline std::string sjis(const std::u16string &s) {
    if (s.empty()) return {};
    const int n =
        win::WideCharToMultiByte(932, 0, s.data(), static_cast<int>(s.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    win::WideCharToMultiByte(932, 0, s.data(), static_cast<int>(s.size()), out.data(), n, nullptr, nullptr);
    return out;
}

// Fixed advances in sixteenths of a twip: a half-width character is one
// cell, a full-width one two; every character is two cells high.
constexpr int CELL = 100;
constexpr int CELL_LAYOUT = CELL * 1000; // one cell in layout units

inline bool fixedExtentA(win::HDC, const char *text, int32_t length, win::SIZE *size) {
    int w = 0;
    for (int i = 0; i < length;) {
        if (win::IsDBCSLeadByte(static_cast<win::BYTE>(text[i])) && i + 1 < length) {
            w += 2 * CELL;
            i += 2;
        } else {
            w += CELL;
            i += 1;
        }
    }
    *size = {w, 2 * CELL};
    return true;
}

// A cluster or unit run: its first unit decides the width of each char.
inline bool fixedExtentW(win::HDC, const char16_t *text, int32_t length, win::SIZE *size) {
    const char16_t u = text[0];
    const bool half = (u >= 1 && u <= 0x7E) || (u >= 0xFF61 && u <= 0xFF9F);
    (void)length;
    *size = {half ? CELL : 2 * CELL, 2 * CELL};
    return true;
}

class FixedMeasuring {
public:
    FixedMeasuring() { setTextExtentFunctions(fixedExtentA, fixedExtentW); }
    ~FixedMeasuring() { setTextExtentFunctions(nullptr, nullptr); }
};

inline TextAttributes horizontalAttributes() {
    TextAttributes a{};
    a.inUse = 1;
    a.size = 100;
    a.widthPercent = 100;
    return a;
}
