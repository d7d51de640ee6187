// Text boxes on a page image: pitch, ruled lines, line modes, columns and
// clipping, and the same layout from both encodings.
#include "text/render_support.h"

#include "core/page_start.h"
#include "text/line_render.h"

namespace {

// Each page() call opens a fresh page, so the ink of one case can be measured alone. Font sizes
// are in tenths of a point: the default 200 is the 20 points passed to pointDots() below.
class TextBoxPage : public RenderJob {
protected:
    int32_t page(int32_t size = 200) {
        const int32_t h = openPage();
        // EXPECT and not ASSERT: a fatal gtest assertion returns without a value, which a function
        // returning a handle cannot do.
        EXPECT_EQ(kbSetFont(h, minchoFace().c_str(), size, 0, 0, KB_FONT_NATURAL_WIDTH, 0), 0);
        return h;
    }
    static int pointDots(int32_t h, int points) {
        JobContext *job = lookupJobContext(h);
        // Multiplied before it is divided, then truncated: at 600 dpi and zoom 100, 20 points give
        // 166 dots.
        return points * job->outputDpi * job->zoom / 100 / 72;
    }
};

TEST_F(TextBoxPage, CharacterPitchAddsItsPointsBetweenCharacters) {
    struct Case {
        int32_t pitch;
    } cases[] = {{0}, {5}, {12}};
    int base = 0;
    // Pitch 0 has to come first, since it sets the base width for the others. Four letters have
    // three gaps, so a pitch of 12 widens the ink by 36 points.
    for (const Case &c : cases) {
        const int32_t h = page();
        ASSERT_EQ(kbDrawText(h, 1000, 1000, 9000, 3000, c.pitch, 0, KB_ALIGN_START, KB_DIRECTION_HORIZONTAL,
                             KB_LINES_FROM_NEAR_EDGE, KB_KINSOKU_OFF, KB_WORD_WRAP_OFF, "HHHH"),
                  0);
        const Ink ink = readPage(h).inkBox();
        ASSERT_FALSE(ink.empty());
        if (c.pitch == 0) base = ink.width();
        else EXPECT_NEAR(ink.width() - base, 3 * pointDots(h, c.pitch), 3) << c.pitch;
    }
}

// An underline lies clear of the letters and forms row runs of its own, one for style 5 and two
// for style 6. A strike line crosses the letters and adds no run, so it is found by counting fully
// inked rows.
TEST_F(TextBoxPage, UnderlineAndStrikeLinesFollowEveryLine) {
    struct Case {
        uint8_t underline, strike;
        size_t extraRuns; // ink row runs besides the text's own
    } cases[] = {{0, 0, 0}, {5, 0, 1}, {6, 0, 2}, {0, 5, 0}, {0, 6, 0}};
    for (const Case &c : cases) {
        const int32_t h = page(200);
        TextAttributes2 r = boxRecord(h, 1000, 1000, 9000, 4000);
        r.base.underlineStyle = c.underline;
        r.base.strikeStyle = c.strike;
        r.base.underlineOffset = 80; // 3 mm under the line
        ASSERT_EQ(drawBox(h, r, "HHHH"), 0);
        const PagePixels p = readPage(h);
        const Ink ink = p.inkBox();
        ASSERT_FALSE(ink.empty());
        const auto runs = inkRowRuns(p, 0, p.width, 0, p.height);
        EXPECT_EQ(runs.size(), 1 + c.extraRuns) << int(c.underline) << "/" << int(c.strike);
        // The size test keeps runs[2] in range, as the EXPECT above does not stop the test. Run 0
        // is the text, runs 1 and 2 are the lines.
        if (c.underline == 6 && runs.size() == 3) {
            // Two lines 1 mm apart.
            EXPECT_NEAR(runs[2].first - runs[1].first, dotsOf(h, 100), 2);
        }
        if (c.strike != 0) {
            // A row through the middle of the letters is inked from end to end.
            const auto mid = inkRowRuns(p, ink.left, ink.right, ink.top, ink.bottom);
            int full = 0;
            for (int y = ink.top; y < ink.bottom; ++y) {
                int n = 0;
                for (int x = ink.left; x < ink.right; ++x) n += p.ink(x, y);
                // At most two columns may be blank. The gaps between the letters keep a row of
                // text alone from counting as full.
                if (n >= ink.width() - 2) ++full;
            }
            EXPECT_EQ(full, c.strike == 6 ? 2 : 1) << int(c.strike);
        }
    }
}

TEST_F(TextBoxPage, UnlistedStrikeStyleDrawsItsTextRuledAndKeepsThePen) {
    const int32_t h = page(200);
    JobContext *job = lookupJobContext(h);
    TextAttributes2 r = boxRecord(h, 1000, 1000, 9000, 4000);
    r.base.underlineStyle = 5;
    r.base.strikeStyle = 9; // not in the style table: a one-dot solid line
    const win::HGDIOBJ before = win::GetCurrentObject(job->outputDc, win::OBJ_PEN);
    // Pens are numbered in turn: the box's pens are the two after the probe.
    win::HPEN first = win::CreatePen(0, 1, 0);
    win::DeleteObject(first);
    win::HPEN probe = win::CreatePen(0, 1, 0);
    win::DeleteObject(probe);
    // The last check relies on handle numbers that go up by one and are not reused after a delete;
    // otherwise probe + 1 and probe + 2 would not be the box's pens.
    ASSERT_EQ(reinterpret_cast<uintptr_t>(probe), reinterpret_cast<uintptr_t>(first) + 1);
    ASSERT_EQ(drawBox(h, r, "HHHH"), 0);
    // A GDI pen has to be deselected before it is deleted, so the old pen must be current again.
    EXPECT_EQ(win::GetCurrentObject(job->outputDc, win::OBJ_PEN), before);
    // The text is drawn, struck through and underlined from end to end.
    const PagePixels p = readPage(h);
    const auto ink = p.inkBox();
    ASSERT_FALSE(ink.empty()) << "the text is drawn";
    int fullRows = 0;
    for (int y = ink.top; y < ink.bottom; ++y) {
        int n = 0;
        for (int x = ink.left; x < ink.right; ++x) n += p.ink(x, y);
        if (n >= ink.width() - 2) ++fullRows;
    }
    EXPECT_GE(fullRows, 2) << "an underline and a strike line";
    // The underline and strike pens, made after the probe, are gone again.
    for (uintptr_t after : {1u, 2u}) {
        const auto made = reinterpret_cast<win::HGDIOBJ>(reinterpret_cast<uintptr_t>(probe) + after);
        EXPECT_EQ(win::GetObjectType(made), 0u) << after;
    }
}

// Modes 0 and 1 keep the breaks and stack three lines, down from the top edge or up from the
// bottom one. Modes 2 and 3 join the text to ABC on one line, at the top or in the middle.
TEST_F(TextBoxPage, LineModesPlaceTheLines) {
    const std::string text = "A\r\nB\r\nC";
    struct Case {
        uint8_t lineMode;
        size_t lines;
        int firstRunAt; // -1 top, 0 middle, 1 bottom of the box
    } cases[] = {{0, 3, -1}, {1, 3, 1}, {2, 1, -1}, {3, 1, 0}};
    for (const Case &c : cases) {
        const int32_t h = page(200);
        TextAttributes2 r = boxRecord(h, 1000, 1000, 9000, 4500);
        r.base.lineMode = c.lineMode;
        ASSERT_EQ(drawBox(h, r, text), 0);
        const PagePixels p = readPage(h);
        const auto runs = inkRowRuns(p, 0, p.width, 0, p.height);
        ASSERT_EQ(runs.size(), c.lines) << int(c.lineMode);
        const int top = dotsOf(h, 1000), bottom = dotsOf(h, 4500), size = pointDots(h, 20);
        if (c.firstRunAt == -1) {
            EXPECT_NEAR(runs.front().first, top, size / 3);
        } else if (c.firstRunAt == 1) {
            EXPECT_NEAR(runs.back().second, bottom, size / 2);
        } else {
            EXPECT_NEAR((runs[0].first + runs[0].second) / 2, (top + bottom) / 2, size / 3);
        }
        if (c.lineMode == 1) {
            // The first line at the bottom: "A" has the widest foot.
            const Ink last = p.inkBox(0, runs.back().first, p.width, runs.back().second);
            const Ink first = p.inkBox(0, runs.front().first, p.width, runs.front().second);
            EXPECT_GE(last.width(), first.width());
        }
    }
}

TEST_F(TextBoxPage, TwoColumnsTakeTheThirdLineToTheSecondColumn) {
    const int32_t h = page(200);
    // Two lines of 20 points need about 14.1 mm and three 21.2 mm; the box is 16 mm high.
    TextAttributes2 r = boxRecord(h, 1000, 1000, 9000, 2600); // room for two 20-point lines
    r.base.columns = 2;
    r.base.columnGap = 10;
    ASSERT_EQ(drawBox(h, r, "A\r\nB\r\nC"), 0);
    const PagePixels p = readPage(h);
    const int left = dotsOf(h, 1000), right = dotsOf(h, 9000), gap = pointDots(h, 10);
    // Each column gets half of what the gap leaves: (80 - 3.5) / 2 = 38.2 mm, so the second starts
    // about 51.8 mm from the left of the page.
    const int second = left + (right - left - gap) / 2 + gap;
    const Ink firstColumn = p.inkBox(0, 0, second - 1, p.height);
    const Ink secondColumn = p.inkBox(second - 1, 0, p.width, p.height);
    ASSERT_FALSE(secondColumn.empty());
    EXPECT_NEAR(secondColumn.left, second, 3);
    EXPECT_NEAR(secondColumn.top, firstColumn.top, 3) << "starts at the top";
    EXPECT_EQ(inkRowRuns(p, 0, second - 1, 0, p.height).size(), 2u);
}

TEST_F(TextBoxPage, ClippingCutsWhatLeavesTheBox) {
    int bottoms[2] = {};
    for (int32_t clip : {0, 1}) {
        const int32_t h = page(200);
        lookupJobContext(h)->textContext.clipTextToBox = clip;
        // Room for a line and a half: the second line is drawn, and hangs out.
        const int32_t top = 1000, bottom = top + 20 * 2540 / 72 * 16 / 10;
        TextAttributes2 r = boxRecord(h, 1000, top, 9000, bottom);
        ASSERT_EQ(drawBox(h, r, "HH\r\nHH"), 0);
        const PagePixels p = readPage(h);
        // Both lines must show even when clipped: a second line left out altogether would also
        // pass the bottom check below.
        ASSERT_EQ(inkRowRuns(p, 0, p.width, 0, p.height).size(), 2u) << clip;
        bottoms[clip] = p.inkBox().bottom;
        if (clip == 1) EXPECT_LE(bottoms[1], dotsOf(h, bottom) + 1);
        else EXPECT_GT(bottoms[0], dotsOf(h, bottom) + 2);
    }
}

// The text mixes full-width and half-width characters and has a pitch, so a width or pitch treated
// differently in one encoding would move an edge of the ink.
TEST_F(TextBoxPage, BothEncodingsLayTheSameTextAlike) {
    const std::u16string text = u"\u6F22\u5B57ABC\u3042";
    Ink inks[2];
    for (int wide : {0, 1}) {
        const int32_t h = page(160);
        TextAttributes2 r = boxRecord(h, 1000, 1000, 9000, 4000);
        r.base.alignment = 2;
        r.base.charPitch = 130;
        ASSERT_EQ(wide ? drawBoxW(h, r, text) : drawBox(h, r, cp932Of(text)), 0);
        inks[wide] = readPage(h).inkBox();
        ASSERT_FALSE(inks[wide].empty());
    }
    EXPECT_NEAR(inks[0].left, inks[1].left, 1);
    EXPECT_NEAR(inks[0].right, inks[1].right, 1);
    EXPECT_NEAR(inks[0].top, inks[1].top, 1);
    EXPECT_NEAR(inks[0].bottom, inks[1].bottom, 1);
}

} // namespace

namespace {

class BarcodeFace : public TextBoxPage {};

// The box is 10 mm wide, too narrow for eight letters of 20 points. They must still form one line
// that starts at the left edge despite alignment 2 and runs more than 20 points past the right
// edge.
TEST_F(BarcodeFace, TextIsOneRunAtTheCornerOnEveryOutput) {
    const int32_t h = page(200);
    lookupJobContext(h)->barcodeFaceFlag = 1;
    TextAttributes2 r = boxRecord(h, 1000, 1000, 2000, 4000); // narrow: other text would wrap
    r.base.alignment = 2;
    ASSERT_EQ(drawBox(h, r, "HHHHHHHH"), 0);
    const PagePixels p = readPage(h);
    EXPECT_EQ(inkRowRuns(p, 0, p.width, 0, p.height).size(), 1u);
    const Ink ink = p.inkBox();
    EXPECT_NEAR(ink.left, dotsOf(h, 1000), 3);
    EXPECT_GT(ink.right, dotsOf(h, 2000) + pointDots(h, 20));

    // A PDF page takes the run as a picture.
    const std::string out = (dir / "barcode.pdf").string();
    const int32_t pdf = kbCreate(KB_KIND_PDF, 0, 0, 0, 10000, 5000, out.c_str());
    ASSERT_GT(pdf, 0);
    ASSERT_EQ(kbStartDoc(pdf, "doc", nullptr), 0);
    ASSERT_EQ(beginPageIfNeeded(pdf), 0);
    ASSERT_EQ(kbSetFont(pdf, minchoFace().c_str(), 200, 0, 0, KB_FONT_NATURAL_WIDTH, 0), 0);
    lookupJobContext(pdf)->barcodeFaceFlag = 1;
    ASSERT_EQ(drawBox(pdf, boxRecord(pdf, 1000, 1000, 2000, 4000), "HHHHHHHH"), 0);
    // The page and document have to be ended and the job closed before pdfimages reads the file.
    ASSERT_EQ(kbEndPage(pdf), 0);
    ASSERT_EQ(kbEndDoc(pdf), 0);
    ASSERT_EQ(kbClose(pdf), 0);
    // The listing opens with two heading lines, so counting from the third gives the number of
    // images. If the tool cannot run, the count is 0 and the test fails.
    FILE *list = popen(("pdfimages -list '" + out + "' 2>/dev/null | tail -n +3 | wc -l").c_str(), "r");
    ASSERT_NE(list, nullptr);
    int images = 0;
    ASSERT_EQ(std::fscanf(list, "%d", &images), 1);
    pclose(list);
    EXPECT_EQ(images, 1);
}

} // namespace

namespace {

class TextBoxEdges : public TextBoxPage {};

// Only return codes are checked, so the texts may lie on top of each other: each of the 20 pairs
// of line mode and direction gets one page and ten draws.
TEST_F(TextBoxEdges, OddTextsDrawWithoutFaults) {
    const std::string longLine(600, 'W'), manyLines = [] {
        std::string s;
        for (int i = 0; i < 1200; ++i) s += "ab\r\n";
        return s;
    }();
    // 0x8A is a lead byte in code page 932, so the last two texts end in the middle of a
    // character.
    const std::string texts[] = {
        "", "\r", "\r\n\r\n", "\n", longLine, manyLines, std::string("\x8A", 1), cp932Of(u"\u6F22") + "\x8A"};
    for (int32_t lineMode : {0, 1, 2, 3, 4}) {
        for (int32_t direction : {0, 1, 2, 3}) {
            const int32_t h = page(100);
            TextAttributes2 r = boxRecord(h, 500, 500, 9500, 4500);
            r.base.lineMode = static_cast<uint8_t>(lineMode);
            r.base.direction = static_cast<int16_t>(direction);
            r.base.wordWrap = 1;
            r.base.columns = 3;
            r.base.indent = -5;
            r.base.alignment = 3;
            for (const std::string &t : texts)
                EXPECT_EQ(drawBox(h, r, t), 0) << lineMode << direction << t.size();
            std::u16string wide(700, u'\u6F22');
            // Four units that make two characters: a surrogate pair, then a kana with a combining
            // voiced sound mark.
            wide += u"\U0002000B\u304B\u3099";
            EXPECT_EQ(drawBoxW(h, r, wide), 0);
            EXPECT_EQ(drawBoxW(h, r, u""), 0);
        }
    }
}

} // namespace

namespace {

TEST_F(TextBoxEdges, OddTextsOnAPdfPage) {
    const std::string out = (dir / "odd.pdf").string();
    const int32_t h = kbCreate(KB_KIND_PDF, 0, 0, 0, 10000, 5000, out.c_str());
    ASSERT_GT(h, 0);
    ASSERT_EQ(kbStartDoc(h, "doc", nullptr), 0);
    ASSERT_EQ(beginPageIfNeeded(h), 0);
    ASSERT_EQ(kbSetFont(h, ("@" + minchoFace()).c_str(), 100, 0, 0, KB_FONT_NATURAL_WIDTH, 270), 0);
    for (int32_t direction : {0, 1}) {
        TextAttributes2 r = boxRecord(h, 500, 500, 9500, 4500);
        r.base.direction = static_cast<int16_t>(direction);
        r.base.underlineStyle = 6;
        r.base.strikeStyle = 5;
        // F0 40 is the first user-defined code of code page 932 and maps to U+E000. There are 1880
        // (0x758) such codes, so U+E758 in the wide text is the first private-use unit without
        // one.
        EXPECT_EQ(drawBox(h, r, cp932Of(u"\u6F22\u3002\u2015\uFF08A1\u30FC") + "\xF0\x40"), 0);
        EXPECT_EQ(drawBoxW(h, r, u"\u6F22\u3002\u2015\uFF08A1\u30FC\uE000\uE758\U0002000B"), 0);
    }
    ASSERT_EQ(kbEndPage(h), 0);
    ASSERT_EQ(kbEndDoc(h), 0);
    ASSERT_EQ(kbClose(h), 0);
    // qpdf exits with 0 only if it finds neither errors nor warnings, so a damaged file fails here
    // even though each call above returned 0.
    EXPECT_EQ(std::system(("qpdf --check '" + out + "' >/dev/null 2>&1").c_str()), 0);
}

} // namespace
