// The ten chart kinds drawn on a PNG job and a PDF job: the PDF page as
// poppler renders it at the page image's resolution agrees with the page
// image cell by cell, each colour of the chart where the page image has it,
// and nothing lies outside the charts' boxes, values past the scale
// included.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "kbrapi101.h"
#include "support/page_agreement.h"

namespace {

constexpr int kCell = 50; // dots of a compared cell

struct Chart {
    const char *name;
    int32_t type;
    const char *values, *fonts, *options, *series, *items;
};

// No faces: the charts without their texts, which each output sets by its
// own font metrics.
const char *FONTS = ",9,,9,,9";
// Solid fills and pens: the hatches are set on each output's own grid.
const char *SERIES3 = "North,255,16777215,0,1,0,1,South,65280,16777215,0,1,0,2,West,16711680,16777215,0,1,0,3";
const char *ITEMS2 = "Q1,0,Q2,0";
const char *ITEMS3 = "Q1,0,Q2,0,Q3,0";
const char *VALUES32 = "30,60,90,45,20,70";
// Values at both ends of 32 bits on a scale of -50 to 100.
const char *PAST_SCALE = "2147483647,-2147483647,30,40,-20,60";
const char *SCALE_PAST = "-50,100,25,0,V,1";

const Chart kCharts[] = {
    {"horizontal-bars-past-scale", KB_CHART_HORIZONTAL_BARS, PAST_SCALE, FONTS, SCALE_PAST, SERIES3, ITEMS2},
    {"vertical-bars-past-scale", KB_CHART_VERTICAL_BARS, PAST_SCALE, FONTS, SCALE_PAST, SERIES3, ITEMS2},
    {"pie", KB_CHART_PIE, "45,30,25", FONTS, "0,100,20,0,,1", SERIES3, nullptr},
    {"radar", KB_CHART_RADAR, "30,60,90,45,20,70,80,50,40", FONTS, "0,100,20,0,Pts,1", SERIES3, ITEMS3},
    {"area", KB_CHART_AREA, VALUES32, FONTS, "0,200,50,0,Sum,1", SERIES3, ITEMS2},
    {"scatter", KB_CHART_SCATTER, "10,20,30,40,50,60,70,80", ",9,,9", "0,100,20,0,Y,0", "0,100,25,0,X",
     "3,255,1"},
    {"line-past-scale", KB_CHART_LINE, PAST_SCALE, FONTS, SCALE_PAST, SERIES3, ITEMS2},
    {"horizontal-bars-3d", KB_CHART_HORIZONTAL_BARS_3D, VALUES32, FONTS, "0,100,20,0,Sales,1", SERIES3, ITEMS2},
    {"vertical-bars-3d", KB_CHART_VERTICAL_BARS_3D, VALUES32, FONTS, "0,100,20,0,Sales,1", SERIES3, ITEMS2},
    {"pie-3d", KB_CHART_PIE_3D, "45,30,25", FONTS, "0,100,20,0,,1", SERIES3, nullptr},
};

// Chart boxes of 95 x 52 mm, two across and five down an A4 page.
struct Place {
    int32_t x, y, width, height;
};
Place placeOf(size_t i) {
    return {500 + static_cast<int32_t>(i % 2) * 10000, 500 + static_cast<int32_t>(i / 2) * 5700, 9500, 5200};
}

agreement::Box dotsOf(const Place &p, int dpi) {
    auto dots = [dpi](int32_t v) { return static_cast<int>(std::lround(v * dpi / 2540.0)); };
    return {dots(p.x), dots(p.y), dots(p.x + p.width), dots(p.y + p.height)};
}

agreement::Box grown(agreement::Box b, int by) {
    return {b.left - by, b.top - by, b.right + by, b.bottom + by};
}

bool inside(const agreement::Box &b, int x, int y) {
    return x >= b.left && x < b.right && y >= b.top && y < b.bottom;
}

// The colours of a chart's fills on the page image: those of more than
// `least` dots in the box that are neither black, white nor grey (the grey
// edges of smoothed text).
std::vector<uint32_t> fillColours(const agreement::Raster &r, const agreement::Box &box, int least) {
    std::map<uint32_t, int> counts;
    for (int y = std::max(box.top, 0); y < std::min(box.bottom, r.height); ++y)
        for (int x = std::max(box.left, 0); x < std::min(box.right, r.width); ++x) {
            const uint32_t v = r.at(x, y);
            const int red = (v >> 16) & 0xFF, green = (v >> 8) & 0xFF, blue = v & 0xFF;
            if (std::max({red, green, blue}) - std::min({red, green, blue}) < 48) continue;
            ++counts[v];
        }
    std::vector<uint32_t> colours;
    for (const auto &[colour, n] : counts)
        if (n > least) colours.push_back(colour);
    return colours;
}

// The chart in `box` on the rendering agrees with the page image: its ink
// cell by cell, and each of its fill colours where the page image has it.
void expectChartAgrees(const char *name, const agreement::Raster &image, const agreement::Raster &render,
                       const agreement::Box &box) {
    const agreement::Disagreement d = agreement::disagreement(image, render, box, kCell);
    EXPECT_TRUE(d.cells.empty()) << name << ": " << agreement::describe(d);
    const std::vector<uint32_t> colours = fillColours(image, box, 50);
    EXPECT_FALSE(colours.empty()) << name;
    for (const uint32_t colour : colours) {
        agreement::Disagreement shown;
        shown.cells = agreement::colourDisagreement(image, render, colour, box, kCell);
        EXPECT_TRUE(shown.cells.empty())
            << name << ", colour " << std::hex << colour << std::dec << ": " << agreement::describe(shown);
    }
}

// Dots of ink outside every one of the boxes.
int inkOutside(const agreement::Raster &r, const std::vector<agreement::Box> &boxes) {
    int outside = 0;
    for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x) {
            if (!r.ink(x, y)) continue;
            bool within = false;
            for (const agreement::Box &b : boxes) within = within || inside(b, x, y);
            outside += !within;
        }
    return outside;
}

TEST(ChartAgreement, TenKindsAsOnThePageImage) {
    agreement::Folder folder{"kbchartagree"};
    agreement::Scene scene;
    scene.name = "charts";
    scene.form = fb::onePage(501);
    // The page image at 144 dpi: both outputs lay the charts out in the
    // same dots.
    scene.zoom = 150;
    scene.settings = [](int32_t h) { EXPECT_EQ(kbSetLong(h, KB_LONG_COLOR_OUTPUT, 1), 0); };
    scene.draw = [](int32_t h) {
        for (size_t i = 0; i < std::size(kCharts); ++i) {
            const Chart &c = kCharts[i];
            const Place p = placeOf(i);
            EXPECT_EQ(kbDrawGraph(h, c.type, p.x, p.y, p.width, p.height, c.values, c.fonts, c.options,
                                  c.series, c.items),
                      0)
                << c.name;
        }
    };
    const agreement::Outputs out = agreement::drawScene(scene, folder.path());
    ASSERT_GT(out.dpi, 0);
    std::vector<agreement::Box> boxes; // two dots more for the outlines on the boxes' edges
    for (size_t i = 0; i < std::size(kCharts); ++i) boxes.push_back(grown(dotsOf(placeOf(i), out.dpi), 2));
    EXPECT_EQ(inkOutside(out.image, boxes), 0) << "page image ink outside the charts";
    for (const agreement::Reader &reader : agreement::readers()) {
        SCOPED_TRACE(reader.name);
        const agreement::Raster render = reader.render(out.pdf, out.dpi);
        agreement::writeComparison(out.image, render,
                                   folder.file(std::string("charts.") + reader.name + ".compare.ppm"));
        for (size_t i = 0; i < std::size(kCharts); ++i)
            expectChartAgrees(kCharts[i].name, out.image, render, boxes[i]);
        EXPECT_EQ(inkOutside(render, boxes), 0) << "PDF ink outside the charts";
    }
}

} // namespace
