// Reading a face's TrueType tables, looking characters up in its cmap, and
// building the small font file of a subset.
#include "pdf/pdf_truetype.h"

#include <algorithm>
#include <map>

#include "core/char_codes.h"
#include "pdf/pdf_cid_widths.h"
#include "pdf/pdf_outline_glyphs.h"
#include "pdf/pdf_sfnt.h"
#include "pdf/pdf_vertical_forms.h"
#include "platform/gdi_font.h"
#include "platform/win_gdi.h"

namespace pdf {
namespace {

using sfnt::put16;
using sfnt::put32;
using sfnt::s16;
using sfnt::set16;
using sfnt::set32;
using sfnt::u16;
using sfnt::u32;

// Fixed parts of the tables a subset rewrites.
constexpr size_t kMaxpSize = 32; // version 1.0 and its 14 values
// Sizes and byte offsets within the tables, as the TrueType format fixes them.
constexpr size_t kHeadSize = 54;
constexpr size_t kHheaSize = 36;
constexpr size_t kPostHeaderSize = 32;
constexpr size_t kHeadCheckSumAdjustment = 8;
constexpr size_t kHeadIndexToLocFormat = 50;
constexpr size_t kHheaNumberOfHMetrics = 34;
constexpr uint32_t kChecksumMagic = 0xB1B0AFBAu;

// Composite glyph flags.
constexpr uint32_t kArgsAreWords = 0x0001;
// The three scale flags exclude one another and tell how many bytes of scale follow a component's
// arguments: 2, 4 or 8.
constexpr uint32_t kHaveScale = 0x0008;
constexpr uint32_t kMoreComponents = 0x0020;
constexpr uint32_t kHaveXYScale = 0x0040;
constexpr uint32_t kHaveTwoByTwo = 0x0080;

// Expands hmtx to one entry per glyph. The first numberOfHMetrics glyphs have four-byte records;
// the rest share the last advance and store just a two-byte bearing. With 3 full records, the
// bearing of glyph 5 is at 4 * 3 + 2 * 2 = 16.
bool readHorizontalMetrics(std::string_view hmtx, uint32_t numberOfHMetrics, FaceSource &f) {
    if (numberOfHMetrics == 0 || hmtx.size() / 4 < numberOfHMetrics) return false;
    f.metrics.resize(static_cast<size_t>(f.numGlyphs));
    uint16_t lastAdvance = 0;
    for (size_t g = 0; g < f.metrics.size(); ++g) {
        HorizontalMetric &m = f.metrics[g];
        if (g < numberOfHMetrics) {
            m.advance = static_cast<uint16_t>(u16(hmtx, 4 * g));
            m.leftSideBearing = static_cast<int16_t>(s16(hmtx, 4 * g + 2));
            lastAdvance = m.advance;
        } else {
            m.advance = lastAdvance;
            m.leftSideBearing =
                static_cast<int16_t>(s16(hmtx, 4 * size_t(numberOfHMetrics) + 2 * (g - numberOfHMetrics)));
        }
    }
    return true;
}

// numGlyphs + 1 offsets, rising and inside glyf.
bool readGlyphOffsets(std::string_view loca, FaceSource &f) {
    // The extra entry closes the last glyph, so the length of glyph g is entry g + 1 minus entry
    // g. The checks below are what lets glyphData subtract and cut without testing again.
    const size_t entries = static_cast<size_t>(f.numGlyphs) + 1;
    const size_t width = f.shortLoca ? 2 : 4;
    if (loca.size() / width < entries) return false;
    f.glyphOffsets.resize(entries);
    for (size_t i = 0; i < entries; ++i) {
        // The short format stores half the offset.
        const uint32_t offset = f.shortLoca ? u16(loca, 2 * i) * 2 : u32(loca, 4 * i);
        if (offset > f.glyf.size() || (i > 0 && offset < f.glyphOffsets[i - 1])) return false;
        f.glyphOffsets[i] = offset;
    }
    return true;
}

// A format-4 subtable at the offset replaces the segments read before it.
void readFormat4(std::string_view cmap, size_t at, FaceSource &f) {
    if (at >= cmap.size() || u16(cmap, at) != 4) return;
    // The subtable's own length bounds the glyph array, but it is not trusted beyond the end of
    // cmap.
    const size_t end = std::min(cmap.size(), at + u16(cmap, at + 2));
    const uint32_t segCountX2 = u16(cmap, at + 6);
    const size_t segCount = segCountX2 / 2;
    // Four parallel arrays follow a 14-byte header, with two reserved bytes after the end codes.
    // For two segments they begin at 14, 20, 24 and 28, and the glyph array at 32, all counted
    // from the subtable's start.
    const size_t ends = at + 14, starts = ends + segCountX2 + 2, deltas = starts + segCountX2,
                 ranges = deltas + segCountX2, glyphs = ranges + segCountX2;
    // Nothing in f has changed yet, so a malformed subtable leaves the segments of an earlier one
    // in place.
    if (segCount == 0 || glyphs > end) return;
    f.language = static_cast<uint16_t>(u16(cmap, at + 4));
    f.segments.resize(segCount);
    for (size_t i = 0; i < segCount; ++i) {
        Format4Segment &s = f.segments[i];
        s.endCode = static_cast<uint16_t>(u16(cmap, ends + 2 * i));
        s.startCode = static_cast<uint16_t>(u16(cmap, starts + 2 * i));
        s.delta = static_cast<int16_t>(s16(cmap, deltas + 2 * i));
        s.rangeOffset = static_cast<uint16_t>(u16(cmap, ranges + 2 * i));
    }
    f.glyphIdArray.resize((end - glyphs) / 2);
    for (size_t i = 0; i < f.glyphIdArray.size(); ++i)
        f.glyphIdArray[i] = static_cast<uint16_t>(u16(cmap, glyphs + 2 * i));
}

void readFormat12(std::string_view cmap, size_t at, FaceSource &f) {
    if (at >= cmap.size() || u16(cmap, at) != 12) return;
    const size_t end = std::min<size_t>(cmap.size(), at + u32(cmap, at + 4));
    if (end < at + 16) return;
    // The group count in the file is cut to the 12-byte groups that fit after the 16-byte header,
    // so a huge count cannot cause a huge allocation.
    const size_t count = std::min<size_t>(u32(cmap, at + 12), (end - at - 16) / 12);
    f.groups.resize(count);
    for (size_t i = 0; i < count; ++i) {
        const size_t g = at + 16 + 12 * i;
        f.groups[i] = {u32(cmap, g), u32(cmap, g + 4), u32(cmap, g + 8)};
    }
}

// The Unicode (or symbol) subtables: format 4 from (1,0), (3,1) and (3,0),
// a later one replacing an earlier one, and format 12 from (3,10). The
// subsets carry the pair of the record met last among the first three.
bool readCharacterMaps(std::string_view cmap, FaceSource &f) {
    const uint32_t count = u16(cmap, 2);
    // Zero stands for a subtable that is absent; a real one cannot start there, as the cmap header
    // does.
    size_t mac = 0, unicode = 0, symbol = 0, full = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const size_t record = 4 + size_t(i) * 8;
        if (record + 8 > cmap.size()) break;
        const uint32_t platform = u16(cmap, record), encoding = u16(cmap, record + 2);
        const size_t offset = u32(cmap, record + 4);
        if (platform == 3 && encoding == 0) symbol = offset;
        else if (platform == 3 && encoding == 1) unicode = offset;
        else if (platform == 1 && encoding == 0) mac = offset;
        else if (platform == 3 && encoding == 10) full = offset;
        else continue;
        if (encoding != 10) {
            f.platform = static_cast<uint16_t>(platform);
            f.encoding = static_cast<uint16_t>(encoding);
        }
    }
    // This order, not the order of the records, decides which format 4 subtable wins: symbol over
    // Unicode over Macintosh.
    for (size_t offset : {mac, unicode, symbol})
        if (offset) readFormat4(cmap, offset, f);
    if (full) readFormat12(cmap, full, f);
    return !f.segments.empty() || !f.groups.empty();
}

// Glyph 0 is .notdef and counts as no glyph, so lookups report it as -1. The 64-bit parameter lets
// callers pass sums from a damaged cmap without wrapping.
bool validGlyph(const FaceSource &f, int64_t glyph) { return glyph > 0 && glyph < f.numGlyphs; }

// The first group that covers the code point decides, even if its glyph is invalid. With a group
// starting at 0x20000 and glyph 500, 0x20003 gives glyph 503.
int32_t format12Glyph(const FaceSource &f, uint32_t codePoint) {
    for (const Format12Group &g : f.groups) {
        if (codePoint < g.startCode || codePoint > g.endCode) continue;
        const int64_t glyph = int64_t(g.startGlyph) + codePoint - g.startCode;
        return validGlyph(f, glyph) ? static_cast<int32_t>(glyph) : -1;
    }
    return -1;
}

// A yen sign's PostScript name: the standard name, its Unicode names, or
// an Adobe-Japan1 glyph name ("aj291", "cid00061") of a yen sign's CID.
bool isYenName(std::string_view name) {
    if (name == "yen" || name.starts_with("yen.") || name == "uni00A5" || name == "uniFFE5") return true;
    for (std::string_view prefix : {"aj", "cid"}) {
        if (!name.starts_with(prefix) || name.size() == prefix.size()) continue;
        int32_t cid = 0;
        for (char c : name.substr(prefix.size())) {
            // The test on cid comes before the multiplication and keeps it far below the int32_t
            // limit however many digits the name has.
            if (c < '0' || c > '9' || cid > 100000) return false;
            cid = cid * 10 + (c - '0');
        }
        return cid == unicodeCid(0x00A5) || cid == unicodeCid(0xFFE5) || cid == codePageCid(0x5C);
    }
    return false;
}

// Whether a post table of format 2 names the glyph as a yen sign.
bool glyphNamedYen(std::string_view post, int32_t glyph) {
    constexpr uint32_t kStandardNames = 258, kStandardYen = 150;
    if (u32(post, 0) != 0x00020000u || glyph < 0 || glyph >= static_cast<int32_t>(u16(post, 32))) return false;
    const uint32_t index = u16(post, 34 + 2 * size_t(glyph));
    if (index < kStandardNames) return index == kStandardYen;
    size_t at = 34 + 2 * size_t(u16(post, 32));
    // The strings have no offsets, so they are walked from the first: index 260 skips two of them.
    for (uint32_t skip = index - kStandardNames; skip > 0 && at < post.size(); --skip)
        at += 1 + static_cast<uint8_t>(post[at]);
    if (at >= post.size()) return false;
    const size_t length = static_cast<uint8_t>(post[at]);
    return at + 1 + length <= post.size() && isYenName(post.substr(at + 1, length));
}

} // namespace

// Checks the raw tables and unpacks them, returning null if a required one is missing, short or
// inconsistent. The order matters: metrics and offsets need numGlyphs, offsets also need shortLoca
// and glyf, and the yen test looks up a character and so needs the character maps.
std::shared_ptr<const FaceSource> parseFaceSource(const FaceTableBytes &t) {
    auto f = std::make_shared<FaceSource>();
    if (t.maxp.size() < kMaxpSize || u32(t.maxp, 0) != 0x00010000u) return nullptr;
    if (t.head.size() < kHeadSize || t.hhea.size() < kHheaSize || t.post.size() < kPostHeaderSize)
        return nullptr;
    for (const std::string *copied : {&t.name, &t.os2, &t.glyf})
        if (copied->empty()) return nullptr;
    // Hinting programs may be missing only when the glyphs were converted from other outlines.
    for (const std::string *program : {&t.cvt, &t.fpgm, &t.prep})
        if (program->empty() && !t.outlinesConverted) return nullptr;
    f->numGlyphs = static_cast<int32_t>(u16(t.maxp, 4));
    f->unitsPerEm = static_cast<int32_t>(u16(t.head, 18));
    const int32_t locaFormat = s16(t.head, kHeadIndexToLocFormat);
    if (f->numGlyphs < 1 || f->unitsPerEm == 0 || (locaFormat != 0 && locaFormat != 1)) return nullptr;
    f->shortLoca = locaFormat == 0;
    f->maxp = t.maxp.substr(0, kMaxpSize);
    f->head = t.head.substr(0, kHeadSize);
    f->hhea = t.hhea.substr(0, kHheaSize);
    f->cvt = t.cvt;
    f->fpgm = t.fpgm;
    f->prep = t.prep;
    f->name = t.name;
    // Just the header is kept, because a subset drops the glyph names. The yen test below
    // therefore reads t.post and not this copy.
    f->post = t.post.substr(0, kPostHeaderSize);
    f->os2 = t.os2;
    f->glyf = t.glyf;
    if (!readHorizontalMetrics(t.hmtx, u16(t.hhea, kHheaNumberOfHMetrics), *f)) return nullptr;
    if (!readGlyphOffsets(t.loca, *f)) return nullptr;
    if (!readCharacterMaps(t.cmap, *f)) return nullptr;
    for (const auto &[glyph, form] : readVerticalForms(t.gsub))
        if (validGlyph(*f, glyph) && validGlyph(*f, form)) f->verticalForms.emplace(glyph, form);
    f->yenAtBackslash = glyphNamedYen(t.post, glyphForChar(*f, u'\\'));
    return f;
}

std::shared_ptr<const FaceSource> readFaceSource(win::HDC__ *dc, const char *face, int32_t style) {
    if (!dc || !face) return nullptr;
    // A face name that starts with @ selects the vertical variant of a font; its escapement of
    // 2700 is 270 degrees in tenths.
    const bool vertical = face[0] == '@';
    win::HFONT font =
        win::CreateFontA(100, 0, vertical ? 2700 : 0, 0, (style & kStyleBold) ? win::FW_BOLD : win::FW_NORMAL,
                         (style & kStyleItalic) ? 1 : 0, 0, 0, win::DEFAULT_CHARSET, win::OUT_DEFAULT_PRECIS,
                         win::CLIP_DEFAULT_PRECIS, win::DEFAULT_QUALITY, win::DEFAULT_PITCH, face);
    if (!font) return nullptr;
    win::HGDIOBJ previous = win::SelectObject(dc, font);
    FaceTableBytes t;
    const std::pair<const char *, std::string *> tables[] = {
        {"maxp", &t.maxp}, {"head", &t.head}, {"cvt ", &t.cvt},  {"fpgm", &t.fpgm}, {"glyf", &t.glyf},
        {"hhea", &t.hhea}, {"hmtx", &t.hmtx}, {"loca", &t.loca}, {"name", &t.name}, {"post", &t.post},
        {"prep", &t.prep}, {"cmap", &t.cmap}, {"OS/2", &t.os2},  {"GSUB", &t.gsub}};
    if (previous)
        for (const auto &[tag, bytes] : tables) *bytes = readFontTable(dc, tag);
    // A null buffer of size 0 makes GetFontData report the table's size, or GDI_ERROR if there is
    // none, so this tests for CFF outlines without copying them. It has to run while the font is
    // still selected.
    const bool cff = previous && t.glyf.empty() && t.loca.empty() &&
                     win::GetFontData(dc, win::makeTableTag('C', 'F', 'F', ' '), 0, nullptr, 0) !=
                         static_cast<win::DWORD>(win::GDI_ERROR);
    // The old font goes back first, as a font must not be deleted while it is selected into a
    // device context.
    if (previous) win::SelectObject(dc, previous);
    win::DeleteObject(font);
    if (!previous) return nullptr;
    // Outlines in CFF become TrueType glyphs of the same shapes.
    if (cff && !outlineGlyphTables(dc, face, style, t)) return nullptr;
    return parseFaceSource(t);
}

// The glyph data, usually the largest part, comes last, so it is compared only when the smaller
// tables already agree.
bool sameFaceSource(const FaceSource &a, const FaceSource &b) {
    return a.head == b.head && a.maxp == b.maxp && a.hhea == b.hhea && a.name == b.name && a.os2 == b.os2 &&
           a.glyphOffsets == b.glyphOffsets && a.glyf == b.glyf;
}

// The character that text copied from the document should yield for c. A plain backslash that the
// face draws as a yen sign becomes U+00A5; without a face the unit stays as it is.
char16_t copiedUnit(const FaceSource *face, const SubsetChar &c) {
    return c.unit == u'\\' && !c.partner && face && face->yenAtBackslash ? char16_t(0x00A5) : c.unit;
}

// Returns a glyph above 0, or -1 if the face has none for the unit. Segments are tried in order,
// and format 12 is consulted only when no format 4 segments were read.
int32_t glyphForChar(const FaceSource &f, char16_t unit) {
    const auto segCount = static_cast<int64_t>(f.segments.size());
    for (int64_t i = 0; i < segCount; ++i) {
        const Format4Segment &s = f.segments[static_cast<size_t>(i)];
        if (unit < s.startCode || unit > s.endCode) continue;
        int64_t glyph;
        if (s.rangeOffset == 0) {
            // The sum wraps at 65536 as the format requires: 0x41 with a delta of -36 gives glyph
            // 29.
            glyph = (unit + s.delta) & 0xFFFF;
        } else {
            // In the file, rangeOffset is a byte distance from its own slot in the range array,
            // and the glyph array starts after the last slot. Subtracting the segCount - i slots
            // in between gives an index into glyphIdArray: segment 1 of 4, offset 6 and the third
            // code of the segment give 3 + 2 + 1 - 4 = 2.
            const int64_t index = s.rangeOffset / 2 + (unit - s.startCode) + i - segCount;
            if (index < 0 || index >= static_cast<int64_t>(f.glyphIdArray.size())) continue;
            glyph = f.glyphIdArray[static_cast<size_t>(index)];
            // A 0 in the array means no glyph, so the delta must not turn it into one.
            if (glyph != 0) glyph = (glyph + s.delta) & 0xFFFF;
        }
        return validGlyph(f, glyph) ? static_cast<int32_t>(glyph) : -1;
    }
    // A face whose Unicode map is format 12 alone.
    return f.segments.empty() ? format12Glyph(f, unit) : -1;
}

// The caller must pass a real pair, as the subtractions would wrap otherwise. D840 DC0B gives 0x40
// * 1024 + 0x0B + 0x10000 = 0x2000B.
int32_t glyphForSurrogatePair(const FaceSource &f, char16_t high, char16_t low) {
    const uint32_t codePoint = (uint32_t(high) - 0xD800) * 1024 + (uint32_t(low) - 0xDC00) + 0x10000;
    return format12Glyph(f, codePoint);
}

// A high surrogate without its low half gives -1. For vertical text a found glyph is swapped for
// its vertical form if the face has one, so measuring and embedding must pass the same flag to get
// the same glyph.
int32_t glyphForUnits(const FaceSource &f, char16_t unit, char16_t partner, bool vertical) {
    int32_t glyph;
    if (isHighSurrogate(unit)) glyph = isLowSurrogate(partner) ? glyphForSurrogatePair(f, unit, partner) : -1;
    else glyph = glyphForChar(f, unit);
    if (vertical && glyph > 0) {
        if (auto form = f.verticalForms.find(static_cast<uint16_t>(glyph)); form != f.verticalForms.end())
            glyph = form->second;
    }
    return glyph;
}

// Scales the advance to 1000 units per em, rounding down: 1229 in a face of 2048 units gives 600.
// Invalid glyphs have width 0.
int32_t glyphAdvance1000(const FaceSource &f, int32_t glyph) {
    if (!validGlyph(f, glyph) || f.unitsPerEm <= 0) return 0;
    return static_cast<int32_t>(int64_t(f.metrics[static_cast<size_t>(glyph)].advance) * 1000 / f.unitsPerEm);
}

// ---- subsets ----

int32_t TrueTypeSubset::addChar(char16_t unit, char16_t partner) {
    // A partner counts only after a high surrogate; clearing it otherwise keeps one character from
    // taking two codes.
    if (!isHighSurrogate(unit)) partner = 0;
    for (size_t i = 0; i < chars.size(); ++i)
        if (chars[i].unit == unit && chars[i].partner == partner)
            return kFirstSubsetCode + static_cast<int32_t>(i);
    // Checked after the search, so a full subset still returns the codes it has given out. A
    // result of 0 means there is no room.
    if (chars.size() >= static_cast<size_t>(kSubsetCapacity)) return 0;
    chars.push_back({unit, partner});
    return lastCode();
}

EmbeddedFace::EmbeddedFace(std::string name, std::shared_ptr<const FaceSource> tables)
    : faceName(std::move(name)), source(std::move(tables)) {
    subsets.emplace_back();
    // The space takes the first code of the first subset.
    subsets.back().addChar(u' ', 0);
}

// Finds or assigns the character's code and names the font object to use with it. It returns 0 and
// leaves fontObject alone when the face has no glyph. A new subset opens only when the others are
// full, so a character never ends up in two of them.
int32_t EmbeddedFace::mapChar(char16_t unit, char16_t partner, int32_t objectCount, int32_t *fontObject,
                              bool *newSubset) {
    *newSubset = false;
    if (!source || glyphForUnits(*source, unit, partner, vertical) < 0) return 0;
    for (TrueTypeSubset &subset : subsets) {
        if (const int32_t code = subset.addChar(unit, partner)) {
            *fontObject = subset.objectNumber;
            return code;
        }
    }
    subsets.emplace_back();
    TrueTypeSubset &fresh = subsets.back();
    // The new font takes the next object number, 18 after 17 objects; newSubset tells the caller
    // that this number is now in use.
    fresh.objectNumber = objectCount + 1;
    *fontObject = fresh.objectNumber;
    *newSubset = true;
    return fresh.addChar(unit, partner);
}

namespace {

// The glyphs of a subset font: .notdef, one per character, then the
// components composite glyphs name.
class GlyphSet {
public:
    explicit GlyphSet(const FaceSource &face) : face_(face) {}

    // Must be called for the characters, in order, before any glyphData call, so that character k
    // gets glyph k + 1. A missing glyph still takes a slot to keep that count. If two characters
    // share a glyph, emplace keeps the first number for components to use.
    void addCharGlyph(int32_t sourceGlyph) {
        sources_.push_back(sourceGlyph);
        if (sourceGlyph > 0) numbers_.emplace(sourceGlyph, static_cast<int32_t>(sources_.size()) - 1);
    }

    // Copies glyph i, pointing its components at their glyphs here; a glyph
    // whose composite records run past its data is left empty.
    std::string glyphData(size_t i) {
        const int32_t g = sources_[i];
        if (g <= 0) return {};
        const uint32_t start = face_.glyphOffsets[static_cast<size_t>(g)];
        const uint32_t end = face_.glyphOffsets[static_cast<size_t>(g) + 1];
        std::string bytes = face_.glyf.substr(start, end - start);
        if (bytes.size() >= 10 && s16(bytes, 0) < 0 && !renumberComponents(bytes)) bytes.clear();
        // Short loca entries hold half offsets, so glyph lengths must be even.
        if (face_.shortLoca && bytes.size() % 2) bytes.push_back('\0');
        return bytes;
    }

    size_t size() const { return sources_.size(); }
    int32_t source(size_t i) const { return sources_[i]; }

private:
    // Returns the subset's number for a face glyph, appending it if it is new. This can make
    // size() grow while the caller is looping over the glyphs.
    int32_t numberOf(int32_t sourceGlyph) {
        auto found = numbers_.find(sourceGlyph);
        if (found != numbers_.end()) return found->second;
        sources_.push_back(sourceGlyph);
        const auto number = static_cast<int32_t>(sources_.size()) - 1;
        numbers_.emplace(sourceGlyph, number);
        return number;
    }

    // Walks the component records that follow the 10-byte glyph header and rewrites their glyph
    // numbers in place. Word arguments take 4 bytes instead of 2, so a record without scale is 8
    // or 6 bytes long. A component that is .notdef or outside the face fails the whole glyph.
    bool renumberComponents(std::string &bytes) {
        size_t at = 10;
        for (;;) {
            if (at + 4 > bytes.size()) return false;
            const uint32_t flags = u16(bytes, at);
            const auto component = static_cast<int32_t>(u16(bytes, at + 2));
            if (!validGlyph(face_, component)) return false;
            set16(bytes, at + 2, static_cast<uint32_t>(numberOf(component)));
            at += 4 + ((flags & kArgsAreWords) ? 4 : 2);
            if (flags & kHaveScale) at += 2;
            else if (flags & kHaveXYScale) at += 4;
            else if (flags & kHaveTwoByTwo) at += 8;
            if (!(flags & kMoreComponents)) return at <= bytes.size();
        }
    }

    const FaceSource &face_;
    // Slot 0 is .notdef from the start.
    std::vector<int32_t> sources_{0};
    std::map<int32_t, int32_t> numbers_;
};

// Writes a cmap with a single format 4 subtable: one segment per character, plus the closing
// 0xFFFF segment the format demands. Ten characters make 11 segments, with a searchRange of 16, an
// entrySelector of 3 and a rangeShift of 6.
std::string cmapTable(const FaceSource &face, size_t count) {
    const auto segCount = static_cast<uint32_t>(count + 1);
    uint32_t searchRange = 2;
    while (searchRange * 2 <= 2 * segCount) searchRange *= 2;
    uint32_t entrySelector = 0;
    while ((2u << entrySelector) < searchRange) ++entrySelector;
    std::string t;
    put16(t, 0);
    put16(t, 1);
    put16(t, face.platform);
    put16(t, face.encoding);
    put32(t, 12);
    put16(t, 4);
    // The length covers the 14-byte header, two reserved bytes and 8 bytes for each of the count +
    // 1 segments.
    put16(t, 8 * static_cast<uint32_t>(count) + 24);
    put16(t, face.language);
    put16(t, 2 * segCount);
    put16(t, searchRange);
    put16(t, entrySelector);
    put16(t, 2 * segCount - searchRange);
    for (size_t k = 0; k < count; ++k) put16(t, static_cast<uint32_t>(kFirstSubsetCode + k));
    put16(t, 0xFFFF);
    put16(t, 0); // reserved
    for (size_t k = 0; k < count; ++k) put16(t, static_cast<uint32_t>(kFirstSubsetCode + k));
    put16(t, 0xFFFF);
    // Code 0x28 + k is glyph k + 1; the closing segment maps 0xFFFF to .notdef.
    for (size_t k = 0; k < count; ++k) put16(t, static_cast<uint16_t>(1 - kFirstSubsetCode));
    put16(t, 1);
    // Zero range offsets make readers use the deltas alone, so no glyph array follows.
    for (size_t k = 0; k <= count; ++k) put16(t, 0);
    return t;
}

struct TableRecord {
    const char *tag;
    std::string bytes;
};

} // namespace

// Numbers the characters' glyphs, writes glyf, loca and hmtx in one pass, patches copies of the
// face's other tables and joins everything behind a directory. The advances returned are in the
// face's units, one per character.
SubsetFont buildSubsetFont(const FaceSource &face, const std::vector<SubsetChar> &chars, bool vertical) {
    GlyphSet glyphs(face);
    for (const SubsetChar &c : chars) glyphs.addCharGlyph(glyphForUnits(face, c.unit, c.partner, vertical));

    std::string glyf, loca, hmtx;
    std::vector<uint32_t> offsets{0};
    SubsetFont font;
    for (size_t i = 0; i < glyphs.size(); ++i) { // grows while composites name components
        // Glyph 0 gets no outline. For a composite this call may append components, which later
        // rounds of the loop then write.
        if (i > 0) glyf += glyphs.glyphData(i);
        offsets.push_back(static_cast<uint32_t>(glyf.size()));
        const int32_t g = glyphs.source(i);
        // A character without a glyph borrows the metrics of .notdef.
        const HorizontalMetric &m = face.metrics[static_cast<size_t>(std::max(g, 0))];
        put16(hmtx, m.advance);
        put16(hmtx, static_cast<uint16_t>(m.leftSideBearing));
        if (i > 0 && i <= chars.size()) font.advances.push_back(m.advance);
    }
    // Sanitizers refuse an empty glyf table: a subset of blank glyphs (a
    // face that showed only spaces) keeps four zero bytes after its glyphs.
    if (glyf.empty()) glyf.assign(4, '\0');
    // The entry width must follow the face, because the copied head table still states the face's
    // loca format.
    for (uint32_t offset : offsets) {
        if (face.shortLoca) put16(loca, offset / 2);
        else put32(loca, offset);
    }
    const auto glyphCount = static_cast<uint32_t>(glyphs.size());

    std::string maxp = face.maxp;
    set16(maxp, 4, glyphCount);
    std::string head = face.head;
    // The field must be zero while checksums are taken; the final value is written at the end.
    set32(head, kHeadCheckSumAdjustment, 0);
    // Glyph names would index the face's glyphs, not the subset's: the post
    // table keeps its header as version 3.0.
    std::string post = face.post;
    set32(post, 0, 0x00030000u);
    std::string hhea = face.hhea;
    for (size_t at = 24; at < 32; at += 2) set16(hhea, at, 0);
    // hmtx above has a full record for every glyph, so the count equals the glyph count.
    set16(hhea, kHheaNumberOfHMetrics, glyphCount);

    // The directory is sorted by tag, as readers search it; a face without
    // hinting programs has no cvt, fpgm and prep.
    std::vector<TableRecord> tables = {{"OS/2", face.os2},  {"cmap", cmapTable(face, chars.size())},
                                       {"cvt ", face.cvt},  {"fpgm", face.fpgm},
                                       {"glyf", glyf},      {"head", head},
                                       {"hhea", hhea},      {"hmtx", hmtx},
                                       {"loca", loca},      {"maxp", maxp},
                                       {"name", face.name}, {"post", post},
                                       {"prep", face.prep}};
    // Must precede the table count, which sizes the directory and so sets the offsets in it.
    std::erase_if(tables, [](const TableRecord &t) { return t.bytes.empty(); });

    const auto tableCount = static_cast<uint32_t>(tables.size());
    // For 13 tables this gives 128 and 3, and a rangeShift of 208 - 128 = 80.
    uint32_t searchRange = 16, entrySelector = 0;
    while (searchRange * 2 <= tableCount * 16) {
        searchRange *= 2;
        ++entrySelector;
    }
    std::string directory;
    put32(directory, 0x00010000);
    put16(directory, tableCount);
    put16(directory, searchRange);
    put16(directory, entrySelector);
    put16(directory, tableCount * 16 - searchRange);
    const size_t headerSize = 12 + 16 * size_t(tableCount);
    std::string data;
    size_t adjustment = 0;
    for (const TableRecord &table : tables) {
        if (std::string_view(table.tag) == "head") adjustment = data.size() + kHeadCheckSumAdjustment;
        directory.append(table.tag, 4);
        put32(directory, sfnt::tableChecksum(table.bytes));
        put32(directory, static_cast<uint32_t>(headerSize + data.size()));
        put32(directory, static_cast<uint32_t>(table.bytes.size()));
        data += table.bytes;
        // Tables start on multiples of four, while the directory keeps the length without padding.
        data.append((4 - data.size() % 4) % 4, '\0');
    }
    // Both parts are whole numbers of 32-bit words, so their sums add up to the checksum of the
    // file. The difference from the magic value wraps in 32 bits and goes into head, whose
    // directory checksum stays the one taken with zero there.
    const uint32_t sum = sfnt::tableChecksum(data) + sfnt::tableChecksum(directory);
    set32(data, adjustment, kChecksumMagic - sum);
    font.file = directory + data;
    return font;
}

} // namespace pdf
