// Text in every style and in faces of every kind, and characters a face
// takes from another face, as poppler and Ghostscript show the PDF page
// beside the page image of the same job: the same weight, slant and width
// on every line, and the text back from pdftotext with its spaces.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>

#include "kbrapi101.h"
#include "platform/win.h"
#include "support/cp932_text.h"
#include "support/page_agreement.h"
#include "support/sample_form.h"
#include "text/item_font.h"

namespace {

using agreement::Box;
using agreement::Outputs;
using agreement::Raster;
using agreement::Scene;

std::string cp932(const char *utf8) { return fb::toCodePage932(utf8); }
const uint16_t *units(const std::u16string &text) { return reinterpret_cast<const uint16_t *>(text.c_str()); }

// Lines one under the other from 8 mm down, in 0.01 mm; the band of line i
// in dots of `dpi`.
constexpr int32_t kTop = 800, kPitch = 1000;
constexpr int32_t kSize = 160; // tenths of a point
Box band(size_t i, int dpi, int width) { return agreement::lineBand(i, dpi, width, kTop, kPitch); }

// How far the rendering's strokes lean right of the page image's, per dot
// up: the shear (with a shift of a few dots) that, put on the rendering's
// ink in the band, lays most of it on the page image's ink.
double shearBetween(const Raster &image, const Raster &render, const Box &b) {
    std::vector<std::pair<int, int>> ink;
    for (int y = b.top; y < b.bottom; ++y)
        for (int x = b.left; x < b.right; ++x)
            if (render.ink(x, y)) ink.emplace_back(x, y);
    double best = 0;
    long most = -1;
    for (int step = -15; step <= 15; ++step) {
        const double s = step / 50.0;
        for (int shift = -4; shift <= 4; ++shift) {
            long overlap = 0;
            for (const auto &[x, y] : ink)
                overlap += image.ink(static_cast<int>(std::lround(x + s * (b.bottom - y))) + shift, y) ? 1 : 0;
            if (overlap > most) {
                most = overlap;
                best = s;
            }
        }
    }
    return best;
}

int inkDots(const Raster &r, const Box &b) {
    int n = 0;
    for (int y = b.top; y < b.bottom; ++y)
        for (int x = b.left; x < b.right; ++x) n += r.ink(x, y) ? 1 : 0;
    return n;
}

Box grownBox(Box b, int by) { return {b.left - by, b.top - by, b.right + by, b.bottom + by}; }

struct StyledLine {
    std::string face; // UTF-8
    int bold = 0, italic = 0;
    std::u16string text;
};

void drawStyledLines(int32_t h, const std::vector<StyledLine> &lines, int32_t size) {
    for (size_t i = 0; i < lines.size(); ++i) {
        const StyledLine &l = lines[i];
        const int32_t y = kTop + static_cast<int32_t>(i) * kPitch;
        EXPECT_EQ(kbSetFont(h, cp932(l.face.c_str()).c_str(), size, l.italic, l.bold, KB_FONT_NATURAL_WIDTH, 0),
                  0)
            << l.face;
        EXPECT_EQ(kbDrawTextW(h, 1000, y, 20000, y + kPitch, 0, 0, KB_ALIGN_START, KB_DIRECTION_HORIZONTAL,
                              KB_LINES_FROM_NEAR_EDGE, KB_KINSOKU_OFF, KB_WORD_WRAP_OFF, units(l.text)),
                  0)
            << l.face;
    }
}

// The mean length of the runs of ink along the rows: how thick the strokes
// are, whatever the shapes.
double strokeOf(const Raster &r, const Box &b) {
    int ink = 0, runs = 0;
    for (int y = b.top; y < b.bottom; ++y)
        for (int x = b.left; x < b.right; ++x) {
            if (!r.ink(x, y)) continue;
            ++ink;
            if (x == b.left || !r.ink(x - 1, y)) ++runs;
        }
    return runs ? double(ink) / runs : 0;
}

// The fonts pdffonts lists by name.
std::vector<std::string> fontNames(const std::string &pdf) {
    std::vector<std::string> names;
    std::istringstream rows(agreement::runTool("pdffonts '" + pdf + "'"));
    std::string row;
    for (int skip = 0; skip < 2 && std::getline(rows, row); ++skip) {}
    while (std::getline(rows, row)) {
        std::istringstream fields(row);
        std::string name;
        fields >> name;
        names.push_back(name);
    }
    return names;
}

class StyledTextAgreement : public ::testing::Test {
protected:
    agreement::Folder folder{"kbstyles"};

    // Every face of kFaces in every style, one line each of `text`: on both
    // readers each line is as wide as on the page image to within 3 %, its
    // strokes about as thick (not plain where the page image is bold) and
    // leaning as the page image's; pdftotext gives every line back with its
    // spaces.
    Outputs expectStyledLines(const std::string &name, const std::u16string &text) {
        const int styles[][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
        std::vector<StyledLine> lines;
        for (const char *face : kFaces)
            for (const auto &s : styles) lines.push_back({face, s[0], s[1], text});
        Scene scene = agreement::pageScene(name);
        scene.draw = [&](int32_t h) { drawStyledLines(h, lines, kSize); };
        const Outputs out = agreement::drawScene(scene, folder.path());
        EXPECT_GT(out.dpi, 0);
        if (out.dpi <= 0) return out;
        const std::string back = agreement::pdfText(out.pdf), line = utf8Of(text);
        size_t found = 0;
        for (size_t at = back.find(line); at != std::string::npos; at = back.find(line, at + 1)) ++found;
        EXPECT_EQ(found, lines.size()) << back;
        for (const agreement::Reader &reader : agreement::readers()) {
            SCOPED_TRACE(reader.name);
            const Raster render = reader.render(out.pdf, out.dpi);
            agreement::writeComparison(out.image, render, folder.file(name + "." + reader.name + ".ppm"));
            for (size_t i = 0; i < lines.size(); ++i) {
                const StyledLine &l = lines[i];
                SCOPED_TRACE(l.face + (l.bold ? " bold" : "") + (l.italic ? " italic" : ""));
                const Box b = band(i, out.dpi, out.image.width);
                const Box a = agreement::inkBox(out.image, b), r = agreement::inkBox(render, b);
                if (a.empty() || r.empty()) {
                    ADD_FAILURE() << "no ink";
                    continue;
                }
                EXPECT_NEAR(r.right - r.left, a.right - a.left, 0.03 * (a.right - a.left));
                EXPECT_NEAR(r.left, a.left, 2);
                const double thickness = strokeOf(render, a) / strokeOf(out.image, a);
                EXPECT_GE(thickness, 0.8);
                EXPECT_LE(thickness, 1.9);
                EXPECT_NEAR(shearBetween(out.image, render, grownBox(a, 4)), 0, 0.15);
            }
        }
        return out;
    }

    static constexpr const char *kFaces[] = {"Arial",   "Times New Roman", "Courier New", "Tahoma",
                                             "Century", "Century Gothic",  "ＭＳ 明朝"};
};

// Latin, accented and Cyrillic text and symbols: what a standard font
// cannot encode comes from the face's own bold and italic designs.
TEST_F(StyledTextAgreement, EuropeanTextInEveryFaceAndStyle) {
    const Outputs out = expectStyledLines("european",
                                          u"Invoice \u0141\u00F3d\u017A \u010Cesk\u00FD \u20AC \u00A9 \u00BD "
                                          u"caf\u00E9 M\u00FCller \u0416\u0438\u0437\u043D\u044C");
    const std::vector<std::string> names = fontNames(out.pdf);
    for (const char *design :
         {"LiberationSans-Bold", "LiberationSans-Italic", "LiberationSans-BoldItalic", "LiberationSerif-Bold",
          "LiberationSerif-Italic", "LiberationSerif-BoldItalic", "LiberationMono-Bold",
          "LiberationMono-Italic", "LiberationMono-BoldItalic", "C059-Roman", "C059-Bold", "C059-Italic",
          "C059-BdIta", "URWGothic-Book", "URWGothic-Demi", "URWGothic-BookOblique", "URWGothic-DemiOblique"})
        EXPECT_NE(std::find(names.begin(), names.end(), design), names.end()) << design;
}

// Japanese text, which the Latin faces take from a Japanese face: bold and
// slanted in the bold and italic lines, as the page image draws it.
TEST_F(StyledTextAgreement, JapaneseTextInEveryFaceAndStyle) {
    expectStyledLines("japanese", u"\u8ACB\u6C42\u66F8 \u898B\u672C \uFF76\uFF85 \u682A\u5F0F\u4F1A\u793E");
}

// Form font entries whose faces the system has not, or has under another
// name, with the pitch and family and character set a form designer stores:
// the PDF page names the face the page image draws, and its lines are as
// wide and read back whole.
TEST_F(StyledTextAgreement, FontEntriesChooseOneFaceForBothOutputs) {
    struct Entry {
        const char *face;
        uint8_t pitchAndFamily, charset;
        const char *drawn;      // the face the page image draws
        const char *postScript; // its name in the PDF file
    };
    const Entry entries[] = {
        {"Century", 0x12, 0, "C059", "C059-Roman"},
        {"Kaisha Original", 0x31, 128, "IPAGothic", "IPAGothic"},
        {"Kaisha Original", 0x22, 128, "IPAPGothic", "IPAPGothic"},
        {"Kaisha Serif", 0x12, 1, "IPAPMincho", "IPAPMincho"},
        {"Kaisha Serif", 0x11, 128, "IPAMincho", "IPAMincho"},
    };
    const std::string text = "Invoice 2026-0042 " + cp932("請求書 ｶﾅ");
    Scene scene;
    scene.name = "entries";
    scene.form.version = 501;
    fb::Section section;
    section.name = "MAIN";
    constexpr int32_t kItemTop = 720, kItemPitch = 720; // twips
    for (size_t i = 0; i < std::size(entries); ++i) {
        const Entry &e = entries[i];
        scene.form.fonts.push_back({static_cast<int>(i), 0, e.face, -1, e.pitchAndFamily, e.charset});
        section.items.push_back(
            fb::text(720, kItemTop + kItemPitch * static_cast<int32_t>(i), 9000, 500, text, static_cast<int>(i))
                .i16(8, 1)
                .i16(24, 140)
                .u8(28, 128)
                .u8(29, 128)
                .i32(60, 0));
    }
    scene.form.sections = {section};
    scene.draw = [](int32_t h) { EXPECT_EQ(kbDrawForm(h, KB_DRAW_ALL), 0); };
    const Outputs out = agreement::drawScene(scene, folder.path());
    ASSERT_GT(out.dpi, 0);
    const std::vector<std::string> names = fontNames(out.pdf);
    for (const Entry &e : entries) {
        EXPECT_EQ(agreement::pageImageFace(e.face, e.pitchAndFamily), e.drawn) << e.face;
        EXPECT_NE(std::find(names.begin(), names.end(), e.postScript), names.end()) << e.postScript;
    }
    const std::string back = agreement::pdfText(out.pdf), line = "Invoice 2026-0042 請求書 ｶﾅ";
    size_t found = 0;
    for (size_t at = back.find(line); at != std::string::npos; at = back.find(line, at + 1)) ++found;
    EXPECT_EQ(found, std::size(entries)) << back;
    for (const agreement::Reader &reader : agreement::readers()) {
        SCOPED_TRACE(reader.name);
        const Raster render = reader.render(out.pdf, out.dpi);
        for (size_t i = 0; i < std::size(entries); ++i) {
            SCOPED_TRACE(entries[i].drawn);
            const int top = (kItemTop + kItemPitch * static_cast<int>(i)) * out.dpi / 1440;
            const Box b{0, top - 4, out.image.width, top + kItemPitch * out.dpi / 1440 - 4};
            const Box a = agreement::inkBox(out.image, b), r = agreement::inkBox(render, b);
            ASSERT_FALSE(a.empty());
            ASSERT_FALSE(r.empty());
            EXPECT_NEAR(r.right - r.left, a.right - a.left, 0.03 * (a.right - a.left));
            EXPECT_NEAR(r.left, a.left, 2);
        }
    }
}

// A vertical face without Japanese glyphs of its own takes them, in their
// vertical forms, from a Japanese face on both outputs: cell by cell the
// PDF page has the page image's ink. The Latin spellings of the Japanese
// vertical faces are vertical item faces too.
TEST_F(StyledTextAgreement, VerticalLatinFaceShowsVerticalJapaneseForms) {
    EXPECT_TRUE(isVerticalItemFace("@MS Mincho"));
    EXPECT_TRUE(isVerticalItemFace("@MS Gothic"));
    EXPECT_TRUE(isVerticalItemFace(cp932("@ＭＳ 明朝").c_str()));
    EXPECT_FALSE(isVerticalItemFace("@Arial"));
    Scene scene = agreement::pageScene("vertical-arial");
    const std::u16string text = u"\u8ACB\u6C42\u66F8\u3002\uFF08\u682A\uFF09\u30FC\u3001\u300C\u898B\u300D";
    scene.draw = [&](int32_t h) {
        for (int italic = 0; italic <= 1; ++italic) {
            const int32_t x = 2000 + 3000 * italic;
            EXPECT_EQ(kbSetFont(h, "@Arial", 160, italic, 0, KB_FONT_NATURAL_WIDTH, 270), 0);
            EXPECT_EQ(kbDrawTextW(h, x, 2000, x + 1200, 25000, 0, 0, KB_ALIGN_START, KB_DIRECTION_VERTICAL,
                                  KB_LINES_FROM_NEAR_EDGE, KB_KINSOKU_OFF, KB_WORD_WRAP_OFF, units(text)),
                      0);
        }
    };
    const Outputs out = agreement::drawScene(scene, folder.path());
    ASSERT_GT(out.dpi, 0);
    const int cell = 160 * out.dpi / 720; // one character's cell, dots
    for (const agreement::Reader &reader : agreement::readers()) {
        SCOPED_TRACE(reader.name);
        const Raster render = reader.render(out.pdf, out.dpi);
        agreement::writeComparison(out.image, render,
                                   folder.file(std::string("vertical.") + reader.name + ".ppm"));
        // Vertical faces of every kind set their glyphs a dot or so left of
        // the page image's on the PDF page.
        agreement::Disagreement d = agreement::disagreement(out.image, render);
        d.meanShift = 1.5;
        EXPECT_TRUE(d.empty()) << agreement::describe(d);
        // Cell by cell down each column, as much ink as the page image.
        for (int c = 0; c < 2; ++c) {
            const int left = (2000 + 3000 * c) * out.dpi / 2540;
            const Box column = agreement::inkBox(out.image, {left - 8, 0, left + 3 * cell, out.image.height});
            ASSERT_FALSE(column.empty());
            for (int top = column.top; top < column.bottom; top += cell) {
                const Box row{column.left - 4, top, column.right + 4, std::min(top + cell, column.bottom)};
                const int image = inkDots(out.image, row), rendered = inkDots(render, row);
                EXPECT_NEAR(rendered, image, 0.6 * image + 10) << agreement::describe(row);
            }
        }
    }
}

} // namespace
