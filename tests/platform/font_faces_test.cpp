// Logical fonts: face mapping, metrics, vertical faces and raw tables.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/gdi_internal.h"
#include "platform/win.h"
#include "platform/win_font_link.h"
#include "support/cp932_text.h"

using namespace win;

namespace {

// Runs a shell command and returns what it wrote to standard output. Error output is dropped and
// the exit status is not looked at, so a command that cannot be started, one that fails silently
// and one that prints nothing all give an empty string. The hb-shape probe below relies on that.
std::string run(const std::string &cmd) {
    std::string out;
    FILE *p = popen((cmd + " 2>/dev/null").c_str(), "r");
    if (!p) return out;
    std::array<char, 4096> buf{};
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
    pclose(p);
    return out;
}

// A memory DC with a font selected; the font is deleted with it.
struct FontDc {
    // Initialised before the constructor body runs, so SelectObject there already has a DC to
    // select into.
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT font = nullptr;
    // What the DC held before the font went in. It has to be put back before the font can be
    // deleted.
    HGDIOBJ old = nullptr;
    // Takes over the font: a caller that passes its own HFONT must not delete it, since the
    // destructor does.
    explicit FontDc(HFONT f) : font(f) { old = SelectObject(dc, font); }
    // A negative height asks for the em height, a positive one for the cell height, and width 0
    // keeps the natural average width. With DEFAULT_CHARSET the tests let the face name alone
    // decide the mapping.
    FontDc(int height, int width, const std::string &face, int escapement = 0, int charSet = DEFAULT_CHARSET)
        : FontDc(CreateFontA(height, width, escapement, 0, FW_NORMAL, 0, 0, 0, static_cast<DWORD>(charSet), 0,
                             0, 0, 0, face.c_str())) {}
    // The order matters: GDI does not properly delete a font that is still selected, so the old
    // object goes back in first, then the font goes, then the DC.
    ~FontDc() {
        SelectObject(dc, old);
        DeleteObject(font);
        DeleteDC(dc);
    }
    // The name of the face actually in use, which may differ from the one asked for. The buffer
    // starts zeroed, so a failed call reads as an empty name.
    std::string face() {
        char buf[64] = {};
        GetTextFaceA(dc, sizeof buf, buf);
        return buf;
    }
    // The length passed on is in bytes, so a double-byte character counts as two. The size starts
    // at -1 so that a failed call cannot look like a real extent. EXPECT is used because ASSERT
    // needs a function returning void.
    SIZE extent(const std::string &s) {
        SIZE sz{-1, -1};
        EXPECT_TRUE(GetTextExtentPoint32A(dc, s.data(), static_cast<int>(s.size()), &sz));
        return sz;
    }
};

// The name in code page 932, as the A functions take it. Tests use this face where they need
// full-width characters exactly one em wide.
const std::string MINCHO = cp932Of(u"ＭＳ 明朝");

// The name reported back is that of the installed family, not the one requested, so comparing it
// shows which face the mapper chose. Letter case and full-width or half-width spelling must not
// change the choice.
TEST(FontFaces, HomeFaceNamesMapToInstalledFamilies) {
    struct Case {
        std::u16string name;
        const char *family;
    } cases[] = {
        {u"ＭＳ 明朝", "IPAMincho"},
        {u"ＭＳ Ｐ明朝", "IPAPMincho"},
        {u"ＭＳ ゴシック", "IPAGothic"},
        {u"ＭＳ Ｐゴシック", "IPAPGothic"},
        {u"MS UI Gothic", "IPAPGothic"},
        // The same faces in Latin letters, and with a half-width "MS".
        {u"MS Mincho", "IPAMincho"},
        {u"MS PMincho", "IPAPMincho"},
        {u"MS Gothic", "IPAGothic"},
        {u"MS PGothic", "IPAPGothic"},
        {u"ms mincho", "IPAMincho"},
        {u"MS 明朝", "IPAMincho"},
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
        {u"arial", "Liberation Sans"},
        {u"DejaVu Serif", "DejaVu Serif"},
    };
    for (const Case &c : cases) {
        FontDc f(-20, 0, cp932Of(c.name));
        EXPECT_EQ(f.face(), c.family) << cp932Of(c.name);
    }
}

// Names of faces this system has not: the narrow and serif faces of the
// usual Latin names, and the Mincho and Gothic faces for names that say so
// (in any script, the proportional ones for a "P" before the word); an
// installed face whose name says so stays itself.
TEST(FontFaces, FaceNamesThatSayTheirKindTakeAFaceOfThatKind) {
    // Several rows guard against plain substring matching. "URW Gothic" contains "Gothic" but is
    // installed, so it stays itself; the P in "M-PRO" follows the kind word and does not make the
    // face proportional; "MS Sans Serif" contains "Serif" yet gets a Gothic face.
    struct Case {
        std::u16string name;
        const char *family;
    } cases[] = {
        {u"Arial Narrow", "Liberation Sans Narrow"},
        {u"Helvetica Narrow", "Liberation Sans Narrow"},
        {u"Georgia", "Liberation Serif"},
        {u"Book Antiqua", "Liberation Serif"},
        {u"Palatino Linotype", "Liberation Serif"},
        {u"Garamond", "Liberation Serif"},
        {u"HG明朝E", "IPAMincho"},
        {u"HGS明朝E", "IPAMincho"},
        {u"HGP明朝E", "IPAPMincho"},
        {u"HGP明朝B", "IPAPMincho"},
        {u"BIZ UDP明朝 Medium", "IPAPMincho"},
        {u"游明朝", "IPAMincho"},
        {u"Yu Mincho", "IPAMincho"},
        {u"HGｺﾞｼｯｸE", "IPAGothic"},
        {u"HGPｺﾞｼｯｸE", "IPAPGothic"},
        {u"HGSｺﾞｼｯｸM", "IPAGothic"},
        {u"HG丸ｺﾞｼｯｸM-PRO", "IPAGothic"},
        {u"游ゴシック", "IPAGothic"},
        {u"BIZ UDPゴシック", "IPAPGothic"},
        {u"Yu Gothic", "IPAGothic"},
        {u"URW Gothic", "URW Gothic"},
        {u"Nimbus Sans Narrow", "Nimbus Sans Narrow"},
        {u"IPAPMincho", "IPAPMincho"},
        // A maker prefix ending in P names the proportional face wherever
        // the kind stands in the name; half-width katakana say it too.
        {u"HGP創英角ゴシックUB", "IPAPGothic"},
        {u"HGP創英角ｺﾞｼｯｸUB", "IPAPGothic"},
        {u"HG創英角ｺﾞｼｯｸUB", "IPAGothic"},
        {u"HGS創英角ｺﾞｼｯｸUB", "IPAGothic"},
        {u"Times", "Liberation Serif"},
        {u"MS Serif", "Liberation Serif"},
        {u"Cambria", "Liberation Serif"},
        {u"Palatino", "Liberation Serif"},
        {u"Serif", "Liberation Serif"},
        {u"Source Serif", "Liberation Serif"},
        {u"PT Serif", "Liberation Serif"},
        {u"Consolas", "Liberation Mono"},
        {u"Lucida Console", "Liberation Mono"},
        {u"Monospace", "Liberation Mono"},
        {u"Ubuntu Mono", "Liberation Mono"},
        {u"Source Code Mono", "Liberation Mono"},
        {u"DejaVu Sans Mono", "DejaVu Sans Mono"},
        {u"DejaVu Serif", "DejaVu Serif"},
        // A sans serif face is no serif face.
        {u"MS Sans Serif", "IPAPGothic"},
    };
    for (const Case &c : cases) {
        FontDc f(-20, 0, cp932Of(c.name));
        EXPECT_EQ(f.face(), c.family) << cp932Of(c.name);
    }
}

// With a name that says nothing, the charset chooses between Japanese and Latin faces, and pitch
// and family choose within that group. SHIFTJIS_CHARSET with FF_ROMAN gives IPAPMincho, while
// ANSI_CHARSET with the same family gives Liberation Serif.
TEST(FontFaces, UnknownFacesFallBackByCharsetAndFamilyAndSaySo) {
    struct Case {
        int charSet;
        int pitchFamily;
        const char *family;
    } cases[] = {
        {SHIFTJIS_CHARSET, 0, "IPAPGothic"},
        {SHIFTJIS_CHARSET, FF_ROMAN, "IPAPMincho"},
        {SHIFTJIS_CHARSET, FIXED_PITCH | FF_MODERN, "IPAGothic"},
        {ANSI_CHARSET, 0, "Liberation Sans"},
        {ANSI_CHARSET, FF_ROMAN, "Liberation Serif"},
        {ANSI_CHARSET, FIXED_PITCH, "Liberation Mono"},
    };
    for (const Case &c : cases) {
        HFONT h = CreateFontA(-20, 0, 0, 0, 400, 0, 0, 0, static_cast<DWORD>(c.charSet), 0, 0, 0,
                              static_cast<DWORD>(c.pitchFamily), "No Such Face Here");
        // Owns h from here on, so the loop does not delete it.
        FontDc f(h);
        EXPECT_EQ(f.face(), c.family) << c.charSet << "/" << c.pitchFamily;
    }
}

// The face a character is drawn with: the font's own face, the face it
// falls back on for a character it lacks, or none.
TEST(FontFaces, GetCharFaceNamesTheFaceThatDrawsTheCharacter) {
    struct Case {
        const char *face;
        // A Unicode code point, not a code page 932 code, which is why values above 0xFFFF can be
        // given directly.
        UINT c;
        const char *drawnWith; // empty: no face has it
    } cases[] = {
        {"Arial", 'A', "Liberation Sans"},
        {"Arial", 0x0416, "Liberation Sans"}, // Cyrillic: the face's own
        {"Arial", 0x3042, "IPAGothic"},       // hiragana: the Japanese fallback
        {"Times New Roman", 0x3042, "IPAMincho"},
        {"Arial", 0x0645, "DejaVu Sans"},  // Arabic
        {"Arial", 0x1D538, "DejaVu Sans"}, // beyond the BMP
        {"Arial", 0x20BB7, ""},            // in no installed face
        {"Arial", 0xE000, ""},             // private use never falls back
    };
    for (const Case &c : cases) {
        FontDc f(-20, 0, c.face);
        char face[64] = {};
        const int n = GetCharFaceA(f.dc, c.c, sizeof face, face);
        // A return of 0 means no face draws the character. It is turned into an empty name here to
        // match the table.
        EXPECT_EQ(std::string(n > 0 ? face : ""), c.drawnWith) << c.face << " U+" << std::hex << c.c;
    }
    FontDc f(-20, 0, "Arial");
    // Without a buffer the call returns the size needed, terminator included: 15 characters and
    // the NUL make 16.
    EXPECT_EQ(GetCharFaceA(f.dc, 'A', 0, nullptr), 16); // "Liberation Sans" + NUL
    char small[6] = {};
    // With a buffer the count leaves the terminator out. Six bytes hold "Liber" and the NUL, so
    // the result is 5.
    EXPECT_EQ(GetCharFaceA(f.dc, 'A', sizeof small, small), 5);
    // A number that was never handed out as a DC must be turned down with 0.
    EXPECT_EQ(GetCharFaceA(reinterpret_cast<HDC>(uintptr_t{0x7654321}), 'A', sizeof small, small), 0);
    // One past U+10FFFF, the last Unicode code point.
    EXPECT_EQ(GetCharFaceA(f.dc, 0x110000, sizeof small, small), 0);
}

TEST(FontFaces, GetTextFaceReportsSizeAndCutsToBuffer) {
    FontDc f(-20, 0, "Arial");
    EXPECT_EQ(GetTextFaceA(f.dc, 0, nullptr), 16); // "Liberation Sans" + NUL
    char small[6] = {};
    // As in GetCharFaceA, the size query counts the NUL but a copy does not, so the cut name
    // returns 5 and is still terminated.
    EXPECT_EQ(GetTextFaceA(f.dc, sizeof small, small), 5);
    EXPECT_STREQ(small, "Liber");
    EXPECT_EQ(GetTextFaceA(reinterpret_cast<HDC>(uintptr_t{0x7654321}), 10, small), 0);
}

TEST(FontMetrics, MappedJapaneseFaceHasCellHeightEqualToEm) {
    for (const std::u16string &name : {std::u16string(u"ＭＳ 明朝"), std::u16string(u"ＭＳ Ｐゴシック")}) {
        // 100 asks for the cell height and -100 for the em height. Both must give the same
        // metrics, because these faces have no internal leading to separate the two.
        for (int h : {100, -100}) {
            FontDc f(h, 0, cp932Of(name));
            TEXTMETRICA tm{};
            ASSERT_TRUE(GetTextMetricsA(f.dc, &tm));
            // Ascent and descent are whole pixels, and their rounding must not make the sum miss
            // the height by one.
            EXPECT_EQ(tm.tmAscent + tm.tmDescent, 100);
            EXPECT_EQ(tm.tmHeight, 100);
            EXPECT_EQ(tm.tmInternalLeading, 0);
            if (name == u"ＭＳ 明朝") {
                EXPECT_EQ(tm.tmAveCharWidth, 50); // half the em, like the home face
            }
            // The font was created with DEFAULT_CHARSET; the metrics must name the charset the
            // face was resolved to.
            EXPECT_EQ(tm.tmCharSet, SHIFTJIS_CHARSET);
        }
    }
}

// Cell height is em height plus internal leading. Asking for a cell of 100 therefore leaves an em
// below 100, while asking for an em of 100 gives a cell above it.
TEST(FontMetrics, CellHeightAndEmHeightDifferForLatinFaces) {
    FontDc cell(100, 0, "Arial");
    FontDc em(-100, 0, "Arial");
    TEXTMETRICA a{}, b{};
    ASSERT_TRUE(GetTextMetricsA(cell.dc, &a));
    ASSERT_TRUE(GetTextMetricsA(em.dc, &b));
    EXPECT_EQ(a.tmHeight, 100);
    EXPECT_GT(a.tmInternalLeading, 0);
    EXPECT_EQ(b.tmHeight - b.tmInternalLeading, 100);
    EXPECT_GT(b.tmHeight, 100);
}

TEST(FontMetrics, ExtentIsSumOfCharacterAdvances) {
    // The two raw bytes are single-byte katakana in code page 932. They lie above 0x7F without
    // being lead bytes, so they check that the loop does not take them for half of a pair.
    const std::string run = "AVAWa.T" + cp932Of(u"漢字あア") + "\xB1\xB2"; // with half-width katakana
    for (const std::string &face : {std::string("Arial"), MINCHO, cp932Of(u"ＭＳ Ｐ明朝")}) {
        FontDc f(-37, 0, face);
        long sum = 0;
        for (size_t i = 0; i < run.size(); ++i) {
            // Both bytes of a double-byte character must be measured together, as neither half is
            // that character alone.
            size_t n = IsDBCSLeadByte(static_cast<BYTE>(run[i])) ? 2 : 1;
            sum += f.extent(run.substr(i, n)).cx;
            // Skips the trail byte; the loop's own increment covers the first byte.
            i += n - 1;
        }
        SIZE whole = f.extent(run);
        // Equality holds only if a line is measured as a sum of the same whole-pixel advances that
        // single characters report.
        EXPECT_EQ(whole.cx, sum) << face; // no kerning ("AV", "AW", "T.")
        EXPECT_EQ(whole.cy, f.extent("A").cy);
    }
    // The same through UTF-16.
    FontDc f(-37, 0, MINCHO);
    SIZE a = f.extent(cp932Of(u"漢字"));
    SIZE w{};
    // The count here is in UTF-16 units, so the two kanji are 2, where the A call above was given
    // 4 bytes.
    ASSERT_TRUE(GetTextExtentPoint32W(f.dc, u"漢字", 2, &w));
    EXPECT_EQ(a.cx, w.cx);
    // Two full-width characters of one em each: 2 * 37.
    EXPECT_EQ(a.cx, 74);
}

TEST(FontMetrics, LargeHeightsAndWidthScalingStayLinear) {
    const std::string text = "Wide text, 123" + cp932Of(u"日本語");
    // Characters in the text, not bytes: 14 Latin ones and 3 kanji. The tolerances below grow with
    // it because each advance is rounded separately.
    const int count = 17;
    for (const std::string &face : {std::string("Arial"), MINCHO}) {
        FontDc small(-3200, 0, face);
        // Near the top of the signed 16-bit range. In the Mincho face the three kanji alone are
        // 96000 wide, so extents must be computed in a wider type.
        FontDc large(-32000, 0, face);
        const long a = small.extent(text).cx, b = large.extent(text).cx;
        // Half a pixel of rounding in a small advance becomes 5 when multiplied by ten, plus the
        // large font's own half. Ten per character, 170 in all, leaves room for that.
        EXPECT_LE(std::labs(a * 10 - b), 10L * count) << face;
        TEXTMETRICA tm{};
        ASSERT_TRUE(GetTextMetricsA(large.dc, &tm));
        // Only this face has a cell equal to its em; Arial's cell is taller than the em height
        // asked for.
        if (face == MINCHO) {
            EXPECT_EQ(tm.tmHeight, 32000);
        }
        // A forced average width scales horizontally only.
        FontDc natural(-3200, 0, face);
        TEXTMETRICA ntm{};
        ASSERT_TRUE(GetTextMetricsA(natural.dc, &ntm));
        // A width other than 0 is the average character width wanted, so twice the natural average
        // must double the line and leave its height alone.
        FontDc doubled(-3200, ntm.tmAveCharWidth * 2, face);
        EXPECT_LE(std::labs(doubled.extent(text).cx - 2 * a), 2L * count) << face;
        EXPECT_EQ(doubled.extent(text).cy, natural.extent(text).cy);
    }
}

TEST(FontMetrics, AbcWidthsAddUpToAdvances) {
    FontDc f(-200, 0, "Arial");
    ABC abc[3] = {};
    ASSERT_TRUE(GetCharABCWidthsA(f.dc, 'A', 'C', abc));
    for (int i = 0; i < 3; ++i) {
        const char c = static_cast<char>('A' + i);
        // abcA and abcC are signed and can be negative where a glyph reaches outside its advance.
        // abcB is unsigned, so it is cast to keep the sum in signed arithmetic.
        EXPECT_EQ(abc[i].abcA + static_cast<int>(abc[i].abcB) + abc[i].abcC, f.extent(std::string(1, c)).cx);
        EXPECT_GT(abc[i].abcB, 0u);
    }
    FontDc m(-200, 0, MINCHO);
    ABC kanji{};
    // The lead byte is in the high half of the code. Giving the same code as first and last asks
    // for one character.
    ASSERT_TRUE(GetCharABCWidthsA(m.dc, 0x8ABF, 0x8ABF, &kanji)); // 漢 as a double-byte code
    // A full-width character is one em wide, here 200.
    EXPECT_EQ(kanji.abcA + static_cast<int>(kanji.abcB) + kanji.abcC, 200);
}

// Glyphs the layer would draw for a text.
std::vector<gdi::PlacedGlyph> placed(HFONT font, const std::u32string &text) {
    // Goes from handle to font record to realized font and lays the text out without a DC. A
    // handle not in the table, or a font that cannot be realized, gives an empty list, so callers
    // assert the size before indexing. The font stays the caller's.
    gdi::FontRecord *rec = gdi::fontTable().get(gdi::value(font));
    const gdi::RealizedFont *r = rec ? gdi::realizeFont(*rec) : nullptr;
    if (!r) return {};
    return gdi::layoutGlyphs(*r, text);
}

// Glyph numbers hb-shape picks for the text, with or without the vertical forms. The options strip
// names, positions and clusters so that the only digits left are glyph numbers. The text goes
// between single quotes in a shell command, so it must not contain one.
std::vector<unsigned> hbShapeGlyphs(const std::string &font, const std::string &utf8, bool vert) {
    std::string out = run(std::string("hb-shape ") + (vert ? "--features=+vert " : "") +
                          "--no-glyph-names --no-positions --no-clusters " + font + " '" + utf8 + "'");
    std::vector<unsigned> ids;
    unsigned v = 0;
    bool in = false;
    for (char c : out) {
        if (c >= '0' && c <= '9') {
            v = v * 10 + static_cast<unsigned>(c - '0');
            in = true;
        } else if (in) {
            // A number is stored at the first non-digit after it: "[12|7]" stores 12 at the bar
            // and 7 at the closing bracket.
            ids.push_back(v);
            v = 0;
            in = false;
        }
    }
    return ids;
}

TEST(VerticalFaces, UseVerticalFormsAsHarfBuzzSays) {
    // The shell prints a path or nothing, so empty output means the tool is absent and there is
    // nothing to compare with.
    if (run("command -v hb-shape").empty()) GTEST_SKIP() << "hb-shape (libharfbuzz-bin) not installed";
    const std::string file = "/usr/share/fonts/opentype/ipafont-mincho/ipam.ttf";
    // The same seven characters as the UTF-32 text below. Change both together, since the glyphs
    // are compared position by position.
    const std::string utf8 = "ー、。（」〜あ";
    const std::u32string text = U"ー、。（」〜あ";
    std::vector<unsigned> vertical = hbShapeGlyphs(file, utf8, true);
    std::vector<unsigned> plain = hbShapeGlyphs(file, utf8, false);
    ASSERT_EQ(vertical.size(), text.size());
    // A leading "@" asks for the vertical version of a face.
    HFONT at = CreateFontA(-100, 0, 0, 0, 400, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0, 0, 0, ("@" + MINCHO).c_str());
    HFONT flat = CreateFontA(-100, 0, 0, 0, 400, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0, 0, 0, MINCHO.c_str());
    std::vector<gdi::PlacedGlyph> v = placed(at, text), h = placed(flat, text);
    ASSERT_EQ(v.size(), text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Glyph numbers only mean something within one font file. They can be compared because the
        // Mincho name maps to the family whose file hb-shape was given.
        EXPECT_EQ(v[i].glyph, vertical[i]) << i;
        EXPECT_EQ(h[i].glyph, plain[i]) << i;
    }
    // Without this the test would also pass if the vertical feature changed nothing.
    EXPECT_NE(vertical[0], plain[0]); // the long-vowel mark has its own vertical form
    FontDc f(at);
    // The "@" survives the mapping to the installed family. The FontDc now owns the vertical font,
    // so only the flat one is deleted below.
    EXPECT_EQ(f.face(), "@IPAMincho");
    DeleteObject(flat);
}

TEST(VerticalFaces, TurnFullWidthGlyphsOnly) {
    HFONT at = CreateFontA(-100, 0, 0, 0, 400, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0, 0, 0, ("@" + MINCHO).c_str());
    std::vector<gdi::PlacedGlyph> g = placed(at, U"あ漢Ａ、A1ｱ");
    ASSERT_EQ(g.size(), 7u);
    // Width decides, not the kind of character: the full-width A is turned and the ASCII A is not,
    // and the half-width katakana stays upright in the line like the Latin letters.
    const bool turned[] = {true, true, true, true, false, false, false};
    for (size_t i = 0; i < g.size(); ++i) EXPECT_EQ(g[i].turned, turned[i]) << i;
    DeleteObject(at);
}

// An unreadable file gives an empty vector, which the caller checks for before parsing it.
std::vector<uint8_t> readFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// A table as the font file's directory places it.
std::vector<uint8_t> tableFromFile(const std::vector<uint8_t> &file, const char tag[4]) {
    // Font files are big-endian. The first byte is widened before the shift, because as a plain
    // int a value of 0x80 or more shifted by 24 would not fit.
    auto be32 = [&](size_t at) {
        return static_cast<uint32_t>(file[at]) << 24 | file[at + 1] << 16 | file[at + 2] << 8 | file[at + 3];
    };
    const size_t count = static_cast<size_t>(file[4]) << 8 | file[5];
    for (size_t i = 0; i < count; ++i) {
        // A 12-byte header is followed by 16-byte records: tag, checksum, offset at 8 and length
        // at 12. The second record thus starts at 28, with its offset at 36 and its length at 40.
        const size_t rec = 12 + 16 * i;
        if (std::equal(tag, tag + 4, file.begin() + static_cast<long>(rec)))
            return std::vector<uint8_t>(file.begin() + be32(rec + 8),
                                        file.begin() + be32(rec + 8) + be32(rec + 12));
    }
    return {};
}

TEST(FontData, TablesAreTheBytesOfTheFontFile) {
    const std::vector<uint8_t> file = readFile("/usr/share/fonts/opentype/ipafont-mincho/ipam.ttf");
    ASSERT_FALSE(file.empty());
    FontDc f(-50, 0, MINCHO);
    for (const char *tag : {"head", "cmap", "OS/2", "hhea", "name"}) {
        std::vector<uint8_t> expect = tableFromFile(file, tag);
        ASSERT_FALSE(expect.empty()) << tag;
        const DWORD t = makeTableTag(tag[0], tag[1], tag[2], tag[3]);
        // A null buffer asks for the table's size only.
        ASSERT_EQ(GetFontData(f.dc, t, 0, nullptr, 0), expect.size()) << tag;
        std::vector<uint8_t> got(expect.size());
        ASSERT_EQ(GetFontData(f.dc, t, 0, got.data(), static_cast<DWORD>(got.size())), expect.size());
        EXPECT_EQ(got, expect) << tag;
        // From an offset, cut to the buffer.
        std::vector<uint8_t> part(8);
        // Bytes 4 to 11 of the table; the return value is the number of bytes copied.
        ASSERT_EQ(GetFontData(f.dc, t, 4, part.data(), 8), 8u);
        EXPECT_TRUE(std::equal(part.begin(), part.end(), expect.begin() + 4)) << tag;
    }
    // Tag 0 stands for the whole font file instead of one table.
    EXPECT_EQ(GetFontData(f.dc, 0, 0, nullptr, 0), file.size());
    std::vector<uint8_t> whole(file.size());
    ASSERT_EQ(GetFontData(f.dc, 0, 0, whole.data(), static_cast<DWORD>(whole.size())), file.size());
    EXPECT_EQ(whole, file);
    // Failure is 0xFFFFFFFF, not 0. The next line expects the same for an offset past the end of a
    // table that does exist.
    EXPECT_EQ(GetFontData(f.dc, makeTableTag('Z', 'Z', 'Z', 'Z'), 0, nullptr, 0), 0xFFFFFFFFu);
    EXPECT_EQ(GetFontData(f.dc, makeTableTag('h', 'e', 'a', 'd'), 100000, nullptr, 0), 0xFFFFFFFFu);
}

TEST(FontData, OutlineMetricsDescribeTheFace) {
    // An em height equal to the face's em square makes one pixel one font unit, so the metrics can
    // be checked without scaling.
    FontDc f(-2048, 0, MINCHO);
    // The size includes the name strings placed after the structure, so it must be larger than the
    // structure alone.
    UINT need = GetOutlineTextMetricsA(f.dc, 0, nullptr);
    ASSERT_GT(need, sizeof(OUTLINETEXTMETRICA));
    std::vector<uint8_t> buf(need);
    auto *otm = reinterpret_cast<OUTLINETEXTMETRICA *>(buf.data());
    // One byte short must fail outright rather than fill in part of the data.
    EXPECT_EQ(GetOutlineTextMetricsA(f.dc, need - 1, otm), 0u);
    ASSERT_EQ(GetOutlineTextMetricsA(f.dc, need, otm), need);
    EXPECT_EQ(otm->otmEMSquare, 2048u);
    EXPECT_EQ(otm->otmTextMetrics.tmHeight, 2048);
    // The field is typed as a pointer but holds a byte offset from the start of the structure, so
    // it is added to the buffer's address.
    EXPECT_STREQ(reinterpret_cast<const char *>(buf.data()) + reinterpret_cast<uintptr_t>(otm->otmpFamilyName),
                 "IPAMincho");
    EXPECT_GT(otm->otmsCapEmHeight, 0u);
}

} // namespace

namespace {

TEST(FontFaces, GetObjectGivesTheLogicalFont) {
    // The object keeps the request as it was made, before any mapping: the name comes back as
    // "Arial", where GetTextFaceA would report the installed family.
    HFONT f = CreateFontA(-33, 7, 450, 450, FW_BOLD, 1, 0, 0, SHIFTJIS_CHARSET, 0, 0, 0, FF_ROMAN, "Arial");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(GetObjectA(f, 0, nullptr), static_cast<int>(sizeof(LOGFONTA)));
    LOGFONTA lf{};
    // A buffer too small for the structure gets 0, not a partial copy.
    EXPECT_EQ(GetObjectA(f, sizeof lf - 1, &lf), 0);
    ASSERT_EQ(GetObjectA(f, sizeof lf, &lf), static_cast<int>(sizeof lf));
    EXPECT_EQ(lf.lfHeight, -33);
    EXPECT_EQ(lf.lfWidth, 7);
    EXPECT_EQ(lf.lfEscapement, 450);
    EXPECT_EQ(lf.lfWeight, FW_BOLD);
    EXPECT_EQ(lf.lfItalic, 1);
    EXPECT_EQ(lf.lfCharSet, SHIFTJIS_CHARSET);
    EXPECT_STREQ(lf.lfFaceName, "Arial");
    EXPECT_EQ(GetObjectType(f), OBJ_FONT);
    DeleteObject(f);
    // Once deleted, the handle no longer leads to a font.
    EXPECT_EQ(GetObjectA(f, sizeof lf, &lf), 0);
    // Face names longer than the structure holds are cut, never overrun.
    HFONT longName = CreateFontA(-10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, std::string(100, 'x').c_str());
    ASSERT_EQ(GetObjectA(longName, sizeof lf, &lf), static_cast<int>(sizeof lf));
    // One place is kept for the NUL, so of 100 characters LF_FACESIZE - 1 remain.
    EXPECT_EQ(std::string(lf.lfFaceName), std::string(LF_FACESIZE - 1, 'x'));
    DeleteObject(longName);
}

} // namespace

namespace {

TEST(FontFaces, MissingCharactersFallBackExceptPrivateUse) {
    HFONT arial = CreateFontA(-100, 0, 0, 0, 400, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
    std::vector<gdi::PlacedGlyph> g = placed(arial, U"A\u6F22\uE000");
    ASSERT_EQ(g.size(), 3u);
    EXPECT_EQ(g[0].face->family, "Liberation Sans");
    EXPECT_EQ(g[1].face->family, "IPAGothic"); // a kanji the face lacks
    // Glyph 0 is the font's missing-character glyph, so any other number means the fallback face
    // really has the kanji.
    EXPECT_NE(g[1].glyph, 0u);
    EXPECT_EQ(g[1].advance, 100);
    EXPECT_EQ(g[2].face->family, "Liberation Sans"); // private use: no substitute
    EXPECT_EQ(g[2].glyph, 0u);
    // Many missing characters measure quickly (the fallback is looked up once).
    FontDc f(arial);
    std::string many;
    for (int i = 0; i < 2000; ++i) many += cp932Of(u"漢");
    SIZE sz{};
    ASSERT_TRUE(GetTextExtentPoint32A(f.dc, many.data(), static_cast<int>(many.size()), &sz));
    // Each kanji advances one em of 100, giving 200000, which is also beyond 16 bits.
    EXPECT_EQ(sz.cx, 100 * 2000);
}

// A character from another face keeps the line's bold and italic: the
// other face's own bold or italic design where it has one, else its regular
// one made bold and slanted.
TEST(FontFaces, FallbackGlyphsKeepTheLinesStyles) {
    struct Case {
        const char *face;
        int weight, italic;
        char32_t c;
        const char *family;
        // Where a style is asked for, either the design flag or the matching synthetic flag is
        // true, never both, or the glyph would be emboldened or slanted twice. Where it is not
        // asked for, both are false.
        bool faceBold, faceItalic;   // the fallback face's own design
        bool synthBold, synthItalic; // what is drawn onto it
    } cases[] = {
        {"Arial", 700, 0, U'\u8ACB', "IPAGothic", false, false, true, false},
        {"Arial", 400, 1, U'\u8ACB', "IPAGothic", false, false, false, true},
        {"Times New Roman", 700, 1, U'\u8ACB', "IPAMincho", false, false, true, true},
        {"Century", 700, 0, U'\uFF76', "IPAMincho", false, false, true, false},
        {"Arial", 700, 1, U'\u0531', "DejaVu Sans", true, true, false, false},
        // The bold oblique design has no Arabic: the regular one, made so.
        {"Arial", 700, 1, U'\u0645', "DejaVu Sans", false, false, true, true},
        {"Arial", 400, 0, U'\u8ACB', "IPAGothic", false, false, false, false},
    };
    for (const Case &c : cases) {
        HFONT font = CreateFontA(-100, 0, 0, 0, c.weight, c.italic, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, c.face);
        const std::vector<gdi::PlacedGlyph> g = placed(font, std::u32string(1, c.c));
        ASSERT_EQ(g.size(), 1u);
        // Adds the face and style to any failure below, since the checks do not say which row they
        // came from.
        SCOPED_TRACE(std::string(c.face) + " " + std::to_string(c.weight) + (c.italic ? " italic" : ""));
        EXPECT_EQ(g[0].face->family, c.family);
        EXPECT_NE(g[0].glyph, 0u);
        EXPECT_EQ(g[0].face->bold, c.faceBold);
        EXPECT_EQ(g[0].face->italic, c.faceItalic);
        EXPECT_EQ(g[0].synthBold, c.synthBold);
        EXPECT_EQ(g[0].synthItalic, c.synthItalic);
        DeleteObject(font);
    }
}

} // namespace
