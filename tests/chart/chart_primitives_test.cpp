// What the charts draw with: darker face colours against Python's colorsys,
// polar points, the marker kinds and the pattern codes as pixels.
#include <cmath>
#include <map>
#include <fstream>
#include <sstream>

#include "chart/chart_fixture.h"
#include "chart/chart_primitives.h"

using namespace charttest;

namespace {

// Checks two calculation helpers directly and two drawing features through rendered charts. The
// lightness test writes its inputs and a Python script into the test's folder and compares the
// results value by value. The marker and pattern tests draw a PNG chart with kbDrawGraph, then
// locate the marks by scanning pixels, so no coordinates are fixed in advance. Colours passed to
// the library have red in the low byte, while those read from a Picture have it in the high byte,
// so 65535 in a series string comes back as 0xFFFF00.
class ChartPrimitives : public ChartTest {};

TEST_F(ChartPrimitives, LightnessShiftAgreesWithColorsys) {
    std::vector<uint32_t> colours = {0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF, 0xFFFF00, 0xFF00FF, 0x808080,
                                     0xFFFFFF, 0x000000, 0x3264C8, 0x0A141E, 0xFAF0E6, 0x00C000};
    // A fixed seed and wrapping 32-bit arithmetic give the same 300 colours in each run, so a
    // failure can be repeated. The low eight bits are dropped because they repeat with short
    // periods in this kind of generator.
    uint32_t seed = 12345;
    for (int i = 0; i < 300; ++i) {
        seed = seed * 1103515245u + 12345u;
        colours.push_back((seed >> 8) & 0xFFFFFF);
    }
    const int percents[] = {-15, -20, -25, -30};
    std::ofstream in(path("colours.txt"));
    for (uint32_t c : colours)
        for (int p : percents)
            in << (c & 0xFF) << ' ' << ((c >> 8) & 0xFF) << ' ' << (c >> 16) << ' ' << p << '\n';
    // Closing flushes the buffered lines to disk; the shell command below reads this file and the
    // script while both stream objects are still in scope.
    in.close();
    std::ofstream script(path("lightness.py"));
    // int() truncates the shift toward zero in 255ths: -25 gives -63.75, so -63. For pure red,
    // lightness 127.5 becomes 64.5 and, at full saturation, the red channel is twice that, 129 or
    // 0x81.
    script << "import colorsys, sys\n"
              "for line in sys.stdin:\n"
              "    r, g, b, p = map(int, line.split())\n"
              "    h, l, s = colorsys.rgb_to_hls(r / 255, g / 255, b / 255)\n"
              "    l = min(1.0, max(0.0, l + int(p * 255 / 100) / 255))\n"
              "    print(*(round(v * 255) for v in colorsys.hls_to_rgb(h, l, s)))\n";
    script.close();
    int status = -1;
    std::istringstream out(
        kbtest::runShell("python3 '" + path("lightness.py") + "' < '" + path("colours.txt") + "'", &status));
    ASSERT_EQ(status, 0);
    // The loops must nest as they did when the input was written, because the script's output is
    // matched to colour and percentage by position alone.
    for (uint32_t c : colours)
        for (int p : percents) {
            int r = -1, g = -1, b = -1;
            ASSERT_TRUE(out >> r >> g >> b);
            const uint32_t got = adjustColorLightness(c, p);
            EXPECT_NEAR(static_cast<int>(got & 0xFF), r, 1) << std::hex << c << " " << std::dec << p;
            EXPECT_NEAR(static_cast<int>((got >> 8) & 0xFF), g, 1) << std::hex << c << " " << std::dec << p;
            EXPECT_NEAR(static_cast<int>(got >> 16), b, 1) << std::hex << c << " " << std::dec << p;
        }
    // Pure red keeps hue and saturation: lightness 128 becomes 65.
    EXPECT_EQ(adjustColorLightness(0x0000FF, -25), 0x000081u);
    EXPECT_EQ(adjustColorLightness(0x000000, -25), 0x000000u) << "held at black";
}

TEST_F(ChartPrimitives, PolarPointsClockwiseFromTheTop) {
    EXPECT_EQ(polarX(90, 100, 1), 100);
    EXPECT_EQ(polarY(90, 100, 1), 0);
    EXPECT_EQ(polarX(180, 100, 4), 0);
    EXPECT_EQ(polarY(180, 100, 4), 100);
    for (int angle = 0; angle <= 360; angle += 15) {
        const win::POINT p = polarPoint(angle, 1000);
        const double a = angle * M_PI / 180;
        // Truncated toward zero, with pi taken to ten places.
        EXPECT_NEAR(p.x, 1000 * std::sin(a), 1.001) << angle;
        // The cosine is negated because y grows downward: angle 0 is (0, -1000) and 180 is (0,
        // 1000). Truncation loses less than one unit, and the extra 0.001 leaves room for the
        // shortened pi.
        EXPECT_NEAR(p.y, -1000 * std::cos(a), 1.001) << angle;
    }
}

// Rows of the colour inside a box round (x, y): their widths, top to bottom.
std::vector<int> rowWidths(const Picture &p, uint32_t rgb, int x, int y, int h) {
    // The result has 2h + 5 entries, with row y - h at index 2 and row y at index h + 2. Each
    // entry counts all matching pixels in the window's row, whether or not they touch.
    std::vector<int> widths;
    for (int yy = y - h - 2; yy <= y + h + 2; ++yy) {
        int n = 0;
        for (int xx = x - h - 2; xx <= x + h + 2; ++xx) n += p.colour(xx, yy) == rgb;
        widths.push_back(n);
    }
    return widths;
}

TEST_F(ChartPrimitives, MarkerKindsAsPixels) {
    // A line chart at 400 %: five series, each a flat line through its
    // markers, kinds 1 to 5; the middle item's markers are looked at.
    const uint32_t colours[5] = {0x0000FF, 0x00A000, 0xFF0000, 0x00A0A0, 0xA000A0};
    std::string series, values;
    for (int k = 0; k < 5; ++k) {
        series += (k ? "," : "") + std::string("S,") + std::to_string(colours[k]) + ",16777215,0,1,0," +
                  std::to_string(k + 1);
    }
    // Values run item by item with one per series, so each item repeats 10, 30, 50, 70, 90 and
    // series k stays flat at 10 + 20k, well apart from its neighbours.
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 5; ++k) values += (values.empty() ? "" : ",") + std::to_string(10 + 20 * k);
    const int32_t h = pngJob("markers", 10000, 8000, 400);
    ASSERT_EQ(kbDrawGraph(h, KB_CHART_LINE, 500, 500, 9000, 7000, values.c_str(), "", "0,100,10,0,,0",
                          series.c_str(), "a,0,b,0,c,0"),
              0);
    const Picture p = finishPng(h, "markers");
    for (int k = 0; k < 5; ++k) {
        const uint32_t rgb = rgbOf(colours[k]);
        // The marker's columns: where the colour's flat line is thickest.
        int firstX = 0, lastX = 0, bestN = 0, lineY = 0;
        for (int x = p.width / 3; x < 2 * p.width / 3; ++x) {
            int n = 0, sumY = 0;
            for (int y = 0; y < p.height; ++y)
                if (p.colour(x, y) == rgb) {
                    ++n;
                    sumY += y;
                }
            // A taller column restarts the run, and an equally tall one extends it only if
            // adjacent. A square's columns are all equally tall, so columns 400 to 420 give a
            // centre of 410, while a triangle peaks at its middle. The mean row of such a column
            // is the marker's mid-height.
            if (n > bestN) {
                bestN = n;
                firstX = lastX = x;
                lineY = sumY / n;
            } else if (n == bestN && lastX == x - 1) {
                lastX = x;
            }
        }
        const int bestX = (firstX + lastX) / 2;
        ASSERT_GT(bestN, 10) << "marker " << k + 1;
        const int m = bestN / 2; // half the marker's height
        const std::vector<int> w = rowWidths(p, rgb, bestX, lineY, m);
        // Offsets undo the two spare rows at each end. With m = 10 there are 25 entries: top is
        // index 3 (9 rows above the centre), upper 7 (5 above), lower 17 (5 below) and bottom 21
        // (9 below). All avoid the centre row, which the series' own line also colours.
        const int top = w[3], upper = w[2 + m / 2], lower = w[w.size() - 3 - m / 2], bottom = w[w.size() - 4];
        const int full = 2 * m;
        SCOPED_TRACE("marker " + std::to_string(k + 1) + " half " + std::to_string(m));
        switch (k + 1) {
        case 1: // square
            EXPECT_GE(top, full - 2);
            EXPECT_GE(bottom, full - 2);
            break;
        case 2: // circle: narrow ends, wide shoulders
            EXPECT_LT(top, full / 2);
            EXPECT_LT(bottom, full / 2);
            // Halfway between centre and edge a circle's chord is about 0.87 of its diameter,
            // which clears three quarters; a diamond there is only half as wide.
            EXPECT_GT(upper, full * 3 / 4);
            EXPECT_GT(lower, full * 3 / 4);
            break;
        case 3: // triangle up
            EXPECT_LT(top, full / 3);
            EXPECT_GE(bottom, full - 3);
            break;
        case 4: // triangle down
            EXPECT_GE(top, full - 3);
            EXPECT_LT(bottom, full / 3);
            break;
        case 5: // diamond: narrow ends, half wide between
            EXPECT_LT(top, full / 3);
            EXPECT_LT(bottom, full / 3);
            EXPECT_NEAR(upper, full / 2, full / 5);
            EXPECT_NEAR(lower, full / 2, full / 5);
            break;
        }
    }
}

// Each pattern code on a bar of its own, black on a yellow background:
// the inside of every bar read back.
TEST_F(ChartPrimitives, PatternCodesAsPixels) {
    std::string series, values;
    // Thirteen series with a single value each make one category of thirteen bars, in code order.
    // The value 100 is the top of the scale, so each bar offers the full plot height for sampling.
    for (int code = 0; code <= 12; ++code) {
        series += (code ? "," : "") + std::string("P,0,65535,0,") + std::to_string(code) + ",0,0";
        values += (code ? "," : "") + std::string("100");
    }
    const int32_t h = pngJob("patterns", 20000, 10000, 200);
    ASSERT_EQ(kbDrawGraph(h, KB_CHART_VERTICAL_BARS, 0, 0, 20000, 10000, values.c_str(), "", "0,100,50,0,,0",
                          series.c_str(), nullptr),
              0);
    const Picture p = finishPng(h, "patterns");
    // The plot: the x axis is the longest black row; the category edges
    // are its ticks.
    int axisY = 0, axisLeft = 0, axisRight = 0, best = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0, run = 0; x < p.width; ++x) {
            run = p.colour(x, y) == 0 ? run + 1 : 0;
            if (run > best) {
                best = run;
                axisY = y;
                axisLeft = x - run + 1;
                axisRight = x + 1;
            }
        }
    // Climbs the black y axis from the left end of the x axis until the column stops being black.
    int plotTop = axisY;
    while (p.colour(axisLeft, plotTop - 1) == 0) --plotTop;
    // Every bar stands on the axis with the bottom edge of its outline: the
    // wide black runs of the row above the axis (the category ticks are
    // one dot wide).
    std::vector<std::pair<int, int>> bars;
    // The loop runs one step past the last column, where black is forced to false, so a bar ending
    // at the axis' end is still closed.
    for (int x = axisLeft + 1, start = -1; x <= axisRight; ++x) {
        const bool black = x < axisRight && p.colour(x, axisY - 1) == 0;
        if (black && start < 0) start = x;
        if (!black && start >= 0) {
            if (x - start > 5) bars.push_back({start, x});
            start = -1;
        }
    }
    // Must hold before the loop below, which uses the pattern code as an index into bars.
    ASSERT_EQ(bars.size(), 13u);
    const uint32_t yellow = 0xFFFF00;
    uint32_t lastGrey = 0;
    for (int code = 0; code <= 12; ++code) {
        SCOPED_TRACE("pattern " + std::to_string(code));
        // The insets keep the bar's black outline and the axis out of the sample, which would
        // otherwise spoil the exact colour counts.
        const int x0 = bars[static_cast<size_t>(code)].first + 2,
                  x1 = bars[static_cast<size_t>(code)].second - 2;
        const int y0 = plotTop + 4, y1 = axisY - 4;
        ASSERT_GT(x1 - x0, 16);
        auto inked = [&](int x, int y) { return p.colour(x, y) == 0; };
        std::map<uint32_t, long> seen;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) ++seen[p.colour(x, y)];
        const long area = static_cast<long>(x1 - x0) * (y1 - y0);
        switch (code) {
        // Hollow means white throughout: the series' yellow background must not show.
        case 0: EXPECT_EQ(seen[0xFFFFFF], area) << "hollow"; break;
        case 1:
        case 12: EXPECT_EQ(seen[0x000000], area) << "solid black"; break;
        case 2:
        case 3:
        case 4:
        case 5: {
            // One shade of grey (white for 5), lighter with the code.
            ASSERT_EQ(seen.size(), 1u);
            const uint32_t c = seen.begin()->first;
            EXPECT_EQ(c & 0xFF, (c >> 8) & 0xFF);
            EXPECT_EQ(c & 0xFF, c >> 16);
            // Code 2 has no earlier shade to compare with. The later ones rely on the codes
            // running in ascending order, since lastGrey carries over from the previous pass.
            if (code > 2) {
                EXPECT_GT(c & 0xFF, lastGrey);
            }
            lastGrey = c & 0xFF;
            if (code == 5) {
                EXPECT_EQ(c, 0xFFFFFFu);
            }
            break;
        }
        default: {
            // Hatches: black lines over the series' yellow background.
            EXPECT_EQ(seen.size(), 2u);
            // Looking up a missing colour in the map inserts it, so the number of colours has to
            // be checked before these lookups.
            EXPECT_GT(seen[yellow], area / 2);
            EXPECT_GT(seen[0], area / 20);
            int rows = 0, cols = 0, rising = 0, falling = 0, dots = 0;
            // A dot counts for a direction only if both its neighbours that way are inked, so thin
            // lines score in their own direction alone. Staying one dot inside the sample keeps
            // those neighbours within it.
            for (int y = y0 + 1; y < y1 - 1; ++y)
                for (int x = x0 + 1; x < x1 - 1; ++x) {
                    if (!inked(x, y)) continue;
                    ++dots;
                    rows += inked(x + 1, y) && inked(x - 1, y);
                    cols += inked(x, y + 1) && inked(x, y - 1);
                    rising += inked(x + 1, y - 1) && inked(x - 1, y + 1);
                    falling += inked(x + 1, y + 1) && inked(x - 1, y - 1);
                }
            const bool h = rows > dots / 2, v = cols > dots / 2, r = rising > dots / 2, f = falling > dots / 2;
            switch (code) {
            case 6: EXPECT_TRUE(r && !f && !h && !v) << "backward diagonal /"; break;
            case 7: EXPECT_TRUE(f && !r && !h && !v) << "forward diagonal \\"; break;
            case 8: EXPECT_TRUE(h && !v && !r && !f) << "horizontal"; break;
            case 9: EXPECT_TRUE(v && !h && !r && !f) << "vertical"; break;
            // Dots where lines cross count both ways, which lifts both shares above half: one-dot
            // lines every 8 dots give 15 dots per cell, 8 of them in each direction.
            case 10: EXPECT_TRUE(h && v) << "cross"; break;
            // Diagonals can cross between dots without sharing one, so neither direction need
            // exceed half; a third each is required instead.
            case 11:
                EXPECT_TRUE(rising > dots / 3 && falling > dots / 3 && !h && !v) << "diagonal cross";
                break;
            }
            break;
        }
        }
    }
}

} // namespace
