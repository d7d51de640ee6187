// A PNG decoded as every output draws it: 24-bit rows, top row first, with
// transparent pixels mixed with a background, and, for a PNG drawn through
// a transparency mask, which pixels are wholly opaque. A picture larger
// than it is drawn is reduced row by row as it is read (image_reduce.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "draw/png_adapter.h"

struct ImageDetail;

struct PngPicture {
    uint32_t width = 0, height = 0;             // as kept
    uint32_t sourceWidth = 0, sourceHeight = 0; // the file's picture, which placement sizes
    std::vector<uint8_t> rows;                  // dibRowStride(width, 24) bytes a row
    std::vector<uint8_t> opaque;                // one byte a pixel, 255 wholly opaque; empty without a mask
};

// How the picture is wanted: through its transparency mask when it has a
// tRNS chunk and alpha (`mask`); kept for the placement in the w x h box as
// `detail` asks (no detail: at its own size). A masked picture is reduced
// to the pixels under its kept dots' centres, any other to the means of
// the blocks they cover.
struct PngRequest {
    bool mask = false;
    ImageDetail *detail = nullptr;
    int32_t zoom = 100, dpi = 0, imageDpi = 0, w = 0, h = 0, fit = 1;
};

// From a stream, or `size` bytes at `data`. The background gives way to the
// file's bKGD chunk. 0, or -3 when the PNG cannot be decoded (also when the
// page budget refuses it; the detail then says so).
int loadPngPicture(FILE *stream, const uint8_t *data, size_t size, PngBackground background,
                   const PngRequest &request, PngPicture &out);
