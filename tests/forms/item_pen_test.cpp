// Pen width codes in dots and the PDF capture test.
#include <gtest/gtest.h>

#include <climits>

#include "core/form_format.h"
#include "draw/item_pen.h"

TEST(PenWidthCode, DotsAndHundredthsOfAMillimetre) {
    struct Case {
        int32_t code, dpi, dotDpi, percent;
        bool codeIsDots;
        int32_t dots;
    } cases[] = {
        {PEN_CODE_MM100 + 100, 600, 300, 100, false, 23}, // 1 mm: 100 x 1000 / 4233
        {PEN_CODE_MM100 + 100, 600, 300, 200, false, 46},
        {PEN_CODE_MM100 + 254, 96, 96, 100, false, 9}, // 2540000/96 = 26458; 254000/26458
        {PEN_CODE_MM100 + 100, 0, 300, 100, false, 0}, // no resolution
        {PEN_CODE_MM100 + 100, -5, 300, 100, true, 0},
        {2, 600, 300, 100, false, 4}, // dots of 300 dpi on 600 dpi
        {2, 600, 300, 100, true, 2},  // printer: dots as they are
        {3, 96, 300, 150, false, 0},  // 96 x 3 / 300 truncates to 0
        {1, 600, 0, 100, false, 1},   // no dot resolution: taken as dots
        {PEN_CODE_MM100, 600, 300, 100, false, 0},
        {INT32_MAX, 600, 300, 100, false, 507304065},        // no overflow on the largest code
        {PEN_CODE_MM100 + 100, 3000000, 300, 100, false, 0}, // quotient 0: no division by zero
        {60000, 2000000, 1, 1000, false, INT32_MAX},         // saturates
    };
    for (const Case &c : cases)
        EXPECT_EQ(penCodeToDots(c.code, c.dpi, c.dotDpi, c.percent, c.codeIsDots), c.dots)
            << c.code << " " << c.dpi << " " << c.dotDpi << " " << c.percent;
}

TEST(PenWidthCode, PdfCapture) {
    uint8_t fx[form::ITEM_EFFECTS_SIZE] = {};
    EXPECT_FALSE(needsPdfCapture(0, 11, fx));
    EXPECT_TRUE(needsPdfCapture(0, 12, fx));
    fx[form::FX_BEVEL_KIND] = 1;
    EXPECT_FALSE(needsPdfCapture(0, 0, fx)); // a bevel needs a depth too
    form::writeI16(fx, form::FX_BEVEL_DEPTH, 3);
    EXPECT_TRUE(needsPdfCapture(0, 0, fx));
    uint8_t shadow[form::ITEM_EFFECTS_SIZE] = {};
    shadow[form::FX_SHADOW_ON] = 1;
    EXPECT_FALSE(needsPdfCapture(0, 0, shadow)); // solid pen
    EXPECT_TRUE(needsPdfCapture(2, 0, shadow));
    EXPECT_FALSE(needsPdfCapture(5, 0, shadow));
    uint8_t frame[form::ITEM_EFFECTS_SIZE] = {};
    frame[form::FX_FRAME_ON] = 1;
    EXPECT_TRUE(needsPdfCapture(4, 0, frame));
}
