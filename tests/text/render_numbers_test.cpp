// The rotation and vertical-writing numbers of the renderers: offsets of
// turned cells, turned points, text origins, picture squares, punctuation
// classes and external characters.
#include <gtest/gtest.h>

#include "core/text_context.h"
#include "draw/rotation.h"
#include "text/external_char.h"
#include "text/line_render.h"
#include "text/vertical.h"

namespace {

// Offsets are in thousandths of the unit of w and h. Half a turn mirrors the offset through the
// cell's centre: for the 1000 by 1000 cell the x values -65462 and 1065462 add up to 1000000, and
// the y values 75438 and 924561 to 999999.
TEST(RenderNumbers, TurnedCellOffsets) {
    struct Case {
        int32_t angle, doubleByte, w, h, x, y;
    } cases[] = {
        {0, 1, 1000, 1000, -65462, 75438},     {90, 1, 1000, 1000, 75438, 1065462},
        {180, 1, 1000, 1000, 1065462, 924561}, {270, 1, 1000, 1000, 924561, -65462},
        {30, 1, 1000, 1000, -201985, 415050},  {90, 0, 600, 1000, -185108, 823527},
        {270, 0, 600, 1000, 785108, 176472},
    };
    for (const Case &c : cases) {
        int32_t x = 0, y = 0;
        EXPECT_EQ(rotatedCharOffset(c.angle, c.doubleByte, c.w, c.h, &x, &y), 0);
        EXPECT_EQ(x, c.x) << c.angle << " " << c.doubleByte;
        EXPECT_EQ(y, c.y) << c.angle << " " << c.doubleByte;
    }
}

// Results are whole numbers compared without tolerance, so lost fractions are part of the
// expectation: (100, 0) turned by 90 gives y 99, not 100, and (100, 50) turned by 45 gives (35,
// 106) for 35.36 and 106.07.
TEST(RenderNumbers, TurnedPointsAndCentreOffsets) {
    struct Point {
        int32_t angle, x, y, ox, oy;
    } points[] = {
        {0, 100, 50, 100, 50},    {90, 100, 0, 0, 99},     {90, 100, 50, -50, 99},
        {180, 100, 50, -99, -50}, {270, 100, 50, 50, -99}, {45, 100, 50, 35, 106},
    };
    for (const Point &p : points) {
        int32_t x = 0, y = 0;
        EXPECT_EQ(rotatePoint(p.angle, p.x, p.y, &x, &y), 0);
        EXPECT_EQ(x, p.ox) << p.angle;
        EXPECT_EQ(y, p.oy) << p.angle;
    }
    struct Offset {
        double a, b;
        int32_t angle, dx, dy;
    } offsets[] = {
        {50, 50, 0, 0, 0},       {50, 50, 90, 0, -99},     {50, 50, 180, -99, -100}, {50, 50, 270, -100, 0},
        {50, -30, 90, -79, -20}, {50, -30, 180, -100, 59}, {50, -30, 270, -20, 80},
    };
    // The offset is the way from (a, b) to its turned place, with 90 degrees taking (a, b) to (b,
    // -a), the opposite sense to rotatePoint. So (50, -30) goes to (-30, -50), a move of (-80,
    // -20), expected as (-79, -20).
    for (const Offset &o : offsets) {
        // Start at 1 so that an expected 0 shows the function really wrote it.
        int32_t dx = 1, dy = 1;
        rotationOffset(o.a, o.b, o.angle, &dx, &dy);
        EXPECT_EQ(dx, o.dx) << o.angle << " " << o.b;
        EXPECT_EQ(dy, o.dy) << o.angle << " " << o.b;
    }
    // Pi is cut to five decimals here; a more exact constant would fail this check.
    EXPECT_DOUBLE_EQ(degreesToRadians(180), 3.14159);
}

// Origins are in thousandths too. For a 600 by 1000 cell, 90 degrees moves the origin down by the
// width, 180 by width and height, and 270 across by the height, where the height comes out as
// 999999.
TEST(RenderNumbers, UnicodeTextOrigins) {
    struct Case {
        int32_t angle, faceFlag, w, h, x, y;
    } cases[] = {
        {0, 0, 600, 1000, 0, 0},        {90, 0, 600, 1000, 0, 600000},   {180, 0, 600, 1000, 600000, 999999},
        {270, 0, 600, 1000, 999999, 0}, {90, 1, 1000, 1000, 0, 1000000},
    };
    for (const Case &c : cases) {
        int32_t x = 1, y = 1;
        // No job: the vertical-face flag counts as clear.
        EXPECT_EQ(rotatedTextOrigin(0, c.angle, c.faceFlag, c.w, c.h, &x, &y), 0);
        EXPECT_EQ(x, c.x) << c.angle;
        EXPECT_EQ(y, c.y) << c.angle;
    }
}

// The side is the longer of cx and cy times the square root of 2, so 100 gives 141. The margins
// are half of what is left, rounded up: 41 / 2 gives 21 and 61 / 2 gives 31. mx goes with cx and
// my with cy, but the two swap in the rows with direction 1 or heightAdvance set.
TEST(RenderNumbers, PictureSquares) {
    struct Case {
        int32_t direction, verticalFace, heightAdvance, cx, cy, side, mx, my;
    } cases[] = {
        {0, 1, 0, 100, 80, 141, 21, 31},  {0, 1, 0, 80, 100, 141, 31, 21}, {0, 0, 1, 100, 80, 141, 31, 21},
        {0, 0, 1, 80, 100, 141, 21, 31},  {0, 0, 0, 100, 80, 141, 21, 31}, {1, 0, 0, 100, 80, 141, 31, 21},
        {0, 0, 0, 100, 100, 141, 21, 21},
    };
    for (const Case &c : cases) {
        int32_t s1 = 0, s2 = 0, mx = 0, my = 0;
        rotatedSquareMetrics(c.direction, c.verticalFace, c.heightAdvance, c.cx, c.cy, &s1, &s2, &mx, &my);
        EXPECT_EQ(s1, c.side);
        EXPECT_EQ(s2, c.side);
        EXPECT_EQ(mx, c.mx) << c.direction << c.verticalFace << c.heightAdvance << " " << c.cx;
        EXPECT_EQ(my, c.my) << c.direction << c.verticalFace << c.heightAdvance << " " << c.cx;
    }
}

// Results are thousandths of a dot, scaled by zoom in percent: one inch at 144 dpi and zoom 50 is
// 72 dots, or 72000. At that scale 99 units come to about 0.3 and drop to 0.
TEST(RenderNumbers, LayoutUnitsToDots) {
    TextContext tc;
    tc.outputDpi = 600;
    tc.zoom = 100;
    EXPECT_EQ(layoutToDots(tc, 23040000), 600000); // one inch
    tc.outputDpi = 144;
    tc.zoom = 50;
    EXPECT_EQ(layoutToDots(tc, 23040000), 72000);
    EXPECT_EQ(layoutToDots(tc, 99), 0);
    EXPECT_EQ(layoutToDots(tc, -23040000), -72000);
}

// Each row holds one character in both encodings, so the two classifiers must agree. The long
// vowel mark 0x815B has no class, although it looks much like the dash 0x815C.
TEST(RenderNumbers, VerticalPunctuationClasses) {
    struct Case {
        const char *sjis;
        char16_t unit;
        int32_t cls;
    } cases[] = {
        {"\x81\x42", u'\u3002', PUNCT_SHIFTED}, {"\x81\x41", u'\u3001', PUNCT_SHIFTED},
        {"\x81\x43", u'\uFF0C', PUNCT_SHIFTED}, {"\x81\x44", u'\uFF0E', PUNCT_SHIFTED},
        {"\x81\x5C", u'\u2015', PUNCT_DASH},    {"\x81\x69", u'\uFF08', PUNCT_TURNED},
        {"\x81\x6A", u'\uFF09', PUNCT_TURNED},  {"\x81\x6D", u'\uFF3B', PUNCT_TURNED},
        {"\x81\x6E", u'\uFF3D', PUNCT_TURNED},  {"\x81\x75", u'\u300C', PUNCT_TURNED},
        {"\x81\x76", u'\u300D', PUNCT_TURNED},  {"\x81\x6F", u'\uFF5B', PUNCT_TURNED},
        {"\x81\x70", u'\uFF5D', PUNCT_TURNED},  {"\x81\x62", u'\uFF5C', PUNCT_TURNED},
        {"\x81\x60", u'\uFF5E', PUNCT_TURNED},  {"\x81\x51", u'\uFF3F', PUNCT_TURNED},
        {"\x81\x46", u'\uFF1A', PUNCT_TURNED},  {"\x8A\xBF", u'\u6F22', PUNCT_NONE},
        {"\x81\x5B", u'\u30FC', PUNCT_NONE},    {"A", u'A', PUNCT_NONE},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(verticalPunctClassA(c.sjis), c.cls) << std::hex << int(c.unit);
        const char16_t w[2] = {c.unit, 0};
        EXPECT_EQ(verticalPunctClassW(w), c.cls) << std::hex << int(c.unit);
    }
}

// Lead bytes 0xF0 to 0xF9 with 188 trail bytes each make 1880 codes, which is 0x758, so they pair
// with U+E000 to U+E757. Both functions give the Shift_JIS code, with 0 for an ordinary character.
TEST(RenderNumbers, ExternalCharacters) {
    struct Narrow {
        const char *text;
        int32_t external;
        uint16_t code;
    } narrow[] = {
        {"\xF0\x40", 1, 0xF040}, {"\xF9\xFC", 1, 0xF9FC}, {"\xEF\x40", 0, 0}, {"\xFA\x40", 0, 0}, {"A", 0, 0},
    };
    for (const Narrow &c : narrow) {
        EXPECT_EQ(isExternalCharA(c.text), c.external);
        EXPECT_EQ(externalCharCodeA(c.text), c.code);
    }
    struct Wide {
        char16_t unit;
        int32_t external;
        uint16_t code;
    } wide[] = {
        {u'\uE000', 1, 0xF040},
        {u'\uE757', 1, 0xF9FC},
        // Private-use units past the user area have no code: ordinary characters.
        {u'\uE758', 0, 0},
        {u'\uF8FF', 0, 0},
        {u'\u6F22', 0, 0},
    };
    for (const Wide &c : wide) {
        const char16_t w[2] = {c.unit, 0};
        EXPECT_EQ(isExternalCharW(w), c.external) << std::hex << int(c.unit);
        EXPECT_EQ(externalCharCodeW(w), c.code) << std::hex << int(c.unit);
    }
}

} // namespace
