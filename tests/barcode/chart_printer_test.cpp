// Charts on printer pages: a chart is drawn on the page bitmap and copied to
// the printer through the box it was drawn in, which must hold all of it. A
// pie's legend lies beside the chart's box; printed by kbDrawGraph and by a
// form's chart item, on captured printer jobs and on a printer printing to a
// file, the legend's frame is closed: its top and bottom edges run its whole
// width (20 mm) and its sides join them, where the page image has them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "chart_fixture.h"
#include "core/big_format.h"
#include "support/page_raster.h"

using namespace form;

namespace {

constexpr int32_t BOX_X = 2000, BOX_Y = 2000, BOX_W = 6000, BOX_H = 4500; // 0.01 mm
constexpr int PRINT_DPI = 600, IMAGE_DPI = 96;
constexpr int LEGEND_DOTS = 472; // 20 mm at 600 dpi
const char *FONTS = "Arial,9,Arial,9,Arial,9";
const char *SERIES = "North,255,16777215,0,1,0,0,South,65280,16777215,0,1,0,0,West,16711680,16777215,0,1,0,0";

std::string tabbed(const std::vector<std::string> &fields) {
    std::string s;
    for (size_t i = 0; i < fields.size(); ++i) s += (i > 0 ? "\t" : "") + fields[i];
    return s;
}

// A variable pie chart item (values set by the application) at the box:
// three font choices, the scale, the legend (on in this layout), and two
// series named P and Q.
fb::Form pieForm(int type) {
    fb::Form f;
    f.version = 801;
    fb::Section s;
    s.name = "MAIN";
    s.paperCode = 5; // A4
    const std::vector<std::string> fields = {"PIE",   std::to_string(type),
                                             "2",     "4",
                                             "2",     "4",
                                             "2",     "4",
                                             "0",     "100",
                                             "20",    "0",
                                             "",      "2",
                                             "North", "3",
                                             "1",     "0",
                                             "0",     "0",
                                             "0",     "South",
                                             "5",     "1",
                                             "0",     "0",
                                             "0",     "0",
                                             "0"};
    auto twips = [](int32_t mm100) { return mm100 * 1440 / 2540; };
    s.items = {fb::big(BIG_SUB_CHART, false, tabbed(fields))
                   .i32(BIG_X, twips(BOX_X))
                   .i32(BIG_Y, twips(BOX_Y))
                   .i32(BIG_WIDTH, twips(BOX_W))
                   .i32(BIG_HEIGHT, twips(BOX_H))};
    f.sections = {s};
    return f;
}

// A frame line one printer dot wide renders over two rows or columns, the
// darker below half-light.
bool dark(const kbtest::Raster &r, int x, int y) { return r.light(x, y) < 128; }

// The legend frame: the longest dark rows right of the chart box's middle
// (its top and bottom edges) and the columns that end them.
struct Frame {
    int top = -1, bottom = -1, left = -1, right = -1;
};
Frame legendFrame(const kbtest::Raster &r, int fromX, int minRun) {
    Frame f;
    for (int y = 0; y < r.height; ++y) {
        int best = 0, bestEnd = -1;
        for (int x = fromX, run = 0; x < r.width; ++x) {
            run = dark(r, x, y) ? run + 1 : 0;
            if (run > best) best = run, bestEnd = x;
        }
        if (best < minRun) continue;
        if (f.top < 0) {
            f.top = y;
            f.left = bestEnd - best + 1;
            f.right = bestEnd;
        }
        f.bottom = y;
    }
    return f;
}

// Whether column x is dark from row top to row bottom (one dot either side
// of it counts).
bool darkColumn(const kbtest::Raster &r, int x, int top, int bottom) {
    for (int y = top; y <= bottom; ++y)
        if (!dark(r, x - 1, y) && !dark(r, x, y) && !dark(r, x + 1, y)) return false;
    return true;
}

class ChartPrinterPages : public charttest::ChartTest {
protected:
    // The page image's legend frame in dots of 96 dpi.
    Frame pageImageFrame(int type, bool formItem) {
        const std::string name = "image" + std::to_string(type) + (formItem ? "f" : "d");
        int32_t h = 0;
        if (formItem) {
            h = kbCreate(KB_KIND_PNG, 0, reinterpret_cast<KBHDC>(printerDc), 0, 0, 0, nullptr);
            EXPECT_GT(h, 0);
            handles.push_back(h);
            loadPieForm(h, type);
            EXPECT_EQ(kbStartDoc(h, "chart", path(name + ".png").c_str()), 0);
        } else {
            h = pngJob(name, 21000, 29700);
        }
        draw(h, type, formItem);
        finishPng(h, name);
        const kbtest::Raster image = kbtest::readPngRaster(path(name + ".png"));
        const Frame f =
            legendFrame(image, mmDots(BOX_X + BOX_W / 2, IMAGE_DPI), LEGEND_DOTS * IMAGE_DPI / PRINT_DPI - 3);
        EXPECT_GE(f.top, 0) << name << ": the page image has its legend";
        return f;
    }
    void loadPieForm(int32_t h, int type) {
        const std::string form = path("pie" + std::to_string(type) + ".frm");
        ASSERT_TRUE(fb::writeForm(pieForm(type), form));
        ASSERT_EQ(kbSetForm(h, form.c_str(), 1, nullptr, 100, 0, 0), 0);
    }
    // The chart on the open page: by kbDrawGraph, or the form's item.
    void draw(int32_t h, int type, bool formItem) {
        if (!formItem) {
            ASSERT_EQ(kbDrawGraph(h, type, BOX_X, BOX_Y, BOX_W, BOX_H, "45,30,25", FONTS, "0,100,20,0,,1",
                                  SERIES, nullptr),
                      0);
            return;
        }
        ASSERT_EQ(kbSetFieldGraph(h, "PIE", "30,70"), 0);
        ASSERT_EQ(kbDrawForm(h, KB_DRAW_ALL), 0);
    }
    static int mmDots(int32_t mm100, int dpi) { return static_cast<int>(int64_t{mm100} * dpi / 2540); }
    // The top-left part of a printed page holding the chart and its legend,
    // at 600 dpi.
    kbtest::Raster printedCorner(const std::string &pdf) {
        const std::string prefix = pdf + ".corner";
        const std::string command = "pdftoppm -r 600 -aa no -aaVector no -singlefile -x 0 -y 0 -W " +
                                    std::to_string(mmDots(BOX_X + BOX_W + 5000, PRINT_DPI)) + " -H " +
                                    std::to_string(mmDots(BOX_Y + BOX_H + 1000, PRINT_DPI)) + " -png '" + pdf +
                                    "' '" + prefix + "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return kbtest::readPngRaster(prefix + ".png");
    }
};

TEST_F(ChartPrinterPages, APiesLegendIsPrintedWhole) {
    for (const bool formItem : {false, true})
        for (const int type : {KB_CHART_PIE, KB_CHART_PIE_3D})
            for (const int32_t kind : {KB_KIND_PRINTER_CAPTURE, KB_KIND_PRINTER}) {
                const std::string what = std::string(formItem ? "form item" : "kbDrawGraph") + ", kind " +
                                         std::to_string(type) +
                                         (kind == KB_KIND_PRINTER ? ", printer to a file" : ", captured");
                SCOPED_TRACE(what);
                if (kind == KB_KIND_PRINTER && !formItem) continue; // the call is the same on both kinds
                const Frame image = pageImageFrame(type, formItem);
                const std::string pdf = path("printed" + std::to_string(type) + (formItem ? "f" : "d") +
                                             std::to_string(kind) + ".pdf");
                const bool capture = kind == KB_KIND_PRINTER_CAPTURE;
                const int32_t h = kbCreate(kind, 0, capture ? 0 : reinterpret_cast<KBHDC>(printerDc),
                                           static_cast<KBHDC>(-1), 0, 0, capture ? pdf.c_str() : nullptr);
                ASSERT_GT(h, 0);
                handles.push_back(h);
                if (capture) {
                    ASSERT_EQ(kbSetString(h, KB_STRING_CAPTURE_FOLDER, dir.c_str()), 0);
                }
                if (formItem) loadPieForm(h, type);
                ASSERT_EQ(kbStartDoc(h, "chart", capture ? nullptr : pdf.c_str()), 0);
                draw(h, type, formItem);
                ASSERT_EQ(kbEndPage(h), 0);
                ASSERT_EQ(kbEndDoc(h), 0);

                const kbtest::Raster page = printedCorner(pdf);
                const Frame f = legendFrame(page, mmDots(BOX_X + BOX_W / 2, PRINT_DPI), LEGEND_DOTS - 8);
                ASSERT_GE(f.top, 0) << "no edge of the legend runs its whole width";
                EXPECT_GT(f.bottom, f.top + 100) << "a top and a bottom edge";
                EXPECT_NEAR(f.right - f.left + 1, LEGEND_DOTS, 8);
                EXPECT_TRUE(darkColumn(page, f.left, f.top, f.bottom)) << "the left side";
                EXPECT_TRUE(darkColumn(page, f.right, f.top, f.bottom)) << "the right side";
                // Where the page image has it (a 96-dpi dot is 6.25 of
                // these); its height follows the series font's height,
                // which each resolution rounds its own way.
                EXPECT_NEAR(f.left * IMAGE_DPI / double(PRINT_DPI), image.left, 1.5);
                EXPECT_NEAR(f.right * IMAGE_DPI / double(PRINT_DPI), image.right, 1.5);
                EXPECT_NEAR(f.top * IMAGE_DPI / double(PRINT_DPI), image.top, 2.5);
                EXPECT_NEAR(f.bottom * IMAGE_DPI / double(PRINT_DPI), image.bottom, 4);
                // The frame lies past the box plus its 10 mm margin, which
                // is all the printer got before.
                EXPECT_GT(f.right, mmDots(BOX_X + BOX_W + 1000, PRINT_DPI));
            }
}

} // namespace
