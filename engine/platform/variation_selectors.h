// Variation selectors (U+FE00-U+FE0F, U+E0100-U+E01EF): they choose a form
// of the character before them and are never drawn themselves: the device
// layer's glyph runs and the line renderer pass over them (the renderer
// hands none to the PDF writer), so they take no room on any output.
#pragma once

#include <cstdint>

namespace win {

constexpr bool isVariationSelector(char32_t c) {
    return (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF);
}

// The UTF-16 units of a variation selector at `text` (at most `available`
// units): 1 or 2, or 0 when none starts there.
constexpr int32_t variationSelectorUnits(const char16_t *text, int32_t available) {
    if (available < 1) return 0;
    if (isVariationSelector(text[0])) return 1;
    // U+E0100-U+E01EF: the high surrogate DB40 and a low one DD00-DDEF.
    if (available >= 2 && text[0] == 0xDB40 && text[1] >= 0xDD00 && text[1] <= 0xDDEF) return 2;
    return 0;
}

} // namespace win
