// Pixel tables of the drawing primitives the engine relies on: which pixels
// shapes, lines, arcs, fills, brushes, pens and blits paint on memory bitmaps.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win.h"
#include "support/memory_surface.h"

using namespace win;

namespace {

// Draws with GDI calls on small white surfaces in memory, reads the pixels back and compares them
// with expected pictures, bounding boxes, counts or single colours. A Surface supplies the device
// context, and its art() and inked() turn the pixels into something a test can compare; rows()
// spells the expected picture in the same form as art(). Use keeps a brush or pen selected while a
// test block runs. It has to be declared after the Surface whose context it holds, so that it is
// destroyed first, while the context still exists. The later tests copy between surfaces, paint
// from bitmap data laid out by hand and check shaded triangles against separately computed
// colours.
constexpr COLORREF WHITE = RGB(255, 255, 255);
constexpr COLORREF BLACK = RGB(0, 0, 0);
constexpr COLORREF RED = RGB(255, 0, 0);
constexpr COLORREF GREY = RGB(128, 128, 128);

// Starts white.
struct Surface : MemorySurface {
    // FillRect leaves out the right and bottom edge of its rectangle and uses no pen, so {0, 0, w,
    // h} covers exactly the whole surface.
    Surface(int width, int height, bool colour = true) : MemorySurface(width, height, colour) {
        RECT all{0, 0, w, h};
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }
    // One character per pixel: '.' white, '#' black, 'r' red, 'g' grey, '?'
    // other (within 8 per channel, for 5-bit sources).
    std::string art() const {
        // The channel values are bytes that widen to int before the subtraction, so a negative
        // difference reaches abs intact. The tolerance absorbs lost low bits: grey 128 keeps 16 in
        // five bits, and 16 scaled back to eight bits is 128 or 132 depending on the expansion,
        // both within 8.
        auto near = [](COLORREF a, COLORREF b) {
            return std::abs(GetRValue(a) - GetRValue(b)) <= 8 && std::abs(GetGValue(a) - GetGValue(b)) <= 8 &&
                   std::abs(GetBValue(a) - GetBValue(b)) <= 8;
        };
        std::string s;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                COLORREF c = GetPixel(dc, x, y);
                // CLR_INVALID has to be tested first: its colour bytes are all 255, so near()
                // would take it for white and hide a pixel that could not be read.
                s += c == CLR_INVALID ? '?'
                     : near(c, WHITE) ? '.'
                     : near(c, BLACK) ? '#'
                     : near(c, RED)   ? 'r'
                     : near(c, GREY)  ? 'g'
                                      : '?';
            }
            s += '\n';
        }
        return s;
    }
    // Bounding box of the pixels that are not white: l, t, r, b inclusive.
    RECT inked() const {
        // The box starts inside out, so the first inked pixel sets all four sides. A surface that
        // is still white gives {w, h, -1, -1}, and tests use right == -1 to mean that nothing was
        // drawn. Unlike art(), the comparison with white is exact.
        RECT r{w, h, -1, -1};
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (GetPixel(dc, x, y) != WHITE) {
                    r.left = std::min<LONG>(r.left, x);
                    r.top = std::min<LONG>(r.top, y);
                    r.right = std::max<LONG>(r.right, x);
                    r.bottom = std::max<LONG>(r.bottom, y);
                }
        return r;
    }
};

// Ends each line with a newline, the last one included, because art() does the same after each
// pixel row.
std::string rows(std::initializer_list<const char *> lines) {
    std::string s;
    for (const char *l : lines) (s += l) += '\n';
    return s;
}

// Selects an object for the lifetime of the guard and deletes it after.
struct Use {
    HDC dc;
    // SelectObject hands back the object it displaces, of the same kind as the new one. A brush
    // guard therefore leaves the pen alone, and tests can select NULL_PEN beside it.
    HGDIOBJ obj, old;
    Use(HDC d, HGDIOBJ o) : dc(d), obj(o), old(SelectObject(d, o)) {}
    ~Use() {
        // The old object goes back first, because GDI does not delete a pen or brush that is still
        // selected into a device context.
        SelectObject(dc, old);
        DeleteObject(obj);
    }
};

} // namespace

TEST(GdiDraw, RectangleExcludesRightAndBottomAndNullPenFillsOneLess) {
    {
        Surface s(8, 6);
        Use brush(s.dc, CreateSolidBrush(GREY));
        // The outline runs over columns 1 to 5 and rows 1 to 4, since right 6 and bottom 5 are
        // left out; the brush gets what is inside it.
        Rectangle(s.dc, 1, 1, 6, 5);
        EXPECT_EQ(s.art(), rows({"........", ".#####..", ".#ggg#..", ".#ggg#..", ".#####..", "........"}));
    }
    {
        Surface s(8, 6);
        Use brush(s.dc, CreateSolidBrush(GREY));
        SelectObject(s.dc, GetStockObject(NULL_PEN));
        // Without a pen the fill ends one pixel earlier on the right and at the bottom: columns 1
        // to 4 and rows 1 to 3. Later tests that fill a whole surface this way therefore pass its
        // width and height plus one.
        Rectangle(s.dc, 1, 1, 6, 5);
        EXPECT_EQ(s.art(), rows({"........", ".gggg...", ".gggg...", ".gggg...", "........", "........"}));
    }
}

TEST(GdiDraw, EllipseBoundsWithAndWithoutPen) {
    // The box has GDI's exclusive right and bottom, while inked is inclusive. Right 20 thus
    // becomes 19 with a pen and 18 without one.
    struct Case {
        RECT box;
        bool pen;
        RECT inked;
    } cases[] = {
        {{2, 3, 20, 15}, true, {2, 3, 19, 14}}, {{2, 3, 20, 15}, false, {2, 3, 18, 13}},
        {{0, 0, 31, 31}, true, {0, 0, 30, 30}}, {{0, 0, 31, 31}, false, {0, 0, 29, 29}},
        {{5, 5, 8, 8}, true, {5, 5, 7, 7}},
    };
    for (const Case &c : cases) {
        Surface s(40, 40);
        Use brush(s.dc, CreateSolidBrush(GREY));
        if (!c.pen) SelectObject(s.dc, GetStockObject(NULL_PEN));
        EXPECT_TRUE(Ellipse(s.dc, c.box.left, c.box.top, c.box.right, c.box.bottom));
        RECT r = s.inked();
        EXPECT_EQ(r.left, c.inked.left) << c.box.left << "," << c.pen;
        EXPECT_EQ(r.top, c.inked.top) << c.box.left << "," << c.pen;
        EXPECT_EQ(r.right, c.inked.right) << c.box.left << "," << c.pen;
        EXPECT_EQ(r.bottom, c.inked.bottom) << c.box.left << "," << c.pen;
        // The centre is filled, and with a pen the shape is the same mirrored
        // left to right and top to bottom.
        EXPECT_EQ(GetPixel(s.dc, (r.left + r.right) / 2, (r.top + r.bottom) / 2), GREY);
        // The pen flag sits in the loop condition, so the cases without a pen skip the mirror
        // check. The mirror of x is left + right - x: with sides 2 and 19, column 2 is compared
        // with column 19.
        for (int y = r.top; c.pen && y <= r.bottom; ++y)
            for (int x = r.left; x <= r.right; ++x) {
                ASSERT_EQ(GetPixel(s.dc, x, y), GetPixel(s.dc, r.left + r.right - x, y)) << x << "," << y;
                ASSERT_EQ(GetPixel(s.dc, x, y), GetPixel(s.dc, x, r.top + r.bottom - y)) << x << "," << y;
            }
    }
}

// A line paints one pixel for each step along its longer axis, counting the start and not the end.
// From (1, 2) to (8, 5) the distances are 7 and 3, so 7 pixels are expected.
TEST(GdiDraw, LineToLeavesItsEndPixelAndConnects) {
    struct Case {
        int x0, y0, x1, y1;
    } cases[] = {
        {1, 1, 9, 1}, {9, 1, 1, 1}, {2, 0, 2, 9}, {0, 0, 9, 9}, {9, 9, 0, 0}, {1, 2, 8, 5}, {3, 9, 5, 0},
    };
    for (const Case &c : cases) {
        Surface s(12, 12);
        MoveToEx(s.dc, c.x0, c.y0, nullptr);
        EXPECT_TRUE(LineTo(s.dc, c.x1, c.y1));
        EXPECT_EQ(GetPixel(s.dc, c.x0, c.y0), BLACK);
        EXPECT_EQ(GetPixel(s.dc, c.x1, c.y1), WHITE);
        int count = 0;
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 12; ++x) count += GetPixel(s.dc, x, y) == BLACK;
        EXPECT_EQ(count, std::max(std::abs(c.x1 - c.x0), std::abs(c.y1 - c.y0)));
        POINT p{};
        // The current position moves to the end point although that pixel was not painted, so a
        // following LineTo starts by painting it and joined lines have no gap.
        GetCurrentPositionEx(s.dc, &p);
        EXPECT_EQ(p.x, c.x1);
        EXPECT_EQ(p.y, c.y1);
    }
}

TEST(GdiDraw, ArcsRunCounterClockwiseUnlessToldOtherwise) {
    // From the rightmost point to the topmost: counter-clockwise that is the
    // upper right quarter only; clockwise the other three.
    for (int dir : {AD_COUNTERCLOCKWISE, AD_CLOCKWISE}) {
        Surface s(21, 21);
        if (dir == AD_CLOCKWISE) {
            // SetArcDirection returns the previous direction, so this also proves that a new
            // device context starts counter-clockwise.
            EXPECT_EQ(SetArcDirection(s.dc, AD_CLOCKWISE), AD_COUNTERCLOCKWISE);
        }
        // The last two points only give directions from the centre: the arc starts where the ray
        // through (20, 10) meets the ellipse and ends at the ray through (10, 0).
        EXPECT_TRUE(Arc(s.dc, 0, 0, 21, 21, 20, 10, 10, 0));
        int quarter[4] = {}; // upper right, upper left, lower left, lower right
        for (int y = 0; y < 21; ++y)
            for (int x = 0; x < 21; ++x) {
                // Pixels on the middle column or row lie between two quarters, and the arc's ends
                // fall there, so they are not counted for either.
                if (GetPixel(s.dc, x, y) != BLACK || x == 10 || y == 10) continue;
                // Rows grow downwards, so y < 10 is the upper half.
                ++quarter[y < 10 ? (x > 10 ? 0 : 1) : (x < 10 ? 2 : 3)];
            }
        if (dir == AD_COUNTERCLOCKWISE) {
            EXPECT_GT(quarter[0], 5);
            EXPECT_EQ(quarter[1] + quarter[2] + quarter[3], 0);
        } else {
            EXPECT_EQ(quarter[0], 0);
            EXPECT_GT(quarter[1], 5);
            EXPECT_GT(quarter[2], 5);
            EXPECT_GT(quarter[3], 5);
        }
    }
    // A pie from the bottom to the right counter-clockwise fills the lower right.
    Surface s(21, 21);
    Use brush(s.dc, CreateSolidBrush(GREY));
    EXPECT_TRUE(Pie(s.dc, 0, 0, 21, 21, 10, 20, 20, 10));
    EXPECT_EQ(GetPixel(s.dc, 15, 15), GREY);
    EXPECT_EQ(GetPixel(s.dc, 5, 5), WHITE);
    EXPECT_EQ(GetPixel(s.dc, 15, 5), WHITE);
    EXPECT_EQ(GetPixel(s.dc, 5, 15), WHITE);
    Surface c(21, 21);
    Use brush2(c.dc, CreateSolidBrush(GREY));
    // The same two points as for the pie, but closed by a straight line between the arc's ends,
    // roughly where x + y is 30. (16, 16) sums to 32 and is filled; (12, 12) sums to 24 and stays
    // white, where a pie would have filled it.
    EXPECT_TRUE(Chord(c.dc, 0, 0, 21, 21, 10, 20, 20, 10));
    EXPECT_EQ(GetPixel(c.dc, 16, 16), GREY);
    EXPECT_EQ(GetPixel(c.dc, 12, 12), WHITE); // the centre side of the chord
}

TEST(GdiDraw, ArcToInAPathGoesOnInTheSameFigure) {
    // The front wall of a flat cylinder, as a 3D pie slice draws it: down
    // from the left end, along the lower rim, up, and back along the upper
    // rim. The arcs end off whole dots; the path stays one figure, so filling
    // it closes nothing across the top face above the upper rim.
    Surface s(60, 40);
    Use brush(s.dc, CreateSolidBrush(GREY));
    const int depth = 8;
    const POINT left{2, 11}, front{40, 20}; // on the upper rim of (2, 2)-(58, 22)
    EXPECT_TRUE(BeginPath(s.dc));
    MoveToEx(s.dc, left.x, left.y, nullptr);
    LineTo(s.dc, left.x, left.y + depth);
    // ArcTo first joins the current position to the start of the arc with a line and afterwards
    // leaves the current position at the arc's end, which keeps the figure connected.
    // Counter-clockwise from the left end leads along the bottom of the ellipse to the front
    // point.
    EXPECT_TRUE(ArcTo(s.dc, 2, 2 + depth, 58, 22 + depth, left.x, left.y + depth, front.x, front.y + depth));
    LineTo(s.dc, front.x, front.y + depth);
    LineTo(s.dc, front.x, front.y);
    // The way back has to run along the bottom of the upper ellipse too. Counter-clockwise from
    // the front point would go round by the right and over the top, putting the top face inside
    // the figure.
    SetArcDirection(s.dc, AD_CLOCKWISE);
    EXPECT_TRUE(ArcTo(s.dc, 2, 2, 58, 22, front.x, front.y, left.x, left.y));
    LineTo(s.dc, left.x, left.y);
    EXPECT_TRUE(EndPath(s.dc));
    SetArcDirection(s.dc, AD_COUNTERCLOCKWISE);
    EXPECT_TRUE(StrokeAndFillPath(s.dc));
    // Nothing more than a dot above the upper rim (centre (29.5, 11.5),
    // half axes 27.5 and 9.5 in dot centres).
    int above = 0;
    // Columns 3 to 56 keep u strictly between -1 and 1, so the square root is defined.
    for (int x = 3; x < 57; ++x) {
        const double u = (x - 29.5) / 27.5;
        // This is the lower half of the upper ellipse, the edge where the wall begins. Near the
        // middle, at x = 29, it lies at about 21, so rows 0 to 19 must be white there; the 1.5
        // leaves room for the outline itself.
        const double rim = 11.5 + 9.5 * std::sqrt(1 - u * u);
        for (int y = 0; y < rim - 1.5; ++y) above += GetPixel(s.dc, x, y) != WHITE;
    }
    EXPECT_EQ(above, 0) << s.art();
    // At column 20 the upper rim lies at about row 20 and the lower rim 8 further down, so row 25
    // is well inside the wall.
    EXPECT_EQ(GetPixel(s.dc, 20, 25), GREY) << s.art(); // the wall itself
}

TEST(GdiDraw, PolygonFillsAlternate) {
    // A five-pointed star drawn in one stroke: its centre is crossed twice.
    Surface s(41, 41);
    // No fill mode is set, so the context's default, ALTERNATE, applies: a point is inside when a
    // ray from it crosses the outline an odd number of times. The star's centre has an even count
    // and stays white, while the tips have an odd one.
    Use brush(s.dc, CreateSolidBrush(GREY));
    SelectObject(s.dc, GetStockObject(NULL_PEN));
    const POINT star[5] = {{20, 0}, {32, 38}, {0, 14}, {40, 14}, {8, 38}};
    EXPECT_TRUE(Polygon(s.dc, star, 5));
    EXPECT_EQ(GetPixel(s.dc, 20, 22), WHITE);
    EXPECT_EQ(GetPixel(s.dc, 20, 6), GREY);
    EXPECT_EQ(GetPixel(s.dc, 5, 15), GREY);
    // A square's own edges: left and top in, right and bottom out.
    Surface q(6, 6);
    Use brush2(q.dc, CreateSolidBrush(GREY));
    SelectObject(q.dc, GetStockObject(NULL_PEN));
    // Polygon takes the corners as they are, so this square fills columns and rows 1 to 3.
    // Rectangle with a null pen would stop one pixel sooner for the same corners.
    const POINT square[4] = {{1, 1}, {4, 1}, {4, 4}, {1, 4}};
    Polygon(q.dc, square, 4);
    EXPECT_EQ(q.art(), rows({"......", ".ggg..", ".ggg..", ".ggg..", "......", "......"}));
}

// The vertical line sits at column 4 of a cell 8 pixels wide, shifted by the brush origin. Origin
// 2 gives columns 6 and 14; origin 5 gives 9 and, one cell back, 1. In opaque mode the pixels
// between the lines take the background colour, while in transparent mode they keep the surface's
// white.
TEST(GdiDraw, HatchFollowsBrushOriginAndBackgroundMode) {
    struct Case {
        int originX;
        int mode;
        COLORREF bk;
        const char *row;
    } cases[] = {
        {0, TRANSPARENT, RED, "....#.......#..."},
        {2, TRANSPARENT, RED, "......#.......#."},
        {0, OPAQUE, RED, "rrrr#rrrrrrr#rrr"},
        {5, OPAQUE, RED, "r#rrrrrrr#rrrrrr"},
    };
    for (const Case &c : cases) {
        Surface s(16, 2);
        SetBkMode(s.dc, c.mode);
        SetBkColor(s.dc, c.bk);
        // Set before the brush is selected, because GDI assigns the origin to the next brush that
        // is selected into the context.
        SetBrushOrgEx(s.dc, c.originX, 0, nullptr);
        Use brush(s.dc, CreateHatchBrush(HS_VERTICAL, BLACK));
        SelectObject(s.dc, GetStockObject(NULL_PEN));
        // With a null pen the fill is one pixel short on both axes, so 17 by 3 covers the 16 by 2
        // surface.
        Rectangle(s.dc, 0, 0, 17, 3);
        EXPECT_EQ(s.art(), rows({c.row, c.row})) << c.originX << " " << c.mode;
    }
}

TEST(GdiDraw, StyledPenGapsTakeTheBackgroundInOpaqueMode) {
    for (int mode : {OPAQUE, TRANSPARENT}) {
        Surface s(12, 1);
        SetBkMode(s.dc, mode);
        SetBkColor(s.dc, RED);
        Use pen(s.dc, CreatePen(PS_DOT, 0, BLACK));
        MoveToEx(s.dc, 0, 0, nullptr);
        // The end pixel is left out, so ending at 12 paints columns 0 to 11: two full periods of
        // three pixels on and three off.
        LineTo(s.dc, 12, 0);
        EXPECT_EQ(s.art(), mode == OPAQUE ? "###rrr###rrr\n" : "###...###...\n");
    }
}

// Width 5 centred on row 8 covers rows 6 to 10. A flat cap stops at the line's ends, while a
// square cap adds half the width, 2.5, on each side: 10 - 2.5 is 7.5 and 20 + 2.5 is 22.5, hence
// about 8 and 22. The ends are allowed one pixel either way, the thickness none.
TEST(GdiDraw, GeometricPensHaveTheirWidthAndCaps) {
    struct Case {
        DWORD cap;
        LONG left, right;
    } cases[] = {
        {PS_ENDCAP_FLAT, 10, 19},
        {PS_ENDCAP_SQUARE, 8, 22},
    };
    for (const Case &c : cases) {
        Surface s(32, 16);
        LOGBRUSH lb{BS_SOLID, BLACK, 0};
        Use pen(s.dc, ExtCreatePen(PS_GEOMETRIC | PS_SOLID | c.cap | PS_JOIN_MITER, 5, &lb, 0, nullptr));
        MoveToEx(s.dc, 10, 8, nullptr);
        LineTo(s.dc, 20, 8);
        RECT r = s.inked();
        EXPECT_EQ(r.top, 6);
        EXPECT_EQ(r.bottom, 10);
        EXPECT_NEAR(r.left, c.left, 1);
        EXPECT_NEAR(r.right, c.right, 1);
    }
}

TEST(GdiDraw, MonochromePatternBrushTakesTheDcColours) {
    // An 8x8 pattern: 0 bits take the text colour, 1 bits the background,
    // anchored at the brush origin.
    const uint8_t rows8[16] = {0x0F, 0, 0x0F, 0, 0x0F, 0, 0x0F, 0, 0x0F, 0, 0x0F, 0, 0x0F, 0, 0x0F, 0};
    HBITMAP pattern = CreateBitmap(8, 8, 1, 1, rows8);
    for (int origin : {0, 2}) {
        Surface s(12, 1);
        SetTextColor(s.dc, RED);
        SetBkColor(s.dc, GREY);
        SetBrushOrgEx(s.dc, origin, 0, nullptr);
        // The brush can be deleted without affecting the bitmap, so one pattern serves both rounds
        // and is deleted once, after the loop.
        Use brush(s.dc, CreatePatternBrush(pattern));
        SelectObject(s.dc, GetStockObject(NULL_PEN));
        Rectangle(s.dc, 0, 0, 13, 2);
        // With origin 2, columns 0 and 1 show the last two columns of the preceding cell, both
        // background, before the pattern starts again at column 2.
        EXPECT_EQ(s.art(), origin == 0 ? "rrrrggggrrrr\n" : "ggrrrrggggrr\n");
    }
    DeleteObject(pattern);
}

TEST(GdiDraw, FarCoordinatesStayOnTheSurface) {
    Surface s(6, 4);
    Use brush(s.dc, CreateSolidBrush(GREY));
    SelectObject(s.dc, GetStockObject(NULL_PEN));
    // The width here is 4000000000, more than a 32-bit int holds, so right minus left in plain int
    // arithmetic would overflow. The picture must still be a full fill.
    EXPECT_TRUE(Rectangle(s.dc, -2000000000, -2000000000, 2000000000, 2000000000));
    EXPECT_EQ(s.art(), rows({"gggggg", "gggggg", "gggggg", "gggggg"}));
    SelectObject(s.dc, GetStockObject(BLACK_PEN));
    MoveToEx(s.dc, -2000000000, 1, nullptr);
    EXPECT_TRUE(LineTo(s.dc, 2000000000, 1));
    EXPECT_EQ(s.art(), rows({"gggggg", "######", "gggggg", "gggggg"}));
    // From here on only the return values count; these shapes have to be accepted, and their
    // pixels are not compared.
    EXPECT_TRUE(Ellipse(s.dc, -2000000000, -2000000000, 2000000000, 2000000000));
    const POINT far[3] = {{-2000000000, -5}, {2000000000, -5}, {0, 2000000000}};
    EXPECT_TRUE(Polygon(s.dc, far, 3));
    // INT32_MIN as a corner size is the hardest value to take the absolute size of, since its
    // positive counterpart does not fit in 32 bits.
    EXPECT_TRUE(RoundRect(s.dc, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN));
    EXPECT_TRUE(Pie(s.dc, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, INT32_MAX, 0, 0, INT32_MIN));
}

TEST(GdiDraw, PolyBezierTakesOnlyThreeNPlusOnePoints) {
    Surface s(20, 20);
    const POINT pts[7] = {{0, 0}, {5, 10}, {10, 10}, {15, 0}, {16, 5}, {17, 10}, {19, 19}};
    // The first curve takes four points, and each further one takes three, starting where the last
    // ended: 4 and 7 are valid. One point also fits 3n + 1, but with no curve to draw it is
    // refused.
    for (DWORD n : {0u, 1u, 2u, 3u, 5u, 6u}) EXPECT_FALSE(PolyBezier(s.dc, pts, n)) << n;
    // The refused calls must not have painted part of a curve before failing.
    EXPECT_EQ(s.inked().right, -1);
    EXPECT_TRUE(PolyBezier(s.dc, pts, 4));
    EXPECT_TRUE(PolyBezier(s.dc, pts, 7));
    EXPECT_EQ(GetPixel(s.dc, 0, 0), BLACK);
    // PolyBezierTo takes its first point from the current position, so its count must be a
    // multiple of three. Three points from pts + 1 make one curve that ends at pts[3], which is
    // why the position's x becomes 15.
    EXPECT_FALSE(PolyBezierTo(s.dc, pts, 4));
    EXPECT_TRUE(PolyBezierTo(s.dc, pts + 1, 3));
    POINT p{};
    GetCurrentPositionEx(s.dc, &p);
    EXPECT_EQ(p.x, 15);
}

TEST(GdiDraw, ClipRegionLimitsDrawing) {
    Surface s(8, 4);
    // A region leaves out its right and bottom edge as well, so columns 2 to 4 and rows 0 to 2 can
    // be painted.
    HRGN rgn = CreateRectRgn(2, 0, 5, 3);
    EXPECT_EQ(SelectClipRgn(s.dc, rgn), SIMPLEREGION);
    DeleteObject(rgn); // the DC keeps its own copy
    Use brush(s.dc, CreateSolidBrush(GREY));
    SelectObject(s.dc, GetStockObject(NULL_PEN));
    Rectangle(s.dc, 0, 0, 9, 5);
    MoveToEx(s.dc, 0, 3, nullptr);
    LineTo(s.dc, 8, 3);
    // Needed before art(): with the clip in place, pixels outside it would read as CLR_INVALID and
    // show as '?'.
    SelectClipRgn(s.dc, nullptr); // GetPixel answers inside the clip only
    EXPECT_EQ(s.art(), rows({"..ggg...", "..ggg...", "..ggg...", "........"}));
    Rectangle(s.dc, 0, 3, 9, 5);
    EXPECT_EQ(s.art(), rows({"..ggg...", "..ggg...", "..ggg...", "gggggggg"}));
}

TEST(GdiDraw, PathsPaintOnlyWhenAsked) {
    Surface s(8, 6);
    Use brush(s.dc, CreateSolidBrush(GREY));
    // Without a finished path in the context there is nothing to paint, and the call reports
    // failure.
    EXPECT_FALSE(StrokeAndFillPath(s.dc));
    EXPECT_TRUE(BeginPath(s.dc));
    MoveToEx(s.dc, 1, 1, nullptr);
    LineTo(s.dc, 6, 1);
    LineTo(s.dc, 6, 4);
    // The figure is left open on its left side. StrokeAndFillPath closes it, so column 1 is
    // outlined too. Unlike Rectangle's corners, the points at x = 6 and y = 4 lie on the painted
    // outline.
    LineTo(s.dc, 1, 4);
    EXPECT_TRUE(EndPath(s.dc));
    // Between BeginPath and EndPath the lines are only recorded, so the surface must still be
    // white.
    EXPECT_EQ(s.inked().right, -1);
    EXPECT_TRUE(StrokeAndFillPath(s.dc));
    EXPECT_EQ(s.art(), rows({"........", ".######.", ".#gggg#.", ".#gggg#.", ".######.", "........"}));
    EXPECT_FALSE(StrokeAndFillPath(s.dc)); // the path is used up
}

TEST(GdiDraw, MonochromeBitmapsAndRop2) {
    Surface m(8, 2, false);
    Use brush(m.dc, CreateSolidBrush(RGB(40, 40, 40))); // nearest is black
    SelectObject(m.dc, GetStockObject(NULL_PEN));
    // With the null pen, columns 2 to 5 and both rows are filled, in solid black instead of a
    // dither of the dark grey.
    Rectangle(m.dc, 2, 0, 7, 3);
    EXPECT_EQ(m.art(), rows({"..####..", "..####.."}));
    // XOR twice gives back what was there.
    Surface s(6, 1);
    SetROP2(s.dc, R2_XORPEN);
    // White XOR RGB(0, 255, 255) leaves RGB(255, 0, 0), so the first pass shows red and the second
    // brings white back.
    Use pen(s.dc, CreatePen(PS_SOLID, 0, RGB(0, 255, 255)));
    MoveToEx(s.dc, 0, 0, nullptr);
    LineTo(s.dc, 3, 0);
    EXPECT_EQ(s.art(), "rrr...\n");
    MoveToEx(s.dc, 0, 0, nullptr);
    LineTo(s.dc, 3, 0);
    EXPECT_EQ(s.art(), "......\n");
}

namespace {

// A colour bitmap of one row set from colours.
void setRow(HDC dc, int y, std::initializer_list<COLORREF> colours) {
    int x = 0;
    for (COLORREF c : colours) SetPixel(dc, x++, y, c);
}

} // namespace

// The operation works on each channel's bits. For SRCAND, F0 & 3C is 30, 0F & FF is 0F and 33 & 55
// is 11. BLACKNESS and WHITENESS ignore both source and destination, and PATCOPY takes the colour
// of the destination's selected brush.
TEST(GdiBlit, RasterOperationsAreBitwise) {
    struct Case {
        DWORD rop;
        COLORREF dest, src, expect;
    } cases[] = {
        {SRCCOPY, RGB(0xF0, 0x0F, 0x33), RGB(0x0F, 0xFF, 0x55), RGB(0x0F, 0xFF, 0x55)},
        {SRCAND, RGB(0xF0, 0x0F, 0x33), RGB(0x3C, 0xFF, 0x55), RGB(0x30, 0x0F, 0x11)},
        {SRCPAINT, RGB(0xF0, 0x0F, 0x33), RGB(0x0F, 0x10, 0x55), RGB(0xFF, 0x1F, 0x77)},
        {SRCINVERT, RGB(0xF0, 0x0F, 0x33), RGB(0xFF, 0x0F, 0x03), RGB(0x0F, 0x00, 0x30)},
        {BLACKNESS, RGB(0xF0, 0x0F, 0x33), RGB(1, 2, 3), RGB(0, 0, 0)},
        {WHITENESS, RGB(0xF0, 0x0F, 0x33), RGB(1, 2, 3), RGB(255, 255, 255)},
        {PATCOPY, RGB(0xF0, 0x0F, 0x33), RGB(1, 2, 3), RGB(0x12, 0x34, 0x56)},
    };
    for (const Case &c : cases) {
        Surface d(2, 1), s(2, 1);
        setRow(d.dc, 0, {c.dest, c.dest});
        setRow(s.dc, 0, {c.src, c.src});
        Use brush(d.dc, CreateSolidBrush(RGB(0x12, 0x34, 0x56)));
        // Only the right pixel of the pair is the target; the left one must keep its colour, which
        // shows that the blit stays within its rectangle.
        EXPECT_TRUE(BitBlt(d.dc, 1, 0, 1, 1, s.dc, 0, 0, c.rop));
        EXPECT_EQ(GetPixel(d.dc, 1, 0), c.expect) << std::hex << c.rop;
        EXPECT_EQ(GetPixel(d.dc, 0, 0), c.dest);
    }
}

TEST(GdiBlit, MonochromeConversionsBothWays) {
    // Colour to mono: the source's background colour becomes white, all else black.
    Surface colour(4, 1), mono(4, 1, false);
    setRow(colour.dc, 0, {RED, WHITE, BLACK, RED});
    // The background colour that decides which pixels become white is the one of the source
    // context, so it is set on colour.dc and not on mono.dc.
    SetBkColor(colour.dc, RED);
    BitBlt(mono.dc, 0, 0, 4, 1, colour.dc, 0, 0, SRCCOPY);
    EXPECT_EQ(mono.art(), ".##.\n");
    // Mono to colour: 0 bits take the destination's text colour, 1 bits its background.
    Surface out(4, 1);
    SetTextColor(out.dc, GREY);
    SetBkColor(out.dc, RED);
    // The mono row now holds the bits 1, 0, 0, 1, so the outer pixels take the red background and
    // the inner ones the grey text colour.
    BitBlt(out.dc, 0, 0, 4, 1, mono.dc, 0, 0, SRCCOPY);
    EXPECT_EQ(out.art(), "rggr\n");
}

namespace {

// The colour table directly follows the header, the layout of BITMAPINFO with room for the 256
// entries of an 8-bit picture, so a pointer to this struct can be cast to BITMAPINFO *. Everything
// starts at zero.
struct DibInfo {
    BITMAPINFOHEADER h{};
    RGBQUAD colours[256]{};
};

// A negative h describes a picture stored top row first, a positive one bottom row first.
// biSizeImage stays 0, which is allowed for BI_RGB; compressed pictures need it set by the caller.
DibInfo dibInfo(int w, int h, int bits, DWORD compression = BI_RGB) {
    DibInfo i;
    i.h.biSize = sizeof(BITMAPINFOHEADER);
    i.h.biWidth = w;
    i.h.biHeight = h;
    i.h.biPlanes = 1;
    i.h.biBitCount = static_cast<WORD>(bits);
    i.h.biCompression = compression;
    return i;
}

} // namespace

TEST(GdiBlit, StretchDibitsBlackOnWhiteAndHalftone) {
    // One row 24-bit: black, white, white, white.
    DibInfo info = dibInfo(4, 1, 24);
    // Four pixels of three bytes make 12, already a multiple of 4, so the row needs no padding.
    uint8_t row[12] = {0, 0, 0, 255, 255, 255, 255, 255, 255, 255, 255, 255};
    {
        Surface s(2, 1);
        EXPECT_EQ(StretchDIBits(s.dc, 0, 0, 2, 1, 0, 0, 4, 1, row, reinterpret_cast<BITMAPINFO *>(&info),
                                DIB_RGB_COLORS, SRCCOPY),
                  1);
        // The default stretch mode combines the dropped pixels with AND: black and white give
        // black, white and white stay white.
        EXPECT_EQ(s.art(), "#.\n"); // shrinking keeps the black pixel
    }
    {
        Surface s(8, 1);
        StretchDIBits(s.dc, 0, 0, 8, 1, 0, 0, 4, 1, row, reinterpret_cast<BITMAPINFO *>(&info), DIB_RGB_COLORS,
                      SRCCOPY);
        EXPECT_EQ(s.art(), "##......\n"); // enlarging repeats
    }
    {
        Surface s(2, 1);
        SetStretchBltMode(s.dc, HALFTONE);
        StretchDIBits(s.dc, 0, 0, 2, 1, 0, 0, 4, 1, row, reinterpret_cast<BITMAPINFO *>(&info), DIB_RGB_COLORS,
                      SRCCOPY);
        // HALFTONE averages instead: 0 and 255 give 127.5, expected as 128, while the two white
        // pixels on the right stay white.
        EXPECT_EQ(GetPixel(s.dc, 0, 0), RGB(128, 128, 128));
        EXPECT_EQ(GetPixel(s.dc, 1, 0), WHITE);
    }
}

TEST(GdiBlit, StretchDibitsSourceFormats) {
    // Every format describes the same 4x2 picture: top row black, grey, red,
    // white; bottom row white, red, grey, black.
    const COLORREF top[4] = {BLACK, GREY, RED, WHITE};
    const COLORREF bottom[4] = {WHITE, RED, GREY, BLACK};
    const std::string expect = rows({"#gr.", ".rg#"});
    const std::string flipped = rows({".rg#", "#gr."});
    // Gives the position of a colour in the table that palette() writes, so the order in both
    // lambdas has to stay the same.
    auto index = [](COLORREF c) { return c == BLACK ? 0 : c == GREY ? 1 : c == RED ? 2 : 3; };
    auto palette = [](DibInfo &i, int n) {
        const COLORREF cs[4] = {BLACK, GREY, RED, WHITE};
        for (int k = 0; k < 4 && k < n; ++k)
            i.colours[k] = RGBQUAD{GetBValue(cs[k]), GetGValue(cs[k]), GetRValue(cs[k]), 0};
        // Says that the table has only n entries, fewer than the 16 or 256 that the bit depth
        // would otherwise imply.
        i.h.biClrUsed = static_cast<DWORD>(n);
    };
    struct Picture {
        std::string what;
        DibInfo info;
        std::vector<uint8_t> bits;
    };
    std::vector<Picture> pictures;
    for (bool topDown : {false, true}) {
        // first is the row that comes first in memory, which is the bottom row unless the picture
        // is stored top-down.
        const COLORREF *first = topDown ? top : bottom, *second = topDown ? bottom : top;
        const int h = topDown ? -2 : 2;
        for (int bits : {4, 8, 16, 24, 32}) {
            Picture p{std::to_string(bits) + (topDown ? " top-down" : " bottom-up"), dibInfo(4, h, bits), {}};
            if (bits <= 8) palette(p.info, 4);
            // Rows are padded to whole groups of 32 bits. At 4 bits per pixel, 16 bits round up to
            // 4 bytes; at 24 bits per pixel, 96 bits are exactly 12 bytes.
            const size_t stride = (4 * static_cast<size_t>(bits) + 31) / 32 * 4;
            p.bits.assign(stride * 2, 0);
            for (int r = 0; r < 2; ++r)
                for (int x = 0; x < 4; ++x) {
                    const COLORREF c = (r == 0 ? first : second)[x];
                    uint8_t *px = p.bits.data() + stride * r;
                    // Two pixels share a byte, the left one in the high four bits. The OR relies
                    // on the buffer having been filled with zeros.
                    if (bits == 4) px[x / 2] |= static_cast<uint8_t>(index(c) << (x % 2 ? 0 : 4));
                    else if (bits == 8) px[x] = static_cast<uint8_t>(index(c));
                    else if (bits == 16) {
                        // An uncompressed 16-bit pixel has five bits per channel with red on top.
                        // Grey 128 becomes 16 in each channel, and the lost low bits are what
                        // art()'s tolerance is for.
                        const uint16_t v = static_cast<uint16_t>(
                            ((GetRValue(c) >> 3) << 10) | ((GetGValue(c) >> 3) << 5) | (GetBValue(c) >> 3));
                        std::memcpy(px + 2 * x, &v, 2);
                    } else {
                        // Stored as blue, green, red; at 32 bits the fourth byte keeps its zero.
                        uint8_t *q = px + x * (bits / 8);
                        q[0] = GetBValue(c);
                        q[1] = GetGValue(c);
                        q[2] = GetRValue(c);
                    }
                }
            pictures.push_back(std::move(p));
        }
    }
    // RLE8 and RLE4, bottom row first: runs and absolute runs.
    {
        // The pairs 1,3 1,2 1,1 1,0 are runs of one pixel and give the bottom row. 0,0 ends the
        // row, 0,4 announces four literal pixels 0 1 2 3 for the top row, and 0,1 ends the
        // picture.
        Picture p{"rle8", dibInfo(4, 2, 8, BI_RLE8), {1, 3, 1, 2, 1, 1, 1, 0, 0, 0, 0, 4, 0, 1, 2, 3, 0, 1}};
        palette(p.info, 4);
        p.info.h.biSizeImage = static_cast<DWORD>(p.bits.size());
        pictures.push_back(p);
        // A run alternates between the two halves of its byte, so 2,0x32 gives the pixels 3 and 2.
        // The four literal pixels take two bytes, an even number, so no filler byte follows them.
        Picture q{"rle4", dibInfo(4, 2, 4, BI_RLE4), {2, 0x32, 2, 0x10, 0, 0, 0, 4, 0x01, 0x23, 0, 1}};
        palette(q.info, 4);
        q.info.h.biSizeImage = static_cast<DWORD>(q.bits.size());
        pictures.push_back(q);
    }
    for (Picture &p : pictures) {
        Surface s(4, 2);
        EXPECT_EQ(StretchDIBits(s.dc, 0, 0, 4, 2, 0, 0, 4, 2, p.bits.data(),
                                reinterpret_cast<BITMAPINFO *>(&p.info), DIB_RGB_COLORS, SRCCOPY),
                  2)
            << p.what;
        EXPECT_EQ(s.art(), expect) << p.what;
        Surface m(4, 2);
        // Starting at row 2 with height -2 covers the same two rows from the bottom up, so the
        // picture comes out mirrored top to bottom.
        StretchDIBits(m.dc, 0, 2, 4, -2, 0, 0, 4, 2, p.bits.data(), reinterpret_cast<BITMAPINFO *>(&p.info),
                      DIB_RGB_COLORS, SRCCOPY);
        EXPECT_EQ(m.art(), flipped) << p.what << " mirrored";
    }
    // One bit per pixel with its own colour table.
    DibInfo one = dibInfo(4, 1, 1);
    one.colours[0] = RGBQUAD{0, 0, 255, 0};
    one.colours[1] = RGBQUAD{128, 128, 128, 0};
    // 0x60 begins with the bits 0110, the leftmost pixel first: red, grey, grey, red. The other
    // three bytes pad the row to 32 bits.
    uint8_t bits1[4] = {0x60, 0, 0, 0};
    Surface s(4, 1);
    StretchDIBits(s.dc, 0, 0, 4, 1, 0, 0, 4, 1, bits1, reinterpret_cast<BITMAPINFO *>(&one), DIB_RGB_COLORS,
                  SRCCOPY);
    EXPECT_EQ(s.art(), "rggr\n");
}

TEST(GdiBlit, RleDataThatEndsEarlyOrRunsWideIsContained) {
    DibInfo info = dibInfo(4, 2, 8, BI_RLE8);
    info.colours[1] = RGBQUAD{0, 0, 0, 0};
    info.h.biClrUsed = 2;
    // A run far wider than the picture, a delta beyond it, and data cut short.
    std::vector<uint8_t> bits = {255, 1, 0, 2, 200, 200, 0, 5, 1};
    info.h.biSizeImage = static_cast<DWORD>(bits.size());
    Surface s(4, 2);
    StretchDIBits(s.dc, 0, 0, 4, 2, 0, 0, 4, 2, bits.data(), reinterpret_cast<BITMAPINFO *>(&info),
                  DIB_RGB_COLORS, SRCCOPY);
    // The long run fills the bottom row and must not spill into the next. Entry 0 of the table is
    // black as well, so a white top row shows that pixels the data never reaches keep what the
    // surface had and do not take colour 0.
    EXPECT_EQ(s.art(), rows({"....", "####"}));
    info.h.biSizeImage = 0; // compressed data must say how long it is
    EXPECT_EQ(StretchDIBits(s.dc, 0, 0, 4, 2, 0, 0, 4, 2, bits.data(), reinterpret_cast<BITMAPINFO *>(&info),
                            DIB_RGB_COLORS, SRCCOPY),
              0);
}

TEST(GdiBlit, PlgBltRotatesOntoTheParallelogram) {
    // Source 3x2: row 0 black grey red, row 1 red grey black.
    Surface src(3, 2);
    setRow(src.dc, 0, {BLACK, GREY, RED});
    setRow(src.dc, 1, {RED, GREY, BLACK});
    // A quarter turn clockwise: the source's x runs down, its y runs left.
    const POINT pts[3] = {{5, 1}, {5, 4}, {3, 1}};
    Surface d(6, 5);
    EXPECT_TRUE(PlgBlt(d.dc, pts, src.dc, 0, 0, 3, 2, nullptr, 0, 0));
    EXPECT_EQ(d.art(), rows({"......", "...r#.", "...gg.", "...#r.", "......"}));
    // With a mask only its 1 bits are copied.
    const uint8_t maskRows[4] = {0xA0, 0, 0x40, 0}; // rows of 16 bits: 101, 010
    HBITMAP mask = CreateBitmap(3, 2, 1, 1, maskRows);
    Surface m(6, 5);
    EXPECT_TRUE(PlgBlt(m.dc, pts, src.dc, 0, 0, 3, 2, mask, 0, 0));
    // The mask is read in source coordinates and turns with the picture: 101 keeps black and red
    // of source row 0, and 010 keeps the grey of source row 1.
    EXPECT_EQ(m.art(), rows({"......", "....#.", "...g..", "....r.", "......"}));
    DeleteObject(mask);
}

TEST(GdiBlit, FarPositionsDrawNothingAndNeverWrap) {
    Surface d(4, 4), s(4, 4);
    // With a size of 4 these positions sit at the limits of int: INT32_MAX - 3 plus 4 is
    // 2147483648, one more than fits. A sum that wrapped could land back on the surface.
    const int far[] = {INT32_MAX, INT32_MAX - 3, INT32_MIN, INT32_MIN + 1};
    DibInfo info = dibInfo(1, 1, 24);
    uint8_t px[4] = {0, 0, 0, 0};
    for (int v : far) {
        // BLACKNESS needs no source, so any part of the target that ended up on the surface would
        // show as black.
        EXPECT_TRUE(BitBlt(d.dc, v, 0, 4, 4, s.dc, 0, 0, BLACKNESS));
        EXPECT_TRUE(BitBlt(d.dc, 0, 0, 4, 4, s.dc, v, v, SRCCOPY));
        StretchBlt(d.dc, 0, v, 4, 4, s.dc, 0, 0, 1, 1, SRCCOPY);
        StretchDIBits(d.dc, v, 0, 2, 2, 0, v, 1, 1, px, reinterpret_cast<BITMAPINFO *>(&info), DIB_RGB_COLORS,
                      SRCCOPY);
        // Here the source height is the extreme value, while the target lies on the surface.
        StretchDIBits(d.dc, 0, 0, 2, 2, 0, 0, 1, v, px, reinterpret_cast<BITMAPINFO *>(&info), DIB_RGB_COLORS,
                      SRCCOPY);
        const POINT pts[3] = {{v, 0}, {0, v}, {v, v}};
        PlgBlt(d.dc, pts, s.dc, 0, 0, 4, 4, nullptr, 0, 0);
        const POINT near[3] = {{0, 0}, {4, 0}, {0, 4}};
        PlgBlt(d.dc, near, s.dc, v, v, 4, 4, nullptr, 0, 0);
    }
    // Apart from BitBlt, the calls in the loop have no checked result; for them this picture is
    // the test.
    EXPECT_EQ(d.art(), rows({"....", "....", "....", "...."}));
}

// Shaded triangles reaching far off the surface or its clip: every pixel
// well inside the triangle and the clip takes the colour the corners give
// it (by barycentric weights, as an outside oracle), every pixel well
// outside either stays white, whatever the size of the triangle.
TEST(GdiBlit, ShadedTrianglesPaintOnlyTheirPartOnTheSurface) {
    // The corners are doubles so that the expected colours can be computed without overflow:
    // products of coordinates around 100000 reach 10^10, beyond 32 bits but exact in a double.
    struct Corner {
        double x, y;
        COLORREF colour;
    };
    struct Case {
        const char *what;
        Corner corners[3];
        RECT clip; // empty: none
    };
    constexpr int SIDE = 100;
    const Case cases[] = {
        {"within the surface",
         {{10, 10, RGB(255, 0, 0)}, {90, 20, RGB(0, 255, 0)}, {30, 90, RGB(0, 0, 255)}},
         {}},
        {"a corner 2^27 below",
         {{220, 200, RGB(255, 0, 0)}, {0, 0, RGB(0, 255, 0)}, {-6, 134217727, RGB(0, 0, 255)}},
         {}},
        {"corners far on every side",
         {{-100000, -100000, RGB(255, 0, 0)}, {100000, -50, RGB(0, 255, 0)}, {50, 100000, RGB(0, 0, 255)}},
         {}},
        {"far, under a clip",
         {{-100000, -100000, RGB(255, 0, 0)}, {100000, -50, RGB(0, 255, 0)}, {50, 100000, RGB(0, 0, 255)}},
         {20, 30, 70, 60}},
        {"wholly off the surface", {{200, 200, RGB(255, 0, 0)}, {300, 200, RGB(0, 255, 0)}, {200, 300, 0}}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Surface s(SIDE, SIDE);
        // A clip left as {} has right equal to left and counts as none.
        const bool clipped = c.clip.right > c.clip.left;
        if (clipped) {
            HRGN rgn = CreateRectRgn(c.clip.left, c.clip.top, c.clip.right, c.clip.bottom);
            SelectClipRgn(s.dc, rgn);
            DeleteObject(rgn);
        }
        TRIVERTEX v[3];
        for (int k = 0; k < 3; ++k) {
            const COLORREF k3 = c.corners[k].colour;
            // GradientFill takes 16-bit channels, so the 8-bit value goes into the high byte: 255
            // becomes 0xFF00.
            v[k] = {static_cast<LONG>(c.corners[k].x),        static_cast<LONG>(c.corners[k].y),
                    static_cast<COLOR16>(GetRValue(k3) << 8), static_cast<COLOR16>(GetGValue(k3) << 8),
                    static_cast<COLOR16>(GetBValue(k3) << 8), 0};
        }
        const GRADIENT_TRIANGLE mesh{0, 1, 2};
        ASSERT_TRUE(GradientFill(s.dc, v, 3, &mesh, 1, GRADIENT_FILL_TRIANGLE));
        // The clip has to go before the pixels are read, since outside it GetPixel would return
        // CLR_INVALID and not the white that is expected there.
        SelectClipRgn(s.dc, nullptr);
        const Corner &a = c.corners[0], &b = c.corners[1], &d = c.corners[2];
        // Twice the area, with a sign that depends on the order of the corners. Dividing by it
        // makes the weights positive inside for either order. The first case gives 80 * 80 - 20 *
        // 10 = 6200.
        const double area = (b.x - a.x) * (d.y - a.y) - (d.x - a.x) * (b.y - a.y);
        int painted = 0;
        // Every third pixel in each direction is sampled, 34 by 34 for each case.
        for (int y = 0; y < SIDE; y += 3)
            for (int x = 0; x < SIDE; x += 3) {
                // The weights are taken at the pixel's centre, half a pixel in from its corner.
                const double px = x + 0.5, py = y + 0.5;
                // Barycentric weights, and each one's distance to its edge.
                const double w[3] = {((b.x - px) * (d.y - py) - (d.x - px) * (b.y - py)) / area,
                                     ((d.x - px) * (a.y - py) - (a.x - px) * (d.y - py)) / area,
                                     ((a.x - px) * (b.y - py) - (b.x - px) * (a.y - py)) / area};
                // The edge facing each corner: the weight of a corner is 0 on that edge and 1 at
                // the corner.
                const Corner *opposite[3][2] = {{&b, &d}, {&d, &a}, {&a, &b}};
                double nearest = 1e300;
                for (int k = 0; k < 3; ++k) {
                    const double len = std::hypot(opposite[k][1]->x - opposite[k][0]->x,
                                                  opposite[k][1]->y - opposite[k][0]->y);
                    // Twice the area divided by an edge's length is the triangle's height over
                    // that edge, and the weight is the fraction of that height. The product is
                    // therefore a distance in pixels, negative beyond the edge, and the smallest
                    // of the three decides whether the pixel is inside.
                    nearest = std::min(nearest, w[k] * std::abs(area) / len);
                }
                // Two pixels inside the clip and one outside it are left unjudged. For a clip from
                // 20 to 70, columns 22 to 67 count as inside, and those below 19 or from 71 on as
                // outside.
                const bool inClip = !clipped || (x >= c.clip.left + 2 && x < c.clip.right - 2 &&
                                                 y >= c.clip.top + 2 && y < c.clip.bottom - 2);
                const bool outClip = clipped && (x < c.clip.left - 1 || x >= c.clip.right + 1 ||
                                                 y < c.clip.top - 1 || y >= c.clip.bottom + 1);
                const COLORREF got = GetPixel(s.dc, x, y);
                // Pixels within two of an edge match neither branch, so the exact rounding of the
                // edges is not tested.
                if (nearest > 2 && inClip) {
                    double want[3] = {0, 0, 0};
                    for (int k = 0; k < 3; ++k) {
                        const COLORREF ck = c.corners[k].colour;
                        want[0] += w[k] * GetRValue(ck);
                        want[1] += w[k] * GetGValue(ck);
                        want[2] += w[k] * GetBValue(ck);
                    }
                    EXPECT_NEAR(GetRValue(got), want[0], 6) << x << "," << y;
                    EXPECT_NEAR(GetGValue(got), want[1], 6) << x << "," << y;
                    EXPECT_NEAR(GetBValue(got), want[2], 6) << x << "," << y;
                    ++painted;
                } else if (nearest < -2 || outClip) {
                    EXPECT_EQ(got, WHITE) << x << "," << y;
                }
            }
        // Selects cases by their first corner's x: those starting at 10 or -100000 must have had
        // more than 20 interior pixels compared, so that they cannot pass without testing a
        // colour.
        if (c.corners[0].x < SIDE) {
            EXPECT_GT(painted, 20);
        }
    }
}
