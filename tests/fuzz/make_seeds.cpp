// Writes the seed corpus of the form targets: builder forms of every version
// with items of every kind, the sample invoice, and data fields of every
// kind of picture (numbers, dates, fills) as DATA and as DATA2 items.
#include <cstdio>
#include <string>

#include "core/shape2_item_format.h"
#include "support/form_builder.h"
#include "support/sample_form.h"

using namespace form;

// Builds forms in memory with the form builder and writes each to the given folder, from plain
// items of every version to shapes with extreme effects. Numbered seeds share one counter across
// all the blocks, so adding a version or a block shifts the names of later files, while the sample
// and the mask forms have fixed names. The first form that cannot be written ends the run with
// exit code 1, leaving the earlier files in place; a missing folder argument gives 2.
int main(int argc, char **argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_seeds FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    int n = 0;
    for (int version : {101, 201, 501, 701, 801, 901}) {
        fb::Form f;
        f.version = version;
        f.kinsokuStart = "\x81\x41\x81\x42";
        f.kinsokuEnd = "(";
        f.fonts = {{0, 0, "Arial"}, {3, 1, "MS Gothic"}};
        fb::Section s;
        s.name = "A";
        s.height = 1440;
        // These eleven items go into every version. The last line is kept out of the draw order,
        // so the forms also hold an item that the order does not list.
        s.items = {
            fb::line(0, 0, 100, 0),
            fb::box(0, 0, 100, 100),
            fb::item(KIND_CIRCLE),
            fb::item(KIND_ARC),
            fb::item(KIND_POLYGON).withPoints({{0, 0}, {1, 1}, {2, 0}, {3, 3}, {4, 0}, {5, 5}, {6, 0}, {7, 7}}),
            fb::text(0, 0, 100, 100, std::string(40, 't')),
            fb::data(0, 0, 100, 100, "name\t@@@"),
            fb::item(KIND_GRID).withText("grid\t2\t3"),
            fb::big(11, true, "bar\t3\t12345"),
            fb::big(12, false, "img"),
            fb::line(0, 0, 5, 5).notInOrder()};
        // Item kinds 14 to 20 and the decorated texts go only into versions 701, 801 and 901; the
        // older three keep to the items above and the group below.
        if (version >= 701)
            for (int k : {14, 15, 16, 17, 18, 19, 20}) s.items.push_back(fb::item(k).withText("v2"));
        // Decorated version-2 texts: warped, slanted and arc, with a shadow,
        // a frame and a bevel.
        if (version >= 701)
            for (int shape : {10, 16, 20, 23, 30})
                s.items.push_back(fb::item(KIND_TEXT2)
                                      .i16(24, 140)
                                      .i32(52, 2400)
                                      .i32(56, 1400)
                                      .fxU8(FX_DECO_SHAPE, static_cast<uint8_t>(shape))
                                      .fxU8(FX_WARP_STRENGTH, 60)
                                      .fxU8(FX_SHADOW_ON, 1)
                                      .fxU8(FX_SHADOW_KIND, 4)
                                      .fxU8(FX_FRAME_ON, 1)
                                      .fxU8(FX_FRAME_KIND, 24)
                                      .fxU8(FX_BEVEL_KIND, 1)
                                      .fxI16(FX_BEVEL_DEPTH, 20)
                                      .withText("Deco"));
        s.items.push_back(fb::group({{KIND_LINE, 1}, {KIND_BOX, 0}}));
        // The second section is a full copy under another name. The form loader target asks for
        // sections 1 and 2 by number and for "A" and "B" by name, so these names and their order
        // let all of its lookups find something.
        fb::Section b = s;
        b.name = "B";
        f.sections = {s, b};
        f.page = s;
        if (!fb::writeForm(f, folder + "/seed" + std::to_string(++n) + ".frm")) return 1;
    }
    // Named items of every kind with formulas over fields and grid cells.
    fb::Form f;
    f.version = 801;
    fb::Section s;
    s.name = "A";
    // The texts are tab-separated, starting with the item's name, and formulas refer to other
    // items by that name. The total uses price, qty and a cell of the grid g, which comes later in
    // the list, so a name must be changed in its formulas too. The last item covers a minus sign
    // directly after an operator.
    s.items = {
        fb::data(0, 0, 100, 100, "price\t#,##0"),
        fb::data(0, 0, 100, 100, "qty\t###"),
        fb::data(0, 0, 100, 100, "total\t#,##0.00\t(price*qty-1)/3+g[2:1]\t"),
        fb::item(KIND_GRID).withText("g\t2\t3\t@@\t10\t0\t0\t0\t##\t10\t0\t0\t0\t1\t1\t1\tx\t0\t0\tc1"),
        fb::big(13, false, "chart\t2\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t1\ts\t1\t2\t3\t1\t1\t0\t1\ti\t1\t5"),
        fb::item(KIND_DATA2).withText("amount\t#,##0\tprice*-2\t")};
    f.sections = {s};
    if (!fb::writeForm(f, folder + "/seed" + std::to_string(++n) + ".frm")) return 1;

    if (!fb::writeForm(fb::sampleForm(), folder + "/sample.frm")) return 1;
    // Pictures of every kind the field setters fill, pitches as the designer
    // stores them (128: no extra room).
    const char *const masks[] = {"#,##0",
                                 "###,##0.00",
                                 "-#,##0",
                                 "\\#,##0",
                                 "0000",
                                 "##0.0#",
                                 "YYYY/MM/DD",
                                 "YY/M/D HH:NN:SS",
                                 "GGGE\x94\x4E"
                                 "M\x8C\x8E"
                                 "D\x93\xFA",
                                 "GE/MM/DD",
                                 "@@@@@@@@",
                                 "&&&&&&&&",
                                 "!",
                                 "@@@@-@@@@",
                                 "XXX",
                                 ""};
    // Version 501 carries the masks in DATA items and 801 in DATA2 items, so both kinds meet the
    // same list.
    for (int version : {501, 801}) {
        fb::Form m;
        m.version = version;
        m.fonts = {{0, 0, "Arial"}};
        fb::Section a;
        a.name = "A";
        // The sixteen masks are stacked 400 apart, so the last field starts at 6000 and ends at
        // 6360, inside the 8000 area.
        a.paperWidth = a.areaWidth = 8000;
        a.paperHeight = a.areaHeight = 8000;
        int32_t y = 0;
        for (const char *mask : masks) {
            // The field number comes from its position, F0 at 0 and F15 at 6000, so this divisor
            // must match the step added to y at the end of the loop.
            const std::string text = "F" + std::to_string(y / 400) + "\t" + mask;
            fb::Item d = version < 701 ? fb::data(100, y, 3000, 360, text)
                                       : fb::item(KIND_DATA2).withText(text);
            // The four 32-bit values are the field's left, top, width and height. The DATA2 item
            // was made without a rectangle and gets it here; for DATA they repeat what the builder
            // call was given.
            d.u8(28, 128).u8(29, 128).i16(16, 100).i16(24, 100).i32(44, 100).i32(48, y).i32(52, 3000).i32(56,
                                                                                                          360);
            a.items.push_back(d);
            y += 400;
        }
        fb::Section b = a;
        b.name = "B";
        m.sections = {a, b};
        m.page = a;
        if (!fb::writeForm(m, folder + "/masks" + std::to_string(version) + ".frm")) return 1;
    }

    // Version-2 shapes with shadows, frames, bevels and arrow heads.
    fb::Form fx;
    fx.version = 801;
    fb::Section e;
    e.name = "A";
    // Takes the item by value and returns the changed copy, so a shape can be built, decorated and
    // added in one expression.
    auto shadow = [](fb::Item it, int kind) {
        return it.fxU8(FX_SHADOW_ON, 1)
            .fxU8(FX_SHADOW_KIND, static_cast<uint8_t>(kind))
            .fxU8(FX_SHADOW_SCALE, 100)
            .fxI16(FX_SHADOW_X, 100)
            .fxI16(FX_SHADOW_Y, 100)
            .fxI16(FX_SHADOW_SOFTNESS, 50)
            .fxU8(FX_SHADOW_SLANT, 20);
    };
    auto frame = [](fb::Item it, int kind) {
        return it.fxU8(FX_FRAME_ON, 1)
            .fxU8(FX_FRAME_KIND, static_cast<uint8_t>(kind))
            .fxI16(FX_FRAME_X, 100)
            .fxI16(FX_FRAME_Y, 100)
            .fxI16(FX_FRAME_WIDTH, 50);
    };
    // One shape for each shadow kind from 1 to 10, then one for each frame kind from 21 to 25 and
    // each bevel kind from 1 to 4, so every effect is also drawn without the others.
    for (int k = 1; k <= 10; ++k) e.items.push_back(shadow(fb::box2(k * 300, 0, 200, 200, 1, 0, 1), k));
    for (int k = 21; k <= 25; ++k) e.items.push_back(frame(fb::circle2(k * 100, 400, 200, 200, 1, 0, 1), k));
    for (int k = 1; k <= 4; ++k)
        e.items.push_back(fb::box2(k * 300, 800, 200, 200, 1, 0, 1)
                              .fxU8(FX_BEVEL_KIND, static_cast<uint8_t>(k))
                              .fxU8(FX_BEVEL_STRENGTH, 25)
                              .fxI16(FX_BEVEL_DEPTH, 50));
    // The two ends get different arrow kinds and sizes, so a mix-up between start and end changes
    // the drawing.
    e.items.push_back(fb::line2(0, 1200, 1000, 100, 2, 0)
                          .u8(LINE2_START_ARROW_KIND, 1)
                          .u8(LINE2_START_ARROW_SIZE, 5)
                          .u8(LINE2_END_ARROW_KIND, 5)
                          .u8(LINE2_END_ARROW_SIZE, 9));
    e.items.push_back(
        shadow(fb::polygon2({{0, 1300}, {100, 0}, {100, 100}, {0, 100}}, true, false, 1, 0, 205), 4));
    e.items.push_back(fb::arc2(0, 1400, 200, 200, 1, 0, 101, 2, {200, 100}, {100, 0}));
    fx.sections = {e};
    if (!fb::writeForm(fx, folder + "/seed" + std::to_string(++n) + ".frm")) return 1;

    // Many page-sized shapes, each with a soft inner shadow, an extrusion and
    // a deep bevel, at moderate and at extreme extents: the effect work of
    // one drawing call stays bounded.
    for (int extent : {600, 32000}) {
        // Effect distances are stored as signed 16-bit values, so 32000 is close to the limit of
        // 32767 and a much larger extent would not fit.
        fb::Form heavy;
        heavy.version = 801;
        fb::Section hs;
        hs.name = "A";
        for (int i = 0; i < 60; ++i) {
            // Even numbers are boxes and odd ones circles. The kinds cycle with lengths 10, 5 and
            // 4, so the combinations repeat after 20 shapes: number 13 is a circle with shadow
            // kind 4, frame kind 24 and bevel kind 2. As the shadow cycle is even, boxes get only
            // the odd shadow kinds and circles the even ones.
            fb::Item it = i % 2 == 0 ? fb::box2(0, 0, 11000, 15000, 1, 0, 1)
                                     : fb::circle2(0, 0, 11000, 15000, 1, 0, 1);
            // The setters change the item in place, so the result of the chain can be dropped and
            // the item added afterwards.
            it.fxU8(FX_SHADOW_ON, 1)
                .fxU8(FX_SHADOW_KIND, static_cast<uint8_t>(1 + i % 10))
                .fxU8(FX_SHADOW_SCALE, 100)
                .fxU8(FX_SHADOW_SLANT, 30)
                .fxI16(FX_SHADOW_X, extent)
                .fxI16(FX_SHADOW_Y, extent)
                .fxI16(FX_SHADOW_SOFTNESS, extent)
                .fxU8(FX_FRAME_ON, 1)
                .fxU8(FX_FRAME_KIND, static_cast<uint8_t>(21 + i % 5))
                .fxI16(FX_FRAME_X, extent)
                .fxI16(FX_FRAME_Y, extent)
                .fxI16(FX_FRAME_WIDTH, extent)
                .fxU8(FX_BEVEL_KIND, static_cast<uint8_t>(1 + i % 4))
                .fxU8(FX_BEVEL_STRENGTH, 100)
                .fxI16(FX_BEVEL_DEPTH, extent)
                .fxI16(FX_BEVEL_BAND, extent / 2);
            hs.items.push_back(it);
        }
        heavy.sections = {hs};
        if (!fb::writeForm(heavy, folder + "/seed" + std::to_string(++n) + ".frm")) return 1;
    }
    return 0;
}
