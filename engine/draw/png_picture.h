// A PNG decoded for a PDF page as the other outputs draw it: 24-bit rows,
// top row first, with transparent pixels mixed with a background, and, for
// a PNG that the devices draw through a transparency mask, which pixels are
// wholly opaque.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "draw/png_adapter.h"

struct PngPicture {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rows;   // dibRowStride(width, 24) bytes a row
    std::vector<uint8_t> opaque; // one byte a pixel, 255 wholly opaque; empty without a mask
};

// From a stream, or `size` bytes at `data`. The background gives way to the
// file's bKGD chunk. 0, or -3 when the PNG cannot be decoded.
int loadPngPicture(FILE *stream, const uint8_t *data, size_t size, PngBackground background, PngPicture &out);
