// Numbers in stored bytes. Every format the engine reads or writes (form
// files, BMP headers, metafile records, appearance blocks) keeps them
// little-endian, whatever the machine's own order; `at` is a byte offset.
#pragma once

#include <cstddef>
#include <cstdint>

inline uint16_t readU16(const uint8_t *p, size_t at = 0) {
    return static_cast<uint16_t>(p[at] | (p[at + 1] << 8));
}
inline int16_t readI16(const uint8_t *p, size_t at = 0) { return static_cast<int16_t>(readU16(p, at)); }
inline uint32_t readU32(const uint8_t *p, size_t at = 0) {
    return static_cast<uint32_t>(p[at]) | (static_cast<uint32_t>(p[at + 1]) << 8) |
           (static_cast<uint32_t>(p[at + 2]) << 16) | (static_cast<uint32_t>(p[at + 3]) << 24);
}
inline int32_t readI32(const uint8_t *p, size_t at = 0) { return static_cast<int32_t>(readU32(p, at)); }

// The low 16 or 32 bits of `v`.
inline void writeI16(uint8_t *p, size_t at, int32_t v) {
    p[at] = static_cast<uint8_t>(v & 0xFF);
    p[at + 1] = static_cast<uint8_t>((v >> 8) & 0xFF);
}
inline void writeI32(uint8_t *p, size_t at, int64_t v) {
    const auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) p[at + i] = static_cast<uint8_t>((u >> (8 * i)) & 0xFF);
}
