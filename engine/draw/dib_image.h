// The in-memory device-independent bitmap (DibImage) and its small helpers.
//
// Two forms occur: packed (header, colour table and rows in one movable global
// block, made by createDib) and split (header and colour table in a
// DibHeaderStorage of the caller's, rows in a separate block).
#pragma once

#include <cstdint>

#include "draw/bmp_format.h"
#include "platform/win.h"

// Caller storage for the split form: the 40-byte header and up to 256 entries.
struct DibHeaderStorage {
    win::BITMAPINFOHEADER header;
    win::RGBQUAD colors[BMP_MAX_PALETTE_ENTRIES];
};

// The 40-byte header of an uncompressed DIB: one plane, `bits` per pixel,
// the other fields 0 but the image size given. A negative height stores the
// top row first.
win::BITMAPINFOHEADER dibInfoHeader(int32_t width, int32_t height, uint16_t bits, uint32_t imageBytes = 0);

// The resolution of a picture's pixels in dots per inch, across and down;
// 0 where none is stated.
struct PixelDensity {
    double x = 0, y = 0;
};
// Dots per inch as the pixels per metre of a DIB header, to the nearest (0
// for none).
int32_t pixelsPerMetre(double dpi);

// Bytes of one row of `width` pixels at `bits` per pixel, padded to 4 bytes.
// 64-bit so that no header can make it wrap; negative widths count as 0.
uint64_t dibRowStride(int64_t width, uint32_t bits);

// A zero-filled movable block holding a packed DIB (bit count rounded up to
// 1, 4, 8 or 24; exactly 32 stays 32; other requests above 24 become 4).
// Null for a non-positive size, a block above DIB_MAX_BYTES or no memory.
win::HGLOBAL createDib(int32_t width, int32_t height, int32_t bits);

// Colour-table entries behind a header (40-byte form or the 12-byte core form).
uint32_t dibColorCount(const void *header);
// The colour table's size in bytes (4-byte entries, 3-byte in the core form).
uint32_t dibPaletteSize(const void *header);
// First row of a packed DIB: header, its size field, then the colour table.
uint8_t *dibBits(void *header);

// Row blocks of the JPEG and PNG decoders come from the runtime heap.
void freeDibRows(uint8_t *rows);
