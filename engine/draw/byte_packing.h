// One-buffer zlib compression shared by PDF streams, packed recordings and
// the built-in textures.
#pragma once

#include <cstdint>

// Bytes the output of deflateBuffer must hold for an input of this length
// (zlib's bound, so even incompressible input fits); 0 for a negative length.
int32_t deflateBufferCapacity(int32_t inputLength);

// One zlib stream at the default level into output, which holds
// deflateBufferCapacity(inputLength) bytes. Result: the compressed length,
// -11 when the stream cannot start, -12 when deflate fails, -15 when it
// cannot be finished.
int32_t deflateBuffer(int32_t inputLength, const uint8_t *input, uint8_t *output);

// One zlib stream into output of the given capacity. Result: the inflated
// length, -16 when the stream cannot start, -17 when inflate fails (bad data),
// -20 when it cannot be finished.
int32_t inflateBuffer(int32_t inputLength, const uint8_t *input, int32_t capacity,
                      uint8_t *output);
