// Pen width codes of form items and the item pen maker.
//
// A pen width code of 65536 or more is 65536 plus a width in 0.01 mm; a code
// below counts dots at the job's dot resolution; a negative code is a
// hairline whose pen style is the code's negative.
#pragma once

#include <cstdint>

#include "platform/win_types.h"

struct TextAttributes2;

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

// A pen for items: geometric with cap and join on NT platforms for widths
// above 1, else a cosmetic pen; black on monochrome output.
win::HPEN createItemPen(int32_t handle, int32_t width, int32_t style, win::COLORREF colour, int32_t cap,
                        int32_t join);
// The outline pen of a version-2 text record (variant 0) or its black twin
// (variant 1); null when the pen cannot be made.
win::HPEN createTextOutlinePen(int32_t handle, const TextAttributes2 &record, int32_t variant, int32_t dpi,
                               int32_t zoom);
