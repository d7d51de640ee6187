// The texts of a subset's font dictionary, font descriptor and ToUnicode map.
#include "pdf/pdf_subset_objects.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "pdf/pdf_text_string.h"

namespace pdf {
namespace {

// Holds at most 255 characters: longer output is cut and a failed conversion gives an empty
// string. Names of unknown length are therefore joined with + outside it. The arguments must match
// the pattern's conversions, %d needing an int.
template <class... Args> std::string format(const char *pattern, Args... args) {
    char text[256];
    const int n = std::snprintf(text, sizeof text, pattern, args...);
    // snprintf returns the length it wanted, not what it stored, so the minimum keeps the copy
    // inside the buffer.
    return std::string(text, static_cast<size_t>(n < 0 ? 0 : std::min<int>(n, sizeof text - 1)));
}

} // namespace

// The square is floored before 50 is added: 400 / 65 is about 6.15, squared 37.9, floored 37,
// giving 87.
int32_t stemWidth(int32_t weightClass) {
    const double ratio = weightClass / 65.0;
    return static_cast<int32_t>(std::floor(ratio * ratio)) + 50;
}

// A subset's objects have consecutive numbers: this dictionary, its descriptor at + 1, the
// ToUnicode map at + 2 and the font file at + 3. The references here and in the descriptor hold
// only if the objects are written under those numbers.
std::string subsetFontDictionary(const EmbeddedFace &face, const TrueTypeSubset &subset,
                                 const SubsetFont &font) {
    const int32_t o = subset.objectNumber;
    const std::string name = fontNameText(face.postScriptName);
    std::string d = format("<<\r\n/Type /Font\r\n/Subtype /TrueType\r\n/Name /F%d\r\n", o);
    d += "/BaseFont /" + name + format("\r\n/ToUnicode %d 0 R\r\n", o + 2);
    d += format("/FirstChar %d\r\n/LastChar %d\r\n", kFirstSubsetCode, subset.lastCode());
    d += "/Widths [";
    // Widths are matched to codes by position, so the advances must run in code order, one for
    // each code from FirstChar to LastChar.
    for (uint16_t advance : font.advances) d += format("%d ", per1000(advance, face.values.unitsPerEm));
    d += format("]\r\n/FontDescriptor %d 0 R\r\n>>\r\n", o + 1);
    return d;
}

std::string subsetFontDescriptor(const EmbeddedFace &face, const TrueTypeSubset &subset) {
    const FaceTables &t = face.values;
    const int32_t em = t.unitsPerEm;
    std::string d = "<<\r\n/Type /FontDescriptor\r\n/FontName /" + fontNameText(face.postScriptName) + "\r\n";
    d += format("/Ascent %d\r\n/CapHeight %d\r\n/Descent %d\r\n", per1000(t.typoAscender, em),
                per1000(t.capHeight, em), per1000(t.typoDescender, em));
    d += format("/Flags %d\r\n/FontBBox [%d %d %d %d]\r\n", descriptorFlags(t), per1000(t.xMin, em),
                per1000(t.yMin, em), per1000(t.xMax, em), per1000(t.yMax, em));
    d += format("/StemV %d\r\n", stemWidth(t.weightClass));
    // The angle is 16.16 fixed point; the division drops the fraction towards zero, so -12.5
    // degrees is written as -12.
    d += format("/ItalicAngle %d\r\n", t.italicAngle / 65536);
    d += format("/FontFile2 %d 0 R\r\n>>\r\n", subset.objectNumber + 3);
    return d;
}

// The ToUnicode map: each code to the character it copies as (both units of
// a pair).
std::string subsetToUnicodeMap(const EmbeddedFace &face, const TrueTypeSubset &subset) {
    const std::string name = fontNameText(face.postScriptName);
    const std::string literal = escapeLiteral(face.postScriptName);
    std::string m = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\r\n/CIDSystemInfo\r\n<<\r\n";
    m += "/Registry (J" + literal + ") /Ordering (" + literal + ") /Supplement 0\r\n>> def\r\n";
    m += "/CMapName /" + name + " def\r\n/CMapType 2 def\r\n";
    // Codes are one byte here: a last code above 0xff would print three digits and break the
    // range. The count before beginbfchar must equal the number of entries the loop writes.
    m += format("1 begincodespacerange <%02x><%02x> endcodespacerange\r\n%d beginbfchar\r\n", kFirstSubsetCode,
                subset.lastCode(), static_cast<int32_t>(subset.chars.size()));
    for (size_t k = 0; k < subset.chars.size(); ++k) {
        const SubsetChar &c = subset.chars[k];
        // The code is the character's position in the subset, so reordering chars without the
        // glyphs and advances would make text copy wrongly.
        const int32_t code = kFirstSubsetCode + static_cast<int32_t>(k);
        // A non-zero partner marks a surrogate pair, written as one UTF-16 target: U+1F600 becomes
        // <d83dde00>.
        m += c.partner ? format("<%02x><%04x%04x>", code, c.unit, c.partner)
                       : format("<%02x><%04x>", code, copiedUnit(face.source.get(), c));
    }
    m += "endbfchar\r\nendcmap CMapName currentdict /CMap defineresource pop end end\r\n";
    return m;
}

// The vertical objects form their own consecutive group, kVerticalFontOffset after the subset's
// first: this font, its CIDFont at + 1 and its map at + 2.
std::string subsetVerticalFont(const EmbeddedFace &face, const TrueTypeSubset &subset) {
    const int32_t o = subset.objectNumber + kVerticalFontOffset;
    std::string d = "<<\r\n/Type /Font\r\n/Subtype /Type0\r\n/BaseFont /" + fontNameText(face.postScriptName);
    d += format("\r\n/Encoding /Identity-V\r\n/DescendantFonts [%d 0 R]\r\n/ToUnicode %d 0 R\r\n>>\r\n", o + 1,
                o + 2);
    return d;
}

// Ends with the CIDSystemInfo dictionary still open; the tail supplies its Supplement entry and
// closes it, so the two must enclose the remaining entries.
std::string subsetVerticalCidFontHead(const EmbeddedFace &face) {
    return "<<\r\n/Type /Font\r\n/Subtype /CIDFontType2\r\n/BaseFont /" + fontNameText(face.postScriptName) +
           "\r\n/CIDSystemInfo <<\r\n";
}

std::string subsetVerticalCidFontTail(const EmbeddedFace &face, const TrueTypeSubset &subset,
                                      const SubsetFont &font) {
    // Glyphs stand on their vertical origin half their width across and
    // 880 units above their own origin, and advance one em down.
    std::string d = format("/Supplement 0\r\n>>\r\n/FontDescriptor %d 0 R\r\n/CIDToGIDMap /Identity\r\n",
                           subset.objectNumber + 1);
    // The width list starts at CID 1, matching glyph k + 1 for character k; CID 0 falls back to
    // the default width of 1000.
    d += "/DW 1000\r\n/DW2 [880 -1000]\r\n/W [1 [";
    for (uint16_t advance : font.advances) d += format("%d ", per1000(advance, face.values.unitsPerEm));
    d += "]]\r\n>>\r\n";
    return d;
}

std::string subsetVerticalToUnicodeMap(const EmbeddedFace &face, const TrueTypeSubset &subset) {
    const std::string name = fontNameText(face.postScriptName) + "-V";
    std::string m = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\r\n/CIDSystemInfo\r\n<<\r\n";
    m += "/Registry (Adobe) /Ordering (UCS) /Supplement 0\r\n>> def\r\n";
    m += "/CMapName /" + name + " def\r\n/CMapType 2 def\r\n";
    // Identity-V reads two bytes per code, so the code space and every source code below have four
    // hexadecimal digits.
    m += format("1 begincodespacerange <0000><ffff> endcodespacerange\r\n%d beginbfchar\r\n",
                static_cast<int32_t>(subset.chars.size()));
    for (size_t k = 0; k < subset.chars.size(); ++k) {
        const SubsetChar &c = subset.chars[k];
        // Numbering starts at 1 because glyph 0 is the missing glyph: the third character is
        // <0003> here but kFirstSubsetCode + 2 in the simple font.
        const int32_t cid = static_cast<int32_t>(k) + 1;
        m += c.partner ? format("<%04x><%04x%04x>", cid, c.unit, c.partner)
                       : format("<%04x><%04x>", cid, copiedUnit(face.source.get(), c));
    }
    m += "endbfchar\r\nendcmap CMapName currentdict /CMap defineresource pop end end\r\n";
    return m;
}

} // namespace pdf
