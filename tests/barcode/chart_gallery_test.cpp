/*
 * Draws one sample chart for each entry of a table through kbDrawGraph, first on a PNG page and
 * then on a PDF page with the same arguments. A failed draw is reported with its chart type and
 * the loop goes on to the next kind. The PNG must come out with a width above zero, and the
 * finished PDF is rendered at 144 dpi.
 */
#include "barcode/chart_fixture.h"

using namespace charttest;

namespace {

// The strings go to kbDrawGraph unchanged, in this order.
struct Kind {
    int32_t type;
    const char *values, *fonts, *options, *series, *items;
};

const char *FONTS = "Arial,9,Arial,10,Arial,9";
const char *SERIES3 = "North,255,16777215,0,1,0,1,South,65280,16777215,0,6,1,2,West,16711680,16777215,0,10,2,3";
const char *ITEMS4 = "Q1,0,Q2,0,Q3,0,Q4,0";
// Twelve values, for three series of four items.
const char *VALUES34 = "10,20,30,40,50,60,20,30,10,50,60,70";

// Scatter differs from the rest: two fonts instead of three, and a second scale string where the
// others pass their series.
const Kind KINDS[] = {
    {KB_CHART_HORIZONTAL_BARS, VALUES34, FONTS, "0,100,20,0,Sales,1", SERIES3, ITEMS4},
    {KB_CHART_VERTICAL_BARS, VALUES34, FONTS, "0,100,20,0,Sales,1", SERIES3, ITEMS4},
    {KB_CHART_PIE, "1,1,2", FONTS, "0,100,20,0,,1", SERIES3, ITEMS4},
    {KB_CHART_RADAR, VALUES34, FONTS, "0,100,20,0,Pts,1", SERIES3, ITEMS4},
    {KB_CHART_AREA, VALUES34, FONTS, "0,200,50,0,Sum,1", SERIES3, ITEMS4},
    {KB_CHART_SCATTER, "10,20,30,40,50,60,70,80", "Arial,9,Arial,9", "0,100,20,0,Y,0", "0,100,25,0,X", "3,255,1"},
    {KB_CHART_LINE, VALUES34, FONTS, "0,100,20,0,Sales,1", SERIES3, ITEMS4},
    {KB_CHART_HORIZONTAL_BARS_3D, VALUES34, FONTS, "0,100,20,0,Sales,1", SERIES3, ITEMS4},
    {KB_CHART_VERTICAL_BARS_3D, VALUES34, FONTS, "0,100,20,0,Sales,1", SERIES3, ITEMS4},
    {KB_CHART_PIE_3D, "1,1,2", FONTS, "0,100,20,0,,1", SERIES3, ITEMS4},
};

class ChartGallery : public ChartTest {};

TEST_F(ChartGallery, EveryKind) {
    for (const Kind &k : KINDS) {
        // The type number keeps the output names of the kinds apart.
        const std::string name = "kind" + std::to_string(k.type);
        const int32_t h = pngJob(name, 16000, 10000);
        EXPECT_EQ(kbDrawGraph(h, k.type, 500, 500, 15000, 9000, k.values, k.fonts, k.options, k.series, k.items), 0)
            << k.type;
        const Picture p = finishPng(h, name);
        EXPECT_GT(p.width, 0);
        const int32_t d = pdfJob(name, 16000, 10000);
        EXPECT_EQ(kbDrawGraph(d, k.type, 500, 500, 15000, 9000, k.values, k.fonts, k.options, k.series, k.items), 0)
            << k.type;
        const std::string pdf = finishPdf(d, name);
        renderPdf(pdf, 144);
    }
}

} // namespace
