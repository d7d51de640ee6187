// Line breaking over fixed advances: kinsoku, word wrap, pitch and script
// gap, hard breaks, clusters and the line limit, in both encodings.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/char_codes.h"
#include "core/job_context.h"
#include "text/kinsoku_lists.h"
#include "text/line_break.h"
#include "text/text_chars.h"
#include "text_test_support.h"

namespace {

// Opening brackets may not end a line; closing ones and the small
// punctuation may not begin one. '(' is a single-byte not-at-end entry.
TextContext kinsokuContext() {
    TextContext tc{};
    tc.deviceKind = DEVICE_BMP;
    uint8_t header[form::FORM_HEADER_SIZE] = {};
    const std::string start = sjis(u"、。）」");
    const std::string end = sjis(u"（「") + "(";
    std::memcpy(header + form::HDR_KINSOKU_START, start.data(), start.size());
    std::memcpy(header + form::HDR_KINSOKU_END, end.data(), end.size());
    loadKinsokuLists(tc, header);
    makeKinsokuListsW(tc);
    return tc;
}

struct BreakCase {
    const char *name;
    std::u16string text;
    int widthCells;
    int kinsoku;
    int wordWrap;
    std::vector<int32_t> linesA; // bytes
    std::vector<int32_t> linesW; // code units
};

std::vector<int32_t> splitA(const TextContext &tc, const std::string &text, int32_t width,
                            const TextAttributes &a, int kinsoku, int wordWrap, int32_t pitch = 0,
                            int32_t indent = 0) {
    std::vector<int32_t> lines(MAX_TEXT_LINES);
    const int32_t n = splitLinesA(nullptr, nullptr, tc, width, width, pitch, indent, a, wordWrap, kinsoku, 1,
                                  text.c_str(), lines.data());
    lines.resize(static_cast<size_t>(n));
    return lines;
}

std::vector<int32_t> splitW(const TextContext &tc, const std::u16string &text, int32_t width,
                            const TextAttributes &a, int kinsoku, int wordWrap, int32_t pitch = 0,
                            int32_t indent = 0) {
    std::vector<int32_t> lines(MAX_TEXT_LINES);
    const int32_t n = splitLinesW(0, nullptr, nullptr, tc, width, width, pitch, indent, a, wordWrap, kinsoku, 1,
                                  text.c_str(), lines.data());
    lines.resize(static_cast<size_t>(n));
    return lines;
}

const BreakCase BREAK_CASES[] = {
    {"plain break", u"あいう）", 5, 0, 0, {4, 4}, {2, 2}},
    {"exact fit keeps the last character", u"あいう", 6, 0, 0, {6}, {3}},
    {"closing bracket pulled up", u"あい）う", 5, 1, 0, {6, 2}, {3, 1}},
    {"kinsoku off leaves the bracket", u"あい）う", 5, 0, 0, {4, 4}, {2, 2}},
    {"opening bracket pulls the next", u"あ「いう", 5, 1, 0, {6, 2}, {3, 1}},
    {"one character moved at most", u"あい））", 5, 1, 0, {6, 2}, {3, 1}},
    {"two moved before word wrap", u"あい））", 5, 1, 1, {8}, {4}},
    {"line of one double-byte char", u"「あ", 2, 1, 0, {2, 2}, {1, 1}},
    {"narrow box: one char per line", u"あいう", 0, 0, 0, {2, 2, 2}, {1, 1, 1}},
    {"second word moves down", u"ABC DEFG", 6, 0, 1, {4, 4}, {4, 4}},
    {"no word wrap breaks in the word", u"ABC DEFG", 6, 0, 0, {6, 2}, {6, 2}},
    {"long word broken where it overflows", u"ABCDEFGHIJ", 4, 0, 1, {4, 4, 2}, {4, 4, 2}},
    {"CR LF", u"A\r\nB", 4, 0, 0, {1, 1}, {1, 1}},
    {"two CR LF make an empty line", u"A\r\n\r\nB", 4, 0, 0, {1, 0, 1}, {1, 0, 1}},
    {"lone LF ends the text", u"A\nB", 4, 0, 0, {1}, {1}},
    {"CR at the end", u"A\r", 4, 0, 0, {1}, {1}},
    {"leading CR LF", u"\r\nA", 4, 0, 0, {0, 1}, {0, 1}},
    {"empty text", u"", 4, 0, 0, {}, {}},
};

class LineBreakTest : public ::testing::Test {
protected:
    FixedMeasuring measuring;
    TextContext tc = kinsokuContext();
    TextAttributes a = horizontalAttributes();
};

TEST_F(LineBreakTest, TableOfCasesInBothEncodings) {
    for (const BreakCase &c : BREAK_CASES) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(splitA(tc, sjis(c.text), c.widthCells * CELL_LAYOUT, a, c.kinsoku, c.wordWrap), c.linesA);
        EXPECT_EQ(splitW(tc, c.text, c.widthCells * CELL_LAYOUT, a, c.kinsoku, c.wordWrap), c.linesW);
    }
}

// "メ" is 0x83 0x81: its trail byte lies in the lead-byte range, and the
// '(' after it must still be seen as the single-byte character it is.
TEST_F(LineBreakTest, TrailByteInLeadRangeIsNotALeadByte) {
    const std::string text = sjis(u"メ(ab");
    ASSERT_EQ(static_cast<uint8_t>(text[1]), 0x81);
    EXPECT_EQ(isLeadByteAt(text.c_str(), 0), 1);
    EXPECT_EQ(isLeadByteAt(text.c_str(), 1), 0);
    EXPECT_EQ(applyKinsokuA(tc, text.c_str(), 3), 4);
    EXPECT_EQ(splitA(tc, text, 3 * CELL_LAYOUT, a, 1, 0), (std::vector<int32_t>{4, 1}));
}

// "ア" is 0x83 0x41: its trail byte is an 'A' that belongs to no word.
TEST_F(LineBreakTest, WordWrapDoesNotSplitADoubleByteCharacter) {
    const std::string text = "AB" + sjis(u"ア") + "CD";
    ASSERT_EQ(text[3], 'A');
    EXPECT_EQ(isWordCharA(text.c_str(), 3), 0);
    EXPECT_EQ(splitA(tc, text, 5 * CELL_LAYOUT, a, 0, 1), (std::vector<int32_t>{4, 2}));
}

// A lead byte cut off by the end of the text is a character of its own;
// nothing reads past the terminator.
TEST_F(LineBreakTest, LoneLeadByteAtTheEnd) {
    const std::string text = sjis(u"あ") + "\x82";
    EXPECT_EQ(splitA(tc, text, 0, a, 1, 1), (std::vector<int32_t>{2, 1}));
    EXPECT_EQ(splitA(tc, text, 10 * CELL_LAYOUT, a, 1, 1), (std::vector<int32_t>{3}));
    EXPECT_EQ(isLeadByteAt(text.c_str(), 2), 1);
    char out[REVERSE_LIMIT + 1];
    reverseCharsA(out, text.c_str(), 3);
    EXPECT_EQ(std::string(out), std::string(1, '\x82').append(sjis(u"あ")));
    const std::u16string lone = u"a\xD840";
    std::vector<int32_t> lines(MAX_TEXT_LINES);
    EXPECT_EQ(splitLinesW(0, nullptr, nullptr, tc, 0, 0, 0, 0, a, 0, 0, 1, lone.c_str(), lines.data()), 2);
    EXPECT_EQ(lines[1], 1);
}

TEST_F(LineBreakTest, CharacterPitchIsNotCountedAfterTheLastCharacter) {
    const int32_t pitch = CELL_LAYOUT / 2;
    // Four cells and three pitches make 5.5 cells.
    EXPECT_EQ(splitA(tc, "ABCD", 11 * CELL_LAYOUT / 2, a, 0, 0, pitch), (std::vector<int32_t>{4}));
    EXPECT_EQ(splitA(tc, "ABCD", 11 * CELL_LAYOUT / 2 - 1, a, 0, 0, pitch), (std::vector<int32_t>{3, 1}));
    EXPECT_EQ(splitW(tc, u"ABCD", 11 * CELL_LAYOUT / 2 - 1, a, 0, 0, pitch), (std::vector<int32_t>{3, 1}));
}

// Pitch products beyond 32 bits still end the line where they pass the box.
TEST_F(LineBreakTest, HugePitchProductsDoNotWrap) {
    const int32_t pitch = 1500000000;
    EXPECT_EQ(splitA(tc, "ABCDEF", 2000000000, a, 0, 0, pitch), (std::vector<int32_t>{2, 2, 2}));
    EXPECT_EQ(splitW(tc, u"ABCDEF", 2000000000, a, 0, 0, pitch), (std::vector<int32_t>{2, 2, 2}));
}

TEST_F(LineBreakTest, ScriptGapWidensChangesOfScriptInVerticalLayout) {
    // A, あ (+ a quarter of its width), B (+ half of its width): 5 cells.
    const int32_t width = 9 * CELL_LAYOUT / 2;
    EXPECT_EQ(splitA(tc, sjis(u"AあB"), width, a, 0, 0), (std::vector<int32_t>{4}));
    tc.verticalLayout = 1;
    tc.scriptGap = 1;
    EXPECT_EQ(splitA(tc, sjis(u"AあB"), width, a, 0, 0), (std::vector<int32_t>{3, 1}));
    EXPECT_EQ(splitW(tc, u"AあB", width, a, 0, 0), (std::vector<int32_t>{2, 1}));
    EXPECT_EQ(splitA(tc, sjis(u"AあB"), 5 * CELL_LAYOUT, a, 0, 0), (std::vector<int32_t>{4}));
}

TEST_F(LineBreakTest, IndentShortensFirstOrOtherLinesOfEachParagraph) {
    const int32_t width = 3 * CELL_LAYOUT;
    EXPECT_EQ(splitA(tc, "ABCD\r\nEFGH", width, a, 0, 0, 0, CELL_LAYOUT), (std::vector<int32_t>{2, 2, 2, 2}));
    EXPECT_EQ(splitA(tc, "ABCD\r\nEFGH", width, a, 0, 0, 0, -CELL_LAYOUT), (std::vector<int32_t>{3, 1, 3, 1}));
}

TEST_F(LineBreakTest, VerticalTextSumsHeightsAgainstTheBoxHeight) {
    a.direction = 1;
    std::vector<int32_t> lines(MAX_TEXT_LINES);
    // Every character is two cells high; the width is ignored.
    const std::string text = "ABCD";
    EXPECT_EQ(
        splitLinesA(nullptr, nullptr, tc, 0, 4 * CELL_LAYOUT, 0, 0, a, 0, 0, 1, text.c_str(), lines.data()), 2);
    EXPECT_EQ(lines[0], 2);
    // Turned sideways (angle 90) a vertical item lays out by widths again.
    a.angle = 90;
    EXPECT_EQ(
        splitLinesA(nullptr, nullptr, tc, 0, 4 * CELL_LAYOUT, 0, 0, a, 0, 0, 1, text.c_str(), lines.data()), 1);
}

TEST_F(LineBreakTest, SurrogatePairsAndCombiningMarksStayWithTheirBase) {
    const std::u16string text = u"a\U00020B9Fb\u0915\u093Fx\u0E01\u0E31";
    EXPECT_EQ(splitW(tc, text, 0, a, 0, 0), (std::vector<int32_t>{1, 2, 1, 2, 1, 2}));
    // Version-1 UTF-16 values break between any two units.
    std::vector<int32_t> lines(MAX_TEXT_LINES);
    EXPECT_EQ(splitLinesW1(nullptr, nullptr, tc, 0, 0, 0, 0, a, 0, 0, 1, text.c_str(), lines.data()),
              static_cast<int32_t>(text.size()));
    // A pair pulled up by kinsoku moves as a whole.
    EXPECT_EQ(applyKinsokuW(tc, u"あ（\U00020B9F", 2), 4);
    EXPECT_EQ(countClusters(0, text.c_str(), static_cast<int32_t>(text.size())), 6);
}

// A variation selector, of one unit or a surrogate pair, belongs to the
// character before it, a pair or a single unit, and never starts a line.
TEST_F(LineBreakTest, VariationSelectorsStayWithTheCharacterTheyChoose) {
    const std::u16string text = u"葛󠄀飾︀区𠮟󠄁x";
    EXPECT_EQ(splitW(tc, text, 0, a, 0, 0), (std::vector<int32_t>{3, 2, 1, 4, 1}));
    EXPECT_EQ(countClusters(0, text.c_str(), static_cast<int32_t>(text.size())), 5);
    char16_t reversed[REVERSE_LIMIT + 1];
    reverseCharsW(reversed, u"葛󠄀飾", 4, 0);
    EXPECT_EQ(std::u16string(reversed), u"飾葛󠄀");
}

// A CR without LF is one break in clusters, but takes the unit after it
// with it in version-1 values, as the multibyte family does.
TEST_F(LineBreakTest, LoneCarriageReturnByFamily) {
    std::vector<int32_t> lines(MAX_TEXT_LINES);
    EXPECT_EQ(splitW(tc, u"A\rB", 4 * CELL_LAYOUT, a, 0, 0), (std::vector<int32_t>{1, 1}));
    EXPECT_EQ(splitLinesW1(nullptr, nullptr, tc, 4 * CELL_LAYOUT, 0, 0, 0, a, 0, 0, 1, u"A\rB", lines.data()),
              1);
    EXPECT_EQ(splitA(tc, "A\rB", 4 * CELL_LAYOUT, a, 0, 0), (std::vector<int32_t>{1}));
}

TEST_F(LineBreakTest, AtMostAThousandLines) {
    const std::string text(1500, 'A');
    std::vector<int32_t> lines(MAX_TEXT_LINES); // exactly the limit
    EXPECT_EQ(splitLinesA(nullptr, nullptr, tc, CELL_LAYOUT, 0, 0, 0, a, 0, 0, 1, text.c_str(), lines.data()),
              MAX_TEXT_LINES);
    std::u16string textW;
    for (int i = 0; i < 1200; ++i) textW += u"A\r\n";
    EXPECT_EQ(
        splitLinesW(0, nullptr, nullptr, tc, CELL_LAYOUT, 0, 0, 0, a, 0, 0, 1, textW.c_str(), lines.data()),
        MAX_TEXT_LINES);
}

TEST_F(LineBreakTest, LargeSizesScaleExtentsBack) {
    int32_t w = 0, h = 0;
    for (auto [size, mult] : {std::pair{500, 1}, {501, 2}, {1000, 2}, {1001, 4}}) {
        a.size = static_cast<int16_t>(size);
        measureTextA(nullptr, "AB", 2, &w, &h, 1, a);
        EXPECT_EQ(w, 2 * CELL * mult) << size;
        EXPECT_EQ(h, 4 * CELL * mult) << size;
        EXPECT_EQ(runExtent1000(nullptr, "AB", 2, 1, 1, a), 1000LL * 4 * CELL * mult);
    }
    // Mode 999 takes the device's extent of the whole run as it is.
    measureTextA(nullptr, "AB", 2, &w, &h, MEASURE_WHOLE_RUN, a);
    EXPECT_EQ(w, 2 * CELL);
}

TEST(TextChars, CountsAndReversal) {
    const std::string text = sjis(u"Aあいbc");
    const int32_t n = static_cast<int32_t>(text.size());
    EXPECT_EQ(countSingleByteCharsA(text.c_str(), n), 3);
    EXPECT_EQ(countScriptChangesA(text.c_str(), n), 2);
    EXPECT_EQ(countScriptChangesW(u"Aあいbc", 5), 2);
    char out[REVERSE_LIMIT + 1];
    reverseCharsA(out, text.c_str(), n);
    EXPECT_EQ(std::string(out), sjis(u"cbいあA"));
    reverseCharsA(out, text.c_str(), 0);
    EXPECT_STREQ(out, "");
    const std::string longText(REVERSE_LIMIT + 1, 'x');
    reverseCharsA(out, longText.c_str(), REVERSE_LIMIT + 1);
    EXPECT_STREQ(out, "");
    char16_t outW[REVERSE_LIMIT + 1];
    reverseCharsW(outW, u"a\U00020B9F\u0915\u093F", 5, 0);
    EXPECT_EQ(std::u16string(outW), u"\u0915\u093F\U00020B9Fa");
}

} // namespace
