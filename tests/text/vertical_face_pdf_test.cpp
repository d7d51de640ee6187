// Vertical free text on a PDF page, in the plain face and in its vertical
// ('@') form upright and lying on its side: poppler finds the characters top
// to bottom in the order they were given, and its rendering has the ink
// where the page image of the same call has it.
#include "text/render_support.h"

#include <algorithm>
#include <cmath>

#include "core/page_start.h"
#include "support/page_agreement.h"

namespace {

// Top to bottom: U+4E0A, U+4E2D, U+4E0B in UTF-8.
const char *const COLUMN[3] = {"\xE4\xB8\x8A", "\xE4\xB8\xAD", "\xE4\xB8\x8B"};

class VerticalFacePdf : public RenderJob {
protected:
    // One column of the three characters in a 40 x 40 mm box at (30, 5) mm.
    static void drawColumn(int32_t h, const std::string &face, int32_t angle) {
        ASSERT_EQ(kbSetFont(h, face.c_str(), 240, 0, 0, KB_FONT_NATURAL_WIDTH, angle), KB_OK);
        const std::string text = cp932Of(u"\u4E0A\u4E2D\u4E0B");
        ASSERT_EQ(kbDrawText(h, 3000, 500, 7000, 4500, 0, 0, KB_ALIGN_START, KB_DIRECTION_VERTICAL,
                             KB_LINE_SINGLE, KB_KINSOKU_OFF, KB_WORD_WRAP_OFF, text.c_str()),
                  KB_OK);
    }

    // The same column on a 100 x 50 mm PDF page.
    std::string pdfOf(const std::string &face, int32_t angle, const std::string &name) {
        const std::string out = (dir / name).string();
        const int32_t h = kbCreate(KB_KIND_PDF, 0, 0, 0, 10000, 5000, out.c_str());
        EXPECT_GT(h, 0);
        EXPECT_EQ(kbStartDoc(h, "doc", nullptr), KB_OK);
        EXPECT_EQ(beginPageIfNeeded(h), KB_OK);
        drawColumn(h, face, angle);
        EXPECT_EQ(kbEndPage(h), KB_OK);
        EXPECT_EQ(kbEndDoc(h), KB_OK);
        EXPECT_EQ(kbClose(h), KB_OK);
        return out;
    }

    // The page image of a PNG job on a page of the same size.
    agreement::Raster imageOf(const std::string &face, int32_t angle, int *dpi) {
        const int32_t h = openPage();
        drawColumn(h, face, angle);
        const PagePixels p = readPage(h);
        *dpi = static_cast<int>(std::lround(p.width * 25.4 / 100)); // the page is 100 mm wide
        agreement::Raster r;
        r.width = p.width;
        r.height = p.height;
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) {
                const uint8_t *px = p.rgb.data() + static_cast<size_t>(y) * p.stride() + x * 3;
                r.rgb.push_back(uint32_t{px[2]} << 16 | uint32_t{px[1]} << 8 | px[0]);
            }
        return r;
    }
};

// Each character of pdftotext's words with its box (a word split evenly
// along the column).
std::vector<agreement::Word> columnGlyphs(const std::string &pdf) {
    std::vector<agreement::Word> glyphs;
    for (const agreement::Word &w : agreement::pdfWords(pdf)) {
        const size_t n = w.text.size() / 3;
        for (size_t i = 0; i < n; ++i) {
            const double step = (w.yMax - w.yMin) / static_cast<double>(n);
            glyphs.push_back(
                {w.xMin, w.yMin + step * i, w.xMax, w.yMin + step * (i + 1), w.text.substr(i * 3, 3)});
        }
    }
    return glyphs;
}

TEST_F(VerticalFacePdf, ColumnsRunTopToBottomAsOnThePageImage) {
    const struct {
        std::string face;
        int32_t angle;
    } cases[] = {{minchoFace(), 0}, {"@" + minchoFace(), 270}, {"@" + minchoFace(), 0}};
    int n = 0;
    for (const auto &c : cases) {
        const std::string what = (c.face[0] == '@' ? "the vertical face at " : "the plain face at ") +
                                 std::to_string(c.angle) + " degrees";
        const std::string pdf = pdfOf(c.face, c.angle, "column" + std::to_string(n++) + ".pdf");
        std::vector<agreement::Word> glyphs = columnGlyphs(pdf);
        ASSERT_EQ(glyphs.size(), 3u) << what;
        std::sort(glyphs.begin(), glyphs.end(), [](const auto &a, const auto &b) { return a.yMin < b.yMin; });
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(glyphs[i].text, COLUMN[i]) << what << ", character " << i;
            EXPECT_NEAR(glyphs[i].xMin, glyphs[0].xMin, 1.0) << what << ": one column";
        }
        int dpi = 0;
        const agreement::Raster image = imageOf(c.face, c.angle, &dpi);
        for (const agreement::Reader &reader : agreement::readers()) {
            const agreement::Raster render = reader.render(pdf, dpi);
            agreement::Disagreement d = agreement::disagreement(image, render);
            d.meanShift = 1.5; // the readers place non-embedded CID text on their own grid
            EXPECT_GT(d.glyphCount, 0) << reader.name;
            EXPECT_TRUE(d.empty()) << what << " by " << reader.name << ": " << agreement::describe(d);
        }
    }
}

} // namespace
