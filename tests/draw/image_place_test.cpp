/*
 * Checks the rectangle in which a picture is drawn, worked out from its pixel size, the box, the
 * zoom in percent and two resolutions. Each table row becomes a test of its own, named after its
 * description.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <climits>
#include <string>

#include "draw/image_place.h"

namespace {

struct PlaceCase {
    const char *what;
    int32_t sw, sh, x, y, w, h, zoom, dpi, imageDpi, fit;
    PlacedImage want;
};

// With an image resolution the size is pixels * zoom * dpi / (100 * imageDpi), and the box gives
// only its corner: 7 * 150 * 600 / 7200 is 87.5, cut to 87. Without one, the fit flag fills the
// box; otherwise the aspect is kept and the picture centred, so a square in a 400 x 200 box
// becomes 200 x 200, moved right by 100.
const PlaceCase kCases[] = {
    {"resolution ignores the box", 300, 150, 10, 20, 5, 5, 100, 600, 150, 0, {10, 20, 1200, 600}},
    {"resolution with zoom, truncating", 7, 3, 0, 0, 1, 1, 150, 600, 72, 1, {0, 0, 87, 37}},
    {"fit fills the box", 100, 50, 1, 2, 300, 400, 100, 600, 0, 1, {1, 2, 300, 400}},
    {"aspect kept in a wide box", 100, 100, 0, 0, 400, 200, 100, 600, 0, 0, {100, 0, 200, 200}},
    {"aspect kept in a tall box", 100, 100, 0, 0, 200, 400, 100, 600, 0, 0, {0, 100, 200, 200}},
    {"same ratio is the box", 50, 25, 3, 4, 200, 100, 100, 600, 0, 0, {3, 4, 200, 100}},
    {"odd centring truncates", 10, 10, 0, 0, 15, 10, 100, 600, 0, 0, {2, 0, 10, 10}},
    // 32-bit products would wrap here.
    {"huge zoom and dpi clamp", 100000, 100000, 0, 0, 1, 1, 1000, 100000, 1, 0, {0, 0, INT_MAX, INT_MAX}},
    {"product beyond 32 bits still exact", 60000, 1, 0, 0, 1, 1, 400, 1200, 600, 0, {0, 0, 480000, 8}},
    {"centring a huge box", 1, 1, 0, 0, INT_MAX, 1, 100, 600, 0, 0, {INT_MAX / 2, 0, 1, 1}},
    {"no pixels keeps the box", 0, 10, 5, 5, 20, 20, 100, 600, 0, 0, {5, 5, 20, 20}},
    {"empty box", 10, 10, 5, 5, 0, 0, 100, 600, 0, 0, {5, 5, 0, 0}},
};

class PlaceImageRect : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(PlaceImageRect, GivesTheDrawnRectangle) {
    const PlaceCase &c = GetParam();
    PlacedImage p = placeImageRect(c.sw, c.sh, c.x, c.y, c.w, c.h, c.zoom, c.dpi, c.imageDpi, c.fit);
    EXPECT_EQ(p.x, c.want.x) << c.what;
    EXPECT_EQ(p.y, c.want.y) << c.what;
    EXPECT_EQ(p.width, c.want.width) << c.what;
    EXPECT_EQ(p.height, c.want.height) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Boxes, PlaceImageRect, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<PlaceCase> &info) {
                             // gtest wants distinct names of letters, digits and underscores, so
                             // two descriptions must differ in more than punctuation. The cast is
                             // needed because isalnum is undefined for negative values.
                             std::string name;
                             for (const char *c = info.param.what; *c; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

} // namespace
