// The pens and brushes of charts in their own colours on the PDF page as
// on the page image, whichever of the two a drawer chose last: a bar of the
// black pattern keeps the series colour for its outline, and the 3D walls
// filled in a colour keep the black plot pen for theirs.
#include <cmath>

#include "chart/chart_fixture.h"

using namespace charttest;

namespace {

constexpr uint32_t RED_RGB = 0xFF0000, WHITE_RGB = 0xFFFFFF;

// Dots of the page by colour: red, black, white and the rest, each within
// a few steps per channel.
struct Colours {
    long red = 0, black = 0, white = 0, other = 0;
};
Colours coloursOf(const Picture &p) {
    auto near = [](uint32_t a, uint32_t b) {
        for (int s : {0, 8, 16})
            if (std::abs(static_cast<int>((a >> s) & 0xFF) - static_cast<int>((b >> s) & 0xFF)) > 24)
                return false;
        return true;
    };
    Colours c;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const uint32_t v = p.colour(x, y);
            if (near(v, RED_RGB)) ++c.red;
            else if (near(v, BLACK_RGB)) ++c.black;
            else if (near(v, WHITE_RGB)) ++c.white;
            else ++c.other;
        }
    return c;
}

struct ChartCase {
    const char *name;
    int32_t type;
    const char *values, *options, *series, *items;
};

// Bars of the black pattern (12) in red, outlined in red; 3D bars over
// walls filled solid red, outlined in black. No texts: only shapes.
const ChartCase kCases[] = {
    {"black-pattern-bars", KB_CHART_VERTICAL_BARS, "30,60,90", "0,100,20,0,,0", "S,255,16777215,0,12,0,0",
     "A,0,B,0,C,0"},
    {"red-walls", KB_CHART_VERTICAL_BARS_3D, "30,60,90",
     "0,100,20,0,,0,1,255,16777215,0,0,0,0,50,0,0,0,1,255,16777215,0,0,0,0,50,0,0,0",
     "S,16711680,16777215,0,1,0,0", "A,0,B,0,C,0"},
};

class ChartColours : public ChartTest {};

TEST_F(ChartColours, PensAndBrushesKeepTheirOwnColoursOnPdfPages) {
    constexpr int32_t kWidth = 12000, kHeight = 9000; // 0.01 mm
    for (const ChartCase &c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string png = std::string(c.name) + "-png", pdfName = std::string(c.name) + "-pdf";
        const int32_t p = pngJob(png, kWidth, kHeight);
        ASSERT_EQ(
            kbDrawGraph(p, c.type, 1000, 1000, 10000, 7000, c.values, ",0,,0,,0", c.options, c.series, c.items),
            0);
        const Picture image = finishPng(p, png);
        ASSERT_GT(image.width, 0);
        const int32_t d = pdfJob(pdfName, kWidth, kHeight);
        ASSERT_EQ(
            kbDrawGraph(d, c.type, 1000, 1000, 10000, 7000, c.values, ",0,,0,,0", c.options, c.series, c.items),
            0);
        const int dpi = static_cast<int>(std::lround(image.width * 2540.0 / kWidth));
        const Picture render = renderPdf(finishPdf(d, pdfName), dpi);
        const Colours a = coloursOf(image), b = coloursOf(render);
        // Both colours are there as much on either page, to a tenth and a
        // few rows of dots.
        EXPECT_GT(a.red, 500);
        EXPECT_GT(a.black, 500);
        EXPECT_NEAR(b.red, a.red, a.red / 10 + 100);
        EXPECT_NEAR(b.black, a.black, a.black / 10 + 100);
    }
}

} // namespace
