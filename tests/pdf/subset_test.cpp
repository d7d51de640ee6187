// Faces embedded as TrueType subsets: pdffonts lists them, pdftotext reads
// their text back, every font file loads in FreeType with the source face's
// glyphs and passes ots-sanitize and fontTools, and poppler and Ghostscript
// draw the same pages.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_FONT_FORMATS_H

#include <algorithm>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kbrapi101.h"
#include "pdf/pdf_document.h"
#include "pdf/pdf_sfnt.h"
#include "pdf/pdf_subset_objects.h"
#include "pdf/pdf_truetype.h"
#include "pdf_test_util.h"
#include "platform/gdi_font.h"
#include "platform/win.h"
#include "support/job_devices_fixture.h"

namespace {

using pdftest::run;

// Face names go to the API as code page 932 bytes. Written as escapes, they do not depend on the
// encoding this source is saved in. The installed face that answers to this name is IPAGothic,
// which is why the font lists below show that name.
const char *const kGothic = "\x82\x6c\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4e"; // ＭＳ ゴシック
// The leading @ asks for the vertical variant of the face, as in GDI. No test registers this name,
// yet the face is expected to be embedded wherever it is selected.
const char *const kVerticalMincho = "@\x82\x6c\x82\x72 \x96\xbe\x92\xa9";        // @ＭＳ 明朝
// Registered with a document it is embedded as quadratic TrueType glyphs. Selected without being
// registered it is written as the standard font Helvetica, whose widths it has.
const char *const kCffFace = "Nimbus Sans"; // outlines in CFF: no glyf, loca, cvt ...
// TrueType outlines without the hinting programs (fpgm, prep) a subset carries.
const char *const kUnembeddableFace = "DejaVu Math TeX Gyre";

// Makes one shell argument of a path or password. Nothing is escaped, so the text itself must hold
// no single quote.
std::string quoted(const std::string &text) { return "'" + text + "'"; }

// Owns a memory device context for the length of a test. A copy would delete the same context a
// second time, so the helpers take it by reference.
struct MeasuringDc {
    win::HDC dc = win::CreateCompatibleDC(nullptr);
    ~MeasuringDc() { win::DeleteDC(dc); }
    // The context's handle as decimal digits, because document properties are set as strings.
    // startDocument passes it before it names a face.
    std::string handleText() const { return std::to_string(reinterpret_cast<uintptr_t>(dc)); }
};

// ---- the source face, as the font layer reads it ----

// The whole font file of a face, and FreeType's reading of it.
class SourceFace {
public:
    // `style` (pdf::kStyleBold, pdf::kStyleItalic) asks for the face's bold
    // or italic design.
    SourceFace(win::HDC dc, const char *face, int32_t style = 0) {
        // The height of 100 has no bearing on the result: GetFontData hands out the bytes of the
        // font file, not glyphs at a size. Weight and slant do matter, since they decide which
        // design's file is selected.
        win::HFONT font =
            win::CreateFontA(100, 0, 0, 0, (style & pdf::kStyleBold) ? win::FW_BOLD : win::FW_NORMAL,
                             (style & pdf::kStyleItalic) ? 1 : 0, 0, 0, win::DEFAULT_CHARSET, 0, 0, 0, 0, face);
        win::HGDIOBJ previous = win::SelectObject(dc, font);
        // Table 0 at offset 0 means the whole file, and a null buffer asks only for its length.
        // The error value is the largest DWORD, so without the test below a failure would be taken
        // for a length of about 4 GB.
        const win::DWORD size = win::GetFontData(dc, 0, 0, nullptr, 0);
        if (size != static_cast<win::DWORD>(win::GDI_ERROR) && size > 0) {
            bytes_.resize(size);
            win::GetFontData(dc, 0, 0, bytes_.data(), size);
        }
        // The earlier object goes back into the context first, because GDI does not delete a font
        // that is still selected.
        win::SelectObject(dc, previous);
        win::DeleteObject(font);
        FT_Init_FreeType(&library_);
        // FreeType reads from the caller's buffer and keeps no copy, so bytes_ must stay unchanged
        // while face_ is open. With no font data face_ stays null, and checkEverySubset asserts on
        // that before it uses the face.
        if (!bytes_.empty())
            FT_New_Memory_Face(library_, reinterpret_cast<const FT_Byte *>(bytes_.data()),
                               static_cast<FT_Long>(bytes_.size()), 0, &face_);
    }
    // The face is closed before its library. bytes_, which the face reads from, is a member and so
    // is freed only after this body has run.
    ~SourceFace() {
        if (face_) FT_Done_Face(face_);
        FT_Done_FreeType(library_);
    }
    FT_Face face() const { return face_; }
    // checkFontFile opens the subset's font in this same library, so the SourceFace has to outlive
    // that use.
    FT_Library library() const { return library_; }

private:
    std::string bytes_;
    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
};

// A copy of a glyph's outline. FreeType keeps a single glyph slot for each face and overwrites it
// on the next load, so pointers into the slot would not last.
struct Outline {
    std::vector<FT_Vector> points;
    std::vector<char> tags;
    std::vector<short> contours;
    FT_Pos advance = 0;
};

// The unscaled outline of a glyph, composites resolved into their parts.
bool loadOutline(FT_Face face, FT_UInt glyph, Outline &out) {
    // Without scaling the coordinates are the integers stored in the font, so two faces can be
    // compared exactly whatever pixel size is set on either. On failure `out` is left as it was.
    if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0) return false;
    const FT_Outline &o = face->glyph->outline;
    out.points.assign(o.points, o.points + o.n_points);
    out.tags.assign(o.tags, o.tags + o.n_points);
    out.contours.assign(o.contours, o.contours + o.n_contours);
    out.advance = face->glyph->metrics.horiAdvance;
    return true;
}

// The outline's box, in font units.
FT_BBox boxOf(const Outline &o) {
    FT_BBox b{0, 0, 0, 0};
    for (size_t i = 0; i < o.points.size(); ++i) {
        const FT_Vector &p = o.points[i];
        // The first point starts the box, so the origin is not drawn into it by accident. A glyph
        // without points, such as a space, keeps the all-zero box. Off-curve points count too, so
        // this is the box of the control points and can be larger than the visible shape.
        if (i == 0) b = {p.x, p.y, p.x, p.y};
        b.xMin = std::min(b.xMin, p.x);
        b.yMin = std::min(b.yMin, p.y);
        b.xMax = std::max(b.xMax, p.x);
        b.yMax = std::max(b.yMax, p.y);
    }
    return b;
}

// A glyph made from cubic outlines: its advance, and its control points'
// box within `tolerance` font units of the cubic one's.
bool sameShape(const Outline &a, const Outline &b, FT_Pos tolerance) {
    // Turning cubic curves into quadratic ones changes the number of points and their tags, so
    // those are not compared. Advance and contour count must match exactly, and each side of the
    // box may differ by the tolerance: a face of 1000 units per em is allowed 10 units.
    const FT_BBox x = boxOf(a), y = boxOf(b);
    return a.advance == b.advance && std::abs(x.xMin - y.xMin) <= tolerance &&
           std::abs(x.yMin - y.yMin) <= tolerance && std::abs(x.xMax - y.xMax) <= tolerance &&
           std::abs(x.yMax - y.yMax) <= tolerance && a.contours.size() == b.contours.size();
}

// For TrueType sources, where the glyph must come through point for point. The tags tell on-curve
// from off-curve points, so equal coordinates with other tags would still be a different shape.
// The sizes are compared first, which keeps the loop below inside both vectors.
bool sameOutline(const Outline &a, const Outline &b) {
    if (a.points.size() != b.points.size() || a.tags != b.tags || a.contours != b.contours ||
        a.advance != b.advance)
        return false;
    for (size_t i = 0; i < a.points.size(); ++i)
        if (a.points[i].x != b.points[i].x || a.points[i].y != b.points[i].y) return false;
    return true;
}

char32_t codePoint(const pdf::SubsetChar &c) {
    // A partner of 0 marks a character of a single UTF-16 unit. For the pair D840 DC0B the high
    // unit gives 0x40 << 10 = 0x10000 and the low unit 0x0B, so the sum is 0x10000 + 0x10000 +
    // 0x0B = U+2000B.
    return c.partner ? 0x10000 + ((char32_t(c.unit) - 0xD800) << 10) + (c.partner - 0xDC00) : c.unit;
}

// Run with the font's path and its number of characters. Touching every table makes fontTools
// parse it, and the sum over the padded file must be the constant that a correct checksum
// adjustment in `head` produces. The character map must be exactly codes 0x28 onwards to glyphs 1
// onwards: ten characters give 0x28 to 0x31 for glyphs 1 to 10. Glyphs beyond those, the parts of
// composites, must have no code. A failed assert ends the script with a nonzero status.
const char *const kFontToolsCheck = R"(
import struct, sys
from fontTools.ttLib import TTFont
path, count = sys.argv[1], int(sys.argv[2])
font = TTFont(path, checkChecksums=2)
for tag in font.keys():
    font[tag]
data = open(path, 'rb').read()
data += b'\0' * (-len(data) % 4)
total = sum(struct.unpack('>%dI' % (len(data) // 4), data)) & 0xFFFFFFFF
assert total == 0xB1B0AFBA, 'whole-font checksum %08X' % total
order = font.getGlyphOrder()
cmap = font.getBestCmap()
expected = {0x28 + k: order[k + 1] for k in range(count)}
assert cmap == expected, (cmap, expected)
glyf = font['glyf']
for name in order:
    glyf[name].getCoordinates(glyf)
assert font['maxp'].numGlyphs == len(order) == font['hhea'].numberOfHMetrics
print('ok')
)";

// One extracted font file against its subset's characters and the source.
void checkFontFile(const std::string &file, const std::string &name, const std::vector<pdf::SubsetChar> &chars,
                   const SourceFace &source) {
    SCOPED_TRACE(name);
    // A fatal assertion here leaves only this function, so checkEverySubset still goes on to the
    // remaining subsets.
    ASSERT_FALSE(file.empty());
    const std::string path = pdftest::tempPath(name + ".ttf");
    pdftest::writeBytes(path, file);

    FT_Face subset = nullptr;
    ASSERT_EQ(FT_New_Memory_Face(source.library(), reinterpret_cast<const FT_Byte *>(file.data()),
                                 static_cast<FT_Long>(file.size()), 0, &subset),
              0);
    // One more than the characters because glyph 0 belongs to none of them. The count may be
    // higher still, since composite glyphs bring in their parts as extra glyphs.
    EXPECT_GE(subset->num_glyphs, static_cast<FT_Long>(chars.size()) + 1);
    // The hinted loads below need a pixel size. They run the hinting programs the subset carries,
    // so damage to those shows up here even where the unscaled outlines are sound.
    ASSERT_EQ(FT_Set_Pixel_Sizes(subset, 0, 48), 0);
    for (FT_Long g = 0; g < subset->num_glyphs; ++g) {
        EXPECT_EQ(FT_Load_Glyph(subset, static_cast<FT_UInt>(g), FT_LOAD_DEFAULT), 0) << "hinted glyph " << g;
        EXPECT_EQ(FT_Load_Glyph(subset, static_cast<FT_UInt>(g), FT_LOAD_NO_SCALE), 0) << "glyph " << g;
    }
    for (size_t k = 0; k < chars.size(); ++k) {
        // Character k of the subset has code 0x28 + k and glyph k + 1. The fourth character, k =
        // 3, is code 0x2B and glyph 4. The same glyph is then looked up in the source face by its
        // Unicode value, so a wrong mapping shows as a different outline.
        const FT_UInt glyph = FT_Get_Char_Index(subset, 0x28 + static_cast<FT_ULong>(k));
        EXPECT_EQ(glyph, k + 1) << "code " << 0x28 + k;
        Outline mine, theirs;
        ASSERT_TRUE(loadOutline(subset, glyph, mine));
        ASSERT_TRUE(loadOutline(source.face(), FT_Get_Char_Index(source.face(), codePoint(chars[k])), theirs));
        // Outlines in CFF come as quadratic curves of the same shapes.
        if (std::string_view(FT_Get_Font_Format(source.face())) == "CFF")
            EXPECT_TRUE(sameShape(mine, theirs, source.face()->units_per_EM / 100))
                << "U+" << std::hex << uint32_t(codePoint(chars[k]));
        else EXPECT_TRUE(sameOutline(mine, theirs)) << "U+" << std::hex << uint32_t(codePoint(chars[k]));
    }
    FT_Done_Face(subset);

    // The sanitizer is the kind of check browsers apply to web fonts. Its rewritten copy goes
    // beside the input, and only the exit status and messages matter here.
    pdftest::CommandResult ots = run("ots-sanitize " + quoted(path) + " " + quoted(path + ".ots"));
    EXPECT_EQ(ots.status, 0) << ots.out << ots.err;
    const std::string script = pdftest::tempPath("fonttools_check.py");
    pdftest::writeBytes(script, kFontToolsCheck);
    pdftest::CommandResult tools =
        run("/usr/bin/python3 " + quoted(script) + " " + quoted(path) + " " + std::to_string(chars.size()));
    EXPECT_EQ(tools.status, 0) << tools.out << tools.err;
    // The script prints this only after its last assertion. Comparing the whole output also
    // catches anything else printed to it.
    EXPECT_EQ(tools.out, "ok\n") << tools.err;
}

// ---- documents ----

void showW(PdfDocument *d, int32_t x, int32_t y, std::u16string_view text, int32_t step) {
    for (size_t i = 0; i < text.size(); ++i) {
        int16_t handed = 0;
        EXPECT_EQ(pdfShowCharW(d, x, y, text.data() + i, 1, &handed), 0) << "unit " << i;
        // A high surrogate is handed over with a count of 1, like any other unit. The loop then
        // skips its partner, so a pair makes one call and one step across the page.
        if (text[i] >= 0xD800 && text[i] < 0xDC00) ++i;
        x += step;
    }
}

void showA(PdfDocument *d, int32_t x, int32_t y, const char *text, int32_t step) {
    for (size_t i = 0; text[i];) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // Lead bytes of code page 932 lie in 81 to 9F and E0 to FC. The bytes between, A1 to DF,
        // are half-width katakana of one byte. So 90 BF goes out as one character of two bytes. A
        // lead byte right before the terminator counts as a single byte, which keeps `i` from
        // stepping over the end of the string.
        const int32_t n = ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) && text[i + 1] ? 2 : 1;
        int16_t handed = 0;
        EXPECT_EQ(pdfShowCharA(d, x, y, text + i, n, &handed), 0) << "byte " << i;
        x += step;
        i += static_cast<size_t>(n);
    }
}

// Returns a document with its first page open for drawing. The order matters: password and faces
// are set before the start, and the caller ends with finish and destroyPdfDocument. A face that is
// refused fails the test here, so tests that expect a refusal build their document themselves.
PdfDocument *startDocument(const MeasuringDc &m, const std::vector<std::string> &embedded,
                           const std::string &user = "") {
    PdfDocument *d = nullptr;
    createPdfDocument(&d);
    pdfSetPageGeometry(d, 595, 842, 0, 0, 595, 842);
    if (!user.empty()) pdfSetProperty(d, 21, user.c_str());
    for (const std::string &face : embedded) {
        // The context has to be known before a face is named, because property 29 answers at once
        // whether the face can be embedded.
        pdfSetProperty(d, 30, m.handleText().c_str());
        EXPECT_EQ(pdfSetProperty(d, 29, face.c_str()), 0) << face;
    }
    pdfStartDocument(d, nullptr);
    pdfNewPage(d);
    pdfBeginPageContent(d);
    pdfSetFillKind(d, 1);
    return d;
}

// Closes what startDocument opened, innermost first, and saves the bytes. The document itself is
// not destroyed, because checkEverySubset and many expectations still read its faces and subsets
// afterwards.
std::string finish(PdfDocument *d, const std::string &name) {
    pdfEndPageContent(d);
    pdfEndPage(d);
    pdfFinishDocument(d);
    const std::string path = pdftest::tempPath(name + ".pdf");
    pdftest::writeBytes(path, pdftest::fileBytes(d));
    return path;
}

// Two independent readers go over the file. qpdf checks its structure, and Ghostscript interprets
// every page on a device that draws nothing. Ghostscript runs quietly, so any output at all is a
// complaint, even when its exit status is 0.
void expectCleanFile(const std::string &path, const std::string &password = "") {
    pdftest::CommandResult check = run("qpdf --check --password=" + quoted(password) + " " + quoted(path));
    EXPECT_EQ(check.status, 0) << check.out << check.err;
    EXPECT_EQ(check.out.find("WARNING"), std::string::npos) << check.out;
    pdftest::CommandResult gs = run("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=nullpage -sPDFPassword=" +
                                    quoted(password) + " " + quoted(path));
    EXPECT_EQ(gs.status, 0);
    EXPECT_EQ(gs.out + gs.err, "");
}

struct FontRow {
    std::string name, type, embedded, unicode;
    int object = 0;
};

std::vector<FontRow> listFonts(const std::string &path, const std::string &password = "") {
    pdftest::CommandResult r = run("pdffonts -upw " + quoted(password) + " " + quoted(path));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::vector<FontRow> rows;
    for (const std::string &line : pdftest::tableRows(r.out)) {
        std::istringstream fields(line);
        std::vector<std::string> words;
        for (std::string w; fields >> w;) words.push_back(w);
        // The shortest complete row has eight words: name, type, encoding, three yes/no columns,
        // and the object's number and generation.
        if (words.size() < 8) continue;
        // The type can be one word or several, so the other columns are counted from the end of
        // the row. In "Helvetica Type 1 WinAnsi no no no 12 0" there are 9 words: word 4 is the
        // embedded column, word 6 the Unicode column and word 7 the object number.
        const size_t n = words.size();
        FontRow row;
        row.name = words[0];
        row.embedded = words[n - 5];
        row.unicode = words[n - 3];
        row.object = std::stoi(words[n - 2]);
        // Everything between the name and the encoding belongs to the type. In a row of 9 words
        // these are words 1 and 2, joined to "Type 1".
        for (size_t i = 1; i + 6 < n; ++i) row.type += (i > 1 ? " " : "") + words[i];
        rows.push_back(row);
    }
    return rows;
}

std::string pageText(const std::string &path, const std::string &password = "") {
    pdftest::CommandResult r = run("pdftotext -enc UTF-8 -upw " + quoted(password) + " " + quoted(path) + " -");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // The tests place each character by itself with wide steps, so pdftotext may take a gap for a
    // space or a new line. Blanks are dropped for that reason, and the expected texts are written
    // without them: "Plain 123" is compared as "Plain123".
    std::string letters;
    for (char c : r.out)
        if (c != ' ' && c != '\n' && c != '\f') letters.push_back(c);
    return letters;
}

// Every subset of every face: its font file checked against the source face.
void checkEverySubset(PdfDocument *d, const std::string &path, const MeasuringDc &m,
                      const std::string &password = "") {
    // Reads the subsets out of the document, so it has to run after finish has written the file
    // and before the document is started again or destroyed.
    for (int32_t i = 0; i < d->faceCount(); ++i) {
        const pdf::EmbeddedFace &face = d->face(i);
        const SourceFace source(m.dc, face.faceName.c_str(), face.style);
        ASSERT_NE(source.face(), nullptr) << face.faceName;
        for (size_t s = 0; s < face.subsets.size(); ++s) {
            const pdf::TrueTypeSubset &subset = face.subsets[s];
            // A subset's objects are numbered in a row from its font dictionary, and the font file
            // is the fourth of them. A subset at object 7 has its file in object 10. qpdf undoes
            // the stream's filters, and its encryption if there is any, and prints the font's
            // bytes.
            const std::string file = run("qpdf --show-object=" + std::to_string(subset.objectNumber + 3) +
                                         " --filtered-stream-data --password=" + quoted(password) + " " +
                                         quoted(path))
                                         .out;
            checkFontFile(file,
                          path.substr(path.rfind('/') + 1) + "-" + std::to_string(i) + "-" + std::to_string(s),
                          subset.chars, source);
        }
    }
}

TEST(PdfSubsets, RegisteredFacesAreEmbeddedAsSubsetsOfTenCharacters) {
    MeasuringDc m;
    PdfDocument *d = startDocument(m, {"Arial", kGothic});
    ASSERT_EQ(d->faceCount(), 2);
    ASSERT_EQ(pdfSetFont(d, m.dc, "Arial", 240, 0, 0, 100, 0), 0);
    EXPECT_EQ(pdfIsFontEmbedded(d), 1);
    // Composite glyphs (é, Ä) come with their parts.
    showW(d, 40, 80, u"Invoice total: \u00e9\u00c4 1234567890", 28);
    ASSERT_EQ(pdfSetFont(d, m.dc, kGothic, 240, 0, 0, 100, 0), 0);
    showA(d, 40, 200, "\x90\xbf\x8b\x81\x8f\x91 \x8d\x87\x8c\x76", 48);                   // 請求書 合計
    showW(d, 40, 300, u"\u682a\u5f0f\u4f1a\u793e\u3068\u6771\u4eac\u90fd\U0002000B", 48); // 株式会社と東京都𠀋
    const std::string path = finish(d, "subsets-registered");
    expectCleanFile(path);

    const pdf::EmbeddedFace &arial = d->face(0), &gothic = d->face(1);
    // "Invoice total: éÄ 1234567890" has 21 distinct characters besides the space.
    EXPECT_EQ(arial.subsets.size(), 3u);
    // The two texts have 5 and 9 different characters. With the space that each first subset
    // begins with, that makes 15, so one subset of ten and one of five.
    EXPECT_EQ(gothic.subsets.size(), 2u);
    for (const pdf::EmbeddedFace *face : {&arial, &gothic})
        for (const pdf::TrueTypeSubset &subset : face->subsets) EXPECT_LE(subset.chars.size(), 10u);

    std::vector<FontRow> fonts = listFonts(path);
    ASSERT_EQ(fonts.size(), arial.subsets.size() + gothic.subsets.size());
    for (const FontRow &row : fonts) {
        EXPECT_EQ(row.type, "TrueType") << row.name;
        EXPECT_EQ(row.embedded, "yes") << row.name;
        EXPECT_EQ(row.unicode, "yes") << row.name;
    }
    // The names are those of the installed faces that stand in for the requested ones. They carry
    // no subset prefix, and the rows come in the order of the faces.
    EXPECT_EQ(fonts[0].name, "LiberationSans");
    EXPECT_EQ(fonts.back().name, "IPAGothic");
    EXPECT_EQ(pageText(path), "Invoicetotal:\u00e9\u00c41234567890\u8acb\u6c42\u66f8\u5408\u8a08"
                              "\u682a\u5f0f\u4f1a\u793e\u3068\u6771\u4eac\u90fd\U0002000b");
    checkEverySubset(d, path, m);
    destroyPdfDocument(d);
}

} // namespace

namespace {

// The extremes start inside out, so the first ink dot sets all four. With no ink, count stays 0
// and the sides mean nothing. right and bottom are the last inked column and row, not one past
// them.
struct Ink {
    int count = 0, left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
};

Ink inkIn(const pdftest::Raster &r, int x0, int y0, int x1, int y1) {
    Ink ink;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            if (r.grey(x, y) >= 128) continue;
            ++ink.count;
            ink.left = std::min(ink.left, x);
            ink.right = std::max(ink.right, x);
            ink.top = std::min(ink.top, y);
            ink.bottom = std::max(ink.bottom, y);
        }
    return ink;
}

// Reads a binary PPM with 8-bit samples. For any other header the raster comes back unfilled, and
// the size comparison with poppler's page then fails instead of comparing rubbish.
pdftest::Raster readPpm(const std::string &path) {
    pdftest::Raster raster;
    const std::string data = run("cat " + quoted(path)).out;
    std::istringstream in(data);
    // The header's words, with any comment lines left out.
    std::vector<std::string> words;
    while (words.size() < 4 && in) {
        in >> std::ws;
        // Ghostscript may write a comment line into the header. Read as words it would be taken
        // for the width and height.
        if (in.peek() == '#') {
            std::string comment;
            std::getline(in, comment);
            continue;
        }
        std::string word;
        in >> word;
        words.push_back(word);
    }
    // Exactly one whitespace byte separates the header from the samples. Skipping all whitespace
    // here would also swallow a first sample that happens to have the value of a blank.
    in.get();
    if (words.size() < 4 || words[0] != "P6" || words[3] != "255") return raster;
    raster.width = std::stoi(words[1]);
    raster.height = std::stoi(words[2]);
    raster.rgb.resize(static_cast<size_t>(raster.width) * raster.height * 3);
    in.read(reinterpret_cast<char *>(raster.rgb.data()), static_cast<std::streamsize>(raster.rgb.size()));
    return raster;
}

// Each character in its own cell, drawn by poppler and by Ghostscript.
TEST(PdfSubsets, PopplerAndGhostscriptDrawTheSameGlyphs) {
    MeasuringDc m;
    PdfDocument *d = startDocument(m, {"Times New Roman", kGothic});
    const std::u16string latin = u"Rg&\u00e9Qy5@\u00c5W%";
    const std::u16string japanese = u"\u9f8d\u4e00\u3042\u30ab\u8a9e\u99c5\u5e73\u6210\u5f0f\u9593\u7e26";
    constexpr int32_t kCell = 100; // device units, 50 pt
    ASSERT_EQ(pdfSetFont(d, m.dc, "Times New Roman", 360, 0, 0, 100, 0), 0);
    // Ten cells to a row. Character 10 starts the second row at x = 20, y = 140. The step is 0
    // because each call shows a single character.
    for (size_t i = 0; i < latin.size(); ++i)
        showW(d, 20 + kCell * int32_t(i % 10), 40 + kCell * int32_t(i / 10), latin.substr(i, 1), 0);
    ASSERT_EQ(pdfSetFont(d, m.dc, kGothic, 360, 0, 0, 100, 0), 0);
    for (size_t i = 0; i < japanese.size(); ++i)
        showW(d, 20 + kCell * int32_t(i % 10), 300 + kCell * int32_t(i / 10), japanese.substr(i, 1), 0);
    const std::string path = finish(d, "subsets-rendered");
    expectCleanFile(path);
    // Eleven different characters and the leading space make 12, so each face needs a second
    // subset, and the drawing covers glyphs from both.
    EXPECT_EQ(d->face(0).subsets.size(), 2u);
    EXPECT_EQ(d->face(1).subsets.size(), 2u);
    checkEverySubset(d, path, m);
    destroyPdfDocument(d);

    // A cell of 100 device units is 50 points, which is 100 dots at 144 dpi. One device unit is
    // therefore one dot, and the positions used for drawing serve unchanged as raster coordinates
    // below.
    const pdftest::Raster poppler = pdftest::render(path);
    const std::string gsPath = path + ".gs.ppm";
    // One alpha bit turns smoothing off for text and graphics, so the dots are plain black or
    // white and the ink count does not hang on grey edges.
    pdftest::CommandResult gs = run("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=ppmraw -r144 -dTextAlphaBits=1 "
                                    "-dGraphicsAlphaBits=1 -dFirstPage=1 -dLastPage=1 -sOutputFile=" +
                                    quoted(gsPath) + " " + quoted(path));
    ASSERT_EQ(gs.status, 0) << gs.err;
    EXPECT_EQ(gs.out + gs.err, "");
    const pdftest::Raster ghost = readPpm(gsPath);
    ASSERT_EQ(ghost.width, poppler.width);
    ASSERT_EQ(ghost.height, poppler.height);
    // The window of a cell begins 20 dots above the drawing position. Latin character 10, drawn at
    // (20, 140), is looked for in columns 20 to 119 and rows 120 to 219.
    const auto compare = [&](size_t count, int32_t top, const char *what) {
        for (size_t i = 0; i < count; ++i) {
            const int x0 = 20 + kCell * int(i % 10), y0 = top + kCell * int(i / 10);
            const Ink a = inkIn(poppler, x0, y0 - 20, x0 + kCell, y0 + kCell - 20);
            const Ink b = inkIn(ghost, x0, y0 - 20, x0 + kCell, y0 + kCell - 20);
            EXPECT_GT(a.count, 150) << what << " " << i; // a glyph, not an empty box
            // The two renderers fill edge dots differently, so the counts may differ by an eighth
            // plus 20 dots: with 400 dots in one, 70 either way. The four sides are held to 3
            // dots.
            EXPECT_NEAR(b.count, a.count, a.count / 8 + 20) << what << " " << i;
            EXPECT_NEAR(b.left, a.left, 3) << what << " " << i;
            EXPECT_NEAR(b.right, a.right, 3) << what << " " << i;
            EXPECT_NEAR(b.top, a.top, 3) << what << " " << i;
            EXPECT_NEAR(b.bottom, a.bottom, 3) << what << " " << i;
        }
    };
    compare(latin.size(), 40, "latin");
    compare(japanese.size(), 300, "japanese");
}

} // namespace

namespace {

// Counts occurrences that do not overlap. The piece must not be empty, because the search would
// then never move forward.
size_t count(const std::string &text, const std::string &piece) {
    size_t n = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size())) ++n;
    return n;
}

TEST(PdfSubsets, CodesFollowTheOrderCharactersArriveInTensPerSubset) {
    MeasuringDc m;
    PdfDocument *d = startDocument(m, {"Arial"});
    // Sizes are in tenths of a point: 120 here appears as 12 in the Tf operators below.
    ASSERT_EQ(pdfSetFont(d, m.dc, "Arial", 120, 0, 0, 100, 0), 0);
    const int32_t first = d->face(0).subsets[0].objectNumber;
    EXPECT_EQ(d->currentFont(), first);
    const std::string before(d->content());
    showA(d, 40, 40, "AB", 20);
    // The page content only grows, so cutting off the length noted before a call leaves just what
    // that call wrote.
    const std::string shown = std::string(d->content()).substr(before.size());
    // Code 0x29, a closing parenthesis, is escaped; 0x2A is not.
    EXPECT_NE(shown.find("Tm\r\n(\\))Tj\r\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Tm\r\n(*)Tj\r\n"), std::string::npos) << shown;
    // Before each double-byte-path character the face's first subset is selected.
    EXPECT_EQ(count(shown, "/F" + std::to_string(first) + " 12 Tf "), 2u) << shown;
    // Showing A and B again must not add entries. The first subset still holds three characters:
    // the space it begins with, A at code 0x29 and B at 0x2A.
    showA(d, 40, 60, "BA", 20); // the same characters keep their codes
    const pdf::TrueTypeSubset &one = d->face(0).subsets[0];
    ASSERT_EQ(one.chars.size(), 3u);
    EXPECT_EQ(one.chars[0].unit, u' ');
    EXPECT_EQ(one.chars[1].unit, u'A');
    EXPECT_EQ(one.chars[2].unit, u'B');

    // Seven more fill the first subset; the next opens a second one with
    // four new objects, at code 0x28.
    showA(d, 40, 80, "CDEFGHI", 20);
    EXPECT_EQ(d->face(0).subsets.size(), 1u);
    const int32_t objects = d->objectCount();
    const size_t mark = d->content().size();
    showA(d, 40, 100, "J", 20);
    ASSERT_EQ(d->face(0).subsets.size(), 2u);
    const int32_t second = d->face(0).subsets[1].objectNumber;
    // The new subset takes the next free object numbers: the font dictionary first, its Unicode
    // map two further on and the font file three further on. Those fixed distances are relied on
    // when the objects are looked up by number.
    EXPECT_EQ(second, objects + 1);
    EXPECT_EQ(d->objectCount(), objects + 4);
    const std::string next = std::string(d->content()).substr(mark);
    EXPECT_NE(next.find("/F" + std::to_string(second) + " 12 Tf "), std::string::npos) << next;
    // The first code of any subset is 0x28, an opening parenthesis, so it needs a backslash inside
    // the PDF string.
    EXPECT_NE(next.find("(\\()Tj"), std::string::npos) << next;
    // A character already in the second subset is found there.
    showA(d, 40, 120, "J", 20);
    EXPECT_EQ(d->face(0).subsets.size(), 2u);
    EXPECT_EQ(d->face(0).subsets[1].chars.size(), 1u);
    // UTF-16 text selects the first subset only when another one is current.
    const size_t wide = d->content().size();
    showW(d, 40, 140, u"AA", 20);
    const std::string utf16 = std::string(d->content()).substr(wide);
    // The J before left the second subset current. The first A switches back to the first subset,
    // and the second A finds it already selected.
    EXPECT_EQ(count(utf16, " Tf "), 1u) << utf16;

    const std::string path = finish(d, "subsets-codes");
    expectCleanFile(path);
    // A full subset spans codes 40 to 49, and the second one, holding only J, spans 40 to 40. The
    // widths follow code order, the space and then A to I, and are cut, not rounded: 569 * 1000 /
    // 2048 is 277.8 and is written as 277.
    const std::string dictionary = run("qpdf --show-object=" + std::to_string(first) + " " + quoted(path)).out;
    EXPECT_NE(dictionary.find("/FirstChar 40"), std::string::npos) << dictionary;
    EXPECT_NE(dictionary.find("/LastChar 49"), std::string::npos) << dictionary;
    EXPECT_NE(dictionary.find("/BaseFont /LiberationSans"), std::string::npos) << dictionary;
    const std::string dictionary2 =
        run("qpdf --show-object=" + std::to_string(second) + " " + quoted(path)).out;
    EXPECT_NE(dictionary2.find("/FirstChar 40 "), std::string::npos) << dictionary2;
    EXPECT_NE(dictionary2.find("/LastChar 40 "), std::string::npos) << dictionary2;
    EXPECT_NE(dictionary2.find("/BaseFont /LiberationSans"), std::string::npos) << dictionary2;
    // Widths in 1/1000 em: Liberation Sans' space is 569/2048 em.
    EXPECT_NE(dictionary.find("/Widths [ 277 666 666 722 722 666 610 777 722 277 ]"), std::string::npos)
        << dictionary;
    EXPECT_EQ(pageText(path), "ABBACDEFGHIJJAA");
    checkEverySubset(d, path, m);
    destroyPdfDocument(d);
}

TEST(PdfSubsets, ASurrogatePairIsOneCharacterOfItsSubset) {
    MeasuringDc m;
    PdfDocument *d = startDocument(m, {kGothic});
    ASSERT_EQ(pdfSetFont(d, m.dc, kGothic, 200, 0, 0, 100, 0), 0);
    showW(d, 40, 40, u"\U0002000B\u6771", 40);
    const pdf::TrueTypeSubset &subset = d->face(0).subsets[0];
    // The space, the pair as one character and U+6771. Had the pair been split into its halves
    // there would be four.
    ASSERT_EQ(subset.chars.size(), 3u);
    EXPECT_EQ(subset.chars[1].unit, 0xD840);
    EXPECT_EQ(subset.chars[1].partner, 0xDC0B);
    const std::string path = finish(d, "subsets-surrogates");
    expectCleanFile(path);
    const std::string map = pdftest::streamData(path, subset.objectNumber + 2);
    // The map gives the pair as both of its UTF-16 units behind the single code 0x29, which is how
    // a reader gets one character back from it.
    EXPECT_NE(map.find("<28><0020><29><d840dc0b><2a><6771>endbfchar"), std::string::npos) << map;
    EXPECT_EQ(pageText(path), "\U0002000B\u6771");
    checkEverySubset(d, path, m);
    destroyPdfDocument(d);
}

TEST(PdfSubsets, EncryptedDocumentEncryptsTheSubsetStreams) {
    MeasuringDc m;
    PdfDocument *d = startDocument(m, {kGothic}, "reader");
    ASSERT_EQ(pdfSetFont(d, m.dc, kGothic, 200, 0, 0, 100, 0), 0);
    showA(d, 40, 40, "\x93\x8c\x8b\x9e abc", 40); // 東京 abc
    const std::string path = finish(d, "subsets-encrypted");
    expectCleanFile(path, "reader");
    const std::string bytes = pdftest::fileBytes(d);
    // The map's operators must not be readable in the raw file. That pdftotext, given the
    // password, still returns the text shows that the map is there and can be decrypted.
    EXPECT_EQ(bytes.find("begincmap"), std::string::npos);
    std::vector<FontRow> fonts = listFonts(path, "reader");
    ASSERT_EQ(fonts.size(), 1u);
    EXPECT_EQ(fonts[0].embedded, "yes");
    EXPECT_EQ(pageText(path, "reader"), "\u6771\u4eacabc");
    checkEverySubset(d, path, m, "reader");
    destroyPdfDocument(d);

    // A vertical face's Type0 form too: its CIDFont's strings and its map.
    PdfDocument *v = startDocument(m, {}, "reader");
    ASSERT_EQ(pdfSetFont(v, m.dc, kVerticalMincho, 200, 0, 0, 100, 0), 0);
    showA(v, 300, 40, "\x8f\x63\x8f\x91", 0); // 縦書
    const std::string vpath = finish(v, "subsets-encrypted-vertical");
    expectCleanFile(vpath, "reader");
    const std::string vbytes = pdftest::fileBytes(v);
    EXPECT_EQ(vbytes.find("begincmap"), std::string::npos);
    // Encryption covers strings in dictionaries as well as streams, so this string of the CIDFont
    // must not appear in plain form either.
    EXPECT_EQ(vbytes.find("(Identity)"), std::string::npos);
    const std::string text = pageText(vpath, "reader");
    EXPECT_NE(text.find("\u7e26\u66f8"), std::string::npos) << text;
    destroyPdfDocument(v);
}

// "*" embeds every face as it is selected; outside font-size mode 1 so do
// vertical faces; standard fonts stay as they are.
TEST(PdfSubsets, EveryFaceAfterStarAndVerticalFacesAreEmbedded) {
    MeasuringDc m;
    PdfDocument *d = startDocument(m, {"*"});
    // The star names no face, so nothing is reserved until a face is selected. Arial then becomes
    // the first one, and Helvetica, a standard font, leaves the count at 1.
    EXPECT_EQ(d->faceCount(), 0);
    ASSERT_EQ(pdfSetFont(d, m.dc, "Arial", 200, 0, 0, 100, 0), 0);
    showA(d, 40, 40, "Star", 30);
    ASSERT_EQ(pdfSetFont(d, m.dc, "Helvetica", 200, 0, 0, 100, 0), 0);
    showA(d, 40, 100, "Base", 30);
    EXPECT_EQ(d->faceCount(), 1);
    const std::string path = finish(d, "subsets-star");
    expectCleanFile(path);
    std::vector<FontRow> fonts = listFonts(path);
    ASSERT_EQ(fonts.size(), 2u);
    EXPECT_EQ(fonts[0].type, "TrueType");
    EXPECT_EQ(fonts[0].embedded, "yes");
    EXPECT_EQ(fonts[1].name, "Helvetica");
    EXPECT_EQ(fonts[1].type, "Type 1");
    EXPECT_EQ(pageText(path), "StarBase");
    checkEverySubset(d, path, m);
    destroyPdfDocument(d);

    // The font-size mode is set before the start, which startDocument has no way to do, so the
    // steps are written out here. Both modes are held to the same expectations.
    for (int32_t mode : {0, 1}) {
        PdfDocument *v = nullptr;
        createPdfDocument(&v);
        pdfSetFontSizeMode(v, mode);
        pdfStartDocument(v, nullptr);
        pdfNewPage(v);
        pdfBeginPageContent(v);
        pdfSetFillKind(v, 1);
        ASSERT_EQ(pdfSetFont(v, m.dc, kVerticalMincho, 200, 0, 0, 100, 0), 0);
        showA(v, 300, 40, "\x8f\x63\x8f\x91", 0); // 縦書
        // Vertical faces are embedded in either mode.
        EXPECT_EQ(v->faceCount(), 1) << "mode " << mode;
        const std::string vpath = finish(v, "subsets-vertical-" + std::to_string(mode));
        expectCleanFile(vpath);
        // The subset, and its Type0 form in vertical writing mode that the
        // upright characters are shown in.
        std::vector<FontRow> rows = listFonts(vpath);
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0].type, "TrueType");
        EXPECT_EQ(rows[1].type, "CID TrueType");
        for (const FontRow &row : rows) EXPECT_EQ(row.embedded, "yes");
        const std::string text = pageText(vpath);
        EXPECT_NE(text.find("\u7e26"), std::string::npos) << text;
        EXPECT_NE(text.find("\u66f8"), std::string::npos) << text;
        checkEverySubset(v, vpath, m);
        destroyPdfDocument(v);
    }
}

TEST(PdfSubsets, FacesNamedBeforeTheStartAreEmbeddedInEveryDocument) {
    MeasuringDc m;
    PdfDocument *d = startDocument(m, {"Arial"});
    // One document object is used for two files. The registered face must survive the restart,
    // while its first subset gets a newly reserved object, with number 7 both times because
    // numbering starts over.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(d->faceCount(), 1) << round;
        // Reserved right after the start's first six objects.
        EXPECT_EQ(d->face(0).subsets[0].objectNumber, 7) << round;
        ASSERT_EQ(pdfSetFont(d, m.dc, "Arial", 200, 0, 0, 100, 0), 0);
        showA(d, 40, 40, round ? "Two" : "One", 30);
        const std::string path = finish(d, "subsets-again-" + std::to_string(round));
        expectCleanFile(path);
        EXPECT_EQ(pageText(path), round ? "Two" : "One");
        checkEverySubset(d, path, m);
        // The restart comes last in the round because the checks above read the subsets that the
        // finished file was written from. After the second round it leaves a started document that
        // is destroyed without being finished.
        pdfStartDocument(d, nullptr);
        pdfNewPage(d);
        pdfBeginPageContent(d);
        pdfSetFillKind(d, 1);
    }
    destroyPdfDocument(d);
}

TEST(PdfSubsets, NamesOfOneInstalledFaceShareItsTables) {
    MeasuringDc m;
    PdfDocument *d = startDocument(m, {kGothic, "IPAGothic", "Arial"});
    ASSERT_EQ(d->faceCount(), 3);
    // The first two names lead to the same installed face, so they must hold one and the same
    // parsed source, not two equal ones. Arial, a different face, is the counter-example.
    EXPECT_EQ(d->face(0).source, d->face(1).source);
    EXPECT_NE(d->face(0).source, d->face(2).source);
    ASSERT_EQ(pdfSetFont(d, m.dc, "IPAGothic", 200, 0, 0, 100, 0), 0);
    showA(d, 40, 40, "Shared", 30);
    ASSERT_EQ(pdfSetFont(d, m.dc, kGothic, 200, 0, 0, 100, 0), 0);
    showA(d, 40, 100, "Tables", 30);
    const std::string path = finish(d, "subsets-shared");
    expectCleanFile(path);
    // pdffonts lists fonts that pages use, so Arial is missing here although its objects are in
    // the file. checkEverySubset reaches it by object number instead.
    EXPECT_EQ(listFonts(path).size(), 2u); // one subset for each name
    EXPECT_EQ(pageText(path), "SharedTables");
    // Arial, registered and never shown, still writes a sound font of its space.
    checkEverySubset(d, path, m);
    destroyPdfDocument(d);
}

// Outlines in CFF are embedded too, as TrueType glyphs of the same shapes:
// a subset of each style the text is set in.
TEST(PdfSubsets, FacesWithCffOutlinesAreEmbeddedAsTrueTypeGlyphs) {
    MeasuringDc m;
    PdfDocument *d = startDocument(m, {kCffFace, "C059"});
    ASSERT_EQ(d->faceCount(), 2);
    ASSERT_EQ(pdfSetFont(d, m.dc, kCffFace, 240, 0, 0, 100, 0), 0);
    EXPECT_EQ(pdfIsFontEmbedded(d), 1);
    showA(d, 40, 40, "Plain 123", 30);
    // Bold and italic are both asked for. The embedded face records its style, and
    // checkEverySubset passes that on to SourceFace, so the glyphs are compared with the bold
    // italic design and not with the regular one.
    ASSERT_EQ(pdfSetFont(d, m.dc, "C059", 240, 1, 1, 100, 0), 0);
    showA(d, 40, 100, "Bold sQ&", 30);
    const std::string path = finish(d, "subsets-cff");
    expectCleanFile(path);
    checkEverySubset(d, path, m);
    for (const FontRow &f : listFonts(path)) {
        EXPECT_EQ(f.type, "TrueType") << f.name;
        EXPECT_EQ(f.embedded, "yes") << f.name;
    }
    EXPECT_EQ(pageText(path), "Plain123BoldsQ&");
    destroyPdfDocument(d);
}

// ---- faces that cannot be embedded ----

TEST(PdfSubsets, AFaceWithoutTheTablesASubsetNeedsIsWrittenAsACidFont) {
    MeasuringDc m;
    PdfDocument *d = nullptr;
    // startDocument would fail the test on a refused face, so the setup is written out. Naming the
    // face is refused outright, while the star is accepted, since it names no face that could be
    // tested yet.
    createPdfDocument(&d);
    pdfSetProperty(d, 30, m.handleText().c_str());
    EXPECT_NE(pdfSetProperty(d, 29, kUnembeddableFace), 0);
    EXPECT_EQ(pdfSetProperty(d, 29, "*"), 0);
    pdfStartDocument(d, nullptr);
    pdfNewPage(d);
    pdfBeginPageContent(d);
    pdfSetFillKind(d, 1);
    // Every face is to be embedded: this one cannot be, so it is written as a
    // CID font and the selection reports it, each time it is made.
    EXPECT_NE(pdfSetFont(d, m.dc, kUnembeddableFace, 200, 0, 0, 100, 0), 0);
    EXPECT_EQ(pdfIsFontEmbedded(d), 0);
    showA(d, 40, 40, "Plain", 30);
    EXPECT_NE(pdfSetFont(d, m.dc, kUnembeddableFace, 240, 0, 0, 100, 0), 0);
    // So is its vertical face.
    EXPECT_NE(pdfSetFont(d, m.dc, (std::string("@") + kUnembeddableFace).c_str(), 240, 0, 0, 100, 0), 0);
    EXPECT_EQ(pdfIsFontEmbedded(d), 0);
    ASSERT_EQ(pdfSetFont(d, m.dc, "Arial", 200, 0, 0, 100, 0), 0);
    showA(d, 40, 100, "Kept", 30);
    // Only Arial takes a place among the embedded faces. The refused selections leave nothing
    // behind there, and they do not stop a later face from being embedded.
    EXPECT_EQ(d->faceCount(), 1);
    const std::string path = finish(d, "subsets-refused");
    expectCleanFile(path);
    std::vector<FontRow> fonts = listFonts(path);
    // The face's CID fonts: across, the UTF-16 entry its ASCII goes through,
    // and down; then Arial's subset.
    ASSERT_EQ(fonts.size(), 4u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(fonts[i].type, "CID TrueType") << i;
        EXPECT_EQ(fonts[i].embedded, "no") << i;
    }
    EXPECT_EQ(fonts[3].type, "TrueType");
    EXPECT_EQ(fonts[3].embedded, "yes");
    EXPECT_EQ(pageText(path), "PlainKept");
    destroyPdfDocument(d);
}

// The tables of a face, as the font layer hands them out.
pdf::FaceTableBytes tablesOf(const MeasuringDc &m, const char *face) {
    win::HFONT font =
        win::CreateFontA(100, 0, 0, 0, win::FW_NORMAL, 0, 0, 0, win::DEFAULT_CHARSET, 0, 0, 0, 0, face);
    win::HGDIOBJ previous = win::SelectObject(m.dc, font);
    pdf::FaceTableBytes t;
    // Pairs each table with the member it fills, so that one loop can read them all. Tags are
    // always four characters, which is why "cvt " has a blank at its end.
    const std::pair<const char *, std::string *> tables[] = {
        {"maxp", &t.maxp}, {"head", &t.head}, {"cvt ", &t.cvt},  {"fpgm", &t.fpgm}, {"glyf", &t.glyf},
        {"hhea", &t.hhea}, {"hmtx", &t.hmtx}, {"loca", &t.loca}, {"name", &t.name}, {"post", &t.post},
        {"prep", &t.prep}, {"cmap", &t.cmap}, {"OS/2", &t.os2}};
    for (const auto &[tag, bytes] : tables) *bytes = pdf::readFontTable(m.dc, tag);
    win::SelectObject(m.dc, previous);
    win::DeleteObject(font);
    return t;
}

struct Damage {
    const char *name;
    std::function<void(pdf::FaceTableBytes &)> apply;
};

TEST(PdfSubsets, DamagedOrMissingTablesAreRefused) {
    MeasuringDc m;
    const pdf::FaceTableBytes sound = tablesOf(m, "Arial");
    // The undamaged tables have to be accepted first. Otherwise the refusals below would prove
    // nothing about the damage.
    ASSERT_NE(pdf::parseFaceSource(sound), nullptr);
    using T = pdf::FaceTableBytes;
    // Each entry breaks one thing. The short lengths are one byte below the full size, 54 for
    // `head` and 36 for `hhea`. The edited fields are the units per em, the loca format (0 and 1
    // are defined, so 2 is unknown), the glyph count, the metrics count and the number of
    // character maps. The "falling" entry raises one glyph offset above the one after it.
    const std::vector<Damage> damages = {
        {"no maxp", [](T &t) { t.maxp.clear(); }},
        {"no head", [](T &t) { t.head.clear(); }},
        {"no cvt", [](T &t) { t.cvt.clear(); }},
        {"no fpgm", [](T &t) { t.fpgm.clear(); }},
        {"no glyf", [](T &t) { t.glyf.clear(); }},
        {"no hhea", [](T &t) { t.hhea.clear(); }},
        {"no hmtx", [](T &t) { t.hmtx.clear(); }},
        {"no loca", [](T &t) { t.loca.clear(); }},
        {"no name", [](T &t) { t.name.clear(); }},
        {"no post", [](T &t) { t.post.clear(); }},
        {"no prep", [](T &t) { t.prep.clear(); }},
        {"no cmap", [](T &t) { t.cmap.clear(); }},
        {"no OS/2", [](T &t) { t.os2.clear(); }},
        {"maxp of CFF outlines",
         [](T &t) {
             // The six-byte form with version 0.5, which fonts with CFF outlines use: it holds a
             // glyph count and none of the TrueType limits.
             t.maxp.resize(6);
             pdf::sfnt::set32(t.maxp, 0, 0x00005000);
         }},
        {"short head", [](T &t) { t.head.resize(53); }},
        {"no em", [](T &t) { pdf::sfnt::set16(t.head, 18, 0); }},
        {"unknown loca format", [](T &t) { pdf::sfnt::set16(t.head, 50, 2); }},
        {"no glyphs", [](T &t) { pdf::sfnt::set16(t.maxp, 4, 0); }},
        {"short hhea", [](T &t) { t.hhea.resize(35); }},
        {"no metrics", [](T &t) { pdf::sfnt::set16(t.hhea, 34, 0); }},
        {"hmtx shorter than its metrics", [](T &t) { t.hmtx.resize(t.hmtx.size() / 2); }},
        {"loca shorter than the glyphs", [](T &t) { t.loca.resize(t.loca.size() - 2); }},
        {"loca past glyf", [](T &t) { t.glyf.resize(t.glyf.size() / 2); }},
        {"loca falling", [](T &t) { pdf::sfnt::set16(t.loca, 20, 0xFFFF); }},
        {"cmap without a Unicode map", [](T &t) { pdf::sfnt::set16(t.cmap, 2, 0); }},
        {"cmap cut", [](T &t) { t.cmap.resize(40); }},
    };
    for (const Damage &damage : damages) {
        // A fresh copy for each entry, so a refusal comes from that one damage and not from those
        // applied before it.
        pdf::FaceTableBytes t = sound;
        damage.apply(t);
        EXPECT_EQ(pdf::parseFaceSource(t), nullptr) << damage.name;
    }
}

// Tables cut anywhere are read inside their bounds; whatever is accepted
// still builds a font FreeType reads.
TEST(PdfSubsets, CutTablesAreReadWithinTheirLengths) {
    MeasuringDc m;
    const pdf::FaceTableBytes sound = tablesOf(m, "Arial");
    FT_Library library = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    const std::vector<pdf::SubsetChar> chars = {{u' ', 0}, {u'A', 0}, {0x00E9, 0}, {u'z', 0}};
    // Pointers to members let one loop cut each table in turn while the other tables stay whole.
    std::string pdf::FaceTableBytes::*const members[] = {
        &pdf::FaceTableBytes::maxp, &pdf::FaceTableBytes::head, &pdf::FaceTableBytes::hhea,
        &pdf::FaceTableBytes::hmtx, &pdf::FaceTableBytes::loca, &pdf::FaceTableBytes::cmap,
        &pdf::FaceTableBytes::post, &pdf::FaceTableBytes::glyf};
    int accepted = 0;
    for (auto member : members) {
        const size_t full = (sound.*member).size();
        for (size_t length : {size_t(1), size_t(3), size_t(7), size_t(13), size_t(33), size_t(55), full / 3,
                              full / 2, full - 1}) {
            // Fixed lengths can exceed a small table. For a `head` of 54 bytes, resizing to 55
            // would add a zero byte instead of cutting, so such lengths are skipped.
            if (length >= full) continue;
            pdf::FaceTableBytes t = sound;
            (t.*member).resize(length);
            auto face = pdf::parseFaceSource(t);
            // A refusal is a valid outcome. Only tables that were accepted are followed further,
            // into the building of a font and the loading of every glyph in it.
            if (!face) continue;
            ++accepted;
            const pdf::SubsetFont font = pdf::buildSubsetFont(*face, chars);
            FT_Face subset = nullptr;
            ASSERT_EQ(FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte *>(font.file.data()),
                                         static_cast<FT_Long>(font.file.size()), 0, &subset),
                      0);
            for (FT_Long g = 0; g < subset->num_glyphs; ++g)
                EXPECT_EQ(FT_Load_Glyph(subset, static_cast<FT_UInt>(g), FT_LOAD_NO_SCALE), 0);
            FT_Done_Face(subset);
        }
    }
    EXPECT_GT(accepted, 0); // a shorter post or cmap still serves
    FT_Done_FreeType(library);
}

TEST(PdfSubsets, ACompositeNamingAGlyphTheFaceLacksIsLeftEmpty) {
    MeasuringDc m;
    pdf::FaceTableBytes t = tablesOf(m, "Arial");
    auto sound = pdf::parseFaceSource(t);
    ASSERT_NE(sound, nullptr);
    const int32_t eacute = pdf::glyphForChar(*sound, 0x00E9);
    ASSERT_GT(eacute, 0);
    // The glyph's place in `glyf`. Its first field is the contour count, and a negative value
    // marks a composite, which the assertion below makes sure of before the bytes are edited as
    // one.
    const uint32_t start = sound->glyphOffsets[static_cast<size_t>(eacute)];
    ASSERT_LT(pdf::sfnt::s16(t.glyf, start), 0);  // composite
    // The glyph header takes 10 bytes and the component's flags 2 more, so the component's glyph
    // number is at offset 12. 0xFFFF is beyond the last glyph of the face.
    pdf::sfnt::set16(t.glyf, start + 12, 0xFFFF); // its first component
    // The damage sits inside one glyph, so the tables as a whole are still accepted, and it is up
    // to buildSubsetFont to deal with the component.
    auto damaged = pdf::parseFaceSource(t);
    ASSERT_NE(damaged, nullptr);
    // Glyphs follow the order of this list: the space is 1, the damaged character 2 and the plain
    // e 3. With glyph 0 that makes the four glyphs expected below.
    const pdf::SubsetFont font = pdf::buildSubsetFont(*damaged, {{u' ', 0}, {0x00E9, 0}, {u'e', 0}});
    FT_Library library = nullptr;
    FT_Init_FreeType(&library);
    FT_Face subset = nullptr;
    ASSERT_EQ(FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte *>(font.file.data()),
                                 static_cast<FT_Long>(font.file.size()), 0, &subset),
              0);
    EXPECT_EQ(subset->num_glyphs, 4); // no component was added for it
    ASSERT_EQ(FT_Load_Glyph(subset, 2, FT_LOAD_NO_SCALE), 0);
    EXPECT_EQ(subset->glyph->outline.n_points, 0);
    // The plain e, listed after the damaged character, keeps its outline: the damage does not
    // spread to its neighbours.
    ASSERT_EQ(FT_Load_Glyph(subset, 3, FT_LOAD_NO_SCALE), 0);
    EXPECT_GT(subset->glyph->outline.n_points, 0);
    FT_Done_Face(subset);
    FT_Done_FreeType(library);
}

// ---- the objects' texts ----

TEST(PdfSubsets, NamesAreEscapedAndTheMapHoldsAllItsCharacters) {
    pdf::EmbeddedFace face("Face", nullptr);
    const std::string odd = "Odd(Name) with/slash#and\\back";
    const std::string padding(128 - odd.size(), 'x');
    face.postScriptName = odd + padding;
    face.values.unitsPerEm = 1000;
    face.values.weightClass = 700;
    pdf::TrueTypeSubset &subset = face.subsets[0];
    // The number fixes the references in the texts below: the map is object 20 + 2 = 22 and the
    // font file object 20 + 3 = 23.
    subset.objectNumber = 20;
    // The subset already holds the space, so nine letters, A to I, fill it up. The last one, I, is
    // at 0x28 + 9 = 0x31, the upper end of the code range expected in the map.
    for (char16_t c = u'A'; subset.chars.size() < 10; ++c) subset.addChar(c, 0);
    const std::string map = pdf::subsetToUnicodeMap(face, subset);
    // The two forms escape different characters. A PDF name writes parentheses, blank, slash and
    // number sign as # and two hex digits and leaves the backslash alone. A string only puts a
    // backslash before parentheses and backslashes. Both grow beyond the 128 characters of the
    // original, to 138 and 131, and must not be cut short.
    const std::string name = "Odd#28Name#29#20with#2Fslash#23and\\back" + padding;
    const std::string literal = "Odd\\(Name\\) with/slash#and\\\\back" + padding;
    EXPECT_NE(map.find("/Registry (J" + literal + ") /Ordering (" + literal + ") /Supplement 0"),
              std::string::npos)
        << map;
    EXPECT_NE(map.find("/CMapName /" + name + " def"), std::string::npos) << map;
    EXPECT_NE(map.find("<28><0020><29><0041>"), std::string::npos);
    EXPECT_NE(
        map.find("<31><0049>endbfchar\r\nendcmap CMapName currentdict /CMap defineresource pop end end\r\n"),
        std::string::npos)
        << map;
    EXPECT_NE(map.find("<28><31> endcodespacerange\r\n10 beginbfchar"), std::string::npos);
    pdf::SubsetFont font;
    // At 1000 units per em an advance of 500 is also the width written in the dictionary, so the
    // numbers below need no scaling.
    font.advances.assign(10, 500);
    const std::string dictionary = pdf::subsetFontDictionary(face, subset, font);
    EXPECT_NE(dictionary.find("/BaseFont /" + name + "\r\n/ToUnicode 22 0 R\r\n"), std::string::npos)
        << dictionary;
    EXPECT_NE(
        dictionary.find("/FirstChar 40\r\n/LastChar 49\r\n/Widths [500 500 500 500 500 500 500 500 500 500 ]"),
        std::string::npos)
        << dictionary;
    // The stem width is derived from the weight class: 700 set above gives 165 and a regular 400
    // gives 87.
    const std::string descriptor = pdf::subsetFontDescriptor(face, subset);
    EXPECT_NE(descriptor.find("/FontName /" + name + "\r\n"), std::string::npos);
    EXPECT_NE(descriptor.find("/StemV 165\r\n"), std::string::npos);
    EXPECT_NE(descriptor.find("/FontFile2 23 0 R\r\n"), std::string::npos);
    EXPECT_EQ(pdf::stemWidth(400), 87);
}

// ---- through the exported settings ----

class PdfSubsetSettings : public JobDevicesTest {
protected:
    PdfSubsetSettings() : JobDevicesTest("kbpdfsub") {}
};

TEST_F(PdfSubsetSettings, FacesRegisteredByKey29AreEmbedded) {
    const std::string out = path("embedded.pdf");
    const int32_t h = kbCreate(KB_KIND_PDF, 0, 0, reinterpret_cast<KBHDC>(screenDc), 0, 0, out.c_str());
    ASSERT_GT(h, 0);
    EXPECT_EQ(kbSetString(h, KB_STRING_PDF_EMBED_FACE, kGothic), 0);
    // A face that cannot be embedded brings a warning, not an error that ends the job: the
    // document still starts and is written.
    EXPECT_EQ(kbSetString(h, KB_STRING_PDF_EMBED_FACE, kUnembeddableFace), KB_WARN_PDF_FONT);
    ASSERT_EQ(kbStartDoc(h, "doc", nullptr), 0);
    // Faces can only be registered before the document starts. The refused Arial must not turn up
    // in the font list.
    EXPECT_EQ(kbSetString(h, KB_STRING_PDF_EMBED_FACE, "Arial"), KB_ERR_DOCUMENT_STARTED);
    ASSERT_EQ(kbSetFont(h, kGothic, 140, 0, 0, KB_FONT_NATURAL_WIDTH, 0), 0);
    ASSERT_EQ(kbDrawText(h, 1000, 1000, 15000, 3000, 0, 0, KB_ALIGN_START, KB_DIRECTION_HORIZONTAL,
                         KB_LINES_FROM_NEAR_EDGE, KB_KINSOKU_OFF, KB_WORD_WRAP_OFF,
                         "\x90\xbf\x8b\x81\x8f\x91 No.42"),
              0);
    ASSERT_EQ(kbSetFont(h, kCffFace, 140, 0, 0, KB_FONT_NATURAL_WIDTH, 0), 0);
    ASSERT_EQ(kbDrawText(h, 1000, 4000, 15000, 6000, 0, 0, KB_ALIGN_START, KB_DIRECTION_HORIZONTAL,
                         KB_LINES_FROM_NEAR_EDGE, KB_KINSOKU_OFF, KB_WORD_WRAP_OFF, "Plain"),
              0);
    ASSERT_EQ(kbEndPage(h), 0);
    ASSERT_EQ(kbEndDoc(h), 0);
    // The file is examined only after the page, the document and the handle have been closed in
    // this order.
    ASSERT_EQ(kbClose(h), 0);
    expectCleanFile(out);
    std::vector<FontRow> fonts = listFonts(out);
    // The subset, and a face nobody registered that has a standard font's
    // widths, written as that standard font.
    ASSERT_EQ(fonts.size(), 2u);
    EXPECT_EQ(fonts[0].name, "IPAGothic");
    EXPECT_EQ(fonts[0].type, "TrueType");
    EXPECT_EQ(fonts[0].embedded, "yes");
    EXPECT_EQ(fonts[1].name, "Helvetica");
    EXPECT_EQ(fonts[1].embedded, "no");
    EXPECT_EQ(pageText(out), "\u8acb\u6c42\u66f8No.42Plain");
}

TEST_F(PdfSubsetSettings, StarEmbedsTheFacesTextIsSetIn) {
    const std::string out = path("star.pdf");
    const int32_t h = kbCreate(KB_KIND_PDF, 0, 0, reinterpret_cast<KBHDC>(screenDc), 0, 0, out.c_str());
    ASSERT_GT(h, 0);
    EXPECT_EQ(kbSetString(h, KB_STRING_PDF_EMBED_FACE, KB_PDF_EMBED_EVERY_FACE), 0);
    ASSERT_EQ(kbStartDoc(h, "doc", nullptr), 0);
    ASSERT_EQ(kbSetFont(h, "Times New Roman", 140, 0, 0, KB_FONT_NATURAL_WIDTH, 0), 0);
    ASSERT_EQ(kbDrawText(h, 1000, 1000, 15000, 3000, 0, 0, KB_ALIGN_START, KB_DIRECTION_HORIZONTAL,
                         KB_LINES_FROM_NEAR_EDGE, KB_KINSOKU_OFF, KB_WORD_WRAP_OFF, "Everything embedded"),
              0);
    // A face that cannot be embedded is kept as a CID font, with the warning.
    EXPECT_EQ(kbSetFont(h, kUnembeddableFace, 140, 0, 0, KB_FONT_NATURAL_WIDTH, 0), KB_WARN_PDF_FONT);
    ASSERT_EQ(kbDrawText(h, 1000, 4000, 15000, 6000, 0, 0, KB_ALIGN_START, KB_DIRECTION_HORIZONTAL,
                         KB_LINES_FROM_NEAR_EDGE, KB_KINSOKU_OFF, KB_WORD_WRAP_OFF, "Fallback"),
              0);
    ASSERT_EQ(kbEndPage(h), 0);
    ASSERT_EQ(kbEndDoc(h), 0);
    ASSERT_EQ(kbClose(h), 0);
    expectCleanFile(out);
    std::vector<FontRow> fonts = listFonts(out);
    // The fallback face may take more than one entry, so the total is left open and only the first
    // and last rows are examined.
    ASSERT_GE(fonts.size(), 2u);
    EXPECT_EQ(fonts[0].name, "LiberationSerif");
    EXPECT_EQ(fonts[0].embedded, "yes");
    EXPECT_EQ(fonts.back().type, "CID TrueType");
    EXPECT_EQ(pageText(out), "EverythingembeddedFallback");
}

} // namespace

namespace {

// Vertical text in a vertical face, laid out by the text code: the face is
// embedded outside font-size mode 1 and every character reads back.
TEST_F(PdfSubsetSettings, VerticalTextInAnEmbeddedFaceReadsBack) {
    const char *text = "\x93\x8c\x8b\x9e\x81\x42\x81\x75\x8e\xa9\x81\x76\x81\x5b\x82\xa0"; // 東京。「自」ーあ
    const std::string out = path("vertical.pdf");
    const int32_t h = kbCreate(KB_KIND_PDF, 0, 0, reinterpret_cast<KBHDC>(screenDc), 0, 0, out.c_str());
    ASSERT_GT(h, 0);
    ASSERT_EQ(kbStartDoc(h, "doc", nullptr), 0);
    // The angle of 270 goes together with the vertical direction of the drawing call below.
    // Nothing was registered for embedding, so the face is embedded for being vertical.
    ASSERT_EQ(kbSetFont(h, kVerticalMincho, 240, 0, 0, KB_FONT_NATURAL_WIDTH, 270), 0);
    ASSERT_EQ(kbDrawText(h, 5000, 1000, 7000, 20000, 0, 0, KB_ALIGN_START, KB_DIRECTION_VERTICAL,
                         KB_LINES_FROM_NEAR_EDGE, KB_KINSOKU_OFF, KB_WORD_WRAP_OFF, text),
              0);
    ASSERT_EQ(kbEndPage(h), 0);
    ASSERT_EQ(kbEndDoc(h), 0);
    ASSERT_EQ(kbClose(h), 0);
    expectCleanFile(out);
    std::vector<FontRow> fonts = listFonts(out);
    // One row for the subset and one for its Type0 form, which shows the upright characters.
    // Punctuation and brackets are in the text beside ideographs so that both kinds of character
    // are read back.
    ASSERT_EQ(fonts.size(), 2u);
    EXPECT_EQ(fonts[0].type, "TrueType");
    EXPECT_EQ(fonts[1].type, "CID TrueType");
    for (const FontRow &row : fonts) EXPECT_EQ(row.embedded, "yes");
    // Each character is looked for on its own, because a reader may return the characters of a
    // vertical column in another order.
    const std::string letters = pageText(out);
    for (const char *c : {"\u6771", "\u4eac", "\u3002", "\u300c", "\u81ea", "\u300d", "\u30fc", "\u3042"})
        EXPECT_NE(letters.find(c), std::string::npos) << c << " in " << letters;
}

} // namespace
