// Turned and vertical text on a page image: the angle's direction of
// travel, vertical lines, and the vertical forms of punctuation and of the
// long-vowel mark.
#include "text/render_support.h"

namespace {

class RenderTurned : public RenderJob {
protected:
    Ink draw(const std::string &face, int32_t angle, int32_t direction, const std::string &text) {
        const int32_t h = openPage();
        EXPECT_EQ(kbSetFont(h, face.c_str(), 200, 0, 0, KB_FONT_NATURAL_WIDTH, angle), 0);
        // A 30 mm square in the middle of the page.
        EXPECT_EQ(kbDrawText(h, 3500, 1000, 6500, 4000, 0, 0, KB_ALIGN_START, direction,
                             KB_LINES_FROM_NEAR_EDGE, KB_KINSOKU_OFF, KB_WORD_WRAP_OFF, text.c_str()),
                  0);
        last = h;
        return readPage(h).inkBox();
    }
    int32_t last = 0;
};

TEST_F(RenderTurned, AnglesTurnEveryCharacterAboutItsCell) {
    // An L shows its turn by where its stem and foot lie.
    struct Case {
        int32_t angle;
        bool footAtBottom, stemAtLeft;
    } cases[] = {{0, true, true}, {90, true, false}, {180, false, false}, {270, false, true}};
    int centreX = 0, centreY = 0;
    for (const Case &c : cases) {
        const Ink ink = draw("Arial", c.angle, 0, "L");
        ASSERT_FALSE(ink.empty()) << c.angle;
        const PagePixels p = readPage(last);
        auto rowFull = [&](int y) {
            int n = 0;
            for (int x = ink.left; x < ink.right; ++x) n += p.ink(x, y);
            return n >= ink.width() * 8 / 10;
        };
        auto columnFull = [&](int x) {
            int n = 0;
            for (int y = ink.top; y < ink.bottom; ++y) n += p.ink(x, y);
            return n >= ink.height() * 8 / 10;
        };
        EXPECT_TRUE(rowFull(c.footAtBottom ? ink.bottom - 1 : ink.top)) << c.angle;
        EXPECT_TRUE(columnFull(c.stemAtLeft ? ink.left : ink.right - 1)) << c.angle;
        // The turned character stays about its cell.
        const int x = (ink.left + ink.right) / 2, y = (ink.top + ink.bottom) / 2;
        if (c.angle == 0) {
            centreX = x;
            centreY = y;
        } else {
            const int em = dotsOf(last, 20 * 2540 / 72);
            EXPECT_NEAR(x, centreX, em / 2) << c.angle;
            EXPECT_NEAR(y, centreY, em / 2) << c.angle;
        }
    }
}

TEST_F(RenderTurned, SteepAnglesAdvanceByTheCharacterHeights) {
    const Ink flat = draw("Arial", 0, 0, "III");
    const Ink steep = draw("Arial", 90, 0, "III");
    ASSERT_FALSE(flat.empty());
    ASSERT_FALSE(steep.empty());
    // Upright I's are narrow; turned ones lie along the line, a height apart.
    EXPECT_GT(steep.width(), 2 * flat.width());
    EXPECT_LT(steep.height(), flat.height());
}

TEST_F(RenderTurned, VerticalFaceWritesDownwards) {
    const std::string kanji = cp932Of(u"\u6F22\u5B57\u6F22\u5B57");
    const Ink across = draw(minchoFace(), 0, 0, kanji);
    const Ink down = draw("@" + minchoFace(), 270, 1, kanji);
    ASSERT_FALSE(across.empty());
    ASSERT_FALSE(down.empty());
    EXPECT_GT(across.width(), 3 * across.height());
    EXPECT_GT(down.height(), 3 * down.width());
    // The first vertical line stands at the right edge of the box.
    EXPECT_NEAR(down.right, dotsOf(last, 6500), dotsOf(last, 200));
}

TEST_F(RenderTurned, PunctuationAndLongVowelTakeTheirVerticalForms) {
    // The ideographic full stop sits low left across, high right down; the
    // long-vowel mark is a bar along the line.
    const std::string stop = cp932Of(u"\u6F22\u3002"), vowel = cp932Of(u"\u6F22\u30FC");
    struct Case {
        const std::string *text;
        bool vertical;
    } cases[] = {{&stop, false}, {&stop, true}, {&vowel, false}, {&vowel, true}};
    for (const Case &c : cases) {
        const Ink line = c.vertical ? draw("@" + minchoFace(), 270, 1, *c.text)
                                    : draw(minchoFace(), 0, 0, *c.text);
        ASSERT_FALSE(line.empty());
        const PagePixels p = readPage(last);
        // The second character's cell: the lower half of a vertical line,
        // the right half of a horizontal one.
        const int32_t em = dotsOf(last, 20 * 2540 / 72);
        const Ink second = c.vertical ? p.inkBox(line.left - 2, line.top + em, line.right + 2, line.bottom + 2)
                                      : p.inkBox(line.left + em, line.top - 2, line.right + 2, line.bottom + 2);
        ASSERT_FALSE(second.empty());
        const Ink cellBox = c.vertical ? Ink{line.right - em, line.top + em, line.right, line.top + 2 * em}
                                       : Ink{line.left + em, line.bottom - em, line.left + 2 * em, line.bottom};
        const int cx = (second.left + second.right) / 2 - cellBox.left;
        const int cy = (second.top + second.bottom) / 2 - cellBox.top;
        if (c.text == &stop) {
            if (c.vertical) {
                EXPECT_GT(cx, em / 2) << "right half";
                EXPECT_LT(cy, em / 2) << "upper half";
            } else {
                EXPECT_LT(cx, em / 2) << "left half";
                EXPECT_GT(cy, em / 2) << "lower half";
            }
        } else if (c.vertical) {
            EXPECT_GT(second.height(), 2 * second.width());
        } else {
            EXPECT_GT(second.width(), 2 * second.height());
        }
    }
}

} // namespace

namespace {

class RenderSideways : public RenderJob {};

TEST_F(RenderSideways, TwoUnitClustersOfAVerticalFaceAreDrawnSidewaysAndTheFontIsFreed) {
    const int32_t h = openPage();
    JobContext *job = lookupJobContext(h);
    const std::string face = "@" + minchoFace();
    ASSERT_EQ(kbSetFont(h, face.c_str(), 200, 0, 0, KB_FONT_NATURAL_WIDTH, 270), 0);
    ASSERT_EQ(job->multibyteFontMode, 0) << "Unicode mode";
    // The last item font, as the item fonts keep it.
    win::LOGFONTA lf{};
    lf.lfHeight = -dotsOf(h, 20 * 2540 / 72);
    lf.lfEscapement = 2700;
    lf.lfWeight = 400;
    lf.lfCharSet = 128;
    std::memcpy(lf.lfFaceName, face.data(), face.size());
    std::memcpy(job->lastLogFont, &lf, sizeof lf);
    TextAttributes2 r = boxRecord(h, 3000, 500, 6000, 4500);
    r.base.direction = 1;
    // Fonts are numbered in turn: the sideways font is the one after the probe.
    win::HFONT probe = win::CreateFontIndirectA(&lf);
    win::DeleteObject(probe);
    ASSERT_EQ(drawBoxW(h, r, u"\U00020B9F"), 0); // a character beyond the basic plane
    const auto sideways = reinterpret_cast<win::HGDIOBJ>(reinterpret_cast<uintptr_t>(probe) + 1);
    EXPECT_EQ(win::GetObjectType(sideways), 0u) << "deleted";
    win::HFONT after = win::CreateFontIndirectA(&lf);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(after), reinterpret_cast<uintptr_t>(probe) + 2) << "one font made";
    win::DeleteObject(after);
    EXPECT_EQ(win::GetCurrentObject(job->outputDc, win::OBJ_FONT), job->textContext.outputFont);
    const Ink ink = readPage(h).inkBox();
    ASSERT_FALSE(ink.empty());
    // Drawn near the line's cell at the right edge of the box.
    EXPECT_NEAR(ink.right, dotsOf(h, 6000), dotsOf(h, 1000));
    EXPECT_NEAR(ink.top, dotsOf(h, 500), dotsOf(h, 1000));
}

} // namespace
