// The built-in textures: complete BMP files stored packed (packBytes) in the
// program. Codes 201-248 unpack to 190 bytes (32 x 32, one bit per pixel),
// codes 301-340 to 7478 bytes (80 x 80, eight bits per pixel).
#pragma once

#include <cstdint>

constexpr int32_t TEXTURE2_FILE_SIZE = 190;
constexpr int32_t TEXTURE256_FILE_SIZE = 7478;
constexpr int32_t TEXTURE2_SIDE = 32;
constexpr int32_t TEXTURE256_SIDE = 80;

// The full length of the texture of fillCode with its stored bytes and packed
// length (0: stored as they are); 0 and null bytes for a code without one.
int32_t getTexture(int32_t fillCode, const uint8_t **bytes, int32_t *packedLength);
