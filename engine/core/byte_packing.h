// One-buffer zlib compression shared by PDF streams, packed recordings and
// the built-in textures, and the scrambler that packed data goes through.
#pragma once

#include <cstdint>
#include <string>

// Bytes the output of deflateBuffer must hold for an input of this length
// (zlib's bound, so even incompressible input fits); 0 for a negative length.
int32_t deflateBufferCapacity(int32_t inputLength);

// One zlib stream at the default level into output, which holds
// deflateBufferCapacity(inputLength) bytes. Result: the compressed length,
// -11 when the stream cannot start, -12 when deflate fails, -15 when it
// cannot be finished.
int32_t deflateBuffer(int32_t inputLength, const uint8_t *input, uint8_t *output);

// One zlib stream into output of the given capacity. Result: the inflated
// length, -16 when the stream cannot start, -17 when inflate fails (bad data,
// or a stream that is cut short or does not fit the capacity), -20 when it
// cannot be finished.
int32_t inflateBuffer(int32_t inputLength, const uint8_t *input, int32_t capacity, uint8_t *output);

// Additive scrambler over count bytes; input and output may be the same
// buffer. unscrambleBytes returns -1 for an empty key.
int32_t scrambleBytes(const uint8_t *input, uint8_t *output, int32_t count, const char *key);
int32_t unscrambleBytes(const uint8_t *input, uint8_t *output, int32_t count, const char *key);

// The scrambler key: the registry value PackKey under
// HKLM\Software\KOBA\ZudUva when it holds a usable text, else the built-in
// default.
std::string packKey();

// The same with an explicit scrambler key: the built-in textures are always
// packed with the default key, whatever a site configures for recordings.
int32_t packBytesWithKey(int32_t inputLength, const uint8_t *input, uint8_t *output, const char *key);
int32_t unpackBytesWithKey(int32_t packedLength, const uint8_t *packed, int32_t capacity, uint8_t *output,
                           const char *key);

// Deflate then scramble with packKey(). output holds inputLength bytes. Result: the packed
// length, -1 out of memory, -2 when the data does not shrink or cannot be
// compressed.
int32_t packBytes(int32_t inputLength, const uint8_t *input, uint8_t *output);
// Unscramble then inflate into output of the given capacity. Result: the
// unpacked length, -1 out of memory or bad arguments, else inflateBuffer's
// codes.
int32_t unpackBytes(int32_t packedLength, const uint8_t *packed, int32_t capacity, uint8_t *output);
