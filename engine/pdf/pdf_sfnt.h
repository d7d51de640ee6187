// Big-endian values of TrueType tables. Every read is bounded by the table:
// a value reaching past its end reads as 0.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pdf::sfnt {

inline uint32_t u8(std::string_view t, size_t at) { return at < t.size() ? uint8_t(t[at]) : 0; }

inline uint32_t u16(std::string_view t, size_t at) {
    if (at > t.size() || t.size() - at < 2) return 0;
    return (uint32_t(uint8_t(t[at])) << 8) | uint8_t(t[at + 1]);
}

inline int32_t s16(std::string_view t, size_t at) { return static_cast<int16_t>(u16(t, at)); }

inline uint32_t u32(std::string_view t, size_t at) {
    if (at > t.size() || t.size() - at < 4) return 0;
    return (u16(t, at) << 16) | u16(t, at + 2);
}

inline void put16(std::string &out, uint32_t value) {
    out.push_back(static_cast<char>(value >> 8));
    out.push_back(static_cast<char>(value));
}

inline void put32(std::string &out, uint32_t value) {
    put16(out, value >> 16);
    put16(out, value);
}

// Overwrites two or four bytes in place; nothing when they do not fit.
inline void set16(std::string &out, size_t at, uint32_t value) {
    if (at > out.size() || out.size() - at < 2) return;
    out[at] = static_cast<char>(value >> 8);
    out[at + 1] = static_cast<char>(value);
}

inline void set32(std::string &out, size_t at, uint32_t value) {
    if (at > out.size() || out.size() - at < 4) return;
    set16(out, at, value >> 16);
    set16(out, at + 2, value);
}

// The sum of the big-endian 32-bit words, a last partial word padded with
// zero bytes.
inline uint32_t tableChecksum(std::string_view t) {
    uint32_t sum = 0;
    for (size_t at = 0; at < t.size(); at += 4) {
        uint32_t word = 0;
        for (size_t i = 0; i < 4; ++i) word = (word << 8) | u8(t, at + i);
        sum += word;
    }
    return sum;
}

} // namespace pdf::sfnt
