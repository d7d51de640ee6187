// Face names and the values the PDF font objects take from TrueType tables.
#include <algorithm>
#include <cstring>

#include "pdf/pdf_font.h"
#include "pdf/pdf_sfnt.h"

namespace pdf {
namespace {

using sfnt::s16;
using sfnt::u16;
using sfnt::u32;

struct StandardFont {
    const char *name;
    const char *encoding;
};
constexpr StandardFont kStandardFonts[] = {
    {"Times-Roman", "WinAnsiEncoding"},       {"Times-Bold", "WinAnsiEncoding"},
    {"Times-Italic", "WinAnsiEncoding"},      {"Times-BoldItalic", "WinAnsiEncoding"},
    {"Helvetica", "WinAnsiEncoding"},         {"Helvetica-Bold", "WinAnsiEncoding"},
    {"Helvetica-Oblique", "WinAnsiEncoding"}, {"Helvetica-BoldOblique", "WinAnsiEncoding"},
    {"Courier", "WinAnsiEncoding"},           {"Courier-Bold", "WinAnsiEncoding"},
    {"Courier-Oblique", "WinAnsiEncoding"},   {"Courier-BoldOblique", "WinAnsiEncoding"},
    {"Symbol", "StandardEncoding"},           {"ZapfDingbats", "StandardEncoding"},
};

// WinAnsi codes 0x80-0x9F and the Unicode characters they stand for.
constexpr char16_t kWinAnsiHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                       0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                       0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                       0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

} // namespace

// The match is exact, case included, and the whole remainder must be a known suffix: "Arial CYR"
// becomes "Arial", while "Arial Black" and plain "Arial" come back as they are.
std::string foldFaceName(std::string_view name) {
    static constexpr const char *kBases[] = {"Arial", "Courier New", "Times New Roman"};
    static constexpr const char *kVariants[] = {" CE", " CYR", " Greek", " TUR"};
    for (const char *base : kBases) {
        const size_t length = std::strlen(base);
        if (name.size() <= length || name.compare(0, length, base) != 0) continue;
        for (const char *variant : kVariants)
            if (name.substr(length) == variant) return base;
    }
    return std::string(name);
}

// The result points to a string literal, so the caller never frees it.
const char *standardFontEncoding(std::string_view name) {
    for (const StandardFont &font : kStandardFonts)
        if (name == font.name) return font.encoding;
    return nullptr;
}

// The last field read, macStyle, ends at byte 46. A shorter table changes nothing, which leaves
// the units per em at 0 for the callers to test before dividing.
void readHeadTable(std::string_view t, FaceTables &out) {
    if (t.size() < 46) return;
    out.unitsPerEm = static_cast<int32_t>(u16(t, 18));
    out.xMin = s16(t, 36);
    out.yMin = s16(t, 38);
    out.xMax = s16(t, 40);
    out.yMax = s16(t, 42);
    out.macStyle = static_cast<int32_t>(u16(t, 44));
}

// Needs the units per em of head for the cap height of old tables.
void readOs2Table(std::string_view t, FaceTables &out) {
    // Bytes 68 to 71 hold the last fields that are read for all versions; the cap height further
    // on has its own check.
    if (t.size() < 72) return;
    const uint32_t version = u16(t, 0);
    out.averageWidth = s16(t, 2);
    out.weightClass = static_cast<int32_t>(u16(t, 4));
    out.typoAscender = s16(t, 68);
    out.typoDescender = s16(t, 70);
    constexpr size_t kFamilyClass = 30, kPanoseEnd = 42;
    out.panose = std::string(t.substr(kFamilyClass, kPanoseEnd - kFamilyClass));
    // The cap height field exists from version 2 on. Otherwise 0.7 em stands in for it: an em of
    // 2048 gives 1433.
    if (version >= 2 && t.size() >= 90) out.capHeight = s16(t, 88);
    else out.capHeight = static_cast<int32_t>(0.7 * out.unitsPerEm);
}

void readHheaTable(std::string_view t, int32_t unitsPerEm, FontMetrics &out) {
    if (t.size() < 8 || unitsPerEm <= 0) return;
    out.emAscent = static_cast<int32_t>(int64_t(s16(t, 4)) * 10000 / unitsPerEm);
    // hhea stores the descender as a negative number, and the sign is turned here: -434 in an em
    // of 2048 gives 2119. The 64-bit product keeps the scaling from overflowing.
    out.emDescent = static_cast<int32_t>(-int64_t(s16(t, 6)) * 10000 / unitsPerEm);
    // Both values are dropped together, so a caller never gets an ascent without a usable descent.
    if (out.emAscent <= 0 || out.emDescent < 0) out.emAscent = out.emDescent = 0;
}

void readPostTable(std::string_view t, FaceTables &out) {
    if (t.size() < 16) return;
    // The cast brings back the sign of the 16.16 value: 0xFFF40000 is -12 degrees.
    out.italicAngle = static_cast<int32_t>(u32(t, 4));
    out.fixedPitch = u32(t, 12);
}

void readNameTable(std::string_view t, FaceTables &out) {
    const uint32_t count = u16(t, 2);
    const uint32_t strings = u16(t, 4);
    for (uint32_t i = 0; i < count; ++i) {
        // Records are 12 bytes each after a 6-byte header: platform, encoding, language, name ID,
        // length and string offset.
        const size_t record = 6 + size_t(i) * 12;
        if (record + 12 > t.size()) return;
        if (u16(t, record + 6) != 6) continue;
        const uint32_t platform = u16(t, record), encoding = u16(t, record + 2);
        size_t length = u16(t, record + 8);
        const size_t offset = size_t(strings) + u16(t, record + 10);
        // A string that starts past the table ends the search with no name; one that only runs
        // over the end is shortened instead.
        if (offset >= t.size()) return;
        length = std::min(length, t.size() - offset);
        std::string_view bytes = t.substr(offset, length);
        if (platform == 0 || platform == 3 || (platform == 2 && encoding == 1)) {
            // Units are taken in whole pairs of bytes, so an odd last byte is ignored. They go to
            // postScriptUnits because the code page conversion is done by measureFace.
            for (size_t at = 0; at + 1 < bytes.size() && out.postScriptUnits.size() < 128; at += 2)
                out.postScriptUnits.push_back(static_cast<char16_t>(u16(bytes, at)));
        } else {
            out.postScriptName.assign(bytes.substr(0, 128));
        }
        return;
    }
}

void readCmapTable(std::string_view t, FaceTables &out) {
    // Having a cmap at all clears the default; a single record for platform 3, encoding 0, the
    // Windows symbol encoding, sets the flag again.
    out.symbolic = false;
    const uint32_t count = u16(t, 2);
    for (uint32_t i = 0; i < count; ++i) {
        const size_t record = 4 + size_t(i) * 8;
        if (record + 8 > t.size()) return;
        if (u16(t, record) == 3 && u16(t, record + 2) == 0) out.symbolic = true;
    }
}

// Printable ASCII and 0xA0 to 0xFF have the same values in Unicode and WinAnsi. Only 0x80 to 0x9F
// need the table, where U+20AC gives 0x80 and U+2122 gives 0x99.
uint8_t winAnsiByte(char16_t unit, bool symbolFont) {
    if (unit >= 0x20 && unit <= 0x7E) return static_cast<uint8_t>(unit);
    if (symbolFont) return 0;
    if (unit >= 0xA0 && unit <= 0xFF) return static_cast<uint8_t>(unit);
    // Table entries of 0 mark unassigned bytes and are passed over; otherwise a unit of 0 would
    // match the first of them and return 0x81.
    for (int i = 0; i < 32; ++i)
        if (kWinAnsiHigh[i] && kWinAnsiHigh[i] == unit) return static_cast<uint8_t>(0x80 + i);
    return 0;
}

} // namespace pdf
