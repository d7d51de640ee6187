// The chart description read from its five texts: fields split outside
// double-byte characters, numbers and names within their fields, the
// defaults of missing fields, and the rules a drawable description keeps.
#include <gtest/gtest.h>

#include <string>

#include "chart/chart_description.h"
#include "support/cp932_text.h"

namespace {

// Sets what the five texts do not carry before readChartTexts runs, because the reading depends on
// the type and on the colour device. A caller that passes rc gets the return code and checks it
// itself; without rc a nonzero code fails the test here. The spec comes back in both cases.
ChartSpec describe(int32_t type, const ChartTexts &texts, int32_t colour = 1, int32_t *rc = nullptr) {
    ChartSpec spec;
    spec.type = type;
    spec.zoom = 100;
    spec.dpi = 600;
    spec.width = spec.height = 5000;
    spec.colourDevice = colour;
    const int32_t r = readChartTexts(texts, spec);
    if (rc) *rc = r;
    else EXPECT_EQ(r, 0);
    return spec;
}

TEST(ChartFieldsTest, SeparatorsOutsideDoubleByteCharacters) {
    // 0x81 leads a pair, so the comma after it belongs to the character.
    const std::string text = "a,b\tc,\x81,d,,";
    // Commas and tabs both separate. The comma behind 0x81 is the second byte of a pair, so five
    // separators remain and give six fields, the last one empty because the text ends in a comma.
    const ChartFields f(text.c_str());
    ASSERT_EQ(f.count(), 6);
    EXPECT_EQ(f.field(1), "a");
    EXPECT_EQ(f.field(2), "b");
    EXPECT_EQ(f.field(3), "c");
    EXPECT_EQ(f.field(4), "\x81,d");
    EXPECT_EQ(f.field(5), "");
    EXPECT_EQ(f.field(6), "");
    // Fields are numbered from 1. A number outside 1 to count() reads as empty, just like the
    // present but empty fields 5 and 6, so count() is what tells the two apart.
    EXPECT_EQ(f.field(7), "") << "absent";
    EXPECT_EQ(f.field(0), "");
    // A null text and an empty text both have no fields at all, not one empty field.
    EXPECT_EQ(ChartFields(nullptr).count(), 0);
    EXPECT_EQ(ChartFields("").count(), 0);
    // A lead byte at the very end stands alone.
    EXPECT_EQ(ChartFields("x,\x81").field(2), "\x81");
}

// A field of no bytes is Missing, while a single blank is already Malformed. Blanks around a
// number are accepted, blanks inside it are not, and a number too large for 32 bits is clamped to
// the nearest limit instead of being refused.
TEST(ChartFieldsTest, NumbersReadWithinTheirField) {
    struct Case {
        std::string field;
        ChartNumber kind;
        int32_t value;
    } cases[] = {
        {"12", ChartNumber::Number, 12},
        {"  -5  ", ChartNumber::Number, -5},
        {"+7", ChartNumber::Number, 7},
        {"0", ChartNumber::Number, 0},
        {"", ChartNumber::Missing, 0},
        {"abc", ChartNumber::Malformed, 0},
        {"12abc", ChartNumber::Malformed, 0},
        {"1 2", ChartNumber::Malformed, 0},
        {"-", ChartNumber::Malformed, 0},
        {" ", ChartNumber::Malformed, 0},
        {"0x10", ChartNumber::Malformed, 0},
        {"99999999999", ChartNumber::Number, INT32_MAX},
        {"-99999999999", ChartNumber::Number, INT32_MIN},
        {std::string(300, '9'), ChartNumber::Number, INT32_MAX},
        // Only the first 255 bytes are looked at: what follows is not read.
        {std::string(254, ' ') + "7" + "junk", ChartNumber::Number, 7},
        {std::string(255, ' ') + "7", ChartNumber::Malformed, 0},
    };
    for (const Case &c : cases) {
        // Starting from -1 shows that the reader stores 0 itself for missing and malformed fields.
        // In the two longest blank cases, 254 blanks put the 7 at byte 255, the last one read; 255
        // blanks push it to byte 256, so just blanks are seen.
        int32_t v = -1;
        EXPECT_EQ(readChartNumber(c.field, &v), c.kind) << "'" << c.field << "'";
        EXPECT_EQ(v, c.value) << "'" << c.field << "'";
    }
}

TEST(ChartFieldsTest, NamesKeepWholeCharacters) {
    const std::string kanji = cp932Of(u"\u6F22");
    const std::string name29 = std::string(29, 'n') + kanji + "zz";
    // With true, a double-byte character that begins within the limit is kept whole: 29 + 2 = 31
    // bytes, although single-byte names stop at 30. Storage for a name must allow for that extra
    // byte.
    EXPECT_EQ(chartText(name29, CHART_NAME_LIMIT, true), std::string(29, 'n') + kanji) << "31 bytes";
    EXPECT_EQ(chartText(std::string(40, 'a'), CHART_NAME_LIMIT, true).size(), 30u);
    // Faces never pass their limit: the character that does not fit is left out.
    const std::string face30 = std::string(30, 'f') + kanji;
    // With false, a pair that would cross the limit is dropped whole, not cut in half: 30 + 2 = 32
    // bytes is too long and leaves 30, while 29 + 2 = 31 still fits.
    EXPECT_EQ(chartText(face30, CHART_FACE_LIMIT, false), std::string(30, 'f'));
    EXPECT_EQ(chartText(std::string(29, 'f') + kanji, CHART_FACE_LIMIT, false), std::string(29, 'f') + kanji);
}

TEST(ChartSpecTest, MissingSeriesFieldsTakeTheirDefaults) {
    // Eight fields: the second series has only its name.
    const ChartSpec s = describe(
        CHART_VERTICAL_BARS, {"1,2,3,4", "F,9", "0,10,1,255,Cap,1", "A,255,65280,16711680,6,2,3,B", "x,255,y"});
    // A series takes seven fields, so the eighth field opens a second series even though nothing
    // follows its name.
    ASSERT_EQ(s.seriesCount, 2);
    EXPECT_EQ(s.series[0].name, "A");
    EXPECT_EQ(s.series[0].colour, 255u);
    EXPECT_EQ(s.series[0].backColour, 65280u);
    EXPECT_EQ(s.series[0].labelColour, 16711680u);
    EXPECT_EQ(s.series[0].pattern, 6);
    EXPECT_EQ(s.series[0].penStyle, 2);
    EXPECT_EQ(s.series[0].marker, 3);
    EXPECT_EQ(s.series[1].name, "B");
    EXPECT_EQ(s.series[1].colour, 0u);
    // A missing back colour becomes white; the other missing numbers of the series become 0.
    EXPECT_EQ(s.series[1].backColour, 0xFFFFFFu);
    EXPECT_EQ(s.series[1].labelColour, 0u);
    EXPECT_EQ(s.series[1].pattern, 0);
    EXPECT_EQ(s.series[1].penStyle, 0);
    EXPECT_EQ(s.series[1].marker, 0);
    // Two items (three fields), values item-major.
    ASSERT_EQ(s.itemCount, 2);
    // Items are pairs of name and colour, so the third field starts a second item with the default
    // colour 0.
    EXPECT_EQ(s.items[0].name, "x");
    EXPECT_EQ(s.items[0].colour, 255u);
    EXPECT_EQ(s.items[1].name, "y");
    EXPECT_EQ(s.items[1].colour, 0u);
    // The values run through all series of one item before the next item: 1 and 2 are A and B at
    // x, 3 and 4 are A and B at y.
    EXPECT_EQ(s.series[0].values, (std::vector<int32_t>{1, 3}));
    EXPECT_EQ(s.series[1].values, (std::vector<int32_t>{2, 4}));
    EXPECT_EQ(s.caption, "Cap");
    EXPECT_EQ(s.textColour, 255u);
    EXPECT_EQ(s.legend, 1);
    EXPECT_EQ(s.valueFace, "F");
    EXPECT_EQ(s.valueSize, 9);
    // The font text holds one pair of face and size, which goes to the value font; the fonts
    // without a pair are marked unused.
    EXPECT_EQ(s.valueFontUsed, 1);
    EXPECT_EQ(s.seriesFontUsed, 0);
    EXPECT_EQ(s.itemFontUsed, 0);
}

TEST(ChartSpecTest, ColoursOfMonochromeJobsAndNegativeFields) {
    const ChartTexts t{"5", "", "0,10,1,-1", "A,-1,,255", nullptr};
    const ChartSpec colour = describe(CHART_VERTICAL_BARS, t, 1);
    // A negative colour gives the same 0 as an absent one, and the empty back colour field still
    // gives white.
    EXPECT_EQ(colour.textColour, 0u);
    EXPECT_EQ(colour.series[0].colour, 0u);
    EXPECT_EQ(colour.series[0].backColour, 0xFFFFFFu);
    EXPECT_EQ(colour.series[0].labelColour, 255u);
    const ChartSpec mono = describe(CHART_VERTICAL_BARS, t, 0);
    // The label colour 255 was read as given on the colour device; here the reader itself replaces
    // it, so colourDevice has to be set before the texts are read.
    EXPECT_EQ(mono.series[0].labelColour, 0u) << "monochrome: black";
}

TEST(ChartSpecTest, ALineWithOneItemHasNoItems) {
    const ChartSpec s = describe(CHART_LINE, {"7,8,9", "", "0,10,1", "A,,,,,,,B,,,,,,,C", "only,255"});
    EXPECT_EQ(s.itemCount, 0);
    ASSERT_EQ(s.seriesCount, 3);
    // Dropping the item does not drop the values: each series still gets one, so 7, 8 and 9 go to
    // A, B and C.
    EXPECT_EQ(s.series[0].values, std::vector<int32_t>{7});
    EXPECT_EQ(s.series[2].values, std::vector<int32_t>{9});
    // Bars keep the one item.
    EXPECT_EQ(describe(CHART_VERTICAL_BARS, {"7", "", "0,10,1", "A", "only,255"}).itemCount, 1);
}

TEST(ChartSpecTest, PlotFillsPresentOrStock) {
    const ChartSpec none = describe(CHART_VERTICAL_BARS_3D, {"1", "", "0,10,1,0,,1", "A", nullptr});
    // Without field 7 both fills hold -1 throughout, which marks the stock fill and differs from a
    // given 0.
    for (int32_t v : none.wallFill) EXPECT_EQ(v, -1);
    for (int32_t v : none.baseFill) EXPECT_EQ(v, -1);
    std::string options = "0,10,1,0,,1";
    // Each added number equals its own field number, so a shifted read shows at once. The 22
    // numbers split into 11 for the walls, fields 7 to 17, and 11 for the base, fields 18 to 28.
    for (int i = 7; i <= 28; ++i) {
        options += ',';
        options += std::to_string(i);
    }
    const ChartSpec fills = describe(CHART_VERTICAL_BARS_3D, {"1", "", options.c_str(), "A", nullptr});
    EXPECT_EQ(fills.wallFill[0], 7);
    EXPECT_EQ(fills.wallFill[10], 17);
    EXPECT_EQ(fills.baseFill[0], 18);
    EXPECT_EQ(fills.baseFill[10], 28);
    // Numbers past field 7 that are absent read 0.
    const ChartSpec short7 = describe(CHART_VERTICAL_BARS_3D, {"1", "", "0,10,1,0,,1,5", "A", nullptr});
    // Field 7 alone switches both fills from stock to given: after the 5, the other 21 numbers
    // read 0, not -1.
    EXPECT_EQ(short7.wallFill[0], 5);
    EXPECT_EQ(short7.baseFill[10], 0);
}

TEST(ChartSpecTest, ScatterReadsPointsScaleAndMarker) {
    const ChartSpec s =
        describe(CHART_SCATTER, {"1,2,3,4,5", "V,9,I,8", "0,10,1,255,Y", "0,100,10,65280,X", ""});
    ASSERT_TRUE(s.scatter.has_value());
    // Two values make a point, so five values give (1,2) and (3,4).
    ASSERT_EQ(s.scatter->points.size(), 2u) << "the fifth field is left over";
    EXPECT_EQ(s.scatter->points[1].x, 3);
    EXPECT_EQ(s.scatter->points[1].y, 4);
    // An empty items text still yields a usable marker: kind 1, divisor 1, colour black.
    EXPECT_EQ(s.scatter->markerKind, 1);
    EXPECT_EQ(s.scatter->divisor, 1);
    EXPECT_EQ(s.scatter->colour, 0u);
    // For a scatter chart the series text holds the X scale, colour and caption, and the items
    // text holds marker, colour and divisor, so neither adds to the counts.
    EXPECT_EQ(s.seriesCount, 0);
    EXPECT_EQ(s.itemCount, 0);
    EXPECT_EQ(s.xMax, 100);
    EXPECT_EQ(s.xStep, 10);
    EXPECT_EQ(s.xColour, 65280u);
    EXPECT_EQ(s.xCaption, "X");
    EXPECT_EQ(s.valueFace, "V");
    // The second pair of the font text goes to the item font here, and the series font stays
    // unused.
    EXPECT_EQ(s.itemFace, "I");
    EXPECT_EQ(s.itemSize, 8);
    EXPECT_EQ(s.seriesFontUsed, 0);
    const ChartSpec marked = describe(CHART_SCATTER, {"1,2", "", "0,10,1", "0,10,1", "4,255,1000"});
    EXPECT_EQ(marked.scatter->markerKind, 4);
    EXPECT_EQ(marked.scatter->colour, 255u);
    EXPECT_EQ(marked.scatter->divisor, 1000);
}

TEST(ChartSpecTest, MalformedNumbersAndOversizedChartsAreRefused) {
    struct Case {
        int32_t type;
        ChartTexts texts;
        int32_t rc;
    } cases[] = {
        {CHART_VERTICAL_BARS, {"1,x", "", "0,10,1", "A,,,,,,,B", nullptr}, ERR_CHART},
        {CHART_VERTICAL_BARS, {"1", "", "0,ten,1", "A", nullptr}, ERR_CHART},
        {CHART_VERTICAL_BARS, {"1", "F,big", "0,10,1", "A", nullptr}, ERR_CHART},
        {CHART_VERTICAL_BARS, {"1", "", "0,10,1", "A,red", nullptr}, ERR_CHART},
        {CHART_VERTICAL_BARS, {"1", "", "0,10,1", "A", "Q1,blue"}, ERR_CHART},
        {CHART_VERTICAL_BARS, {"1", "", "0,10,1,0,,1,solid", "A", nullptr}, ERR_CHART},
        {CHART_SCATTER, {"1,2", "", "0,10,1", "0,10,1", "x"}, ERR_CHART},
        // Values beyond the ones read are not looked at.
        {CHART_VERTICAL_BARS, {"1,junk", "", "0,10,1", "A", nullptr}, 0},
    };
    // How many values are read follows from the counts: two series make the x in "1,x" a value and
    // refuse it, while one series stops before the junk in "1,junk".
    for (const Case &c : cases) {
        int32_t rc = 0;
        describe(c.type, c.texts, 1, &rc);
        EXPECT_EQ(rc, c.rc) << c.texts.values << " | " << c.texts.options << " | " << c.texts.series;
    }
    // 600 series of 7000 items would be 4.2 million values.
    std::string series = "A";
    // Seven commas move on to the next series name, and two commas below move on to the next item
    // name.
    for (int i = 1; i < 600; ++i) series += ",,,,,,,A";
    std::string items = "i";
    for (int i = 1; i < 7000; ++i) items += ",,i";
    int32_t rc = 0;
    describe(CHART_VERTICAL_BARS, {"1", "", "0,10,1", series.c_str(), items.c_str()}, 1, &rc);
    // The size check goes by 600 * 7000 = 4,200,000 values called for, although the values text
    // supplies a single one.
    EXPECT_EQ(rc, -4);
}

TEST(ChartSpecTest, DrawableDescriptions) {
    // One series with two items that passes every rule. The cases below each alter a copy of it,
    // so a refusal can be put down to that one change.
    const ChartSpec good = describe(CHART_VERTICAL_BARS, {"1,2", "F,9", "0,10,1", "A,,,,1", "x,0,y,0"});
    EXPECT_EQ(validateChartSpec(good), 0);
    struct Case {
        const char *what;
        void (*change)(ChartSpec &);
    } cases[] = {
        {"type", [](ChartSpec &s) { s.type = 11; }},
        {"zoom", [](ChartSpec &s) { s.zoom = 0; }},
        {"dpi", [](ChartSpec &s) { s.dpi = 0; }},
        {"width", [](ChartSpec &s) { s.width = 0; }},
        {"range", [](ChartSpec &s) { s.scaleMax = s.scaleMin; }},
        {"step", [](ChartSpec &s) { s.scaleStep = 0; }},
        {"face", [](ChartSpec &s) { s.valueFace.clear(); }},
        {"series",
         [](ChartSpec &s) {
             // Count and vector are emptied together, so the refusal comes from having no series
             // and not from a mismatch between the two.
             s.seriesCount = 0;
             s.series.clear();
         }},
        {"values", [](ChartSpec &s) { s.series[0].values.pop_back(); }},
        {"pattern", [](ChartSpec &s) { s.series[0].pattern = 13; }},
        {"pen", [](ChartSpec &s) { s.series[0].penStyle = -1; }},
        {"radar items",
         [](ChartSpec &s) {
             s.type = CHART_RADAR;
             // Items and values shrink along with the count, which leaves a consistent spec whose
             // one fault is a radar chart with a single item.
             s.itemCount = 1;
             s.items.resize(1);
             for (ChartSeries &x : s.series) x.values.resize(1);
         }},
        {"pie sum",
         [](ChartSpec &s) {
             s.type = CHART_PIE;
             // The second value stays 2, yet the pie is refused: zeroing the first value of its
             // one series is enough.
             s.series[0].values[0] = 0;
         }},
    };
    for (const Case &c : cases) {
        ChartSpec s = good;
        c.change(s);
        EXPECT_EQ(validateChartSpec(s), -1) << c.what;
    }
    ChartSpec pie = good;
    pie.type = CHART_PIE;
    pie.scaleMax = pie.scaleMin; // a pie has no scale
    EXPECT_EQ(validateChartSpec(pie), 0);
    // A scatter chart passes with no series and no items, which would refuse a bar chart; its
    // points and X scale are checked instead.
    const ChartSpec scatter = describe(CHART_SCATTER, {"1,2", "", "0,10,1", "0,10,1", ""});
    EXPECT_EQ(validateChartSpec(scatter), 0);
    ChartSpec noX = scatter;
    noX.xStep = 0;
    EXPECT_EQ(validateChartSpec(noX), -1);
    ChartSpec noPoints = scatter;
    noPoints.scatter->points.clear();
    EXPECT_EQ(validateChartSpec(noPoints), -1);
}

} // namespace
