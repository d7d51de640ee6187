#include "support/sample_form.h"

#include "forms/basic_item_format.h"

using namespace form;

namespace fb {

namespace {

Item shaped(int kind, int32_t x, int32_t y, int32_t w, int32_t h, int32_t penCode, uint32_t colour, int32_t fill) {
    return item(kind)
        .i16(ITEM_BACKGROUND_MODE, 1)
        .i16(SHAPE_FILL_CODE, fill)
        .i32(SHAPE_PEN_WIDTH, penCode)
        .i32(SHAPE_X, x)
        .i32(SHAPE_Y, y)
        .i32(SHAPE_WIDTH, w)
        .i32(SHAPE_HEIGHT, h)
        .i32(kind == KIND_ARC ? ARC_PEN_COLOUR : SHAPE_PEN_COLOUR, colour)
        .i32(kind == KIND_ARC ? ARC_BACKGROUND_COLOUR : SHAPE_BACKGROUND_COLOUR, 0xFFFFFF);
}

} // namespace

Form sampleForm() {
    Form f;
    f.version = 501;
    f.fonts = {Font{0, 0, "IPAGothic"}};
    Section s;
    s.name = "MAIN";
    s.marginLeft = 567;   // 1 cm
    s.marginTop = 567;
    s.areaWidth = 11906 - 2 * 567;
    s.areaHeight = 16838 - 2 * 567;
    s.items = {
        shaped(KIND_BOX, 0, 0, 10772, 15704, 2, 0x000000, 0),                        // frame
        shaped(KIND_BOX, 567, 567, 9638, 1134, 2, 0x804000, 4)                       // title band
            .i16(BOX_CORNER_BITS, 15)
            .i32(BOX_CORNER_RADIUS, 500),
        text(850, 700, 9000, 850, "Sample form").i32(60, 0x000000).i16(24, 200),
        line(567, 2268, 9638, 0, 3).i32(LINE_PEN_COLOUR, 0x0000C0),
        data(850, 2835, 9000, 567, "NAME\t@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@").i32(60, 0x000000).i16(24, 120),
        line(567, 3402, 9638, 0, -2),                                                // dotted rule
        shaped(KIND_CIRCLE, 1134, 4536, 2835, 2835, 2, 0x008000, 0),
        shaped(KIND_ARC, 4536, 4536, 2835, 2835, 2, 0x0000C0, 1)
            .i16(ARC_MODE, 2)
            .i32(ARC_START_X, 2835)
            .i32(ARC_START_Y, 1417)
            .i32(ARC_END_X, 1417)
            .i32(ARC_END_Y, 0),
    };
    f.sections = {s};
    return f;
}

} // namespace fb
