// Fill codes: what an item or the free-drawing brush is filled with.
#pragma once

#include <cstdint>

constexpr int32_t FILL_NONE = 0;
constexpr int32_t FILL_SOLID = 1;
constexpr int32_t FILL_DARK_GREY = 2;
constexpr int32_t FILL_GREY = 3;
constexpr int32_t FILL_LIGHT_GREY = 4;
constexpr int32_t FILL_WHITE = 5;
constexpr int32_t FILL_HATCH_FIRST = 6; // 6-11 hatches
constexpr int32_t FILL_HATCH_LAST = 11;
constexpr int32_t FILL_PATTERN_FIRST = 12; // 12-39 bitmap patterns
constexpr int32_t FILL_PATTERN_LAST = 39;
constexpr int32_t FILL_PLAIN_LAST = 100;     // codes up to here are plain brushes
constexpr int32_t FILL_GRADIENT_FIRST = 101; // 101-200 and above 340
constexpr int32_t FILL_GRADIENT_LAST = 200;
constexpr int32_t FILL_TEXTURE2_FIRST = 201; // two-colour textures, 32 x 32
constexpr int32_t FILL_TEXTURE2_LAST = 248;
constexpr int32_t FILL_TEXTURE256_FIRST = 301; // 256-colour textures, 80 x 80
constexpr int32_t FILL_TEXTURE256_LAST = 340;
constexpr int32_t FILL_SOLID_ALIAS = 1000; // long setting 3's synonym of solid

constexpr int32_t PATTERN_COUNT = FILL_PATTERN_LAST - FILL_PATTERN_FIRST + 1; // 28

inline bool isGradientFill(int32_t code) {
    return (code >= FILL_GRADIENT_FIRST && code <= FILL_GRADIENT_LAST) || code > FILL_TEXTURE256_LAST;
}
inline bool isTextureFill(int32_t code) {
    return (code >= FILL_TEXTURE2_FIRST && code <= FILL_TEXTURE2_LAST) ||
           (code >= FILL_TEXTURE256_FIRST && code <= FILL_TEXTURE256_LAST);
}
// The codes above name a fill; every other one (below 0, 40-100, 249-300)
// names none.
inline bool namesFill(int32_t code) {
    return (code >= FILL_NONE && code <= FILL_PATTERN_LAST) || isGradientFill(code) || isTextureFill(code);
}

// The fold of fill codes onto what a hatching device shows (direct mode and
// the PDF writer): some textures become hatches, every other code above 100
// the diagonal cross hatch.
int32_t pdfFillCode(int32_t fillCode);
