// Writes external-character files from the layout the reader shares, for
// the tests and the fuzz seeds: glyphs drawn by a function of the pixel.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "draw/external_glyph_format.h"

namespace kbtest {

struct Glyph {
    uint16_t code;                         // lead byte high, trail byte low
    std::function<bool(int x, int y)> ink; // x from the left, y from the top
};

inline void putU16(std::vector<uint8_t> &b, size_t at, uint16_t v) {
    b[at] = static_cast<uint8_t>(v & 0xFF);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}

// The file of `glyphs`, each size x size pixels.
inline std::vector<uint8_t> externalGlyphFile(int size, const std::vector<Glyph> &glyphs) {
    const auto n = static_cast<int64_t>(glyphs.size());
    const int64_t r = externalGlyphRowBytes(size);
    std::vector<uint8_t> b(static_cast<size_t>(externalGlyphOffset(n, size, n)), 0);
    putU16(b, EXTERNAL_GLYPH_COUNT_AT, static_cast<uint16_t>(n));
    putU16(b, EXTERNAL_GLYPH_SIZE_AT, static_cast<uint16_t>(size));
    for (int64_t i = 0; i < n; ++i) {
        putU16(b, EXTERNAL_GLYPH_CODES_AT + static_cast<size_t>(i) * 2, glyphs[static_cast<size_t>(i)].code);
        uint8_t *bits = b.data() + externalGlyphOffset(n, size, i);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                if (!glyphs[static_cast<size_t>(i)].ink(x, y))
                    bits[y * r + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    }
    return b;
}

} // namespace kbtest
