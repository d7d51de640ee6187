// Every kind with three series, hatches, pen styles and markers on the pages
// of one PDF document: each drawn, the file sound, every page inked.
#include "chart/chart_fixture.h"
#include "support/cp932_text.h"

using namespace charttest;

namespace {

struct Kind {
    int32_t type;
    const char *values, *fonts, *options, *series, *items;
};

const char *FONTS = "Arial,9,Arial,10,Arial,9";
const char *SERIES3 = "North,255,16777215,0,1,0,1,South,65280,16777215,0,6,1,2,West,16711680,16777215,0,10,2,3";
const char *ITEMS4 = "Q1,0,Q2,0,Q3,0,Q4,0";
const char *VALUES34 = "10,20,30,40,50,60,20,30,10,50,60,70";

const Kind KINDS[] = {
    {KB_CHART_HORIZONTAL_BARS, VALUES34, FONTS, "0,100,20,0,Sales,1", SERIES3, ITEMS4},
    {KB_CHART_VERTICAL_BARS, VALUES34, FONTS, "0,100,20,0,Sales,1", SERIES3, ITEMS4},
    {KB_CHART_PIE, "1,1,2", FONTS, "0,100,20,0,,1", SERIES3, ITEMS4},
    {KB_CHART_RADAR, VALUES34, FONTS, "0,100,20,0,Pts,1", SERIES3, ITEMS4},
    {KB_CHART_AREA, VALUES34, FONTS, "0,200,50,0,Sum,1", SERIES3, ITEMS4},
    {KB_CHART_SCATTER, "10,20,30,40,50,60,70,80", "Arial,9,Arial,9", "0,100,20,0,Y,0", "0,100,25,0,X",
     "3,255,1"},
    {KB_CHART_LINE, VALUES34, FONTS, "0,100,20,0,Sales,1", SERIES3, ITEMS4},
    {KB_CHART_HORIZONTAL_BARS_3D, VALUES34, FONTS, "0,100,20,0,Sales,1", SERIES3, ITEMS4},
    {KB_CHART_VERTICAL_BARS_3D, VALUES34, FONTS, "0,100,20,0,Sales,1", SERIES3, ITEMS4},
    {KB_CHART_PIE_3D, "1,1,2", FONTS, "0,100,20,0,,1", SERIES3, ITEMS4},
};

class ChartGallery : public ChartTest {};

TEST_F(ChartGallery, EveryKindOnThePagesOfOneDocument) {
    const std::string face = cp932Of(u"ＭＳ 明朝");
    const int32_t h = pdfJob("gallery", 21000, 29700);
    int pages = 0;
    for (const Kind &k : KINDS) {
        const std::string fonts = std::string(k.fonts) == FONTS ? face + ",9," + face + ",10," + face + ",9"
                                                                : face + ",9," + face + ",9";
        EXPECT_EQ(kbDrawGraph(h, k.type, 1000, 1000, 15000, 9000, k.values, fonts.c_str(), k.options, k.series,
                              k.items),
                  0)
            << k.type;
        ASSERT_EQ(kbEndPage(h), 0);
        ++pages;
    }
    const std::string pdf = finishPdf(h, "gallery", false);
    int status = -1;
    const std::string check = kbtest::runShell("qpdf --check '" + pdf + "' 2>&1", &status);
    EXPECT_EQ(status, 0) << check;
    EXPECT_NE(check.find("No syntax or stream encoding errors"), std::string::npos) << check;
    kbtest::runShell("pdftoppm -r 36 -aa no -aaVector no -png '" + pdf + "' '" + path("page") + "' 2>&1",
                     &status);
    ASSERT_EQ(status, 0);
    for (int i = 1; i <= pages; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "page-%02d.png", i);
        const Picture p = readPng(path(name));
        ASSERT_GT(p.width, 0) << name;
        const long ink = static_cast<long>(p.width) * p.height - p.count(0xFFFFFF);
        EXPECT_GT(ink, 300) << name;
        // Everything lies inside the chart's box: 10 to 160 mm across, 10
        // to 100 mm down (36 dpi: dots 14 to 227 and 14 to 142, give or
        // take the one they are cut at). The scatter chart's plot starts
        // one margin below the top, so its y caption, over the top number,
        // stands out a few dots above.
        const int top = i == 6 ? 9 : 13;
        const long inBox = static_cast<long>(229 - 13) * (143 - top) - p.count(0xFFFFFF, 13, top, 229, 143);
        EXPECT_EQ(ink, inBox) << name;
    }
}

} // namespace
