// Version-1 text filled with a hatch: a form whose header lets its texts take
// their fill pattern, a face whose font entry allows outlined characters and a
// DATA item with a hatched fill draw the characters as hatched outlines in
// the text colour, on the page image and on the PDF page alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/fill_codes.h"
#include "core/form_format.h"
#include "kbrapi101.h"
#include "support/page_agreement.h"
#include "support/sample_form.h"

namespace {

constexpr uint32_t kRed = 0x0000FF; // 0x00BBGGRR

// A large DATA item "NAME" in the gothic face, red, hatched.
struct Case {
    const char *name;
    int32_t fontBackgrounds; // form header: texts may take their fill pattern
    int fontFlag;            // font entry: characters may be drawn as outlines
    int outline;
    bool utf8;
    bool hatched; // else set in the plain text colour
};

agreement::Scene hatchedScene(const Case &c) {
    fb::Form f;
    f.version = 501;
    f.fontBackgrounds = c.fontBackgrounds;
    f.fonts.push_back({0, c.fontFlag, fb::toCodePage932("ＭＳ ゴシック")});
    fb::Item it = fb::data(1440, 1440, 8640, 1800, "NAME\t&&&", 0);
    it.i16(6, 1).i16(8, FILL_HATCH_FIRST).i16(24, 720).u8(28, 128).u8(29, 128);
    it.u8(37, static_cast<uint8_t>(c.outline)).i32(60, kRed).i32(64, 0xFFFFFF);
    fb::Section s;
    s.name = "MAIN";
    s.items = {it};
    f.sections = {s};
    agreement::Scene scene;
    scene.name = c.name;
    scene.form = f;
    if (c.utf8)
        scene.settings = [](int32_t h) { EXPECT_EQ(kbSetLong(h, KB_LONG_STRING_MODE, KB_STRINGS_UTF8), 0); };
    scene.draw = [](int32_t h) {
        EXPECT_EQ(kbSetFieldText(h, "NAME", "HHH"), 0);
        EXPECT_EQ(kbDrawForm(h, KB_DRAW_ALL), 0);
    };
    return scene;
}

struct Ink {
    int dots = 0, other = 0;
};

// Ink dots of the raster, and how many of them are not the text colour (a
// red channel well above the other two).
Ink inkOf(const agreement::Raster &r) {
    Ink ink;
    for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x) {
            if (!r.ink(x, y)) continue;
            ++ink.dots;
            const uint32_t c = r.at(x, y);
            const int red = (c >> 16) & 0xFF, green = (c >> 8) & 0xFF, blue = c & 0xFF;
            if (!(red > 160 && green < 100 && blue < 100)) ++ink.other;
        }
    return ink;
}

// The solid cases come first: the hatched ones are measured against them.
const Case kCases[] = {
    {"no-pattern-option", 0, 1, 1, false, false},
    {"no-outline-font", 1, 0, 0, false, false},
    {"hatched", 1, 1, 0, false, true},
    {"hatched-utf8", 1, 1, 0, true, true},
    {"hatched-outlined", 1, 1, 1, false, true},
    {"hatched-outlined-utf8", 1, 1, 1, true, true},
};

TEST(HatchedText, DataCharactersTakeTheirPatternInTheTextColourOnBothPages) {
    agreement::Folder folder("kbhatch");
    // Three 72 pt characters: solid ones set about four times the dots of
    // hatched ones.
    int solidDots = 0;
    int plainHatch[2][2] = {}; // rendered ink without outline, by string mode and reader
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.name);
        const agreement::Scene scene = hatchedScene(c);
        const agreement::Outputs out = agreement::drawScene(scene, folder.path());
        ASSERT_GT(out.dpi, 0);
        const Ink image = inkOf(out.image);
        EXPECT_GT(image.dots, 200);
        EXPECT_EQ(image.other, 0);
        if (!c.hatched) solidDots = std::max(solidDots, image.dots);
        else EXPECT_LT(image.dots * 2, solidDots);
        for (const agreement::Reader &reader : agreement::readers()) {
            SCOPED_TRACE(reader.name);
            const agreement::Raster render = reader.render(out.pdf, out.dpi);
            agreement::writeComparison(out.image, render, folder.file(scene.name + "." + reader.name + ".ppm"));
            const Ink pdf = inkOf(render);
            EXPECT_EQ(pdf.other, 0);
            // The same characters, hatched or solid like the page image's.
            EXPECT_LT(pdf.dots, image.dots * 3);
            EXPECT_GT(pdf.dots * 3, image.dots);
            if (!c.hatched) continue;
            // The outline adds a stroke round every character.
            int &plain = plainHatch[c.utf8][&reader - agreement::readers().data()];
            if (c.outline == 0) plain = pdf.dots;
            else EXPECT_GT(pdf.dots, plain * 5 / 4);
        }
    }
}

// A version-2 fixed text filled with a hatch takes it in the text colour on
// both pages, whatever pen colour the page had before.
TEST(HatchedText, Version2CharactersTakeTheirPatternInTheTextColourOnBothPages) {
    agreement::Folder folder("kbhatch2");
    fb::Form f;
    f.version = 801;
    f.fonts.push_back({0, 1, fb::toCodePage932("ＭＳ ゴシック")});
    fb::Item it = fb::item(form::KIND_TEXT2)
                      .i16(6, 1)
                      .i16(8, FILL_HATCH_FIRST)
                      .i16(16, 100)
                      .i16(18, 0)
                      .i16(24, 720)
                      .u8(28, 128)
                      .u8(29, 128)
                      .i32(44, 1440)
                      .i32(48, 1440)
                      .i32(52, 8640)
                      .i32(56, 1800)
                      .i32(60, kRed)
                      .i32(64, 0xFFFFFF)
                      .withText("HHH");
    fb::Section s;
    s.name = "MAIN";
    s.items = {it};
    f.sections = {s};
    agreement::Scene scene;
    scene.name = "text2-hatched";
    scene.form = f;
    scene.draw = [](int32_t h) {
        // A blue pen left from earlier drawing.
        EXPECT_EQ(kbSetLong(h, KB_LONG_TEXT_COLOUR, 0xFF0000), 0);
        EXPECT_EQ(kbDrawLine(h, 0, 0, 100, 0), 0);
        EXPECT_EQ(kbDrawForm(h, KB_DRAW_ALL), 0);
    };
    const agreement::Outputs out = agreement::drawScene(scene, folder.path());
    ASSERT_GT(out.dpi, 0);
    const Ink image = inkOf(out.image);
    EXPECT_GT(image.dots, 200);
    for (const agreement::Reader &reader : agreement::readers()) {
        SCOPED_TRACE(reader.name);
        const agreement::Raster render = reader.render(out.pdf, out.dpi);
        agreement::writeComparison(out.image, render, folder.file(scene.name + "." + reader.name + ".ppm"));
        const Ink pdf = inkOf(render);
        EXPECT_GT(pdf.dots * 3, image.dots);
        EXPECT_LT(pdf.other, image.other + 40) << "ink in another colour than the text's";
    }
}

} // namespace
