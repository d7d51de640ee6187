// Bar widths in dots follow the parameter text and the dot modes: read back
// from the pixels of PNG page images, and from the rectangles of PDF page
// content (whole dots, hundredths of a dot on PDF, thousandths for the fine
// Code 128). The symbol's box is the same in every direction.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "barcode/barcode_support.h"
#include "core/job_table.h"
#include "kbrapi101.h"

namespace {

// A form position in 0.01 mm as the engine places it on the job's page.
int64_t placed(const JobContext &job, int32_t v, bool horizontal) {
    const int64_t twips = int64_t{v} * 1000 / 1763;
    const int64_t label = horizontal ? job.labelCellX : job.labelCellY;
    const int64_t origin = horizontal ? job.originOffsetX : job.originOffsetY;
    const int64_t section = horizontal ? job.sectionOffsetX : job.sectionOffsetY;
    return ((twips + label) * job.zoom / 100 - origin + section) * job.outputDpi / 1440;
}

constexpr int32_t X = 1500, Y = 1500, HEIGHT = 1200;

class BarcodeWidths : public BarcodeJobTest {
protected:
    // One symbol on a PNG page (zoom 300 at 600 dpi: 288 dpi), read back.
    bctest::Grey pngSymbol(const std::string &name, int32_t type, const char *param, int32_t gap, int32_t check,
                           int32_t direction, const char *data, int64_t *x = nullptr, int64_t *y = nullptr) {
        const int32_t h = openPng(name + ".png", 300, 9000, 9000);
        if (x) *x = placed(*lookupJobContext(h), X, true);
        if (y) *y = placed(*lookupJobContext(h), Y, false);
        char text[KB_BARCODE_TEXT_LIMIT] = {};
        EXPECT_EQ(kbDrawBarcode(h, X, Y, HEIGHT, param, gap, type, check, direction, data, text), KB_OK)
            << name;
        finish(h);
        return bctest::readPng(path(name + ".png"));
    }

    // The bars of a one-page PDF as [left, right) in the drawer's unit:
    // points times `perPoint`, the fine rectangles 14 thousandths short.
    struct Bars {
        std::vector<std::pair<int64_t, int64_t>> spans;
        std::string paints; // "f" or "B" after each rectangle
    };
    Bars pdfBars(const std::string &pdf, double perPoint, int64_t shortBy) {
        Bars bars;
        const std::string content = bctest::pdfContent(path(pdf), path(pdf + ".qdf"));
        for (const bctest::PdfRect &r : bctest::pdfRectangles(content)) {
            const int64_t left = std::llround(r.x * perPoint);
            bars.spans.push_back({left, left + std::llround(r.w * perPoint) + shortBy});
        }
        std::sort(bars.spans.begin(), bars.spans.end());
        const std::regex paint("re\\s+([fBS])\\s");
        for (std::sregex_iterator it(content.begin(), content.end(), paint), end; it != end; ++it)
            bars.paints += (*it)[1].str();
        return bars;
    }

    // Alternating bar and space widths of the spans.
    static std::vector<int64_t> elementWidths(const Bars &bars) {
        std::vector<int64_t> widths;
        for (size_t i = 0; i < bars.spans.size(); ++i) {
            if (i > 0) widths.push_back(bars.spans[i].first - bars.spans[i - 1].second);
            widths.push_back(bars.spans[i].second - bars.spans[i].first);
        }
        return widths;
    }
};

// Module symbologies with a parameter text: every element is drawn with
// the width of its module count, converted to the nearest dot.
TEST_F(BarcodeWidths, ModuleWidthsOnPngFollowTheParameterText) {
    struct Case {
        const char *name;
        int32_t type;
        const char *data;
        const char *zint;
    } cases[] = {
        {"ean13", KB_BARCODE_EAN13, "490123456789", "-b 13 -d 490123456789"},
        {"upce", KB_BARCODE_UPC, "0425261", "-b 37 -d 0425261"},
        {"code128", KB_BARCODE_CODE128, "104,43,66,13,17,18,24", "-b 60 -d Kb-128"},
    };
    const int32_t bar[4] = {30, 60, 90, 120}, space[4] = {40, 80, 120, 160};
    for (const Case &c : cases) {
        const bctest::Grey g = pngSymbol(c.name, c.type, "30,60,90,120,40,80,120,160", 0, 1, 0, c.data);
        const std::vector<int> runs = bctest::readingRuns(g, 0);
        const std::vector<int> modules = bctest::moduleRuns(bctest::zintModules(c.zint));
        ASSERT_EQ(runs.size(), modules.size()) << c.name;
        for (size_t i = 0; i < runs.size(); ++i) {
            const int32_t v = (i % 2 == 0 ? bar : space)[modules[i] - 1];
            EXPECT_EQ(runs[i], bctest::nearestDots(v, 48, 600)) << c.name << " element " << i;
        }
    }
}

// Narrow and wide elements from b1, b2, s1, s2 and the gap between characters.
TEST_F(BarcodeWidths, NarrowWideWidthsAndGapOnPngFollowTheParameterText) {
    struct Case {
        const char *name;
        int32_t type;
        const char *data;
        int32_t gap;
        int perCharacter; // elements of a character, 0 for ITF
    } cases[] = {
        {"code39", KB_BARCODE_CODE39, "AB12", 40, 9},
        {"nw7", KB_BARCODE_NW7, "A123B", 40, 7},
        {"itf", KB_BARCODE_ITF, "123456", 0, 0},
    };
    const int64_t narrowBar = bctest::nearestDots(20, 48, 600), wideBar = bctest::nearestDots(50, 48, 600);
    const int64_t narrowSpace = bctest::nearestDots(30, 48, 600), wideSpace = bctest::nearestDots(70, 48, 600);
    const int64_t gap = bctest::nearestDots(40, 48, 600);
    ASSERT_EQ(narrowBar, 2);
    ASSERT_EQ(gap, 5); // 4.54 dots
    for (const Case &c : cases) {
        const bctest::Grey g = pngSymbol(c.name, c.type, "20,50,0,0,30,70,0,0", c.gap, 0, 0, c.data);
        const std::vector<int> runs = bctest::readingRuns(g, 0);
        ASSERT_FALSE(runs.empty());
        for (size_t i = 0; i < runs.size(); ++i) {
            const bool isBar = i % 2 == 0;
            const bool isGap = c.perCharacter &&
                               i % (c.perCharacter + 1) == static_cast<size_t>(c.perCharacter);
            if (isGap) EXPECT_EQ(runs[i], gap) << c.name << " element " << i;
            else if (isBar)
                EXPECT_TRUE(runs[i] == narrowBar || runs[i] == wideBar)
                    << c.name << " element " << i << ": " << runs[i];
            else
                EXPECT_TRUE(runs[i] == narrowSpace || runs[i] == wideSpace)
                    << c.name << " element " << i << ": " << runs[i];
        }
    }
}

// The box of a symbol with its own widths: from (x, y), its width along the
// reading direction, the same in all four directions; turned halves read the
// same elements backwards. EAN guards and the Code 128 closing bar are
// drawn with the widths the box counts.
TEST_F(BarcodeWidths, TheBoxIsTheSameInEveryDirection) {
    struct Case {
        const char *name;
        int32_t type;
        const char *param;
        const char *data;
    } cases[] = {
        {"ean13", KB_BARCODE_EAN13, "20,40,60,80,30,60,90,120", "490123456789"},
        {"upce", KB_BARCODE_UPC, "20,40,60,80,30,60,90,120", "0425261"},
        {"code128", KB_BARCODE_CODE128, "20,40,60,80,30,60,90,120", "104,43,66,13,17,18,24"},
        {"code128default", KB_BARCODE_CODE128, nullptr, "104,43,66,13,17,18,24"},
        {"code39", KB_BARCODE_CODE39, "20,50,0,0,30,70,0,0", "AB12"},
    };
    for (const Case &c : cases) {
        std::vector<int> runs[4];
        bctest::Box box[4];
        int64_t x = 0, y = 0;
        for (int d = 0; d < 4; ++d) {
            const bctest::Grey g =
                pngSymbol(c.name + std::to_string(d), c.type, c.param, 0, 1, d, c.data, &x, &y);
            runs[d] = bctest::readingRuns(g, d);
            box[d] = bctest::inkBox(g);
        }
        int total = 0;
        for (int r : runs[0]) total += r;
        const int height = static_cast<int>(bctest::nearestDots(HEIGHT, 48, 600));
        for (int d = 0; d < 4; ++d) {
            EXPECT_EQ(runs[d], runs[0]) << c.name << " direction " << d;
            EXPECT_EQ(box[d].left, x) << c.name << " direction " << d;
            EXPECT_EQ(box[d].top, y) << c.name << " direction " << d;
            EXPECT_EQ(box[d].right - box[d].left, d % 2 ? height : total) << c.name << " direction " << d;
            EXPECT_EQ(box[d].bottom - box[d].top, d % 2 ? total : height) << c.name << " direction " << d;
        }
    }
}

// The fine Code 128 is placed in thousandths of a dot on page images too:
// the symbol is (11 x values + 2) x m / 1000 dots wide.
TEST_F(BarcodeWidths, FineCode128OnPngIsPlacedInThousandths) {
    const bctest::Grey g =
        pngSymbol("fine", KB_BARCODE_CODE128_FINE, nullptr, 0, 1, 0, "104,43,66,13,17,18,24");
    const bctest::Box b = bctest::inkBox(g);
    // 0.44 mm in thousandths of a dot: 4988.98.
    const int64_t m = bctest::nearestDots(44, 48, 600, 1000);
    ASSERT_EQ(m, 4989);
    // Start, six data values, check value and stop.
    EXPECT_EQ(b.right - b.left, (11 * 9 + 2) * m / 1000);
}

// The same EAN-13, Code 128 or Code 39 on PDF pages in each dot mode:
// widths in hundredths of a PDF unit while no form asks for whole dots, in
// whole units after forms before version 701 or without the fine-barcode
// flag, in thousandths for the fine Code 128 always.
TEST_F(BarcodeWidths, DotModesOnPdfPages) {
    struct Case {
        const char *name;
        int formVersion;
        bool fineFlag;
        int32_t type;
        const char *data;
        const char *zint;
        int unit; // 1, 100 or 1000
    } cases[] = {
        {"noForm", 0, false, KB_BARCODE_EAN13, "490123456789", "-b 13 -d 490123456789", 100},
        {"form501", 501, false, KB_BARCODE_EAN13, "490123456789", "-b 13 -d 490123456789", 1},
        {"form801fine", 801, true, KB_BARCODE_EAN13, "490123456789", "-b 13 -d 490123456789", 100},
        {"form801", 801, false, KB_BARCODE_EAN13, "490123456789", "-b 13 -d 490123456789", 1},
        {"upcNoForm", 0, false, KB_BARCODE_UPC, "03600029145", "-b 34 -d 03600029145", 100},
        {"code128NoForm", 0, false, KB_BARCODE_CODE128, "104,43,66,13,17,18,24", "-b 60 -d Kb-128", 100},
        {"code128Form501", 501, false, KB_BARCODE_CODE128, "104,43,66,13,17,18,24", "-b 60 -d Kb-128", 1},
        {"fineNoForm", 0, false, KB_BARCODE_CODE128_FINE, "104,43,66,13,17,18,24", "-b 60 -d Kb-128", 1000},
        {"fineForm501", 501, false, KB_BARCODE_CODE128_FINE, "104,43,66,13,17,18,24", "-b 60 -d Kb-128", 1000},
    };
    for (const Case &c : cases) {
        const std::string pdf = std::string(c.name) + ".pdf";
        const int32_t h = openPdf(pdf, 9000, 9000, c.formVersion, c.fineFlag);
        const JobContext &job = *lookupJobContext(h);
        const int64_t zoom = job.zoom, dpi = job.outputDpi;
        const int64_t left = placed(job, X, true) * c.unit;
        const char paint = job.barcodeWholeDots ? 'B' : 'f';
        char text[KB_BARCODE_TEXT_LIMIT] = {};
        ASSERT_EQ(kbDrawBarcode(h, X, Y, HEIGHT, nullptr, 0, c.type, KB_BARCODE_ADD_CHECK, KB_BARCODE_TURN_0,
                                c.data, text),
                  KB_OK)
            << c.name;
        finish(h);

        // The module: 0.44 mm in the unit; UPC keeps the whole-dot one.
        int64_t m = c.unit == 1 ? bctest::nearestDots(44, zoom, dpi)
                                : bctest::nearestDots(44, zoom, dpi, c.unit);
        if (c.type == KB_BARCODE_UPC) m = bctest::nearestDots(44, zoom, dpi) * c.unit;
        const Bars bars = pdfBars(pdf, c.unit == 1 ? 2 : c.unit * 2.0, c.unit == 1000 ? 14 : 0);
        ASSERT_FALSE(bars.spans.empty()) << c.name;
        EXPECT_EQ(bars.spans.front().first, left) << c.name;
        const std::vector<int64_t> widths = elementWidths(bars);
        const std::vector<int> modules = bctest::moduleRuns(bctest::zintModules(c.zint));
        ASSERT_EQ(widths.size(), modules.size()) << c.name;
        for (size_t i = 0; i < widths.size(); ++i)
            EXPECT_EQ(widths[i], modules[i] * m) << c.name << " element " << i;
        // Outlined by a hairline in whole dots, filled only in the finer units.
        EXPECT_EQ(bars.paints, std::string(bars.spans.size(), paint)) << c.name;
    }
}

// Code 39 defaults on PDF: in hundredths they are the whole-dot defaults
// times 100 (narrow 2 units, wide 5, gap 4 narrow at 144 units an inch).
TEST_F(BarcodeWidths, Code39DefaultsOnPdfPages) {
    for (int formVersion : {0, 501}) {
        const std::string pdf = "code39_" + std::to_string(formVersion) + ".pdf";
        const int32_t h = openPdf(pdf, 9000, 9000, formVersion);
        const int64_t unit = formVersion ? 1 : 100;
        const int64_t n = bctest::nearestDots(44, lookupJobContext(h)->zoom, lookupJobContext(h)->outputDpi);
        char text[KB_BARCODE_TEXT_LIMIT] = {};
        ASSERT_EQ(kbDrawBarcode(h, X, Y, HEIGHT, nullptr, 0, KB_BARCODE_CODE39, KB_BARCODE_NO_CHECK,
                                KB_BARCODE_TURN_0, "A", text),
                  KB_OK);
        finish(h);
        const std::vector<int64_t> widths = elementWidths(pdfBars(pdf, unit * 2.0, 0));
        // "*A*": 3 characters of 9 elements and 2 gaps.
        ASSERT_EQ(widths.size(), 29u);
        const int64_t wideBar = (n * 23 + 5) / 10 * unit, wideSpace = (n * 27 + 5) / 10 * unit;
        const int64_t gap = (n <= 3 ? 4 * n : 3 * n) * unit;
        const std::string star = "010010100", a = "100001001";
        const std::string pattern = star + "g" + a + "g" + star;
        for (size_t i = 0; i < widths.size(); ++i) {
            const bool bar = i % 2 == 0;
            const int64_t expected = pattern[i] == 'g'   ? gap
                                     : pattern[i] == '1' ? (bar ? wideBar : wideSpace)
                                                         : n * unit;
            EXPECT_EQ(widths[i], expected) << "form " << formVersion << " element " << i;
        }
    }
}

} // namespace
