// The customer barcode as drawn: bar lengths, width, pitch and gap from the
// parameter text read back from PNG page pixels and from PDF rectangles in
// all four directions, the bar kinds against zint's Japan Post symbol, and
// what the exports hand back and refuse.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "barcode/barcode_front.h"
#include "barcode/barcode_support.h"
#include "core/job_table.h"
#include "kbrapi101.h"
#include "support/cp932_text.h"

namespace {

constexpr int32_t X = 500, Y = 700;

int64_t placed(const JobContext &job, int32_t v, bool horizontal) {
    const int64_t twips = int64_t{v} * 1000 / 1763;
    const int64_t label = horizontal ? job.labelCellX : job.labelCellY;
    const int64_t origin = horizontal ? job.originOffsetX : job.originOffsetY;
    const int64_t section = horizontal ? job.sectionOffsetX : job.sectionOffsetY;
    return ((twips + label) * job.zoom / 100 - origin + section) * job.outputDpi / 1440;
}

// The lengths a parameter text asks for, in the unit the job draws in.
struct Lengths {
    int64_t longBar, timing, width, space;
    int64_t semiLong() const { return timing + (longBar - timing) / 2; }
};
Lengths lengthsOf(const int32_t (&param)[4], const JobContext &job, int64_t scale) {
    const auto d = [&](int32_t v) { return bctest::nearestDots(v, job.zoom, job.outputDpi, scale); };
    return {d(param[0]), d(param[1]), d(param[2]), d(param[3])};
}

std::string paramText(const int32_t (&p)[4]) {
    return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]) + "," +
           std::to_string(p[3]);
}

// A bar in the symbol's own frame: along the reading direction from the
// first bar, across from the top edge before turning; ends exclusive.
struct FrameBar {
    int64_t along0, along1, across0, across1;
};

// The kind of a bar from its span across the symbol (0 when it is no kind).
int kindOf(const FrameBar &b, const Lengths &l) {
    const int64_t s = l.semiLong(), lower = l.longBar - s;
    if (b.across0 == 0 && b.across1 == l.longBar) return 1;
    if (b.across0 == 0 && b.across1 == s) return 2;
    if (b.across0 == lower && b.across1 == l.longBar) return 3;
    if (b.across0 == lower && b.across1 == s) return 4;
    return 0;
}

// Checks the bars' widths, pitch and gaps and returns their kinds.
std::vector<int> readKinds(std::vector<FrameBar> bars, const Lengths &l, const std::string &what) {
    std::sort(bars.begin(), bars.end(),
              [](const FrameBar &a, const FrameBar &b) { return a.along0 < b.along0; });
    std::vector<int> kinds;
    for (size_t i = 0; i < bars.size(); ++i) {
        EXPECT_EQ(bars[i].along0, static_cast<int64_t>(i) * (l.width + l.space)) << what << " bar " << i;
        EXPECT_EQ(bars[i].along1 - bars[i].along0, l.width) << what << " bar " << i;
        const int k = kindOf(bars[i], l);
        EXPECT_NE(k, 0) << what << " bar " << i << " spans " << bars[i].across0 << " to " << bars[i].across1;
        kinds.push_back(k);
    }
    return kinds;
}

// A pixel of the symbol's frame on the page: direction 1 has its top edge
// on the right, 2 at the bottom, 3 on the left.
bool inkAt(const bctest::Grey &g, const bctest::Box &box, int direction, int64_t along, int64_t across) {
    int64_t x = 0, y = 0;
    switch (direction) {
    case 0: x = box.left + along, y = box.top + across; break;
    case 1: x = box.right - 1 - across, y = box.top + along; break;
    case 2: x = box.right - 1 - along, y = box.bottom - 1 - across; break;
    default: x = box.left + across, y = box.bottom - 1 - along; break;
    }
    return g.ink(static_cast<int>(x), static_cast<int>(y));
}

// The bars read from the pixels: runs along the timing part (which every
// bar crosses), then each bar's one run across the symbol.
std::vector<FrameBar> pixelBars(const bctest::Grey &g, int direction, const Lengths &l) {
    const bctest::Box box = bctest::inkBox(g);
    const int64_t length = direction % 2 == 0 ? box.right - box.left : box.bottom - box.top;
    const int64_t middle = (l.longBar - l.semiLong() + l.semiLong()) / 2;
    std::vector<FrameBar> bars;
    for (int64_t a = 0; a < length;) {
        if (!inkAt(g, box, direction, a, middle)) {
            ++a;
            continue;
        }
        FrameBar b{a, a, 0, 0};
        while (b.along1 < length && inkAt(g, box, direction, b.along1, middle)) ++b.along1;
        const int64_t at = (b.along0 + b.along1) / 2;
        b.across0 = middle;
        while (b.across0 > 0 && inkAt(g, box, direction, at, b.across0 - 1)) --b.across0;
        b.across1 = middle;
        while (b.across1 < l.longBar && inkAt(g, box, direction, at, b.across1)) ++b.across1;
        bars.push_back(b);
        a = b.along1;
    }
    return bars;
}

// "x y w h re" rectangles of a PDF page in the drawer's unit (points times
// perPoint, y from the page's top), turned into the symbol's frame.
std::vector<FrameBar> pdfBars(const std::string &content, double perPoint, int direction, int64_t *left,
                              int64_t *top) {
    std::smatch m;
    const std::regex mediaBox(R"(/MediaBox\s*\[\s*0\s+0\s+([0-9.]+)\s+([0-9.]+)\s*\])");
    const double pageHeight = std::regex_search(content, m, mediaBox) ? std::stod(m[2]) : 0;
    struct Rect {
        int64_t l, t, r, b;
    };
    std::vector<Rect> rects;
    for (const bctest::PdfRect &p : bctest::pdfRectangles(content)) {
        const int64_t x0 = std::llround(p.x * perPoint), x1 = std::llround((p.x + p.w) * perPoint);
        const int64_t y0 = std::llround((pageHeight - p.y) * perPoint);
        const int64_t y1 = std::llround((pageHeight - p.y - p.h) * perPoint);
        rects.push_back({std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)});
    }
    Rect box{INT64_MAX, INT64_MAX, INT64_MIN, INT64_MIN};
    for (const Rect &r : rects)
        box = {std::min(box.l, r.l), std::min(box.t, r.t), std::max(box.r, r.r), std::max(box.b, r.b)};
    *left = box.l;
    *top = box.t;
    std::vector<FrameBar> bars;
    for (const Rect &r : rects) {
        switch (direction) {
        case 0: bars.push_back({r.l - box.l, r.r - box.l, r.t - box.t, r.b - box.t}); break;
        case 1: bars.push_back({r.t - box.t, r.b - box.t, box.r - r.r, box.r - r.l}); break;
        case 2: bars.push_back({box.r - r.r, box.r - r.l, box.b - r.b, box.b - r.t}); break;
        default: bars.push_back({box.b - r.b, box.b - r.t, r.l - box.l, r.r - box.l}); break;
        }
    }
    return bars;
}

struct SymbolCase {
    std::u16string address;
    const char *readable;
    const char *zintData; // postal code and address characters
};

const SymbolCase SYMBOLS[] = {
    {u"263-0023 東市西区緑町3丁目30-8 中央ビル403号", "3-30-8-403", "26300233-30-8-403"},
    {u"100-0013 南市北町1-3-2 本館A棟6F", "1-3-2A6", "10000131-3-2A6"},
};

// L - T odd (the timing bar one unit shorter than T) and even.
const int32_t PARAMS[][4] = {{360, 120, 60, 60}, {400, 100, 50, 40}};

class CustomerSymbol : public BarcodeJobTest {};

TEST_F(CustomerSymbol, PngGeometryInEveryDirection) {
    for (const SymbolCase &c : SYMBOLS) {
        const std::string data = cp932Of(c.address);
        const std::vector<int> zint = bctest::zintJapanPostBars(c.zintData);
        ASSERT_EQ(zint.size(), 67u) << c.zintData;
        for (const auto &param : PARAMS) {
            for (int d = 0; d < 4; ++d) {
                const std::string name = std::string(c.zintData) + "_" + std::to_string(param[0]) + "_" +
                                         std::to_string(d);
                const int32_t h = openPng(name + ".png", 300, 9000, 9000);
                const JobContext &job = *lookupJobContext(h);
                const Lengths l = lengthsOf(param, job, 1);
                const int64_t x = placed(job, X, true), y = placed(job, Y, false);
                char text[KB_BARCODE_TEXT_LIMIT] = "kept";
                // The height argument is not the bar length.
                ASSERT_EQ(kbDrawBarcode(h, X, Y, d - 1, paramText(param).c_str(), 0, KB_BARCODE_CUSTOMER,
                                        KB_BARCODE_NO_CHECK, d, data.c_str(), text),
                          KB_OK)
                    << name;
                EXPECT_STREQ(text, c.readable);
                finish(h);

                const bctest::Grey g = bctest::readPng(path(name + ".png"));
                const bctest::Box box = bctest::inkBox(g);
                const int64_t width = 67 * l.width + 66 * l.space;
                EXPECT_EQ(box.left, x) << name;
                EXPECT_EQ(box.top, y) << name;
                EXPECT_EQ(box.right - box.left, d % 2 ? l.longBar : width) << name;
                EXPECT_EQ(box.bottom - box.top, d % 2 ? width : l.longBar) << name;
                const std::vector<FrameBar> bars = pixelBars(g, d, l);
                ASSERT_EQ(bars.size(), 67u) << name;
                EXPECT_EQ(readKinds(bars, l, name), zint) << name;
            }
        }
    }
}

// On PDF pages the bars are rectangles in hundredths of a PDF unit while no
// form asks for whole dots, in whole units after a form of version 501.
TEST_F(CustomerSymbol, PdfRectanglesInEveryDirection) {
    const SymbolCase &c = SYMBOLS[1];
    const std::string data = cp932Of(c.address);
    const std::vector<int> zint = bctest::zintJapanPostBars(c.zintData);
    for (const int formVersion : {0, 501}) {
        for (int d = 0; d < 4; ++d) {
            const std::string name = "form" + std::to_string(formVersion) + "_" + std::to_string(d);
            const int32_t h = openPdf(name + ".pdf", 9000, 9000, formVersion);
            const JobContext &job = *lookupJobContext(h);
            const int64_t unit = formVersion ? 1 : 100;
            const Lengths l = lengthsOf(PARAMS[0], job, unit);
            const int64_t x = placed(job, X, true) * unit, y = placed(job, Y, false) * unit;
            char text[KB_BARCODE_TEXT_LIMIT] = {};
            ASSERT_EQ(kbDrawBarcode(h, X, Y, 0, paramText(PARAMS[0]).c_str(), 0, KB_BARCODE_CUSTOMER,
                                    KB_BARCODE_NO_CHECK, d, data.c_str(), text),
                      KB_OK)
                << name;
            finish(h);
            const std::string content = bctest::pdfContent(path(name + ".pdf"), path(name + ".qdf"));
            int64_t left = 0, top = 0;
            const std::vector<FrameBar> bars = pdfBars(content, 2.0 * unit, d, &left, &top);
            ASSERT_EQ(bars.size(), 67u) << name;
            EXPECT_EQ(left, x) << name;
            EXPECT_EQ(top, y) << name;
            EXPECT_EQ(readKinds(bars, l, name), zint) << name;
        }
    }
}

// The measuring pass (zoom 100 at 300 dpi) returns the symbol's width: 67
// bars and 66 spaces.
TEST_F(CustomerSymbol, MeasuredWidth) {
    const int32_t h = openPng("measure.png");
    char text[BARCODE_TEXT_SIZE] = {};
    const std::string data = cp932Of(SYMBOLS[0].address);
    EXPECT_EQ(drawBarcodeSymbol(h, X, Y, 0, "360,120,60,60", 0, KB_BARCODE_CUSTOMER, 0, 1, data.c_str(), text,
                                sizeof text, BARCODE_MEASURE),
              67 * 7 + 66 * 7);
    EXPECT_STREQ(text, "3-30-8-403");
    finish(h);
}

// What the exports hand back: the readable form in either string mode,
// kbDrawBarcodeEx's size protocol, and a readable form too long for the
// caller's buffer of KB_BARCODE_TEXT_LIMIT bytes.
TEST_F(CustomerSymbol, ReadableTextHandedBack) {
    const int32_t h = openPng("texts.png", 300, 9000, 9000);
    char text[KB_BARCODE_TEXT_LIMIT] = {};
    const std::string data = cp932Of(SYMBOLS[0].address);
    char exText[11] = "kept";
    EXPECT_EQ(kbDrawBarcodeEx(h, X, Y, 0, "360,120,60,60", 0, KB_BARCODE_CUSTOMER, KB_BARCODE_NO_CHECK,
                              KB_BARCODE_TURN_0, data.c_str(), 10, exText),
              11);
    EXPECT_STREQ(exText, "kept");
    EXPECT_EQ(kbDrawBarcodeEx(h, X, Y, 0, "360,120,60,60", 0, KB_BARCODE_CUSTOMER, KB_BARCODE_NO_CHECK,
                              KB_BARCODE_TURN_0, data.c_str(), 11, exText),
              KB_OK);
    EXPECT_STREQ(exText, "3-30-8-403");

    std::string longAddress = "4600001 ";
    for (int i = 0; i < 60; ++i) longAddress += "1-";
    std::strcpy(text, "kept");
    EXPECT_EQ(kbDrawBarcode(h, X, 3000, 0, "360,120,60,60", 0, KB_BARCODE_CUSTOMER, KB_BARCODE_NO_CHECK,
                            KB_BARCODE_TURN_0, longAddress.c_str(), text),
              KB_ERR_BARCODE_LENGTH);
    EXPECT_STREQ(text, "kept");
    std::vector<char> big(200, 'x');
    EXPECT_EQ(kbDrawBarcodeEx(h, X, 4000, 0, "360,120,60,60", 0, KB_BARCODE_CUSTOMER, KB_BARCODE_NO_CHECK,
                              KB_BARCODE_TURN_0, longAddress.c_str(), static_cast<int32_t>(big.size()),
                              big.data()),
              KB_OK);
    EXPECT_EQ(std::strlen(big.data()), 119u);

    ASSERT_EQ(kbSetLong(h, KB_LONG_STRING_MODE, KB_STRINGS_UTF8), KB_OK);
    const char *utf8 = "263-0023 東市西区緑町3丁目30-8 中央ビル403号";
    EXPECT_EQ(kbDrawBarcode(h, X, 5000, 0, "360,120,60,60", 0, KB_BARCODE_CUSTOMER, KB_BARCODE_NO_CHECK,
                            KB_BARCODE_TURN_0, utf8, text),
              KB_OK);
    EXPECT_STREQ(text, "3-30-8-403");
    finish(h);

    // Three symbols on the page: the first, the long one of the Ex call and
    // the one from UTF-8; the refused one left nothing.
    const bctest::Grey g = bctest::readPng(path("texts.png"));
    int symbols = 0;
    bool inSymbol = false;
    const int column = bctest::inkBox(g).left + 1;
    for (int y = 0; y < g.height; ++y) {
        const bool ink = g.ink(column, y);
        if (ink && !inSymbol) ++symbols;
        inSymbol = ink;
    }
    EXPECT_EQ(symbols, 3);
}

TEST_F(CustomerSymbol, Refusals) {
    const int32_t h = openPng("refused.png", 300, 9000, 9000);
    const std::string data = cp932Of(SYMBOLS[0].address);
    const struct {
        const char *what;
        const char *param;
        const char *data;
        int32_t result;
    } cases[] = {
        {"no parameter text", nullptr, data.c_str(), KB_ERR_BAD_ARGUMENT},
        {"empty parameter text", "", data.c_str(), KB_ERR_BAD_ARGUMENT},
        {"negative long bar", "-360,120,60,60", data.c_str(), KB_ERR_BAD_ARGUMENT},
        {"bar width 0", "360,120,0,60", data.c_str(), KB_ERR_BAD_ARGUMENT},
        {"negative space", "360,120,60,-60", data.c_str(), KB_ERR_BAD_ARGUMENT},
        {"timing bar longer than the long bar", "120,360,60,60", data.c_str(), KB_ERR_BAD_ARGUMENT},
        {"huge lengths", "2000000000,100,2000000000,0", data.c_str(), KB_ERR_BAD_ARGUMENT},
        {"six postal digits in 7 bytes", "360,120,60,60", "460-000", KB_ERR_CUSTOMER_ADDRESS},
        {"short data", "360,120,60,60", "46", KB_ERR_CUSTOMER_ADDRESS},
        {"space in the postal code", "360,120,60,60", "460 0001", KB_ERR_CUSTOMER_ADDRESS},
    };
    for (const auto &c : cases) {
        char text[KB_BARCODE_TEXT_LIMIT] = "kept";
        EXPECT_EQ(kbDrawBarcode(h, X, Y, 0, c.param, 0, KB_BARCODE_CUSTOMER, KB_BARCODE_NO_CHECK,
                                KB_BARCODE_TURN_0, c.data, text),
                  c.result)
            << c.what;
        EXPECT_STREQ(text, "kept") << c.what;
        EXPECT_EQ(kbDrawBarcodeEx(h, X, Y, 0, c.param, 0, KB_BARCODE_CUSTOMER, KB_BARCODE_NO_CHECK,
                                  KB_BARCODE_TURN_0, c.data, sizeof text, text),
                  c.result)
            << c.what;
        EXPECT_STREQ(text, "kept") << c.what;
    }
    finish(h);
    EXPECT_TRUE(bctest::inkBox(bctest::readPng(path("refused.png"))).empty());
}

} // namespace
