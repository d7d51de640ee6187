/*
 * Looks up ruled-line pens in a small table and measures text under a font that is selected only
 * for the measurement.
 */
#include "text/text_pens.h"

#include "core/units.h"
#include "platform/win.h"

namespace {

struct RuledLine {
    int32_t width; // hundredths of a millimetre
    int32_t style;
};

// Style 6 is drawn double by the boxes; 7 is a 0.5 mm solid line.
constexpr RuledLine RULED_LINES[] = {
    {0, 5}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 0}, {0, 0}, {50, 0},
};

template <class Unit, class Extent>
int32_t textHeight(win::HDC dc, win::HFONT font, const Unit *text, int32_t length, Extent extent) {
    if (!font) return 0;
    win::HGDIOBJ old = win::SelectObject(dc, font);
    win::SIZE size{};
    extent(dc, text, length, &size);
    // A null old means the font was not selected, so there is nothing to put back.
    if (old) win::SelectObject(dc, old);
    return size.cy;
}

} // namespace

int32_t ruledLineStyle(int32_t code, int32_t *outWidth, int32_t *outStyle) {
    // Only the low byte counts: 0x103 reads as 3, while 0xFF reads as -1 and is refused.
    const auto c = static_cast<int8_t>(code);
    if (c < 0 || c > 7) return -1;
    *outWidth = RULED_LINES[c].width;
    *outStyle = RULED_LINES[c].style;
    return 0;
}

// Calls GDI directly, so functions installed with setTextExtentFunctions do not change this
// height.
int32_t fontTextHeightA(win::HDC dc, win::HFONT font, const char *text, int32_t length) {
    return textHeight(dc, font, text, length, win::GetTextExtentPoint32A);
}

int32_t fontTextHeightW(win::HDC dc, win::HFONT font, const char16_t *text, int32_t length) {
    return textHeight(dc, font, text, length, win::GetTextExtentPoint32W);
}
