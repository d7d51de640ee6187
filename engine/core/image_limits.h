// The largest picture an image header may claim (KB_IMAGE_MAX_PIXELS of the
// public header: 2^28 pixels, 16384 x 16384). Every decoder tests its
// header against it before it allocates anything; RLE expansions and the
// page bitmaps a form's paper asks for are held to it too.
#pragma once

#include <cstdint>

#include "kbrapi101.h"

inline constexpr int64_t IMAGE_MAX_PIXELS = KB_IMAGE_MAX_PIXELS;

// Sides of 0 pass (their callers refuse empty pictures themselves); a
// negative side does not.
inline constexpr bool imagePixelsAllowed(int64_t width, int64_t height) {
    return width >= 0 && height >= 0 && width <= IMAGE_MAX_PIXELS && height <= IMAGE_MAX_PIXELS &&
           width * height <= IMAGE_MAX_PIXELS;
}
