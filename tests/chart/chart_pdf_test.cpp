// Charts on PDF pages: labels and legend texts where their boxes are, as
// pdftotext finds them beside the plot rendered by pdftoppm; the faces as
// pdffonts lists them; the file as qpdf checks it.
#include "chart/chart_fixture.h"
#include "support/cp932_text.h"

using namespace charttest;

namespace {

// Units of a 144-dpi page rendering (PDF_DEVICE_UNIT) in points.
constexpr double PT = 0.5;

const Word *findWord(const std::vector<Word> &words, const std::string &text) {
    for (const Word &w : words)
        if (w.text == text) return &w;
    return nullptr;
}

// The box of a colour's pixels to the right of x0.
struct Box {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
};
Box colourBox(const Picture &p, uint32_t rgb, int x0) {
    Box b;
    for (int y = 0; y < p.height; ++y)
        for (int x = x0; x < p.width; ++x)
            if (p.colour(x, y) == rgb) {
                b.left = std::min(b.left, x);
                b.top = std::min(b.top, y);
                b.right = std::max(b.right, x + 1);
                b.bottom = std::max(b.bottom, y + 1);
            }
    return b;
}

// The plot of a rendered vertical bar chart: the y axis is the longest
// black column (the bars on a PDF page cover the x axis where they stand).
Axes plotOfRendering(const Picture &p) {
    Axes a;
    int best = 0;
    for (int x = 0; x < p.width; ++x)
        for (int y = 0, run = 0; y < p.height; ++y) {
            run = p.colour(x, y) == BLACK_RGB ? run + 1 : 0;
            if (run > best) {
                best = run;
                a.left = x;
                a.top = y - run + 1;
                a.bottom = y - 1; // the axis goes one dot below the plot
            }
        }
    for (int x = a.left; x < p.width; ++x)
        if (p.colour(x, a.bottom) == BLACK_RGB) a.right = x;
    return a;
}

class ChartPdf : public ChartTest {};

TEST_F(ChartPdf, LabelsAndLegendAtTheirBoxes) {
    const std::string face = cp932Of(u"ＭＳ ゴシック");
    const std::string fonts = face + ",10," + face + ",10," + face + ",10";
    // Item names in double-byte text.
    const std::string items = cp932Of(u"上期") + ",0," + cp932Of(u"下期") + ",0";
    const int32_t h = pdfJob("labels", 21000, 29700);
    ASSERT_EQ(kbDrawGraph(h, KB_CHART_VERTICAL_BARS, 1000, 1000, 15000, 10000, "30,60,90,45", fonts.c_str(),
                          "0,100,20,0,Sales,1", "North,255,16777215,0,1,0,0,South,16711680,16777215,0,1,0,0",
                          items.c_str()),
              0);
    const std::string pdf = finishPdf(h, "labels");

    int status = -1;
    const std::string check = kbtest::runShell("qpdf --check '" + pdf + "' 2>&1", &status);
    EXPECT_EQ(status, 0) << check;
    EXPECT_NE(check.find("No syntax or stream encoding errors"), std::string::npos) << check;
    // One face for the three fonts: the Japanese gothic the system maps it
    // to, as code page bytes and as the UTF-16 its ASCII labels go through.
    const std::string fontsList = kbtest::runShell("pdffonts '" + pdf + "' 2>&1");
    EXPECT_NE(fontsList.find("IPAGothic"), std::string::npos) << fontsList;
    EXPECT_NE(fontsList.find("CID TrueType"), std::string::npos) << fontsList;
    EXPECT_EQ(std::count(fontsList.begin(), fontsList.end(), '\n'), 4) << fontsList;

    const Picture page = renderPdf(pdf, 144);
    const Axes a = plotOfRendering(page);
    ASSERT_GT(a.bottom - a.top, 300);
    const std::vector<Word> words = pdfWords(pdf);
    // Tick marks and label gaps are half of 2 mm: 5 units at 1/144 inch.
    const double gap = 5 * PT;

    // pdftotext places each word by where its characters are shown; its
    // right end comes from the writer's width table. The face's digits are
    // half of the 10-point em wide, its kanji a whole em.
    const double digit = 5, kanji = 10;

    // Scale numbers: right-aligned left of the axis, centred on their ticks.
    for (int v = 0; v <= 100; v += 20) {
        const std::string text = std::to_string(v);
        const Word *w = findWord(words, text);
        ASSERT_NE(w, nullptr) << v;
        EXPECT_NEAR(w->xMin + digit * text.size(), a.left * PT - gap, 1.0) << v;
        const double tick = (a.bottom - (a.bottom - a.top) * v / 100.0) * PT;
        EXPECT_NEAR((w->yMin + w->yMax) / 2, tick, 1.5) << v;
    }
    // The caption over the top number, flush with its left edge.
    const Word *caption = findWord(words, "Sales"), *top = findWord(words, "100");
    ASSERT_TRUE(caption && top);
    EXPECT_NEAR(caption->xMin, top->xMin, 0.5);
    EXPECT_NEAR(caption->yMax, top->yMin, 1.0);

    // Item names centred under their categories, a gap below the axis.
    const char16_t *names[2] = {u"上期", u"下期"};
    const double category = (a.right + 1 - a.left) / 2.0;
    for (int i = 0; i < 2; ++i) {
        std::string utf8;
        for (const char16_t *c = names[i]; *c; ++c) {
            char buf[4];
            const int n = win::WideCharToMultiByte(win::CP_UTF8, 0, c, 1, buf, sizeof buf, nullptr, nullptr);
            utf8.append(buf, static_cast<size_t>(n));
        }
        const Word *w = findWord(words, utf8);
        ASSERT_NE(w, nullptr) << i;
        EXPECT_NEAR(w->xMin + kanji, (a.left + (i + 0.5) * category) * PT, 1.0) << i;
        EXPECT_NEAR(w->yMin, a.bottom * PT + gap, 1.5) << i;
    }

    // Legend names beside their squares, right of the plot.
    const uint32_t colours[2] = {rgbOf(255), rgbOf(16711680)};
    const char *legend[2] = {"North", "South"};
    for (int k = 0; k < 2; ++k) {
        const Box square = colourBox(page, colours[k], a.right + 10);
        ASSERT_GT(square.right, square.left) << legend[k];
        const Word *w = findWord(words, legend[k]);
        ASSERT_NE(w, nullptr) << legend[k];
        // One millimetre (5 units) between the square and its name.
        EXPECT_NEAR(w->xMin, square.right * PT + 2.5, 1.0) << legend[k];
        // Rows are 12.5 points apart; the word's box is the face's, not its cell.
        EXPECT_NEAR((w->yMin + w->yMax) / 2, (square.top + square.bottom) / 2.0 * PT, 2.0) << legend[k];
        EXPECT_NEAR(square.right - square.left, square.bottom - square.top, 1) << "a square";
    }
}

TEST_F(ChartPdf, TextsInUtf8StringMode) {
    const int32_t h = pdfJob("utf8", 21000, 29700);
    ASSERT_EQ(kbSetLong(h, KB_LONG_STRING_MODE, KB_STRINGS_UTF8), 0);
    // ＭＳ ゴシック in UTF-8.
    const char *gothic = "\xEF\xBC\xAD\xEF\xBC\xB3 \xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF";
    const std::string fonts = std::string(gothic) + ",10," + gothic + ",10," + gothic + ",10";
    ASSERT_EQ(kbDrawGraph(h, KB_CHART_PIE, 1000, 1000, 15000, 10000, "1,3", fonts.c_str(), "0,0,0,0,,1",
                          "\xE6\x9D\xB1,255,,,1,0,0,\xE8\xA5\xBF,16711680,,,1,0,0", nullptr), // 東, 西
              0);
    const std::string pdf = finishPdf(h, "utf8");
    const std::vector<Word> words = pdfWords(pdf);
    EXPECT_NE(findWord(words, "\xE6\x9D\xB1"), nullptr);
    EXPECT_NE(findWord(words, "\xE8\xA5\xBF"), nullptr);
    EXPECT_NE(findWord(words, "25%"), nullptr);
    EXPECT_NE(findWord(words, "75%"), nullptr);
}

} // namespace
