// Colour models of the texture tables: hue, lightness and saturation on
// 0-255 scales, and the recolouring of a texture's colour table.
#pragma once

#include <cstdint>

#include "platform/win.h"

void rgbToHls(int red, int green, int blue, int *hue, int *lightness, int *saturation);
void hlsToRgb(int hue, int lightness, int saturation, int *red, int *green, int *blue);

// Codes 201-248: entries 0 and 1 take colour0 and colour1. Other codes: the
// 256 entries are shifted in hue, lightness and saturation (percent, 50 =
// unchanged).
void adjustColorTable(win::RGBQUAD *colourTable, int32_t fillCode, win::COLORREF colour0, win::COLORREF colour1,
                      int32_t hueShift, int32_t lightnessShift, int32_t saturationShift);
