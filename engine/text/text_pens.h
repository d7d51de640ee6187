// Small helpers of the text drawers: ruled-line styles, the outline pen of
// outlined text, text heights under a font and a 3x3 matrix product.
#pragma once

#include <cstdint>

#include "platform/win_types.h"
#include "core/text_attributes.h"

// Ruled-line style code (0-7) to a width in hundredths of a millimetre and
// a pen style; -1 for other codes, the outputs then untouched.
int32_t ruledLineStyle(int32_t code, int32_t *outWidth, int32_t *outStyle);

// The outline pen of a version-2 text record (variant 0) or its black twin
// (variant 1); null when the pen cannot be made.
win::HPEN createTextOutlinePen(int32_t handle, const TextAttributes2 &record, int32_t variant, int32_t dpi,
                               int32_t zoom);

// Height of the text's extent with font selected in dc (the previous font
// is selected back); 0 for a null font.
int32_t fontTextHeightA(win::HDC dc, win::HFONT font, const char *text, int32_t length);
int32_t fontTextHeightW(win::HDC dc, win::HFONT font, const char16_t *text, int32_t length);

// out = a x b, row by row; out may not alias a or b.
void multiplyMatrix3(const double a[9], const double b[9], double out[9]);
