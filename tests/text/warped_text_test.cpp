// The envelope warp of a picture: ink moves down or up its column to the
// rows of the envelope, white never covers ink.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "draw/effect_pictures.h"
#include "text/warped_text.h"

namespace {

struct Picture {
    int32_t w, h;
    std::vector<uint8_t> bits;
    Picture(int32_t width, int32_t height)
        : w(width), h(height), bits(stride24(width) * static_cast<size_t>(height), 0xFF) {}
    uint8_t *at(int32_t x, int32_t y) { return &bits[y * stride24(w) + x * 3]; }
    void ink(int32_t x, int32_t y, uint8_t v = 0) { std::memset(at(x, y), v, 3); }
    bool inked(int32_t x, int32_t y) { return at(x, y)[0] != 0xFF; }
};

TEST(WarpTextBitmap, FullStrengthSqueezesTheNarrowEndToOneRow) {
    Picture p(20, 10);
    for (int32_t y = 0; y < 10; ++y) p.ink(0, y), p.ink(19, y);
    warpTextBitmap(p.bits.data(), p.w, p.h, 2, 100);
    EXPECT_TRUE(p.inked(0, 0)) << "shape 2 keeps the top";
    for (int32_t y = 1; y < 10; ++y) EXPECT_FALSE(p.inked(0, y)) << y;
    // Column 19 of 20 has a band of 9.5 rows: rows 0-8.
    for (int32_t y = 0; y < 9; ++y) EXPECT_TRUE(p.inked(19, y)) << "the wide end keeps its rows " << y;
    EXPECT_FALSE(p.inked(19, 9));
}

TEST(WarpTextBitmap, WhiteNeverCoversInk) {
    // Shape 1 at full strength sends all of column 0 to the bottom row: the
    // one ink pixel of its top must stay there though white rows follow it.
    Picture p(20, 10);
    p.ink(0, 0, 0x40);
    warpTextBitmap(p.bits.data(), p.w, p.h, 1, 100);
    EXPECT_EQ(p.at(0, 9)[0], 0x40);
    for (int32_t y = 0; y < 9; ++y) EXPECT_FALSE(p.inked(0, y)) << y;
}

TEST(WarpTextBitmap, StrengthZeroAndCodesWithoutEnvelopeChangeNothing) {
    Picture p(31, 17);
    for (int32_t x = 0; x < 31; ++x)
        for (int32_t y = 0; y < 17; ++y)
            if ((x * 7 + y * 3) % 5 == 0) p.ink(x, y, static_cast<uint8_t>(x + y));
    const std::vector<uint8_t> before = p.bits;
    for (int32_t shape = 1; shape <= 18; ++shape) {
        warpTextBitmap(p.bits.data(), p.w, p.h, shape, 0);
        ASSERT_EQ(p.bits, before) << shape;
    }
    warpTextBitmap(p.bits.data(), p.w, p.h, 27, 100);
    EXPECT_EQ(p.bits, before);
    warpTextBitmap(nullptr, 10, 10, 1, 50);
    warpTextBitmap(p.bits.data(), 0, 17, 1, 50);
}

} // namespace
