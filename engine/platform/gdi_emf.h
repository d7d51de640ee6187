// Metafile objects behind HENHMETAFILE handles, shared by the loader and the
// player. Nothing outside engine/platform includes this.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/handle_table.h"
#include "platform/little_endian.h"
#include "platform/win_gdi.h"

namespace win::gdi {

struct EnhMetaFileRecord {
    std::vector<uint8_t> bytes; // header first; every record checked when played
};

// The record of a handle; null for anything else.
const EnhMetaFileRecord *findEnhMetaFile(HENHMETAFILE emf);

// Largest metafile accepted from memory or a file.
constexpr size_t MAX_EMF_BYTES = size_t{256} << 20;

// A handle for a metafile this layer wrote itself (CloseEnhMetaFile); null
// when the bytes are not one.
HENHMETAFILE issueEnhMetaFile(std::vector<uint8_t> bytes);

} // namespace win::gdi
