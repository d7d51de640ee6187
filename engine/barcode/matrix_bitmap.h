// Output of a two-dimensional symbol as a 1-bit picture stretched onto its
// box: through a work bitmap and a parallelogram blit on the device (and on
// a PDF page while it is being captured), or as a PDF image.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/win.h"

// A 1 bit per pixel picture: header, two colours and rows padded to 32 bits.
struct MatrixPicture {
    win::BITMAPINFOHEADER header;
    win::RGBQUAD colours[2];
    std::vector<uint8_t> bits;
};

// Rows of `width` 1-bit pixels padded to 32 bits.
inline int64_t matrixPictureStride(int32_t width) { return (static_cast<int64_t>(width) + 31) / 32 * 4; }

// Draws the picture into the box (x, y, width, height) of dc; on PDF jobs
// outside a capture the picture becomes image "@$N" with the job's next
// image number.
void drawMatrixPicture(int32_t handle, win::HDC dc, int32_t x, int32_t y, int32_t width, int32_t height,
                       const MatrixPicture &picture);
