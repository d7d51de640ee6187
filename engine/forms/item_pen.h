// Pen width codes of form items and the item pen maker.
//
// A pen width code of 65536 or more is 65536 plus a width in 0.01 mm; a code
// below counts dots at the job's dot resolution; a negative code is a
// hairline whose pen style is the code's negative.
#pragma once

#include <cstdint>

constexpr int32_t PEN_CODE_MM100 = 65536;

// The width of a code in dots of `dpi`, scaled by `percent`. `codeIsDots`:
// small codes are taken as dots of the output itself (printer jobs, and PDF
// jobs for penWidthToDots); otherwise they count at `dotDpi`. Integer
// arithmetic truncating at each step; results beyond 32 bits saturate.
int32_t penCodeToDots(int32_t code, int32_t dpi, int32_t dotDpi, int32_t percent, bool codeIsDots);

// True when a version-2 item is put on a PDF page as a picture: a bevel
// (kind and depth both set), a fill code above 11, or a styled pen (1-4)
// with a shadow or a frame.
bool needsPdfCapture(int style, int fillCode, const uint8_t *effects);

// Job-facing forms (need the job's resolutions and zoom).
int32_t penWidthToDots(int32_t handle, int32_t code);
int32_t penWidthForDpi(int32_t handle, int32_t code, int32_t dpi, int32_t percent);
// A code in pixels of 96 dpi (arrow heads): (code - 65536) x 1000 / 26458
// for widths in 0.01 mm, else code x 96 / dotDpi.
int32_t penWidthTo96Dpi(int32_t handle, int32_t code);
