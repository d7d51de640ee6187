// Free text: one line squeezed into a box (kbExtDrawText) and laid-out text
// in a box (kbDrawText, kbDrawTextW).
#pragma once

#include <cstdint>

#include "platform/win_types.h"

constexpr int32_t ERR_PDF_TEXT = -125;

// Fits a font of the job's free-text face to the box (device dots before
// zoom) for `text`, leaves it selected into the output device context and
// returns what was selected there before; null when no font fits. The
// overflows are the fitted extent minus the zoomed box.
win::HGDIOBJ fitTextFont(int32_t handle, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t *overflowX,
                         int32_t *overflowY, int32_t maxPercent, int32_t minPercent, const char *text);
