// Layout of the external-character file (string setting 31), shared by the
// reader and the tests that write such files. Little-endian:
//   u16 not read; i16 glyph count n; i16 glyph size s (s x s pixels);
//   n u16 codes (Shift-JIS lead byte high, trail byte low);
//   n glyphs in the order of the codes, each s rows of
//   externalGlyphRowBytes(s) bytes, top row first, 1 bit a pixel, the most
//   significant bit leftmost; a clear bit is ink, a set bit background.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr size_t EXTERNAL_GLYPH_COUNT_AT = 2;
inline constexpr size_t EXTERNAL_GLYPH_SIZE_AT = 4;
inline constexpr size_t EXTERNAL_GLYPH_CODES_AT = 6;

// Files beyond these hold no usable glyph.
inline constexpr int32_t EXTERNAL_GLYPH_MAX_COUNT = 8192;
inline constexpr int32_t EXTERNAL_GLYPH_MAX_SIZE = 1024;

inline constexpr int64_t externalGlyphRowBytes(int64_t size) { return (size + 31) / 32 * 4; }
// Where the glyph of index i starts.
inline constexpr int64_t externalGlyphOffset(int64_t count, int64_t size, int64_t index) {
    return static_cast<int64_t>(EXTERNAL_GLYPH_CODES_AT) + 2 * count +
           index * size * externalGlyphRowBytes(size);
}
