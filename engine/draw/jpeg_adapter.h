// JPEG images through libjpeg: decoding files and memory into DibImages, and
// encoding page bitmaps into JPEG bytes in memory.
#pragma once

#include <cstdint>

#include "draw/dib_image.h"

struct ImageDetail;

// Decodes a JPEG file into the split form: the header (and, for grey images,
// the 256-step grey table) into `header`, bottom-up rows into `*rows`
// (runtime heap, freed with freeDibRows). `drawnWidth`/`drawnHeight` (may be
// null) get the size placeImageRect gives for a w x h box; the image is not
// moved. With a `detail` the picture is kept no larger than image_reduce.h
// says and its decoding charged to the job's page budget. Pictures of more
// than 100 scans, or whose buffers would pass 1 GB, are not decoded.
// 0, -2 (file not opened), -3 (not decoded; also refused by the budget).
int jpegFileToDib(const char *path, int32_t zoom, int32_t dpi, int32_t imageDpi, int32_t w, int32_t h,
                  int32_t fit, int32_t *drawnWidth, int32_t *drawnHeight, DibHeaderStorage *header,
                  uint8_t **rows, ImageDetail *detail = nullptr);
// The same for `size` bytes at `data`; 0 or -3.
int jpegMemoryToDib(int32_t size, const uint8_t *data, int32_t zoom, int32_t dpi, int32_t imageDpi, int32_t w,
                    int32_t h, int32_t fit, int32_t *drawnWidth, int32_t *drawnHeight, DibHeaderStorage *header,
                    uint8_t **rows, ImageDetail *detail = nullptr);

// Encodes the rows of a bottom-up 24-bit DIB (blue, green, red; rows padded
// to 4 bytes) at `quality` (baseline tables), progressive when asked, the
// density given stated in the JFIF header in dots per inch. Returns the byte
// count, held by `*encoder` until jpegTakeEncoded; 0 when nothing was made
// (and `*encoder` is null).
int32_t jpegEncodeDib(void **encoder, int32_t width, int32_t height, const uint8_t *rows, int32_t quality,
                      int32_t progressive, PixelDensity density = {});
// Copies the bytes to `dest` when `size` is their count; in every case
// releases the encoder. 0.
int32_t jpegTakeEncoded(void *encoder, int32_t size, void *dest);
