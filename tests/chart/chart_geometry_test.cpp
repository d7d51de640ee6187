// Every chart kind with two or three series on a PNG page image, its data
// read back from the pixels: bar lengths, stacked bands, line and scatter
// points against the plot's axes, pie slices by their share of the ink,
// radar spokes and polygons.
#include <cmath>
#include <functional>
#include <map>

#include "chart/chart_fixture.h"
#include "chart/chart_primitives.h"

using namespace charttest;

namespace {

// COLORREF keeps red in the low byte, so these are the same numbers the series texts carry in
// decimal: 255, 49152 and 16711680. Pixels come back as 0x00RRGGBB, so a check must pass them
// through rgbOf first: BLUE, 0xFF0000 here, is 0x0000FF in a Picture.
constexpr uint32_t RED = 0x0000FF, GREEN = 0x00C000, BLUE = 0xFF0000; // COLORREF

// Three solid series in red, green and blue, no markers, solid pens.
const char *SOLID3 = "R,255,16777215,0,1,0,0,G,49152,16777215,0,1,0,0,B,16711680,16777215,0,1,0,0";
const char *FONTS = "Arial,9,Arial,9,Arial,9";

// Runs of columns (or rows) holding a colour inside a band.
std::vector<std::pair<int, int>> columnRuns(const Picture &p, uint32_t rgb, int y0, int y1) {
    // Runs are half-open, [first, last + 1), from left to right. A column belongs to a run if one
    // dot of the colour lies in rows y0 to y1 - 1, and one empty column is enough to split a run:
    // columns 4, 5, 6 and 9 give {4, 7} and {9, 10}.
    std::vector<std::pair<int, int>> runs;
    for (int x = 0; x < p.width; ++x) {
        bool any = false;
        for (int y = y0; y < y1 && !any; ++y) any = p.colour(x, y) == rgb;
        if (!any) continue;
        // The end is exclusive, so an end equal to x means the column just before held the colour
        // too.
        if (!runs.empty() && runs.back().second == x) {
            runs.back().second = x + 1;
        } else {
            runs.push_back({x, x + 1});
        }
    }
    return runs;
}

// Rows of one colour in a column, as [first, last + 1).
std::pair<int, int> rowExtent(const Picture &p, uint32_t rgb, int x) {
    // The extent spans the first to the last dot and does not notice gaps between them. A colour
    // missing from the column gives {-1, 0}.
    int first = -1, last = -1;
    for (int y = 0; y < p.height; ++y)
        if (p.colour(x, y) == rgb) {
            if (first < 0) first = y;
            last = y;
        }
    return {first, last + 1};
}

// The same along row y, searched from x0 up to but not including x1. Bounds outside the picture do
// no harm, since colour() answers white there.
std::pair<int, int> columnExtent(const Picture &p, uint32_t rgb, int y, int x0, int x1) {
    int first = -1, last = -1;
    for (int x = x0; x < x1; ++x)
        if (p.colour(x, y) == rgb) {
            if (first < 0) first = x;
            last = x;
        }
    return {first, last + 1};
}

// Looks through a square of 2d + 1 dots a side, nine dots by default, to allow for rounding in the
// drawing and in the expected position. A larger d makes an EXPECT_FALSE on it stricter.
bool near(const Picture &p, uint32_t rgb, int x, int y, int d = 1) {
    for (int dy = -d; dy <= d; ++dy)
        for (int dx = -d; dx <= d; ++dx)
            if (p.colour(x + dx, y + dy) == rgb) return true;
    return false;
}

// Dots from the axis for a value on a scale that starts at 0. The product is taken in 64 bits
// before the division, which drops the fraction: 35 of 100 on 333 dots is 11655 / 100 = 116.
int offsetOf(int64_t value, int64_t extent, int64_t range) { return static_cast<int>(value * extent / range); }

// One row of the table: the texts handed to kbDrawGraph and the check that reads their data back
// from the page. The numbers a check expects are written out again inside it, so a change to
// values must be made in both places.
struct Kind {
    const char *name;
    int32_t type;
    const char *values, *options, *series, *items;
    std::function<void(const Picture &)> check;
};

// Measures the bars of one series at a time. The outer index of values is the item and the inner
// one the series, the order in which the values text lists them.
void checkVerticalBars(const Picture &p, const std::vector<std::vector<int>> &values, bool threeD) {
    const Axes a = findAxes(p, threeD);
    const int extent = a.bottom - a.top;
    // With more than 200 dots for 100 units, one unit is over two dots high, so the tolerance of
    // one dot below still tells neighbouring values apart.
    ASSERT_GT(extent, 200);
    const uint32_t colours[3] = {rgbOf(RED), rgbOf(GREEN), rgbOf(BLUE)};
    for (size_t k = 0; k < 3; ++k) {
        // Front faces only: the exact series colour (3D tops and sides are darker).
        const auto bars = columnRuns(p, colours[k], a.top - 50, a.bottom + 1);
        // One run per item is expected, as the bars of the other series stand between them. It has
        // to be an ASSERT: the loop below indexes values by run.
        ASSERT_EQ(bars.size(), values.size()) << "series " << k;
        for (size_t i = 0; i < bars.size(); ++i) {
            // The middle column keeps the measurement away from the bar's edges.
            const int x = (bars[i].first + bars[i].second) / 2;
            const auto rows = rowExtent(p, colours[k], x);
            const int want = offsetOf(values[i][k], extent, 100);
            EXPECT_NEAR(rows.second - rows.first, want, 1) << "series " << k << " item " << i;
            // Only flat bars are held to the axis row. The end is exclusive, so equality means
            // that the bar's last dot lies directly above the axis line.
            if (!threeD) {
                EXPECT_EQ(rows.second, a.bottom) << "standing on the axis";
            }
        }
    }
}

// The sideways twin of checkVerticalBars: bars are found as runs of rows, then measured along
// their middle row.
void checkHorizontalBars(const Picture &p, const std::vector<std::vector<int>> &values, bool threeD) {
    const Axes a = findAxes(p, threeD);
    const int extent = a.right - a.left;
    ASSERT_GT(extent, 200);
    const uint32_t colours[3] = {rgbOf(RED), rgbOf(GREEN), rgbOf(BLUE)};
    for (size_t k = 0; k < 3; ++k) {
        // Bars in rows: group the rows that hold the colour.
        std::vector<std::pair<int, int>> bars;
        for (int y = a.top; y < a.bottom; ++y) {
            bool any = false;
            for (int x = a.left; x < a.right + 60 && !any; ++x) any = p.colour(x, y) == colours[k];
            if (!any) continue;
            // Same joining rule as in columnRuns, applied to rows.
            if (!bars.empty() && bars.back().second == y) {
                bars.back().second = y + 1;
            } else {
                bars.push_back({y, y + 1});
            }
        }
        ASSERT_EQ(bars.size(), values.size()) << "series " << k;
        for (size_t n = 0; n < bars.size(); ++n) {
            // The first item is the bottom row.
            const size_t i = bars.size() - 1 - n;
            // With two items, n = 0 is the upper bar and gives i = 1, so it is compared with 35,
            // 65 or 95. The search goes on to the page edge, so a bar that is too long shows its
            // full length.
            const auto cols =
                columnExtent(p, colours[k], (bars[n].first + bars[n].second) / 2, a.left, p.width);
            const int want = offsetOf(values[i][k], extent, 100);
            EXPECT_NEAR(cols.second - cols.first, want, 1) << "series " << k << " item " << i;
            if (!threeD) {
                // A flat bar covers the y axis where it starts, so its first dot is in the axis
                // column itself and not beside it.
                EXPECT_EQ(cols.first, a.left) << "growing from the axis";
            }
        }
    }
}

// Item positions along the x axis of area and line charts: the first on
// the y axis, the last at the plot's right edge.
int itemX(const Axes &a, int i, int items) { return a.left + i * (a.right - a.left) / (items - 1); }

// Values are grouped by item: in "20,50,80,35,65,95" the first three belong to Q1, one for each
// series. Scatter differs: its values are x, y pairs, the series text describes the x axis and the
// items text the marker.
const Kind KINDS[] = {
    {"vertical bars", KB_CHART_VERTICAL_BARS, "20,50,80,35,65,95", "0,100,20,0,,0", SOLID3, "Q1,0,Q2,0",
     [](const Picture &p) {
         checkVerticalBars(p, {{20, 50, 80}, {35, 65, 95}}, false);
     }},
    {"horizontal bars", KB_CHART_HORIZONTAL_BARS, "20,50,80,35,65,95", "0,100,20,0,,0", SOLID3, "Q1,0,Q2,0",
     [](const Picture &p) {
         checkHorizontalBars(p, {{20, 50, 80}, {35, 65, 95}}, false);
     }},
    {"3D vertical bars", KB_CHART_VERTICAL_BARS_3D, "20,50,80,35,65,95", "0,100,20,0,,0", SOLID3, "Q1,0,Q2,0",
     [](const Picture &p) {
         checkVerticalBars(p, {{20, 50, 80}, {35, 65, 95}}, true);
     }},
    {"3D horizontal bars", KB_CHART_HORIZONTAL_BARS_3D, "20,50,80,35,65,95", "0,100,20,0,,0", SOLID3,
     "Q1,0,Q2,0",
     [](const Picture &p) {
         checkHorizontalBars(p, {{20, 50, 80}, {35, 65, 95}}, true);
     }},
    {"stacked area", KB_CHART_AREA, "10,20,30,40,10,20,5,5,50", "0,100,20,0,,0", SOLID3, "a,0,b,0,c,0",
     [](const Picture &p) {
         const Axes a = findAxes(p);
         const int extent = a.bottom - a.top;
         // The middle item: bands of 40, 10 and 20 stacked to 40, 50 and 70.
         const int x = itemX(a, 1, 3);
         const uint32_t colours[3] = {rgbOf(RED), rgbOf(GREEN), rgbOf(BLUE)};
         // Running sums of the middle item's 40, 10 and 20. Just the top of each band is compared:
         // on 300 dots they lie 120, 150 and 210 above the axis.
         const int sums[3] = {40, 50, 70};
         for (int k = 0; k < 3; ++k) {
             const auto rows = rowExtent(p, colours[k], x);
             EXPECT_NEAR(rows.first, a.bottom - offsetOf(sums[k], extent, 100), 1) << "band " << k;
         }
         EXPECT_NEAR(rowExtent(p, colours[0], x).second, a.bottom, 1) << "the first band stands on the axis";
     }},
    {"line", KB_CHART_LINE, "10,90,40,60,70,30", "0,100,20,0,,0",
     "R,255,16777215,0,1,0,0,G,49152,16777215,0,1,0,0", "a,0,b,0,c,0",
     [](const Picture &p) {
         const Axes a = findAxes(p);
         const int extent = a.bottom - a.top;
         const int values[3][2] = {{10, 90}, {40, 60}, {70, 30}};
         const uint32_t colours[2] = {rgbOf(RED), rgbOf(GREEN)};
         for (int i = 0; i < 3; ++i)
             for (int k = 0; k < 2; ++k) {
                 // The middle item lies halfway across the plot. Its first value, 40, is 120 dots
                 // above the axis when the plot is 300 high.
                 const int x = itemX(a, i, 3), y = a.bottom - offsetOf(values[i][k], extent, 100);
                 EXPECT_TRUE(near(p, colours[k], x, y)) << "series " << k << " point " << i;
                 // The counterproof: 10 to 14 dots above the point the colour must be absent, so a
                 // filled area or a thick smear would not pass for a line.
                 EXPECT_FALSE(near(p, colours[k], x, y - 12, 2)) << "series " << k << " point " << i;
             }
     }},
    {"scatter", KB_CHART_SCATTER, "10,20,50,50,90,75", "0,100,25,0,Y,0", "0,100,25,0,X", "1,16711680,1",
     [](const Picture &p) {
         const Axes a = findAxes(p);
         const int points[3][2] = {{10, 20}, {50, 50}, {90, 75}};
         const uint32_t blue = rgbOf(BLUE);
         for (const auto &pt : points) {
             // Both axes run from 0 to 100, so a point's coordinates are its percentages of the
             // plot's width and height.
             const int x = a.left + offsetOf(pt[0], a.right - a.left, 100);
             const int y = a.bottom - offsetOf(pt[1], a.bottom - a.top, 100);
             // A square marker outlined in the colour round a black body, centred on the point.
             const auto cols = columnExtent(p, blue, y, x - 10, x + 10);
             const auto rows = rowExtent(p, blue, x);
             ASSERT_GT(cols.second, cols.first) << pt[0];
             // The end is exclusive, hence the - 1: a marker on columns 96 to 104 gives {96, 105}
             // and its centre at 100.
             EXPECT_NEAR((cols.first + cols.second - 1) / 2.0, x, 1) << pt[0];
             EXPECT_EQ(p.colour(x, y), BLACK_RGB) << pt[0];
             (void)rows;
         }
     }},
    {"pie", KB_CHART_PIE, "1,2,3", "0,0,0,0,,0", SOLID3, nullptr,
     [](const Picture &p) {
         // Dots of a colour measure the area of its slice, and the area is in proportion to the
         // value: 1, 2 and 3 of 6 give shares of 1/6, 2/6 and 3/6.
         const long n[3] = {p.count(rgbOf(RED)), p.count(rgbOf(GREEN)), p.count(rgbOf(BLUE))};
         const double total = n[0] + n[1] + n[2];
         ASSERT_GT(total, 10000);
         for (int k = 0; k < 3; ++k) EXPECT_NEAR(n[k] / total, (k + 1) / 6.0, 0.01) << "slice " << k;
     }},
    {"3D pie", KB_CHART_PIE_3D, "1,2,3", "0,0,0,0,,0", SOLID3, nullptr,
     [](const Picture &p) {
         // Walls have a darker colour, so these counts hold the top face alone. Flattening a
         // circle to an ellipse keeps the shares of its slices.
         const long n[3] = {p.count(rgbOf(RED)), p.count(rgbOf(GREEN)), p.count(rgbOf(BLUE))};
         const double total = n[0] + n[1] + n[2];
         ASSERT_GT(total, 5000);
         for (int k = 0; k < 3; ++k) EXPECT_NEAR(n[k] / total, (k + 1) / 6.0, 0.015) << "slice " << k;
         // Side walls in the darker colours, only under the front half: the
         // first slice (0 to 17 %) lies wholly behind.
         int top = p.height, bottom = 0;
         // The height of the top face is taken from green and blue, which hold five sixths of the
         // round. Its middle row then divides the front half from the back.
         for (int y = 0; y < p.height; ++y)
             for (int x = 0; x < p.width; ++x)
                 if (p.colour(x, y) == rgbOf(BLUE) || p.colour(x, y) == rgbOf(GREEN)) {
                     top = std::min(top, y);
                     bottom = std::max(bottom, y);
                 }
         const int centreY = (top + bottom) / 2;
         EXPECT_EQ(p.count(rgbOf(adjustColorLightness(RED, -20))), 0);
         for (uint32_t c : {GREEN, BLUE}) {
             const uint32_t wall = rgbOf(adjustColorLightness(c, -20));
             // The row limits of count() are half-open, so these two boxes meet at centreY without
             // sharing a row: plenty of wall from there down, none above.
             EXPECT_GT(p.count(wall, 0, centreY, p.width, p.height), 1000) << std::hex << c;
             EXPECT_EQ(p.count(wall, 0, 0, p.width, centreY), 0) << std::hex << c;
         }
     }},
    {"radar", KB_CHART_RADAR, "20,40,20,40,20,40,20,40,20,40", "0,100,20,0,,0",
     "R,255,16777215,0,1,0,0,G,49152,16777215,0,1,0,0", "a,0,b,0,c,0,d,0,e,0",
     [](const Picture &p) {
         // The top spoke: the column with the most black; its foot is the centre.
         int cx = 0;
         long most = 0;
         for (int x = 0; x < p.width; ++x) {
             // A box one column wide. On a tie the leftmost column stays, because only a larger
             // count replaces it.
             const long n = p.count(BLACK_RGB, x, 0, x + 1, p.height);
             if (n > most) {
                 most = n;
                 cx = x;
             }
         }
         // The lowest black dot of that column. rowExtent returns an exclusive end, hence the - 1.
         const int cy = rowExtent(p, BLACK_RGB, cx).second - 1;
         int top = cy;
         while (p.ink(cx, top - 1)) --top; // up the spoke, over the polygons' corners
         const int radius = cy - top;
         ASSERT_GT(radius, 100);
         for (int j = 0; j < 5; ++j) {
             // Five items stand 360 / 5 = 72 degrees apart, counted from the top spoke.
             const double angle = j * 72 * M_PI / 180;
             // Sine goes to the column and cosine to the row, subtracted because rows count
             // downwards; a positive turn is clockwise. The casts cut towards zero, which the
             // one-dot margin of near() absorbs.
             auto at = [&](double r, double turn) {
                 return std::pair<int, int>{cx + static_cast<int>(std::sin(angle + turn) * r),
                                            cy - static_cast<int>(std::cos(angle + turn) * r)};
             };
             // These fractions lie beyond 0.4, the larger series value, so the polygons cannot
             // cover the spoke at the probed dots. The second probe, turned by half a step of 36
             // degrees, must find no black, or a black disc would pass as spokes.
             for (double f : {0.6, 0.75, 0.9}) {
                 const auto [x, y] = at(radius * f, 0);
                 EXPECT_TRUE(near(p, BLACK_RGB, x, y)) << "spoke " << j << " at " << f;
                 const auto [bx, by] = at(radius * f, 36 * M_PI / 180);
                 EXPECT_FALSE(near(p, BLACK_RGB, bx, by, 2)) << "between spokes " << j;
             }
             // The series' points on the spoke: 20 and 40 of 100.
             const auto [rx, ry] = at(radius * 0.2, 0);
             const auto [gx, gy] = at(radius * 0.4, 0);
             EXPECT_TRUE(near(p, rgbOf(RED), rx, ry)) << "spoke " << j;
             EXPECT_TRUE(near(p, rgbOf(GREEN), gx, gy)) << "spoke " << j;
         }
     }},
};

class ChartGeometry : public ChartTest {};

TEST_F(ChartGeometry, EveryKindReadBackFromThePage) {
    for (const Kind &k : KINDS) {
        SCOPED_TRACE(k.name);
        // The type number names the file, so each kind in the table needs a type of its own or it
        // would overwrite another's picture.
        const std::string name = "geometry" + std::to_string(k.type);
        const int32_t h = pngJob(name, 20000, 14000);
        // A scatter chart is given two fonts, the other kinds three.
        const char *fonts = k.type == KB_CHART_SCATTER ? "Arial,9,Arial,9" : FONTS;
        ASSERT_EQ(kbDrawGraph(h, k.type, 500, 500, 19000, 13000, k.values, fonts, k.options, k.series, k.items),
                  0);
        const Picture p = finishPng(h, name);
        // readPng returns an empty picture when it fails. This stops the test before findAxes
        // would index its empty list of rows.
        ASSERT_GT(p.width, 700);
        // An ASSERT that fails inside the check leaves just the check, so the remaining kinds are
        // still drawn and tested.
        k.check(p);
    }
}

} // namespace

namespace {

// One series is one slice of the whole round: a full disc, or a full top
// ellipse with its wall.
TEST_F(ChartGeometry, OneSeriesPieIsAFullDisc) {
    for (int32_t type : {KB_CHART_PIE, KB_CHART_PIE_3D}) {
        const std::string name = "disc" + std::to_string(type);
        const int32_t h = pngJob(name, 20000, 14000);
        // A lone value is the whole whatever its size, so 5 stands for the full round. The texts
        // are short on purpose of the case: three options, and series fields left empty or out.
        ASSERT_EQ(kbDrawGraph(h, type, 500, 500, 19000, 13000, "5", FONTS, "0,0,0", "All,255,,,1", nullptr), 0);
        const Picture p = finishPng(h, name);
        const uint32_t red = rgbOf(RED);
        // The box starts inside out, so the first red dot sets all four sides. Right and bottom
        // are exclusive.
        int left = p.width, right = 0, top = p.height, bottom = 0;
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x)
                if (p.colour(x, y) == red) {
                    left = std::min(left, x);
                    right = std::max(right, x + 1);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y + 1);
                }
        ASSERT_GT(right - left, 200) << type;
        // Area of the ellipse that fills the box: 400 by 400 dots give about 125664. A missing
        // slice would lower the count but hardly the box, and so show in the ratio.
        const double ellipse = M_PI / 4 * (right - left) * (bottom - top);
        EXPECT_NEAR(p.count(red) / ellipse, 1.0, 0.03) << type;
        // The round is whole: ink on both sides of the top.
        EXPECT_EQ(p.colour((left + right) / 2 - 5, top + 3), red) << type;
        EXPECT_EQ(p.colour((left + right) / 2 + 5, top + 3), red) << type;
        // The 3D pie's top is an ellipse, so equal width and height are asked of the flat one
        // alone.
        if (type == KB_CHART_PIE) {
            EXPECT_NEAR(bottom - top, right - left, 2) << "a round disc";
        }
    }
}

} // namespace
