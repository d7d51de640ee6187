#include "platform/font_faces.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_ADVANCES_H
#include <hb-ft.h>
#include <hb.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>

namespace win::gdi {

namespace {

struct MappedName {
    const char16_t *name;
    const char *family;
    bool bold = false, italic = false; // the name itself asks for the style
};

// The faces the engine's forms name, and what stands in for them here.
constexpr MappedName FACE_MAP[] = {
    {u"ＭＳ 明朝", "IPAMincho"},
    {u"ＭＳ Ｐ明朝", "IPAPMincho"},
    {u"ＭＳ ゴシック", "IPAGothic"},
    {u"ＭＳ Ｐゴシック", "IPAPGothic"},
    {u"MS UI Gothic", "IPAPGothic"},
    // The same faces as callers also spell them: in Latin letters, and with
    // a half-width "MS".
    {u"MS Mincho", "IPAMincho"},
    {u"MS PMincho", "IPAPMincho"},
    {u"MS Gothic", "IPAGothic"},
    {u"MS PGothic", "IPAPGothic"},
    {u"MS 明朝", "IPAMincho"},
    {u"MS P明朝", "IPAPMincho"},
    {u"MS ゴシック", "IPAGothic"},
    {u"MS Pゴシック", "IPAPGothic"},
    {u"Arial", "Liberation Sans"},
    {u"Times New Roman", "Liberation Serif"},
    {u"Courier New", "Liberation Mono"},
    {u"Tahoma", "DejaVu Sans"},
    {u"Verdana", "DejaVu Sans"},
    {u"Segoe UI", "DejaVu Sans"},
    {u"Century", "C059"},
    {u"Century Gothic", "URW Gothic"},
    {u"Arial Narrow", "Liberation Sans Narrow"},
    {u"Georgia", "Liberation Serif"},
    {u"Book Antiqua", "Liberation Serif"},
    {u"Palatino Linotype", "Liberation Serif"},
    {u"Garamond", "Liberation Serif"},
    {u"Times", "Liberation Serif"},
    {u"MS Serif", "Liberation Serif"},
    {u"Cambria", "Liberation Serif"},
    {u"Palatino", "Liberation Serif"},
    {u"Serif", "Liberation Serif"},
    {u"Consolas", "Liberation Mono"},
    {u"Lucida Console", "Liberation Mono"},
    {u"Monospace", "Liberation Mono"},
    // The standard PDF font names, drawn with the faces PDF readers take
    // for them.
    {u"Times-Roman", "Nimbus Roman"},
    {u"Times-Bold", "Nimbus Roman", true},
    {u"Times-Italic", "Nimbus Roman", false, true},
    {u"Times-BoldItalic", "Nimbus Roman", true, true},
    {u"Helvetica", "Nimbus Sans"},
    {u"Helvetica-Bold", "Nimbus Sans", true},
    {u"Helvetica-Oblique", "Nimbus Sans", false, true},
    {u"Helvetica-BoldOblique", "Nimbus Sans", true, true},
    {u"Courier", "Nimbus Mono PS"},
    {u"Courier-Bold", "Nimbus Mono PS", true},
    {u"Courier-Oblique", "Nimbus Mono PS", false, true},
    {u"Courier-BoldOblique", "Nimbus Mono PS", true, true},
    {u"Symbol", "Standard Symbols PS"},
    {u"ZapfDingbats", "D050000L"},
};

char16_t foldAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

bool sameName(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (foldAscii(a[i]) != foldAscii(b[i])) return false;
    return true;
}

bool sameUtf8Name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        auto f = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        if (f(a[i]) != f(b[i])) return false;
    }
    return true;
}

std::string toUtf8(std::u16string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        char32_t c = s[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        }
        if (c < 0x80) out += static_cast<char>(c);
        else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

struct FaceStore {
    std::mutex lock;
    FT_Library library = nullptr;
    FcConfig *config = nullptr;
    std::map<std::pair<std::string, int>, std::unique_ptr<FaceEntry>> files;
    std::map<std::tuple<std::string, int, int, bool, bool>, FaceChoice> choices;
    std::map<std::tuple<std::string, bool, bool>, const FaceEntry *> families; // null: not installed
};

// Faces live as long as the process: fonts and cairo faces point at them.
FaceStore &store() {
    static FaceStore *s = [] {
        auto *st = new FaceStore;
        FT_Init_FreeType(&st->library);
        FcInit();
        st->config = FcConfigGetCurrent();
        // fontconfig's configuration is only released by FcFini.
        std::atexit(FcFini);
        return st;
    }();
    return *s;
}

// Serif families by name; the URW faces name no PANOSE class.
bool serifByName(const std::string &family) {
    for (const char *part : {"Serif", "Mincho", "Roman"})
        if (family.find(part) != std::string::npos) return true;
    for (const char *serif : {"C059", "P052", "URW Bookman"})
        if (family == serif) return true;
    return false;
}

// A Latin text face whose PANOSE serif style is one of the serif kinds
// (2-10; 11-13 are the sans serif ones).
bool serifByPanose(FT_Face ft) {
    constexpr unsigned char LATIN_TEXT = 2, FIRST_SERIF = 2, LAST_SERIF = 10;
    auto *os2 = static_cast<TT_OS2 *>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2));
    return os2 && os2->version != 0xFFFF && os2->panose[0] == LATIN_TEXT && os2->panose[1] >= FIRST_SERIF &&
           os2->panose[1] <= LAST_SERIF;
}

// Opens (once) a face file; null when FreeType cannot read it.
const FaceEntry *openFace(FaceStore &s, const std::string &path, int index, const std::string &family) {
    auto key = std::make_pair(path, index);
    if (auto it = s.files.find(key); it != s.files.end()) return it->second.get();
    if (!s.library) return nullptr;
    FT_Face ft = nullptr;
    if (FT_New_Face(s.library, path.c_str(), index, &ft) != 0) return nullptr;
    auto e = std::make_unique<FaceEntry>();
    e->path = path;
    e->index = index;
    e->family = family;
    e->ft = ft;
    e->unitsPerEm = ft->units_per_EM > 0 ? ft->units_per_EM : 1000;
    if (auto *hh = static_cast<TT_HoriHeader *>(FT_Get_Sfnt_Table(ft, FT_SFNT_HHEA))) {
        e->ascender = hh->Ascender;
        e->descender = -hh->Descender;
        e->lineGap = hh->Line_Gap;
    } else {
        e->ascender = ft->ascender;
        e->descender = -ft->descender;
    }
    if (auto *os2 = static_cast<TT_OS2 *>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2)); os2 && os2->version != 0xFFFF) {
        e->avgCharWidth = os2->xAvgCharWidth;
        e->weightClass = os2->usWeightClass;
    } else {
        FT_UInt g = FT_Get_Char_Index(ft, 'x');
        if (g && FT_Load_Glyph(ft, g, FT_LOAD_NO_SCALE) == 0)
            e->avgCharWidth = static_cast<int>(ft->glyph->advance.x);
    }
    if (e->avgCharWidth <= 0) e->avgCharWidth = e->unitsPerEm / 2;
    e->bold = (ft->style_flags & FT_STYLE_FLAG_BOLD) != 0 || e->weightClass >= 600;
    e->italic = (ft->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
    e->fixedPitch = FT_IS_FIXED_WIDTH(ft);
    e->serif = serifByName(family) || serifByPanose(ft);
    e->hb = hb_ft_font_create_referenced(ft);
    hb_font_set_scale(e->hb, e->unitsPerEm, e->unitsPerEm);
    hb_ft_font_set_load_flags(e->hb, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING);
    const FaceEntry *out = e.get();
    s.files.emplace(key, std::move(e));
    return out;
}

// Asks fontconfig for a family with a style; null unless the match really is
// that family (fontconfig answers every question with some font).
const FaceEntry *matchFamily(FaceStore &s, const std::string &family, bool bold, bool italic);

// Fallback looks the same few families up for every missing character.
const FaceEntry *findFamily(FaceStore &s, const std::string &family, bool bold, bool italic) {
    auto key = std::make_tuple(family, bold, italic);
    if (auto it = s.families.find(key); it != s.families.end()) return it->second;
    const FaceEntry *f = matchFamily(s, family, bold, italic);
    s.families.emplace(key, f);
    return f;
}

const FaceEntry *matchFamily(FaceStore &s, const std::string &family, bool bold, bool italic) {
    if (!s.config || family.empty()) return nullptr;
    FcPattern *p = FcPatternCreate();
    FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8 *>(family.c_str()));
    FcPatternAddInteger(p, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(p, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(p, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(s.config, p, FcMatchPattern);
    FcDefaultSubstitute(p);
    FcResult r = FcResultNoMatch;
    FcPattern *m = FcFontMatch(s.config, p, &r);
    FcPatternDestroy(p);
    if (!m) return nullptr;
    const FaceEntry *out = nullptr;
    bool same = false;
    std::string first;
    FcChar8 *name = nullptr;
    for (int i = 0; FcPatternGetString(m, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
        std::string_view n(reinterpret_cast<const char *>(name));
        if (i == 0) first = n;
        if (sameUtf8Name(n, family)) same = true;
    }
    FcChar8 *file = nullptr;
    int index = 0;
    if (same && FcPatternGetString(m, FC_FILE, 0, &file) == FcResultMatch) {
        FcPatternGetInteger(m, FC_INDEX, 0, &index);
        out = openFace(s, reinterpret_cast<const char *>(file), index, first);
    }
    FcPatternDestroy(m);
    return out;
}

// Fallback family by charset and pitch/family when a name is not installed.
const char *fallbackFamily(int charSet, int pitchAndFamily) {
    const int family = pitchAndFamily & 0xF0;
    const bool fixed = (pitchAndFamily & 0x03) == 1; // FIXED_PITCH
    if (charSet == 0) {                              // ANSI_CHARSET
        if (family == 0x10) return "Liberation Serif";
        if (family == 0x30 || fixed) return "Liberation Mono";
        return "Liberation Sans";
    }
    if (family == 0x10) return fixed ? "IPAMincho" : "IPAPMincho";
    return fixed || family == 0x30 ? "IPAGothic" : "IPAPGothic";
}

// Where `part` stands in `name`, ASCII letters of either case alike.
size_t findName(std::u16string_view name, std::u16string_view part) {
    for (size_t at = 0; at + part.size() <= name.size(); ++at)
        if (sameName(name.substr(at, part.size()), part)) return at;
    return std::u16string_view::npos;
}

// Whether `name` ends in `part`, ASCII letters of either case alike.
bool endsWithName(std::u16string_view name, std::u16string_view part) {
    return name.size() >= part.size() && sameName(name.substr(name.size() - part.size()), part);
}

bool isLatinLetter(char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'Ａ' && c <= u'Ｚ') ||
           (c >= u'ａ' && c <= u'ｚ');
}
bool isSpace(char16_t c) { return c == u' ' || c == u'\u3000'; }
bool isLetterP(char16_t c) { return c == u'P' || c == u'p' || c == u'Ｐ'; }

// A name whose kind word at `at` says the proportional face: a "P" just
// before the word, as in "HGP明朝E", or a maker prefix (the Latin letters
// the name begins with) ending in "P", as in "HGP創英角ゴシックUB".
bool namesProportional(std::u16string_view name, size_t at) {
    size_t before = at;
    while (before > 0 && isSpace(name[before - 1])) --before;
    if (before > 0 && isLetterP(name[before - 1])) return true;
    size_t prefix = 0;
    while (prefix < at && (isLatinLetter(name[prefix]) || isSpace(name[prefix]))) ++prefix;
    while (prefix > 0 && isSpace(name[prefix - 1])) --prefix;
    return prefix > 0 && isLetterP(name[prefix - 1]);
}

// A face name that says what kind of face it is: Mincho and Gothic names
// (the proportional faces where the name says so), Narrow names, and, for a
// logical font that names no family of its own (whose family and character
// set the fallback honours), names ending in "Serif" (but for sans serif
// ones) or "Mono".
const char *familyByKind(std::u16string_view name, int pitchAndFamily) {
    struct Kind {
        std::u16string_view word;
        const char *family, *proportional;
    };
    static constexpr Kind kKinds[] = {
        {u"明朝", "IPAMincho", "IPAPMincho"},
        {u"mincho", "IPAMincho", "IPAPMincho"},
        {u"ゴシック", "IPAGothic", "IPAPGothic"},
        {u"ｺﾞｼｯｸ", "IPAGothic", "IPAPGothic"},
        {u"gothic", "IPAGothic", "IPAPGothic"},
        {u"narrow", "Liberation Sans Narrow", "Liberation Sans Narrow"},
    };
    for (const Kind &k : kKinds) {
        const size_t at = findName(name, k.word);
        if (at == std::u16string_view::npos) continue;
        return namesProportional(name, at) ? k.proportional : k.family;
    }
    constexpr int FAMILY_BITS = 0xF0; // FF_DONTCARE: 0
    if ((pitchAndFamily & FAMILY_BITS) != 0) return nullptr;
    if (endsWithName(name, u"serif") && !endsWithName(name, u"sans serif")) return "Liberation Serif";
    if (endsWithName(name, u"mono")) return "Liberation Mono";
    return nullptr;
}

} // namespace

bool isPrivateUse(char32_t c) { return (c >= 0xE000 && c <= 0xF8FF) || (c >= 0xF0000 && c <= 0x10FFFF); }

namespace {

const MappedName *mappedName(std::u16string_view name) {
    for (const MappedName &m : FACE_MAP)
        if (sameName(name, m.name)) return &m;
    return nullptr;
}

} // namespace

std::string mappedFamily(std::u16string_view name) {
    const MappedName *m = mappedName(name);
    return m ? m->family : std::string();
}

FaceChoice chooseFace(std::u16string_view name, int charSet, int pitchAndFamily, int weight, bool italic) {
    FaceStore &s = store();
    std::lock_guard<std::mutex> g(s.lock);
    const MappedName *mapped = mappedName(name);
    const bool bold = weight >= 600 || (mapped && mapped->bold);
    italic = italic || (mapped && mapped->italic);
    std::string utf8 = toUtf8(name);
    auto key = std::make_tuple(utf8, charSet, pitchAndFamily, bold, italic);
    if (auto it = s.choices.find(key); it != s.choices.end()) return it->second;
    std::string family = mapped ? mapped->family : utf8;
    const FaceEntry *f = findFamily(s, family, bold, italic);
    if (!f && !mapped)
        if (const char *kind = familyByKind(name, pitchAndFamily)) f = findFamily(s, kind, bold, italic);
    if (!f) f = findFamily(s, fallbackFamily(charSet, pitchAndFamily), bold, italic);
    if (!f) f = findFamily(s, "DejaVu Sans", bold, italic);
    FaceChoice c;
    c.face = f;
    c.bold = bold;
    c.italic = italic;
    if (f) {
        c.synthBold = bold && !f->bold;
        c.synthItalic = italic && !f->italic;
    }
    s.choices.emplace(key, c);
    return c;
}

unsigned glyphIndex(const FaceEntry &face, char32_t c) { return FT_Get_Char_Index(face.ft, c); }

int glyphAdvance(const FaceEntry &face, unsigned glyph) {
    FT_Fixed adv = 0;
    if (FT_Get_Advance(face.ft, glyph, FT_LOAD_NO_SCALE, &adv) != 0) return 0;
    return static_cast<int>(adv);
}

const FaceEntry *fallbackFaceFor(char32_t c, const FaceEntry &primary, bool bold, bool italic) {
    if (isPrivateUse(c) || c < 0x20) return nullptr;
    FaceStore &s = store();
    std::lock_guard<std::mutex> g(s.lock);
    const char *order[] = {primary.serif ? "IPAMincho" : "IPAGothic", primary.serif ? "IPAGothic" : "IPAMincho",
                           "DejaVu Sans"};
    auto shows = [&](const FaceEntry *f) { return f && f != &primary && FT_Get_Char_Index(f->ft, c) != 0; };
    for (const char *family : order) {
        // The family's bold or italic design where it has one that shows the
        // character, else its regular one.
        if (const FaceEntry *styled = findFamily(s, family, bold, italic); shows(styled)) return styled;
        if (const FaceEntry *f = findFamily(s, family, false, false); shows(f)) return f;
    }
    return nullptr;
}

} // namespace win::gdi
