// External characters keep one size and place whatever the job's font mode:
// the same turned free text draws its user-defined characters in the same
// boxes without a form and with one loaded (which switches the job out of
// Unicode mode), on page images and on PDF pages, and a PDF page carries
// each picture at the size it is drawn at.
#include <fstream>
#include <regex>

#include "free_drawing_fixture.h"
#include "support/cp932_text.h"
#include "support/external_glyph_file.h"
#include "support/form_builder.h"

namespace {

using namespace freedraw;
using kbtest::Glyph;

constexpr int GLYPH_SIZE = 24;
// A square filling the whole cell, so that its ink box is the picture's.
const Glyph FULL{0xF040, [](int, int) { return true; }};
// The top half of the cell: shows which way a picture turned.
const Glyph TOP_HALF{0xF041, [](int, int y) { return y < GLYPH_SIZE / 2; }};

const int ANGLES[] = {0, 90, 180, 270};
// PDF pages are drawn in device units of 1/144 inch.
constexpr int PDF_UNITS_PER_INCH = 144;
// The boxes of one angle's texts: 30 mm squares, 45 mm apart across and
// 33 mm down.
constexpr int32_t STEP_X = 4500, STEP_Y = 3300, ORIGIN = 1500, SIDE = 3000;

class ExternalCharPlace : public FreeDrawingTest {
protected:
    ExternalCharPlace() : FreeDrawingTest("kbxplace") {}

    void SetUp() override {
        FreeDrawingTest::SetUp();
        glyphs = path("glyphs.bin");
        const std::vector<uint8_t> bytes = kbtest::externalGlyphFile(GLYPH_SIZE, {FULL, TOP_HALF});
        std::ofstream(glyphs, std::ios::binary)
            .write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        fb::Form f;
        f.version = 501; // sizes as cell heights: the job leaves Unicode mode
        f.fonts.push_back({0, 0, cp932Of(u"ＭＳ 明朝")});
        fb::Section s;
        s.name = "MAIN";
        s.paperWidth = s.areaWidth = 11906;
        s.paperHeight = s.areaHeight = 8391; // A5 across, as the jobs' pages
        f.sections = {s};
        form = path("small.frm");
        ASSERT_TRUE(fb::writeForm(f, form));
    }

    // A job of `kind` with the glyph file, with the small form loaded at
    // zoom 100 or without a form, its first page open.
    int32_t job(int32_t kind, bool withForm) {
        const std::string out =
            path("out" + std::to_string(outputs_.size()) + (kind == KB_KIND_PDF ? ".pdf" : ".png"));
        const int32_t h = kbCreate(kind, 0, 0, 0, 21000, 14800, out.c_str());
        EXPECT_GT(h, 0);
        handles_.push_back(h);
        outputs_.push_back(out);
        EXPECT_EQ(kbSetLong(h, KB_LONG_COLOR_OUTPUT, 1), 0);
        EXPECT_EQ(kbSetString(h, KB_STRING_EXTERNAL_CHAR_FILE, glyphs.c_str()), 0);
        if (withForm) {
            EXPECT_EQ(kbSetForm(h, form.c_str(), 1, nullptr, 100, 0, 0), 0);
        }
        EXPECT_EQ(kbStartDoc(h, "external characters", nullptr), 0);
        const JobContext *job = liveJob(h);
        dpis_[h] = job->outputDpi * job->zoom / 100;
        return h;
    }

    // One text (code page 932, or its UTF-16 twin with `wide`) in the box
    // of column `column`, row `row`, at `angle`.
    static void text(int32_t h, bool wide, int column, int row, int angle, const std::u16string &chars) {
        static const std::string mincho = cp932Of(u"ＭＳ 明朝");
        ASSERT_EQ(kbSetFont(h, mincho.c_str(), 240, 0, 0, KB_FONT_NATURAL_WIDTH, angle), 0);
        const int32_t x = ORIGIN + column * STEP_X, y = ORIGIN + row * STEP_Y;
        if (!wide) {
            ASSERT_EQ(kbDrawText(h, x, y, x + SIDE, y + SIDE, 0, 0, KB_ALIGN_START, KB_DIRECTION_HORIZONTAL,
                                 KB_LINES_FROM_NEAR_EDGE, KB_KINSOKU_OFF, KB_WORD_WRAP_OFF,
                                 cp932Of(chars).c_str()),
                      0);
            return;
        }
        ASSERT_EQ(kbDrawTextW(h, x, y, x + SIDE, y + SIDE, 0, 0, KB_ALIGN_START, KB_DIRECTION_HORIZONTAL,
                              KB_LINES_FROM_NEAR_EDGE, KB_KINSOKU_OFF, KB_WORD_WRAP_OFF,
                              reinterpret_cast<const uint16_t *>(chars.c_str())),
                  0);
    }

    // The ink of a box at `dpi`, relative to the box's corner.
    static Box inkOf(const Raster &r, int dpi, int column, int row) {
        const int x = static_cast<int>(px(ORIGIN + column * STEP_X, dpi));
        const int y = static_cast<int>(px(ORIGIN + row * STEP_Y, dpi));
        const int side = static_cast<int>(px(SIDE, dpi));
        Box b = inkIn(r, {x, y, x + side, y + side});
        if (b.empty()) return b;
        return {b.left - x, b.top - y, b.right - x, b.bottom - y};
    }

    // Per angle: the full square alone, the top half alone, and the square
    // after a turned "A".
    struct Drawn {
        Box full[4], half[4], afterA[4], a[4];
        std::string pdfImages; // pdfimages -list of a PDF job
    };
    Drawn draw(int32_t kind, bool withForm, bool wide, int readDpi) {
        const int32_t h = job(kind, withForm);
        for (int i = 0; i < 4; ++i) {
            text(h, wide, i, 0, ANGLES[i], u"\uE000"); // F040, the full square
            text(h, wide, i, 1, ANGLES[i], u"\uE001"); // F041, the top half
            text(h, wide, i, 2, ANGLES[i], u"A\uE000");
            text(h, wide, i, 3, ANGLES[i], u"A");
        }
        Drawn d;
        Raster r;
        if (kind == KB_KIND_PDF) {
            const std::string pdf = finish(h);
            r = renderPdf(pdf, readDpi);
            int status = 0;
            d.pdfImages = kbtest::runShell("pdfimages -list '" + pdf + "'", &status);
            EXPECT_EQ(status, 0);
        } else {
            r = page(h);
        }
        for (int i = 0; i < 4; ++i) {
            d.full[i] = inkOf(r, readDpi, i, 0);
            d.half[i] = inkOf(r, readDpi, i, 1);
            d.afterA[i] = inkOf(r, readDpi, i, 2);
            d.a[i] = inkOf(r, readDpi, i, 3);
        }
        return d;
    }

    // The same boxes on every output, with and without the form.
    static void expectOneRule(const Drawn &pngFree, const Drawn &pngForm, const Drawn &pdfFree,
                              const Drawn &pdfForm, int dpi);

    std::string glyphs, form;
};

void expectWithin(const Box &got, const Box &want, int dots, const std::string &what) {
    ASSERT_FALSE(got.empty()) << what;
    ASSERT_FALSE(want.empty()) << what;
    EXPECT_NEAR(got.left, want.left, dots) << what << ": " << show(got) << " against " << show(want);
    EXPECT_NEAR(got.top, want.top, dots) << what << ": " << show(got) << " against " << show(want);
    EXPECT_NEAR(got.right, want.right, dots) << what << ": " << show(got) << " against " << show(want);
    EXPECT_NEAR(got.bottom, want.bottom, dots) << what << ": " << show(got) << " against " << show(want);
}

// `inner` lies inside `outer`, give or take `dots`.
bool within(const Box &inner, const Box &outer, int dots) {
    return !inner.empty() && inner.left >= outer.left - dots && inner.top >= outer.top - dots &&
           inner.right <= outer.right + dots && inner.bottom <= outer.bottom + dots;
}

TEST_F(ExternalCharPlace, SameBoxesWithAndWithoutAFormOnPngAndPdf) {
    const int32_t probe = job(KB_KIND_PNG, false);
    const int dpi = dpiOf(probe); // the page image's resolution, at which the PDF is read too
    finish(probe);
    for (const bool wide : {false, true}) {
        SCOPED_TRACE(wide ? "kbDrawTextW" : "kbDrawText");
        expectOneRule(draw(KB_KIND_PNG, false, wide, dpi), draw(KB_KIND_PNG, true, wide, dpi),
                      draw(KB_KIND_PDF, false, wide, dpi), draw(KB_KIND_PDF, true, wide, dpi), dpi);
    }
}

void ExternalCharPlace::expectOneRule(const Drawn &pngFree, const Drawn &pngForm, const Drawn &pdfFree,
                                      const Drawn &pdfForm, int dpi) {
    const double cell = px(240 * 2540 / 720, dpi); // 24 pt
    for (int i = 0; i < 4; ++i) {
        const std::string at = " at " + std::to_string(ANGLES[i]);
        // The picture fills most of a full-width cell.
        EXPECT_NEAR(pngFree.full[i].width(), cell * 0.85, cell * 0.1) << show(pngFree.full[i]) << at;
        EXPECT_NEAR(pngFree.full[i].height(), cell * 0.85, cell * 0.1) << show(pngFree.full[i]) << at;
        const struct {
            const Drawn &got;
            const char *what;
        } others[] = {{pngForm, "page image with a form"},
                      {pdfFree, "PDF page without a form"},
                      {pdfForm, "PDF page with a form"}};
        for (const auto &o : others)
            expectWithin(o.got.full[i], pngFree.full[i], 3, std::string("square, ") + o.what + at);
        // The top half turns with the text in Unicode mode and stays upright
        // outside it, within the same square on both outputs.
        expectWithin(pdfFree.half[i], pngFree.half[i], 3, "top half, PDF page without a form" + at);
        expectWithin(pdfForm.half[i], pngForm.half[i], 3, "top half, PDF page with a form" + at);
        for (const Drawn *d : {&pngFree, &pngForm, &pdfFree, &pdfForm})
            EXPECT_TRUE(within(d->half[i], d->full[i], 1)) << show(d->half[i]) << show(d->full[i]) << at;
        expectWithin(pngForm.half[i],
                     {pngForm.full[i].left, pngForm.full[i].top, pngForm.full[i].right, pngForm.full[i].cy()},
                     2, "upright top half with a form" + at);
        // After a turned "A" the picture takes the next cell along the line,
        // at the height it has alone: the text ends where the picture does,
        // its ink reaches no further up or down than the "A" and the picture
        // alone, and the picture keeps clear of the "A".
        for (const Drawn *d : {&pngFree, &pngForm, &pdfFree, &pdfForm}) {
            const Box &text = d->afterA[i], &a = d->a[i], &square = d->full[i];
            const std::string boxes = show(text) + " A " + show(a) + " square " + show(square) + at;
            ASSERT_FALSE(text.empty() || a.empty()) << boxes;
            EXPECT_NEAR(text.top, std::min(a.top, square.top), 2) << boxes;
            EXPECT_NEAR(text.bottom, std::max(a.bottom, square.bottom), 2) << boxes;
            EXPECT_GE(text.right - square.width() + 1, a.right - 1) << boxes;
            EXPECT_NEAR(text.right, pngFree.afterA[i].right, 3) << boxes;
        }
    }
    // Each PDF picture is embedded at the size it is drawn at: square, the
    // PDF page's own resolution, the same size with and without the form.
    for (const Drawn *d : {&pdfFree, &pdfForm}) {
        const std::regex row(
            R"(\n\s+1\s+\d+\s+image\s+(\d+)\s+(\d+)\s+\S+\s+\d+\s+\d+\s+\S+\s+\S+\s+\d+\s+\d+\s+(\d+)\s+(\d+))");
        int rows = 0;
        for (auto it = std::sregex_iterator(d->pdfImages.begin(), d->pdfImages.end(), row);
             it != std::sregex_iterator(); ++it, ++rows) {
            const int w = std::stoi((*it)[1]), hgt = std::stoi((*it)[2]);
            const int ppiX = std::stoi((*it)[3]), ppiY = std::stoi((*it)[4]);
            EXPECT_EQ(w, hgt) << d->pdfImages;
            // The full glyph's ink is the middle 100/142 of its picture.
            EXPECT_NEAR(w * 100 / 142, d->full[0].width() * double(PDF_UNITS_PER_INCH) / dpi, 3)
                << d->pdfImages;
            EXPECT_NEAR(ppiX, PDF_UNITS_PER_INCH, 1) << d->pdfImages;
            EXPECT_NEAR(ppiY, PDF_UNITS_PER_INCH, 1) << d->pdfImages;
        }
        EXPECT_EQ(rows, 12) << d->pdfImages; // a picture for every external character
    }
}

} // namespace
