// libFuzzer target: the external-character file reader over the bytes of a
// file. Every code the file lists (and a few it may not) is looked up and
// its picture built into a buffer of exactly the size the lookup gave.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "draw/external_glyph_format.h"
#include "draw/external_glyphs.h"
#include "platform/little_endian.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // A copy of exactly the file's size, so a read past it is seen.
    std::vector<uint8_t> file(data, data + size);
    const auto length = static_cast<int64_t>(file.size());
    const GlyphFileRead read = [&](int64_t offset, int64_t count, uint8_t *buffer) {
        if (offset < 0 || count < 0 || offset > length || count > length - offset) __builtin_trap();
        if (count > 0) std::memcpy(buffer, file.data() + offset, static_cast<size_t>(count));
        return true;
    };
    std::vector<uint16_t> codes = {0xF040, 0xF9FC, 0x0000, 0xFFFF};
    for (size_t at = EXTERNAL_GLYPH_CODES_AT; at + 1 < size && codes.size() < 16; at += 2)
        codes.push_back(readU16(data, at));
    for (uint16_t code : codes) {
        ExternalGlyph glyph;
        if (!findExternalGlyph(read, length, code, &glyph)) continue;
        std::vector<uint8_t> picture(static_cast<size_t>(glyph.pictureBytes));
        buildExternalGlyphPicture(read, length, glyph, 0x123456, picture.data(), glyph.pictureBytes);
        // One byte short must write nothing.
        buildExternalGlyphPicture(read, length, glyph, 0, picture.data(), glyph.pictureBytes - 1);
    }
    return 0;
}
