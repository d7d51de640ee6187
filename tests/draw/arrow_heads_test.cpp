// Arrow heads: their scale by pen width, the point sets of every kind in
// the even and odd cases, the line's angle and the turn into place, and a
// head drawn on a work bitmap.
#include <gtest/gtest.h>

#include <vector>

#include "core/job_table.h"
#include "draw/arrow_heads.h"
#include "kbrapi101.h"
#include "platform/win.h"
#include "support/job_devices_fixture.h"

namespace {

using Points = std::vector<std::pair<int, int>>;

// Copies just the points the call counts into pairs, which gtest can compare and print, so a wrong
// count fails as surely as a wrong coordinate.
Points pointsOf(int end, int cap, int kind, int size, int base, int lineWidth, int even) {
    win::POINT p[ARROW_MAX_POINTS];
    // A slot that is counted but never written shows up as -999, a value found in none of the
    // expected sets.
    for (auto &q : p) q = {-999, -999};
    const int n = arrowHeadPoints(end, cap, kind, size, base, lineWidth, even, p);
    Points out;
    for (int i = 0; i < n; ++i) out.push_back({p[i].x, p[i].y});
    return out;
}

// The line width is w96 x dpi x zoom / 9600 with the fraction dropped: 3 at 300 dpi is 9.375 and
// gives 9, 2 at 144 dpi and zoom 150 is 4.5 and gives 4. A width of 0 has its even flag off,
// though -2 has it on.
TEST(ArrowHeads, BaseAndLineWidthFollowThePen) {
    struct Case {
        int w96, dpi, zoom, base, lineWidth, even;
    } cases[] = {
        {0, 96, 100, 5, 0, 0},   {1, 96, 100, 5, 1, 0},   {2, 96, 100, 6, 2, 1},    {3, 96, 100, 7, 3, 0},
        {4, 96, 100, 8, 4, 1},   {5, 96, 100, 10, 5, 0},  {6, 96, 100, 12, 6, 1},   {0, 600, 32, 9, 0, 0},
        {3, 300, 100, 21, 9, 0}, {2, 144, 150, 13, 4, 1}, {-2, 96, 100, -4, -2, 1},
    };
    for (const Case &c : cases) {
        const ArrowScale s = arrowScale(c.w96, c.dpi, c.zoom);
        EXPECT_EQ(s.base, c.base) << c.w96 << " " << c.dpi;
        EXPECT_EQ(s.lineWidth, c.lineWidth) << c.w96 << " " << c.dpi;
        EXPECT_EQ(s.even, c.even) << c.w96 << " " << c.dpi;
    }
}

// The last point of a set is where the line has to stop so that it stays under the head. For a
// triangle that is its length less one: 5 gives 4, 11 gives 10, and a size without a length gives
// -1. An even head has two middle columns, so it is lopsided by one: -9 to 10 at end 1, but -6 to
// 5 at end 2.
TEST(ArrowHeads, PointSetsOfEveryKind) {
    struct Case {
        const char *what;
        // Sizes form a 3 by 3 grid: going from 1 to 3 widens the head at the same length, and
        // going from 1 to 4 lengthens it at the same width.
        int end, cap, kind, size, base, lineWidth, even;
        Points points;
    } cases[] = {
        {"triangle 1, odd", 1, 0, 1, 1, 5, 0, 0, {{0, 0}, {-2, 5}, {2, 5}, {0, 0}, {0, 4}}},
        {"triangle 3: wide and short", 1, 0, 1, 3, 5, 0, 0, {{0, 0}, {-6, 5}, {6, 5}, {0, 0}, {0, 4}}},
        {"triangle 5, even, end", 2, 0, 1, 5, 8, 4, 1, {{-1, 0}, {-6, 11}, {5, 11}, {0, 0}, {-1, 10}}},
        {"open 1, thin pen",
         1,
         0,
         2,
         1,
         5,
         0,
         0,
         {{0, 0}, {-3, 8}, {0, 0}, {4, 8}, {0, 0}, {0, 0}, {-3, 8}, {0, 0}, {4, 8}, {0, 1}}},
        {"open 9, thick pen, square cap",
         1,
         1,
         2,
         9,
         8,
         4,
         1,
         {{0, 0}, {-9, 18}, {0, 4}, {10, 18}, {1, 0}, {0, 4}, {-9, 22}, {1, 4}, {10, 22}, {0, 7}}},
        {"open 2, two-dot pen, even end",
         2,
         0,
         2,
         2,
         6,
         2,
         1,
         {{-1, 0}, {-5, 7}, {-1, 1}, {4, 7}, {0, 0}, {-1, 1}, {-5, 8}, {0, 1}, {4, 8}, {-1, 2}}},
        {"notched 9, even, flat cap",
         1,
         2,
         3,
         9,
         8,
         2,
         1,
         {{0, 0}, {-9, 19}, {0, 12}, {1, 12}, {10, 19}, {1, 0}, {0, 9}}},
        {"notched 1, odd", 1, 0, 3, 1, 5, 0, 0, {{0, 0}, {-2, 5}, {0, 2}, {0, 2}, {2, 5}, {0, 0}, {0, 3}}},
        {"diamond 1, odd, odd length",
         1,
         0,
         4,
         1,
         5,
         0,
         0,
         {{0, -2}, {-2, 0}, {0, 3}, {2, 0}, {0, -2}, {0, 0}}},
        {"diamond 2: wider", 1, 0, 4, 2, 5, 0, 0, {{0, -2}, {-3, 0}, {0, 3}, {3, 0}, {0, -2}, {0, 0}}},
        {"diamond 4: longer", 1, 0, 4, 4, 5, 0, 0, {{0, -3}, {-2, 0}, {0, 4}, {2, 0}, {0, -3}, {0, 0}}},
        {"diamond 1, odd, even length",
         1,
         0,
         4,
         1,
         6,
         0,
         0,
         {{0, -3}, {-3, 0}, {-3, 1}, {0, 4}, {3, 1}, {3, 0}, {0, -3}, {0, 0}}},
        {"diamond 1, even, even length",
         1,
         0,
         4,
         1,
         8,
         0,
         1,
         {{0, -4}, {-4, 0}, {-4, 1}, {0, 5}, {1, 5}, {5, 1}, {5, 0}, {1, -4}, {0, 0}}},
        {"size out of range: every length the even flag",
         1,
         0,
         1,
         10,
         5,
         0,
         0,
         {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, -1}}},
        {"size out of range, even", 1, 0, 1, 0, 8, 0, 1, {{0, 0}, {1, 0}, {0, 0}, {1, 0}, {0, -1}}},
        {"unknown kind: the line end alone", 2, 0, 6, 5, 8, 0, 1, {{0, 0}}},
        {"no head", 1, 0, 0, 0, 5, 0, 0, {{0, 0}}},
        {"round, size out of range", 1, 0, 5, 0, 5, 0, 0, {{0, 0}}},
    };
    // The loop carries on after a mismatch, so the row's name is what tells one failure from
    // another.
    for (const Case &c : cases)
        EXPECT_EQ(pointsOf(c.end, c.cap, c.kind, c.size, c.base, c.lineWidth, c.even), c.points) << c.what;
}

TEST(ArrowHeads, CirclesAndEllipses) {
    struct Circle {
        // The radii agree with (base + 2) / 2 scaled by 1, 1.5 and 2: 3.5 cut to 3, then 9, then
        // 7.
        int size, base, radius;
    } circles[] = {{1, 5, 3}, {5, 10, 9}, {9, 5, 7}};
    for (const Circle &c : circles) {
        const Points p = pointsOf(1, 0, 5, c.size, c.base, 0, 0);
        ASSERT_EQ(p.size(), 14u);
        // A circle needs only two opposite corners of its box, yet it returns 14 points like an
        // ellipse, with the line end in the last.
        EXPECT_EQ(p[0], std::make_pair(-c.radius, -c.radius)) << c.size;
        EXPECT_EQ(p[1], std::make_pair(c.radius, c.radius)) << c.size;
        EXPECT_EQ(p[13], std::make_pair(0, 0));
    }
    // 150 across at base 5: (144, 96, 88, 40) x 7 / 216.
    const Points across = pointsOf(1, 0, 5, 2, 5, 0, 0);
    // Thirteen points run round the ellipse and close on the first; the fourteenth is the line
    // end. Fractions drop towards zero on both sides: 144 x 7 / 216 = 4.67 gives 4 and -96 x 7 /
    // 216 = -3.11 gives -3.
    const Points want = {{0, -3}, {2, -3}, {4, -1}, {4, 0},   {4, 1},   {2, 3},  {0, 3},
                         {-2, 3}, {-4, 1}, {-4, 0}, {-4, -1}, {-2, -3}, {0, -3}, {0, 0}};
    EXPECT_EQ(across, want);
    // 150 along: the same with x and y exchanged.
    const Points along = pointsOf(1, 0, 5, 4, 5, 0, 0);
    ASSERT_EQ(along.size(), 14u);
    // The line end at index 13 is left out of the exchange.
    for (size_t i = 0; i < 13; ++i) EXPECT_EQ(along[i], std::make_pair(want[i].second, want[i].first)) << i;
    // 250 across is wider still, 167 across taller.
    const Points wide = pointsOf(1, 0, 5, 3, 108, 0, 0); // c' = 110
    // Half widths of 240 and 96 parts make the 250 per cent shape: 122 dots across against 48
    // along.
    EXPECT_EQ(wide[3], std::make_pair(240 * 110 / 216, 0));
    EXPECT_EQ(wide[0], std::make_pair(0, -96 * 110 / 216));
    const Points tall = pointsOf(1, 0, 5, 6, 108, 0, 0);
    // Size 6 keeps the 240 parts across in proportion to 144 along, which is the 167 per cent.
    EXPECT_EQ(tall[0], std::make_pair(0, -144 * 110 / 216));
    const Points tallAlong = pointsOf(1, 0, 5, 8, 108, 0, 0);
    EXPECT_EQ(tallAlong[0], std::make_pair(-144 * 110 / 216, 0));
    const Points wideAlong = pointsOf(1, 0, 5, 7, 108, 0, 0);
    EXPECT_EQ(wideAlong[3], std::make_pair(0, 240 * 110 / 216));
}

TEST(ArrowHeads, AnglesAndTurns) {
    struct Case {
        double x1, y1, x2, y2, angle;
    } cases[] = {
        {0, 0, 10, 0, 270},  {0, 0, 0, 10, 0},  {0, 0, -10, 0, 90},  {0, 0, 0, -10, 180},
        {0, 0, 10, 10, 315}, {0, 0, 0, 0, 270}, {0, 0, -10, 10, 45},
    };
    // The angle starts at 0 for a line going down and grows towards the left, so a line to the
    // right has 270. A line without length takes 270 as well.
    for (const Case &c : cases)
        EXPECT_NEAR(arrowLineAngle(c.x1, c.y1, c.x2, c.y2), c.angle, 1e-4) << c.x2 << "," << c.y2;
    // Halves go away from zero on both sides; adding 0.5 and taking the floor would turn -2.5 into
    // -2 and -0.5 into 0.
    EXPECT_EQ(roundToInt(2.5), 3);
    EXPECT_EQ(roundToInt(-2.5), -3);
    EXPECT_EQ(roundToInt(2.4), 2);
    EXPECT_EQ(roundToInt(-0.5), -1);
    // A head's +y axis runs along the line into it.
    win::POINT p[2] = {{0, 5}, {3, 0}};
    // At 270 degrees a point (x, y) becomes (y, -x), written back into the same array.
    rotateArrowPoints(2, p, 0, 0, 10, 0);
    EXPECT_EQ(p[0].x, 5);
    EXPECT_EQ(p[0].y, 0);
    EXPECT_EQ(p[1].x, 0);
    EXPECT_EQ(p[1].y, -3);
    win::POINT q[1] = {{0, 5}};
    // The turn is about the origin: the line's start at x = 10 is not added, so the result is -5
    // and not 5.
    rotateArrowPoints(1, q, 10, 0, 0, 0);
    EXPECT_EQ(q[0].x, -5);
    EXPECT_EQ(q[0].y, 0);
}

class ArrowDrawing : public JobDevicesTest {
protected:
    ArrowDrawing() : JobDevicesTest("kbarrow") {}
};

TEST_F(ArrowDrawing, HeadsOnAWorkBitmapAndTheShortenedLine) {
    const int32_t h =
        kbCreate(KB_KIND_PNG, 0, reinterpret_cast<KBHDC>(printerDc), 0, 0, 0, path("p.png").c_str());
    ASSERT_GT(h, 0);
    win::HDC dc = win::CreateCompatibleDC(nullptr);
    // Made from the screen DC because a fresh memory DC holds a one-bit bitmap, and a bitmap
    // compatible with it would be monochrome.
    win::HBITMAP bitmap = win::CreateCompatibleBitmap(screenDc, 100, 40);
    win::HGDIOBJ old = win::SelectObject(dc, bitmap);
    win::RECT all{0, 0, 100, 40};
    // White first, so that a dot nothing has drawn on reads 0xFFFFFF.
    win::FillRect(dc, &all, static_cast<win::HBRUSH>(win::GetStockObject(win::WHITE_BRUSH)));
    const ArrowPen pen{0, 0, 0, 1, 0};
    int32_t ends[4] = {0, 0, 0, 0};
    // A size-9 triangle at the end of a line from (10, 20) to (90, 20): base
    // 5, 12 long and 12 wide, its line end 11 dots back.
    drawArrowHead(h, dc, {10, 20, 90, 20, 0, 1, 0}, pen, {0, 0, 1, 9}, ends, 96, 100);
    EXPECT_EQ(ends[0], 10);
    EXPECT_EQ(ends[1], 20);
    // The tip stays at 90 and the line stops at 90 - 11 = 79. The start has no head, so its point
    // comes back unchanged.
    EXPECT_EQ(ends[2], 79);
    EXPECT_EQ(ends[3], 20);
    EXPECT_EQ(win::GetPixel(dc, 85, 20), 0u) << "filled head";
    EXPECT_EQ(win::GetPixel(dc, 80, 22), 0u);
    // Six dots behind the tip the head reaches about three dots to each side, and this dot is six
    // above the axis.
    EXPECT_EQ(win::GetPixel(dc, 84, 14), 0xFFFFFFu) << "outside the head";
    EXPECT_EQ(win::GetPixel(dc, 50, 20), 0xFFFFFFu) << "no line drawn";
    // The same with the line: it runs from the start to the head's base.
    drawArrowHead(h, dc, {10, 30, 90, 30, 0, 1, 1}, pen, {0, 0, 1, 9}, nullptr, 96, 100);
    EXPECT_EQ(win::GetPixel(dc, 50, 30), 0u);
    EXPECT_EQ(win::GetPixel(dc, 85, 30), 0u);
    // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back first.
    win::SelectObject(dc, old);
    win::DeleteObject(bitmap);
    win::DeleteDC(dc);
    EXPECT_EQ(kbClose(h), 0);
}

} // namespace
