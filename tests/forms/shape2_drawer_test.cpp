// The version-2 shape drawers' own rules, each on a small form: points in
// continuation records, single rounded corners, figures an effect replaces,
// direct printing, degenerate polygons and what the drawing state keeps.
#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "core/form_position.h"
#include "core/shape2_item_format.h"
#include "form_job_fixture.h"
#include "forms/form_draw.h"
#include "forms/item_drawers.h"
#include "support/page_bitmap.h"
#include "support/shell_command.h"

using namespace form;

namespace {

constexpr uint32_t BLUE = 0xFF0000, GREY = 0x808080, RED = 0x0000FF;

uint32_t rgbOf(uint32_t colorref) {
    return ((colorref & 0xFF) << 16) | (colorref & 0xFF00) | ((colorref >> 16) & 0xFF);
}

class Shape2Drawers : public FormJobTest {
protected:
    // The form on a new BMP page-image job, drawn; the page stays open.
    int32_t drawn(const fb::Form &form, int32_t kind = DEVICE_BMP, const std::string &out = "") {
        const int32_t h = started(form, kind, out);
        EXPECT_EQ(kbDrawForm(h, KB_DRAW_ALL), 0);
        return h;
    }
    // The same drawn by the item walk alone, which leaves its drawing state
    // for the next item (kbDrawForm puts the job's own back after the walk).
    int32_t walked(const fb::Form &form) {
        const int32_t h = started(form, DEVICE_BMP, "");
        drawPageItems(h);
        return h;
    }
    int32_t started(const fb::Form &form, int32_t kind, const std::string &out) {
        const int32_t h = open(kind);
        EXPECT_EQ(kbSetForm(h, write(form, "f" + std::to_string(h) + ".frm").c_str(), 1, nullptr, 100, 0, 0),
                  0);
        EXPECT_EQ(kbStartDoc(h, "drawers", out.empty() ? nullptr : out.c_str()), 0);
        return h;
    }
    uint32_t at(const PageBitmap &b, int x, int y) const {
        if (x < 0 || y < 0 || x >= b.width || y >= b.height) return 0xFFFFFF;
        return b.pixels[static_cast<size_t>(y) * b.width + x];
    }
    int count(const PageBitmap &b, uint32_t colour) const {
        return static_cast<int>(std::count(b.pixels.begin(), b.pixels.end(), colour));
    }
};

fb::Form formOf(std::vector<fb::Item> items) {
    fb::Form f = plainForm();
    f.sections[0].marginLeft = f.sections[0].marginTop = 0;
    f.sections[0].items = std::move(items);
    return f;
}

fb::Item shadowed(fb::Item it, int kind) {
    return it.fxU8(FX_SHADOW_ON, 1)
        .fxU8(FX_SHADOW_KIND, static_cast<uint8_t>(kind))
        .fxU8(FX_SHADOW_SCALE, 100)
        .fxI32(FX_SHADOW_COLOUR, GREY)
        .fxI16(FX_SHADOW_X, 300)
        .fxI16(FX_SHADOW_Y, 300)
        .fxI16(FX_SHADOW_SOFTNESS, kind >= 7 ? 200 : 0);
}

TEST_F(Shape2Drawers, APolygonOfNinePointsReadsTheNextRecord) {
    // A closed polygon whose last two points (slots 0 and 1 of the next
    // record) carry it far to the right.
    const std::vector<std::pair<int32_t, int32_t>> p = {
        {1440, 1440}, {100, 0}, {200, 0}, {300, 0}, {400, 0}, {500, 0}, {600, 0}, {4320, 0}, {4320, 1440}};
    const int32_t h = drawn(formOf({fb::polygon2(p, true, true, 1, BLUE, 1)}));
    const PageBitmap b = readPageBitmap(job(h));
    const JobContext &j = job(h);
    const int y = formToDeviceY(j, 1440 + 720);
    EXPECT_EQ(at(b, formToDeviceX(j, 1440 + 3600), y), rgbOf(BLUE)) << "reaches point 8's region";
    EXPECT_EQ(at(b, formToDeviceX(j, 1440 + 4500), y), 0xFFFFFFu);
    // Its records are two: the drawer counts them, a count beyond them is refused.
    EXPECT_EQ(drawPolygon2Item(h, 0), 0);
    EXPECT_EQ(drawPolygon2Item(h, 1), -1) << "the continuation record holds no count";
}

TEST_F(Shape2Drawers, ABoxWithOneRoundedCorner) {
    const int32_t h = drawn(formOf(
        {fb::box2(1440, 1440, 2880, 1440, 1, BLUE, 1).i16(BOX2_CORNER_BITS, 8).i32(BOX2_CORNER_RADIUS, 500)}));
    const PageBitmap b = readPageBitmap(job(h));
    const JobContext &j = job(h);
    const int l = formToDeviceX(j, 1440), t = formToDeviceY(j, 1440);
    const int r = formToDeviceX(j, 4320), bo = formToDeviceY(j, 2880);
    EXPECT_EQ(at(b, l + 1, t + 1), rgbOf(BLUE)) << "top-left square";
    EXPECT_EQ(at(b, r - 1, t + 1), rgbOf(BLUE)) << "top-right square";
    EXPECT_EQ(at(b, l + 1, bo - 1), rgbOf(BLUE)) << "bottom-left square";
    EXPECT_EQ(at(b, r - 2, bo - 2), 0xFFFFFFu) << "bottom-right rounded";
}

TEST_F(Shape2Drawers, EffectsThatReplaceTheFigure) {
    // An arc of mode 0 draws only its effect passes, which render the same
    // no figure; an inner shadow draws the figure itself; a shaded frame
    // replaces a box but not a line.
    const fb::Item arc = shadowed(fb::arc2(1440, 1440, 1440, 1440, 1, RED, 1, 0, {1440, 720}, {720, 0}), 4);
    const fb::Item inner = shadowed(fb::box2(1440, 4320, 1440, 1440, 1, BLUE, 1), 7);
    const fb::Item frame = fb::box2(4320, 1440, 1440, 1440, 1, BLUE, 1)
                               .fxU8(FX_FRAME_ON, 1)
                               .fxU8(FX_FRAME_KIND, 25)
                               .fxI16(FX_FRAME_WIDTH, 0);
    const fb::Item line = fb::line2(4320, 4320, 1440, 0, 3, BLUE)
                              .fxU8(FX_FRAME_ON, 1)
                              .fxU8(FX_FRAME_KIND, 25)
                              .fxI16(FX_FRAME_WIDTH, 100);
    const int32_t h = drawn(formOf({arc, inner, frame, line}));
    const PageBitmap b = readPageBitmap(job(h));
    const JobContext &j = job(h);
    auto dx = [&](int32_t v) { return formToDeviceX(j, v); };
    auto dy = [&](int32_t v) { return formToDeviceY(j, v); };
    EXPECT_EQ(count(b, rgbOf(GREY)), 0) << "no arc, no shadow of it";
    EXPECT_EQ(count(b, rgbOf(RED)), 0) << "no arc figure";
    // Inner shadow: the box's inside is blue with a dark band along the top
    // and left edges; nothing is drawn beside it.
    EXPECT_EQ(at(b, dx(2160), dy(5040)), rgbOf(BLUE));
    EXPECT_LE(at(b, dx(1440) + 2, dy(5040)) & 0xFF, 0x80u) << "the grey band";
    EXPECT_EQ(at(b, dx(2880) - 2, dy(5040)), rgbOf(BLUE)) << "no band on the right";
    EXPECT_EQ(at(b, dx(2880) + 6, dy(5040)), 0xFFFFFFu);
    // The shaded frame is the box in its pen colour, hard-edged at width 0.
    EXPECT_EQ(at(b, dx(5040), dy(2160)), rgbOf(BLUE));
    // The line keeps its own figure after the frame pass.
    EXPECT_EQ(at(b, dx(5040), dy(4320)), rgbOf(BLUE));
}

// Page 1 of a PDF file rendered at 72 dpi; 0x00RRGGBB a dot.
std::vector<uint32_t> renderPdf(const std::string &pdf) {
    const std::string prefix = pdf + ".page";
    EXPECT_EQ(std::system(("pdftoppm -r 72 -singlefile -f 1 -l 1 '" + pdf + "' '" + prefix + "'").c_str()), 0);
    std::ifstream in(prefix + ".ppm", std::ios::binary);
    std::string magic;
    int w = 0, h = 0, maxValue = 0;
    in >> magic >> w >> h >> maxValue;
    in.get();
    std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
    in.read(reinterpret_cast<char *>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
    std::vector<uint32_t> out;
    for (size_t i = 0; i + 2 < rgb.size(); i += 3)
        out.push_back(uint32_t{rgb[i]} << 16 | rgb[i + 1] << 8 | rgb[i + 2]);
    return out;
}

TEST_F(Shape2Drawers, DirectPrintingDrawsThePlainFigure) {
    const std::string out = path("direct.pdf");
    const int32_t h = open(DEVICE_PRINTER);
    ASSERT_EQ(kbSetForm(h,
                        write(formOf({shadowed(fb::box2(1440, 1440, 1440, 1440, 1, BLUE, 1), 7),
                                      shadowed(fb::box2(4320, 1440, 1440, 1440, 1, BLUE, 1), 4)}))
                            .c_str(),
                        1, nullptr, 100, 0, 0),
              0);
    ASSERT_EQ(kbSetLong(h, KB_LONG_DIRECT_MODE, KB_DIRECT_ON), 0);
    ASSERT_EQ(kbStartDoc(h, "direct", out.c_str()), 0);
    EXPECT_EQ(job(h).directMode, 1);
    EXPECT_EQ(kbDrawForm(h, KB_DRAW_ALL), 0);
    ASSERT_EQ(kbEndPage(h), 0);
    ASSERT_EQ(kbEndDoc(h), 0);
    int status = 0;
    const std::string images = kbtest::runShell("pdfimages -list '" + out + "'", &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(std::count(images.begin(), images.end(), '\n'), 2) << "no pictures: " << images;
    const std::vector<uint32_t> page = renderPdf(out);
    const auto near = [](uint32_t c, uint32_t want) {
        for (int s : {0, 8, 16})
            if (std::abs(int((c >> s) & 0xFF) - int((want >> s) & 0xFF)) > 12) return false;
        return true;
    };
    EXPECT_GT(std::count_if(page.begin(), page.end(), [&](uint32_t c) { return near(c, rgbOf(BLUE)); }),
              2 * 60 * 60)
        << "both boxes, the inner-shadowed one plain";
    EXPECT_EQ(std::count_if(page.begin(), page.end(), [&](uint32_t c) { return near(c, rgbOf(GREY)); }), 0)
        << "no shadow";
}

TEST_F(Shape2Drawers, DegeneratePolygonsAndWhatTheStateKeeps) {
    // An open curve of two points is no valid Bezier chain: nothing drawn.
    const int32_t h = drawn(formOf({fb::polygon2({{1440, 1440}, {2880, 1440}}, false, false, 3, RED, 0)}));
    EXPECT_EQ(count(readPageBitmap(job(h)), rgbOf(RED)), 0);
    // A closed curve of three points takes two more points on its closing
    // side than its count doubled leaves room for.
    const int32_t t =
        drawn(formOf({fb::polygon2({{1440, 1440}, {1440, 0}, {720, 1440}}, true, false, 3, RED, 0)}));
    EXPECT_GT(count(readPageBitmap(job(t)), rgbOf(RED)), 0);
    // A record claiming no point draws nothing and changes nothing.
    fb::Form none = formOf({fb::polygon2({}, false, true, 3, RED, 0)});
    const int32_t g = walked(none);
    const ItemDrawState before = job(g).itemDrawState;
    EXPECT_EQ(drawPolygon2Item(g, 0), -1);
    EXPECT_EQ(job(g).itemDrawState.penColour, before.penColour);

    // LINE2 takes pen code 0 as 1; a bevelled box keeps the cached fill; a
    // gradient body leaves no pen colour a later item could match.
    const int32_t l = walked(formOf({fb::line2(1440, 1440, 1440, 0, 0, BLUE)}));
    EXPECT_EQ(job(l).itemDrawState.penWidthCode, 1);
    EXPECT_EQ(job(l).itemDrawState.penColour, static_cast<int32_t>(BLUE));
    const fb::Item bevel = fb::box2(1440, 1440, 1440, 1440, 1, BLUE, 1)
                               .fxU8(FX_BEVEL_KIND, 1)
                               .fxU8(FX_BEVEL_STRENGTH, 25)
                               .fxI16(FX_BEVEL_DEPTH, 200);
    const int32_t bv = walked(formOf({fb::box2(4320, 1440, 1440, 1440, 1, RED, 7), bevel}));
    EXPECT_EQ(job(bv).itemDrawState.fillCode, 7);
    const int32_t gr = walked(formOf({fb::box2(1440, 1440, 1440, 1440, 1, RED, 103)}));
    EXPECT_EQ(job(gr).itemDrawState.penColour, -1);
    EXPECT_EQ(job(gr).itemDrawState.brushColour1, -1);
    EXPECT_NE(job(gr).itemDrawState.fillCode, 103);
}

TEST_F(Shape2Drawers, AHairlineWithAStyleAndAShadowIsOnePictureOnPdf) {
    // Pen code -2: a solid hairline pen, but the capture test sees a dotted
    // style with a shadow: the item goes to the PDF page as one picture.
    const fb::Item dotted = shadowed(fb::box2(1440, 1440, 1440, 1440, -2, BLUE, 0), 4);
    const fb::Item solid = shadowed(fb::box2(4320, 1440, 1440, 1440, 1, BLUE, 0), 4);
    const std::string pdf = path("out" + std::to_string(handles.size()));
    const int32_t h = drawn(formOf({dotted, solid}), DEVICE_PDF);
    ASSERT_EQ(kbEndPage(h), 0);
    ASSERT_EQ(kbEndDoc(h), 0);
    ASSERT_EQ(kbClose(h), 0);
    handles.erase(std::find(handles.begin(), handles.end(), h));
    int status = 0;
    const std::string images = kbtest::runShell("pdfimages -list '" + pdf + "'", &status);
    ASSERT_EQ(status, 0);
    // The dotted box: one capture; the solid one: its shadow pass.
    EXPECT_EQ(std::count(images.begin(), images.end(), '\n'), 2 + 2) << images;
}

} // namespace
