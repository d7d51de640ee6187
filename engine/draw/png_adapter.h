// PNG images through libpng: decoding files and memory into DibImages, and
// encoding page bitmaps into PNG bytes in memory. One PNG is decoded at a
// time in the whole process (the loader keeps global state).
#pragma once

#include <cstddef>
#include <cstdint>

#include "draw/dib_image.h"

// Background colour for transparent pixels, red, green, blue.
struct PngBackground {
    uint8_t red, green, blue;
};

// Decodes a PNG file into the split form: a 24-bit header into `header` and
// rows into `*rows` (runtime heap, freed with freeDibRows). The rows run top
// row first although the header's height is positive. Transparent pixels mix
// with black unless a bKGD chunk names another colour. 0, -2 (file not
// opened), -3 (not a PNG, a libpng error, no memory).
int pngFileToDib(const char *path, int32_t zoom, int32_t dpi, int32_t imageDpi, int32_t w, int32_t h,
                 int32_t fit, int32_t *drawnWidth, int32_t *drawnHeight, DibHeaderStorage *header,
                 uint8_t **rows);
// The same for `size` bytes at `data`; nothing past them is read. 0 or -3.
int pngMemoryToDib(const uint8_t *data, size_t size, int32_t zoom, int32_t dpi, int32_t imageDpi, int32_t w,
                   int32_t h, int32_t fit, int32_t *drawnWidth, int32_t *drawnHeight, DibHeaderStorage *header,
                   uint8_t **rows);

// Loaded 8-bit pixels (3 channels RGB or 4 RGBA, `rowBytes` a row) into
// 24-bit blue-green-red rows padded to 4 bytes, top row first; alpha mixes
// with `background`.
void pngPixelsToRows(uint32_t width, uint32_t height, int channels, const uint8_t *pixels, size_t rowBytes,
                     PngBackground background, uint8_t *rows);

// Encodes the rows of a bottom-up 24-bit DIB as an 8-bit RGB PNG with an
// sBIT chunk, and a pHYs chunk of the density when one is given. Returns
// the byte count, held by `*writer`/`*info` until pngTakeEncoded; 0 on
// failure (nothing held).
int32_t pngEncodeDib(void **writer, void **info, int32_t width, int32_t height, const uint8_t *rows,
                     PixelDensity density = {});
// Copies the bytes to `dest` and releases the writer: 0. -1, with nothing
// done, when `size` is not the byte count.
int32_t pngTakeEncoded(void *writer, void *info, int32_t size, void *dest);
