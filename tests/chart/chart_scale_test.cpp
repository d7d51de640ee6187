// Value scales as their numbers show on PDF pages: partial steps at either
// end, scales across and below zero, a radar scale raised to whole steps;
// the zero line; names cut at the plot on horizontal bars; charts on
// printers and recordings.
#include <set>

#include "chart/chart_fixture.h"
#include "core/device_kind.h"
#include "support/cp932_text.h"

using namespace charttest;

namespace {

// The gothic face's digits and minus sign are half an em on the page and
// in the layout alike, so pdftotext keeps every number one word.
const std::string &gothicFonts() {
    static const std::string face = cp932Of(u"ＭＳ ゴシック");
    static const std::string fonts = face + ",10," + face + ",10," + face + ",10";
    return fonts;
}

std::set<std::string> numbersOn(const std::string &pdf) {
    std::set<std::string> out;
    for (const Word &w : pdfWords(pdf)) {
        // The writer's Japanese encoding shows the minus as U+2011.
        std::string t;
        for (size_t i = 0; i < w.text.size(); ++i) {
            if (w.text.compare(i, 3, "\xE2\x80\x91") == 0) {
                t += '-';
                i += 2;
            } else {
                t += w.text[i];
            }
        }
        if (!t.empty() && t.find_first_not_of("-0123456789") == std::string::npos) out.insert(t);
    }
    return out;
}

std::set<std::string> setOf(std::initializer_list<int> values) {
    std::set<std::string> s;
    for (int v : values) s.insert(std::to_string(v));
    return s;
}

class ChartScale : public ChartTest {};

TEST_F(ChartScale, NumbersOnFullStepsOnly) {
    struct Case {
        int32_t type;
        const char *options;
        std::set<std::string> numbers;
    } cases[] = {
        {KB_CHART_VERTICAL_BARS, "0,100,30,0,,0", setOf({0, 30, 60, 90})},
        {KB_CHART_VERTICAL_BARS, "-25,100,10,0,,0",
         setOf({-20, -10, 0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100})},
        {KB_CHART_HORIZONTAL_BARS, "-95,-10,20,0,,0", setOf({-90, -70, -50, -30, -10})},
        {KB_CHART_RADAR, "0,95,20,0,,0", setOf({20, 40, 60, 80, 100})},
    };
    int n = 0;
    for (const Case &c : cases) {
        const std::string name = "scale" + std::to_string(n++);
        const int32_t h = pdfJob(name, 21000, 29700);
        ASSERT_EQ(kbDrawGraph(h, c.type, 1000, 1000, 15000, 10000, "5,-5,5", gothicFonts().c_str(), c.options,
                              "A,255,,,1,0,0", "p,0,q,0,r,0"),
                  0)
            << c.options;
        EXPECT_EQ(numbersOn(finishPdf(h, name)), c.numbers) << c.options;
    }
}

TEST_F(ChartScale, ZeroLineOfAScaleAcrossZero) {
    // -25..100 by 10: the zero line lies two steps and the partial step
    // above the x axis, and bars of negative values hang below it.
    const int32_t h = pngJob("zero", 16000, 12000);
    ASSERT_EQ(kbDrawGraph(h, KB_CHART_VERTICAL_BARS, 500, 500, 15000, 11000, "80,-20", "", "-25,100,10,0,,0",
                          "Up,255,,,1,0,0,Down,16711680,,,1,0,0", nullptr),
              0);
    const Picture p = finishPng(h, "zero");
    const Axes a = findAxes(p);
    const int extent = a.bottom - a.top;
    // Steps of the plot: 12 full ones and the 5 left over below.
    const double step = extent / 12.5;
    // The zero line: the row inside the plot with the most black.
    int zeroY = -1;
    long most = 0;
    for (int y = a.top + 1; y < a.bottom; ++y) {
        const long n = p.count(BLACK_RGB, a.left + 1, y, a.right, y + 1);
        if (n > most) {
            most = n;
            zeroY = y;
        }
    }
    ASSERT_GT(most, (a.right - a.left) / 2);
    EXPECT_NEAR(a.bottom - zeroY, 2.5 * step, 2);
    const auto up = rgbOf(255), down = rgbOf(16711680);
    for (int y = a.top; y < a.bottom; ++y)
        for (int x = a.left; x < a.right; ++x) {
            if (p.colour(x, y) == up) {
                ASSERT_LT(y, zeroY) << "a positive bar stands on the zero line";
            }
            if (p.colour(x, y) == down) {
                ASSERT_GE(y, zeroY) << "a negative bar hangs from it";
            }
        }
    EXPECT_NEAR(p.count(up) / static_cast<double>(p.count(down)), 4.0, 0.2) << "80 against 20";
}

TEST_F(ChartScale, HorizontalBarNamesStopAtThePlot) {
    const int32_t h = pngJob("names", 16000, 12000);
    // A long green name for the bottom item, none for the top one.
    ASSERT_EQ(kbDrawGraph(h, KB_CHART_HORIZONTAL_BARS, 500, 500, 15000, 11000, "50,50",
                          "Arial,12,Arial,12,Arial,12", "0,100,20,0,,0", "A,255,,,1,0,0",
                          "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWW,49152,,0"),
              0);
    const Picture p = finishPng(h, "names");
    const Axes a = findAxes(p);
    const uint32_t green = rgbOf(49152);
    const long left = p.count(green, 0, 0, a.left, p.height);
    EXPECT_GT(left, 50) << "the name is drawn";
    EXPECT_EQ(p.count(green, a.left, 0, p.width, p.height), 0) << "and cut at the plot";
    // It stands in the lower half: the first item is the bottom row.
    int top = p.height;
    for (int y = 0; y < p.height && top == p.height; ++y)
        for (int x = 0; x < a.left; ++x)
            if (p.colour(x, y) == green) top = y;
    EXPECT_GT(top, (a.top + a.bottom) / 2);
}

TEST_F(ChartScale, PrinterPagesCarryTheChartAsAPicture) {
    const std::string out = path("printed.pdf");
    const int32_t h = kbCreate(KB_KIND_PRINTER, 0, reinterpret_cast<KBHDC>(printerDc), 0, 0, 0, nullptr);
    ASSERT_GT(h, 0);
    handles.push_back(h);
    ASSERT_EQ(kbSetLong(h, KB_LONG_COLOR_OUTPUT, 1), 0);
    ASSERT_EQ(kbStartDoc(h, "chart", out.c_str()), 0);
    ASSERT_EQ(kbDrawGraph(h, KB_CHART_PIE, 1000, 1000, 8000, 6000, "1,1", gothicFonts().c_str(), "0,0,0,0,,1",
                          "A,255,,,1,0,0,B,16711680,,,1,0,0", nullptr),
              0);
    ASSERT_EQ(kbEndPage(h), 0);
    ASSERT_EQ(kbEndDoc(h), 0);
    ASSERT_EQ(kbClose(h), 0);
    handles.clear();
    int status = -1;
    EXPECT_EQ(kbtest::runShell("qpdf --check '" + out + "' >/dev/null 2>&1", &status), "");
    EXPECT_EQ(status, 0);
    // The chart's box reaches the printer as one image.
    const std::string images = kbtest::runShell("pdfimages -list '" + out + "' 2>&1");
    EXPECT_NE(images.find("image"), std::string::npos) << images;
    const Picture p = renderPdf(out, 72);
    const long red = p.count(0xFF0000), blue = p.count(0x0000FF);
    EXPECT_GT(red, 500);
    EXPECT_NEAR(red / static_cast<double>(blue), 1.0, 0.05) << "two halves";
}

TEST_F(ChartScale, RecordingsTakeTheCallUndrawn) {
    // kbCreate opens no recording job in this tree; a page-image job is
    // switched to the recording kind for the call alone.
    const int32_t h = pngJob("recorded", 12000, 10000);
    JobContext *job = lookupJobContext(h);
    ASSERT_NE(job, nullptr);
    const int32_t kind = job->deviceKind;
    job->deviceKind = DEVICE_RECORDING;
    // Not validated: a recording keeps the texts for when it is played.
    EXPECT_EQ(kbDrawGraph(h, KB_CHART_VERTICAL_BARS, 0, 0, 5000, 5000, "1", "", "5,5,0", "A,255,,,1", nullptr),
              0);
    const std::string longText(70000, '1');
    EXPECT_EQ(
        kbDrawGraph(h, KB_CHART_VERTICAL_BARS, 0, 0, 5000, 5000, longText.c_str(), "", "0,5,1", "A", nullptr),
        KB_ERR_BAD_ARGUMENT)
        << "longer than a record holds";
    job->deviceKind = kind;
    const Picture p = finishPng(h, "recorded");
    EXPECT_EQ(p.count(0xFFFFFF), static_cast<long>(p.width) * p.height) << "nothing drawn";
}

} // namespace
