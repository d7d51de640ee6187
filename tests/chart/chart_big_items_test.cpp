// BIG chart items: the chart engine's texts built from the designer's face,
// colour, pattern and marker codes, and the charts a form prints on a page
// image and a PDF page, in their boxes.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "chart_fixture.h"
#include "core/big_format.h"
#include "core/form_position.h"
#include "core/text_attributes.h"
#include "forms/big_chart_texts.h"
#include "forms/form_draw.h"
#include "forms/item_drawers.h"
#include "support/cp932_text.h"

using namespace form;

namespace {

std::string tabbed(const std::vector<std::string> &fields) {
    std::string s;
    for (size_t i = 0; i < fields.size(); ++i) s += (i > 0 ? "\t" : "") + fields[i];
    return s;
}

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string> &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Name, type, three fonts (face code, size less 5), minimum, maximum, step,
// colour code, caption.
std::vector<std::string> head(const std::string &name, int type) {
    return {name, std::to_string(type), "0", "4", "2", "6", "9", "1", "0", "100", "20", "2", "Yen"};
}

const std::vector<std::string> V7_EXTRA(22, "3");

std::string gothic() { return cp932Of(u"ＭＳ ゴシック"); }

TEST(BigChartTexts, FontsAndOptionsOfTheOlderLayout) {
    const std::string text = tabbed(head("G", 2) + std::vector<std::string>{"1", "S", "2", "1", "9", "3", "2",
                                                                            "0", "1", "I", "4", "10", "20"});
    const BigChartTexts t = bigChartTexts(splitTextFields(text));
    EXPECT_EQ(t.type, 2);
    EXPECT_EQ(t.fonts, gothic() + ",9,Arial,11,9,6,");
    EXPECT_EQ(t.options, "0,100,20,255,Yen,1");
    // Colour codes 2, 1, 9; pattern 3 is fill 6; marker code 2 is marker 1.
    EXPECT_EQ(t.series, "S,255,16777215,8421504,6,1,0");
    EXPECT_EQ(t.items, "I,16711680");
    EXPECT_EQ(textFromField(text, t.valuesField), "10\t20");
}

TEST(BigChartTexts, TheV7LayoutCarriesItsLegendSwitchAndTwentyTwoOptions) {
    for (const auto &[legend, expected] :
         std::vector<std::pair<std::string, std::string>>{{"1", ",0"}, {"0", ",1"}, {"", ",1"}}) {
        const std::string text =
            tabbed(head("G", 7) + std::vector<std::string>{"V7", legend} + V7_EXTRA +
                   std::vector<std::string>{"1", "S", "4", "0", "0", "7", "9", "0", "0", "5"});
        const BigChartTexts t = bigChartTexts(splitTextFields(text));
        std::string extras;
        for (int i = 0; i < 22; ++i) extras += ",3";
        EXPECT_EQ(t.options, "0,100,20,255,Yen" + expected + extras) << legend;
        // The series follow the extra options; pattern 7 is solid, marker 9 none.
        EXPECT_EQ(t.series, "S,16711680,0,0,1,0,0");
        EXPECT_EQ(t.items, "");
        EXPECT_EQ(textFromField(text, t.valuesField), "5");
    }
}

TEST(BigChartTexts, ScatterChartsTakeTheXScaleAndTheMarkerPlusOne) {
    const std::string text = tabbed(
        head("P", 6) + std::vector<std::string>{"0", "50", "10", "4", "X", "2", "3", "unused", "1000", "2000"});
    const BigChartTexts t = bigChartTexts(splitTextFields(text));
    EXPECT_EQ(t.series, "0,50,10,16711680,X");
    EXPECT_EQ(t.items, "3,65280,1000");
    EXPECT_EQ(textFromField(text, t.valuesField), "1000\t2000");
}

TEST(BigChartTexts, CodeTables) {
    const std::vector<std::pair<int, uint32_t>> colours = {
        {0, 0},         {1, 0xFFFFFF}, {2, 0x0000FF}, {3, 0x00FF00}, {4, 0xFF0000},
        {5, 0x00FFFF},  {6, 0xFF00FF}, {7, 0xFFFF00}, {8, 0xC0C0C0}, {9, 0x808080},
        {10, 0x404040}, {11, 0},       {-1, 0}};
    for (const auto &[code, colour] : colours) EXPECT_EQ(chartColourOfCode(code), colour) << code;
    const std::vector<std::pair<int, int>> fills = {{0, 1}, {1, 8},  {2, 9},  {3, 6},
                                                    {4, 7}, {5, 10}, {6, 11}, {7, 1}};
    for (const auto &[code, fill] : fills) EXPECT_EQ(chartFillOfPattern(code), fill) << code;
    const std::vector<std::pair<int, int>> markers = {{0, 0}, {1, 2}, {2, 1}, {3, 3}, {4, 4}, {5, 0}};
    for (const auto &[code, marker] : markers) EXPECT_EQ(chartMarkerOfCode(code), marker) << code;
    // Face codes outside the table go on as their digits.
    const BigChartTexts t = bigChartTexts(splitTextFields(tabbed({"G", "2", "1", "0", "3", "0", "12", "0"})));
    EXPECT_EQ(t.fonts, cp932Of(u"ＭＳ 明朝") + ",5,Courier New,5,12,5,");
}

TEST(BigChartTexts, CountsBeyondTheFieldsStopAtTheLastField) {
    // A hostile series count reads no further than the text's fields.
    const std::string text = tabbed(head("G", 2) + std::vector<std::string>{"2000000000", "S", "2"});
    const BigChartTexts t = bigChartTexts(splitTextFields(text));
    EXPECT_EQ(t.series, "S,255,0,0,1,0,");
    EXPECT_EQ(t.items, "");
    EXPECT_EQ(textFromField(text, t.valuesField), "");
    const BigChartTexts negative =
        bigChartTexts(splitTextFields(tabbed(head("G", 2) + std::vector<std::string>{"-3", "-1"})));
    EXPECT_EQ(negative.series, "");
    EXPECT_EQ(negative.items, "");
}

TEST(BigChartTexts, TextFromFieldSkipsSeparatorBytesInsideDoubleByteCharacters) {
    EXPECT_EQ(textFromField("a\tb\tc", 0), "a\tb\tc");
    EXPECT_EQ(textFromField("a\tb\tc", 2), "c");
    EXPECT_EQ(textFromField("a\tb\tc", 3), "");
    EXPECT_EQ(textFromField("a\tb", -1), "");
    // 0x81 0x7C is a double-byte character whose second byte is '|'.
    EXPECT_EQ(textFromField("\x81|x|y", 1, '|'), "y");
}

// A fixed bar chart of a red and a blue series, a pie whose values the
// caller sets (green and yellow slices), and a variable line chart left
// without a value.
constexpr int32_t BARS_X = 600, BARS_Y = 600, BARS_W = 5600, BARS_H = 3400;
constexpr int32_t PIE_X = 7000, PIE_Y = 600, PIE_W = 3000, PIE_H = 3000;
constexpr int32_t EMPTY_X = 600, EMPTY_Y = 5000, EMPTY_W = 5600, EMPTY_H = 3000;

std::vector<std::string> arial(const std::string &name, int type, const std::string &caption = "") {
    return {name, std::to_string(type), "2", "4", "2", "4", "2", "4", "0", "100", "20", "0", caption};
}

fb::Item placed(fb::Item item, int32_t x, int32_t y, int32_t w, int32_t h) {
    return item.i32(BIG_X, x).i32(BIG_Y, y).i32(BIG_WIDTH, w).i32(BIG_HEIGHT, h);
}

fb::Form chartForm(const std::string &seriesName) {
    fb::Form f;
    f.version = 801;
    fb::Section s;
    s.name = "MAIN";
    const std::vector<std::string> bars =
        arial("BARS", KB_CHART_VERTICAL_BARS) +
        std::vector<std::string>{"2", seriesName, "2",  "1",  "0",  "0",  "0",  "0", "B", "4",
                                 "1", "0",        "0",  "0",  "0",  "3",  "X",  "0", "Y", "0",
                                 "Z", "0",        "50", "80", "70", "40", "90", "60"};
    const std::vector<std::string> pie = arial("PIE", KB_CHART_PIE) +
                                         std::vector<std::string>{"2", "P", "3", "1", "0", "0", "0", "0",
                                                                  "Q", "5", "1", "0", "0", "0", "0", "0"};
    const std::vector<std::string> line = arial("LINE", KB_CHART_LINE) +
                                          std::vector<std::string>{"1", "L", "2", "1", "0", "0", "0", "0", "0"};
    s.items = {placed(fb::big(BIG_SUB_CHART, true, tabbed(bars)), BARS_X, BARS_Y, BARS_W, BARS_H),
               placed(fb::big(BIG_SUB_CHART, false, tabbed(pie)), PIE_X, PIE_Y, PIE_W, PIE_H),
               placed(fb::big(BIG_SUB_CHART, false, tabbed(line)), EMPTY_X, EMPTY_Y, EMPTY_W, EMPTY_H)};
    f.sections = {s};
    return f;
}

constexpr uint32_t RED = 0xFF0000, BLUE = 0x0000FF, GREEN = 0x00FF00, YELLOW = 0xFFFF00;

struct Box {
    int left, top, right, bottom;
};

// The box of the pixels of one colour; an empty box when there are none.
Box inkBox(const charttest::Picture &p, uint32_t rgb) {
    Box b{p.width, p.height, -1, -1};
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            if (p.colour(x, y) == rgb)
                b = {std::min(b.left, x), std::min(b.top, y), std::max(b.right, x + 1),
                     std::max(b.bottom, y + 1)};
    return b;
}

class BigChartItems : public charttest::ChartTest {
protected:
    void setForm(int32_t h, const std::string &seriesName = "A") {
        ASSERT_TRUE(fb::writeForm(chartForm(seriesName), path("charts.frm")));
        ASSERT_EQ(kbSetForm(h, path("charts.frm").c_str(), 1, nullptr, 100, 0, 0), 0);
    }
    void drawForm(int32_t h) {
        ASSERT_EQ(kbSetFieldGraph(h, "PIE", "30,70"), 0);
        ASSERT_EQ(kbDrawForm(h, KB_DRAW_ALL), 0);
    }
    // The page of a PNG job with the boxes of the three items in dots.
    charttest::Picture pngPage(Box &bars, Box &pie, Box &empty) {
        const int32_t h = kbCreate(KB_KIND_PNG, 0, reinterpret_cast<KBHDC>(printerDc), 0, 0, 0, nullptr);
        EXPECT_GT(h, 0);
        handles.push_back(h);
        setForm(h);
        EXPECT_EQ(kbStartDoc(h, "charts", path("charts.png").c_str()), 0);
        drawForm(h);
        const JobContext &job = *liveJob(h);
        auto box = [&](int32_t x, int32_t y, int32_t w, int32_t hh) {
            return Box{formToDeviceX(job, x), formToDeviceY(job, y), formToDeviceX(job, x + w),
                       formToDeviceY(job, y + hh)};
        };
        bars = box(BARS_X, BARS_Y, BARS_W, BARS_H);
        pie = box(PIE_X, PIE_Y, PIE_W, PIE_H);
        empty = box(EMPTY_X, EMPTY_Y, EMPTY_W, EMPTY_H);
        return finishPng(h, "charts");
    }
};

void expectWithin(const Box &ink, const Box &box, const char *what) {
    EXPECT_LT(ink.left, ink.right) << what << " drawn";
    EXPECT_GE(ink.left, box.left) << what;
    EXPECT_GE(ink.top, box.top) << what;
    EXPECT_LE(ink.right, box.right) << what;
    EXPECT_LE(ink.bottom, box.bottom) << what;
}

TEST_F(BigChartItems, ChartsOfThePageImageFillTheirBoxes) {
    Box bars{}, pie{}, empty{};
    const charttest::Picture p = pngPage(bars, pie, empty);
    ASSERT_GT(p.width, 0);
    expectWithin(inkBox(p, RED), bars, "red bars");
    expectWithin(inkBox(p, BLUE), bars, "blue bars");
    expectWithin(inkBox(p, GREEN), pie, "green slice");
    expectWithin(inkBox(p, YELLOW), pie, "yellow slice");
    // The bars take most of their box's height: the tallest (90 of 100)
    // reaches well into its upper half.
    EXPECT_LT(inkBox(p, BLUE).top, (bars.top + bars.bottom) / 2);
    // 30 and 70: the yellow slice is the larger.
    EXPECT_GT(p.count(YELLOW), 2 * p.count(GREEN));
    // The line chart without a value draws nothing.
    EXPECT_EQ(p.count(charttest::BLACK_RGB, empty.left, empty.top, empty.right, empty.bottom), 0);
}

TEST_F(BigChartItems, ThePdfPageAgreesWithThePageImage) {
    Box bars{}, pie{}, empty{};
    const charttest::Picture png = pngPage(bars, pie, empty);
    const int32_t h = pdfJob("charts", 21000, 29700);
    setForm(h);
    drawForm(h);
    const charttest::Picture pdf = renderPdf(finishPdf(h, "charts"), 100);
    ASSERT_GT(pdf.width, 0);
    // Both pages in millimetres: the ink of each colour at the same place.
    // Both are A4 pages.
    const double pngMm = 210.0 / png.width, pdfMm = 210.0 / pdf.width;
    for (const uint32_t colour : {RED, BLUE, GREEN, YELLOW}) {
        const Box a = inkBox(png, colour), b = inkBox(pdf, colour);
        ASSERT_LT(b.left, b.right) << std::hex << colour;
        EXPECT_NEAR(a.left * pngMm, b.left * pdfMm, 0.8) << std::hex << colour;
        EXPECT_NEAR(a.top * pngMm, b.top * pdfMm, 0.8) << std::hex << colour;
        EXPECT_NEAR(a.right * pngMm, b.right * pdfMm, 0.8) << std::hex << colour;
        EXPECT_NEAR(a.bottom * pngMm, b.bottom * pdfMm, 0.8) << std::hex << colour;
    }
    // The legend and item names print as text on the PDF page.
    std::string words;
    for (const auto &w : charttest::pdfWords(path("charts.pdf"))) words += w.text + " ";
    for (const char *name : {"A", "B", "X", "Y", "Z", "P", "Q"})
        EXPECT_NE(words.find(std::string(name) + " "), std::string::npos) << name << " in " << words;
}

TEST_F(BigChartItems, FormTextsReachTheChartUnchangedOnUtf8Jobs) {
    // The form's texts are in code page 932 whatever the job's string mode.
    const int32_t h = pdfJob("utf8", 21000, 29700);
    ASSERT_EQ(kbSetLong(h, KB_LONG_STRING_MODE, KB_STRINGS_UTF8), 0);
    setForm(h, cp932Of(u"売上"));
    drawForm(h);
    std::string words;
    for (const auto &w : charttest::pdfWords(finishPdf(h, "utf8"))) words += w.text + " ";
    EXPECT_NE(words.find("売上"), std::string::npos) << words;
}

TEST_F(BigChartItems, AChartKeepsAFontWarningRaisedBeforeIt) {
    // The warning an earlier chart of the same kbDrawForm raised is still
    // reported after a chart whose faces the writer takes.
    const int32_t h = pdfJob("kept", 21000, 29700);
    setForm(h);
    JobContext *job = liveJob(h);
    ASSERT_NE(job, nullptr);
    job->pdfFontWarning = 1;
    std::strcpy(job->pdfFontWarningFace, "Refused Face");
    EXPECT_EQ(drawBigItem(h, 0), 0);
    job = liveJob(h);
    EXPECT_EQ(job->pdfFontWarning, 1);
    EXPECT_STREQ(job->pdfFontWarningFace, "Refused Face");
    finishPdf(h, "kept");
}

// A chart item whose content flag is neither fixed (1) nor variable (0) and
// whose value was never set draws nothing, and the items after it in the
// draw order still print.
TEST_F(BigChartItems, AChartWithoutAValueDrawsNothingAndThePageGoesOn) {
    for (const int32_t flag : {2, -1, 255}) {
        fb::Form f;
        f.version = 801;
        f.fonts = {fb::Font{0, 0, "IPAGothic"}};
        fb::Section s;
        s.name = "MAIN";
        const std::vector<std::string> line =
            arial("LINE", KB_CHART_LINE) +
            std::vector<std::string>{"1", "L", "2", "1", "0", "0", "0", "0", "0"};
        s.items = {placed(fb::big(BIG_SUB_CHART, false, tabbed(line)), EMPTY_X, EMPTY_Y, EMPTY_W, EMPTY_H)
                       .i16(BIG_FIXED_CONTENT, flag),
                   // No extra line or character pitch.
                   fb::text(1440, 1440, 2880, 720, "AFTER")
                       .u8(offsetof(TextAttributes, linePitch), PITCH_BIAS)
                       .u8(offsetof(TextAttributes, charPitch), PITCH_BIAS)};
        f.sections = {s};
        const std::string name = "flag" + std::to_string(flag);
        ASSERT_TRUE(fb::writeForm(f, path(name + ".frm")));
        const int32_t h = pdfJob(name, 21000, 29700);
        ASSERT_EQ(kbSetForm(h, path(name + ".frm").c_str(), 1, nullptr, 100, 0, 0), 0);
        EXPECT_EQ(kbDrawForm(h, KB_DRAW_ALL), 0) << flag;
        std::string words;
        for (const auto &w : charttest::pdfWords(finishPdf(h, name))) words += w.text + " ";
        EXPECT_EQ(words, "AFTER ") << "flag " << flag;
    }
}

} // namespace
