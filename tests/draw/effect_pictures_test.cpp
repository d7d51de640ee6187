// The picture operations of the effects as pure functions: masks, ink
// margins and crops, slanted masks, the soft-edge disk and its picture, the
// darkening blend and the edge smoothing, from the numbers of their rules.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "draw/draw_object.h"
#include "draw/effect_pictures.h"

namespace {

// A w x h top-down 24-bit picture, white, with ink where `ink` has '#'.
struct Picture {
    int w, h;
    std::vector<uint8_t> bits;
    Picture(int width, int height) : w(width), h(height), bits(stride24(width) * height, 255) {}
    explicit Picture(const std::vector<std::string> &rows)
        : Picture(static_cast<int>(rows[0].size()), static_cast<int>(rows.size())) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (rows[y][x] == '#') set(x, y, 0, 0, 0);
    }
    uint8_t *at(int x, int y) { return bits.data() + stride24(w) * y + 3 * x; }
    void set(int x, int y, uint8_t b, uint8_t g, uint8_t r) {
        uint8_t *p = at(x, y);
        p[0] = b, p[1] = g, p[2] = r;
    }
};

std::vector<std::string> maskRows(const std::vector<uint8_t> &m, int w, int h) {
    std::vector<std::string> rows;
    for (int y = 0; y < h; ++y) {
        std::string r;
        for (int x = 0; x < w; ++x) r += m[y * w + x] ? '#' : '.';
        rows.push_back(r);
    }
    return rows;
}

TEST(EffectPictures, MasksMarkInkOrBackground) {
    Picture p({"..#.", ".##.", "...."});
    p.set(3, 2, 254, 255, 255); // not pure white: ink
    std::vector<uint8_t> m(12);
    dibToMask(m.data(), 4, 3, p.bits.data(), 0);
    EXPECT_EQ(maskRows(m, 4, 3), (std::vector<std::string>{"..#.", ".##.", "...#"}));
    dibToMask(m.data(), 4, 3, p.bits.data(), 1);
    EXPECT_EQ(maskRows(m, 4, 3), (std::vector<std::string>{"##.#", "#..#", "###."}));
}

TEST(EffectPictures, InkMarginsKeepThreeDotsAndNeverGoNegative) {
    struct Case {
        std::vector<std::string> rows;
        int left, right, top, bottom;
    } cases[] = {
        // ink at x 5..6, y 4: left 5 - 3, right 10 - 6 - 3, top 4 - 3, bottom 8 - 4 - 3
        {{"..........", "..........", "..........", "..........", ".....##...", "..........", "..........",
          ".........."},
         2,
         1,
         1,
         1},
        // ink at the very edges: every margin held at 0
        {{"#..#", "....", "#..#"}, 0, 0, 0, 0},
        // no ink: w - 3 and h - 3 on both sides
        {{"..........", "..........", "..........", "..........",
          "......"
          "...."},
         7,
         7,
         2,
         2},
        // no ink in a picture smaller than the margin: 0
        {{"..", ".."}, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        Picture p(c.rows);
        int l = -9, r = -9, t = -9, b = -9;
        inkMargins(p.bits.data(), p.w, p.h, &l, &r, &t, &b);
        EXPECT_EQ(l, c.left);
        EXPECT_EQ(r, c.right);
        EXPECT_EQ(t, c.top);
        EXPECT_EQ(b, c.bottom);
    }
}

TEST(EffectPictures, CropKeepsTheInkAndAnEmptyPictureCropsToNothing) {
    Picture p(9, 7);
    p.set(4, 3, 10, 20, 30);
    int l, r, t, b;
    inkMargins(p.bits.data(), p.w, p.h, &l, &r, &t, &b);
    ASSERT_EQ(l, 1);
    ASSERT_EQ(t, 0);
    const int cw = croppedSide(9, l, r), ch = croppedSide(7, t, b);
    EXPECT_EQ(cw, 6);
    EXPECT_EQ(ch, 6);
    EXPECT_EQ(cropDib24(p.bits.data(), 9, 7, l, r, t, b), 6 * 20 + 40);
    const uint8_t *px = p.bits.data() + stride24(cw) * (3 - t) + 3 * (4 - l);
    EXPECT_EQ(px[0], 10);
    EXPECT_EQ(px[2], 30);

    // A picture without ink: margins of w - 3 on both sides leave less than
    // nothing, and the crop is empty instead of a negative size.
    Picture blank(20, 10);
    inkMargins(blank.bits.data(), 20, 10, &l, &r, &t, &b);
    EXPECT_EQ(l + r, 34);
    EXPECT_EQ(croppedSide(20, l, r), 0);
    EXPECT_EQ(cropDib24(blank.bits.data(), 20, 10, l, r, t, b), 40);
}

TEST(EffectPictures, SlantedMasksLeanRowsAboveTheBottomInkRow) {
    std::vector<uint8_t> m(8 * 5, 0);
    for (int y = 1; y <= 3; ++y) m[y * 8 + 3] = 1; // a column at x 3, rows 1-3
    std::vector<uint8_t> right = m, flat = m;
    int l, r, t, b;
    EXPECT_EQ(slantMask(0, flat.data(), 8, 5, &l, &r, &t, &b), -1);
    EXPECT_EQ(flat, m);
    // 45 degrees: each row moves by its height above the bottom row.
    EXPECT_EQ(slantMask(45, right.data(), 8, 5, &l, &r, &t, &b), 2);
    EXPECT_EQ(maskRows(right, 8, 5),
              (std::vector<std::string>{"........", ".....#..", "....#...", "...#....", "........"}));
    EXPECT_EQ(l, 3);
    EXPECT_EQ(r, 5);
    EXPECT_EQ(t, 1);
    EXPECT_EQ(b, 2);
    // A negative angle leans left; pixels leaving the mask are dropped.
    std::vector<uint8_t> edge(4 * 4, 0);
    edge[0 * 4 + 1] = edge[1 * 4 + 1] = edge[3 * 4 + 1] = 1;
    EXPECT_EQ(slantMask(-45, edge.data(), 4, 4, &l, &r, &t, &b), 1);
    EXPECT_EQ(maskRows(edge, 4, 4), (std::vector<std::string>{"....", "....", "....", ".#.."}));
}

TEST(EffectPictures, ChessboardDistancesToAValue) {
    const std::vector<uint8_t> m = {0, 0, 0, 0, 0, //
                                    0, 1, 1, 1, 0, //
                                    0, 1, 1, 1, 0, //
                                    0, 1, 1, 1, 0, //
                                    0, 0, 0, 0, 1};
    const std::vector<int32_t> toZero = distanceToValue(m.data(), 5, 5, 0, true);
    EXPECT_EQ(toZero[2 * 5 + 2], 2);
    EXPECT_EQ(toZero[1 * 5 + 1], 1);
    EXPECT_EQ(toZero[0], 0);
    EXPECT_EQ(toZero[4 * 5 + 4], 1) << "beyond the picture counts as 0";
    const std::vector<int32_t> toOne = distanceToValue(m.data(), 5, 5, 1, false);
    EXPECT_EQ(toOne[0], 1);
    EXPECT_EQ(toOne[4 * 5 + 0], 1);
    EXPECT_EQ(toOne[2 * 5 + 2], 0);
    const std::vector<uint8_t> blank(9, 0);
    EXPECT_GT(distanceToValue(blank.data(), 3, 3, 1, false)[4], 1000) << "no such pixel: far";
    EXPECT_EQ(distanceToValue(blank.data(), 3, 3, 1, true)[4], 2);
}

TEST(EffectPictures, DiskOffsetsFollowTheDiameter) {
    std::vector<win::POINT> o;
    EXPECT_EQ(diskOffsets(1, o), 0);
    EXPECT_EQ(diskOffsets(2, o), 3);
    EXPECT_EQ(o[0].x, 0);
    EXPECT_EQ(o[0].y, 0);
    EXPECT_EQ(diskOffsets(3, o), 3);
    EXPECT_EQ(diskOffsets(4, o), 11);
    EXPECT_EQ(o.front().x, 1); // dx from a = n/2 - 1 down, dy inside it likewise
    EXPECT_EQ(o.front().y, 1);
    EXPECT_EQ(o.back().x, -2);
    EXPECT_EQ(o.back().y, 0);
    for (int n = 2; n <= 40; ++n) {
        diskOffsets(n, o);
        for (const win::POINT &p : o) EXPECT_LE(p.x * p.x + p.y * p.y, (n / 2) * (n / 2));
        // Roughly the disk's area.
        EXPECT_NEAR(static_cast<double>(o.size()), 3.14159 * (n / 2) * (n / 2), 2.5 * n + 2) << n;
    }
}

DrawObject glowObject(int32_t colour, int32_t fade, int32_t width, int32_t kind = 4) {
    DrawObject o{};
    o.effectColour = colour;
    o.effectFade = fade;
    o.effectWidth = width;
    o.effectKind = kind;
    return o;
}

TEST(EffectPictures, AHardEdgeTakesTheFadedColourOnTheMaskAndWhiteElsewhere) {
    std::vector<uint8_t> mask = {1, 0, 1, 1, 0, 0};
    Picture p(3, 2);
    // Red 200, green 0, blue 100 faded by 50 / 99 toward white.
    ASSERT_TRUE(
        renderGlowBitmap(0, glowObject(0x640000 | 200, 50, 0), mask.data(), 3, 2, p.bits.data(), 96, 100));
    const uint8_t *on = p.at(0, 0), *off = p.at(1, 0);
    EXPECT_EQ(on[2], 200 + 55 * 50 / 99);
    EXPECT_EQ(on[1], 0 + 255 * 50 / 99);
    EXPECT_EQ(on[0], 100 + 155 * 50 / 99);
    EXPECT_EQ(off[0], 255);
    EXPECT_EQ(off[2], 255);
    // A shaded frame keeps its colour unfaded.
    ASSERT_TRUE(
        renderGlowBitmap(0, glowObject(0x640000 | 200, 50, 0, 25), mask.data(), 3, 2, p.bits.data(), 96, 100));
    EXPECT_EQ(p.at(0, 0)[2], 200);
    EXPECT_EQ(p.at(0, 0)[1], 0);
}

TEST(EffectPictures, TheSoftEdgeRampsLinearlyAcrossTheEdge) {
    // A half plane: the left 30 columns on the mask. 254 hundredths of a
    // millimetre are 10 dots at 100 dpi: the disk is 10 dots wide.
    const int w = 60, h = 40;
    std::vector<uint8_t> mask(w * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < 30; ++x) mask[y * w + x] = 1;
    Picture p(w, h);
    ASSERT_EQ(glowDiameter(254, 100, 100), 10);
    ASSERT_TRUE(renderGlowBitmap(0, glowObject(0, 0, 254), mask.data(), w, h, p.bits.data(), 100, 100));
    const int y = h / 2;
    EXPECT_EQ(p.at(20, y)[0], 0) << "deep on the mask: the colour";
    EXPECT_EQ(p.at(40, y)[0], 255) << "far off it: white";
    for (int x = 25; x < 35; ++x) EXPECT_LE(p.at(x, y)[0], p.at(x + 1, y)[0]) << x;
    EXPECT_NEAR(p.at(30, y)[0], 128, 30) << "half way at the edge";
    // The picture equals the rule's count of mask pixels under the disk.
    std::vector<win::POINT> offsets;
    const int k = diskOffsets(10, offsets);
    for (int x = 20; x < 40; ++x) {
        const int hits = countDiskHits(x, y, w, h, mask.data(), 10, k, offsets);
        EXPECT_EQ(p.at(x, y)[0], static_cast<int>(255.0 / k * (k - hits) + 0.5)) << x;
    }
}

TEST(EffectPictures, TheSoftEdgeEqualsTheDiskCountOnAnyMask) {
    std::mt19937 rng(7);
    for (int n : {1, 2, 3, 5, 8, 13}) {
        const int w = 23, h = 17;
        std::vector<uint8_t> mask(w * h);
        for (uint8_t &v : mask) v = rng() % 3 == 0;
        Picture p(w, h);
        const int width = n * 254 / 10 + 1; // n dots at 100 dpi
        ASSERT_EQ(glowDiameter(width, 100, 100), n);
        ASSERT_TRUE(
            renderGlowBitmap(0, glowObject(0x102030, 0, width), mask.data(), w, h, p.bits.data(), 100, 100));
        std::vector<win::POINT> offsets;
        const int k = std::max(diskOffsets(n, offsets), 1);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int hits = countDiskHits(x, y, w, h, mask.data(), n, k, offsets);
                const int red = std::min(255, static_cast<int>((255.0 - 0x30) / k * (k - hits) + 0x30 + 0.5));
                ASSERT_EQ(p.at(x, y)[2], red) << n << " at " << x << "," << y;
            }
    }
}

TEST(EffectPictures, BlendDarkenNeverLightensThePage) {
    struct Case {
        int percent;
        uint8_t source, target, result;
    } cases[] = {
        {100, 0, 128, 0},                        // black at 100 % onto mid grey: black, not a wrapped value
        {0, 100, 200, 100},                      // percent 0: the smaller of the two
        {0, 200, 100, 100},  {50, 100, 200, 73}, // 100 - 55 x 127 / 255
        {100, 200, 50, 0},                       // below 0 held at 0
        {60, 154, 255, 154},                     // onto white the source itself
        {100, 255, 17, 17},                      // a white source leaves the page alone
    };
    for (const Case &c : cases) {
        Picture s(1, 1), t(1, 1);
        s.set(0, 0, c.source, c.source, c.source);
        if (c.source == 255) s.set(0, 0, 255, 255, 255);
        t.set(0, 0, c.target, c.target, c.target);
        blendDarken(c.percent, 1, 1, s.bits.data(), t.bits.data());
        EXPECT_EQ(t.at(0, 0)[0], c.result) << c.percent << " " << int(c.source) << " " << int(c.target);
    }
}

TEST(EffectPictures, MaskedCopyAndSmoothing) {
    // The silhouette: a staircase; the picture inside red, outside white.
    const std::vector<std::string> rows = {"..........", "#.........", "##........", "###.......",
                                           "####......", "#####.....", "######....", "#######...",
                                           "########..", "#########."};
    Picture mask(rows), target(10, 10), source(10, 10);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) source.set(x, y, 0, 0, 255);
    copyMaskedPixels(target.bits.data(), source.bits.data(), mask.bits.data(), 10, 10);
    EXPECT_EQ(target.at(0, 5)[2], 255);
    EXPECT_EQ(target.at(0, 5)[0], 0) << "red inside";
    EXPECT_EQ(target.at(8, 5)[0], 255) << "white outside";
    const std::vector<uint8_t> before = target.bits;
    smoothEdges(target.bits.data(), mask.bits.data(), 10, 10);
    // Along the step the outside pixels take a share of the red; inside and
    // far from the edge nothing changes.
    int changed = 0;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            const bool inside = rows[y][x] == '#';
            const bool edge = !inside &&
                              ((x > 0 && rows[y][x - 1] == '#') || (y + 1 < 10 && rows[y + 1][x] == '#'));
            const bool same =
                std::equal(target.at(x, y), target.at(x, y) + 3, before.data() + stride24(10) * y + 3 * x);
            if (!edge) {
                EXPECT_TRUE(same) << x << "," << y;
            }
            if (!same) {
                ++changed;
                EXPECT_GT(target.at(x, y)[0], 0);
                EXPECT_LT(target.at(x, y)[0], 255);
            }
        }
    EXPECT_GT(changed, 4);
    // A straight edge is left as it is.
    Picture square({"......", ".####.", ".####.", ".####.", "......"});
    Picture plain(6, 5), red(6, 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) red.set(x, y, 0, 0, 255);
    copyMaskedPixels(plain.bits.data(), red.bits.data(), square.bits.data(), 6, 5);
    const std::vector<uint8_t> untouched = plain.bits;
    smoothEdges(plain.bits.data(), square.bits.data(), 6, 5);
    EXPECT_EQ(plain.bits, untouched);
}

TEST(EffectPictures, SizesAreCheckedBeforeAnythingIsMade) {
    EXPECT_TRUE(effectSizeOk(4000, 4000));
    EXPECT_FALSE(effectSizeOk(0, 10));
    EXPECT_FALSE(effectSizeOk(10, -1));
    EXPECT_FALSE(effectSizeOk(int64_t{1} << 19, 2));
    EXPECT_FALSE(effectSizeOk(int64_t{1} << 14, int64_t{1} << 14));
    EffectPicture p;
    EXPECT_FALSE(p.allocate(100000, 100000));
    EXPECT_TRUE(p.empty());
    EXPECT_TRUE(p.allocate(3, 2));
    EXPECT_EQ(p.stride(), 12u);
    EXPECT_EQ(p.info()->bmiHeader.biHeight, -2);
    EXPECT_EQ(p.info()->bmiHeader.biBitCount, 24);
    // A soft edge as wide as the whole limit is held to it.
    EXPECT_EQ(glowDiameter(32767, 1200, 1000), EFFECT_MAX_STEPS);
}

} // namespace
