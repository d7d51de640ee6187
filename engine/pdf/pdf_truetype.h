// TrueType subsets of embedded faces: the face's tables as read through the
// font layer, character lookups in its cmap, subsets of ten one-byte codes
// and the font file each subset becomes.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/pdf_font.h"

namespace win {
struct HDC__;
} // namespace win

namespace pdf {

// The codes of a subset: "()*+,-./01".
constexpr int32_t kFirstSubsetCode = 0x28;
constexpr int32_t kSubsetCapacity = 10;

struct HorizontalMetric {
    uint16_t advance = 0;
    int16_t leftSideBearing = 0;
};

struct Format4Segment {
    uint16_t endCode = 0, startCode = 0;
    int16_t delta = 0;
    uint16_t rangeOffset = 0;
};

struct Format12Group {
    uint32_t startCode = 0, endCode = 0, startGlyph = 0;
};

// Everything a subset is built from, read once per face and shared by its
// subsets.
struct FaceSource {
    // Tables copied into every subset as they stand.
    std::string cvt, fpgm, prep, name, os2;
    // Tables whose fixed parts each subset rewrites.
    std::string maxp, head, hhea, post;
    std::string glyf;
    std::vector<uint32_t> glyphOffsets;    // numGlyphs + 1 byte offsets into glyf
    std::vector<HorizontalMetric> metrics; // one per glyph
    int32_t numGlyphs = 0;
    bool shortLoca = false;
    int32_t unitsPerEm = 0;
    // cmap: the format-4 segments and glyph index array, format-12 groups,
    // and the platform and encoding of the subtable the subsets carry.
    std::vector<Format4Segment> segments;
    std::vector<uint16_t> glyphIdArray;
    uint16_t language = 0;
    std::vector<Format12Group> groups;
    uint16_t platform = 3, encoding = 1;
    // The glyphs a vertical face shows instead (its 'vert' feature).
    std::map<uint16_t, uint16_t> verticalForms;
    // The face's glyph for the backslash is named as a yen sign, as faces
    // made for the Japanese code page draw it: it copies as the yen sign.
    bool yenAtBackslash = false;
};

// The thirteen tables of a face, each whole (empty when the face lacks it).
struct FaceTableBytes {
    std::string maxp, head, cvt, fpgm, glyf, hhea, hmtx, loca, name, post, prep, cmap, os2;
    std::string gsub; // optional: the vertical forms
    // glyf, loca and maxp were made from the face's CFF outlines, which have
    // no hinting programs to carry over (cvt, fpgm and prep stay empty).
    bool outlinesConverted = false;
};
// Null when a table is missing or does not hold what the others claim.
std::shared_ptr<const FaceSource> parseFaceSource(const FaceTableBytes &tables);
// The tables of the face as the font layer gives them for dc.
// `style` (kStyleBold, kStyleItalic) asks for the face's bold or italic design.
std::shared_ptr<const FaceSource> readFaceSource(win::HDC__ *dc, const char *face, int32_t style = 0);

// Whether two readings hold the same face (one font file seen under two names).
bool sameFaceSource(const FaceSource &a, const FaceSource &b);

// Glyph of a UTF-16 unit, or with a low surrogate of the pair; -1 when the
// face has none.
int32_t glyphForChar(const FaceSource &face, char16_t unit);
int32_t glyphForSurrogatePair(const FaceSource &face, char16_t high, char16_t low);
// In a vertical face, the vertical form of that glyph.
int32_t glyphForUnits(const FaceSource &face, char16_t unit, char16_t partner, bool vertical = false);
// A glyph's advance per 1000 em; 0 for a glyph the face has not.
int32_t glyphAdvance1000(const FaceSource &face, int32_t glyph);

struct SubsetChar {
    char16_t unit = 0;
    char16_t partner = 0; // the low surrogate of a pair, else 0
};
// The unit a subset's character copies as: the yen sign for the backslash
// of a face that shows it as one, else its own.
char16_t copiedUnit(const FaceSource *face, const SubsetChar &c);

struct TrueTypeSubset {
    int32_t objectNumber = 0; // font dictionary; descriptor, ToUnicode and font file follow
    std::vector<SubsetChar> chars;

    // The code of the character, placing it when there is room; 0 when full.
    int32_t addChar(char16_t unit, char16_t partner);
    int32_t lastCode() const { return kFirstSubsetCode + static_cast<int32_t>(chars.size()) - 1; }
};

// The font file of a subset: glyph k + 1 shows the character of code
// 0x28 + k; the components of composite glyphs follow the characters' glyphs.
struct SubsetFont {
    std::string file;
    std::vector<uint16_t> advances; // the characters' glyphs, font units
};
SubsetFont buildSubsetFont(const FaceSource &face, const std::vector<SubsetChar> &chars, bool vertical = false);

// The objects a subset is written as: its simple font, descriptor,
// ToUnicode map and font file; a vertical face's subsets add a Type0 font in
// vertical writing mode over the same font file (its CIDFont and 2-byte
// ToUnicode map), which its upright full-width characters are shown in.
constexpr int32_t kSubsetObjects = 4;
constexpr int32_t kVerticalSubsetObjects = 7;
constexpr int32_t kVerticalFontOffset = 4; // the Type0 font after the four

struct EmbeddedFace {
    std::string faceName;
    std::string postScriptName;
    FontMetrics metrics;
    FaceTables values; // the descriptor's values
    std::shared_ptr<const FaceSource> source;
    std::vector<TrueTypeSubset> subsets;
    bool vertical = false; // an "@" face: its glyphs in their vertical forms
    // The selection style the entry serves (its face's bold or italic
    // design), and the styles that design has of its own.
    int32_t style = 0;
    int32_t builtInStyle = 0;

    // One subset holding the space.
    EmbeddedFace(std::string name, std::shared_ptr<const FaceSource> tables);
    // The character's code and its subset's font object; 0 when the face has
    // no glyph for it. A new subset takes the number objectCount + 1 and sets
    // newSubset.
    int32_t mapChar(char16_t unit, char16_t partner, int32_t objectCount, int32_t *fontObject, bool *newSubset);
};

} // namespace pdf
