// The PNG loader: one global reader, so one PNG is loaded at a time in the
// process. Used by the PNG decoders.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "platform/win.h"

inline constexpr double PNG_DISPLAY_EXPONENT = 2.2;

// From a stream, a file handle, or `memorySize` bytes at `memory`.
// 0 opened, 1 not a PNG, 2 libpng error, 4 no memory.
int pngLoadOpen(FILE *stream, win::HANDLE handle, const uint8_t *memory, size_t memorySize, uint32_t *width,
                uint32_t *height);
// 0 set from the bKGD chunk, 1 no bKGD (colour left alone), 2 libpng error.
int pngLoadBackground(uint8_t *red, uint8_t *green, uint8_t *blue);
// The whole picture as 8-bit RGB or RGBA rows (runtime heap), or null.
uint8_t *pngLoadImage(double displayExponent, size_t *rowBytes, int *channels);
// tRNS entries as read from the file, whatever the expansion did.
int pngLoadTransCount();
// Destroys the reader; frees the pixel block too when `freeImage`.
void pngLoadClose(int freeImage);
