// The free-drawing shapes on a PNG page and a PDF page: every shape at its
// box (pixels, against the lengths given in 0.01 mm), rounded corners per
// corner bit, arcs, pies and chords from their radials, polygons open and
// closed, straight and smoothed, the PDF content operators, the point text
// and the Bezier chains, the edge cases as results, and the printer copy
// and direct printing.
#include <cmath>
#include <cstring>
#include <numbers>

#include "draw/device_layer.h"
#include "draw/polygon_points.h"
#include "draw/rounded_rect.h"
#include "free_drawing_fixture.h"
#include "jobs/document_lifecycle.h"

namespace {

using namespace freedraw;

constexpr uint32_t RED = 0x0000FF, BLUE = 0xFF0000, GREEN = 0x00A000;

class ShapeExports : public FreeDrawingTest, public ::testing::WithParamInterface<int32_t> {
protected:
    ShapeExports() : FreeDrawingTest("kbshape") {}
    // A job of the parameter's kind with a thin pen, solid fill in `colour`
    // over an opaque background.
    int32_t openWith(uint32_t colour, int32_t fill = 1) {
        const int32_t h = open(GetParam());
        EXPECT_EQ(kbSetLong(h, KB_LONG_TEXT_COLOUR, static_cast<int32_t>(colour)), 0);
        EXPECT_EQ(kbSetLong(h, KB_LONG_PEN_WIDTH, 20), 0);
        EXPECT_EQ(kbSetLong(h, KB_LONG_FILL, fill), 0);
        EXPECT_EQ(kbSetLong(h, KB_LONG_OUTLINE, 1), 0);
        EXPECT_EQ(kbSetLong(h, KB_LONG_BACKGROUND_MODE, KB_BACKGROUND_OPAQUE), 0);
        return h;
    }
    // Where 0.01 mm lands on the page read back, and a window around a box.
    int at(int32_t h, int32_t v) const { return static_cast<int>(std::lround(px(v, dpiOf(h)))); }
    Box window(int32_t h, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int margin = 8) const {
        return {at(h, x1) - margin, at(h, y1) - margin, at(h, x2) + margin, at(h, y2) + margin};
    }
};

// The ink of a shape is its box in 0.01 mm, to a dot or two.
void expectBox(const Box &ink, int dpi, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const char *what) {
    const double tolerance = 2.5;
    EXPECT_NEAR(ink.left, px(x1, dpi), tolerance) << what << " " << show(ink);
    EXPECT_NEAR(ink.top, px(y1, dpi), tolerance) << what << " " << show(ink);
    EXPECT_NEAR(ink.right, px(x2, dpi), tolerance) << what << " " << show(ink);
    EXPECT_NEAR(ink.bottom, px(y2, dpi), tolerance) << what << " " << show(ink);
}

TEST_P(ShapeExports, ShapesLandAtTheirBoxes) {
    const int32_t h = openWith(RED);
    const int dpi = dpiOf(h);
    ASSERT_EQ(kbDrawLine(h, 1000, 1000, 6000, 1000), 0);
    ASSERT_EQ(kbDrawBox(h, 1000, 2000, 4000, 3500, 0, 0), 0);
    ASSERT_EQ(kbDrawBox(h, 9000, 5500, 5000, 2000, 0, 0), 0); // corners in the other order
    ASSERT_EQ(kbDrawEllipse(h, 10000, 2000, 14000, 4000), 0);
    ASSERT_EQ(kbExtDrawBox(h, 1000, 6000, 4000, 8000, 0, 0), 0);
    ASSERT_EQ(kbDrawPolygon(h, KB_POLYGON_CLOSED, KB_POLYGON_STRAIGHT, "15000,2000,19000,2000,17000,5000"), 0);
    ASSERT_EQ(kbExtDrawEllipse(h, 6000, 6000, 9000, 8000), 0);
    const Raster r = page(h);
    // Straight onto the output device: a page image shows it, a PDF
    // document does not.
    if (GetParam() == KB_KIND_PNG)
        expectBox(inkIn(r, window(h, 6000, 6000, 9000, 8000)), dpi, 6000, 6000, 9000, 8000, "ext ellipse");
    else EXPECT_EQ(inkCount(r, window(h, 6000, 6000, 9000, 8000)), 0);
    expectBox(inkIn(r, window(h, 1000, 1000, 6000, 1000)), dpi, 1000, 1000, 6000, 1000, "line");
    expectBox(inkIn(r, window(h, 1000, 2000, 4000, 3500)), dpi, 1000, 2000, 4000, 3500, "box");
    expectBox(inkIn(r, window(h, 5000, 2000, 9000, 5500)), dpi, 5000, 2000, 9000, 5500, "box given reversed");
    expectBox(inkIn(r, window(h, 10000, 2000, 14000, 4000)), dpi, 10000, 2000, 14000, 4000, "ellipse");
    expectBox(inkIn(r, window(h, 1000, 6000, 4000, 8000)), dpi, 1000, 6000, 4000, 8000, "ext box");
    expectBox(inkIn(r, window(h, 15000, 2000, 19000, 5000)), dpi, 15000, 2000, 19000, 5000, "triangle");
    // Filled in the pen colour.
    EXPECT_TRUE(near(r.at(at(h, 2500), at(h, 2750)), rgbOf(RED))) << std::hex << r.at(at(h, 2500), at(h, 2750));
    EXPECT_TRUE(near(r.at(at(h, 12000), at(h, 3000)), rgbOf(RED)));
    // The ellipse leaves its box's corners out.
    EXPECT_FALSE(r.inked(at(h, 10150), at(h, 2150)));
}

TEST_P(ShapeExports, RoundedCornersPerCornerBit) {
    const int32_t h = openWith(BLUE);
    // Sixteen 30 x 16 mm boxes, corner radius 5 mm, the corners of box n
    // rounded as the bits of n say.
    auto origin = [](int n) {
        return std::pair<int32_t, int32_t>{1000 + (n % 4) * 5000, 1000 + (n / 4) * 3000};
    };
    for (int n = 0; n < 16; ++n) {
        const auto [x, y] = origin(n);
        ASSERT_EQ(kbDrawBox(h, x, y, x + 3000, y + 1600, 500, n), 0) << n;
    }
    const Raster r = page(h);
    for (int n = 0; n < 16; ++n) {
        const auto [x, y] = origin(n);
        // One mm in from each corner along the diagonal: outside a rounded
        // corner's curve, inside a square corner.
        const struct {
            int bit;
            int32_t cx, cy;
        } corners[] = {{KB_CORNER_TOP_LEFT, x + 100, y + 100},
                       {KB_CORNER_TOP_RIGHT, x + 2900, y + 100},
                       {KB_CORNER_BOTTOM_LEFT, x + 100, y + 1500},
                       {KB_CORNER_BOTTOM_RIGHT, x + 2900, y + 1500}};
        for (const auto &c : corners)
            EXPECT_EQ(r.inked(at(h, c.cx), at(h, c.cy)), (n & c.bit) == 0)
                << "box " << n << " corner " << c.bit;
        // The middle of every side is on the outline.
        EXPECT_TRUE(r.inked(at(h, x + 1500), at(h, y + 800))) << n;
        const Box ink = inkIn(r, window(h, x, y, x + 3000, y + 1600));
        expectBox(ink, dpiOf(h), x, y, x + 3000, y + 1600, "rounded");
    }
}

TEST_P(ShapeExports, ArcsPiesAndChordsFromTheirRadials) {
    const int32_t h = openWith(GREEN);
    // Circles of 20 mm from the radial at 0 degrees (right) counter-clockwise
    // to the one at 90 degrees (up): the top-right quarter.
    const int32_t kinds[] = {KB_ARC, KB_PIE, KB_CHORD};
    for (int i = 0; i < 3; ++i) {
        const int32_t x = 1000 + i * 3000, y = 1000;
        ASSERT_EQ(kbDrawArc(h, x, y, x + 2000, y + 2000, x + 2000, y + 1000, x + 1000, y, kinds[i]), 0);
    }
    const Raster r = page(h);
    for (int i = 0; i < 3; ++i) {
        const int32_t cx = 1000 + i * 3000 + 1000, cy = 2000;
        auto polar = [&](double radiusMm100, double degrees) {
            const double a = degrees * std::numbers::pi / 180;
            return std::pair<int, int>{at(h, cx + static_cast<int32_t>(radiusMm100 * std::cos(a))),
                                       at(h, cy - static_cast<int32_t>(radiusMm100 * std::sin(a)))};
        };
        const auto onArc = polar(1000, 45), inside = polar(850, 45), centre = polar(0, 0);
        const auto otherSide = polar(700, 225), nearCentre = polar(300, 45);
        EXPECT_TRUE(inkCount(r, {onArc.first - 2, onArc.second - 2, onArc.first + 2, onArc.second + 2}) > 0)
            << i;
        EXPECT_FALSE(r.inked(otherSide.first, otherSide.second)) << i;
        EXPECT_EQ(r.inked(inside.first, inside.second), kinds[i] != KB_ARC) << i;
        EXPECT_EQ(r.inked(nearCentre.first, nearCentre.second), kinds[i] == KB_PIE) << i;
        EXPECT_EQ(r.inked(centre.first + 3, centre.second - 3), kinds[i] == KB_PIE) << i;
    }
}

TEST_P(ShapeExports, PolygonsOpenAndClosedStraightAndSmoothed) {
    const int32_t h = openWith(RED);
    // The same square of points four ways, 30 mm wide.
    auto square = [](int32_t x, int32_t y) {
        return std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(x + 3000) + "," +
               std::to_string(y) + "," + std::to_string(x + 3000) + "," + std::to_string(y + 3000) + "," +
               std::to_string(x) + "," + std::to_string(y + 3000);
    };
    const struct {
        int32_t closed, straight, x;
    } cases[] = {{1, 1, 1000}, {0, 1, 5000}, {1, 0, 9000}, {0, 0, 13000}};
    for (const auto &c : cases)
        ASSERT_EQ(kbDrawPolygon(h, c.closed, c.straight, square(c.x, 1000).c_str()), 0) << c.x;
    const Raster r = page(h);
    auto inkAround = [&](int32_t x, int32_t y, int d) {
        return inkCount(r, {at(h, x) - d, at(h, y) - d, at(h, x) + d, at(h, y) + d}) > 0;
    };
    for (const auto &c : cases) {
        EXPECT_EQ(r.inked(at(h, c.x + 1500), at(h, 2500)), c.closed == 1) << c.x; // filled inside when closed
        // Straight sides run through the corners; smoothed ones cut them.
        EXPECT_EQ(inkAround(c.x + 3000, 1000, 1), c.straight == 1) << c.x;
        EXPECT_EQ(inkAround(c.x + 3000, 4000, 1), c.straight == 1) << c.x;
    }
    // Open and straight: three sides, the fourth (left) missing.
    EXPECT_TRUE(inkAround(5000 + 3000, 2500, 1));
    EXPECT_FALSE(inkAround(5000, 2500, 2));
    // The open curve of four points is one Bezier segment from P0 to P3 with
    // P1 and P2 as guides: it passes (P0 + 3 P1 + 3 P2 + P3) / 8 halfway.
    const int32_t mx = (13000 + 3 * 16000 + 3 * 16000 + 13000) / 8,
                  my = (1000 + 3 * 1000 + 3 * 4000 + 4000) / 8;
    EXPECT_TRUE(inkAround(mx, my, 2));
    EXPECT_FALSE(inkAround(13000, 2500, 2)); // nothing joins P3 back to P0
    // The closed curve runs from the middle of the top side over P1 and P2
    // to the middle of the bottom side and back over P3 and P0: it touches
    // the top and bottom sides at their middles and reaches 7/8 of the way
    // to the left and right sides.
    EXPECT_TRUE(inkAround(9000 + 1500, 1000, 1));
    EXPECT_TRUE(inkAround(9000 + 1500, 4000, 1));
    EXPECT_TRUE(inkAround(9000 + 3000 - 375, 2500, 2));
    EXPECT_FALSE(inkAround(9000 + 3000 - 100, 2500, 1));
    EXPECT_TRUE(inkAround(9000 + 375, 2500, 2));
    EXPECT_FALSE(inkAround(9000 + 100, 2500, 1));
}

TEST_P(ShapeExports, ExtDrawBoxFillsInTheBackgroundColourWithFill1000) {
    const int32_t h = openWith(RED, KB_FILL_SOLID_ALIAS);
    ASSERT_EQ(kbSetLong(h, KB_LONG_PEN_WIDTH, 60), 0);
    ASSERT_EQ(kbSetLong(h, KB_LONG_BACKGROUND_COLOUR, static_cast<int32_t>(BLUE)), 0);
    ASSERT_EQ(kbExtDrawBox(h, 1000, 1000, 5000, 4000, 0, 0), 0);
    ASSERT_EQ(kbDrawBox(h, 6000, 1000, 10000, 4000, 0, 0), 0);
    // The exchange of colours is undone: what follows is drawn as before.
    EXPECT_EQ(liveJob(h)->textColor, static_cast<int32_t>(RED));
    EXPECT_EQ(liveJob(h)->backgroundColor, static_cast<int32_t>(BLUE));
    EXPECT_EQ(liveJob(h)->brushCode, KB_FILL_SOLID_ALIAS);
    const Raster r = page(h);
    EXPECT_TRUE(near(r.at(at(h, 3000), at(h, 2500)), rgbOf(BLUE)))
        << std::hex << r.at(at(h, 3000), at(h, 2500));
    bool outlineInPen = false;
    for (int x = at(h, 1000) - 2; x <= at(h, 1000) + 2; ++x)
        outlineInPen |= near(r.at(x, at(h, 2500)), rgbOf(RED));
    EXPECT_TRUE(outlineInPen);
    EXPECT_TRUE(near(r.at(at(h, 8000), at(h, 2500)), rgbOf(RED))); // kbDrawBox: solid in the pen colour
}

TEST_P(ShapeExports, WithoutOutlineShapesHaveNoPen) {
    const int32_t h = openWith(RED);
    ASSERT_EQ(kbSetLong(h, KB_LONG_PEN_WIDTH, 100), 0);
    ASSERT_EQ(kbSetLong(h, KB_LONG_FILL, 0), 0); // hollow
    ASSERT_EQ(kbSetLong(h, KB_LONG_OUTLINE, 0), 0);
    ASSERT_EQ(kbDrawBox(h, 1000, 1000, 5000, 4000, 0, 0), 0);
    ASSERT_EQ(kbDrawEllipse(h, 6000, 1000, 10000, 4000), 0);
    ASSERT_EQ(kbDrawLine(h, 1000, 5000, 5000, 5000), 0); // lines keep the pen
    const Raster r = page(h);
    EXPECT_EQ(inkCount(r, window(h, 1000, 1000, 10000, 4000)), 0);
    EXPECT_GT(inkCount(r, window(h, 1000, 5000, 5000, 5000)), 0);
}

INSTANTIATE_TEST_SUITE_P(PngAndPdf, ShapeExports, ::testing::Values(KB_KIND_PNG, KB_KIND_PDF),
                         [](const auto &info) { return info.param == KB_KIND_PDF ? "Pdf" : "Png"; });

class ShapeExportsPdf : public FreeDrawingTest {
protected:
    ShapeExportsPdf() : FreeDrawingTest("kbshapepdf") {}
};

TEST_F(ShapeExportsPdf, ContentOperatorsOfEveryShape) {
    const int32_t h = open(KB_KIND_PDF);
    // The pen takes the text colour it is made with.
    ASSERT_EQ(kbSetLong(h, KB_LONG_TEXT_COLOUR, static_cast<int32_t>(RED)), 0);
    ASSERT_EQ(kbSetLong(h, KB_LONG_PEN_WIDTH, 50), 0);
    ASSERT_EQ(kbSetLong(h, KB_LONG_FILL, 1), 0);
    ASSERT_EQ(kbSetLong(h, KB_LONG_OUTLINE, 1), 0);
    ASSERT_EQ(kbDrawLine(h, 1000, 1000, 5000, 1000), 0);
    const std::string line = pdfContent(finish(h));
    // A stroked path with a round cap, 0.5 mm wide, in the pen colour.
    EXPECT_NE(line.find("1 J"), std::string::npos) << line;
    EXPECT_NE(line.find("1.42 w"), std::string::npos) << line;
    EXPECT_NE(line.find("1 0 0 RG"), std::string::npos) << line;
    EXPECT_EQ(countOf(line, " m "), 1) << line;
    EXPECT_EQ(countOf(line, " l "), 1) << line;
    EXPECT_EQ(countOf(line, " S"), 1) << line;

    const int32_t b = open(KB_KIND_PDF);
    ASSERT_EQ(kbSetLong(b, KB_LONG_FILL, 1), 0);
    ASSERT_EQ(kbSetLong(b, KB_LONG_OUTLINE, 1), 0);
    ASSERT_EQ(kbDrawBox(b, 1000, 1000, 5000, 3000, 0, 0), 0);                // re, filled and stroked
    ASSERT_EQ(kbDrawBox(b, 6000, 1000, 10000, 3000, 500, KB_CORNER_ALL), 0); // four curves
    ASSERT_EQ(kbDrawEllipse(b, 1000, 4000, 5000, 6000), 0);                  // four curves
    ASSERT_EQ(kbExtDrawEllipse(b, 6000, 4000, 10000, 6000), 0);              // nothing in the document
    ASSERT_EQ(kbDrawPolygon(b, KB_POLYGON_OPEN, KB_POLYGON_STRAIGHT, "1000,7000,3000,8000,5000,7000"), 0);
    ASSERT_EQ(kbSetLong(b, KB_LONG_OUTLINE, 0), 0);
    ASSERT_EQ(kbDrawBox(b, 11000, 1000, 15000, 3000, 0, 0), 0); // filled, no stroke
    const std::string shapes = pdfContent(finish(b));
    EXPECT_EQ(countOf(shapes, " re"), 2) << shapes;
    EXPECT_EQ(countOf(shapes, " c\n") + countOf(shapes, " c "), 8) << shapes;
    EXPECT_EQ(countOf(shapes, "\nB\n"), 3) << shapes; // box, rounded box, ellipse
    EXPECT_GE(countOf(shapes, "\nf\n"), 1) << shapes; // the box without outline
    EXPECT_GE(countOf(shapes, "S\n"), 1) << shapes;   // the polyline is only stroked
}

TEST_F(ShapeExportsPdf, ArcsPiesAndChordsArePaths) {
    const int32_t h = open(KB_KIND_PDF);
    ASSERT_EQ(kbSetLong(h, KB_LONG_FILL, 1), 0);
    ASSERT_EQ(kbSetLong(h, KB_LONG_OUTLINE, 1), 0);
    for (int32_t type : {KB_ARC, KB_PIE, KB_CHORD}) {
        const int32_t x = 1000 + type * 3000;
        ASSERT_EQ(kbDrawArc(h, x, 1000, x + 2000, 3000, x + 2000, 2000, x + 1000, 1000, type), 0);
    }
    const std::string content = pdfContent(finish(h));
    // The open arc is only stroked; the pie and the chord are filled and
    // stroked.
    EXPECT_EQ(countOf(content, " B\n") + countOf(content, "\nB\n"), 2) << content;
    EXPECT_EQ(countOf(content, " S\n") + countOf(content, "\nS\n"), 1) << content;
    EXPECT_EQ(countOf(content, " m "), 3) << content;
}

// Without outline the open figures are only ended, as the null pen draws
// nothing on the page image either.
TEST_F(ShapeExportsPdf, WithoutOutlineOpenFiguresAreNotStroked) {
    const int32_t h = open(KB_KIND_PDF);
    ASSERT_EQ(kbSetLong(h, KB_LONG_PEN_WIDTH, 50), 0);
    ASSERT_EQ(kbSetLong(h, KB_LONG_FILL, 1), 0);
    ASSERT_EQ(kbSetLong(h, KB_LONG_OUTLINE, 0), 0);
    ASSERT_EQ(kbDrawArc(h, 1000, 1000, 3000, 3000, 3000, 2000, 2000, 1000, KB_ARC), 0);
    ASSERT_EQ(kbDrawPolygon(h, KB_POLYGON_OPEN, KB_POLYGON_STRAIGHT, "4000,1000,5000,3000,6000,1000"), 0);
    ASSERT_EQ(kbDrawPolygon(h, KB_POLYGON_OPEN, KB_POLYGON_SMOOTHED, "7000,1000,8000,3000,9000,1000,9500,2000"),
              0);
    ASSERT_EQ(kbDrawBox(h, 10000, 1000, 12000, 3000, 0, 0), 0);
    const std::string content = pdfContent(finish(h));
    EXPECT_EQ(countOf(content, " S\n") + countOf(content, "\nS\n"), 0) << content;
    EXPECT_EQ(countOf(content, " n\n"), 3) << content;  // the three open figures, ended
    EXPECT_EQ(countOf(content, "\nf\n"), 1) << content; // the box, filled only
}

TEST(PolygonPoints, TheTextIsReadFieldByField) {
    EXPECT_EQ(countListValues(11, "1,2,3,4,5,6"), 6);
    EXPECT_EQ(countListValues(3, "1,2,3,4"), 2); // only the first three bytes
    EXPECT_EQ(countListValues(0, ""), 1);
    char field[COORDINATE_FIELD_MAX + 1];
    const char *text = " -12,+7,9999999999,12345678901";
    const int32_t length = static_cast<int32_t>(std::strlen(text));
    int32_t position = 0;
    EXPECT_EQ(nextCoordinateField(&position, length, text, field), 4);
    EXPECT_EQ(coordinateValue(field), -12);
    EXPECT_EQ(nextCoordinateField(&position, length, text, field), 2);
    EXPECT_EQ(coordinateValue(field), 7);
    EXPECT_EQ(nextCoordinateField(&position, length, text, field), 10);
    EXPECT_EQ(coordinateValue(field), INT32_MAX); // held to 32 bits
    const int32_t before = position;
    EXPECT_EQ(nextCoordinateField(&position, length, text, field), -1);
    EXPECT_EQ(position, before);

    std::vector<win::POINT> points;
    EXPECT_TRUE(readPolygonPoints("1,2,3,4,5,6,7", points)); // the odd last value is left out
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[2].x, 5);
    EXPECT_EQ(points[2].y, 6);
    EXPECT_TRUE(readPolygonPoints("x,2", points));
    EXPECT_EQ(points[0].x, 0);
    EXPECT_FALSE(readPolygonPoints("1,2,3,12345678901,5,6", points));
}

bool samePoints(const std::vector<win::POINT> &got, const std::vector<win::POINT> &want) {
    if (got.size() != want.size()) return false;
    for (size_t i = 0; i < got.size(); ++i)
        if (got[i].x != want[i].x || got[i].y != want[i].y) return false;
    return true;
}

TEST(PolygonPoints, BezierChainsOfSmoothedPolygons) {
    const win::POINT t[] = {{0, 0}, {30, 0}, {30, 31}};
    // Closed triangle: S, P1, P2, P0 + (P2 - P0) x 2/3, P0 + (P2 - P0) / 3, P0, S.
    EXPECT_TRUE(
        samePoints(closedBezierChain(t, 3), {{15, 0}, {30, 0}, {30, 31}, {20, 20}, {10, 10}, {0, 0}, {15, 0}}));
    const win::POINT q[] = {{0, 0}, {30, 0}, {30, 30}, {0, 30}};
    // Closed square: S, P1, P2, (P2 + P3) / 2, P3, P0, S.
    EXPECT_TRUE(
        samePoints(closedBezierChain(q, 4), {{15, 0}, {30, 0}, {30, 30}, {15, 30}, {0, 30}, {0, 0}, {15, 0}}));
    // Open: four points are one segment, three get the middle of the last side.
    EXPECT_TRUE(samePoints(openBezierChain(q, 4), {{0, 0}, {30, 0}, {30, 30}, {0, 30}}));
    EXPECT_TRUE(samePoints(openBezierChain(t, 3), {{0, 0}, {30, 0}, {30, 15}, {30, 31}}));
    // Start from P0 + (P1 - P0) / 2, truncated toward P0.
    const win::POINT back[] = {{3, -3}, {0, 0}, {9, 9}};
    EXPECT_EQ(closedBezierChain(back, 3)[0].x, 2);
    EXPECT_EQ(closedBezierChain(back, 3)[0].y, -2);
    for (int n = 3; n < 12; ++n) {
        std::vector<win::POINT> p(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) p[static_cast<size_t>(i)] = {i * 10, (i % 2) * 10};
        EXPECT_EQ(closedBezierChain(p.data(), n).size() % 3, 1u) << n;
        EXPECT_EQ(openBezierChain(p.data(), n).size() % 3, 1u) << n;
    }
}

class ShapeEdgeCases : public FreeDrawingTest {
protected:
    ShapeEdgeCases() : FreeDrawingTest("kbshapeedge") {}
};

TEST_F(ShapeEdgeCases, ResultsAsATable) {
    const int32_t h = open(KB_KIND_PNG);
    const struct {
        const char *what;
        int32_t got, want;
    } cases[] = {
        {"polygon of two points", kbDrawPolygon(h, KB_POLYGON_CLOSED, KB_POLYGON_STRAIGHT, "0,0,100,100"),
         KB_ERR_BAD_ARGUMENT},
        {"polygon of seven values",
         kbDrawPolygon(h, KB_POLYGON_CLOSED, KB_POLYGON_STRAIGHT, "0,0,1000,0,500,800,7"), KB_OK},
        {"polygon value of eleven characters",
         kbDrawPolygon(h, KB_POLYGON_CLOSED, KB_POLYGON_STRAIGHT, "0,0,1000,0,500,12345678901"),
         KB_ERR_BAD_ARGUMENT},
        {"polygon closed 2", kbDrawPolygon(h, 2, KB_POLYGON_STRAIGHT, "0,0,1000,0,500,800"),
         KB_ERR_BAD_ARGUMENT},
        {"polygon straight -1", kbDrawPolygon(h, KB_POLYGON_CLOSED, -1, "0,0,1000,0,500,800"),
         KB_ERR_BAD_ARGUMENT},
        {"polygon without text", kbDrawPolygon(h, KB_POLYGON_CLOSED, KB_POLYGON_STRAIGHT, nullptr),
         KB_ERR_BAD_ARGUMENT},
        {"arc type 0", kbDrawArc(h, 0, 0, 100, 100, 0, 0, 100, 100, 0), KB_ERR_BAD_ARGUMENT},
        {"arc type 4", kbDrawArc(h, 0, 0, 100, 100, 0, 0, 100, 100, 4), KB_ERR_BAD_ARGUMENT},
        {"image dpi above the limit",
         kbDrawImage(h, 0, 0, 100, 100, KB_IMAGE_DPI_MAX + 1, KB_IMAGE_TRANSPARENT_WHITE, "a.bmp"),
         KB_ERR_BAD_ARGUMENT},
        {"image of no width at dpi 0",
         kbDrawImage(h, 100, 0, 100, 100, KB_IMAGE_DPI_FIT, KB_IMAGE_TRANSPARENT_WHITE, "a.bmp"),
         KB_ERR_BAD_ARGUMENT},
        {"image mode 3", kbDrawImage(h, 0, 0, 100, 100, KB_IMAGE_DPI_FIT, 3, "a.bmp"), KB_ERR_BAD_ARGUMENT},
        {"image without a path",
         kbDrawImage(h, 0, 0, 100, 100, KB_IMAGE_DPI_FIT, KB_IMAGE_TRANSPARENT_WHITE, nullptr),
         KB_ERR_BAD_ARGUMENT},
        {"image data without bytes",
         kbDrawImageData(h, 0, 0, 100, 100, KB_IMAGE_DPI_FIT, KB_IMAGE_TRANSPARENT_WHITE, 10, nullptr),
         KB_ERR_BAD_ARGUMENT},
        {"image data of size 0",
         kbDrawImageData(h, 0, 0, 100, 100, KB_IMAGE_DPI_FIT, KB_IMAGE_TRANSPARENT_WHITE, 0, "x"),
         KB_ERR_BAD_ARGUMENT},
        {"negative radius", kbDrawBox(h, 0, 0, 1000, 1000, -50, KB_CORNER_ALL), KB_OK},
        {"dead handle line", kbDrawLine(987654, 0, 0, 1, 1), KB_ERR_BAD_HANDLE},
        {"dead handle box", kbDrawBox(987654, 0, 0, 1, 1, 0, 0), KB_ERR_BAD_HANDLE},
        {"dead handle ext box", kbExtDrawBox(987654, 0, 0, 1, 1, 0, 0), KB_ERR_BAD_HANDLE},
        {"dead handle ellipse", kbDrawEllipse(987654, 0, 0, 1, 1), KB_ERR_BAD_HANDLE},
        {"dead handle ext ellipse", kbExtDrawEllipse(987654, 0, 0, 1, 1), KB_ERR_BAD_HANDLE},
        {"dead handle arc", kbDrawArc(987654, 0, 0, 1, 1, 0, 0, 1, 1, KB_ARC), KB_ERR_BAD_HANDLE},
        {"dead handle polygon", kbDrawPolygon(987654, KB_POLYGON_CLOSED, KB_POLYGON_STRAIGHT, "0,0,1,1,2,2"),
         KB_ERR_BAD_HANDLE},
        {"dead handle image",
         kbDrawImage(987654, 0, 0, 1, 1, KB_IMAGE_DPI_FIT, KB_IMAGE_TRANSPARENT_WHITE, "a"), KB_ERR_BAD_HANDLE},
        {"dead handle image data",
         kbDrawImageData(987654, 0, 0, 1, 1, KB_IMAGE_DPI_FIT, KB_IMAGE_TRANSPARENT_WHITE, 1, "a"),
         KB_ERR_BAD_HANDLE},
    };
    for (const auto &c : cases) EXPECT_EQ(c.got, c.want) << c.what;

    // A refused arc opens no page.
    ASSERT_EQ(kbEndPage(h), 0);
    EXPECT_EQ(kbDrawArc(h, 0, 0, 100, 100, 0, 0, 100, 100, 4), KB_ERR_BAD_ARGUMENT);
    EXPECT_EQ(liveJob(h)->pageOpen, 0);
    EXPECT_EQ(kbDrawArc(h, 0, 0, 100, 100, 0, 0, 100, 100, KB_ARC), KB_OK);
    EXPECT_EQ(liveJob(h)->pageOpen, 1);

    // Without a document nothing can open a page.
    const int32_t idle = kbCreate(KB_KIND_PNG, 0, 0, 0, 10000, 10000, nullptr);
    ASSERT_GT(idle, 0);
    EXPECT_EQ(kbDrawLine(idle, 0, 0, 100, 100), KB_ERR_NO_DOCUMENT);
    EXPECT_EQ(kbDrawBox(idle, 0, 0, 100, 100, 0, 0), KB_ERR_NO_DOCUMENT);
    EXPECT_EQ(kbClose(idle), 0);
}

TEST_F(ShapeEdgeCases, SevenValuesDrawTheTriangleOfTheFirstSix) {
    const int32_t a = open(KB_KIND_PNG), b = open(KB_KIND_PNG);
    for (int32_t h : {a, b}) ASSERT_EQ(kbSetLong(h, KB_LONG_FILL, 1), 0);
    ASSERT_EQ(kbDrawPolygon(a, KB_POLYGON_CLOSED, KB_POLYGON_STRAIGHT, "1000,1000,5000,1000,3000,4000"), 0);
    ASSERT_EQ(kbDrawPolygon(b, KB_POLYGON_CLOSED, KB_POLYGON_STRAIGHT, "1000,1000,5000,1000,3000,4000,9000"),
              0);
    EXPECT_EQ(pageOf(a).rgb, pageOf(b).rgb);
}

TEST_F(ShapeEdgeCases, OversizedRadii) {
    const int32_t h = open(KB_KIND_PNG);
    const int dpi = dpiOf(h);
    ASSERT_EQ(kbSetLong(h, KB_LONG_FILL, 1), 0);
    // Radius 50 mm on 20 x 10 mm boxes with the top-left corner rounded:
    // kbDrawBox takes the height (10 mm), kbExtDrawBox half of it (5 mm).
    ASSERT_EQ(kbDrawBox(h, 1000, 1000, 3000, 2000, 5000, KB_CORNER_TOP_LEFT), 0);
    ASSERT_EQ(kbExtDrawBox(h, 4000, 1000, 6000, 2000, 5000, KB_CORNER_TOP_LEFT), 0);
    // All four corners: half a side each, so the outline stays one loop.
    ASSERT_EQ(kbDrawBox(h, 7000, 1000, 9000, 2000, 5000, KB_CORNER_ALL), 0);
    // Corners 5 round the left corners only.
    ASSERT_EQ(kbDrawBox(h, 10000, 1000, 12000, 2000, 300, KB_CORNER_TOP_LEFT | KB_CORNER_BOTTOM_LEFT), 0);
    const Raster r = pageOf(h);
    auto inkedAt = [&](int32_t x, int32_t y) {
        return r.inked(static_cast<int>(px(x, dpi)), static_cast<int>(px(y, dpi)));
    };
    // The curve of a corner of size S passes 0.3125 S from the corner on
    // the diagonal: 3.1 mm for 10 mm, 1.6 mm for 5 mm.
    EXPECT_FALSE(inkedAt(1000 + 250, 1000 + 250));
    EXPECT_TRUE(inkedAt(4000 + 250, 1000 + 250));
    // The pill of four half-height corners: its middle is filled and its
    // left and right ends reach the box.
    EXPECT_TRUE(inkedAt(8000, 1500));
    const Box pill = inkIn(r, {static_cast<int>(px(6800, dpi)), static_cast<int>(px(800, dpi)),
                               static_cast<int>(px(9200, dpi)), static_cast<int>(px(2200, dpi))});
    expectBox(pill, dpi, 7000, 1000, 9000, 2000, "pill");
    EXPECT_FALSE(inkedAt(7000 + 100, 1000 + 100));
    EXPECT_FALSE(inkedAt(9000 - 100, 2000 - 100));
    EXPECT_FALSE(inkedAt(10000 + 50, 1000 + 50));
    EXPECT_FALSE(inkedAt(10000 + 50, 2000 - 50));
    EXPECT_TRUE(inkedAt(12000 - 50, 1000 + 50));
    EXPECT_TRUE(inkedAt(12000 - 50, 2000 - 50));
}

TEST(RoundedOutline, CornerSizesAreHeldPerSide) {
    const CornerSize big{100, 50};
    EXPECT_EQ(holdCornerSize(big, KB_CORNER_ALL, 80, 40).size, 20);
    EXPECT_EQ(holdCornerSize(big, KB_CORNER_TOP_LEFT, 80, 40).size, 40);
    EXPECT_EQ(holdCornerSize(big, KB_CORNER_TOP_LEFT | KB_CORNER_TOP_RIGHT, 80, 400).size, 40);
    EXPECT_EQ(holdCornerSize(big, KB_CORNER_TOP_LEFT | KB_CORNER_BOTTOM_LEFT, 400, 80).size, 40);
    EXPECT_EQ(holdCornerSize(big, KB_CORNER_TOP_LEFT | KB_CORNER_BOTTOM_RIGHT, 400, 80).size, 80);
    EXPECT_EQ(holdCornerSize({10, 5}, KB_CORNER_ALL, 80, 40).half, 5); // small corners unchanged
    EXPECT_EQ(holdCornerSize(big, KB_CORNER_ALL, -80, -40).size, 20);
    EXPECT_EQ(halfSideRadius(5000, 0, 0, 2000, 1000), 500);
    EXPECT_EQ(halfSideRadius(5000, 2000, 1000, 0, 0), 500);
    EXPECT_EQ(halfSideRadius(100, 0, 0, 2000, 1000), 100);
}

TEST_F(ShapeEdgeCases, RoundedRectPathOnAWorkSurface) {
    const int32_t h = open(KB_KIND_PNG);
    win::HBITMAP bitmap = nullptr;
    win::HGDIOBJ initial = nullptr;
    win::HDC work = createWorkDc(h, 200, 100, &bitmap, &initial);
    ASSERT_NE(work, nullptr);
    fillDcWhite(work, 200, 100);
    win::SelectObject(work, win::GetStockObject(win::BLACK_BRUSH));
    win::SelectObject(work, win::GetStockObject(win::NULL_PEN));
    // A 20 x 10 mm box with radius 50 mm: held to 5 mm, the corners of the
    // work surface stay white, its middle is filled.
    EXPECT_EQ(roundedRectPath(h, work, 150, 75, 0, 0, 2000, 1000, 5000, KB_CORNER_ALL), 0);
    EXPECT_EQ(win::GetPixel(work, 2, 2), win::RGB(255, 255, 255));
    EXPECT_EQ(win::GetPixel(work, 147, 72), win::RGB(255, 255, 255));
    EXPECT_EQ(win::GetPixel(work, 75, 37), win::RGB(0, 0, 0));
    fillDcWhite(work, 200, 100);
    EXPECT_EQ(roundedRectPath(h, work, 150, 75, 0, 0, 2000, 1000, 0, KB_CORNER_ALL), 0); // square
    EXPECT_EQ(win::GetPixel(work, 1, 1), win::RGB(0, 0, 0));
    EXPECT_EQ(win::GetPixel(work, 151, 1), win::RGB(255, 255, 255));
    EXPECT_EQ(roundedRectPath(987654, work, 150, 75, 0, 0, 2000, 1000, 0, 0), -3);
    win::SelectObject(work, initial);
    win::DeleteObject(bitmap);
    win::DeleteDC(work);
}

class ShapeExportsPrinter : public FreeDrawingTest {
protected:
    ShapeExportsPrinter() : FreeDrawingTest("kbshapeprn") {}
};

TEST_F(ShapeExportsPrinter, TexturedShapesAreCopiedFromThePageBitmap) {
    const std::string out = path("printer.pdf");
    const int32_t h = kbCreate(KB_KIND_PRINTER, 0, reinterpret_cast<KBHDC>(printerDc), 0, 0, 0, nullptr);
    ASSERT_GT(h, 0);
    handles_.push_back(h);
    ASSERT_EQ(kbStartDoc(h, "printer", out.c_str()), 0);
    ASSERT_EQ(kbSetLong(h, KB_LONG_BACKGROUND_COLOUR, 0xFFFFFF), 0);
    ASSERT_EQ(kbSetLong(h, KB_LONG_FILL, 210), 0);
    ASSERT_EQ(kbSetLong(h, KB_LONG_BACKGROUND_MODE, KB_BACKGROUND_OPAQUE), 0);
    // The copy leaves the page bitmap alone in charge until the next drawing.
    ASSERT_EQ(kbDrawBox(h, 1000, 1000, 5000, 4000, 0, 0), 0);
    EXPECT_EQ(liveJob(h)->drawOnBoth, 0);
    ASSERT_EQ(kbSetLong(h, KB_LONG_FILL, 1), 0);
    ASSERT_EQ(kbDrawBox(h, 6000, 1000, 9000, 4000, 0, 0), 0);
    EXPECT_EQ(liveJob(h)->drawOnBoth, 1); // solid fills need no copy
    // The page bitmap holds the texture where the box is.
    const JobContext *job = liveJob(h);
    const int x = static_cast<int>(px(3000, job->outputDpi)), y = static_cast<int>(px(2500, job->outputDpi));
    // A tile of the texture is 200 dots wide at 600 dpi.
    bool dark = false, light = false;
    for (int dy = 0; dy < 200; dy += 3)
        for (int dx = 0; dx < 200; dx += 3) {
            const win::COLORREF c = win::GetPixel(job->pageBitmapDc, x + dx, y + dy);
            dark = dark || c == 0;
            light = light || c == win::RGB(255, 255, 255);
        }
    EXPECT_TRUE(dark && light);
}

TEST_F(ShapeExportsPrinter, DirectModeLeavesPatternFillsToTheBrush) {
    const std::string out = path("direct.pdf");
    const int32_t h = kbCreate(KB_KIND_PRINTER, 0, reinterpret_cast<KBHDC>(printerDc), 0, 0, 0, nullptr);
    ASSERT_GT(h, 0);
    handles_.push_back(h);
    ASSERT_EQ(kbSetLong(h, KB_LONG_DIRECT_MODE, KB_DIRECT_ON), 0); // direct printing: no page bitmap
    ASSERT_EQ(kbStartDoc(h, "direct", out.c_str()), 0);
    ASSERT_EQ(kbSetLong(h, KB_LONG_BACKGROUND_COLOUR, 0xFFFFFF), 0);
    ASSERT_EQ(kbSetLong(h, KB_LONG_PEN_WIDTH, 30), 0);
    ASSERT_EQ(kbSetLong(h, KB_LONG_OUTLINE, 1), 0);
    ASSERT_EQ(kbSetLong(h, KB_LONG_FILL, 210), 0);
    // Over a transparent background the pattern pass has nothing to draw in
    // direct mode: boxes, ellipses and arcs show their outline, polygons
    // nothing; over an opaque one the brush (the texture's hatch) fills them.
    ASSERT_EQ(kbSetLong(h, KB_LONG_BACKGROUND_MODE, KB_BACKGROUND_TRANSPARENT), 0);
    ASSERT_EQ(kbDrawBox(h, 1000, 1000, 5000, 4000, 0, 0), 0);
    ASSERT_EQ(kbDrawEllipse(h, 6000, 1000, 10000, 4000), 0);
    ASSERT_EQ(kbDrawPolygon(h, KB_POLYGON_CLOSED, KB_POLYGON_STRAIGHT, "11000,1000,15000,1000,13000,4000"), 0);
    ASSERT_EQ(kbSetLong(h, KB_LONG_BACKGROUND_MODE, KB_BACKGROUND_OPAQUE), 0);
    ASSERT_EQ(kbDrawBox(h, 1000, 5000, 5000, 8000, 0, 0), 0);
    ASSERT_EQ(kbEndPage(h), 0);
    ASSERT_EQ(kbEndDoc(h), 0);
    const Raster r = renderPdf(out, 96);
    auto ink = [&](int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
        return inkCount(r, {static_cast<int>(px(x1, 96)), static_cast<int>(px(y1, 96)),
                            static_cast<int>(px(x2, 96)), static_cast<int>(px(y2, 96))});
    };
    EXPECT_GT(ink(900, 900, 5100, 4100), 0);   // the outline
    EXPECT_EQ(ink(1500, 1500, 4500, 3500), 0); // nothing inside
    EXPECT_GT(ink(5900, 900, 10100, 4100), 0);
    EXPECT_EQ(ink(7000, 2000, 9000, 3000), 0);
    EXPECT_EQ(ink(10900, 900, 15100, 4100), 0); // the polygon draws nothing
    EXPECT_GT(ink(1500, 5500, 4500, 7500), 0);  // hatched inside
}

} // namespace
