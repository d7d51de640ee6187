// Charts on printer pages: a chart is drawn on the page bitmap and copied to
// the printer through the box it was drawn in, which must hold all of it. A
// pie's legend lies beside the chart's box; printed by kbDrawGraph and by a
// form's chart item, on captured printer jobs and on a printer printing to a
// file, the legend's frame is closed: its top and bottom edges run its whole
// width (20 mm) and its sides join them, where the page image has them. The
// walls of a 3D bar chart without items recede up and to the right beyond
// the chart's box: the printed chart's ink reaches as far as the page
// image's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "chart_fixture.h"
#include "core/big_format.h"
#include "support/page_raster.h"

using namespace form;

namespace {

constexpr int32_t BOX_X = 2000, BOX_Y = 2000, BOX_W = 6000, BOX_H = 4500; // 0.01 mm
// A chart's box in 0.01 mm.
struct ChartBox {
    int32_t x, y, w, h;
};
constexpr ChartBox PIE_BOX{BOX_X, BOX_Y, BOX_W, BOX_H};
// Wide enough for its walls to recede well past 10 mm beyond it.
constexpr ChartBox BARS_BOX{1000, 8000, 15000, 8000};
constexpr int PRINT_DPI = 600, IMAGE_DPI = 96;
constexpr int LEGEND_DOTS = 472; // 20 mm at 600 dpi
const char *FONTS = "Arial,9,Arial,9,Arial,9";
const char *SERIES = "North,255,16777215,0,1,0,0,South,65280,16777215,0,1,0,0,West,16711680,16777215,0,1,0,0";

std::string tabbed(const std::vector<std::string> &fields) {
    std::string s;
    for (size_t i = 0; i < fields.size(); ++i) s += (i > 0 ? "\t" : "") + fields[i];
    return s;
}

// A variable chart item (values set by the application) at the box: three
// font choices, the scale from 0 to 100 by `step`, the legend (on in this
// layout), then the series (seven fields each) and no items.
fb::Form chartForm(const std::string &name, int type, const std::string &step,
                   const std::vector<std::string> &series, ChartBox box) {
    fb::Form f;
    f.version = 801;
    fb::Section s;
    s.name = "MAIN";
    s.paperCode = 5; // A4
    std::vector<std::string> fields = {name, std::to_string(type)};
    for (const char *f : {"2", "4", "2", "4", "2", "4", "0", "100"}) fields.push_back(f);
    for (const char *f : {step.c_str(), "0", ""}) fields.push_back(f);
    fields.push_back(std::to_string(series.size() / 7));
    fields.insert(fields.end(), series.begin(), series.end());
    fields.push_back("0");
    auto twips = [](int32_t mm100) { return mm100 * 1440 / 2540; };
    s.items = {fb::big(BIG_SUB_CHART, false, tabbed(fields))
                   .i32(BIG_X, twips(box.x))
                   .i32(BIG_Y, twips(box.y))
                   .i32(BIG_WIDTH, twips(box.w))
                   .i32(BIG_HEIGHT, twips(box.h))};
    f.sections = {s};
    return f;
}

// A pie chart item named PIE of two series, North and South.
fb::Form pieForm(int type) {
    return chartForm("PIE", type, "20",
                     {"North", "3", "1", "0", "0", "0", "0", "South", "5", "1", "0", "0", "0", "0"}, PIE_BOX);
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

// A chart as kbDrawGraph draws it, and as a form's variable chart item
// named `field` whose values are set before the form is drawn.
struct Chart {
    int type;
    ChartBox box;
    const char *values, *options, *series;
    fb::Form form;
    const char *field, *fieldValues;
    std::string name() const { return std::to_string(type); }
};

Chart pie(int type) {
    return {type, PIE_BOX, "45,30,25", "0,100,20,0,,1", SERIES, pieForm(type), "PIE", "30,70"};
}

// One series and no items: the 3D walls recede a third of the plot's width,
// up and to the right of the chart's box. The scale goes up in one step:
// each step takes a dot of its own whatever the resolution, which would
// set the plots of the page image and the printer a few dots apart.
Chart bars3d() {
    return {
        KB_CHART_VERTICAL_BARS_3D,
        BARS_BOX,
        "60",
        "0,100,100,0,,0",
        "North,16711680,16777215,0,1,0,0",
        chartForm("BARS", KB_CHART_VERTICAL_BARS_3D, "100", {"North", "4", "1", "0", "0", "0", "0"}, BARS_BOX),
        "BARS",
        "60"};
}

class ChartPrinterPages : public charttest::ChartTest {
protected:
    // The chart on a PNG page image at 96 dpi.
    kbtest::Raster pageImage(const Chart &c, bool formItem) {
        const std::string name = "image" + c.name() + (formItem ? "f" : "d");
        int32_t h = 0;
        if (formItem) {
            h = kbCreate(KB_KIND_PNG, 0, reinterpret_cast<KBHDC>(printerDc), 0, 0, 0, nullptr);
            EXPECT_GT(h, 0);
            handles.push_back(h);
            loadForm(h, c);
            EXPECT_EQ(kbStartDoc(h, "chart", path(name + ".png").c_str()), 0);
        } else {
            h = pngJob(name, 21000, 29700);
        }
        draw(h, c, formItem);
        finishPng(h, name);
        return kbtest::readPngRaster(path(name + ".png"));
    }
    // The page image's legend frame in dots of 96 dpi.
    Frame pageImageFrame(const Chart &c, bool formItem) {
        const kbtest::Raster image = pageImage(c, formItem);
        const Frame f =
            legendFrame(image, mmDots(BOX_X + BOX_W / 2, IMAGE_DPI), LEGEND_DOTS * IMAGE_DPI / PRINT_DPI - 3);
        EXPECT_GE(f.top, 0) << c.name() << ": the page image has its legend";
        return f;
    }
    // The chart printed on a printer job of `kind` (captured with no window
    // DC, or the virtual printer printing to a file), then what `after`
    // draws on the page; the printed PDF file.
    std::string printed(const Chart &c, bool formItem, int32_t kind,
                        const std::function<void(int32_t)> &after = {}) {
        const std::string pdf =
            path("printed" + c.name() + (formItem ? "f" : "d") + std::to_string(kind) + ".pdf");
        const bool capture = kind == KB_KIND_PRINTER_CAPTURE;
        const int32_t h = kbCreate(kind, 0, capture ? 0 : reinterpret_cast<KBHDC>(printerDc),
                                   static_cast<KBHDC>(-1), 0, 0, capture ? pdf.c_str() : nullptr);
        EXPECT_GT(h, 0);
        if (h <= 0) return pdf;
        handles.push_back(h);
        if (capture) {
            EXPECT_EQ(kbSetString(h, KB_STRING_CAPTURE_FOLDER, dir.c_str()), 0);
        }
        if (formItem) loadForm(h, c);
        EXPECT_EQ(kbStartDoc(h, "chart", capture ? nullptr : pdf.c_str()), 0);
        draw(h, c, formItem);
        if (after) after(h);
        EXPECT_EQ(kbEndPage(h), 0);
        EXPECT_EQ(kbEndDoc(h), 0);
        return pdf;
    }
    void loadForm(int32_t h, const Chart &c) {
        const std::string form = path("chart" + c.name() + ".frm");
        ASSERT_TRUE(fb::writeForm(c.form, form));
        ASSERT_EQ(kbSetForm(h, form.c_str(), 1, nullptr, 100, 0, 0), 0);
    }
    // The chart on the open page: by kbDrawGraph, or the form's item.
    void draw(int32_t h, const Chart &c, bool formItem) {
        if (!formItem) {
            ASSERT_EQ(kbDrawGraph(h, c.type, c.box.x, c.box.y, c.box.w, c.box.h, c.values, FONTS, c.options,
                                  c.series, nullptr),
                      0);
            return;
        }
        ASSERT_EQ(kbSetFieldGraph(h, c.field, c.fieldValues), 0);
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

const char *kindName(int32_t kind) { return kind == KB_KIND_PRINTER ? ", printer to a file" : ", captured"; }

TEST_F(ChartPrinterPages, APiesLegendIsPrintedWhole) {
    for (const bool formItem : {false, true})
        for (const int type : {KB_CHART_PIE, KB_CHART_PIE_3D})
            for (const int32_t kind : {KB_KIND_PRINTER_CAPTURE, KB_KIND_PRINTER}) {
                const std::string what = std::string(formItem ? "form item" : "kbDrawGraph") + ", kind " +
                                         std::to_string(type) + kindName(kind);
                SCOPED_TRACE(what);
                if (kind == KB_KIND_PRINTER && !formItem) continue; // the call is the same on both kinds
                const Chart c = pie(type);
                const Frame image = pageImageFrame(c, formItem);
                const kbtest::Raster page = printedCorner(printed(c, formItem, kind));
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

// The box of a page's ink: dots with a channel below 224 (renderers leave a
// few lighter dots round the pictures they scale).
kbtest::Box inkBox(kbtest::Raster r) {
    r.inkBelow = 224;
    return kbtest::inkIn(r, {0, 0, r.width - 1, r.height - 1});
}

TEST_F(ChartPrinterPages, A3DBarChartsWallsArePrintedWhole) {
    for (const bool formItem : {false, true})
        for (const int32_t kind : {KB_KIND_PRINTER_CAPTURE, KB_KIND_PRINTER}) {
            SCOPED_TRACE(std::string(formItem ? "form item" : "kbDrawGraph") + kindName(kind));
            if (kind == KB_KIND_PRINTER && !formItem) continue; // the call is the same on both kinds
            const Chart c = bars3d();
            const kbtest::Box image = inkBox(pageImage(c, formItem));
            const kbtest::Box page = inkBox(kbtest::renderPdfPage(printed(c, formItem, kind), IMAGE_DPI));
            ASSERT_FALSE(image.empty());
            // The walls reach beyond the box and its 10 mm margin.
            const ChartBox b = c.box;
            EXPECT_GT(image.right, mmDots(b.x + b.w + 1000, IMAGE_DPI)) << kbtest::show(image);
            EXPECT_LT(image.top, mmDots(b.y - 1000, IMAGE_DPI)) << kbtest::show(image);
            EXPECT_NEAR(page.left, image.left, 3) << kbtest::show(page) << " against " << kbtest::show(image);
            EXPECT_NEAR(page.top, image.top, 3) << kbtest::show(page) << " against " << kbtest::show(image);
            EXPECT_NEAR(page.right, image.right, 3) << kbtest::show(page) << " against " << kbtest::show(image);
            EXPECT_NEAR(page.bottom, image.bottom, 3)
                << kbtest::show(page) << " against " << kbtest::show(image);
        }
}

// Text that goes to the printer alone (kbExtDrawText), drawn over a chart
// after it, stays on the printed page: the chart's copy from the page
// bitmap reaches the printer first.
TEST_F(ChartPrinterPages, TextDrawnOverAChartAfterItStaysOnThePrinterPage) {
    for (const int32_t kind : {KB_KIND_PRINTER_CAPTURE, KB_KIND_PRINTER}) {
        SCOPED_TRACE(kindName(kind));
        const Chart c = bars3d();
        const ChartBox b = c.box;
        const kbtest::Raster page = kbtest::renderPdfPage(
            printed(c, false, kind,
                    [&](int32_t h) {
                        EXPECT_EQ(kbSetLong(h, KB_LONG_TEXT_COLOUR, 0x0000FF), 0); // red
                        EXPECT_EQ(kbExtDrawText(h, b.x + 2000, b.y + 2000, b.x + b.w - 2000, b.y + 4000,
                                                KB_FIT_LEFT, 100, 100, "OVER THE CHART"),
                                  0);
                    }),
            IMAGE_DPI);
        int red = 0;
        for (int y = 0; y < page.height; ++y)
            for (int x = 0; x < page.width; ++x) {
                const uint32_t p = page.at(x, y);
                red += (p >> 16 & 0xFF) > 200 && (p >> 8 & 0xFF) < 80 && (p & 0xFF) < 80;
            }
        EXPECT_GT(red, 100);
    }
}

} // namespace
