// Layout constants of BMP files and of the in-memory device-independent
// bitmap, shared by the BMP reader, the DIB helpers, the encoders and tests.
#pragma once

#include <cstdint>

inline constexpr uint16_t BMP_SIGNATURE = 0x4D42; // "BM"
inline constexpr uint32_t BMP_FILE_HEADER_SIZE = 14;
inline constexpr uint32_t BMP_INFO_HEADER_SIZE = 40;
inline constexpr uint32_t BMP_CORE_HEADER_SIZE = 12;
inline constexpr uint32_t BMP_PIXEL_OFFSET = BMP_FILE_HEADER_SIZE + BMP_INFO_HEADER_SIZE;
inline constexpr uint32_t BMP_MAX_PALETTE_ENTRIES = 256;
// Red, green and blue masks of a BI_BITFIELDS picture: behind a 40-byte
// header, and at the same place inside the longer ones.
inline constexpr uint32_t BMP_MASK_OFFSET = BMP_FILE_HEADER_SIZE + BMP_INFO_HEADER_SIZE;
inline constexpr uint32_t BMP_MASK_BYTES = 12;
// The red, green and blue masks of 16-bit (5-5-5) and 32-bit (8-8-8) pixels
// without bit fields.
inline constexpr uint32_t BMP_MASKS_16[3] = {0x7C00, 0x03E0, 0x001F};
inline constexpr uint32_t BMP_MASKS_32[3] = {0xFF0000, 0x00FF00, 0x0000FF};

// 72 dpi in pixels per metre, the resolution written into DIBs we make.
inline constexpr int32_t DIB_DEFAULT_PELS_PER_METER = 2834;

// The largest pixel block any decoder builds: the header's image size is a
// 32-bit field and the drawing calls take int sizes.
inline constexpr uint64_t DIB_MAX_BYTES = 0x7FFFFFFFu;

// RLE8 escapes (a zero count followed by one of these).
inline constexpr uint8_t RLE_END_OF_LINE = 0;
inline constexpr uint8_t RLE_END_OF_BITMAP = 1;
inline constexpr uint8_t RLE_DELTA = 2;
