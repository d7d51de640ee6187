// Pattern brushes whose pixels the caller paints straight into the brush:
// this layer's own call beside CreateDIBPatternBrushPt, for pictures too
// large to be made once and then copied and converted into a brush.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/win_types.h"

namespace win {

// A colour DIB pattern brush of width x height. paintRow(y, words) fills
// row y (0 the top row) with `width` words 0x00RRGGBB (top byte 0), the pixels of
// a 32-bit DIB row. Null (last error set) when the size is refused or memory
// runs out.
HBRUSH CreatePaintedPatternBrush(int width, int height,
                                 const std::function<void(int y, uint32_t *words)> &paintRow);

} // namespace win
