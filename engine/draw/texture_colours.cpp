/*
 * Recolours a texture's colour table in place, leaving the pixels alone. Two-colour textures get
 * their entries replaced; for other codes each of the 256 entries goes to hue, lightness and
 * saturation, is shifted and comes back as RGB.
 */
#include "draw/texture_colours.h"

#include <algorithm>

#include "core/fill_codes.h"
#include "draw/colour_models.h"
#include "platform/win.h"

namespace {

void setEntry(win::RGBQUAD &entry, win::COLORREF c) {
    // A COLORREF keeps red in its lowest byte, while RGBQUAD stores blue first.
    entry.rgbRed = static_cast<uint8_t>(c & 0xFF);
    entry.rgbGreen = static_cast<uint8_t>((c >> 8) & 0xFF);
    entry.rgbBlue = static_cast<uint8_t>((c >> 16) & 0xFF);
}

} // namespace

void adjustColorTable(win::RGBQUAD *colourTable, int32_t fillCode, win::COLORREF colour0, win::COLORREF colour1,
                      int32_t hueShift, int32_t lightnessShift, int32_t saturationShift) {
    if (!colourTable) return;
    if (fillCode >= FILL_TEXTURE2_FIRST && fillCode <= FILL_TEXTURE2_LAST) {
        setEntry(colourTable[0], colour0);
        setEntry(colourTable[1], colour1);
        return;
    }
    // 50 is neutral: 75 gives 25 * 255 / 100 = 63, and 0 gives -127.
    const int dh = (hueShift - 50) * 255 / 100;
    const int dl = (lightnessShift - 50) * 255 / 100;
    const int ds = (saturationShift - 50) * 255 / 100;
    // Leaving early spares unshifted colours the rounding of a conversion there and back.
    if (dh == 0 && dl == 0 && ds == 0) return;
    for (int i = 0; i < 256; ++i) {
        win::RGBQUAD &e = colourTable[i];
        int h, l, s;
        rgbToHls(e.rgbRed, e.rgbGreen, e.rgbBlue, &h, &l, &s);
        h += dh;
        // Hue is a circle, so it wraps where the others clamp: 250 + 20 becomes 15.
        if (h >= 256) h -= 255;
        if (h < 0) h += 255;
        l = std::clamp(l + dl, 0, 255);
        s = std::clamp(s + ds, 0, 255);
        int r, g, b;
        hlsToRgb(h, l, s, &r, &g, &b);
        e.rgbRed = static_cast<uint8_t>(std::clamp(r, 0, 255));
        e.rgbGreen = static_cast<uint8_t>(std::clamp(g, 0, 255));
        e.rgbBlue = static_cast<uint8_t>(std::clamp(b, 0, 255));
    }
}
