// Metafile objects behind HENHMETAFILE handles, shared by the loader and the
// player. Nothing outside engine/platform includes this.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/handle_table.h"
#include "platform/win_gdi.h"

namespace win::gdi {

struct EnhMetaFileRecord {
    std::vector<uint8_t> bytes;  // header first; every record checked when played
};

// The record of a handle; null for anything else.
const EnhMetaFileRecord *findEnhMetaFile(HENHMETAFILE emf);

// Largest metafile accepted from memory or a file.
constexpr size_t MAX_EMF_BYTES = size_t{256} << 20;

inline uint32_t readU32(const uint8_t *p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline int32_t readI32(const uint8_t *p) { return static_cast<int32_t>(readU32(p)); }
inline uint16_t readU16(const uint8_t *p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

} // namespace win::gdi
