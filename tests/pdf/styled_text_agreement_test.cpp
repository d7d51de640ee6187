// Text in every style and in faces of every kind, and characters a face
// takes from another face, as poppler and Ghostscript show the PDF page
// beside the page image of the same job: the same weight, slant and width
// on every line, and the text back from pdftotext with its spaces.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <sstream>

#include "core/form_format.h"
#include "kbrapi101.h"
#include "support/cp932_text.h"
#include "support/page_agreement.h"
#include "support/sample_form.h"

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
Box band(size_t i, int dpi, int width) {
    const int32_t top = kTop + static_cast<int32_t>(i) * kPitch;
    return {0, static_cast<int>((top - 50) * dpi / 2540.0), width,
            static_cast<int>((top + kPitch - 50) * dpi / 2540.0)};
}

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
        Scene scene;
        scene.name = name;
        scene.form.version = 501;
        fb::Section section;
        section.name = "MAIN";
        scene.form.sections = {section};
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

    static constexpr const char *kFaces[] = {"Arial", "Times New Roman", "Courier New", "Tahoma", "Century",
                                             "ＭＳ 明朝"};
};

// Latin, accented and Cyrillic text and symbols: what a standard font
// cannot encode comes from the face's own bold and italic designs.
TEST_F(StyledTextAgreement, EuropeanTextInEveryFaceAndStyle) {
    const Outputs out = expectStyledLines(
        "european", u"Invoice \u0141\u00F3d\u017A \u010Cesk\u00FD \u20AC \u00A9 \u00BD caf\u00E9 M\u00FCller \u0416\u0438\u0437\u043D\u044C");
    const std::vector<std::string> names = fontNames(out.pdf);
    for (const char *design :
         {"LiberationSans-Bold", "LiberationSans-Italic", "LiberationSans-BoldItalic", "LiberationSerif-Bold",
          "LiberationSerif-Italic", "LiberationSerif-BoldItalic", "LiberationMono-Bold", "LiberationMono-Italic",
          "LiberationMono-BoldItalic", "C059-Roman", "C059-Bold", "C059-Italic", "C059-BdIta"})
        EXPECT_NE(std::find(names.begin(), names.end(), design), names.end()) << design;
}

// Japanese text, which the Latin faces take from a Japanese face: bold and
// slanted in the bold and italic lines, as the page image draws it.
TEST_F(StyledTextAgreement, JapaneseTextInEveryFaceAndStyle) {
    expectStyledLines("japanese", u"\u8ACB\u6C42\u66F8 \u898B\u672C \uFF76\uFF85 \u682A\u5F0F\u4F1A\u793E");
}

} // namespace
