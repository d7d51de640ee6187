// TIFF images through libtiff: reading files and memory into packed
// DibImages, and writing multi-page TIFF page images into memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "draw/dib_image.h"
#include "platform/win.h"

typedef struct tiff TIFF;
struct ImageDetail;

// A libtiff object over a file name, over `size` bytes at `memory` (mode "r"),
// or, for mode "w" with neither, writing into a growing memory block. Null
// when it cannot be made. libtiff's messages are silenced.
TIFF *tiffOpenStream(const char *name, const void *memory, size_t size, const char *mode);
// Bytes written so far to a memory TIFF, and a copy of them; closing the
// object frees them.
uint64_t tiffOutputSize(TIFF *tif);
int tiffCopyOutput(TIFF *tif, void *dest);
// Moves the bytes written so far into `dest` without copying them; the
// object goes on with an empty block that closing frees.
void tiffTakeOutput(TIFF *tif, std::vector<uint8_t> *dest);
void tiffClose(TIFF *tif);

// Appends one page from the rows of a bottom-up 24-bit DIB (blue, green,
// red), top row first: RGB in colour, one grey byte per pixel otherwise;
// deflate unless `uncompressed`. Page 1 carries the Software tag. The
// resolution tags state the density given (72 dots per inch without one).
// 0, or -3 when libtiff refuses a tag, a row or the directory.
int tiffWritePage(TIFF *tif, int32_t pageNumber, int32_t width, int32_t height, const uint8_t *rows,
                  bool colour, bool uncompressed, PixelDensity density = {});

// Reads `count` rows of the page from row `top` (top row 0) into `rows` as a
// top-down 24-bit DIB; false when they cannot be read.
using TiffBandReader = bool (*)(void *context, int32_t top, int32_t count, uint8_t *rows);
// Rows read in bands at a time.
constexpr int32_t TIFF_BAND_ROWS = 64;
// tiffWritePage with the page's rows read a band at a time from
// `readBand(context, ...)` rather than held whole; the same bytes. -3 also
// when a band cannot be read.
int tiffWritePageBands(TIFF *tif, int32_t pageNumber, int32_t width, int32_t height, bool colour,
                       bool uncompressed, TiffBandReader readBand, void *context, PixelDensity density = {});

// 16 when any of the first `count` colour-map entries is 256 or more, else 8.
int tiffColormapBits(int count, const uint16_t *red, const uint16_t *green, const uint16_t *blue);

// Decodes the first image into a packed DIB (movable block; the caller frees
// it with GlobalFree). `header`, `colourTable` and `rows` (may be null) get
// the parts inside it, `drawnWidth`/`drawnHeight` the size placeImageRect
// gives for a w x h box. With a `detail` the picture is kept no larger than
// image_reduce.h says (then 8-bit grey, 24 or 32-bit colour) and its
// decoding charged to the job's page budget. Null when the TIFF cannot be
// opened or decoded, or the budget refuses it.
win::HGLOBAL tiffFileToDib(const char *path, int32_t zoom, int32_t dpi, int32_t imageDpi, int32_t w, int32_t h,
                           int32_t fit, int32_t *drawnWidth, int32_t *drawnHeight,
                           win::BITMAPINFOHEADER **header, win::RGBQUAD **colourTable, uint8_t **rows,
                           ImageDetail *detail = nullptr);
win::HGLOBAL tiffMemoryToDib(int32_t size, const void *data, int32_t zoom, int32_t dpi, int32_t imageDpi,
                             int32_t w, int32_t h, int32_t fit, int32_t *drawnWidth, int32_t *drawnHeight,
                             win::BITMAPINFOHEADER **header, win::RGBQUAD **colourTable, uint8_t **rows,
                             ImageDetail *detail = nullptr);
