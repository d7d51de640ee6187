// Page images without a form draw at 96 dpi (the printer's resolution at
// the zoom that gives 96 dpi). Widths a parameter text gives keep their
// ratios there: each converts to the nearest dot, so every bar and space
// has the width asked for, dot for dot, and the symbols decode.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "barcode/barcode_support.h"
#include "core/job_table.h"
#include "kbrapi101.h"

namespace {

using Kind = bctest::PatternKind;

struct WidthCase : bctest::LinearSymbol {
    const char *param; // b1..b4, s1..s4 (micrometres for the fine Code 128)
    int32_t gap;       // 0.01 mm
    const char *zint;  // zint --dump arguments of the same symbol
    Kind kind;
    const char *zxing; // "FORMAT text"
    const char *zbar;  // "SYMBOLOGY:text", or null where zbar does not read it
};

void PrintTo(const WidthCase &c, std::ostream *os) { *os << c.name; }

// 0.53 mm is 2.003 dots at 96 dpi, 0.27 mm 1.02 dots: the two-step
// conversion drew 1, 3, 5, 7 dots for 2, 4, 6, 8 and 0 dots for 1.
// zbar reads neither the NW-7 nor the UPC symbols of one-dot modules
// (zxing-cpp does).
#define KB_128_VALUES "104,43,66,13,17,18,24"
const WidthCase CASES[] = {
    {"ean13", KB_BARCODE_EAN13, 0, "490123456789", "53,106,159,212,53,106,159,212", 0, "-b 13 -d 490123456789",
     Kind::Modules, "EAN-13 4901234567894", "EAN-13:4901234567894"},
    {"ean13fine", KB_BARCODE_EAN13, 0, "490123456789", "27,53,80,106,27,53,80,106", 0, "-b 13 -d 490123456789",
     Kind::Modules, "EAN-13 4901234567894", "EAN-13:4901234567894"},
    {"ean8", KB_BARCODE_EAN8, 0, "4901234", "53,106,159,212,53,106,159,212", 0, "-b 13 -d 4901234",
     Kind::Modules, "EAN-8 49012347", "EAN-8:49012347"},
    {"ean8fine", KB_BARCODE_EAN8, 0, "4901234", "27,53,80,106,27,53,80,106", 0, "-b 13 -d 4901234",
     Kind::Modules, "EAN-8 49012347", "EAN-8:49012347"},
    {"upca", KB_BARCODE_UPC, 0, "03600029145", "53,106,159,212,53,106,159,212", 0, "-b 34 -d 03600029145",
     Kind::Modules, "UPC-A 036000291452", "UPC-A:036000291452"},
    {"upcafine", KB_BARCODE_UPC, 0, "03600029145", "27,53,80,106,27,53,80,106", 0, "-b 34 -d 03600029145",
     Kind::Modules, "UPC-A 036000291452", nullptr},
    {"upce", KB_BARCODE_UPC, 0, "0425261", "53,106,159,212,53,106,159,212", 0, "-b 37 -d 0425261",
     Kind::Modules, "UPC-E 04252614", "UPC-E:04252614"},
    {"upcefine", KB_BARCODE_UPC, 0, "0425261", "27,53,80,106,27,53,80,106", 0, "-b 37 -d 0425261",
     Kind::Modules, "UPC-E 04252614", nullptr},
    {"code39", KB_BARCODE_CODE39, 0, "KB-39", "53,132,0,0,53,159,0,0", 80, "-b 8 -d KB-39", Kind::Code39,
     "Code39 KB-39", "CODE-39:KB-39"},
    {"code39fine", KB_BARCODE_CODE39, 0, "KB-39", "27,66,0,0,27,80,0,0", 27, "-b 8 -d KB-39", Kind::Code39,
     "Code39 KB-39", "CODE-39:KB-39"},
    {"nw7", KB_BARCODE_NW7, 0, "A40156B", "53,132,0,0,53,159,0,0", 80, "-b 18 -d A40156B", Kind::Nw7,
     "Codabar 40156", "Codabar:A40156B"},
    {"nw7fine", KB_BARCODE_NW7, 0, "A40156B", "27,66,0,0,27,80,0,0", 27, "-b 18 -d A40156B", Kind::Nw7,
     "Codabar 40156", nullptr},
    {"itf", KB_BARCODE_ITF, 0, "1234567", "53,132,0,0,53,159,0,0", 0, "-b 3 -d 12345670", Kind::Itf,
     "ITF 12345670", "I2/5:12345670"},
    {"itffine", KB_BARCODE_ITF, 0, "1234567", "27,66,0,0,27,80,0,0", 0, "-b 3 -d 12345670", Kind::Itf,
     "ITF 12345670", "I2/5:12345670"},
    {"code128", KB_BARCODE_CODE128, 1, KB_128_VALUES, "53,106,159,212,53,106,159,212", 0, "-b 60 -d Kb-128",
     Kind::Modules, "Code128 Kb-128", "CODE-128:Kb-128"},
    {"code128fine", KB_BARCODE_CODE128, 1, KB_128_VALUES, "27,53,80,106,27,53,80,106", 0, "-b 60 -d Kb-128",
     Kind::Modules, "Code128 Kb-128", "CODE-128:Kb-128"},
    {"code128micrometres", KB_BARCODE_CODE128_FINE, 1, KB_128_VALUES, "530,1060,1590,2120,530,1060,1590,2120",
     0, "-b 60 -d Kb-128", Kind::Modules, "Code128 Kb-128", "CODE-128:Kb-128"},
    {"code128micrometresfine", KB_BARCODE_CODE128_FINE, 1, KB_128_VALUES, "265,530,795,1060,265,530,795,1060",
     0, "-b 60 -d Kb-128", Kind::Modules, "Code128 Kb-128", "CODE-128:Kb-128"},
};
#undef KB_128_VALUES

// The n-th (from 0) number of a comma list.
int64_t listNumber(const char *list, int n) {
    std::string s(list);
    for (int i = 0; i < n; ++i) s = s.substr(s.find(',') + 1);
    return std::stoll(s.substr(0, s.find(',')));
}

class PageImageWidths : public BarcodeJobTest, public ::testing::WithParamInterface<WidthCase> {
protected:
    // A PNG job without a form on the virtual printer, its document started.
    int32_t openFormless(const std::string &png) {
        const int32_t h =
            kbCreate(KB_KIND_PNG, 0, reinterpret_cast<KBHDC>(printerDc), 0, 12000, 6000, path(png).c_str());
        EXPECT_GT(h, 0) << "open error " << kbGetOpenError();
        if (h > 0) jobs.push_back(h);
        EXPECT_EQ(kbStartDoc(h, "widths", nullptr), KB_OK);
        return h;
    }

    // The widths of the symbol's elements in the drawer's unit, in reading
    // order, from zint's modules and the parameter text.
    static std::vector<int64_t> elementWidths(const WidthCase &c, int64_t zoom, int64_t dpi, int64_t scale) {
        const auto width = [&](int n) { return bctest::nearestDots(listNumber(c.param, n), zoom, dpi, scale); };
        const std::vector<int> runs = bctest::moduleRuns(bctest::zintModules(c.zint));
        const int64_t gap = bctest::nearestDots(c.gap, zoom, dpi, scale);
        // Elements of one character before the gap that follows it.
        const size_t perCharacter = c.kind == Kind::Code39 ? 9 : c.kind == Kind::Nw7 ? 7 : 0;
        std::vector<int64_t> widths;
        for (size_t i = 0; i < runs.size(); ++i) {
            const bool bar = i % 2 == 0;
            if (c.kind == Kind::Modules) {
                widths.push_back(width((bar ? 0 : 4) + runs[i] - 1));
            } else if (perCharacter && i % (perCharacter + 1) == perCharacter) {
                widths.push_back(gap); // zint's gap is one narrow space
            } else {
                const bool wide = runs[i] > 1;
                widths.push_back(width((bar ? 0 : 4) + (wide ? 1 : 0)));
            }
        }
        return widths;
    }
};

TEST_P(PageImageWidths, EveryElementHasItsWidthAndTheSymbolDecodes) {
    const WidthCase &c = GetParam();
    const std::string png = std::string(c.name) + ".png";
    const int32_t h = openFormless(png);
    const JobContext &job = *lookupJobContext(h);
    ASSERT_EQ(job.outputDpi * job.zoom / 100, 96) << "a page image without a form draws at 96 dpi";
    const int64_t zoom = job.zoom, dpi = job.outputDpi;
    char text[KB_BARCODE_TEXT_LIMIT] = {};
    ASSERT_EQ(
        kbDrawBarcode(h, 500, 500, 1500, c.param, c.gap, c.type, c.checkFlag, KB_BARCODE_TURN_0, c.data, text),
        KB_OK);
    finish(h);

    // The fine Code 128 places its edges in thousandths of a dot: a bar
    // covers the dots from its left edge's whole dot to its right edge's.
    const int64_t scale = c.type == KB_BARCODE_CODE128_FINE ? 1000 : 1;
    const std::vector<int64_t> widths = elementWidths(c, zoom, dpi, scale == 1000 ? 100 : 1);
    std::vector<int> expected;
    int64_t edge = 0;
    for (int64_t w : widths) {
        expected.push_back(static_cast<int>((edge + w) / scale - edge / scale));
        edge += w;
    }
    EXPECT_EQ(bctest::readingRuns(bctest::readPng(path(png)), KB_BARCODE_TURN_0), expected) << c.name;

    EXPECT_EQ(bctest::zxingRead(path(png)), std::string(c.zxing) + "\n") << c.name;
    if (c.zbar) {
        EXPECT_EQ(bctest::zbarRead(path(png)), std::string(c.zbar) + "\n") << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Formless, PageImageWidths, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<WidthCase> &info) {
                             return std::string(info.param.name);
                         });

} // namespace

// Without a parameter text the module of 0.44 mm is 1.66 dots at 96 dpi:
// drawn with the nearest whole dot, 2, the symbol is 120 % of its size on
// PDF pages, not 60 % as with one dot.
TEST_F(PageImageWidths, TheDefaultModuleIsTheNearestDot) {
    struct Case {
        const char *name;
        int32_t type;
        int32_t checkFlag;
        const char *data;
        int modules; // the symbol's width in modules
    } cases[] = {
        {"ean13default", KB_BARCODE_EAN13, 0, "490123456789", 95},
        {"upcadefault", KB_BARCODE_UPC, 0, "03600029145", 95},
        {"code128default", KB_BARCODE_CODE128, 1, "104,43,66,13,17,18,24", 11 * 9 + 2},
    };
    for (const Case &c : cases) {
        const std::string png = std::string(c.name) + ".png";
        const int32_t h = openFormless(png);
        const JobContext &job = *lookupJobContext(h);
        const int64_t m = bctest::nearestDots(44, job.zoom, job.outputDpi);
        ASSERT_EQ(m, 2);
        char text[KB_BARCODE_TEXT_LIMIT] = {};
        ASSERT_EQ(
            kbDrawBarcode(h, 500, 500, 1500, nullptr, 0, c.type, c.checkFlag, KB_BARCODE_TURN_0, c.data, text),
            KB_OK);
        finish(h);
        const bctest::Grey g = bctest::readPng(path(png));
        const bctest::Box box = bctest::inkBox(g);
        EXPECT_EQ(box.right - box.left, c.modules * m) << c.name;
        for (int run : bctest::readingRuns(g, KB_BARCODE_TURN_0)) EXPECT_EQ(run % m, 0) << c.name;
        EXPECT_NE(bctest::zxingRead(path(png)), "") << c.name;
    }
}
