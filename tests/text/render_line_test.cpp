// Line renderers seen on the page: alignment, equal distribution and pitch
// of one line of free text.
#include "text/render_support.h"

#include "text/line_render.h"

namespace {

class RenderLine : public RenderJob {};

// Alignment 0 puts the ink at the left edge, 1 at the right and 2 in the middle, while 3 spreads
// the four letters until both edges are met.
TEST_F(RenderLine, AlignmentPlacesTheLineInItsBox) {
    struct Case {
        int32_t align;
    } cases[] = {{0}, {1}, {2}, {3}};
    for (const Case &c : cases) {
        const int32_t h = openPage();
        ASSERT_EQ(kbSetFont(h, "Arial", 200, 0, 0, KB_FONT_NATURAL_WIDTH, 0), 0);
        // A box 60 mm wide at (20 mm, 10 mm).
        ASSERT_EQ(kbDrawText(h, 2000, 1000, 8000, 2500, 0, 0, c.align, KB_DIRECTION_HORIZONTAL,
                             KB_LINES_FROM_NEAR_EDGE, KB_KINSOKU_OFF, KB_WORD_WRAP_OFF, "HHHH"),
                  0)
            << c.align;
        const PagePixels page = readPage(h);
        const Ink ink = page.inkBox();
        ASSERT_FALSE(ink.empty()) << c.align;
        const int left = dotsOf(h, 2000), right = dotsOf(h, 8000), top = dotsOf(h, 1000);
        // In dots: leaves room for rounding and for the small blank an H has beside its stems.
        const int slack = 4;
        // The allowance is 2 mm, as coordinates count hundredths of a millimetre. The ink of a
        // capital starts below the top of its character cell.
        EXPECT_NEAR(ink.top, top, dotsOf(h, 200)) << c.align;
        if (c.align == 0) {
            EXPECT_NEAR(ink.left, left, slack);
        }
        if (c.align == 1) {
            EXPECT_NEAR(ink.right, right, slack);
        }
        if (c.align == 2) {
            EXPECT_NEAR((ink.left + ink.right) / 2, (left + right) / 2, slack);
        }
        if (c.align == 3) {
            EXPECT_NEAR(ink.left, left, slack);
            EXPECT_NEAR(ink.right, right, slack);
        }
    }
}

} // namespace
