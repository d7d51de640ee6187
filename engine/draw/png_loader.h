// The PNG loader: one global reader, so one PNG is loaded at a time in the
// process. Used by the PNG decoders.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "platform/win.h"

inline constexpr double PNG_DISPLAY_EXPONENT = 2.2;

// From a stream, a file handle, or `memorySize` bytes at `memory`, with
// libpng's limits on chunks set (at most 128 ancillary chunks kept, 8 MB a
// chunk, the chunks the drawing does not read skipped unread) and the
// picture's sides held to KB_IMAGE_MAX_PIXELS.
// 0 opened, 1 not a PNG, 2 libpng error, 4 no memory.
int pngLoadOpen(FILE *stream, win::HANDLE handle, const uint8_t *memory, size_t memorySize, uint32_t *width,
                uint32_t *height);
// 0 set from the bKGD chunk, 1 no bKGD (colour left alone), 2 libpng error.
int pngLoadBackground(uint8_t *red, uint8_t *green, uint8_t *blue);
// Sets the reading up for 8-bit RGB or RGBA rows, or, with `greyAsIs`,
// grey rows for grey pictures without transparency: one byte a pixel, or
// one bit (most significant first, 1 white) for black-and-white ones. Their
// size, channels and bits a sample (`bits` may be null). 0, or 2 on a
// libpng error (the reader is destroyed).
int pngLoadTransform(double displayExponent, bool greyAsIs, size_t *rowBytes, int *channels, int *bits);
// Whether the picture is interlaced: its rows then come out only once the
// whole of it is read.
bool pngLoadInterlaced();
// Reads the rows as set up, handing each, top row first, to
// `take(context, y, row)`, then the chunks after them. 0, or 2 on a libpng
// error or when memory runs out (the reader is destroyed).
using PngRowSink = void (*)(void *context, uint32_t y, const uint8_t *row);
int pngLoadRows(PngRowSink take, void *context);
// The whole picture as 8-bit RGB or RGBA rows (runtime heap), or null.
uint8_t *pngLoadImage(double displayExponent, size_t *rowBytes, int *channels);
// tRNS entries as read from the file, whatever the expansion did.
int pngLoadTransCount();
// Destroys the reader; frees the pixel block too when `freeImage`.
void pngLoadClose(int freeImage);
