/*
 * Turns the bytes of a command recording into a Recording and checks the sizes on the way.
 * readPacked has unpack undo the scrambling and the zlib compression, then passes the plain bytes
 * to readUnpacked, which reads the header, proves that its sizes add up, walks the tables and
 * sections from front to back and ends with parseRecords on the command stream. Parsing appends to
 * the vectors of the Recording, so it needs a fresh one, and after a failure that object may be
 * partly filled. The query methods rely on records and recordOffsets running in parallel, which
 * holds after a successful parse.
 */
#include "recordings/recording_reader.h"

#include <zlib.h>

#include <cstring>
#include <map>

#include "core/byte_packing.h"

namespace recread {
namespace {

// Puts a little-endian value together byte by byte, so p needs no alignment. The casts come before
// the shifts so that a top byte of 0x80 or more does not shift into the sign bit of an int.
uint32_t u32(const uint8_t *p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
int32_t i32(const uint8_t *p) { return static_cast<int32_t>(u32(p)); }
uint16_t u16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// Block size, offsets of the string lengths in the block, strings in UTF-16.
struct Shape {
    int block;
    // In the order in which the strings follow the block.
    std::vector<int> lengths;
    // When set, a length counts UTF-16 units, so the string takes twice as many bytes.
    bool wide = false;
};

// The stream holds no record sizes, so this table is what lets the parser find the next record; an
// opcode missing here ends the parse. Opcode 2, for instance, has a block of 6 bytes with string
// lengths at offsets 0 and 4, which leaves bytes 2 and 3 for a plain value.
const std::map<uint16_t, Shape> &shapes() {
    static const std::map<uint16_t, Shape> s = {
        {1, {4, {0, 2}}},
        {2, {6, {0, 4}}},
        {3, {4, {0, 2}}},
        {4, {4, {0, 2}}},
        {5, {4, {0, 2}}},
        {6, {8, {}}},
        {7, {4, {2}}},
        {10, {12, {0}}},
        {11, {0, {}}},
        {13, {0, {}}},
        {14, {16, {4}}},
        {15, {8, {4, 6}}},
        {17, {2, {0}}},
        {18, {0, {}}},
        {19, {0, {}}},
        {20, {0, {}}},
        {21, {2, {}}},
        {22, {16, {}}},
        {23, {24, {}}},
        {24, {16, {}}},
        {25, {36, {}}},
        {26, {6, {4}}},
        {27, {24, {22}}},
        {28, {32, {30}}},
        {29, {32, {20, 22, 24, 26, 28}}},
        {30, {24, {12, 22}}},
        {31, {8, {0}}},
        {41, {4, {2}, true}},
        {42, {32, {30}, true}},
        {43, {4, {0, 2}, true}},
        {44, {6, {0, 4}, true}},
        {45, {2, {0}}},
        {46, {4, {}}},
        {47, {4, {0, 2}}},
        {48, {24, {22}}},
        {50, {16, {4}}},
    };
    return s;
}

struct Cursor {
    const std::vector<uint8_t> &bytes;
    size_t at = 0;
    bool take(size_t n, const uint8_t *&p) {
        // Compares with the bytes that are left instead of adding n to the position, so a huge n
        // cannot wrap round. On failure neither p nor the position moves.
        if (n > bytes.size() - at) return false;
        p = bytes.data() + at;
        at += n;
        return true;
    }
};

// Reads an opcode, its fixed block and then its strings until the stream is used up. Opcode 17
// with the text "invoice" takes 2 + 2 + 7 = 11 bytes.
bool parseRecords(Recording &r, std::string &error) {
    size_t at = 0;
    const auto &c = r.commands;
    while (at < c.size()) {
        if (c.size() - at < 2) return error = "cut opcode", false;
        Record rec;
        // Noted before the record is known to be whole, so after a failure there is one offset
        // more than there are records.
        r.recordOffsets.push_back(at);
        rec.opcode = u16(&c[at]);
        at += 2;
        const auto it = shapes().find(rec.opcode);
        if (it == shapes().end()) return error = "unknown opcode " + std::to_string(rec.opcode), false;
        const Shape &s = it->second;
        if (c.size() - at < static_cast<size_t>(s.block)) return error = "cut block", false;
        rec.block.assign(c.begin() + at, c.begin() + at + s.block);
        at += s.block;
        for (int off : s.lengths) {
            // The block must be copied before this, because the lengths are read out of it. A wide
            // string of length 2 gives n = 4 bytes.
            const size_t n = rec.u16(off) * (s.wide ? 2u : 1u);
            if (c.size() - at < n) return error = "cut string of opcode " + std::to_string(rec.opcode), false;
            if (s.wide) {
                std::u16string w;
                for (size_t i = 0; i < n; i += 2) w.push_back(static_cast<char16_t>(u16(&c[at + i])));
                rec.wide.push_back(w);
            } else {
                rec.strings.emplace_back(reinterpret_cast<const char *>(&c[at]), n);
            }
            at += n;
        }
        r.records.push_back(std::move(rec));
    }
    return true;
}

// Checks that the data and the name of each entry lie inside their sections. Negative values are
// refused first, since they would turn into huge numbers in the unsigned 64-bit sums; those sums
// of two 32-bit values cannot wrap.
bool indexFits(const std::vector<IndexEntry> &index, size_t section, size_t names) {
    for (const IndexEntry &e : index) {
        if (e.offset < 0 || e.size < 0 || e.nameOffset < 0 || e.nameLength < 0) return false;
        if (uint64_t(e.offset) + uint64_t(e.size) > section) return false;
        if (uint64_t(e.nameOffset) + uint64_t(e.nameLength) > names) return false;
    }
    return true;
}

} // namespace

// Takes i unchecked and relies on indexFits having accepted the entry.
std::vector<uint8_t> Recording::formBytes(size_t i) const {
    return {formSection.begin() + forms[i].offset, formSection.begin() + forms[i].offset + forms[i].size};
}
std::vector<uint8_t> Recording::imageBytes(size_t i) const {
    return {imageSection.begin() + images[i].offset, imageSection.begin() + images[i].offset + images[i].size};
}
std::vector<uint16_t> Recording::opcodes() const {
    std::vector<uint16_t> ops;
    for (const Record &r : records) ops.push_back(r.opcode);
    return ops;
}

// Returns copies in stream order, so a position in this list is not a position in records or
// recordOffsets.
std::vector<Record> Recording::calls() const {
    std::vector<Record> out;
    for (const Record &r : records)
        if (r.opcode != 6 && r.opcode != 7 && r.opcode != 10 && r.opcode != 41) out.push_back(r);
    return out;
}
std::vector<uint16_t> Recording::callOpcodes() const {
    std::vector<uint16_t> ops;
    for (const Record &r : calls()) ops.push_back(r.opcode);
    return ops;
}
int64_t Recording::offsetAfter(uint16_t opcode, int n) const {
    for (size_t i = 0; i < records.size(); ++i) {
        // The count goes down on a matching opcode and not on others. With n = 1 the first match
        // is passed over (1 > 0) and the second is taken (0 > 0 is false).
        if (records[i].opcode != opcode || n-- > 0) continue;
        // A record ends where the next one starts; the last one ends with the stream.
        return i + 1 < records.size() ? int64_t(recordOffsets[i + 1]) : int64_t(commands.size());
    }
    return -1;
}

// The prefix is two 32-bit values, the packed code and the unpacked size, and the rest is the
// scrambled zlib stream. An empty result means failure, so a stated size of 0 counts as one too.
std::vector<uint8_t> unpack(const std::vector<uint8_t> &packed) {
    if (packed.size() < 8) return {};
    const int32_t size = i32(packed.data() + 4);
    if (size <= 0) return {};
    std::vector<uint8_t> stream(packed.begin() + 8, packed.end());
    // Unscrambles in place, on a copy that leaves the caller's bytes alone.
    if (unscrambleBytes(stream.data(), stream.data(), static_cast<int32_t>(stream.size()), packKey().c_str()) !=
        0)
        return {};
    std::vector<uint8_t> out(static_cast<size_t>(size));
    uLongf length = out.size();
    // length goes in as the room available and comes back as the bytes produced, so a stream that
    // yields less than the prefix states is refused as well.
    if (uncompress(out.data(), &length, stream.data(), stream.size()) != Z_OK || length != out.size())
        return {};
    return out;
}

bool readPacked(const std::vector<uint8_t> &packed, Recording &out, std::string &error) {
    if (packed.size() < 8) return error = "no prefix", false;
    const std::vector<uint8_t> bytes = unpack(packed);
    if (bytes.empty()) return error = "does not unpack", false;
    if (!readUnpacked(bytes, out, error)) return false;
    out.packedCode = i32(packed.data());
    // Can be compared only after readUnpacked has filled in the inner code, for example 31238
    // outside and 31237 inside.
    if (out.packedCode != out.code + 1) return error = "packed code is not the code + 1", false;
    return true;
}

bool readUnpacked(const std::vector<uint8_t> &bytes, Recording &r, std::string &error) {
    // The fixed header ends with the 16-bit glyph count at offset 214, so the reads below stay
    // within 216 bytes.
    if (bytes.size() < 216) return error = "short header", false;
    const uint8_t *h = bytes.data();
    r.code = i32(h);
    const bool glyphs = r.code == 32237 || r.code == 42237;
    if (!glyphs && r.code != 31237 && r.code != 41237) return error = "bad code", false;
    if (i32(h + 4) != 0) return error = "header word 4 is not 0", false;
    r.pageWidth = i32(h + 8);
    r.pageHeight = i32(h + 12);
    const int32_t formNames = i32(h + 16), imageNames = i32(h + 20);
    const uint16_t formCount = u16(h + 24), imageCount = u16(h + 32), pageCount = u16(h + 40);
    const int32_t formBytes = i32(h + 28), imageBytes = i32(h + 36), commandBytes = i32(h + 44);
    for (int i = 0; i < 5; ++i) {
        const char *t = reinterpret_cast<const char *>(h + 48 + 33 * i);
        // strnlen stops at 33, the width of a text slot, so a result of 33 means that no
        // terminator was found.
        r.headerTexts[i] = std::string(t, strnlen(t, 33));
        if (r.headerTexts[i].size() == 33) return error = "header text without terminator", false;
    }
    uint16_t glyphCount = u16(h + 214);
    size_t headerSize = 216;
    if (glyphs) {
        if (bytes.size() < 224) return error = "short glyph header", false;
        if (i32(h + 216) != glyphCount * 68) return error = "glyph bytes", false;
        r.glyphResolution = i32(h + 220);
        headerSize = 224;
    } else if (glyphCount != 0) {
        return error = "glyph count without glyph code", false;
    }
    // Must come before the total, where a negative size would be converted to a huge unsigned
    // number.
    if (formNames < 0 || imageNames < 0 || formBytes < 0 || imageBytes < 0 || commandBytes < 0)
        return error = "negative size", false;
    const uint64_t total = headerSize + 16ull * formCount + 16ull * imageCount + 32ull * pageCount +
                           68ull * glyphCount + uint64_t(formNames) + uint64_t(imageNames) +
                           uint64_t(formBytes) + uint64_t(imageBytes) + uint64_t(commandBytes);
    // An exact match means that the reads below cannot run past the end, which is why the results
    // of take are not looked at.
    if (total != bytes.size()) return error = "sizes do not add up to the recording", false;
    Cursor c{bytes, headerSize};
    const uint8_t *p = nullptr;
    auto readIndex = [&](uint16_t n, std::vector<IndexEntry> &index) {
        for (uint16_t i = 0; i < n; ++i) {
            c.take(16, p);
            index.push_back({i32(p), i32(p + 4), i32(p + 8), i32(p + 12)});
        }
    };
    readIndex(formCount, r.forms);
    readIndex(imageCount, r.images);
    for (uint16_t i = 0; i < pageCount; ++i) {
        c.take(32, p);
        PageEntry e{i32(p), i32(p + 4), i32(p + 8), i32(p + 12), i32(p + 16), {}};
        for (int k = 0; k < 6; ++k) e.printer[k] = static_cast<int16_t>(u16(p + 20 + 2 * k));
        r.pages.push_back(e);
    }
    for (uint16_t i = 0; i < glyphCount; ++i) {
        c.take(68, p);
        r.glyphs.emplace_back(p, p + 68);
    }
    // The generic parameter lets one lambda fill both the name strings and the byte vectors.
    auto readBytes = [&](int32_t n, auto &into) {
        c.take(static_cast<size_t>(n), p);
        into.assign(p, p + n);
    };
    readBytes(formNames, r.formNames);
    readBytes(imageNames, r.imageNames);
    readBytes(formBytes, r.formSection);
    readBytes(imageBytes, r.imageSection);
    readBytes(commandBytes, r.commands);
    if (!indexFits(r.forms, r.formSection.size(), r.formNames.size())) return error = "form index", false;
    if (!indexFits(r.images, r.imageSection.size(), r.imageNames.size())) return error = "image index", false;
    // The page entries' runs follow one another and cover the whole stream.
    int64_t run = 0;
    // Entries of sizes 40, 100 and 20 must start at 0, 40 and 140 and end at 160, the length of
    // the stream.
    for (const PageEntry &e : r.pages) {
        if (e.offset != run || e.size < 0) return error = "page runs are not contiguous", false;
        run += e.size;
    }
    if (run != commandBytes) return error = "page runs do not cover the stream", false;
    return parseRecords(r, error);
}

} // namespace recread
