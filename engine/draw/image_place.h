// The placement rule shared by every image drawer.
#pragma once

#include <cstdint>

struct PlacedImage {
    int32_t x, y, width, height;
};

// sw x sh pixels into the box (x, y, w, h) in device dots. With imageDpi > 0
// the size is zoom x source x dpi / imageDpi / 100 at the box's corner; else
// fit 1 fills the box; else the aspect ratio is kept and the image centred.
// Worked in wide integers and clamped to 32 bits, so no input can wrap: the
// far edges (x + width, y + height) and the negated sides fit 32 bits too.
PlacedImage placeImageRect(int32_t sw, int32_t sh, int32_t x, int32_t y, int32_t w, int32_t h, int32_t zoom,
                           int32_t dpi, int32_t imageDpi, int32_t fit);
