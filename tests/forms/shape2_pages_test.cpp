// The version-2 shapes on real pages: a form with every shape and every
// effect kind printed to a PNG page image (read back with libpng) and to a
// PDF page (rendered by pdftoppm, pictures listed by pdfimages). Shapes land
// at their boxes, shadows at their offsets in their colour and fade, frames
// and extrusions around the figure, bevels light and shade the sides the
// light faces, and every rasterised item reaches the PDF page as one
// picture at its box. KB_EFFECTS_DUMP=<folder> keeps the pictures.
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "core/form_position.h"
#include "core/shape2_item_format.h"
#include "draw/effect_pictures.h"
#include "form_job_fixture.h"
#include "forms/form_draw.h"
#include "support/page_raster.h"
#include "support/picture_files.h"
#include "support/shell_command.h"

using namespace form;

namespace {

// Form colours keep red in the lowest byte, so RED is 0x0000FF and YELLOW, 0x00E0FF, is full red
// with green 0xE0. Raster dots have red in the highest byte instead, which is why the checks pass
// these constants through rgbOf before comparing.
constexpr uint32_t BLACK = 0x000000, RED = 0x0000FF, BLUE = 0xFF0000, GREEN = 0x00A000;
constexpr uint32_t GREY = 0x808080, YELLOW = 0x00E0FF, LIGHT_BLUE = 0xFFC080;
constexpr int32_t FILL_NONE_CODE = 0, FILL_SOLID_CODE = 1;
constexpr int32_t GRADIENT_CODE = 101, TEXTURE2_CODE = 205, TEXTURE256_CODE = 305;
constexpr int32_t PEN_2 = 2; // dots at the job's dot resolution
// Percent. The PNG test asserts outputDpi * zoom / 100 == 192, so 200 goes with an output of 96
// dpi; changing it breaks the match with RASTER_DPI that the dot arithmetic relies on.
constexpr int32_t FORM_ZOOM = 200;

// Renderers leave a few near-white dots around pictures: those are not ink.
constexpr int INK_BELOW = 248;

using kbtest::Box;
using kbtest::grown;
using kbtest::inkIn;
using kbtest::Raster;
using kbtest::readAll;
using kbtest::rgbOf;
using kbtest::show;

// The same ink threshold is set here and in renderPdf, so ink boxes taken from PNG and PDF rasters
// can be compared with each other.
Raster decodePng(const std::string &path) {
    Raster r = kbtest::readPngRaster(path);
    r.inkBelow = INK_BELOW;
    return r;
}

// Page 1 of a PDF file rendered without antialiasing at `dpi`.
Raster renderPdf(const std::string &pdf, int dpi) {
    Raster r = kbtest::renderPdfPage(pdf, dpi);
    r.inkBelow = INK_BELOW;
    return r;
}

// Index 0 is the lowest byte: red in a form colour, blue in a raster dot. Indexes run from 0 to 2.
int channel(uint32_t c, int i) { return static_cast<int>((c >> (8 * i)) & 0xFF); }
int lightness(uint32_t c) { return (channel(c, 0) + channel(c, 1) + channel(c, 2)) / 3; }

::testing::AssertionResult nearColour(uint32_t got, uint32_t want, int tolerance) {
    // The tolerance holds for each channel on its own and is inclusive, so a dot may be off by
    // that much in all three at once and still pass.
    for (int i = 0; i < 3; ++i)
        if (std::abs(channel(got, i) - channel(want, i)) > tolerance)
            return ::testing::AssertionFailure() << std::hex << "0x" << got << " is not 0x" << want;
    return ::testing::AssertionSuccess();
}

// The gallery: cells of 1.5 inch, a figure of 0.8 inch in each.
constexpr int32_t CELL = 2000, FIGURE = 1152, MARGIN = 400;
// Form units, 20 to the point and 1440 to the inch: a figure of 1152 is 57.6 points, or about 154
// dots at 192 dpi. The pitch of 2000 is about 267 dots, which leaves about 113 dots between
// neighbouring figures for shadows and frames.
struct Place {
    int32_t x, y, w, h;
};
// The 360 keeps room to the left of and above the figure inside its cell. Column 1, row 0 gives x
// = 400 + 2000 + 360 = 2760 and y = 760.
Place cell(int column, int row) {
    return {MARGIN + column * CELL + 360, MARGIN + row * CELL + 360, FIGURE, FIGURE};
}

// Offsets and softness are in hundredths of a millimetre, scale and fade in percent, slant in
// degrees. The gallery passes positive offsets for each kind, and the kind picks the direction.
// The item is taken by value, so the caller's copy keeps its old effect bytes.
fb::Item shadowed(fb::Item it, int kind, int32_t dx, int32_t dy, int softness = 0, int fade = 0,
                  int scale = 100, int slant = 0, uint32_t colour = GREY) {
    return it.fxU8(FX_SHADOW_ON, 1)
        .fxU8(FX_SHADOW_KIND, static_cast<uint8_t>(kind))
        .fxU8(FX_SHADOW_SCALE, static_cast<uint8_t>(scale))
        .fxU8(FX_SHADOW_SLANT, static_cast<uint8_t>(slant))
        .fxU8(FX_SHADOW_FADE, static_cast<uint8_t>(fade))
        .fxI32(FX_SHADOW_COLOUR, colour)
        .fxI16(FX_SHADOW_X, dx)
        .fxI16(FX_SHADOW_Y, dy)
        .fxI16(FX_SHADOW_SOFTNESS, softness);
}

// Kinds 21 to 24 are extruded by x and y, running from nearColour at the figure to farColour at
// the far end; kind 25 is used with zero offsets and a width instead. Inside this body the
// parameter nearColour hides the comparison function of the same name.
fb::Item framed(fb::Item it, int kind, int32_t x, int32_t y, uint32_t nearColour, uint32_t farColour,
                int width = 0) {
    return it.fxU8(FX_FRAME_ON, 1)
        .fxU8(FX_FRAME_KIND, static_cast<uint8_t>(kind))
        .fxI16(FX_FRAME_X, x)
        .fxI16(FX_FRAME_Y, y)
        .fxI32(FX_FRAME_COLOUR, nearColour)
        .fxI32(FX_FRAME_END_COLOUR, farColour)
        .fxI16(FX_FRAME_WIDTH, width);
}

// Depth and band are in hundredths of a millimetre. The band is the level strip between the two
// slopes of kinds 3 and 4; the gallery leaves it 0 for kinds 1 and 2.
fb::Item bevelled(fb::Item it, int kind, int32_t depth, int32_t band = 0, int strength = 25) {
    return it.fxU8(FX_BEVEL_KIND, static_cast<uint8_t>(kind))
        .fxU8(FX_BEVEL_STRENGTH, static_cast<uint8_t>(strength))
        .fxI16(FX_BEVEL_DEPTH, depth)
        .fxI16(FX_BEVEL_BAND, band);
}

// A solid body comes out in `colour`, not in fillColour: the checks expect BLUE in the middle of
// boxes whose background colour is LIGHT_BLUE or YELLOW. The background shows in the texture cell.
fb::Item box2At(const Place &p, uint32_t colour, int32_t fill, uint32_t fillColour = LIGHT_BLUE) {
    return fb::box2(p.x, p.y, p.w, p.h, PEN_2, colour, fill).i32(BOX2_BACKGROUND_COLOUR, fillColour);
}
fb::Item circle2At(const Place &p, uint32_t colour, int32_t fill, uint32_t fillColour = LIGHT_BLUE) {
    return fb::circle2(p.x, p.y, p.w, p.h, PEN_2, colour, fill).i32(CIRCLE2_BACKGROUND_COLOUR, fillColour);
}

// What the gallery holds, by name, with the cell it sits in.
struct Entry {
    // Must be unique, because byName keeps the first of two equal names and the checks find their
    // figure by this string.
    std::string name;
    // The figure's own box. Shadows, frames and arrow heads may put ink outside it.
    Place place;
    fb::Item item;
};

std::vector<Entry> galleryEntries() {
    std::vector<Entry> e;
    // Calls `make` at once with the figure box of the cell, so the item and the stored place
    // cannot disagree. Entries are printed in the order they are added here.
    auto add = [&](const std::string &name, int column, int row, std::function<fb::Item(const Place &)> make) {
        const Place p = cell(column, row);
        e.push_back({name, p, make(p)});
    };
    // Row 0: offset shadows toward each corner, and the two slanted ones.
    const int32_t off = 250; // 2.5 mm
    // The same positive offset serves four directions: kind 1 goes up and left, 2 up and right, 3
    // down and left, 4 down and right. Kinds 21 to 24 follow the same order for extrusions.
    for (int k = 1; k <= 4; ++k)
        add("shadow" + std::to_string(k), k - 1, 0,
            [=](const Place &p) { return shadowed(box2At(p, BLUE, FILL_SOLID_CODE), k, off, off); });
    add("shadow5", 4, 0,
        [=](const Place &p) { return shadowed(box2At(p, BLUE, FILL_SOLID_CODE), 5, off, off, 0, 0, 100, 20); });
    // Row 1: a slanted shadow to the right, a soft shadow, a faded one, a
    // grown one, a shadow of a circle.
    add("shadow6", 0, 1,
        [=](const Place &p) { return shadowed(box2At(p, BLUE, FILL_SOLID_CODE), 6, off, off, 0, 0, 100, 20); });
    add("soft", 1, 1,
        [=](const Place &p) { return shadowed(box2At(p, BLUE, FILL_SOLID_CODE), 4, off, off, 200); });
    add("faded", 2, 1, [=](const Place &p) {
        return shadowed(box2At(p, BLUE, FILL_SOLID_CODE), 4, off, off, 0, 60, 100, 0, BLACK);
    });
    add("scaled", 3, 1,
        [=](const Place &p) { return shadowed(box2At(p, BLUE, FILL_SOLID_CODE), 4, off, off, 0, 0, 150); });
    add("circleShadow", 4, 1, [=](const Place &p) {
        return shadowed(circle2At(p, RED, FILL_SOLID_CODE), 4, off, off, 100, 0, 100, 0, GREEN);
    });
    // Row 2: inner shadows 7-10 and a shaded frame.
    for (int k = 7; k <= 10; ++k)
        add("inner" + std::to_string(k), k - 7, 2, [=](const Place &p) {
            // Black over a blue body gives the checks a wide range of lightness: plain blue has (0
            // + 0 + 255) / 3 = 85 and full shadow 0.
            return shadowed(box2At(p, BLUE, FILL_SOLID_CODE, YELLOW), k, 200, 200, 200, 0, 100, 0, BLACK);
        });
    add("frame25", 4, 2,
        [=](const Place &p) { return framed(circle2At(p, RED, FILL_SOLID_CODE), 25, 0, 0, 0, 0, 200); });
    // Row 3: extrusions 21-24, one in a single colour.
    for (int k = 21; k <= 24; ++k)
        add("frame" + std::to_string(k), k - 21, 3, [=](const Place &p) {
            return framed(box2At(p, BLUE, FILL_SOLID_CODE, YELLOW), k, 300, 300, GREY, 0xE0E0E0);
        });
    // The two colours differ strongly on purpose of the check: green must appear where the
    // extrusion is sampled, so a shape that ignored the single-colour flag and ran towards red
    // would show.
    add("frameSingle", 4, 3, [=](const Place &p) {
        return framed(circle2At(p, BLUE, FILL_SOLID_CODE, YELLOW), 24, 300, 300, GREEN, RED)
            .fxU8(FX_FRAME_SINGLE_COLOUR, 1);
    });
    // Row 4: bevelled boxes, kinds 1-4, and a rounded one.
    for (int k = 1; k <= 4; ++k)
        add("bevelBox" + std::to_string(k), k - 1, 4, [=](const Place &p) {
            // Kinds 3 and 4 get a band of 0.6 mm and so two slopes; expectBevels recomputes their
            // zones from the same 300 and 60, so both places must change together.
            return bevelled(box2At(p, BLUE, FILL_SOLID_CODE, 0x30A0F0), k, 300, k >= 3 ? 60 : 0);
        });
    add("bevelRounded", 4, 4, [=](const Place &p) {
        return bevelled(box2At(p, BLUE, FILL_SOLID_CODE, 0x30A0F0), 1, 300).i16(BOX2_CORNER_BITS, 15);
    });
    // Row 5: bevelled ellipses, kinds 1-4, and a texture body.
    for (int k = 1; k <= 4; ++k)
        add("bevelEllipse" + std::to_string(k), k - 1, 5, [=](const Place &p) {
            return bevelled(circle2At(p, BLUE, FILL_SOLID_CODE, 0x30A0F0), k, 300, k >= 3 ? 60 : 0);
        });
    // The pen colour is set again after box2At has built the item, so the texture is expected in
    // red on yellow although BLACK was passed in.
    add("texture", 4, 5,
        [=](const Place &p) { return box2At(p, BLACK, TEXTURE2_CODE, YELLOW).i32(BOX2_PEN_COLOUR, RED); });
    // Row 6: lines with arrow heads of each kind, a gradient body, shapes.
    for (int k = 1; k <= 5; ++k)
        add("arrow" + std::to_string(k), 0, 6, [=](const Place &p) {
            // Five lines share one cell, a quarter of the figure height apart: 288 units or about
            // 38 dots. Each entry still stores the whole cell as its place, so expectArrows has to
            // work out this y again.
            const int32_t y = p.y + (k - 1) * (p.h / 4);
            return fb::line2(p.x, y, p.w, 0, 3, BLACK)
                .u8(LINE2_START_ARROW_KIND, static_cast<uint8_t>(k))
                .u8(LINE2_START_ARROW_SIZE, 5)
                .u8(LINE2_END_ARROW_KIND, static_cast<uint8_t>(k))
                .u8(LINE2_END_ARROW_SIZE, 9);
        });
    add("arrowShadow", 1, 6, [=](const Place &p) {
        // The negative height makes the line climb from the lower left to the upper right corner,
        // which puts its end head at the top right of the box.
        return shadowed(fb::line2(p.x, p.y + p.h, p.w, -p.h, 4, RED)
                            .u8(LINE2_END_ARROW_KIND, 1)
                            .u8(LINE2_END_ARROW_SIZE, 9),
                        4, 150, 150, 0, 0, 100, 0, GREY);
    });
    add("gradient", 2, 6, [=](const Place &p) { return box2At(p, BLACK, GRADIENT_CODE); });
    add("texture256", 3, 6, [=](const Place &p) { return circle2At(p, BLACK, TEXTURE256_CODE); });
    add("pie", 4, 6, [=](const Place &p) {
        // The two last points are relative to the box: the arc runs anticlockwise from the middle
        // of the right side to the middle of the top. With mode 2 that fills the upper right
        // quarter and leaves the lower left one blank.
        return fb::arc2(p.x, p.y, p.w, p.h, PEN_2, GREEN, FILL_SOLID_CODE, 2, {p.w, p.h / 2}, {p.w / 2, 0})
            .i32(ARC2_BACKGROUND_COLOUR, GREEN);
    });
    // Row 7: polygons, open with heads, closed curves, with shadows.
    add("polyline", 0, 7, [=](const Place &p) {
        // The first point is a page position and the others are offsets from that first point, not
        // from the one before. The two flags after the points are closed and straight-edged: here
        // open and straight.
        return fb::polygon2({{p.x, p.y + p.h}, {p.w / 3, -p.h}, {2 * p.w / 3, 0}, {p.w, -p.h}}, false, true, 3,
                            BLUE, 0)
            .u8(POLYGON2_START_ARROW_KIND, 4)
            .u8(POLYGON2_START_ARROW_SIZE, 5)
            .u8(POLYGON2_END_ARROW_KIND, 1)
            .u8(POLYGON2_END_ARROW_SIZE, 9);
    });
    add("triangle", 1, 7, [=](const Place &p) {
        return shadowed(fb::polygon2({{p.x, p.y + p.h}, {p.w / 2, -p.h}, {p.w, 0}}, true, true, PEN_2, GREEN,
                                     FILL_SOLID_CODE)
                            .i32(POLYGON2_BACKGROUND_COLOUR, GREEN),
                        4, off, off);
    });
    add("blob", 2, 7, [=](const Place &p) {
        return framed(
            fb::polygon2({{p.x, p.y}, {p.w, 0}, {p.w, p.h}, {0, p.h}}, true, false, PEN_2, RED, FILL_SOLID_CODE)
                .i32(POLYGON2_BACKGROUND_COLOUR, YELLOW),
            24, 250, 250, GREY, 0xE0E0E0);
    });
    add("curve", 3, 7, [=](const Place &p) {
        return fb::polygon2({{p.x, p.y + p.h}, {p.w / 3, -p.h}, {2 * p.w / 3, -p.h}, {p.w, 0}}, false, false, 3,
                            RED, 0)
            .u8(POLYGON2_END_ARROW_KIND, 3)
            .u8(POLYGON2_END_ARROW_SIZE, 9);
    });
    add("chord", 4, 7, [=](const Place &p) {
        // Mode 3 cuts the ellipse straight from the lower right to the upper left corner and keeps
        // the upper right part. Shadow kind 3 goes down and left, out past the cut side, where the
        // check counts grey dots.
        return shadowed(fb::arc2(p.x, p.y, p.w, p.h, PEN_2, BLUE, FILL_SOLID_CODE, 3, {p.w, p.h}, {0, 0})
                            .i32(ARC2_BACKGROUND_COLOUR, LIGHT_BLUE),
                        3, off, off);
    });
    return e;
}

fb::Form galleryForm(const std::vector<Entry> &entries) {
    fb::Form f = plainForm();
    fb::Section &s = f.sections[0];
    // With both margins at 0 an item's coordinates are also its position on the page, so jobBox
    // can convert a Place without adding the section's origin.
    s.marginLeft = 0;
    s.marginTop = 0;
    s.items.clear();
    for (const Entry &e : entries) s.items.push_back(e.item);
    return f;
}

class Shape2Pages : public FormJobTest {
protected:
    // KB_EFFECTS_DUMP=<folder> keeps the pages.
    Shape2Pages() { keepPagesVariable = "KB_EFFECTS_DUMP"; }
    // The form printed on a new job of `kind` into `file`; the job is closed.
    JobContext print(int32_t kind, const fb::Form &form, const std::string &file, int32_t zoom = FORM_ZOOM) {
        // The returned context is kept by the test after the job has closed: jobBox needs it to
        // turn form positions into device positions of that same job.
        return printed(kind, form, file, zoom);
    }
};

// One output of the gallery: its raster at 192 dpi and where a form box
// lands on it.
struct Output {
    std::string what;
    Raster r;
    // Gives raster dots whatever the device's own unit is, which lets one set of checks serve
    // three pages. The test's lambdas hold their JobContext by reference, so that context must
    // outlive the Output.
    std::function<Box(const Place &)> box;
    // Read by expectSameInk alone; the checks on a single page carry their own margins.
    int tolerance = 3; // dots of position, rounding of the effect resolution
};

constexpr int RASTER_DPI = 192;
// Takes hundredths of a millimetre and rounds to the nearest dot: 250 gives 18.9 and so 19, 300
// gives 23, 60 gives 5. Adding 0.5 before the cast rounds properly for values from zero up.
int dots(double mm100) { return static_cast<int>(mm100 * RASTER_DPI / 2540 + 0.5); }

Box jobBox(const JobContext &job, const Place &p, double scale) {
    // `scale` is raster dots per device unit: 1.0 for the PNG page, 192 / 144 for the PDF page.
    // Both corners are converted separately, so the right edge is rounded from its own position
    // and not from left plus a rounded width.
    auto s = [scale](int v) { return static_cast<int>(v * scale + 0.5); };
    return {s(formToDeviceX(job, p.x)), s(formToDeviceY(job, p.y)), s(formToDeviceX(job, p.x + p.w)),
            s(formToDeviceY(job, p.y + p.h))};
}

std::map<std::string, Entry> byName(const std::vector<Entry> &entries) {
    std::map<std::string, Entry> m;
    // emplace leaves an existing entry alone, so a second entry with the same name would be
    // dropped here without notice while still being printed.
    for (const Entry &e : entries) m.emplace(e.name, e);
    return m;
}

int lightAt(const Raster &r, int x, int y) { return lightness(r.at(x, y)); }

// Offset shadows: the shadow's colour beyond the corner it goes to, white
// beyond the opposite one, the figure itself at its box.
void expectOffsetShadows(const Output &o, const std::map<std::string, Entry> &g) {
    // off is 19 dots and half is 9, so a sample `half` beyond the figure lies near the middle of
    // the strip of shadow that shows.
    const int off = dots(250), half = off / 2;
    for (int k = 1; k <= 4; ++k) {
        const Box b = o.box(g.at("shadow" + std::to_string(k)).place);
        const int sx = (k == 2 || k == 4) ? 1 : -1, sy = k >= 3 ? 1 : -1;
        // (px, py) lies diagonally outside the corner the shadow goes to and (qx, qy) outside the
        // opposite one. For kind 4 that is 9 dots right of and below the lower right corner,
        // against 9 dots left of and above the upper left.
        const int px = sx > 0 ? b.right + half : b.left - half, py = sy > 0 ? b.bottom + half : b.top - half;
        const int qx = sx > 0 ? b.left - half : b.right + half, qy = sy > 0 ? b.top - half : b.bottom + half;
        EXPECT_TRUE(nearColour(o.r.at(px, py), rgbOf(GREY), 6)) << "shadow " << k << " " << show(b);
        EXPECT_FALSE(o.r.inked(qx, qy)) << "shadow " << k;
        EXPECT_TRUE(nearColour(o.r.at(b.cx(), b.cy()), rgbOf(BLUE), 6)) << "figure " << k;
        // Two opposite corners, 4 dots in, show that the figure fills its box and that the shadow
        // lies beneath it and not on top.
        EXPECT_TRUE(nearColour(o.r.at(b.left + 4, b.top + 4), rgbOf(BLUE), 6)) << "figure " << k;
        EXPECT_TRUE(nearColour(o.r.at(b.right - 4, b.bottom - 4), rgbOf(BLUE), 6)) << "figure " << k;
    }
    // A faded black shadow: black 60 % of the way to white.
    const Box f = o.box(g.at("faded").place);
    // 60 % of the way from 0 to 255 is 153 or 0x99, which the tolerance of 4 covers.
    EXPECT_TRUE(nearColour(o.r.at(f.right + half, f.bottom + half), 0x9A9A9A, 4))
        << std::hex << o.r.at(f.right + half, f.bottom + half);
    // Grown to 150 %: away from the offset corner.
    const Box s = o.box(g.at("scaled").place);
    const int w = s.right - s.left, h = s.bottom - s.top;
    // The enlarged shadow still starts 19 dots in from the figure's top left and grows right and
    // down, so 1.4 times the size is inside it and 1.6 times is outside.
    EXPECT_TRUE(nearColour(o.r.at(s.left + off + w * 14 / 10, s.top + off + h * 14 / 10), rgbOf(GREY), 6));
    // With a figure of 154 dots this point is 19 + 246 = 265 dots from its corner, just short of
    // the next cell's figure at about 267. A larger factor would hit that neighbour's ink.
    EXPECT_FALSE(o.r.inked(s.left + off + w * 16 / 10, s.top + off + h * 16 / 10));
    EXPECT_FALSE(o.r.inked(s.left - half, s.top + h / 2));
    // A soft shadow ramps across its edge from its colour to white.
    const Box soft = o.box(g.at("soft").place);
    // The row is the middle of the shifted shadow, where its right side is straight and the
    // corners do not disturb the ramp. The scan starts at edge - 12, which is 7 dots outside the
    // figure.
    const int y = soft.cy() + off, edge = soft.right + off;
    std::vector<int> ramp;
    for (int x = edge - 12; x <= edge + 12; ++x) ramp.push_back(lightAt(o.r, x, y));
    EXPECT_LE(ramp.front(), 140);
    EXPECT_GE(ramp.back(), 250);
    // A fall of up to 3 levels between neighbours is let through as rounding; a larger one means
    // the fade is not smooth.
    for (size_t i = 1; i < ramp.size(); ++i) EXPECT_GE(ramp[i] + 3, ramp[i - 1]) << "monotonic at " << i;
    const int between =
        static_cast<int>(std::count_if(ramp.begin(), ramp.end(), [](int v) { return v > 145 && v < 245; }));
    EXPECT_GE(between, 6) << "a ramp, not a step";
    // The nominal edge is the midpoint of the ramp, half way between the grey 128 and white 255:
    // about 191.
    EXPECT_NEAR(lightAt(o.r, edge, y), 191, 30);
    // A soft green shadow under a red circle.
    const Box c = o.box(g.at("circleShadow").place);
    EXPECT_TRUE(nearColour(o.r.at(c.cx() + off, c.bottom + off - 8), rgbOf(GREEN), 12));
    EXPECT_TRUE(nearColour(o.r.at(c.cx(), c.cy()), rgbOf(RED), 6));
}

// Slanted shadows lean their rows: the top row of kind 5 reaches further
// left than the bottom row by the box height x tan 20; kind 6 to the right.
void expectSlantedShadows(const Output &o, const std::map<std::string, Entry> &g) {
    const int off = dots(250);
    for (int k : {5, 6}) {
        const Box b = o.box(g.at("shadow" + std::to_string(k)).place);
        // These kinds shift up, so the shadow's rows run from top - 19 to bottom - 19. Staying 6
        // dots inside keeps clear of the ragged first and last rows.
        const int top = b.top - off + 6, bottom = b.bottom - off - 6;
        // The shadow's own dots only, within a box's width of the figure.
        auto extreme = [&](int y) {
            // 58 % of 154 is 89 dots to each side. That covers the shift of 19 plus a lean of
            // about 56, and stops before the shadow of the box to the left of shadow5, which
            // begins about 94 dots away.
            const int w = b.right - b.left;
            int found = k == 5 ? INT32_MAX : INT32_MIN;
            for (int x = b.left - w * 58 / 100; x <= b.right + w * 58 / 100; ++x)
                if (nearColour(o.r.at(x, y), rgbOf(GREY), 8))
                    found = k == 5 ? std::min(found, x) : std::max(found, x);
            return found;
        };
        const int lean = k == 5 ? extreme(bottom) - extreme(top) : extreme(top) - extreme(bottom);
        // 0.364 is tan 20. Between the two sampled rows lie 154 - 12 = 142 dots, so the lean
        // should be about 52, give or take 8.5.
        EXPECT_NEAR(lean, (bottom - top) * 0.364, (bottom - top) * 0.06) << "shadow " << k;
    }
}

void expectInnerShadows(const Output &o, const std::map<std::string, Entry> &g) {
    for (int k = 7; k <= 10; ++k) {
        const Box b = o.box(g.at("inner" + std::to_string(k)).place);
        // The dark corner is top left for kind 7, top right for 8, bottom left for 9 and bottom
        // right for 10.
        const bool leftDark = k == 7 || k == 9, topDark = k == 7 || k == 8;
        const int inL = lightAt(o.r, b.left + 3, b.cy()), inR = lightAt(o.r, b.right - 3, b.cy());
        const int inT = lightAt(o.r, b.cx(), b.top + 3), inB = lightAt(o.r, b.cx(), b.bottom - 3);
        SCOPED_TRACE("inner shadow " + std::to_string(k));
        // Below 45 the blue of lightness 85 has lost nearly half its light or more; above 75 it is
        // almost untouched. The samples sit 3 dots in from the edge, where the shadow is
        // strongest.
        EXPECT_LT(leftDark ? inL : inR, 45);
        EXPECT_GT(leftDark ? inR : inL, 75);
        EXPECT_LT(topDark ? inT : inB, 45);
        EXPECT_GT(topDark ? inB : inT, 75);
        EXPECT_TRUE(nearColour(o.r.at(b.cx(), b.cy()), rgbOf(BLUE), 6));
        EXPECT_FALSE(o.r.inked(b.left - 6, b.cy()));
        EXPECT_FALSE(o.r.inked(b.right + 6, b.cy()));
    }
}

void expectFrames(const Output &o, const std::map<std::string, Entry> &g) {
    const Box s = o.box(g.at("frame25").place);
    EXPECT_TRUE(nearColour(o.r.at(s.cx(), s.cy()), rgbOf(RED), 6));
    const uint32_t edge = o.r.at(s.left + 1, s.cy());
    // Index 2 is red in a raster dot. Pure red has green 0 and white has 255, so a strong red with
    // green between 40 and 225 is a rim shaded from red towards white.
    EXPECT_GT(channel(edge, 2), 200) << std::hex << edge;
    EXPECT_GT(channel(edge, 1), 40) << std::hex << edge;
    EXPECT_LT(channel(edge, 1), 225) << std::hex << edge;
    EXPECT_FALSE(o.r.inked(s.left - 12, s.cy()));
    // The extrusion is 3 mm or 23 dots deep, so 10 dots out is well inside it. The samples move
    // along the diagonal from the middle of a side, the way the extrusion runs.
    const int d = 10;
    for (int k = 21; k <= 24; ++k) {
        const Box b = o.box(g.at("frame" + std::to_string(k)).place);
        const bool left = k == 21 || k == 23, up = k == 21 || k == 22;
        const int px = left ? b.left - d : b.right + d, py = up ? b.cy() - d : b.cy() + d;
        const int qx = left ? b.right + d : b.left - d, qy = up ? b.cy() + d : b.cy() - d;
        SCOPED_TRACE("extrusion " + std::to_string(k));
        const int v = lightAt(o.r, px, py);
        EXPECT_GT(v, 0x80 - 12);
        EXPECT_LT(v, 0xE0 + 6);
        EXPECT_FALSE(o.r.inked(qx, qy));
        // Two points on the same diagonal, 3 and 19 dots out of 23. The grey should rise from near
        // 0x80 towards 0xE0 between them; one flat tone would fail the comparison below.
        const int nearV = lightAt(o.r, left ? b.left - 3 : b.right + 3, up ? b.cy() - 3 : b.cy() + 3);
        const int farV = lightAt(o.r, left ? b.left - 19 : b.right + 19, up ? b.cy() - 19 : b.cy() + 19);
        EXPECT_LT(nearV + 20, farV) << "near colour by the figure, far colour away";
        EXPECT_TRUE(nearColour(o.r.at(b.cx(), b.cy()), rgbOf(BLUE), 6));
    }
    const Box one = o.box(g.at("frameSingle").place);
    EXPECT_TRUE(nearColour(o.r.at(one.right + d, one.cy() + d), rgbOf(GREEN), 10));
    EXPECT_FALSE(o.r.inked(one.left - d, one.cy() - d));
}

// Bevels: the side facing the light (top, left) lighter than the one turned
// away; sunken the other way round; ridges and grooves in two zones.
void expectBevels(const Output &o, const std::map<std::string, Entry> &g) {
    // The bevel's zones in dots, from the edge inwards: depth D is 23 and band A is 5, so each
    // slope l is (23 - 5) / 2 = 9. The band runs from 9 to m = 14 and the inner slope from 14 to
    // 23.
    const int D = dots(300), A = std::min(D - 2, dots(60)), l = (D - A) / 2, m = A + l;
    // The middles of the two slopes: 9 / 2 = 4 for the outer one and (14 + 23) / 2 = 18 for the
    // inner one.
    const int outer = l / 2, inner = (m + D) / 2;
    for (int k = 1; k <= 4; ++k) {
        SCOPED_TRACE("bevel box " + std::to_string(k));
        const Box b = o.box(g.at("bevelBox" + std::to_string(k)).place);
        // Samples the middle of each side, `at` dots inwards, so the mitred corners where two
        // slopes meet stay out of the reading.
        auto sides = [&](int at, int &top, int &bottom, int &left, int &right) {
            top = lightAt(o.r, b.cx(), b.top + at);
            bottom = lightAt(o.r, b.cx(), b.bottom - at);
            left = lightAt(o.r, b.left + at, b.cy());
            right = lightAt(o.r, b.right - at, b.cy());
        };
        int t, bo, le, ri;
        // Kinds 1 and 2 have a single slope over the whole depth and are read at 11 dots, half of
        // 23. Kinds 3 and 4 are read on their outer slope.
        sides(k <= 2 ? D / 2 : outer, t, bo, le, ri);
        const bool raised = k == 1 || k == 3;
        EXPECT_GT(raised ? t : bo, (raised ? bo : t) + 30);
        EXPECT_GT(raised ? le : ri, (raised ? ri : le) + 30);
        if (k >= 3) {
            sides(inner, t, bo, le, ri);
            // The inner slope tilts the other way, so the comparison is reversed: for the raised
            // kind 3 the bottom and right are now the lighter sides.
            EXPECT_GT(raised ? bo : t, (raised ? t : bo) + 30) << "inner zone";
            EXPECT_GT(raised ? ri : le, (raised ? le : ri) + 30) << "inner zone";
        }
        // The face keeps its hue and takes the flat tone of its grey level.
        EXPECT_TRUE(nearColour(o.r.at(b.cx(), b.cy()), 0x3939FF, 6)) << std::hex << o.r.at(b.cx(), b.cy());
        EXPECT_FALSE(o.r.inked(b.left - 4, b.cy()));
    }
    const Box rounded = o.box(g.at("bevelRounded").place);
    EXPECT_FALSE(o.r.inked(rounded.left + 1, rounded.top + 1)) << "rounded corner";
    // Along the top edge ink is back by 23 dots from the left, which limits how far the rounding
    // may reach.
    EXPECT_TRUE(o.r.inked(rounded.left + D, rounded.top + 2));
    for (int k = 1; k <= 4; ++k) {
        SCOPED_TRACE("bevel ellipse " + std::to_string(k));
        const Box b = o.box(g.at("bevelEllipse" + std::to_string(k)).place);
        const double r = (b.right - b.left) / 2.0;
        // Angles run clockwise from the top, so 315 is the upper left, facing the light, and 135
        // the lower right. The radius comes from the width alone, which is enough because the
        // gallery's ellipses are circles.
        auto ring = [&](int at, double degrees) {
            const double a = degrees * 3.14159265 / 180, rr = r - at;
            return lightAt(o.r, b.cx() + static_cast<int>(rr * std::sin(a)),
                           b.cy() - static_cast<int>(rr * std::cos(a)));
        };
        const bool raised = k == 1 || k == 3;
        const int at = k <= 2 ? D / 2 : outer;
        EXPECT_GT(ring(at, raised ? 315 : 135), ring(at, raised ? 135 : 315) + 30);
        if (k >= 3) {
            EXPECT_GT(ring(inner, raised ? 135 : 315), ring(inner, raised ? 315 : 135) + 30) << "inner zone";
        }
        EXPECT_TRUE(nearColour(o.r.at(b.cx(), b.cy()), 0x3939FF, 6));
        EXPECT_FALSE(o.r.inked(b.left + 3, b.top + 3)) << "outside the ellipse";
    }
}

void expectBodiesAndArcs(const Output &o, const std::map<std::string, Entry> &g) {
    const Box t = o.box(g.at("texture").place);
    int red = 0, yellow = 0, area = 0;
    // The 4 dots left out on each side keep the red outline from being counted as red texture.
    for (int y = t.top + 4; y <= t.bottom - 4; ++y)
        for (int x = t.left + 4; x <= t.right - 4; ++x, ++area) {
            if (nearColour(o.r.at(x, y), rgbOf(RED), 40)) ++red;
            if (nearColour(o.r.at(x, y), rgbOf(YELLOW), 40)) ++yellow;
        }
    EXPECT_GT(red, area / 8) << "texture in the pen colour";
    EXPECT_GT(yellow, area / 8) << "on the background colour";
    const Box marble = o.box(g.at("texture256").place);
    std::map<uint32_t, int> tones;
    // A square reaching a third of the width from the centre: its corners are 51 x 1.41 = 72 dots
    // out, within the circle's radius of 77, so neither the outline nor the paper adds tones.
    const int r = (marble.right - marble.left) / 3;
    for (int y = marble.cy() - r; y <= marble.cy() + r; ++y)
        for (int x = marble.cx() - r; x <= marble.cx() + r; ++x) ++tones[o.r.at(x, y)];
    EXPECT_GE(tones.size(), 3u) << "a picture, not a flat fill";
    const Box gr = o.box(g.at("gradient").place);
    // The outline is 2 dots wide and may land a dot or two off its computed place, so the darkest
    // dot of a 5 x 5 window is used instead of one exact dot.
    auto darkest = [&](int x, int y) {
        int v = 255;
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) v = std::min(v, lightAt(o.r, x + dx, y + dy));
        return v;
    };
    EXPECT_LT(darkest(gr.left, gr.cy()), 180) << "the outline over the body";
    EXPECT_LT(darkest(gr.cx(), gr.bottom), 180);
    const Box p = o.box(g.at("pie").place);
    // A fifth of the width to the side and up is about 42 dots from the centre, inside the radius
    // of 77, so both points test the pie's quarter and not the ellipse's rim.
    const int q = (p.right - p.left) / 5;
    EXPECT_TRUE(nearColour(o.r.at(p.cx() + q, p.cy() - q), rgbOf(GREEN), 6));
    EXPECT_FALSE(o.r.inked(p.cx() - q, p.cy() + q));
}

// Arrow heads stand out of the line at both ends; the line between stays
// one pen wide.
void expectArrows(const Output &o, const std::map<std::string, Entry> &g) {
    for (int k = 1; k <= 5; ++k) {
        SCOPED_TRACE("arrow " + std::to_string(k));
        const Place &p = g.at("arrow" + std::to_string(k)).place;
        // Repeats the y used in galleryEntries: the stored place is the whole cell, while the line
        // has no height.
        const Place at{p.x, p.y + (k - 1) * (p.h / 4), p.w, 0};
        const Box line = o.box(at);
        // 20 dots above and below stays clear of the neighbouring lines, which are 38 dots away.
        // The start window below is its mirror image.
        const Box end = inkIn(o.r, {line.right - 30, line.top - 20, line.right + 6, line.top + 20});
        const Box start = inkIn(o.r, {line.left - 6, line.top - 20, line.left + 30, line.top + 20});
        ASSERT_FALSE(end.empty());
        ASSERT_FALSE(start.empty());
        EXPECT_GE(end.bottom - end.top, 10) << show(end);
        EXPECT_GE(start.bottom - start.top, 5) << show(start);
        EXPECT_GT(end.bottom - end.top, start.bottom - start.top) << "size 9 against size 5";
        EXPECT_NEAR(end.cy(), line.top, 2);
        EXPECT_LE(end.right, line.right + 13);
        const Box middle = inkIn(o.r, {line.cx() - 2, line.top - 6, line.cx() + 2, line.top + 6});
        EXPECT_LE(middle.bottom - middle.top, 2) << show(middle);
    }
    const Box s = o.box(g.at("arrowShadow").place);
    EXPECT_TRUE(nearColour(o.r.at(s.right - 4, s.top + 4), rgbOf(RED), 40)) << "the head in the line's colour";
    const Box polyline = o.box(g.at("polyline").place);
    // The open polyline starts at the lower left corner of its box; a single point grown by 5 dots
    // looks for the small head there.
    EXPECT_FALSE(
        inkIn(o.r, grown({polyline.left, polyline.bottom, polyline.left, polyline.bottom}, 5)).empty());
    const Box curve = o.box(g.at("curve").place);
    // The point lies a quarter of the height below the centre, under the arch of the curve, where
    // a body closed from end to start would leave ink.
    EXPECT_FALSE(o.r.inked(curve.cx(), curve.cy() + (curve.bottom - curve.top) / 4))
        << "an open curve is not filled";
    const Box head = inkIn(o.r, {curve.right - 16, curve.bottom - 30, curve.right + 8, curve.bottom + 4});
    EXPECT_GE(head.right - head.left, 6) << "notched head " << show(head);
    const Box tri = o.box(g.at("triangle").place);
    EXPECT_TRUE(nearColour(o.r.at(tri.cx(), tri.bottom - 10), rgbOf(GREEN), 6));
    // The shadow's lower right corner is 19 dots beyond the figure's. This point is 15 dots left
    // of and above it, while the sloping side has moved in only about 7 at that height, so it lies
    // in the shadow.
    EXPECT_TRUE(nearColour(o.r.at(tri.right + 4, tri.bottom + 4), rgbOf(GREY), 6));
    const Box blob = o.box(g.at("blob").place);
    EXPECT_TRUE(nearColour(o.r.at(blob.cx(), blob.cy()), rgbOf(RED), 6));
    // Walks along the middle row to the last red dot, which is the curve's real right edge. The
    // limit of 40 dots past the box stops the loop if the red does not end.
    int blobRight = blob.cx();
    while (blobRight < blob.right + 40 && nearColour(o.r.at(blobRight + 1, blob.cy()), rgbOf(RED), 40))
        ++blobRight;
    EXPECT_GT(blobRight, blob.cx() + (blob.right - blob.left) / 4);
    EXPECT_TRUE(o.r.inked(blobRight + 8, blob.cy() + 8)) << "extruded to the lower right";
    // The left edge is taken as the mirror image of the measured right one. Upper left of it there
    // must be bare paper, as kind 24 extrudes down and right.
    EXPECT_FALSE(o.r.inked(blob.cx() - (blobRight - blob.cx()) - 8, blob.cy() - 8));
    int grey = 0;
    const Box chord = o.box(g.at("chord").place);
    // The window reaches 30 dots further left and down, the way this shadow is shifted. Each
    // matching dot adds 1, since the assertion result converts to bool.
    for (int y = chord.top; y <= chord.bottom + 30; ++y)
        for (int x = chord.left - 30; x <= chord.right; ++x) grey += nearColour(o.r.at(x, y), rgbOf(GREY), 6);
    EXPECT_GT(grey, 100) << "the chord's shadow";
}

// The trace names the page in each failure message, because the same checks run on three outputs.
void expectGallery(const Output &o, const std::map<std::string, Entry> &g) {
    SCOPED_TRACE(o.what);
    expectOffsetShadows(o, g);
    expectSlantedShadows(o, g);
    expectInnerShadows(o, g);
    expectFrames(o, g);
    expectBevels(o, g);
    expectBodiesAndArcs(o, g);
    expectArrows(o, g);
}

// The ink of every cell of one output where another puts it.
void expectSameInk(const Output &a, const Output &b, const std::vector<Entry> &entries) {
    SCOPED_TRACE(a.what + " against " + b.what);
    for (const Entry &e : entries) {
        // 7 mm is 53 dots on each side. Two neighbouring windows take 106 of the 113 dots between
        // figures, so they do not overlap; a long shadow may be cut by its window, but at the same
        // place in both outputs.
        const Box cellA = grown(a.box(e.place), dots(700)), cellB = grown(b.box(e.place), dots(700));
        const Box ia = inkIn(a.r, cellA), ib = inkIn(b.r, cellB);
        ASSERT_FALSE(ia.empty()) << e.name;
        // The same box can land at different positions on two pages. Taking out the shift of the
        // windows leaves only differences in the ink within the cell.
        const int dx = cellA.left - cellB.left, dy = cellA.top - cellB.top;
        // The looser output decides, so a comparison with the printer page allows 6 dots and PNG
        // against PDF 3.
        const int tol = std::max(a.tolerance, b.tolerance);
        EXPECT_NEAR(ia.left, ib.left + dx, tol) << e.name << show(ia) << show(ib);
        EXPECT_NEAR(ia.top, ib.top + dy, tol) << e.name << show(ia) << show(ib);
        EXPECT_NEAR(ia.right, ib.right + dx, tol) << e.name << show(ia) << show(ib);
        EXPECT_NEAR(ia.bottom, ib.bottom + dy, tol) << e.name << show(ia) << show(ib);
    }
}

// The pictures a PDF page places: their boxes in points from the page's top-left.
struct Placed {
    double left, top, right, bottom;
};
// qpdf writes the page's content stream uncompressed, so it can be searched as text. The scan
// relies on the `cm` operator standing on the line directly before the `/Im... Do` that draws the
// picture.
std::vector<Placed> placedImages(const std::string &pdf, const std::string &scratch, double pageHeight) {
    int status = 0;
    kbtest::runShell("qpdf --qdf --object-streams=disable '" + pdf + "' '" + scratch + "'", &status);
    EXPECT_EQ(status, 0);
    const std::vector<uint8_t> bytes = readAll(scratch);
    const std::string text(bytes.begin(), bytes.end());
    std::vector<Placed> out;
    std::istringstream in(text);
    std::string line, previous;
    while (std::getline(in, line)) {
        if (line.rfind("/Im", 0) == 0 && line.find(" Do") != std::string::npos) {
            double a = 0, b = 0, c = 0, d = 0, e = 0, f = 0;
            if (std::sscanf(previous.c_str(), "%lf %lf %lf %lf %lf %lf cm", &a, &b, &c, &d, &e, &f) == 6)
                out.push_back({e, pageHeight - std::max(f, f + d), e + a, pageHeight - std::min(f, f + d)});
        }
        previous = line;
    }
    return out;
}

TEST_F(Shape2Pages, EveryShapeAndEffectOnPngPdfAndPrinterPages) {
    const std::vector<Entry> entries = galleryEntries();
    const std::map<std::string, Entry> g = byName(entries);
    const fb::Form form = galleryForm(entries);

    const JobContext pngJob = print(DEVICE_PNG, form, "gallery.png");
    Output png{"PNG page", decodePng(path("gallery.png")),
               [&](const Place &p) { return jobBox(pngJob, p, 1.0); }};
    ASSERT_GT(png.r.width, 0);
    // The PNG raster is compared at scale 1.0, which holds only while the job's own resolution is
    // the 192 dpi that dots() assumes.
    ASSERT_EQ(pngJob.outputDpi * pngJob.zoom / 100, RASTER_DPI);
    EXPECT_GT(pngJob.effectWorkSpent, 0);
    // The effects of the full gallery may use less than an eighth of the budget that
    // callBudgetOfPage gives for a bitmap of this size.
    EXPECT_LT(pngJob.effectWorkSpent * 8,
              callBudgetOfPage(int64_t{pngJob.outputBitmapWidth} * pngJob.outputBitmapHeight))
        << "a page of every effect stays far within the budget";

    const JobContext pdfJob = print(DEVICE_PDF, form, "gallery.pdf");
    Output pdf{"PDF page", renderPdf(path("gallery.pdf"), RASTER_DPI),
               [&](const Place &p) { return jobBox(pdfJob, p, RASTER_DPI / 144.0); }};
    ASSERT_GT(pdf.r.width, 0);

    // Printers render effects at 144 dpi and stretch them to the page.
    const JobContext printerJob = print(DEVICE_PRINTER, form, "printer.pdf", 100);
    Output printer{
        "printer page", renderPdf(path("printer.pdf"), RASTER_DPI),
        [&](const Place &p) { return jobBox(printerJob, p, double(RASTER_DPI) / printerJob.outputDpi); }, 6};
    ASSERT_GT(printer.r.width, 0);

    expectGallery(png, g);
    expectGallery(pdf, g);
    expectGallery(printer, g);
    expectSameInk(png, pdf, entries);
    expectSameInk(png, printer, entries);

    // Items drawn on the page bitmap for the PDF page (bevels, textures and
    // gradient bodies) are one picture each at their box; every shadow or
    // frame pass of the others is one picture.
    int status = 0;
    const std::string list = kbtest::runShell("pdfimages -list '" + path("gallery.pdf") + "'", &status);
    ASSERT_EQ(status, 0) << list;
    // pdfimages puts two heading lines above its list, one line per picture after that.
    const int listed = static_cast<int>(std::count(list.begin(), list.end(), '\n')) - 2;
    const std::vector<std::string> captured = {
        "bevelBox1",     "bevelBox2",     "bevelBox3",     "bevelBox4", "bevelRounded", "bevelEllipse1",
        "bevelEllipse2", "bevelEllipse3", "bevelEllipse4", "texture",   "texture256",   "gradient"};
    int passes = 0;
    for (const Entry &e : entries) {
        // Reads the switches from the finished record, so a shadow or frame added to the gallery
        // is counted without changing this test. A new bevel, texture or gradient item must be
        // added to `captured` by hand.
        const uint8_t *fx = e.item.record.data() + e.item.effectsOffset();
        passes += fx[FX_SHADOW_ON] != 0;
        passes += fx[FX_FRAME_ON] != 0;
    }
    // The gallery switches on 17 shadows and 7 frames; with the 12 captured items, which have
    // neither, that makes 36 pictures.
    EXPECT_EQ(listed, static_cast<int>(captured.size()) + passes) << list;
    const std::vector<Placed> images =
        placedImages(path("gallery.pdf"), path("q.pdf"), form.sections[0].paperHeight / 20.0);
    EXPECT_EQ(static_cast<int>(images.size()), listed);
    for (const std::string &name : captured) {
        // PDF device units are 1/144 inch: half a point.
        const Box b = jobBox(pdfJob, g.at(name).place, 1.0);
        const bool found = std::any_of(images.begin(), images.end(), [&](const Placed &p) {
            // Both sides are in points here. The right and bottom edges get half a point more,
            // since the picture's size is rounded as well as its position.
            return std::abs(p.left - b.left / 2.0) <= 1 && std::abs(p.top - b.top / 2.0) <= 1 &&
                   std::abs(p.right - b.right / 2.0) <= 1.5 && std::abs(p.bottom - b.bottom / 2.0) <= 1.5;
        });
        EXPECT_TRUE(found) << name << " at " << show(b);
    }
}

} // namespace
