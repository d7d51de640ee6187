// Bar patterns at the default widths equal what zint encodes for the same
// data (zint --dump): module symbologies module for module, the narrow/wide
// symbologies element for element, with the default widths themselves read
// back from the page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "barcode/barcode_support.h"
#include "core/job_table.h"
#include "kbrapi101.h"

namespace {

using Kind = bctest::PatternKind;

// One symbol described twice, for the library and for zint. The base's members come first in the
// initializers below. zintArguments goes into a shell command as it stands, so data with spaces,
// quotes or a dollar sign needs its own quoting here. kind selects how the runs are compared.
struct PatternCase : bctest::LinearSymbol {
    const char *zintArguments;
    Kind kind;
};

void PrintTo(const PatternCase &c, std::ostream *os) { *os << c.name; }

// The two descriptions may differ where one side adds a check digit: the library turns 1234567
// into 12345670 for ITF, while zint is given all eight digits. Code 128 data is a list of symbol
// values beginning with the start code; in set B a value is the character code less 32, so 33 is
// A.
const PatternCase CASES[] = {
    {"ean13", KB_BARCODE_EAN13, 0, "490123456789", "-b 13 -d 490123456789", Kind::Modules},
    {"ean13full", KB_BARCODE_EAN13, 0, "4006381333931", "-b 13 -d 4006381333931", Kind::Modules},
    {"ean8", KB_BARCODE_EAN8, 0, "9638507", "-b 13 -d 9638507", Kind::Modules},
    {"upca", KB_BARCODE_UPC, 0, "03600029145", "-b 34 -d 03600029145", Kind::Modules},
    {"upce", KB_BARCODE_UPC, 0, "0425261", "-b 37 -d 0425261", Kind::Modules},
    {"upceSystem1", KB_BARCODE_UPC, 0, "1123456", "-b 37 -d 1123456", Kind::Modules},
    {"code39", KB_BARCODE_CODE39, 0, "KB-39 $/+%", "-b 8 -d 'KB-39 $/+%'", Kind::Code39},
    {"code39digits", KB_BARCODE_CODE39, 0, "0123456789", "-b 8 -d 0123456789", Kind::Code39},
    {"code39letters", KB_BARCODE_CODE39, 0, "ABCDEFGHIJKLM", "-b 8 -d ABCDEFGHIJKLM", Kind::Code39},
    {"code39letters2", KB_BARCODE_CODE39, 0, "NOPQRSTUVWXYZ", "-b 8 -d NOPQRSTUVWXYZ", Kind::Code39},
    {"code39check", KB_BARCODE_CODE39, 1, "CODE39", "-b 8 --vers=1 -d CODE39", Kind::Code39},
    {"nw7", KB_BARCODE_NW7, 0, "A0123456789B", "-b 18 -d A0123456789B", Kind::Nw7},
    {"nw7signs", KB_BARCODE_NW7, 0, "C-$:/.+D", "-b 18 -d 'C-$:/.+D'", Kind::Nw7},
    {"nw7check", KB_BARCODE_NW7, 1, "A12345A", "-b 18 --vers=1 -d A12345A", Kind::Nw7},
    {"itf", KB_BARCODE_ITF, 0, "1234567", "-b 3 -d 12345670", Kind::Itf},
    {"itfdigits", KB_BARCODE_ITF, 0, "0123456789", "-b 3 -d 0123456789", Kind::Itf},
    // Set B: every printable character, values 0 to 94, in three symbols.
    {"code128b1", KB_BARCODE_CODE128, 1,
     "104,0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28,29,30,31",
     "-b 60 -d ' !\"#$%&'\\''()*+,-./0123456789:;<=>?'", Kind::Modules},
    {"code128b2", KB_BARCODE_CODE128, 1,
     "104,32,33,34,35,36,37,38,39,40,41,42,43,44,45,46,47,48,49,50,51,52,53,54,55,56,57,58,59,60,61,62,63",
     "-b 60 -d '@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_'", Kind::Modules},
    {"code128b3", KB_BARCODE_CODE128, 1,
     "104,64,65,66,67,68,69,70,71,72,73,74,75,76,77,78,79,80,81,82,83,84,85,86,87,88,89,90,91,92,93,94",
     "-b 60 -d '`abcdefghijklmnopqrstuvwxyz{|}~'", Kind::Modules},
    // Set C, and shifts between the sets.
    {"code128c", KB_BARCODE_CODE128, 1, "105,12,34,56,78,90", "-b 20 -d 1234567890", Kind::Modules},
    {"code128bc", KB_BARCODE_CODE128, 1, "104,33,34,99,12,34,56", "-b 20 -d AB123456", Kind::Modules},
    {"code128cb", KB_BARCODE_CODE128, 1, "105,12,34,56,100,33,34", "-b 20 -d 123456AB", Kind::Modules},
    {"code128a", KB_BARCODE_CODE128, 1, "103,33,65,34", "-b 20 --esc -d 'A\\x01B'", Kind::Modules},
};

// Zint's runs: 1 module narrow, more wide; its gaps between characters are
// one narrow space.
std::string zintElements(const std::string &modules) {
    // For example, modules 1101 have runs 2, 1, 1 and become "wnn".
    std::string out;
    for (const int run : bctest::moduleRuns(modules)) out += run == 1 ? 'n' : 'w';
    return out;
}

class BarcodePatterns : public BarcodeJobTest, public ::testing::WithParamInterface<PatternCase> {};

TEST_P(BarcodePatterns, DefaultWidthsEqualZint) {
    const PatternCase &c = GetParam();
    // A long strip: 400 x 40 mm at 288 dpi.
    const int32_t h = openPng(std::string(c.name) + ".png", 300, 40000, 4000);
    char text[KB_BARCODE_TEXT_LIMIT] = {};
    ASSERT_EQ(
        kbDrawBarcode(h, 1000, 1000, 1500, nullptr, 0, c.type, c.checkFlag, KB_BARCODE_TURN_0, c.data, text),
        KB_OK);
    finish(h);
    const bctest::Grey page = bctest::readPng(path(std::string(c.name) + ".png"));
    // The runs start and end with a bar, so even indexes are bars and odd ones are spaces; both
    // comparisons below depend on that.
    const std::vector<int> runs = bctest::readingRuns(page, 0);
    ASSERT_FALSE(runs.empty());
    const std::string zint = bctest::zintModules(c.zintArguments);

    // The narrow width or module of 0.44 mm: 48 % zoom at 600 dpi, 4.99 dots.
    const int n = static_cast<int>(bctest::nearestDots(44, 48, 600));
    // All widths below are derived from n, so the test stops here if the assumed module is not 5
    // dots.
    ASSERT_EQ(n, 5);
    std::string engine;
    if (c.kind == Kind::Modules) {
        for (size_t i = 0; i < runs.size(); ++i) {
            // Checked separately because the division that follows rounds down: a run of 16 dots
            // would pass as 3 modules, just like the right 15.
            EXPECT_EQ(runs[i] % n, 0) << c.name << " run " << i;
            engine += std::string(static_cast<size_t>(runs[i] / n), i % 2 == 0 ? '1' : '0');
        }
        EXPECT_EQ(engine, zint) << c.name;
        return;
    }
    // Default wide bar and space and the automatic gap of each symbology.
    int wideBar = 0, wideSpace = 0, gap = -1;
    // With n = 5 these give, in dots, wide bar 12, wide space 14 and gap 15 for Code 39; 12, 13
    // and 15 for NW-7; and 13 and 14 for ITF. The additions of 5 round to nearest, while the NW-7
    // and ITF bars round down. ITF has no gap between characters, so gap stays -1, which no run
    // can equal.
    switch (c.kind) {
    case Kind::Code39:
        wideBar = (n * 23 + 5) / 10, wideSpace = (n * 27 + 5) / 10, gap = n <= 3 ? 4 * n : 3 * n;
        break;
    case Kind::Nw7: wideBar = n * 25 / 10, wideSpace = (n * 25 + 5) / 10, gap = n <= 3 ? 4 * n : 3 * n; break;
    default: wideBar = n * 26 / 10, wideSpace = (n * 28 + 5) / 10; break;
    }
    for (size_t i = 0; i < runs.size(); ++i) {
        const bool bar = i % 2 == 0;
        const int r = runs[i];
        // A gap counts as narrow because zint draws it as one narrow space. A width that fits
        // nothing becomes '?', which zintElements never produces, so the comparison fails and
        // shows the position.
        if (r == n) engine += 'n';
        else if (r == (bar ? wideBar : wideSpace)) engine += 'w';
        else if (!bar && r == gap) engine += 'n';
        else engine += '?';
    }
    EXPECT_EQ(engine, zintElements(zint)) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Linear, BarcodePatterns, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<PatternCase> &info) {
                             // Becomes part of the test's name, so each name in CASES must be
                             // unique and made of letters, digits or underscores.
                             return std::string(info.param.name);
                         });

} // namespace
