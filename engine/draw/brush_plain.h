// Plain brushes of fill codes 0-39: stock shades, solid colour, hatches and
// the job's pattern bitmaps.
#pragma once

#include <cstdint>

#include "platform/win_types.h"

// Sets the DC's text colour to `colour` (white for code 5) and gives the
// brush of fill codes 0-39; null for any other code. Stock brushes are
// returned as they are (deleting them is harmless).
win::HBRUSH createFillBrush(int32_t handle, win::HDC dc, int32_t fillCode, win::COLORREF colour);
