// Fonts of the PDF writer: the entries written for each face, the metrics the
// text layer places characters by, and the values read from a face's tables.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace win {
struct HDC__;
} // namespace win

namespace pdf {

struct FontMetrics {
    int32_t typoAscender = 0; // per 1000 em
    int32_t ascent = 0;
    int32_t descent = 0;
    int32_t internalLeading = 0;
    // The ascent and descent per 10000 em from the face's hhea table; 0 when
    // the face has none.
    int32_t emAscent = 0, emDescent = 0;
    // The average character width of the OS/2 table per 10000 em; 0 when
    // the face has none.
    int32_t emAverageWidth = 0;
};

// Styles of a selection, from the selection's bold and italic flags.
constexpr int32_t kStyleBold = 1;
constexpr int32_t kStyleItalic = 2;
constexpr int32_t selectionStyle(int32_t bold, int32_t italic) {
    return (bold ? kStyleBold : 0) | (italic ? kStyleItalic : 0);
}

// Text kinds of a font entry.
constexpr int32_t kDoubleByteText = 0;
constexpr int32_t kUtf16Text = 1;

struct PdfFont {
    std::string faceName;
    std::string postScriptName;
    int32_t textKind = kDoubleByteText;
    int32_t objectNumber = 0;
    int32_t descendant = 0; // the CID font under a Type0 entry; 0 for a standard font
    bool standard = false;  // one of the 14 standard Type1 fonts
    // A face written as the standard font it shares its widths with: the
    // style (kStyleBold, kStyleItalic) of the standard font chosen; -1 for
    // every other entry, which serves every style.
    int32_t style = -1;
    bool symbolFont = false; // Symbol or ZapfDingbats: built-in encoding
    FontMetrics metrics;
};

// Values of a face's TrueType tables; a table the face lacks leaves its
// values at 0 (the symbolic flag at 1 without a cmap).
struct FaceTables {
    int32_t unitsPerEm = 0;
    int32_t xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    int32_t macStyle = 0;
    int32_t typoAscender = 0, typoDescender = 0, capHeight = 0;
    int32_t weightClass = 0;
    int32_t averageWidth = 0; // xAvgCharWidth
    // OS/2 sFamilyClass and the ten PANOSE bytes, as stored: the twelve
    // bytes of a descriptor's /Panose; empty without an OS/2 table.
    std::string panose;
    int32_t italicAngle = 0; // 16.16 fixed
    uint32_t fixedPitch = 0;
    std::string postScriptName;     // bytes of a non-Unicode record, or converted
    std::u16string postScriptUnits; // a Unicode record, still to be converted
    bool symbolic = true;
};

struct FaceMeasure {
    std::string selectedFace; // the face the system actually chose
    bool japanese = false;    // that face has Japanese characters of its own
    FontMetrics metrics;
    FaceTables tables;
};

// Measures a face created 100 units high on dc and reads its tables.
// 0 measured; -1 no outline metrics but plain ones, not Shift-JIS; -2 neither
// (or Shift-JIS). The font is selected out and deleted before returning.
// `style` (kStyleBold, kStyleItalic) measures the face's bold or italic design.
int32_t measureFace(win::HDC__ *dc, const char *face, FaceMeasure &out, int32_t style = 0);

// The whole table of the font selected into dc (tag of four bytes), empty
// when the face has none.
std::string readFontTable(win::HDC__ *dc, const char *tag);

// Advance of one character of the system code page on dc, in its units.
int32_t measureCharA(win::HDC__ *dc, const char *bytes, int32_t count);

// Code-page variants of Arial, Courier New and Times New Roman fold to the
// base face; every other name is returned unchanged.
std::string foldFaceName(std::string_view name);
// The 14 standard names, case-sensitive; null when the name is not one.
const char *standardFontEncoding(std::string_view name);
// Symbol and ZapfDingbats: standard fonts whose own encodings name their
// glyphs, not characters.
inline bool isSymbolicStandardFont(std::string_view name) { return name == "Symbol" || name == "ZapfDingbats"; }

// How a face the caller names is written when nothing asks for embedding.
enum class FaceWriting {
    Cid,      // a Japanese face: the non-embedded Japanese CID font
    Standard, // a face with a standard font's widths: that standard font
    Embedded, // any other face: TrueType subsets of it
};
// The writing of a face by the face the system selected for it (its family
// name); a standard writing also gives the standard font's name for the
// style.
FaceWriting faceWriting(const FaceMeasure &measure);
std::string standardFontFor(std::string_view selectedFace, int32_t style);
// Whether the face selected into dc (named `selectedFace`) has Japanese
// characters of its own.
bool faceHasJapanese(win::HDC__ *dc, std::string_view selectedFace);

// A PostScript name as the characters of a PDF name ("Unnamed" for none).
std::string fontNameText(std::string_view postScriptName);
// A length in font units per 1000 em, truncated.
int32_t per1000(int32_t value, int32_t unitsPerEm);
// The font descriptor's flags: non-symbolic (32) or symbolic (4), fixed
// pitch, serif, italic and bold from the face's tables.
int32_t descriptorFlags(const FaceTables &t);
// A face with serifs by its OS/2 family class (the serif classes), else by
// its PANOSE serif style (a Latin text face's serif styles).
bool isSerifFace(const FaceTables &t);

// Table parsers over the raw big-endian table bytes.
void readHeadTable(std::string_view table, FaceTables &out);
void readOs2Table(std::string_view table, FaceTables &out);
void readPostTable(std::string_view table, FaceTables &out);
// The ascender and descender of hhea per 10000 em.
void readHheaTable(std::string_view table, int32_t unitsPerEm, FontMetrics &out);
// The first PostScript-name record (name ID 6), at most 128 bytes: its UTF-16
// units for platforms 0, 3 and 2/1, its bytes for the others.
void readNameTable(std::string_view table, FaceTables &out);
void readCmapTable(std::string_view table, FaceTables &out);

// The styles a face's own design has: head's macStyle, and bold for an
// OS/2 weight of kSemiboldWeight or more.
constexpr int32_t kSemiboldWeight = 600;
int32_t builtInStyle(const FaceTables &t);

// Unicode to the WinAnsi byte of a standard font (0 when it has none); the
// Symbol and ZapfDingbats fonts take printable ASCII only.
uint8_t winAnsiByte(char16_t unit, bool symbolFont);

} // namespace pdf
