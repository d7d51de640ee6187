// Reading BMP images from files and memory into the split DibImage form, and
// expanding RLE8 pixels to 24 bits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "draw/dib_image.h"
#include "draw/image_reduce.h"

struct BmpImage {
    // Always the 40-byte form; colours-used never names more entries than
    // were read into the table. With BI_BITFIELDS the three masks stand
    // where the table would begin.
    DibHeaderStorage info;
    win::HGLOBAL pixels = nullptr; // movable global block
    uint32_t pixelBytes = 0;
};

// 0, -2 (file not opened), -3 (file header short), -4 (info header or colour
// table short, or a header whose pixels no decoder reads: no width or rows,
// planes other than 1, a bit count or compression images do not have, a
// compression the bit count does not take, bit-field masks that leave a
// channel out), -5 (pixel bytes missing or unreadable), -8 / -9 (pixel block
// not allocated / not locked), -11 (pixel offset outside the data). Masks
// that are all 0 are read as the plain layout of the bit count.
int bmpReadFile(const char *path, BmpImage *out);
// The same for `size` bytes at `data`; nothing outside them is read.
int bmpReadMemory(const uint8_t *data, size_t size, BmpImage *out);
void bmpFree(BmpImage *image);

// 16-bit pixels, or 32-bit ones under bit-field masks: forms the PDF
// writer does not take.
bool bmpNeedsWidening(const win::BITMAPINFOHEADER &header);
// Widens such pixels (`size` bytes; `masks` the three masks behind the
// header when it says BI_BITFIELDS) into 24-bit rows (runtime heap, freed
// with freeDibRows) of the same orientation, and rewrites `header` to
// describe them. 0, or -1 when the pixels fall short or no rows can be had.
int bmpWidenToRgb24(win::BITMAPINFOHEADER *header, const win::RGBQUAD *masks, const uint8_t *pixels,
                    size_t size, uint8_t **rows);

// An 8-bit RLE8 image, the form captured printer output arrives in.
bool bmpIsRle8(const win::BITMAPINFOHEADER &header);
// Expands `size` RLE8 bytes into zero-filled 24-bit rows (runtime heap, freed
// with freeDibRows) and rewrites `header` to describe them (24 bits, no
// compression, no colour table). Pixels outside the image are dropped.
// 0, or -1 when the rows cannot be had.
int bmpExpandRle8(win::BITMAPINFOHEADER *header, const win::RGBQUAD *colors, const uint8_t *rle, size_t size,
                  uint8_t **rows);

// The picture's `pixels` (as read) reduced to `kept` a row at a time
// (image_reduce.h): 8-bit grey rows under the 256 greys when every colour of
// its table is grey, else 24-bit, bottom row first, the header and table
// into `reduced` and the rows into `*rows` (runtime heap, freed with
// freeDibRows). Run-length pixels the picture leaves unset count for
// nothing, or as black with `unsetIsBlack` (as the RLE8 expansion fills
// them); `unset` gets the kept dots no set pixel lies under, as
// RowReducer::finish gives them (those pictures stay 24-bit). 0, or -1 when
// the pixels fall short or memory runs out.
int bmpReduce(const BmpImage &image, const uint8_t *pixels, PictureSize kept, bool unsetIsBlack,
              DibHeaderStorage *reduced, uint8_t **rows, std::vector<uint8_t> *unset);
