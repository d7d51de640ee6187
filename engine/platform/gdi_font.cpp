// Logical fonts: creation, realisation onto an installed face, metrics and
// raw font tables.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <cmath>
#include <cstring>

#include "platform/gdi_internal.h"
#include "platform/win_font_link.h"

namespace win::gdi {

// Multiplies before dividing and rounds once at the end: 512 units of a 1024-unit em at emPx 20
// and xScale 1 give 10 pixels. unitsPerEm must be that of the face the units came from, which for
// a fallback glyph is not the chosen face.
int RealizedFont::advancePx(int fontUnits, int unitsPerEm) const {
    return static_cast<int>(std::lround(fontUnits * emPx * xScale / unitsPerEm));
}

namespace {

std::u16string faceNameUtf16(const char *bytes, size_t n) {
    if (n == 0) return {};
    std::u16string out(n, u'\0');
    // One UTF-16 unit per input byte is room enough, since a code page 932 character takes one or
    // two bytes and gives one unit. A failed conversion returns 0 and so ends as an empty name.
    int k = MultiByteToWideChar(CP_932, 0, bytes, static_cast<int>(n), out.data(), static_cast<int>(n));
    out.resize(k > 0 ? static_cast<size_t>(k) : 0);
    return out;
}

// Goes by way of UTF-16, and each conversion is run twice: once without a buffer to learn the
// size, once to fill it. When either size comes back as 0, as for an empty name, the input is
// returned unchanged.
std::string faceNameCp932(const std::string &utf8) {
    // fontconfig names are UTF-8; the engine reads code page 932.
    int units = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    if (units <= 0) return utf8;
    std::u16string w(static_cast<size_t>(units), u'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), w.data(), units);
    int bytes = WideCharToMultiByte(CP_932, 0, w.data(), units, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return utf8;
    std::string out(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_932, 0, w.data(), units, out.data(), bytes, nullptr, nullptr);
    return out;
}

LOGFONTA logOf(const FontRecord &f) {
    if (f.hasLog) return f.log;
    // Fields left at zero mean natural width, no rotation and no italic. The zero fill also ends
    // the name, because the copy below stops at LF_FACESIZE - 1 bytes and strncpy adds no NUL to a
    // name that is cut.
    LOGFONTA lf{};
    lf.lfHeight = f.height;
    lf.lfWeight = f.weight;
    lf.lfCharSet = DEFAULT_CHARSET;
    std::strncpy(lf.lfFaceName, f.face.c_str(), LF_FACESIZE - 1);
    return lf;
}

// The face name a font asks for against an installed family (UTF-8),
// letters compared without case.
bool sameFamily(const std::u16string &asked, const std::string &family) {
    int units = MultiByteToWideChar(CP_UTF8, 0, family.data(), static_cast<int>(family.size()), nullptr, 0);
    if (units <= 0) return false;
    std::u16string w(static_cast<size_t>(units), u'\0');
    MultiByteToWideChar(CP_UTF8, 0, family.data(), static_cast<int>(family.size()), w.data(), units);
    // Folds only the ASCII letters A to Z; full-width and other letters must match exactly.
    auto fold = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; };
    // The sizes are compared first because this form of std::equal reads as many units from w as
    // asked holds, and would run past the end of a shorter family name.
    return asked.size() == w.size() && std::equal(asked.begin(), asked.end(), w.begin(),
                                                  [&](char16_t a, char16_t b) { return fold(a) == fold(b); });
}

// Underline from the post table, strikeout from OS/2; the usual places when
// a face has neither.
void setDecorations(RealizedFont &r, const FaceEntry &f) {
    // Pixels per font unit. The font tables measure y upwards while RealizedFont counts down as
    // positive, hence the minus signs below: an underlinePosition of -100 in a 1000-unit em at
    // emPx 20 becomes an offset of +2 pixels.
    const double k = r.emPx / f.unitsPerEm;
    // Fallback values come first, and each table then replaces its own pair only if it states a
    // positive thickness. No line gets thinner than one pixel, so small sizes keep visible
    // decorations.
    r.underlineOffset = r.descent / 2.0;
    r.underlineSize = std::max(1.0, r.emPx / 20);
    r.strikeoutOffset = -r.emPx * 0.3;
    r.strikeoutSize = r.underlineSize;
    if (auto *post = static_cast<TT_Postscript *>(FT_Get_Sfnt_Table(f.ft, FT_SFNT_POST));
        post && post->underlineThickness > 0) {
        r.underlineOffset = -post->underlinePosition * k;
        r.underlineSize = std::max(1.0, post->underlineThickness * k);
    }
    // FreeType marks a face that has no OS/2 table with version 0xFFFF.
    if (auto *os2 = static_cast<TT_OS2 *>(FT_Get_Sfnt_Table(f.ft, FT_SFNT_OS2));
        os2 && os2->version != 0xFFFF && os2->yStrikeoutSize > 0) {
        r.strikeoutOffset = -os2->yStrikeoutPosition * k;
        r.strikeoutSize = std::max(1.0, os2->yStrikeoutSize * k);
    }
}

// Turns a LOGFONTA into a face and pixel metrics. The order matters: emPx must be settled and
// capped before the ascent, descent and leadings are derived from it, and xScale must be set
// before advancePx is called for the character widths. Returns null only when chooseFace yields no
// face.
std::shared_ptr<RealizedFont> realize(const LOGFONTA &lf) {
    const size_t n = strnlen(lf.lfFaceName, LF_FACESIZE);
    const bool vertical = n > 0 && lf.lfFaceName[0] == '@';
    const size_t skip = vertical ? 1 : 0;
    // The '@' marks a vertical font and is no part of the family name, so it is left out of the
    // face search and put back on faceName further down.
    std::u16string name = faceNameUtf16(lf.lfFaceName + skip, n - skip);
    const int weight = lf.lfWeight == 0 ? FW_NORMAL : lf.lfWeight;
    FaceChoice c = chooseFace(name, lf.lfCharSet, lf.lfPitchAndFamily, weight, lf.lfItalic != 0);
    if (!c.face) return nullptr;
    const FaceEntry &f = *c.face;
    auto r = std::make_shared<RealizedFont>();
    r->choice = c;
    r->vertical = vertical;
    const double upem = f.unitsPerEm;
    // The descender counts downwards as positive here, so the sum is the full cell. The floor of 1
    // keeps the divisions below from dividing by zero.
    const double cellUnits = std::max(1, f.ascender + f.descender);
    // Held in 64 bits so that negating the most negative LONG cannot overflow.
    long long h = lf.lfHeight;
    // A positive height asks for the cell, a negative one for the em, and zero gets a 16-pixel
    // cell. With ascender 900, descender 300 and a 1000-unit em, height 24 gives emPx 24 * 1000 /
    // 1200 = 20, ascent 18 and descent 6; height -24 gives emPx 24, ascent 22, descent 7 and so a
    // cell of 29.
    if (h > 0) r->emPx = static_cast<double>(h) * upem / cellUnits;
    else if (h < 0) r->emPx = static_cast<double>(-h);
    else r->emPx = 16.0 * upem / cellUnits;
    // Far beyond any page; keeps every metric and sum inside 32 bits.
    constexpr double LARGEST_EM = 1.0e7;
    r->emPx = std::min(r->emPx, LARGEST_EM);
    r->ascent = static_cast<int>(std::lround(f.ascender * r->emPx / upem));
    r->descent = static_cast<int>(std::lround(f.descender * r->emPx / upem));
    // A cell height asked for is the cell height given.
    if (h > 0 && r->emPx < LARGEST_EM) r->descent = static_cast<int>(h) - r->ascent;
    r->height = r->ascent + r->descent;
    r->internalLeading = r->height - static_cast<int>(std::lround(r->emPx));
    // A face whose ascender and descender add up to less than its em would give a negative value
    // here.
    if (r->internalLeading < 0) r->internalLeading = 0;
    r->externalLeading = static_cast<int>(std::lround(std::max(0, f.lineGap) * r->emPx / upem));
    const long long w = lf.lfWidth < 0 ? -static_cast<long long>(lf.lfWidth) : lf.lfWidth;
    const double naturalAvg = f.avgCharWidth * r->emPx / upem;
    // lfWidth asks for an average character width, and its sign is ignored. Where the natural
    // average is 10 pixels, a width of 8 gives a scale of 0.8. Zero, or a face without an average
    // width, keeps the natural proportions.
    r->xScale = w != 0 && naturalAvg > 0 ? static_cast<double>(w) / naturalAvg : 1.0;
    // Caps emPx * xScale, the horizontal em, at the limit already put on emPx; a small font with a
    // huge lfWidth would otherwise escape it.
    r->xScale = std::min(r->xScale, LARGEST_EM / r->emPx);
    r->aveCharWidth = r->advancePx(f.avgCharWidth, f.unitsPerEm);
    // A face that states no maximum advance is taken to be one em wide at most.
    const int maxAdv = f.ft->max_advance_width > 0 ? f.ft->max_advance_width : f.unitsPerEm;
    r->maxCharWidth = r->advancePx(maxAdv, f.unitsPerEm);
    // lfEscapement is in tenths of a degree: 900 is 90 degrees, or about 1.571 radians.
    r->angle = lf.lfEscapement / 10.0 * 3.14159265358979323846 / 180.0;
    r->weight = weight;
    r->italic = lf.lfItalic != 0;
    r->underline = lf.lfUnderline != 0;
    r->strikeOut = lf.lfStrikeOut != 0;
    r->charSet = lf.lfCharSet;
    r->pitchAndFamily = lf.lfPitchAndFamily;
    r->faceName = faceNameCp932(f.family);
    if (vertical) r->faceName.insert(r->faceName.begin(), '@');
    // False when the font gives no name or another family stands in for the one it names. The
    // comparison uses the name without its '@', so vertical fonts can match too.
    r->faceAsked = !name.empty() && sameFamily(name, f.family);
    setDecorations(*r, f);
    return r;
}

BYTE pitchBits(const RealizedFont &r) {
    // The home system's bit 0 means "variable pitch" despite its name.
    BYTE b = TMPF_VECTOR | TMPF_TRUETYPE;
    if (!r.choice.face->fixedPitch) b |= TMPF_FIXED_PITCH;
    // The family bits describe the face that was chosen, not the lfPitchAndFamily that was asked
    // for.
    return static_cast<BYTE>(b | (r.choice.face->serif ? FF_ROMAN : FF_SWISS));
}

void fillTextMetrics(const RealizedFont &r, TEXTMETRICA *tm) {
    *tm = TEXTMETRICA{};
    tm->tmHeight = r.height;
    tm->tmAscent = r.ascent;
    tm->tmDescent = r.descent;
    tm->tmInternalLeading = r.internalLeading;
    tm->tmExternalLeading = r.externalLeading;
    tm->tmAveCharWidth = r.aveCharWidth;
    tm->tmMaxCharWidth = r.maxCharWidth;
    tm->tmWeight = r.weight;
    tm->tmOverhang = 0;
    tm->tmDigitizedAspectX = 96;
    tm->tmDigitizedAspectY = 96;
    tm->tmFirstChar = 0x20;
    tm->tmLastChar = 0xFF;
    tm->tmDefaultChar = 0x1F;
    tm->tmBreakChar = 0x20;
    tm->tmItalic = r.italic ? 1 : 0;
    tm->tmUnderlined = r.underline ? 1 : 0;
    tm->tmStruckOut = r.strikeOut ? 1 : 0;
    tm->tmPitchAndFamily = pitchBits(r);
    // DEFAULT_CHARSET is never reported back: it becomes SHIFTJIS_CHARSET for families whose name
    // begins with "IPA" and ANSI_CHARSET for the others. A set asked for by name is returned as it
    // was asked, whatever the face holds.
    tm->tmCharSet = r.charSet == DEFAULT_CHARSET
                        ? (r.choice.face->family.rfind("IPA", 0) == 0 ? SHIFTJIS_CHARSET : ANSI_CHARSET)
                        : r.charSet;
}

// Font units to whole pixels by the em size alone. Unlike advancePx it leaves out xScale, so
// lfWidth has no effect on the values.
int scaled(const RealizedFont &r, long v) {
    return static_cast<int>(std::lround(v * r.emPx / r.choice.face->unitsPerEm));
}

} // namespace

// The realised font selected into a DC, or null (setting the error).
const RealizedFont *selectedFont(HDC dc) {
    DcRecord *rec = findDc(dc);
    if (!rec) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // The pointer returned belongs to the font record, so it must not be kept beyond the life of
    // that record.
    FontRecord *f = fontTable().get(rec->state.font);
    return f ? realizeFont(*f) : nullptr;
}

int fontObject(FontRecord &font, int size, void *out) {
    constexpr int need = sizeof(LOGFONTA);
    if (!out) return need;
    // A short buffer is left untouched; in a longer one only the first sizeof(LOGFONTA) bytes are
    // written.
    if (size < need) return 0;
    const LOGFONTA lf = logOf(font);
    std::memcpy(out, &lf, sizeof lf);
    return need;
}

const RealizedFont *realizeFont(FontRecord &font) {
    // The result is kept, so changes made to the record after first use have no effect on it. A
    // failure is not kept: a record without a face is tried again on each call.
    if (!font.realized) font.realized = realize(logOf(font));
    return font.realized.get();
}

} // namespace win::gdi

namespace win {

using namespace gdi;

namespace {
constexpr DWORD FONT_DATA_ERROR = 0xFFFFFFFFu; // GDI_ERROR as a DWORD
}

// Only records the request; the face is looked for when the font is first used, so a handle says
// nothing about whether the named face is installed.
HFONT CreateFontIndirectA(const LOGFONTA *font) {
    if (!font) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto f = std::make_unique<FontRecord>();
    f->hasLog = true;
    f->log = *font;
    // The caller's name may fill the whole array without a NUL, and the next line reads it as a C
    // string.
    f->log.lfFaceName[LF_FACESIZE - 1] = '\0';
    f->face = std::string(f->log.lfFaceName);
    f->height = f->log.lfHeight;
    f->weight = f->log.lfWeight;
    uint32_t h = fontTable().add(std::move(f));
    if (h == 0) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return handleFromValue<HFONT>(h);
}

HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                  DWORD quality, DWORD pitchAndFamily, LPCSTR face) {
    LOGFONTA lf{};
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    lf.lfItalic = static_cast<BYTE>(italic);
    lf.lfUnderline = static_cast<BYTE>(underline);
    lf.lfStrikeOut = static_cast<BYTE>(strikeOut);
    lf.lfCharSet = static_cast<BYTE>(charSet);
    lf.lfOutPrecision = static_cast<BYTE>(outPrecision);
    lf.lfClipPrecision = static_cast<BYTE>(clipPrecision);
    lf.lfQuality = static_cast<BYTE>(quality);
    lf.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
    // Longer names are cut, as the home system keeps only LF_FACESIZE - 1.
    if (face) std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return CreateFontIndirectA(&lf);
}

namespace {
// A face name into the caller's buffer as the face queries answer: the
// room needed without a buffer, else the bytes written (cut to fit).
int copyFaceName(const std::string &name, int size, LPSTR out) {
    if (!out) return static_cast<int>(name.size()) + 1;
    if (size <= 0) return 0;
    // One byte is held back for the NUL: "Arial" into a 4-byte buffer gives "Ari" and returns 3,
    // while a null buffer returns 6.
    const size_t n = std::min(name.size(), static_cast<size_t>(size) - 1);
    std::memcpy(out, name.data(), n);
    out[n] = '\0';
    return static_cast<int>(n);
}
} // namespace

int GetTextFaceA(HDC dc, int size, LPSTR out) {
    const RealizedFont *r = selectedFont(dc);
    if (!r) return 0;
    return copyFaceName(r->faceName, size, out);
}

int GetCharFaceA(HDC dc, UINT c, int size, LPSTR out) {
    const RealizedFont *r = selectedFont(dc);
    if (!r || !r->choice.face || c > 0x10FFFF) return 0;
    const FaceEntry *face = r->choice.face;
    // Glyph 0 is the missing-glyph shape, so the answer is then the face that would stand in for
    // this character.
    if (glyphIndex(*face, c) == 0) face = fallbackFaceFor(c, *face);
    if (!face) return 0;
    return copyFaceName(faceNameCp932(face->family), size, out);
}

BOOL GetTextMetricsA(HDC dc, TEXTMETRICA *out) {
    const RealizedFont *r = selectedFont(dc);
    if (!r || !out) return FALSE;
    fillTextMetrics(*r, out);
    return TRUE;
}

UINT GetOutlineTextMetricsA(HDC dc, UINT size, OUTLINETEXTMETRICA *out) {
    const RealizedFont *r = selectedFont(dc);
    if (!r) return 0;
    const FaceEntry &f = *r->choice.face;
    FT_Face ft = f.ft;
    const std::string family = faceNameCp932(f.family);
    const std::string style = ft->style_name ? ft->style_name : "Regular";
    const std::string full = family + (style == "Regular" ? "" : " " + style);
    const std::string faceName = r->faceName;
    const size_t base = sizeof(OUTLINETEXTMETRICA);
    // Must agree with what put writes below: the structure, then four names, each with its NUL.
    const size_t need = base + family.size() + 1 + faceName.size() + 1 + style.size() + 1 + full.size() + 1;
    if (!out) return static_cast<UINT>(need);
    if (size < need) return 0;
    // Fields that depend on the OS/2 or post table stay zero when the face lacks that table.
    std::memset(out, 0, need);
    OUTLINETEXTMETRICA &m = *out;
    m.otmSize = static_cast<UINT>(need);
    fillTextMetrics(*r, &m.otmTextMetrics);
    auto *os2 = static_cast<TT_OS2 *>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2));
    auto *post = static_cast<TT_Postscript *>(FT_Get_Sfnt_Table(ft, FT_SFNT_POST));
    if (os2 && os2->version != 0xFFFF) {
        std::memcpy(&m.otmPanoseNumber, os2->panose, sizeof m.otmPanoseNumber);
        m.otmfsSelection = os2->fsSelection;
        m.otmfsType = os2->fsType;
        // The cap height and x-height fields exist from OS/2 version 2 on; older tables get the
        // ascender and half the ascender in their place.
        m.otmsCapEmHeight =
            static_cast<UINT>(std::max(0, scaled(*r, os2->version >= 2 ? os2->sCapHeight : f.ascender)));
        m.otmsXHeight =
            static_cast<UINT>(std::max(0, scaled(*r, os2->version >= 2 ? os2->sxHeight : f.ascender / 2)));
        m.otmptSubscriptSize = {scaled(*r, os2->ySubscriptXSize), scaled(*r, os2->ySubscriptYSize)};
        m.otmptSubscriptOffset = {scaled(*r, os2->ySubscriptXOffset), scaled(*r, os2->ySubscriptYOffset)};
        m.otmptSuperscriptSize = {scaled(*r, os2->ySuperscriptXSize), scaled(*r, os2->ySuperscriptYSize)};
        m.otmptSuperscriptOffset = {scaled(*r, os2->ySuperscriptXOffset), scaled(*r, os2->ySuperscriptYOffset)};
        m.otmsStrikeoutSize = static_cast<UINT>(std::max(0, scaled(*r, os2->yStrikeoutSize)));
        m.otmsStrikeoutPosition = scaled(*r, os2->yStrikeoutPosition);
        m.otmAscent = scaled(*r, os2->sTypoAscender);
        m.otmDescent = scaled(*r, os2->sTypoDescender);
        m.otmLineGap = static_cast<UINT>(std::max(0, scaled(*r, os2->sTypoLineGap)));
    }
    m.otmsCharSlopeRise = 1;
    m.otmsCharSlopeRun = 0;
    if (post) {
        // italicAngle is a 16.16 value in degrees, and the field wants tenths: -12.0 becomes -120.
        // The shift drops the fraction before the multiplication.
        m.otmItalicAngle = static_cast<int>(post->italicAngle >> 16) * 10;
        m.otmsUnderscoreSize = scaled(*r, post->underlineThickness);
        m.otmsUnderscorePosition = scaled(*r, post->underlinePosition);
    }
    m.otmEMSquare = static_cast<UINT>(f.unitsPerEm);
    // Ordered left, top, right, bottom with y upwards, so yMax comes before yMin.
    m.otmrcFontBox = {scaled(*r, ft->bbox.xMin), scaled(*r, ft->bbox.yMax), scaled(*r, ft->bbox.xMax),
                      scaled(*r, ft->bbox.yMin)};
    m.otmMacAscent = scaled(*r, f.ascender);
    m.otmMacDescent = -scaled(*r, f.descender);
    m.otmMacLineGap = static_cast<UINT>(std::max(0, scaled(*r, f.lineGap)));
    m.otmusMinimumPPEM = 1;
    auto *bytes = reinterpret_cast<char *>(out);
    size_t at = base;
    auto put = [&](const std::string &s) {
        std::memcpy(bytes + at, s.c_str(), s.size() + 1);
        // The pointer members carry offsets, not addresses; a reader adds the start of the
        // structure before using one. After a family name "Arial" placed at base, the face name's
        // offset is base + 6.
        char *offset = reinterpret_cast<char *>(static_cast<uintptr_t>(at));
        at += s.size() + 1;
        return offset;
    };
    m.otmpFamilyName = put(family);
    m.otmpFaceName = put(faceName);
    m.otmpStyleName = put(style);
    m.otmpFullName = put(full);
    return static_cast<UINT>(need);
}

BOOL GetCharABCWidthsA(HDC dc, UINT first, UINT last, ABC *out) {
    const RealizedFont *r = selectedFont(dc);
    if (!r || !out || last < first || last - first > 0xFFFF) return FALSE;
    for (UINT c = first; c <= last; ++c) {
        char bytes[2];
        int n = 0;
        // Double-byte codes go in lead byte first: 0x82A0 becomes the bytes 82 A0, one character.
        if (c > 0xFF) bytes[n++] = static_cast<char>(c >> 8);
        bytes[n++] = static_cast<char>(c & 0xFF);
        char16_t w[2] = {};
        int units = MultiByteToWideChar(CP_932, 0, bytes, n, w, 2);
        std::u32string text(1, units > 0 ? static_cast<char32_t>(w[0]) : U'\0');
        std::vector<PlacedGlyph> g = layoutGlyphs(*r, text);
        ABC &abc = out[c - first];
        abc = ABC{0, 0, 0};
        if (g.empty()) continue;
        const PlacedGlyph &pg = g[0];
        FT_Face ft = pg.face->ft;
        // Unscaled metrics come in font units, so the bearing and width go through the same
        // advancePx scaling as the advances. The em size must be that of pg.face, which may be a
        // fallback face.
        if (FT_Load_Glyph(ft, pg.glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0) {
            // With no outline to measure, the whole advance counts as the black part, so the three
            // widths still add up to it.
            abc.abcB = static_cast<UINT>(pg.advance);
            continue;
        }
        const int upem = pg.face->unitsPerEm;
        const int a = r->advancePx(static_cast<int>(ft->glyph->metrics.horiBearingX), upem);
        const int b = r->advancePx(static_cast<int>(ft->glyph->metrics.width), upem);
        abc.abcA = a;
        abc.abcB = static_cast<UINT>(std::max(0, b));
        // Taken as the remainder, not measured, so that A + B + C is exactly the advance despite
        // rounding: advance 10 with A 1 and B 7 leaves 2. It is negative when the glyph reaches
        // past its advance.
        abc.abcC = pg.advance - a - static_cast<int>(abc.abcB);
    }
    return TRUE;
}

DWORD GetFontData(HDC dc, DWORD table, DWORD offset, LPVOID buffer, DWORD size) {
    const RealizedFont *r = selectedFont(dc);
    if (!r) return FONT_DATA_ERROR;
    FT_Face ft = r->choice.face->ft;
    // FreeType names tables by their bytes read big-endian.
    const FT_ULong tag = table == 0
                             ? 0
                             : (static_cast<FT_ULong>(table & 0xFF) << 24) | ((table >> 8) & 0xFF) << 16 |
                                   ((table >> 16) & 0xFF) << 8 | ((table >> 24) & 0xFF);
    FT_ULong length = 0;
    // With a length of 0 FreeType reads nothing and stores the table's size there.
    if (FT_Load_Sfnt_Table(ft, tag, 0, nullptr, &length) != 0) return FONT_DATA_ERROR;
    // An offset equal to the length is allowed and leaves 0 bytes; the check also keeps the
    // unsigned subtraction below from wrapping.
    if (offset > length) return FONT_DATA_ERROR;
    const FT_ULong rest = length - offset;
    if (!buffer || size == 0) return static_cast<DWORD>(rest);
    FT_ULong n = std::min<FT_ULong>(rest, size);
    // Must return before the call below, since FreeType takes a length of 0 as a question for the
    // size and would put the full table length in n.
    if (n == 0) return 0;
    // FreeType reads from an offset into the table for us.
    if (FT_Load_Sfnt_Table(ft, tag, static_cast<FT_Long>(offset), static_cast<FT_Byte *>(buffer), &n) != 0)
        return FONT_DATA_ERROR;
    return static_cast<DWORD>(n);
}

UINT codePageOfCharset(BYTE charSet) {
    struct SetPage {
        BYTE charSet;
        UINT codePage;
    };
    // Each character set has one row, so the order of the rows does not matter.
    static constexpr SetPage PAGES[] = {
        {ANSI_CHARSET, 1252},    {SHIFTJIS_CHARSET, CP_932}, {HANGUL_CHARSET, 949},
        {JOHAB_CHARSET, 1361},   {GB2312_CHARSET, 936},      {CHINESEBIG5_CHARSET, 950},
        {GREEK_CHARSET, 1253},   {TURKISH_CHARSET, 1254},    {VIETNAMESE_CHARSET, 1258},
        {HEBREW_CHARSET, 1255},  {ARABIC_CHARSET, 1256},     {BALTIC_CHARSET, 1257},
        {RUSSIAN_CHARSET, 1251}, {THAI_CHARSET, 874},        {EASTEUROPE_CHARSET, 1250},
    };
    for (const SetPage &p : PAGES)
        if (p.charSet == charSet) return p.codePage;
    return GetACP();
}

} // namespace win
