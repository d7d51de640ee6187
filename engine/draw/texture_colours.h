// The recolouring of a texture's colour table (hue, lightness and
// saturation from draw/colour_models.h).
#pragma once

#include <cstdint>

#include "draw/colour_models.h"
#include "platform/win.h"

// Codes 201-248: entries 0 and 1 take colour0 and colour1. Other codes: the
// 256 entries are shifted in hue, lightness and saturation (percent, 50 =
// unchanged).
void adjustColorTable(win::RGBQUAD *colourTable, int32_t fillCode, win::COLORREF colour0, win::COLORREF colour1,
                      int32_t hueShift, int32_t lightnessShift, int32_t saturationShift);
