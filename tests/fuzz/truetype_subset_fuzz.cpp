// libFuzzer target: a face's TrueType tables, taken from a font file by its
// table directory, read for subsets and built into subset fonts.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "pdf/pdf_sfnt.h"
#include "pdf/pdf_truetype.h"

namespace {

pdf::FaceTableBytes tablesOf(std::string_view file) {
    using pdf::sfnt::u16;
    using pdf::sfnt::u32;
    pdf::FaceTableBytes t;
    const std::pair<const char *, std::string *> tags[] = {
        {"maxp", &t.maxp}, {"head", &t.head}, {"cvt ", &t.cvt},  {"fpgm", &t.fpgm}, {"glyf", &t.glyf},
        {"hhea", &t.hhea}, {"hmtx", &t.hmtx}, {"loca", &t.loca}, {"name", &t.name}, {"post", &t.post},
        {"prep", &t.prep}, {"cmap", &t.cmap}, {"OS/2", &t.os2}};
    const uint32_t count = u16(file, 4);
    for (uint32_t i = 0; i < count; ++i) {
        const size_t record = 12 + size_t(i) * 16;
        if (record + 16 > file.size()) break;
        const size_t offset = u32(file, record + 8), length = u32(file, record + 12);
        if (offset > file.size() || length > file.size() - offset) continue;
        for (const auto &[tag, bytes] : tags)
            if (file.compare(record, 4, tag) == 0) bytes->assign(file.substr(offset, length));
    }
    return t;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string_view file(reinterpret_cast<const char *>(data), size);
    auto face = pdf::parseFaceSource(tablesOf(file));
    if (!face) return 0;
    // A space, a few letters, a pair beyond the basic plane and the last
    // bytes of the input as characters.
    std::vector<pdf::SubsetChar> chars = {{u' ', 0}, {u'A', 0}, {0x00E9, 0}, {0xD840, 0xDC0B}};
    for (size_t at = size >= 12 ? size - 12 : 0; at + 1 < size && chars.size() < 10; at += 2)
        chars.push_back({static_cast<char16_t>(data[at] << 8 | data[at + 1]), 0});
    for (const pdf::SubsetChar &c : chars) pdf::glyphForUnits(*face, c.unit, c.partner);
    pdf::buildSubsetFont(*face, chars);
    return 0;
}
