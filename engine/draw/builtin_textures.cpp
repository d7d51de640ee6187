/*
 * Finds a texture's stored bytes by walking a table of codes, pointers and lengths compiled in
 * from generated includes.
 */
#include "draw/builtin_textures.h"

#include "core/fill_codes.h"

namespace {

// Made by tools/texture_gen (see tools/README).
#include "draw/builtin_textures_data.inc"

struct TextureEntry {
    int32_t code;
    const unsigned char *bytes;
    int32_t length;
    int32_t packedLength;
};

constexpr TextureEntry TEXTURES[] = {
#include "draw/builtin_textures_table.inc"
};

} // namespace

int32_t getTexture(int32_t fillCode, const uint8_t **bytes, int32_t *packedLength) {
    // Both outputs are cleared first, so a code without a texture leaves them null and 0; either
    // pointer may be null.
    if (bytes) *bytes = nullptr;
    if (packedLength) *packedLength = 0;
    if (!isTextureFill(fillCode)) return 0;
    for (const TextureEntry &t : TEXTURES) {
        if (t.code != fillCode) continue;
        if (bytes) *bytes = t.bytes;
        if (packedLength) *packedLength = t.packedLength;
        return t.length;
    }
    return 0;
}
