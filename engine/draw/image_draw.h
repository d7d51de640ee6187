// Drawing image files and images in memory into a box on a job's device
// (drawDib is exported, see the public header), and the draw-on-DC forms of
// the JPEG, PNG and TIFF adapters. Boxes and rectangles are device dots.
#pragma once

#include <cstddef>
#include <cstdint>

#include "draw/image_file.h"
#include "draw/image_place.h"
#include "platform/win.h"

// drawDib for `size` bytes at `data`, the kind told by the first bytes.
// Results as drawDib: 0 drawn, -1 metafile on PDF, -2, -3, -4, -5, -7, -8,
// -9, -11 (see the BMP reader and the adapters).
int32_t drawDibData(int32_t handle, win::HWND window, win::HDC dc, int32_t zoom, int32_t dpi, int32_t size,
                    const void *data, int32_t imageDpi, int32_t x, int32_t y, int32_t w, int32_t h,
                    win::DWORD rop, int32_t fit);
// drawDibData for data already told to be of `kind`.
int32_t drawDibDataOfKind(ImageKind kind, int32_t handle, win::HWND window, win::HDC dc, int32_t zoom,
                          int32_t dpi, int32_t size, const void *data, int32_t imageDpi, int32_t x, int32_t y,
                          int32_t w, int32_t h, win::DWORD rop, int32_t fit);

// A file or bytes taken for a metafile read as every output but PDF reads
// them: 0 when they hold one, else drawDib's failure for them (-2 not
// opened or not accepted, -3 not loaded). PDF pages, which take no
// metafile, tell with it bytes that are no picture at all.
int32_t metafileFileCheck(const char *path);
int32_t metafileDataCheck(const void *data, int32_t size);

// The adapters decode the picture once and draw it on `dc` through the
// job's device layer (which repeats it on the page bitmap a printer keeps),
// keeping no more of it than the dots it is drawn on and charging its
// decoding to the job's page budget. 0, -2 (file not opened), -3 (not
// decoded), -8 (the page budget does not cover the decoding).
int32_t jpegDrawFile(int32_t handle, const char *path, win::HDC dc, int32_t zoom, int32_t dpi, int32_t imageDpi,
                     int32_t x, int32_t y, int32_t w, int32_t h, win::DWORD rop, int32_t fit);
int32_t jpegDrawMemory(int32_t handle, int32_t size, const void *data, win::HDC dc, int32_t zoom, int32_t dpi,
                       int32_t imageDpi, int32_t x, int32_t y, int32_t w, int32_t h, win::DWORD rop,
                       int32_t fit);
int32_t tiffDrawFile(int32_t handle, const char *path, win::HDC dc, int32_t zoom, int32_t dpi, int32_t imageDpi,
                     int32_t x, int32_t y, int32_t w, int32_t h, win::DWORD rop, int32_t fit);
int32_t tiffDrawMemory(int32_t handle, const void *data, int32_t size, win::HDC dc, int32_t zoom, int32_t dpi,
                       int32_t imageDpi, int32_t x, int32_t y, int32_t w, int32_t h, win::DWORD rop,
                       int32_t fit);
// PNG: transparent pixels mix with white (files) or black (memory) unless a
// bKGD chunk names the colour. With `*maskSwitch` 1 and a tRNS chunk only the
// fully opaque pixels are drawn, through a mask; otherwise `*maskSwitch` is
// cleared. `placed` gets the drawn rectangle.
int32_t pngDrawFile(int32_t handle, const char *path, win::HDC dc, int32_t zoom, int32_t dpi, int32_t imageDpi,
                    int32_t x, int32_t y, int32_t w, int32_t h, win::DWORD rop, int32_t fit,
                    int32_t *maskSwitch, PlacedImage *placed);
int32_t pngDrawMemory(int32_t handle, const void *data, size_t size, win::HDC dc, int32_t zoom, int32_t dpi,
                      int32_t imageDpi, int32_t x, int32_t y, int32_t w, int32_t h, win::DWORD rop, int32_t fit,
                      int32_t *maskSwitch, PlacedImage *placed);
// Only the pixels whose `opaque` byte (one a pixel, top row first) is 255,
// onto the parallelogram of the placed box through a mask; the raster
// operation is not used. `rows` are the picture's under its header, or,
// with `rowsTopFirst`, top row first under a bottom-up header.
void drawThroughMask(int32_t handle, win::HDC dc, const win::BITMAPINFO *info, const void *rows,
                     bool rowsTopFirst, const uint8_t *opaque, const PlacedImage &p);
