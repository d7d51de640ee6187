// Bitmaps as PDF image samples: conversion of device-independent bitmaps
// (uncompressed, RLE8, RLE4) to 8-bit grey or RGB rows from the bottom of the
// picture up, and the ASCII85 encoding used for very small images.
#pragma once

#include <cstdint>

#include "pdf/pdf_dib.h"

namespace pdf {

// Bytes the sample buffer of a bitmap of this size needs: 3 per pixel for
// colour, 1 for a 1-bit picture; 0 for an empty or impossible size.
int64_t sampleBufferSize(const DibInfoHeader &header);

// Converts the bitmap into samples (capacity bytes at out); the result is the
// number of sample bytes, 0 when the form is not supported or does not fit.
// Compressed bits are read no further than the header's image size.
int32_t dibToSamples(const uint8_t *bits, uint8_t *out, int64_t capacity, const DibColour *colourTable,
                     const DibInfoHeader &header);

// RLE streams of inputLength bytes; every line starts at its own row and a
// delta moves right and up as the bitmap format defines. Pixels the stream
// never sets stay 0. The result is 3 x width x |height|.
int32_t decodeRle8Dib(const uint8_t *bits, int64_t inputLength, uint8_t *out, const DibColour *colourTable,
                      const DibInfoHeader &header);
int32_t decodeRle4Dib(const uint8_t *bits, int64_t inputLength, uint8_t *out, const DibColour *colourTable,
                      const DibInfoHeader &header);

// Room ascii85Encode needs for count input bytes, terminating zero included.
int32_t ascii85Capacity(int32_t count);
// The ASCII85Decode encoding ending in "~>" and a zero byte; the result is
// the number of characters without the zero.
int32_t ascii85Encode(int32_t count, const uint8_t *input, char *out);

} // namespace pdf
