// Small helpers of the text drawers: ruled-line styles and text heights
// under a font.
#pragma once

#include <cstdint>

#include "platform/win_types.h"

// Ruled-line style code (0-7) to a width in hundredths of a millimetre and
// a pen style; -1 for other codes, the outputs then untouched.
int32_t ruledLineStyle(int32_t code, int32_t *outWidth, int32_t *outStyle);

// Height of the text's extent with font selected in dc (the previous font
// is selected back); 0 for a null font.
int32_t fontTextHeightA(win::HDC dc, win::HFONT font, const char *text, int32_t length);
int32_t fontTextHeightW(win::HDC dc, win::HFONT font, const char16_t *text, int32_t length);
