#include "draw/texture_colours.h"

#include <algorithm>

#include "draw/fill_codes.h"
#include "platform/win.h"

namespace {

int hueToChannel(int m1, int m2, int h) {
    if (h < 0) h += 255;
    if (h >= 256) h -= 255;
    if (h < 42) return m1 + ((m2 - m1) * h + 21) / 42;
    if (h < 127) return m2;
    if (h >= 170) return m1;
    return m1 + ((m2 - m1) * (170 - h) + 21) / 42;
}

void setEntry(win::RGBQUAD &entry, win::COLORREF c) {
    entry.rgbRed = static_cast<uint8_t>(c & 0xFF);
    entry.rgbGreen = static_cast<uint8_t>((c >> 8) & 0xFF);
    entry.rgbBlue = static_cast<uint8_t>((c >> 16) & 0xFF);
}

} // namespace

void rgbToHls(int red, int green, int blue, int *hue, int *lightness, int *saturation) {
    const int mx = std::max({red, green, blue});
    const int mn = std::min({red, green, blue});
    const int l = ((mx + mn + 1) * 255) / 510;
    *lightness = l;
    if (mx == mn) {
        *saturation = 0;
        *hue = 170;
        return;
    }
    const int d = mx - mn;
    if (l <= 127) *saturation = (d * 255 + (mx + mn) / 2) / (mx + mn);
    else *saturation = (d * 255 + (510 - mx - mn) / 2) / (510 - mx - mn);
    const int rd = ((mx - red) * 42 + d / 2) / d;
    const int gd = ((mx - green) * 42 + d / 2) / d;
    const int bd = ((mx - blue) * 42 + d / 2) / d;
    int h;
    if (red == mx) h = bd - gd;
    else if (green == mx) h = 85 + rd - bd;
    else h = 170 + gd - rd;
    if (h < 0) h += 255;
    if (h > 255) h -= 255;
    *hue = h;
}

void hlsToRgb(int hue, int lightness, int saturation, int *red, int *green, int *blue) {
    if (saturation == 0) {
        *red = *green = *blue = lightness;
        return;
    }
    const int m2 = lightness < 128 ? (lightness * (255 + saturation) + 127) / 255
                                   : lightness + saturation - (lightness * saturation + 127) / 255;
    const int m1 = 2 * lightness - m2;
    *red = (hueToChannel(m1, m2, hue + 85) * 255 + 127) / 255;
    *green = (hueToChannel(m1, m2, hue) * 255 + 127) / 255;
    *blue = (hueToChannel(m1, m2, hue - 85) * 255 + 127) / 255;
}

void adjustColorTable(win::RGBQUAD *colourTable, int32_t fillCode, win::COLORREF colour0, win::COLORREF colour1,
                      int32_t hueShift, int32_t lightnessShift, int32_t saturationShift) {
    if (!colourTable) return;
    if (fillCode >= FILL_TEXTURE2_FIRST && fillCode <= FILL_TEXTURE2_LAST) {
        setEntry(colourTable[0], colour0);
        setEntry(colourTable[1], colour1);
        return;
    }
    const int dh = (hueShift - 50) * 255 / 100;
    const int dl = (lightnessShift - 50) * 255 / 100;
    const int ds = (saturationShift - 50) * 255 / 100;
    if (dh == 0 && dl == 0 && ds == 0) return;
    for (int i = 0; i < 256; ++i) {
        win::RGBQUAD &e = colourTable[i];
        int h, l, s;
        rgbToHls(e.rgbRed, e.rgbGreen, e.rgbBlue, &h, &l, &s);
        h += dh;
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
