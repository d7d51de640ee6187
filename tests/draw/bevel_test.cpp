// Bevels: the lit tones (tables, grey level, flat tone), the gradient
// curve, the ring tables and the edge direction of text bevels, and the
// lighting of bevelled boxes and ellipses by side, corner and zone.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "core/job_context.h"
#include "core/job_table.h"
#include "draw/bevel.h"
#include "draw/bevel_shapes.h"
#include "draw/effect_pictures.h"
#include "draw/gradient_brush.h"
#include "draw/colour_models.h"
#include "kbrapi101.h"
#include "platform/win.h"
#include "support/job_devices_fixture.h"

namespace {

// Equal channels keep their level, and blue counts most of the three. The level is no plain
// weighted sum: red alone gives 89 and green alone 76, yet the two together give 99.
TEST(LightTones, GreyLevelsAndFlatTones) {
    struct Case {
        int r, g, b, grey;
    } cases[] = {{255, 255, 255, 255}, {255, 0, 0, 89},    {0, 0, 255, 140}, {0, 255, 0, 76},
                 {255, 255, 0, 99},    {255, 0, 255, 183}, {0, 0, 0, 0},     {128, 128, 128, 128}};
    for (const Case &c : cases) EXPECT_EQ(greyLevel(c.r, c.g, c.b), c.grey) << c.r << "," << c.g << "," << c.b;
    EXPECT_EQ(flatTone(0), 0);
    // This fits the last flat entry, 92, stretched to 95.4 per cent of 255, which is 243.3.
    EXPECT_EQ(flatTone(255), 243);
    EXPECT_EQ(flatTone(140), 156);
    // 75 is the fixed point; other tones move away from it by a fifth of their distance, so 50
    // drops to 45 and 100 rises to 105, past the end of the scale.
    EXPECT_DOUBLE_EQ(stretchTone(75), 75);
    EXPECT_DOUBLE_EQ(stretchTone(50), 45);
    EXPECT_DOUBLE_EQ(stretchTone(100), 105);
    // Depth 0 is the unlit table: the same tone at every angle, the flat tone.
    for (int grey : {0, 40, 128, 200, 255})
        for (int angle = 0; angle < 360; angle += 15)
            EXPECT_EQ(toneFromTables(-6, angle, grey, 0), flatTone(grey));
}

TEST(LightTones, TablesHoldTheirFixedRowsAndStayMonotonic) {
    const int flat[11] = {0, 22, 33, 43, 52, 60, 67, 74, 80, 86, 92};
    const int t1row0[11] = {0, 23, 36, 47, 56, 65, 73, 80, 87, 94, 100};
    const int t1row16[11] = {0, 21, 33, 43, 51, 59, 66, 73, 79, 85, 91};
    const int t1row32[11] = {0, 19, 30, 38, 46, 53, 60, 65, 71, 77, 82};
    const int t14row0[11] = {0, 26, 41, 53, 63, 73, 82, 90, 98, 100, 100};
    const int t14row32[11] = {0, 10, 17, 22, 26, 30, 34, 37, 41, 44, 47};
    const int t5row0[11] = {73, 79, 86, 93, 100, 100, 100, 100, 100, 100, 100};
    for (int c = 0; c < 11; ++c) {
        EXPECT_EQ(FLAT_TONE_TABLE[c], flat[c]);
        // Table 0 repeats the flat row for each direction, which is what makes an unlit face
        // independent of the angle.
        for (int r = 0; r < TONE_ROWS; ++r) EXPECT_EQ(toneTableEntry(0, r, c), flat[c]);
        EXPECT_EQ(toneTableEntry(1, 0, c), t1row0[c]);
        EXPECT_EQ(toneTableEntry(1, 16, c), t1row16[c]);
        EXPECT_EQ(toneTableEntry(1, 32, c), t1row32[c]);
        EXPECT_EQ(toneTableEntry(14, 0, c), t14row0[c]);
        EXPECT_EQ(toneTableEntry(14, 32, c), t14row32[c]);
        EXPECT_EQ(toneTableEntry(5, 0, c), t5row0[c]);
    }
    // Brighter with the grey level, darker as the face turns from the light.
    for (int t = 0; t < TONE_TABLE_COUNT; ++t)
        for (int r = 0; r < TONE_ROWS; ++r)
            for (int c = 0; c < TONE_COLUMNS; ++c) {
                // Columns follow the grey level and rows the turn away from the light. Both
                // comparisons allow equal neighbours, since bright rows run into the limit: table
                // 14 ends its first row with 100, 100.
                const int v = toneTableEntry(t, r, c);
                EXPECT_GE(v, 0);
                EXPECT_LE(v, 100);
                if (c > 0) {
                    EXPECT_GE(v, toneTableEntry(t, r, c - 1)) << t << " " << r << " " << c;
                }
                if (r > 0) {
                    EXPECT_LE(v, toneTableEntry(t, r - 1, c)) << t << " " << r << " " << c;
                }
            }
    // Lit from the light's side: brighter than from the far side at every depth.
    for (int depth = 1; depth <= 50; ++depth) {
        // The two angles are 180 degrees apart. Depth 0 is left out of the loop because both sides
        // have the same tone there.
        EXPECT_GT(toneFromTables(-6, 321, 128, depth), toneFromTables(-6, 141, 128, depth)) << depth;
        const int t = toneFromTables(-6, 0, 200, depth);
        EXPECT_GE(t, 0);
        EXPECT_LE(t, 255);
    }
    // Depths beyond the scale are held to it.
    EXPECT_EQ(toneFromTables(-6, 30, 128, 255), toneFromTables(-6, 30, 128, 50));
}

// The curve has 300 parts. Step 1 of 10 is a ninth of the way, entry 33, so a rising channel gives
// 255 x 78 / 300 = 66.3, held as 66. A falling channel reads the curve from the other end, entry
// 267: 255 x 294 / 300 = 249.9, held as 249. The last step is steps - 1, which is why step 9 of 10
// already reaches the end colour.
TEST(GradientCurve, ChannelsEaseAsTheCurveSays) {
    EXPECT_EQ(interpolateChannel(0, 255, 0, 10), 0);
    EXPECT_EQ(interpolateChannel(0, 255, 9, 10), 255);
    EXPECT_EQ(interpolateChannel(0, 255, 1, 10), 66);
    EXPECT_EQ(interpolateChannel(255, 0, 1, 10), 249);
    EXPECT_EQ(interpolateChannel(255, 0, 8, 10), 68);
    EXPECT_EQ(interpolateChannel(10, 200, 0, 1), 200) << "a single step is the end colour";
    EXPECT_EQ(interpolateChannel(77, 77, 3, 10), 77);
    EXPECT_EQ(GRADIENT_CURVE[0], 0);
    EXPECT_EQ(GRADIENT_CURVE[33], 78);
    EXPECT_EQ(GRADIENT_CURVE[267], 294);
    EXPECT_EQ(GRADIENT_CURVE[300], 300);
    // A dip anywhere in the curve would make a gradient run backwards for a few steps.
    for (int i = 1; i <= 300; ++i) EXPECT_GE(GRADIENT_CURVE[i], GRADIENT_CURVE[i - 1]);
}

// Code that walks a ring looks for unbroken runs of samples, so the offsets must go round in
// order: a swapped pair could split one run into two.
TEST(BevelRings, TablesHaveTheirCountsInAngularOrderWithoutRepeats) {
    const int counts[10] = {8, 12, 24, 24, 28, 40, 40, 44, 72, 56};
    for (int r = 1; r <= 10; ++r) {
        const win::POINT *p = nullptr;
        ASSERT_EQ(ringOffsets(r, &p), counts[r - 1]) << r;
        EXPECT_EQ(p[0].x, r);
        EXPECT_EQ(p[0].y, 0);
        // The set finds a repeat anywhere in the ring, not just between neighbours.
        std::set<std::pair<int, int>> seen;
        double previous = -1;
        for (int i = 0; i < counts[r - 1]; ++i) {
            EXPECT_TRUE(seen.insert({p[i].x, p[i].y}).second) << r << " repeats " << p[i].x << "," << p[i].y;
            double a = std::atan2(p[i].y, p[i].x) * 180 / 3.14159265;
            // atan2 turns negative past 180 degrees; adding 360 lets the second half of the ring
            // go on rising. The start value of -1 lets the first offset, at angle 0, pass the
            // strict comparison.
            if (a < 0) a += 360;
            EXPECT_GT(a, previous) << "radius " << r << " at " << i;
            previous = a;
            const double d = std::hypot(p[i].x, p[i].y);
            // The small rings are uneven: an offset may lie up to a full dot inside its radius but
            // at most 0.75 outside.
            EXPECT_GE(d, r - 1) << r;
            EXPECT_LE(d, r + 0.75) << r;
        }
    }
    // There are tables for radii 1 to 10. Outside that range the count is 0, and the null pointer
    // passed here must not be written through.
    EXPECT_EQ(ringOffsets(0, nullptr), 0);
    EXPECT_EQ(ringOffsets(11, nullptr), 0);
}

// Angles from vectorAngle do not all lie between 0 and 360: the lower right quarter comes back
// negative, (1, -1) as -45, while straight down is 270. Code that compares two such angles has to
// allow for this.
TEST(BevelRings, AnglesAndSpreads) {
    EXPECT_DOUBLE_EQ(vectorAngle(0, 1), 90);
    EXPECT_DOUBLE_EQ(vectorAngle(0, -1), 270);
    EXPECT_DOUBLE_EQ(vectorAngle(0, 0), 0);
    EXPECT_DOUBLE_EQ(vectorAngle(-2, 0), 180);
    EXPECT_NEAR(vectorAngle(1, 1), 45, 1e-3);
    EXPECT_NEAR(vectorAngle(-1, -1), 225, 1e-3);
    EXPECT_NEAR(vectorAngle(1, -1), -45, 1e-3);
    // The order of the two vectors matters: the angle is counted one way round from the first to
    // the second, so exchanging them gives 360 - 90 = 270.
    EXPECT_EQ(angleBetween(1, 0, 0, 1), 90);
    EXPECT_EQ(angleBetween(0, 1, 1, 0), 270);
    const double x1[1] = {1}, y1[1] = {0};
    EXPECT_EQ(angularSpread(1, x1, y1), 0);
    const double x2[2] = {1, -1}, y2[2] = {0, 0};
    EXPECT_EQ(angularSpread(2, x2, y2), 180);
    const double x3[3] = {1, 0, -1}, y3[3] = {0, 1, 0};
    // The spread is the full turn less the widest gap: directions at 0, 90 and 180 leave a gap of
    // 180, so the spread is 180. A single direction spreads over 0.
    EXPECT_EQ(angularSpread(3, x3, y3), 180);
    // The arrays hold three entries, so a count of 11 has to be answered with 360 before any of
    // them is read.
    EXPECT_EQ(angularSpread(11, x3, y3), 360);
}

class BevelJob : public JobDevicesTest {
protected:
    BevelJob() : JobDevicesTest("kbbevel") {}
    void SetUp() override {
        // The base class goes first because the job is created on its printer DC; TearDown runs
        // the other way round and closes the job before the base cleans up.
        JobDevicesTest::SetUp();
        handle = kbCreate(KB_KIND_PNG, 0, reinterpret_cast<KBHDC>(printerDc), 0, 0, 0, path("p.png").c_str());
        ASSERT_GT(handle, 0);
    }
    void TearDown() override {
        kbClose(handle);
        JobDevicesTest::TearDown();
    }
    int32_t handle = 0;
};

// A mask with the rows from `top` down on it (an edge facing up).
std::vector<uint8_t> lowerHalf(int w, int h, int top) {
    std::vector<uint8_t> m(w * h, 0);
    for (int y = top; y < h; ++y)
        for (int x = 0; x < w; ++x) m[y * w + x] = 1;
    return m;
}

TEST_F(BevelJob, RingsAboveTenComeFromTheAngleTablesWithoutRepeats) {
    std::vector<win::POINT> s;
    for (int r : {11, 20, 60, 70}) {
        ringSamples(handle, r, s);
        // Six samples are taken per dot of radius, up to 360: 66 at radius 11, 120 at 20, and the
        // limit from 60 on. Samples that round to the same dot as their neighbour are dropped, so
        // the count may be lower, but more than half must remain.
        EXPECT_LE(static_cast<int>(s.size()), std::min(6 * r, 360));
        EXPECT_GT(static_cast<int>(s.size()), std::min(6 * r, 360) / 2);
        EXPECT_EQ(s[0].x, r);
        EXPECT_EQ(s[0].y, 0);
        for (size_t i = 1; i < s.size(); ++i) {
            EXPECT_FALSE(s[i].x == s[i - 1].x && s[i].y == s[i - 1].y);
            EXPECT_NEAR(std::hypot(s[i].x, s[i].y), r, 0.75);
        }
    }
}

TEST_F(BevelJob, SampledRingsFindTheOutsideAndEdgesPointOutward) {
    const int w = 40, h = 60;
    const std::vector<uint8_t> m = lowerHalf(w, h, 20);
    RingRuns runs;
    const BevelRings ten(handle, 10);
    // Ink starts at row 20. A ring of radius 3 round row 30 covers rows 27 to 33, all ink, so it
    // has no run of outside samples.
    EXPECT_EQ(sampleRing(ten, 3, 20, 30, w, h, m.data(), runs), 0) << "deep inside";
    // Round row 21 the ring reaches up to row 18, and its samples in rows 18 and 19 form one run.
    ASSERT_EQ(sampleRing(ten, 3, 20, 21, w, h, m.data(), runs), 1) << "near the edge";
    EXPECT_GT(runs.samples[0], 3);
    // The sums add up the directions of the run's samples, with y counted upwards: the outside
    // lies at smaller row numbers, yet its angle is 90.
    EXPECT_NEAR(vectorAngle(runs.sumX[0], runs.sumY[0]), 90, 1) << "the outside is up";
    // Beyond the mask counts as outside: a corner pixel sees one run round it.
    ASSERT_EQ(sampleRing(ten, 2, 0, 59, w, h, m.data(), runs), 1);

    std::vector<win::POINT> corners;
    int angle = -1;
    const BevelRings eight(handle, 8);
    // Row 22 is three rows from the nearest outside row, 19, well within the radius of 8. Row 35
    // is 16 away, so no ring meets the outside and the answer is 0.
    EXPECT_EQ(edgeDirection(eight, 20, 22, w, h, m.data(), &angle, corners), 1);
    EXPECT_NEAR(angle, 90, 2);
    EXPECT_EQ(edgeDirection(eight, 20, 35, w, h, m.data(), &angle, corners), 0) << "no edge within the radius";
    // The left edge of a block faces left.
    std::vector<uint8_t> block(w * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 15; x < w; ++x) block[y * w + x] = 1;
    // Column 14 is the nearest outside one, three to the left, so the edge points to 180 degrees.
    EXPECT_EQ(edgeDirection(eight, 17, 20, w, h, block.data(), &angle, corners), 1);
    EXPECT_NEAR(angle, 180, 2);
    // A radius of 1 samples no ring at all.
    EXPECT_EQ(edgeDirection(BevelRings(handle, 1), 20, 20, w, h, m.data(), &angle, corners), 0);
}

// Rings that cannot reach the nearest outside pixel find nothing: a search
// told that distance gives every pixel of a ring, a notched bar and a thin
// stroke the same edge, corners and answer as one sampling every ring.
TEST_F(BevelJob, RingsShortOfTheOutsideAreLeftOutWithTheSameEdges) {
    const int w = 90, h = 70;
    std::vector<uint8_t> m(w * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The three shapes give different edges: a band curved on both sides, straight sides
            // with a notch from the left in rows 31 to 35, and a stroke two columns wide that
            // touches the border of the mask.
            const double d = std::hypot(x - 30.0, y - 35.0);
            const bool ring = d > 8 && d < 30;
            const bool bar = x >= 62 && x < 86 && y >= 5 && y < 65 && !(y > 30 && y < 36 && x < 75);
            const bool stroke = x >= 88;
            m[y * w + x] = ring || bar || stroke ? 1 : 0;
        }
    const std::vector<int32_t> toOutside = distanceToValue(m.data(), w, h, 0, true);
    for (const int radius : {8, 20, 32}) {
        const BevelRings rings(handle, radius);
        // One pair of lists serves all the pixels searched at a radius; the lists are compared
        // once, after the loops, in the order they were filled.
        std::vector<win::POINT> cornersAll, cornersSkipping;
        int searched = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int32_t d = toOutside[y * w + x];
                // Paper has no bevel, and ink whose nearest outside pixel is at the radius or
                // beyond is left out of the comparison.
                if (m[y * w + x] != 1 || d >= radius) continue;
                int angleAll = -1, angleSkipping = -1;
                const int32_t all = edgeDirection(rings, x, y, w, h, m.data(), &angleAll, cornersAll);
                const int32_t skipping =
                    edgeDirection(rings, x, y, w, h, m.data(), &angleSkipping, cornersSkipping, d);
                // Stops at the first pixel that differs, where a plain expectation could print
                // thousands of lines.
                ASSERT_EQ(all, skipping) << x << ", " << y << " radius " << radius;
                EXPECT_EQ(angleAll, angleSkipping) << x << ", " << y << " radius " << radius;
                ++searched;
            }
        // Guards against a mask or filter that leaves almost nothing to compare, which would let
        // the test pass emptily.
        EXPECT_GT(searched, 1000);
        ASSERT_EQ(cornersAll.size(), cornersSkipping.size()) << "radius " << radius;
        for (size_t i = 0; i < cornersAll.size(); ++i) {
            EXPECT_EQ(cornersAll[i].x, cornersSkipping[i].x);
            EXPECT_EQ(cornersAll[i].y, cornersSkipping[i].y);
        }
    }
}

// A bar of blue on white; the mask picture black on the bar.
struct Bar {
    int w = 60, h = 30;
    EffectPicture colour, mask;
    // Writes only the bar, so both pictures rely on allocate leaving them white. Pixels are three
    // bytes in the order blue, green, red, and rows are a stride apart, which may be more than 3 x
    // w.
    Bar() {
        colour.allocate(w, h);
        mask.allocate(w, h);
        for (int y = 8; y < 22; ++y)
            for (int x = 6; x < 54; ++x) {
                uint8_t *c = colour.bits() + colour.stride() * y + 3 * x;
                c[0] = 255, c[1] = 0, c[2] = 0;
                uint8_t *m = mask.bits() + mask.stride() * y + 3 * x;
                m[0] = m[1] = m[2] = 0;
            }
    }
    // The mean of the three channels is enough to tell a lit face from a shaded one, whatever the
    // colour.
    int light(int x, int y) const {
        const uint8_t *c = colour.bits() + colour.stride() * y + 3 * x;
        return (c[0] + c[1] + c[2]) / 3;
    }
};

TEST_F(BevelJob, TextBevelsLightTheTopOfARaisedStrokeAndTheBottomOfASunkenOne) {
    liveJob(handle)->strokeWeight = 12; // R = depth x 6 / 100
    Bar raised, sunken, flat;
    ASSERT_TRUE(bevelBitmap(handle, 100, 1, 25, raised.w, raised.h, raised.mask.bits(), raised.colour.bits()));
    ASSERT_TRUE(bevelBitmap(handle, 100, 2, 25, sunken.w, sunken.h, sunken.mask.bits(), sunken.colour.bits()));
    // Rows 9 and 20 both lie one row inside the bar's edges at 8 and 21, so they differ in the
    // direction they face and not in depth. The margin of 30 keeps rounding from passing as light.
    EXPECT_GT(raised.light(30, 9), raised.light(30, 20) + 30);
    EXPECT_GT(sunken.light(30, 20), sunken.light(30, 9) + 30);
    EXPECT_EQ(raised.light(30, 2), 255) << "outside the ink nothing changes";
    // A depth whose radius is 1: every ink pixel the flat tone.
    ASSERT_TRUE(bevelBitmap(handle, 1, 1, 25, flat.w, flat.h, flat.mask.bits(), flat.colour.bits()));
    EXPECT_EQ(flat.light(30, 9), flat.light(30, 20));
    EXPECT_EQ(flat.light(7, 15), flat.light(30, 15));
}

TEST_F(BevelJob, TheStrokeWeightIsMeasuredFromAW) {
    JobContext *job = liveJob(handle);
    // A weight above the font height of 40, so the range checks further down cannot pass on a
    // value left over from here.
    job->strokeWeight = 77;
    win::LOGFONTA lf{};
    // A negative height asks for the character height rather than that of the line cell, which
    // also holds the internal leading.
    lf.lfHeight = -40;
    std::strcpy(lf.lfFaceName, "IPAGothic");
    win::HFONT font = win::CreateFontIndirectA(&lf);
    probeStrokeWeight(handle, 0, 300, 300, font, 96, 100);
    EXPECT_EQ(job->strokeWeight, 77) << "nothing without a bevel kind";
    probeStrokeWeight(handle, 1, 300, 300, font, 96, 100);
    EXPECT_GT(job->strokeWeight, 0);
    EXPECT_LT(job->strokeWeight, 40);
    win::DeleteObject(font);
}

TEST(BevelShapes, DirectionTonesByOffset) {
    const int s = 20, g = 128;
    // Expected tones come from the same table lookup, so this test checks which angle is chosen
    // and not the tone itself.
    auto T = [&](int a) { return toneFromTables(-6, a, g, s); };
    EXPECT_EQ(directionTone(1, 0, 0, 0, s, g), T(315));
    EXPECT_EQ(directionTone(2, 0, 0, 0, s, g), T(225));
    EXPECT_EQ(directionTone(3, 0, 0, 0, s, g), T(45));
    EXPECT_EQ(directionTone(4, 0, 0, 0, s, g), T(135));
    // Code 0 takes the angle from the offset, clockwise from straight up: (5, 0) gives 90 and (0,
    // 5) gives 180. Without any offset it falls back to 180.
    EXPECT_EQ(directionTone(0, 0, 0, 0, s, g), T(180));
    EXPECT_EQ(directionTone(0, 0, 0, -5, s, g), T(0));
    EXPECT_EQ(directionTone(0, 0, 5, 0, s, g), T(90));
    EXPECT_EQ(directionTone(0, 0, 0, 5, s, g), T(180));
    EXPECT_EQ(directionTone(0, 0, -5, 0, s, g), T(270));
    EXPECT_EQ(directionTone(0, 0, 5, -5, s, g), T(45));
    EXPECT_EQ(directionTone(0, 0, -5, 5, s, g), T(225));
    // The second argument is added to the angle and the sum brought into range: 0 - 6 becomes 354,
    // and 180 + 174 is 354 too.
    EXPECT_EQ(directionTone(0, -6, 0, -5, s, g), T(354)) << "below 0 wraps";
    EXPECT_EQ(directionTone(0, 174, 0, 5, s, g), T(354));
    // A point exactly on the circle counts as outside: 3 and 4 give a distance of 5, equal to the
    // radius.
    EXPECT_TRUE(outsideCircle(5, 3, 4));
    EXPECT_FALSE(outsideCircle(5, 3, 3.9));
    EXPECT_TRUE(insideEllipse(0, 10, 20, 5, 10));
    // The rim itself is not inside. An inset shortens the half axes: 3 off a half width of 5
    // leaves 2, and x = 1 is 4 from the centre.
    EXPECT_FALSE(insideEllipse(0, 10, 20, 0, 10));
    EXPECT_FALSE(insideEllipse(3, 10, 20, 1, 10));
    EXPECT_FALSE(insideEllipse(6, 10, 20, 5, 10)) << "an inset beyond half the box leaves nothing";
    // At 254 dpi and zoom 100 ten units make one dot, so 300 gives a depth of 30 and 100 a band of
    // 10. A band of 500 dots is cut to 30 - 2 = 28, and a negative depth becomes 0.
    const BevelZones z = bevelZones(300, 100, 254, 100);
    EXPECT_EQ(z.depth, 30);
    EXPECT_EQ(z.band, 10);
    EXPECT_EQ(bevelZones(300, 5000, 254, 100).band, 28) << "the band leaves two dots";
    EXPECT_EQ(bevelZones(-300, 0, 254, 100).depth, 0);
}

struct Square {
    int w, h;
    EffectPicture p;
    // One even colour all over, so any difference in brightness after the call comes from the
    // lighting alone.
    Square(int width, int height) : w(width), h(height) {
        p.allocate(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint8_t *c = p.bits() + p.stride() * y + 3 * x;
                c[0] = 40, c[1] = 140, c[2] = 200;
            }
    }
    int light(int x, int y) const {
        const uint8_t *c = p.bits() + p.stride() * y + 3 * x;
        return (c[0] + c[1] + c[2]) / 3;
    }
    // Packs all three channels, so two equal values mean the same colour and not just the same
    // mean.
    uint32_t at(int x, int y) const {
        const uint8_t *c = p.bits() + p.stride() * y + 3 * x;
        return c[0] | c[1] << 8 | c[2] << 16;
    }
};

TEST(BevelShapes, BoxesLightTheirSidesAndZones) {
    // A ridge of depth 20 with a band of 6 has an outer slope of 7 dots, the band from 7 to 12 and
    // an inner slope from 13 to 19. Kinds 1 and 2 have a single slope over the full depth.
    const int D = 20, A = 6, l = (D - A) / 2, m = A + l;
    for (int kind = 1; kind <= 4; ++kind) {
        SCOPED_TRACE(kind);
        Square s(100, 80);
        bevelBoxPixels(D, kind >= 3 ? A : 0, kind, 25, 0, s.w, s.h, s.p.bits());
        const bool raised = kind == 1 || kind == 3;
        // Samples the middle of the outer slope: 10 dots in for a single slope, 3 for a ridge.
        const int at = kind <= 2 ? D / 2 : l / 2;
        EXPECT_GT(raised ? s.light(50, at) : s.light(50, 79 - at),
                  (raised ? s.light(50, 79 - at) : s.light(50, at)) + 20);
        EXPECT_GT(raised ? s.light(at, 40) : s.light(99 - at, 40),
                  (raised ? s.light(99 - at, 40) : s.light(at, 40)) + 20);
        // The interior keeps the flat tone; so does a ridge's band.
        const uint32_t interior = s.at(50, 40);
        if (kind >= 3) {
            EXPECT_EQ(s.at(50, l + 2), interior) << "flat band";
            // (13 + 20) / 2 = 16 lies in the inner slope, which faces the opposite way, so its
            // bright and dark sides are exchanged.
            const int inner = (m + D) / 2;
            EXPECT_GT(raised ? s.light(50, 79 - inner) : s.light(50, inner),
                      (raised ? s.light(50, inner) : s.light(50, 79 - inner)) + 20)
                << "inner zone lit the other way";
        }
    }
    // Without corner bits the corners split diagonally; with them the centre
    // pixel of a corner takes its diagonal.
    Square plain(60, 60), rounded(60, 60);
    bevelBoxPixels(D, 0, 1, 25, 0, 60, 60, plain.p.bits());
    bevelBoxPixels(D, 0, 1, 25, 15, 60, 60, rounded.p.bits());
    // This pixel is the one both corner treatments must disagree on: it is 20 in from the left and
    // from the top, the centre of the corner's arc.
    EXPECT_NE(plain.at(D, D), rounded.at(D, D));
    EXPECT_GT(rounded.light(D / 2, D / 2), rounded.light(59 - D / 2, 59 - D / 2) + 20) << "top-left corner lit";
}

TEST(BevelShapes, EllipsesLightTheUpperLeftWhenRaised) {
    for (int kind = 1; kind <= 4; ++kind) {
        SCOPED_TRACE(kind);
        Square s(100, 100);
        const int D = 20, A = kind >= 3 ? 6 : 0;
        bevelEllipsePixels(D, A, kind, 25, 100, 100, s.p.bits());
        const bool raised = kind == 1 || kind == 3;
        // The radius runs to the middle of the slope: 50 - 10 = 40 for a single slope and 50 - 3 =
        // 47 for a ridge, whose outer slope is 7 dots.
        const double r = 50 - (kind <= 2 ? D / 2 : 3);
        // Steps from the centre along the diagonal: 40 x 0.7071 is 28, so the points are 22 and
        // 78; 47 gives 33 and the points 17 and 83.
        const int ulx = 50 - static_cast<int>(r * 0.7071), uly = ulx, lrx = 100 - ulx, lry = lrx;
        EXPECT_GT(raised ? s.light(ulx, uly) : s.light(lrx, lry),
                  (raised ? s.light(lrx, lry) : s.light(ulx, uly)) + 20);
        EXPECT_EQ(s.at(50, 50), s.at(45, 55)) << "the face inside the depth is flat";
    }
}

} // namespace
