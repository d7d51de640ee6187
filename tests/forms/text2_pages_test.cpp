// TEXT2 and DATA2 items on real pages: a form printed to a PNG page image
// (read back with libpng) and to a PDF page (read with pdftotext and
// rendered by pdftoppm, pictures listed by pdfimages). Plain items reach the
// PDF as text; items with effects are captured as a picture at their box.
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include "core/form_format.h"
#include "core/form_position.h"
#include "draw/effect_cache.h"
#include "draw/effect_pictures.h"
#include "form_job_fixture.h"
#include "forms/form_draw.h"
#include "support/page_bitmap.h"
#include "support/page_raster.h"
#include "support/shell_command.h"

using namespace form;

namespace {

constexpr uint32_t BLACK = 0x000000, BLUE = 0xFF0000, GREY = 0x808080, RED = 0x0000FF;
constexpr int32_t FORM_ZOOM = 200;
constexpr int32_t RASTER_DPI = 192;
constexpr int32_t BUTTON_STYLE_CHECK = 12;
constexpr int32_t PROPERTY_SIZE = 1;

// Dots with a channel below 240 are ink.
constexpr int INK_BELOW = 240;

using kbtest::Box;
using kbtest::grown;
using kbtest::inkIn;
using kbtest::Raster;
using kbtest::rgbOf;
using kbtest::show;

Raster decodePng(const std::string &path) {
    Raster r = kbtest::readPngRaster(path);
    r.inkBelow = INK_BELOW;
    return r;
}

bool near(uint32_t a, uint32_t b, int tolerance) {
    for (int i = 0; i < 3; ++i)
        if (std::abs(static_cast<int>((a >> (8 * i)) & 0xFF) - static_cast<int>((b >> (8 * i)) & 0xFF)) >
            tolerance)
            return false;
    return true;
}

// Where pixels near `colour` lie in the window.
Box colourIn(const Raster &r, Box window, uint32_t colour) {
    return kbtest::boxWhere(r, window, [&](int x, int y) { return near(r.at(x, y), colour, 24); });
}

struct Place {
    int32_t x, y, w, h; // twips
};

// A version-2 text record: 14 pt, natural width, font 0, black, normal
// text mode, solid characters, no extra pitch.
fb::Item text2Record(int kind, const Place &p, const std::string &text, uint32_t colour = BLACK) {
    return fb::item(kind)
        .i16(6, 1)
        .i16(8, 1)
        .u8(28, 128)
        .u8(29, 128)
        .i16(16, 100)
        .i16(18, 0)
        .i16(24, 140)
        .i32(44, p.x)
        .i32(48, p.y)
        .i32(52, p.w)
        .i32(56, p.h)
        .i32(60, colour)
        .i32(64, 0xFFFFFF)
        .withText(text);
}

fb::Item shadowed(fb::Item it, int kind, int32_t dx, int32_t dy, uint32_t colour = GREY) {
    return it.fxU8(FX_SHADOW_ON, 1)
        .fxU8(FX_SHADOW_KIND, static_cast<uint8_t>(kind))
        .fxU8(FX_SHADOW_SCALE, 100)
        .fxI32(FX_SHADOW_COLOUR, colour)
        .fxI16(FX_SHADOW_X, dx)
        .fxI16(FX_SHADOW_Y, dy);
}

// A mask that keeps 30 bytes of a value as they are.
const std::string MASK(30, '&');

fb::Item framed(fb::Item it, int kind, int32_t x, int32_t y, uint32_t nearColour, uint32_t farColour) {
    return it.fxU8(FX_FRAME_ON, 1)
        .fxU8(FX_FRAME_KIND, static_cast<uint8_t>(kind))
        .fxI16(FX_FRAME_X, x)
        .fxI16(FX_FRAME_Y, y)
        .fxI32(FX_FRAME_COLOUR, nearColour)
        .fxI32(FX_FRAME_END_COLOUR, farColour);
}

fb::Item bevelled(fb::Item it, int kind, int32_t depth) {
    return it.fxU8(FX_BEVEL_KIND, static_cast<uint8_t>(kind))
        .fxU8(FX_BEVEL_STRENGTH, 25)
        .fxI16(FX_BEVEL_DEPTH, depth);
}

// The places of the page's items.
const Place PLAIN{720, 720, 5000, 600};
const Place AMOUNT{720, 1800, 7000, 600};
const Place WIDE{720, 2880, 5000, 600};
const Place SHADOW{720, 3960, 5000, 600};
const Place FLAT{720, 5040, 5000, 0};
const Place BUTTON{720, 6120, 5000, 600};
const Place BIG{720, 7200, 7000, 900};
const Place FRAME{720, 8640, 5000, 600};
const Place BEVEL{720, 9720, 9000, 1400};
// Slanted text, shapes 19 to 22, side by side; the last one shadowed.
Place slantPlace(int shape) { return {720 + (shape - 19) * 2700, 11520, 2400, 1800}; }
// Arc text, shapes 23 to 26, half a circle of sweep.
Place arcPlace(int shape) { return {720 + (shape - 23) * 2700, 13680, 2400, 1800}; }

fb::Form text2Form() {
    fb::Form f = plainForm();
    f.fonts = {fb::Font{0, 0, "IPAGothic"}};
    fb::Section &s = f.sections[0];
    s.marginLeft = 0;
    s.marginTop = 0;
    s.items = {text2Record(KIND_TEXT2, PLAIN, "PlainText2"),
               text2Record(KIND_DATA2, AMOUNT, "AMOUNT\t" + MASK),
               text2Record(KIND_DATA2, WIDE, "WIDE\t" + MASK),
               shadowed(text2Record(KIND_TEXT2, SHADOW, "Shadowed", BLUE), 4, 100, 100),
               text2Record(KIND_TEXT2, FLAT, "FlatText"),
               text2Record(KIND_DATA2, BUTTON, "CHECK\t" + MASK).u8(35, BUTTON_STYLE_CHECK),
               text2Record(KIND_DATA2, BIG, "BIG\t" + MASK),
               framed(text2Record(KIND_TEXT2, FRAME, "Extruded", BLUE), 24, 150, 150, GREY, GREY),
               bevelled(text2Record(KIND_TEXT2, BEVEL, "Bevel", BLUE).i16(24, 480).u8(30, 1), 1, 60),
               text2Record(KIND_TEXT2, slantPlace(19), "Rising19").fxU8(FX_DECO_SHAPE, 19),
               text2Record(KIND_TEXT2, slantPlace(20), "Falling20").fxU8(FX_DECO_SHAPE, 20),
               text2Record(KIND_TEXT2, slantPlace(21), "Upright21").fxU8(FX_DECO_SHAPE, 21),
               shadowed(text2Record(KIND_TEXT2, slantPlace(22), "Shadow22", BLUE).fxU8(FX_DECO_SHAPE, 22), 4,
                        100, 100)};
    for (int shape = 23; shape <= 26; ++shape)
        s.items.push_back(text2Record(KIND_TEXT2, arcPlace(shape), "Arc" + std::to_string(shape) + "text")
                              .fxU8(FX_DECO_SHAPE, static_cast<uint8_t>(shape))
                              .fxU8(FX_WARP_STRENGTH, 50));
    return f;
}

// "Amount 12345" in code page 932 with two full-width characters.
const std::string AMOUNT_VALUE = "Amount 12345 \x8b\xe0\x8a\x7a";
const std::u16string WIDE_VALUE = u"UTF16 \u65e5\u672c\u8a9e";

class Text2Pages : public FormJobTest {
protected:
    // KB_EFFECTS_DUMP=<folder> keeps the pages.
    Text2Pages() { keepPagesVariable = "KB_EFFECTS_DUMP"; }
    // The form printed on a new job of `kind` into `file`, the fields set;
    // the job is closed.
    // A printer in direct mode (`direct`) draws the items straight to its page.
    JobContext print(int32_t kind, const std::string &file, int32_t zoom = FORM_ZOOM, bool direct = false) {
        PrintSteps steps;
        if (direct)
            steps.beforeStart = [](int32_t h) {
                EXPECT_EQ(kbSetLong(h, KB_LONG_DIRECT_MODE, KB_DIRECT_ON), 0);
            };
        steps.fill = [](int32_t h) {
            EXPECT_EQ(kbSetFieldText(h, "AMOUNT", AMOUNT_VALUE.c_str()), 0);
            const std::u16string name = u"WIDE";
            EXPECT_EQ(kbSetFieldTextW(h, reinterpret_cast<const uint16_t *>(name.c_str()),
                                      reinterpret_cast<const uint16_t *>(WIDE_VALUE.c_str())),
                      0);
            EXPECT_EQ(kbSetFieldText(h, "CHECK", "1"), 0);
            EXPECT_EQ(kbSetFieldText(h, "BIG", "Big"), 0);
            EXPECT_EQ(kbSetFieldLong(h, "BIG", PROPERTY_SIZE, 280), 0);
        };
        return printed(kind, text2Form(), file, zoom, steps);
    }
    // Another form printed the same way, without fields.
    JobContext printForm(int32_t kind, const fb::Form &form, const std::string &file,
                         int32_t zoom = FORM_ZOOM) {
        return printed(kind, form, file, zoom);
    }
    // A PDF page rendered by pdftoppm at the raster resolution.
    Raster renderPdf(const std::string &file) {
        const std::string prefix = file + ".page";
        EXPECT_EQ(std::system(("pdftoppm -r " + std::to_string(RASTER_DPI) + " -png -singlefile '" + file +
                               "' '" + prefix + "'")
                                  .c_str()),
                  0);
        return decodePng(prefix + ".png");
    }
};

Box boxOf(const JobContext &job, const Place &p, double scale) {
    auto s = [scale](int v) { return static_cast<int>(v * scale + 0.5); };
    return {s(formToDeviceX(job, p.x)), s(formToDeviceY(job, p.y)), s(formToDeviceX(job, p.x + p.w)),
            s(formToDeviceY(job, p.y + p.h))};
}

// Slanted text: the ink inside the box, from its lower left to its upper
// right (rising) or from its upper left to its lower right (falling).
void expectSlanted(const Raster &r, const std::function<Box(const Place &)> &box) {
    for (int shape = 19; shape <= 22; ++shape) {
        SCOPED_TRACE("slanted " + std::to_string(shape));
        const Box b = box(slantPlace(shape));
        const Box ink = inkIn(r, grown(b, 30));
        ASSERT_FALSE(ink.empty()) << show(b);
        EXPECT_GE(ink.left, b.left - 2) << show(ink) << show(b);
        EXPECT_GE(ink.top, b.top - 2) << show(ink) << show(b);
        EXPECT_LE(ink.right, b.right + (shape == 22 ? 12 : 2)) << show(ink) << show(b);
        EXPECT_LE(ink.bottom, b.bottom + (shape == 22 ? 12 : 2)) << show(ink) << show(b);
        EXPECT_GT(ink.right - ink.left, (b.right - b.left) * 3 / 4) << "spread across the box";
        EXPECT_GT(ink.bottom - ink.top, (b.bottom - b.top) / 2) << "down the diagonal";
        const int third = (b.right - b.left) / 3;
        const Box left = inkIn(r, {b.left, b.top, b.left + third, b.bottom});
        const Box right = inkIn(r, {b.right - third, b.top, b.right, b.bottom});
        ASSERT_FALSE(left.empty());
        ASSERT_FALSE(right.empty());
        const bool rising = shape == 19 || shape == 21;
        const int drop = (left.top + left.bottom) / 2 - (right.top + right.bottom) / 2;
        EXPECT_GT(rising ? drop : -drop, (b.bottom - b.top) / 4) << show(left) << show(right);
    }
    const Box s = box(slantPlace(22));
    EXPECT_FALSE(colourIn(r, grown(s, 20), rgbOf(GREY)).empty()) << "the shadow pass";
    EXPECT_FALSE(colourIn(r, grown(s, 20), rgbOf(BLUE)).empty()) << "the main pass";
}

// Arc text: the ink inside the box; an upper arc higher in the middle than
// at its ends, a lower arc lower.
void expectArcs(const Raster &r, const std::function<Box(const Place &)> &box) {
    for (int shape = 23; shape <= 26; ++shape) {
        SCOPED_TRACE("arc " + std::to_string(shape));
        const Box b = box(arcPlace(shape));
        const Box ink = inkIn(r, grown(b, 30));
        ASSERT_FALSE(ink.empty()) << show(b);
        EXPECT_GE(ink.left, b.left - 2) << show(ink) << show(b);
        EXPECT_GE(ink.top, b.top - 2) << show(ink) << show(b);
        EXPECT_LE(ink.right, b.right + 2) << show(ink) << show(b);
        EXPECT_LE(ink.bottom, b.bottom + 2) << show(ink) << show(b);
        const int w = b.right - b.left;
        const Box middle = inkIn(r, {b.left + w * 2 / 5, b.top, b.right - w * 2 / 5, b.bottom});
        const Box end = inkIn(r, {b.left, b.top, b.left + w / 5, b.bottom});
        ASSERT_FALSE(middle.empty());
        ASSERT_FALSE(end.empty());
        const int rise = (end.top + end.bottom) / 2 - (middle.top + middle.bottom) / 2;
        const bool upper = shape == 23 || shape == 25;
        EXPECT_GT(upper ? rise : -rise, (b.bottom - b.top) / 6) << show(middle) << show(end);
    }
}

// Ink of each item inside its box (the shadow within its offset), nothing
// for the item of height 0 nor for the button; the overridden size larger.
void expectItems(const Raster &r, const std::function<Box(const Place &)> &box, const std::string &what) {
    SCOPED_TRACE(what);
    for (const Place *p : {&PLAIN, &AMOUNT, &WIDE, &BIG}) {
        const Box b = box(*p);
        const Box ink = inkIn(r, grown(b, 40));
        ASSERT_FALSE(ink.empty()) << show(b);
        EXPECT_GE(ink.left, b.left - 2) << show(ink) << " in " << show(b);
        EXPECT_GE(ink.top, b.top - 2) << show(ink) << " in " << show(b);
        EXPECT_LE(ink.right, b.right + 2) << show(ink) << " in " << show(b);
        EXPECT_LE(ink.bottom, b.bottom + 2) << show(ink) << " in " << show(b);
    }
    // The value is longer than the stored name: all of it is drawn.
    const Box amount = inkIn(r, grown(box(AMOUNT), 40));
    const Box name = box(AMOUNT);
    EXPECT_GT(amount.right - amount.left, (name.right - name.left) / 3) << show(amount);
    const Box flat = box(FLAT);
    EXPECT_TRUE(inkIn(r, {flat.left - 10, flat.top - 60, flat.right + 10, flat.top + 60}).empty());
    EXPECT_TRUE(inkIn(r, grown(box(BUTTON), 10)).empty()) << "buttons are not drawn as text";
    // 28 pt against 14 pt: about twice as tall.
    const Box big = inkIn(r, grown(box(BIG), 40)), plain = inkIn(r, grown(box(PLAIN), 40));
    EXPECT_GT(big.bottom - big.top, (plain.bottom - plain.top) * 3 / 2) << show(big) << show(plain);
    // The shadow and the extrusion: grey ink to the lower right of the blue
    // text, by their offsets (1 mm, 1.5 mm).
    for (const auto &[place, offset] : {std::pair{&SHADOW, 100}, std::pair{&FRAME, 150}}) {
        const Box b = box(*place);
        const Box blue = colourIn(r, grown(b, 60), rgbOf(BLUE));
        const Box grey = colourIn(r, grown(b, 60), rgbOf(GREY));
        ASSERT_FALSE(blue.empty()) << show(b);
        ASSERT_FALSE(grey.empty()) << show(b);
        const int d = offset * RASTER_DPI / 2540;
        EXPECT_NEAR(grey.right - blue.right, d, 3) << show(grey) << show(blue);
        EXPECT_NEAR(grey.bottom - blue.bottom, d, 3) << show(grey) << show(blue);
        EXPECT_GE(grey.left, blue.left - 1) << show(grey) << show(blue);
        EXPECT_GE(grey.top, blue.top - 1) << show(grey) << show(blue);
    }
    // The bevel lights the glyphs: several tones of blue inside the box.
    const Box bevel = box(BEVEL);
    const Box ink = inkIn(r, grown(bevel, 40));
    ASSERT_FALSE(ink.empty());
    EXPECT_GE(ink.left, bevel.left - 2);
    EXPECT_LE(ink.bottom, bevel.bottom + 2);
    std::set<uint32_t> tones;
    int inked = 0, bluish = 0;
    for (int y = ink.top; y <= ink.bottom; ++y)
        for (int x = ink.left; x <= ink.right; ++x)
            if (r.inked(x, y)) {
                const uint32_t c = r.at(x, y);
                tones.insert(c & 0xF0F0F0);
                ++inked;
                bluish += (c & 0xFF) > ((c >> 16) & 0xFF) + 40;
            }
    EXPECT_GE(tones.size(), 6u) << "a lit and shaded face, not a flat fill";
    EXPECT_GT(bluish, inked * 2 / 3) << "in the text colour";
    expectSlanted(r, box);
    expectArcs(r, box);
}

TEST_F(Text2Pages, PlainAndShadowedItemsOnPngAndPdfPages) {
    const JobContext png = print(DEVICE_PNG, "text2.png");
    ASSERT_EQ(png.outputDpi * png.zoom / 100, RASTER_DPI);
    const Raster pngPage = decodePng(path("text2.png"));
    ASSERT_GT(pngPage.width, 0);
    expectItems(
        pngPage, [&](const Place &p) { return boxOf(png, p, 1.0); }, "PNG page");

    const JobContext pdf = print(DEVICE_PDF, "text2.pdf");
    const std::string file = path("text2.pdf");
    int status = 0;
    const std::string text = kbtest::runShell("pdftotext '" + file + "' -", &status);
    ASSERT_EQ(status, 0);
    EXPECT_NE(text.find("PlainText2"), std::string::npos) << text;
    EXPECT_NE(text.find("Amount 12345 \xe9\x87\x91\xe9\xa1\x8d"), std::string::npos) << text;
    EXPECT_NE(text.find("UTF16 \xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e"), std::string::npos) << text;
    EXPECT_NE(text.find("Big"), std::string::npos) << text;
    EXPECT_EQ(text.find("Shadowed"), std::string::npos) << "a shadowed item is a picture";
    EXPECT_EQ(text.find("Extruded"), std::string::npos);
    EXPECT_EQ(text.find("Bevel"), std::string::npos);
    EXPECT_EQ(text.find("Rising19"), std::string::npos) << "decorated text is a picture";
    EXPECT_EQ(text.find("FlatText"), std::string::npos);

    const std::string prefix = file + ".page";
    ASSERT_EQ(std::system(("pdftoppm -r " + std::to_string(RASTER_DPI) + " -png -singlefile '" + file + "' '" +
                           prefix + "'")
                              .c_str()),
              0);
    const Raster pdfPage = decodePng(prefix + ".png");
    ASSERT_GT(pdfPage.width, 0);
    expectItems(
        pdfPage, [&](const Place &p) { return boxOf(pdf, p, RASTER_DPI / 144.0); }, "PDF page");
    const std::string images = kbtest::runShell("pdfimages -list '" + file + "'", &status);
    ASSERT_EQ(status, 0);
    EXPECT_GE(std::count(images.begin(), images.end(), '\n'), 3) << images;
}

// ---- warped text ----

// Shapes 1-18 and 27 in a grid of boxes, then a shadowed, an extruded and a
// bevelled envelope.
Place warpPlace(int n) { return {720 + (n % 4) * 2700, 720 + (n / 4) * 1800, 2400, 1400}; }
constexpr int WARP_SHAPES = 19; // 1-18 and 27
int warpShape(int n) { return n < 18 ? n + 1 : 27; }
constexpr int WARP_SHADOW = WARP_SHAPES, WARP_FRAME = WARP_SHAPES + 1, WARP_BEVEL = WARP_SHAPES + 2;
constexpr int WARP_SLANTS = WARP_BEVEL + 1;
constexpr int WARP_SOFT = WARP_SLANTS + 2, WARP_CP932 = WARP_SOFT + 1, WARP_UTF16 = WARP_SOFT + 2;
constexpr int WARP_OUTLINE = WARP_UTF16 + 1;
const std::string WARP_TEXT = "HHHHHHH";

fb::Item warped(int n, int shape, uint32_t colour = BLACK) {
    return text2Record(KIND_TEXT2, warpPlace(n), WARP_TEXT, colour)
        .i16(24, 280)
        .fxU8(FX_DECO_SHAPE, static_cast<uint8_t>(shape))
        .fxU8(FX_WARP_STRENGTH, 60);
}

fb::Form warpForm() {
    fb::Form f = plainForm();
    f.fonts = {fb::Font{0, 0, "IPAGothic"}, fb::Font{1, 1, "IPAGothic"}};
    fb::Section &s = f.sections[0];
    s.marginLeft = 0;
    s.marginTop = 0;
    s.items.clear();
    for (int n = 0; n < WARP_SHAPES; ++n) s.items.push_back(warped(n, warpShape(n)));
    s.items.push_back(shadowed(warped(WARP_SHADOW, 10, BLUE), 4, 100, 100));
    s.items.push_back(framed(warped(WARP_FRAME, 10, BLUE), 24, 150, 150, GREY, GREY));
    s.items.push_back(bevelled(warped(WARP_BEVEL, 10, BLUE), 1, 60));
    // Shadowed slanted text beside them, characters turned and upright.
    for (int shape : {20, 21})
        s.items.push_back(shadowed(text2Record(KIND_TEXT2, warpPlace(WARP_SLANTS + shape - 20), "Slanted", BLUE)
                                       .fxU8(FX_DECO_SHAPE, static_cast<uint8_t>(shape)),
                                   4, 100, 100));
    // Soft shadows draw the whole text themselves; the same three characters
    // in code page 932 and in UTF-16.
    s.items.push_back(shadowed(warped(WARP_SOFT, 10, BLUE), 7, 100, 100)
                          .fxI16(FX_SHADOW_SOFTNESS, 100)
                          .fxU8(FX_SHADOW_FADE, 0));
    s.items.push_back(text2Record(KIND_TEXT2, warpPlace(WARP_CP932), "\x93\xfa\x96\x7b\x8c\xea")
                          .i16(24, 280)
                          .fxU8(FX_DECO_SHAPE, 10)
                          .fxU8(FX_WARP_STRENGTH, 60));
    s.items.push_back(text2Record(KIND_TEXT2, warpPlace(WARP_UTF16), "\xe5\x65\x2c\x67\x9e\x8a")
                          .i16(24, 280)
                          .i16(116, 1)
                          .fxU8(FX_DECO_SHAPE, 10)
                          .fxU8(FX_WARP_STRENGTH, 60));
    // Font 1 draws in outline mode: blue characters outlined in red.
    s.items.push_back(warped(WARP_OUTLINE, 10, BLUE).i16(18, 1).u8(37, 1).i16(106, 30).i32(108, RED));
    return f;
}

// The ink of the left, middle and right fifth of a box.
struct Slices {
    Box part[3];
    int height(int i) const { return part[i].bottom - part[i].top; }
    int centre(int i) const { return (part[i].top + part[i].bottom) / 2; }
};

Slices slicesOf(const Raster &r, const Box &b, const Box &ink) {
    const int w = ink.right - ink.left, part = w / 8;
    Slices s;
    const int from[3] = {ink.left, ink.left + (w - part) / 2, ink.right - part};
    for (int i = 0; i < 3; ++i) s.part[i] = inkIn(r, {from[i], b.top - 4, from[i] + part, b.bottom + 4});
    return s;
}

int spread(int a, int b, int c) { return std::max({a, b, c}) - std::min({a, b, c}); }

// Each envelope where its formulas put the ink: the band grows to the right
// (1-3), shrinks (4-6), is pinched in the middle (7-9, 13-15) or bulges
// there (10-12, 16-18), keeping the bottom, top or middle of the box.
void expectEnvelopes(const Raster &r, const std::function<Box(const Place &)> &box, int tolerance) {
    for (int n = 0; n < WARP_SHAPES; ++n) {
        const int shape = warpShape(n);
        SCOPED_TRACE("envelope " + std::to_string(shape));
        const Box b = box(warpPlace(n));
        const Box ink = inkIn(r, grown(b, 30));
        ASSERT_FALSE(ink.empty()) << show(b);
        EXPECT_GE(ink.left, b.left - tolerance) << show(ink) << show(b);
        EXPECT_GE(ink.top, b.top - tolerance) << show(ink) << show(b);
        EXPECT_LE(ink.right, b.right + tolerance) << show(ink) << show(b);
        EXPECT_LE(ink.bottom, b.bottom + tolerance) << show(ink) << show(b);
        EXPECT_GT(ink.right - ink.left, (b.right - b.left) * 3 / 4) << "spread across the box";
        const Slices s = slicesOf(r, b, ink);
        for (int i = 0; i < 3; ++i) ASSERT_FALSE(s.part[i].empty()) << i;
        const int left = s.height(0), middle = s.height(1), right = s.height(2);
        const std::string heights = std::to_string(left) + " " + std::to_string(middle) + " " +
                                    std::to_string(right);
        if (shape == 27) {
            EXPECT_LE(spread(left, middle, right), 2 + tolerance) << "not bent: " << heights;
            EXPECT_LE(s.part[1].top - b.top, (b.bottom - b.top) / 4) << "the text line at the top";
            continue;
        }
        // Strength 60 leaves 40 % of the height at the narrow end of a band.
        const int step = std::max(left, right) / 4;
        if (shape <= 3) EXPECT_GT(right - left, step) << heights;
        else if (shape <= 6) EXPECT_GT(left - right, step) << heights;
        else if (shape <= 9 || (shape >= 13 && shape <= 15))
            EXPECT_GT(std::min(left, right) - middle, step / 2) << heights;
        else EXPECT_GT(middle - std::max(left, right), step / 2) << heights;
        const int tops = spread(s.part[0].top, s.part[1].top, s.part[2].top);
        const int bottoms = spread(s.part[0].bottom, s.part[1].bottom, s.part[2].bottom);
        const int centres = spread(s.centre(0), s.centre(1), s.centre(2));
        switch (shape % 3) {
        case 1: EXPECT_LT(bottoms, tops) << "the bottom kept"; break;
        case 2: EXPECT_LT(tops, bottoms) << "the top kept"; break;
        default: EXPECT_LT(centres, std::max(tops, bottoms)) << "the middle kept"; break;
        }
    }
    // The shadow and the extrusion of a warped text: grey ink to the lower
    // right of the blue text, by their offsets.
    for (const auto &[n, offset] : {std::pair{WARP_SHADOW, 100}, std::pair{WARP_FRAME, 150},
                                    std::pair{WARP_SLANTS, 100}, std::pair{WARP_SLANTS + 1, 100}}) {
        SCOPED_TRACE("effect of item " + std::to_string(n));
        const Box b = box(warpPlace(n));
        const Box blue = colourIn(r, grown(b, 20), rgbOf(BLUE));
        const Box grey = colourIn(r, grown(b, 20), rgbOf(GREY));
        ASSERT_FALSE(blue.empty()) << show(b);
        ASSERT_FALSE(grey.empty()) << show(b);
        const int d = offset * RASTER_DPI / 2540;
        EXPECT_NEAR(grey.right - blue.right, d, tolerance + 1) << show(grey) << show(blue);
        EXPECT_NEAR(grey.bottom - blue.bottom, d, tolerance + 1) << show(grey) << show(blue);
    }
    const Box soft = grown(box(warpPlace(WARP_SOFT)), 20);
    const Box softInk = inkIn(r, soft);
    ASSERT_FALSE(softInk.empty()) << "the soft-shadowed text";
    EXPECT_GT(softInk.right - softInk.left, (soft.right - soft.left) / 2) << show(softInk);
    // Three full-width characters across the box, alike in both encodings.
    const Box cp932 = box(warpPlace(WARP_CP932)), utf16 = box(warpPlace(WARP_UTF16));
    const Box a = inkIn(r, grown(cp932, 10)), w = inkIn(r, grown(utf16, 10));
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(w.empty());
    EXPECT_GT(a.right - a.left, (cp932.right - cp932.left) * 3 / 4) << show(a);
    EXPECT_NEAR(a.left - cp932.left, w.left - utf16.left, 1) << show(a) << show(w);
    EXPECT_NEAR(a.right - cp932.left, w.right - utf16.left, 1) << show(a) << show(w);
    EXPECT_NEAR(a.top - cp932.top, w.top - utf16.top, 1) << show(a) << show(w);
    EXPECT_NEAR(a.bottom - cp932.top, w.bottom - utf16.top, 1) << show(a) << show(w);
    const Box outlined = grown(box(warpPlace(WARP_OUTLINE)), 10);
    const Box outline = colourIn(r, outlined, rgbOf(RED)), fill = colourIn(r, outlined, rgbOf(BLUE));
    ASSERT_FALSE(outline.empty()) << "the outline pen";
    ASSERT_FALSE(fill.empty()) << "the item brush inside";
    // The outline runs round the characters (a dot or two wide, resampled).
    EXPECT_NEAR(outline.left, fill.left, tolerance + 4) << show(outline) << show(fill);
    EXPECT_NEAR(outline.right, fill.right, tolerance + 4) << show(outline) << show(fill);
    EXPECT_LE(outline.top, fill.top + tolerance) << show(outline) << show(fill);
    const Box bevel = box(warpPlace(WARP_BEVEL));
    const Box ink = inkIn(r, grown(bevel, 40));
    ASSERT_FALSE(ink.empty());
    std::set<uint32_t> tones;
    for (int y = ink.top; y <= ink.bottom; ++y)
        for (int x = ink.left; x <= ink.right; ++x)
            if (r.inked(x, y)) tones.insert(r.at(x, y) & 0xF0F0F0);
    EXPECT_GE(tones.size(), 6u) << "a lit and shaded face";
}

// The same ink boxes on two outputs.
void expectSameEnvelopes(const Raster &a, const std::function<Box(const Place &)> &boxA, const Raster &b,
                         const std::function<Box(const Place &)> &boxB, int tolerance) {
    for (int n = 0; n <= WARP_OUTLINE; ++n) {
        SCOPED_TRACE("item " + std::to_string(n));
        const Box cellA = grown(boxA(warpPlace(n)), 30), cellB = grown(boxB(warpPlace(n)), 30);
        const Box ia = inkIn(a, cellA), ib = inkIn(b, cellB);
        ASSERT_FALSE(ia.empty());
        ASSERT_FALSE(ib.empty());
        const int dx = cellA.left - cellB.left, dy = cellA.top - cellB.top;
        EXPECT_NEAR(ia.left, ib.left + dx, tolerance) << show(ia) << show(ib);
        EXPECT_NEAR(ia.top, ib.top + dy, tolerance) << show(ia) << show(ib);
        EXPECT_NEAR(ia.right, ib.right + dx, tolerance) << show(ia) << show(ib);
        EXPECT_NEAR(ia.bottom, ib.bottom + dy, tolerance) << show(ia) << show(ib);
    }
}

TEST_F(Text2Pages, WarpedTextOnPngPdfAndPrinterPages) {
    const fb::Form form = warpForm();
    const JobContext png = printForm(DEVICE_PNG, form, "warp.png");
    const Raster pngPage = decodePng(path("warp.png"));
    ASSERT_GT(pngPage.width, 0);
    const auto pngBox = [&](const Place &p) { return boxOf(png, p, 1.0); };
    {
        SCOPED_TRACE("PNG page");
        expectEnvelopes(pngPage, pngBox, 2);
    }

    const JobContext pdf = printForm(DEVICE_PDF, form, "warp.pdf");
    const Raster pdfPage = renderPdf(path("warp.pdf"));
    ASSERT_GT(pdfPage.width, 0);
    const auto pdfBox = [&](const Place &p) { return boxOf(pdf, p, RASTER_DPI / 144.0); };
    {
        SCOPED_TRACE("PDF page");
        expectEnvelopes(pdfPage, pdfBox, 3);
        expectSameEnvelopes(pngPage, pngBox, pdfPage, pdfBox, 4);
    }
    int status = 0;
    const std::string text = kbtest::runShell("pdftotext '" + path("warp.pdf") + "' -", &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(text.find("HHH"), std::string::npos) << "warped text is a picture: " << text;
    const std::string images = kbtest::runShell("pdfimages -list '" + path("warp.pdf") + "'", &status);
    ASSERT_EQ(status, 0);
    EXPECT_GE(std::count(images.begin(), images.end(), '\n') - 2, WARP_BEVEL + 1) << images;

    // Printers draw the pictures at 144 dpi and stretch them to the page.
    const JobContext printer = printForm(DEVICE_PRINTER, form, "warp-printer.pdf", 100);
    const Raster printerPage = renderPdf(path("warp-printer.pdf"));
    ASSERT_GT(printerPage.width, 0);
    const auto printerBox = [&](const Place &p) {
        return boxOf(printer, p, double(RASTER_DPI) / printer.outputDpi);
    };
    {
        SCOPED_TRACE("printer page");
        expectEnvelopes(printerPage, printerBox, 6);
        expectSameEnvelopes(pngPage, pngBox, printerPage, printerBox, 8);
    }
}

// While the cache is active, a warped text drawn again with the same text
// and item is put back from its cached pictures; a new value is drawn anew.
TEST_F(Text2Pages, WarpedTextCacheReusedForTheSameText) {
    fb::Form f = plainForm();
    f.fonts = {fb::Font{0, 0, "IPAGothic"}};
    f.sections[0].marginLeft = 0;
    f.sections[0].marginTop = 0;
    f.sections[0].items = {text2Record(KIND_DATA2, warpPlace(0), "NAME\t" + MASK)
                               .i16(24, 280)
                               .fxU8(FX_DECO_SHAPE, 10)
                               .fxU8(FX_WARP_STRENGTH, 60)};
    const int32_t h = open(DEVICE_PNG);
    ASSERT_EQ(kbSetForm(h, write(f, "cache.frm").c_str(), 1, nullptr, FORM_ZOOM, 0, 0), 0);
    ASSERT_EQ(kbStartDoc(h, "cache", path("cache.png").c_str()), 0);
    ASSERT_EQ(kbSetFieldText(h, "NAME", "Cached"), 0);
    ASSERT_EQ(kbDrawForm(h, 1), 0);
    EXPECT_FALSE(job(h).effectCache) << "the cache is off while the page-ended flag is clear";
    ASSERT_EQ(kbEndPage(h), 0);

    job(h).pageEnded = 1;
    ASSERT_EQ(kbSetFieldText(h, "NAME", "Cached"), 0);
    ASSERT_EQ(kbDrawForm(h, 1), 0);
    ASSERT_TRUE(job(h).effectCache);
    ASSERT_EQ(job(h).effectCache->entries.size(), 1u);
    EffectCacheEntry &entry = job(h).effectCache->entries[0];
    EXPECT_EQ(entry.kind, EFFECT_CACHE_TEXT);
    ASSERT_FALSE(entry.colour.empty());
    // Mark the cached text red: a replay shows it.
    int marked = 0;
    for (int32_t y = 0; y < entry.colour.height(); ++y)
        for (int32_t x = 0; x < entry.colour.width(); ++x) {
            uint8_t *p = entry.colour.bits() + y * entry.colour.stride() + x * 3;
            if (p[0] != 0xFF || p[1] != 0xFF || p[2] != 0xFF) p[0] = 0, p[1] = 0, p[2] = 0xFF, ++marked;
        }
    ASSERT_GT(marked, 0);
    auto redAndBlack = [&](int &red, int &black) {
        const PageBitmap page = readPageBitmap(job(h));
        const Box b = boxOf(job(h), warpPlace(0), 1.0);
        red = black = 0;
        for (int y = std::max(b.top, 0); y <= b.bottom && y < page.height; ++y)
            for (int x = std::max(b.left, 0); x <= b.right && x < page.width; ++x) {
                const uint32_t c = page.pixels[static_cast<size_t>(y) * page.width + x];
                red += near(c, 0xFF0000, 40);
                black += near(c, 0x000000, 40);
            }
    };
    ASSERT_EQ(kbEndPage(h), 0);
    ASSERT_EQ(kbSetFieldText(h, "NAME", "Cached"), 0);
    ASSERT_EQ(kbDrawForm(h, 1), 0);
    int red = 0, black = 0;
    redAndBlack(red, black);
    EXPECT_GT(red, marked / 4) << "the cached pictures were put back";
    EXPECT_EQ(black, 0);

    ASSERT_EQ(kbEndPage(h), 0);
    ASSERT_EQ(kbSetFieldText(h, "NAME", "Changed"), 0);
    ASSERT_EQ(kbDrawForm(h, 1), 0);
    redAndBlack(red, black);
    EXPECT_EQ(red, 0) << "another text is drawn anew";
    EXPECT_GT(black, 0);
    EXPECT_EQ(job(h).effectCache->entries.size(), 1u) << "its entry replaced";
    ASSERT_EQ(kbEndPage(h), 0);
    EXPECT_EQ(kbEndDoc(h), 0);
}

// The virtual printer: outside direct mode the effects and decorated
// shapes are drawn on the page bitmap at 144 dpi and copied to the page;
// in direct mode every item is laid-out text on the printer itself.
TEST_F(Text2Pages, PrinterPagesOutsideAndInDirectMode) {
    const JobContext printer = print(DEVICE_PRINTER, "printer.pdf", 100);
    EXPECT_EQ(printer.directMode, 0);
    EXPECT_EQ(printer.effectResolution, 144);
    const Raster page = renderPdf(path("printer.pdf"));
    ASSERT_GT(page.width, 0);
    expectItems(
        page, [&](const Place &p) { return boxOf(printer, p, double(RASTER_DPI) / printer.outputDpi); },
        "printer page");
    int status = 0;
    const std::string text = kbtest::runShell("pdftotext '" + path("printer.pdf") + "' -", &status);
    ASSERT_EQ(status, 0);
    EXPECT_NE(text.find("PlainText2"), std::string::npos) << text;
    EXPECT_NE(text.find("Amount 12345 \xe9\x87\x91\xe9\xa1\x8d"), std::string::npos) << text;
    EXPECT_NE(text.find("UTF16 \xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e"), std::string::npos) << text;
    EXPECT_EQ(text.find("Rising19"), std::string::npos) << "decorated text is copied as pixels";

    const JobContext direct = print(DEVICE_PRINTER, "direct.pdf", 100, true);
    EXPECT_EQ(direct.directMode, 1);
    const std::string plain = kbtest::runShell("pdftotext '" + path("direct.pdf") + "' -", &status);
    ASSERT_EQ(status, 0);
    for (const char *t : {"PlainText2", "Shadowed", "Extruded", "Rising19", "Falling20", "Arc23text"})
        EXPECT_NE(plain.find(t), std::string::npos) << t << " as plain text: " << plain;
    const std::string images = kbtest::runShell("pdfimages -list '" + path("direct.pdf") + "'", &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(std::count(images.begin(), images.end(), '\n'), 2) << "no pictures: " << images;
    const Raster directPage = renderPdf(path("direct.pdf"));
    ASSERT_GT(directPage.width, 0);
    for (const Place *p : {&PLAIN, &AMOUNT, &WIDE, &SHADOW}) {
        const Box b = boxOf(direct, *p, double(RASTER_DPI) / direct.outputDpi);
        const Box ink = inkIn(directPage, grown(b, 40));
        ASSERT_FALSE(ink.empty()) << show(b);
        EXPECT_GE(ink.left, b.left - 2) << show(ink) << " in " << show(b);
        EXPECT_LE(ink.bottom, b.bottom + 2) << show(ink) << " in " << show(b);
    }
    const Box shadow = grown(boxOf(direct, SHADOW, double(RASTER_DPI) / direct.outputDpi), 40);
    EXPECT_FALSE(colourIn(directPage, shadow, rgbOf(BLUE)).empty());
    EXPECT_TRUE(colourIn(directPage, shadow, rgbOf(GREY)).empty()) << "no shadow in direct mode";
}

// The boxes copied from the page bitmap to the printer keep its white
// exactly: no pixel of the pictures is a grey just off white. (pdftoppm shows
// pure white pictures as 254 when it shrinks them by an uneven ratio, so the
// pictures are read as the page holds them.)
TEST_F(Text2Pages, PrinterCopiesKeepWhiteWhite) {
    print(DEVICE_PRINTER, "white.pdf", 100);
    int status = 0;
    kbtest::runShell("pdfimages -png '" + path("white.pdf") + "' '" + path("white") + "'", &status);
    ASSERT_EQ(status, 0);
    int pictures = 0;
    std::error_code ec;
    for (const auto &f : std::filesystem::directory_iterator(dir, ec)) {
        const std::string name = f.path().filename().string();
        if (name.rfind("white-", 0) != 0 || f.path().extension() != ".png") continue;
        const Raster r = decodePng(f.path().string());
        ASSERT_GT(r.width, 0) << name;
        ++pictures;
        long long white = 0, offWhite = 0;
        for (int y = 0; y < r.height; ++y)
            for (int x = 0; x < r.width; ++x) {
                const uint32_t c = r.at(x, y);
                const uint32_t grey = c & 0xFF;
                if (c == 0xFFFFFF) ++white;
                else if (c == grey * 0x010101 && grey >= 240) ++offWhite;
            }
        EXPECT_GT(white, 0) << name;
        EXPECT_EQ(offWhite, 0) << name;
    }
    EXPECT_GE(pictures, 3) << "the items with effects are copied as pictures";
}

// Warped items with values no form editor writes: boxes far beyond any
// picture, strengths and shapes out of range, boxes of a dot, no text size.
// They are skipped or drawn within their box, never past a buffer.
TEST_F(Text2Pages, WarpedItemsWithHostileValues) {
    fb::Form f = plainForm();
    f.fonts = {fb::Font{0, 0, "IPAGothic"}};
    fb::Section &s = f.sections[0];
    s.items.clear();
    const struct {
        Place place;
        int shape, strength, size;
    } cases[] = {{{720, 720, 2000000000, 2000000000}, 13, 60, 140},
                 {{720, 720, 100000, 100000}, 1, 60, 140},
                 {{720, 720, 2400, 1400}, 16, 255, 140},
                 {{720, 720, 2400, 1400}, 255, 100, 140},
                 {{720, 720, 1, 1}, 7, 100, 140},
                 {{720, 720, 2400, 1400}, 12, 60, 0},
                 {{720, 720, 2400, 1400}, 18, 60, 32000}};
    for (const auto &c : cases) {
        fb::Item it = text2Record(KIND_TEXT2, c.place, "Hostile \x93\xfa\x96\x7b")
                          .i16(24, c.size)
                          .fxU8(FX_DECO_SHAPE, static_cast<uint8_t>(c.shape))
                          .fxU8(FX_WARP_STRENGTH, static_cast<uint8_t>(c.strength));
        s.items.push_back(bevelled(framed(shadowed(it, 7, 3000, 3000), 25, 3000, 3000, GREY, GREY), 1, 30000));
        s.items.push_back(shadowed(text2Record(KIND_TEXT2, c.place, "Hostile")
                                       .i16(24, c.size)
                                       .fxU8(FX_DECO_SHAPE, static_cast<uint8_t>(c.shape))
                                       .fxU8(FX_WARP_STRENGTH, static_cast<uint8_t>(c.strength)),
                                   4, -32000, 32000));
    }
    // Effects of items larger than any page are left out, and the drawing
    // call says so.
    PrintSteps steps;
    steps.drawResult = KB_ERR_OUT_OF_MEMORY;
    for (const int32_t kind : {DEVICE_PNG, DEVICE_PDF}) {
        const JobContext j =
            printed(kind, f, kind == DEVICE_PNG ? "hostile.png" : "hostile.pdf", FORM_ZOOM, steps);
        const int64_t pagePixels = kind == DEVICE_PNG ? int64_t{j.outputBitmapWidth} * j.outputBitmapHeight
                                                      : int64_t{j.pageBitmapWidth} * j.pageBitmapHeight;
        EXPECT_LE(j.effectWorkSpent, callBudgetOfPage(pagePixels));
    }
}

} // namespace
