// The geometry of decorated text against values worked by hand from the
// formulas: slopes, arc sweeps, circle and ellipse points, arc steps.
#include <gtest/gtest.h>

#include <cmath>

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

} // namespace
