// Bad chart input: each case with its result, and nothing drawn. Argument
// errors are found before a page is begun; descriptions that cannot be
// drawn are refused before anything reaches the page.
#include "chart/chart_fixture.h"

using namespace charttest;

namespace {

// The defaults fit one another: two series and two items take four values. A case changes just
// what it is about, so its result can be put down to that change.
const char *FONTS = "Arial,9,Arial,9,Arial,9";
const char *OPTIONS = "0,100,20,0,,1";
const char *SERIES = "A,255,,,1,0,0,B,65280,,,1,0,0";
const char *ITEMS = "x,0,y,0";
const char *VALUES = "10,20,30,40";

// The member defaults let a case be written as {"name"} and adjusted afterwards. The texts are
// plain pointers, so a string behind one must outlive the Call.
struct Call {
    const char *what;
    int32_t type = KB_CHART_VERTICAL_BARS;
    int32_t width = 10000, height = 8000;
    const char *values = VALUES, *fonts = FONTS, *options = OPTIONS, *series = SERIES, *items = ITEMS;
    int32_t rc = 0;
};

// Builds a list of count entries, where next brings its own leading comma: repeated("s,0", ",s,0",
// 3) is "s,0,s,0,s,0".
std::string repeated(const std::string &first, const std::string &next, int count) {
    std::string s = first;
    for (int i = 1; i < count; ++i) s += next;
    return s;
}

class ChartInput : public ChartTest {
protected:
    int32_t draw(int32_t h, const Call &c) {
        return kbDrawGraph(h, c.type, 500, 500, c.width, c.height, c.values, c.fonts, c.options, c.series,
                           c.items);
    }
};

TEST_F(ChartInput, ArgumentsAreCheckedBeforeThePageBegins) {
    Call calls[] = {
        {"type 0"},
        {"type 11"},
        {"no width"},
        {"negative height"},
        {"no values"},
        {"no options"},
        {"empty options"},
        {"no series"},
        {"empty series"},
        {"radar without items"},
        {"radar, empty items"},
    };
    // The cases are set by position, so a new name in the list above needs its index here to
    // match.
    calls[0].type = 0;
    calls[1].type = 11;
    calls[2].width = 0;
    calls[3].height = -5;
    calls[4].values = nullptr;
    calls[5].options = nullptr;
    calls[6].options = "";
    calls[7].series = nullptr;
    calls[8].series = "";
    calls[9].type = calls[10].type = KB_CHART_RADAR;
    calls[9].items = nullptr;
    calls[10].items = "";
    for (const Call &c : calls) {
        const std::string name = "args" + std::string(c.what).substr(0, 3);
        const int32_t h = pngJob(name, 12000, 10000);
        // pngJob leaves a page open. It is ended first, so that a page begun by the draw call
        // could be noticed.
        ASSERT_EQ(kbEndPage(h), 0) << "the document's first page";
        EXPECT_EQ(draw(h, c), -2) << c.what;
        // Ending a page succeeds only if one is open, so this error is the proof that the refused
        // call began none.
        EXPECT_EQ(kbEndPage(h), KB_ERR_NO_PAGE) << c.what << ": no page was begun";
    }
    // An empty values text draws nothing and begins no page.
    const int32_t h = pngJob("emptyvalues", 12000, 10000);
    ASSERT_EQ(kbEndPage(h), 0);
    Call empty{"empty values"};
    empty.values = "";
    // An empty text counts as no data and succeeds, while the null pointer of the "no values" case
    // gives -2.
    EXPECT_EQ(draw(h, empty), 0);
    EXPECT_EQ(kbEndPage(h), KB_ERR_NO_PAGE);
    EXPECT_EQ(kbDrawGraph(0, KB_CHART_HORIZONTAL_BARS, 0, 0, 100, 100, "1", "", "0,1,1", "A", nullptr),
              KB_ERR_BAD_HANDLE);
    EXPECT_EQ(kbDrawGraph(h + 1000, KB_CHART_HORIZONTAL_BARS, 0, 0, 100, 100, "1", "", "0,1,1", "A", nullptr),
              KB_ERR_BAD_HANDLE);
}

TEST_F(ChartInput, RefusedDescriptionsDrawNothing) {
    // A series has seven fields and an item two, so the commas leave all but the names empty. 600
    // series by 7000 items ask for 4,200,000 values.
    static const std::string manySeries = repeated("A", ",,,,,,,A", 600);
    static const std::string manyItems = repeated("i", ",,i", 7000);
    static const std::string spokes = repeated("s,0", ",s,0", 361);
    std::vector<Call> calls = {
        {"letters in a value"},
        {"letters in a colour"},
        {"a sign alone"},
        {"digits and letters"},
        {"no range"},
        {"falling range"},
        {"no step"},
        {"negative step"},
        {"a step per dot and more"},
        {"radar of one item"},
        {"radar of 361 spokes"},
        {"radar without a range"},
        {"pie of nothing"},
        {"line of one point"},
        {"pattern 13"},
        {"pen style 7"},
        {"scatter without points"},
        {"scatter without x step"},
        {"a font beyond size"},
        {"a box too small"},
        {"4.2 million values"},
    };
    // n moves on with the last setting of a case, so a case with several settings uses calls[n]
    // until then. The order must follow the list of names; the ASSERT below compares the count but
    // not the order.
    int n = 0;
    // The second value holds a capital letter O in place of the zero.
    calls[n++].values = "10,2O,30,40";
    calls[n++].series = "A,red,,,1,0,0";
    calls[n++].options = "0,-,20";
    calls[n++].values = "10,20x,30,40";
    calls[n++].options = "50,50,10";
    calls[n++].options = "100,0,10";
    calls[n++].options = "0,100,0";
    calls[n++].options = "0,100,-10";
    calls[n++].options = "0,1000000,1";
    calls[n].type = KB_CHART_RADAR;
    calls[n++].items = "only,0";
    calls[n].type = KB_CHART_RADAR;
    // 361 spokes would stand less than one degree apart.
    calls[n++].items = spokes.c_str();
    calls[n].type = KB_CHART_RADAR;
    calls[n++].options = "10,10,5";
    calls[n].type = KB_CHART_PIE;
    // Slices are shares of the sum, and a sum of zero leaves nothing to divide by.
    calls[n++].values = "0,0";
    calls[n].type = KB_CHART_LINE;
    calls[n].series = "A";
    calls[n++].items = nullptr;
    calls[n++].series = "A,255,,,13,0,0";
    calls[n++].series = "A,255,,,1,7,0";
    calls[n].type = KB_CHART_SCATTER;
    // Scatter values are read in pairs, so a single number makes no point.
    calls[n].values = "5";
    calls[n++].series = "0,10,1";
    calls[n].type = KB_CHART_SCATTER;
    calls[n].values = "5,5";
    calls[n++].series = "0,10,0";
    calls[n++].fonts = "Arial,100000";
    calls[n].width = 300;
    calls[n++].height = 300;
    calls[n].series = manySeries.c_str();
    calls[n++].items = manyItems.c_str();
    ASSERT_EQ(n, static_cast<int>(calls.size()));
    for (Call &c : calls) c.rc = KB_CHART_FAILED;
    // The oversized case has a result of its own and is reached through back(), so it must stay
    // last in the list.
    calls.back().rc = -4;
    for (size_t i = 0; i < calls.size(); ++i) {
        const Call &c = calls[i];
        const std::string name = "refused" + std::to_string(i);
        const int32_t h = pngJob(name, 12000, 10000);
        EXPECT_EQ(draw(h, c), c.rc) << c.what;
        // Here the page stays open during the refused call. It must still end and be written
        // normally, since the blank check needs a readable picture.
        const Picture p = finishPng(h, name);
        ASSERT_GT(p.width, 0) << c.what;
        EXPECT_EQ(p.count(0xFFFFFF), static_cast<long>(p.width) * p.height)
            << c.what << ": the page stays blank";
    }
}

// The 3D walls' texture shifts are caller numbers that take 50 more before
// they are held to a byte: at the ends of 32 bits they draw without signed
// overflow, on page images and on PDF pages.
TEST_F(ChartInput, WallTextureShiftsAtTheEndsOfThirtyTwoBits) {
    const std::string wall = "1,255,16777215,2147483647,2147483647,2147483647,0,0,0,0,0";
    const std::string base = "1,255,16777215,-2147483648,2147483647,-2147483648,0,0,0,0,0";
    // The wall and base descriptions, eleven fields each, follow the six usual options.
    const std::string options = "0,100,20,0,Sales,1," + wall + "," + base;
    for (const int32_t type : {KB_CHART_VERTICAL_BARS_3D, KB_CHART_HORIZONTAL_BARS_3D}) {
        for (const bool pdf : {false, true}) {
            const std::string name = "walls" + std::to_string(type) + (pdf ? "pdf" : "png");
            // The job is not finished here: the result of the draw call is what counts, and
            // TearDown closes the handle.
            const int32_t h = pdf ? pdfJob(name, 12000, 10000) : pngJob(name, 12000, 10000);
            EXPECT_EQ(kbDrawGraph(h, type, 500, 500, 10000, 8000, "10,20,30", "Arial,9,Arial,10,Arial,9",
                                  options.c_str(), "North,255,16777215,0,1,0,1", "Q1,0,Q2,0,Q3,0"),
                      0)
                << name;
        }
    }
}

} // namespace
