// The geometry of decorated text against values worked by hand from the
// formulas: slopes, arc sweeps, circle and ellipse points, arc steps.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include "text/deco_geometry.h"

namespace {

TEST(DecoGeometry, SlopesOfSlantedText) {
    const struct {
        double rise, run;
        int32_t degrees;
    } cases[] = {{0, 100, 0},    {-5, 100, 0},     {50, 0, 90},      {50, -3, 90},
                 {100, 100, 45}, {100, 173.2, 30}, {173.3, 100, 60}, {1, 1000, 0}};
    for (const auto &c : cases) EXPECT_EQ(slantDegrees(c.rise, c.run), c.degrees) << c.rise << "/" << c.run;
}

TEST(DecoGeometry, ArcSweepIsStrengthTimes359Hundredths) {
    EXPECT_DOUBLE_EQ(arcSweep(0), 0);
    EXPECT_DOUBLE_EQ(arcSweep(50), 179.5);
    EXPECT_DOUBLE_EQ(arcSweep(100), 359);
}

TEST(DecoGeometry, CirclePointsMirrorPastTheQuarter) {
    double sx = 0, sy = 0;
    circlePoint(100, 0, &sx, &sy);
    EXPECT_NEAR(sx, 0, 1e-9);
    EXPECT_NEAR(sy, 100, 1e-9);
    circlePoint(100, 30, &sx, &sy);
    EXPECT_NEAR(sx, 50, 0.01);
    EXPECT_NEAR(sy, 86.60, 0.01);
    circlePoint(100, 150, &sx, &sy);
    EXPECT_NEAR(sx, -50, 0.01);
    EXPECT_NEAR(sy, -86.60, 0.01);
}

TEST(DecoGeometry, EllipseLineSearchLandsOnTheEllipse) {
    // Line from (50, 0) through the circle point at 45 degrees of radius 100.
    double sx = 0, sy = 0, x = 0, y = 0;
    circlePoint(100, 45, &sx, &sy);
    intersectEllipseLine(sx, sy, 50, 0, 100, 60, &x, &y);
    EXPECT_NEAR(x * x / 1e4 + y * y / 3600, 1, 0.01);
    EXPECT_GE(x, 50 - 0.1);
    EXPECT_LE(x, sx + 0.1);
    // A vertical line leaves the search at its start.
    intersectEllipseLine(20, 10, 20, 0, 100, 60, &x, &y);
    EXPECT_NEAR(x, 19.9, 1e-9);
}

TEST(DecoGeometry, ArcStepsOnTheUpperAndLowerArcs) {
    int32_t px = 0, py = 0;
    double a = 0;
    // The top of the ellipse: the search's first step off the axis, the
    // full height less its truncation, upright.
    arcPoint(23, 0, 10, 0, 100, 60, &px, &py, &a, 0);
    EXPECT_EQ(px, 0);
    EXPECT_EQ(py, 59);
    EXPECT_NEAR(a, 0, 0.05);
    // The end of the horizontal axis: on its side, lying down.
    arcPoint(23, 0, 45, 2, 100, 60, &px, &py, &a, 0);
    EXPECT_GE(px, 99);
    EXPECT_LE(std::abs(py), 1);
    EXPECT_NEAR(a, 90, 0.01);
    arcPoint(24, 180, -45, 2, 100, 60, &px, &py, &a, 1);
    EXPECT_GE(px, 99);
    EXPECT_LE(std::abs(py), 1);
    EXPECT_NEAR(a, 270, 0.01);
    // Steps along the upper arc: further out, lower, turned further.
    int32_t lastX = -1, lastY = 61;
    double lastA = -1;
    for (int k = 0; k < 4; ++k) {
        arcPoint(23, 0, 20, k, 100, 60, &px, &py, &a, 0);
        EXPECT_NEAR(double(px) * px / 1e4 + double(py) * py / 3600, 1, 0.05) << k;
        EXPECT_GE(px, lastX) << k;
        EXPECT_LE(py, lastY) << k;
        EXPECT_GE(a, lastA) << k;
        lastX = px, lastY = py, lastA = a;
    }
    // The bottom of the lower arc: below the centre, its top toward the
    // centre, that is upright again after the further half turn.
    arcPoint(24, 180, 0, 0, 100, 60, &px, &py, &a, 1);
    EXPECT_EQ(px, 0);
    EXPECT_EQ(py, -59);
    EXPECT_NEAR(a, 0, 0.05);
    arcPoint(26, 180, 0, 0, 100, 60, &px, &py, &a, 1);
    EXPECT_NEAR(a, 180, 0.05) << "only shape 24 takes the half turn";
}

TEST(DecoGeometry, CharactersOfMultibyteAndUtf16Texts) {
    const char *text = "A\x93\xfa"
                       "B\x96\x7b";
    EXPECT_EQ(countCharsA(text), 4);
    char c[3];
    EXPECT_EQ(nthCharA(2, text, c), 2);
    EXPECT_STREQ(c, "\x93\xfa");
    EXPECT_EQ(nthCharA(3, text, c), 1);
    EXPECT_STREQ(c, "B");
    EXPECT_EQ(nthCharA(5, text, c), 0);
    EXPECT_EQ(nthCharA(0, text, c), 0);
    EXPECT_EQ(countCharsA("\x93"), 1) << "a lead byte at the end counts alone";
    char16_t w[2];
    EXPECT_EQ(nthCharW(2, u"x\u65e5y", w), 1);
    EXPECT_EQ(w[0], u'\u65e5');
    EXPECT_EQ(nthCharW(4, u"x\u65e5y", w), 0);
}

// The envelope rows of a 100 x 50 picture at strength 50 (a0 = 25, a = 25,
// half = 50), worked from the band formulas at columns 0, 25, 50 and 99 and
// rows 0, 20 and 49.
TEST(DecoGeometry, WarpTargetRowsOfEachEnvelope) {
    const int32_t columns[] = {0, 25, 50, 99}, rows[] = {0, 20, 49};
    const struct {
        int32_t shape;
        int32_t target[4][3];
    } cases[] = {{1, {{25, 35, 49}, {18, 31, 49}, {12, 27, 49}, {0, 20, 49}}},
                 {2, {{0, 10, 24}, {0, 12, 30}, {0, 15, 36}, {0, 19, 48}}},
                 {3, {{12, 22, 37}, {9, 21, 40}, {6, 21, 43}, {0, 20, 48}}},
                 {4, {{0, 20, 49}, {6, 24, 49}, {13, 28, 49}, {25, 35, 49}}},
                 {5, {{0, 20, 49}, {0, 18, 43}, {0, 15, 37}, {0, 10, 25}}},
                 {6, {{0, 20, 49}, {3, 21, 46}, {6, 21, 43}, {12, 22, 37}}},
                 {7, {{0, 20, 49}, {12, 27, 49}, {25, 35, 49}, {0, 20, 49}}},
                 {8, {{0, 20, 49}, {0, 15, 37}, {0, 10, 25}, {0, 20, 49}}},
                 {9, {{0, 20, 49}, {6, 21, 43}, {13, 23, 37}, {0, 20, 49}}},
                 {10, {{25, 35, 49}, {12, 27, 49}, {0, 20, 49}, {24, 34, 49}}},
                 {11, {{0, 10, 25}, {0, 15, 37}, {0, 20, 49}, {0, 10, 25}}},
                 {12, {{13, 23, 37}, {6, 21, 43}, {0, 20, 49}, {12, 22, 37}}},
                 {13, {{0, 20, 49}, {18, 31, 49}, {25, 35, 49}, {0, 20, 49}}},
                 {14, {{0, 15, 36}, {0, 11, 27}, {0, 10, 24}, {0, 14, 36}}},
                 {15, {{0, 20, 49}, {9, 21, 40}, {12, 22, 37}, {0, 20, 48}}},
                 {16, {{25, 35, 49}, {6, 23, 49}, {0, 20, 49}, {24, 34, 49}}},
                 {17, {{0, 15, 36}, {0, 18, 45}, {0, 20, 49}, {0, 15, 37}}},
                 {18, {{12, 22, 37}, {3, 20, 46}, {0, 20, 49}, {12, 22, 37}}}};
    for (const auto &c : cases)
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 3; ++j)
                EXPECT_EQ(warpTargetRow(c.shape, 50, columns[i], rows[j], 100, 50), c.target[i][j])
                    << "shape " << c.shape << " x " << columns[i] << " y " << rows[j];
}

TEST(DecoGeometry, WarpStrengthZeroKeepsEveryRow) {
    for (int32_t shape = 1; shape <= 30; ++shape)
        for (const auto &[w, h] : {std::pair{100, 50}, std::pair{37, 21}, std::pair{1, 1}, std::pair{2, 7}})
            for (int32_t x = 0; x < w; x += 3)
                for (int32_t y = 0; y < h; ++y)
                    ASSERT_EQ(warpTargetRow(shape, 0, x, y, w, h), y) << shape << " " << w << "x" << h;
}

TEST(DecoGeometry, FullStrengthAndCodesWithoutEnvelope) {
    // Shapes 1-3 squeeze the leftmost column to one row: the bottom, the
    // top, the middle.
    for (int32_t y = 0; y < 40; ++y) {
        EXPECT_EQ(warpTargetRow(1, 100, 0, y, 80, 40), 39);
        EXPECT_EQ(warpTargetRow(2, 100, 0, y, 80, 40), 0);
        EXPECT_EQ(warpTargetRow(3, 100, 0, y, 80, 40), 20);
        EXPECT_EQ(warpTargetRow(1, 100, 79, y, 80, 40), y) << "the right edge keeps its height";
    }
    // Above the arc codes nothing is bent; rows stay inside the picture.
    for (int32_t y = 0; y < 40; ++y) EXPECT_EQ(warpTargetRow(27, 100, 10, y, 80, 40), y);
    for (int32_t shape = 1; shape <= 18; ++shape)
        for (int32_t x = 0; x < 80; ++x)
            for (int32_t y = 0; y < 40; y += 13) {
                const int32_t r = warpTargetRow(shape, 100, x, y, 80, 40);
                EXPECT_GE(r, 0);
                EXPECT_LT(r, 40);
            }
}

TEST(DecoGeometry, TextLineOfTheVerticalGroups) {
    // Box 100, text 40: bottom group at 100 - 10 - 40, the middle half of it.
    for (int32_t shape : {1, 4, 7, 10, 13, 16}) EXPECT_EQ(warpTextTop(shape, 100, 40), 50);
    for (int32_t shape : {2, 5, 8, 11, 14, 17}) EXPECT_EQ(warpTextTop(shape, 100, 40), 0);
    for (int32_t shape : {3, 6, 9, 12, 15, 18}) EXPECT_EQ(warpTextTop(shape, 100, 40), 25);
    EXPECT_EQ(warpTextTop(27, 100, 40), 0);
    EXPECT_EQ(warpTextTop(3, 100, 41), 24) << "(100 - 10 - 41) / 2 truncated";
}

} // namespace
