// Drawing objects and their effect passes on a page-image job: the boxes
// and margins the passes size their pictures by, the extrusion steps, the
// renderer on a work bitmap, text shadows and glyph bevels, and the effects'
// limits: pictures too large are not made, and a page that cannot be read
// back gets no effect instead of garbage.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/job_context.h"
#include "core/job_table.h"
#include "core/page_start.h"
#include "core/text_attributes.h"
#include "core/units.h"
#include "draw/bevel.h"
#include "draw/device_layer.h"
#include "draw/draw_object.h"
#include "draw/effect_pictures.h"
#include "draw/object_shadows.h"
#include "kbrapi101.h"
#include "platform/win.h"
#include "support/job_devices_fixture.h"
#include "support/page_bitmap.h"

namespace {

constexpr uint32_t GREY = 0x808080;

class ObjectEffects : public JobDevicesTest {
protected:
    ObjectEffects() : JobDevicesTest("kbobject") {}
    void SetUp() override {
        JobDevicesTest::SetUp();
        handle = open(KB_KIND_BMP, "page.bmp");
    }
    void TearDown() override {
        if (std::getenv("KB_EFFECTS_DUMP")) {
            kbEndPage(handle);
            kbEndDoc(handle);
            std::error_code ec;
            std::filesystem::copy_file(path("page.bmp"),
                                       std::string(std::getenv("KB_EFFECTS_DUMP")) + "/" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name() +
                                           ".bmp",
                                       std::filesystem::copy_options::overwrite_existing, ec);
        }
        for (int32_t h : handles) kbClose(h);
        JobDevicesTest::TearDown();
    }
    // A job of `kind` on a 10 cm square page, the page open; a window job
    // draws on the screen.
    int32_t open(int32_t kind, const std::string &file) {
        const bool window = kind == KB_KIND_WINDOW;
        const int32_t h = kbCreate(kind, 0, reinterpret_cast<KBHDC>(printerDc),
                                   window ? reinterpret_cast<KBHDC>(screenDc) : 0, 10000, 10000,
                                   window ? nullptr : path(file).c_str());
        EXPECT_GT(h, 0);
        if (h <= 0) return h;
        handles.push_back(h);
        EXPECT_EQ(kbStartDoc(h, "objects", nullptr), 0);
        EXPECT_EQ(beginPageIfNeeded(h), 0);
        return h;
    }
    JobContext &job() { return *liveJob(handle); }
    int32_t handle = 0;
    std::vector<int32_t> handles;
};

DrawObject rectObject(const JobContext &job) {
    DrawObject o{};
    o.dc = job.outputDc;
    o.kind = OBJECT_RECT;
    o.left = 1000, o.top = 2000, o.right = 3000, o.bottom = 2500;
    o.penOn = 1;
    o.fillCode = 1;
    o.backgroundMode = 1;
    return o;
}

TEST_F(ObjectEffects, BoundsAndMarginsGrowByTheEffect) {
    job().currentPenWidth = 20;
    struct Case {
        int kind, effectX, effectY, width, slant, penWidth;
        int x, y, w, h, mx, my;
    } cases[] = {
        {0, 0, 0, 0, 0, 0, 1000, 2000, 2000, 500, 0, 0},
        {4, 300, 300, 50, 0, 0, 1000, 2000, 2100, 600, 50, 50},
        {5, 300, 300, 0, 45, 0, 1000, 2000, 2600, 500, 600, 0},
        {6, 300, 300, 0, 45, 0, 1000, 2000, 2600, 500, 0, 0},
        {7, 100, 40, 0, 0, 0, 1000, 2000, 2100, 540, 100, 40},
        {8, 100, 40, 0, 0, 0, 1000, 2000, 2100, 540, 0, 40},
        {9, 100, 40, 0, 0, 0, 1000, 2000, 2100, 540, 100, 0},
        {10, 100, 40, 0, 0, 0, 1000, 2000, 2100, 540, 0, 0},
        {21, 100, 40, 0, 0, 0, 1000, 2000, 2120, 560, 100, 40},
        {22, 100, 40, 0, 0, 0, 1000, 2000, 2120, 560, 0, 40},
        {23, 100, 40, 0, 0, 0, 1000, 2000, 2120, 560, 100, 0},
        {24, 100, 40, 0, 0, 0, 1000, 2000, 2120, 560, 0, 0},
        {25, 0, 0, 30, 0, 0, 1000, 2000, 2060, 560, 30, 30},
        // A 1 mm pen: 3 dots at 96 dpi, 92 hundredths of a millimetre each side.
        {0, 0, 0, 0, 0, 65536 + 100, 1000, 2000, 2184, 684, 92, 92},
    };
    for (const Case &c : cases) {
        DrawObject o = rectObject(job());
        o.effectKind = c.kind, o.effectX = c.effectX, o.effectY = c.effectY, o.effectWidth = c.width;
        o.slantAngle = c.slant, o.penWidth = c.penWidth;
        int x, y, w, h, mx, my;
        objectBounds(handle, o, &x, &y, &w, &h);
        objectMargins(handle, o, &w, &h, &mx, &my, 96, 100);
        EXPECT_EQ(x, c.x) << c.kind;
        EXPECT_EQ(y, c.y) << c.kind;
        EXPECT_EQ(w, c.w) << c.kind;
        EXPECT_EQ(h, c.h) << c.kind;
        EXPECT_EQ(mx, c.mx) << c.kind;
        EXPECT_EQ(my, c.my) << c.kind;
    }
    // A line with a head: ten pen widths more, five as margin.
    DrawObject line = rectObject(job());
    line.kind = OBJECT_LINE;
    line.left = 3000, line.right = 1000; // ends in any order
    line.penWidth = 65536 + 100;
    line.endArrowKind = 1;
    int x, y, w, h, mx, my;
    objectBounds(handle, line, &x, &y, &w, &h);
    EXPECT_EQ(x, 1000);
    EXPECT_EQ(w, 2000);
    objectMargins(handle, line, &w, &h, &mx, &my, 96, 100);
    EXPECT_EQ(w, 2000 + 184 + 790);
    EXPECT_EQ(mx, 92 + 395);
    // Text: its size and the frame margin, half as much again with a font.
    DrawObject text{};
    text.kind = OBJECT_TEXT;
    text.left = 96, text.top = 0;
    text.charSize = 100, text.charScale = 100;
    objectBounds(handle, text, &x, &y, &w, &h);
    EXPECT_EQ(text.textFrameMargin, 469);
    EXPECT_EQ(w, 352 + 2 * 469);
    EXPECT_EQ(x, ((96 * 1440 / job().outputDpi) * 100 / job().zoom) * 1763 / 1000);
    text.hasFont = 1;
    objectBounds(handle, text, &x, &y, &w, &h);
    EXPECT_EQ(w, (352 + 2 * 469) * 3 / 2);
    objectMargins(handle, text, &w, &h, &mx, &my, 96, 100);
    EXPECT_EQ(mx, 469);
}

TEST(ObjectExtrusion, StepsAndLookups) {
    DrawObject o{};
    ExtrusionStep s[8];
    o.effectKind = 21;
    ASSERT_EQ(extrusionSteps(o, 4, 2, s), 4);
    const int want21[4][2] = {{1, 1}, {2, 1}, {3, 1}, {4, 2}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(s[i].dx, want21[i][0]);
        EXPECT_EQ(s[i].dy, want21[i][1]);
    }
    o.effectKind = 22;
    ASSERT_EQ(extrusionSteps(o, 1, 3, s), 3);
    EXPECT_EQ(s[2].dx, -1);
    EXPECT_EQ(s[2].dy, 3);
    o.effectKind = 24;
    extrusionSteps(o, 3, 3, s);
    EXPECT_EQ(s[0].dx, -1);
    EXPECT_EQ(s[0].dy, -1);
    o.effectKind = 23;
    extrusionSteps(o, 2, 2, s);
    EXPECT_EQ(s[1].dx, 2);
    EXPECT_EQ(s[1].dy, -2);
    o.effectKind = 30; // no direction
    extrusionSteps(o, 2, 2, s);
    EXPECT_EQ(s[1].dx, 0);
    EXPECT_EQ(s[1].dy, 0);

    std::vector<uint8_t> mask(100, 0);
    mask[5 * 10 + 5] = 1;
    o.effectKind = 21;
    extrusionSteps(o, 3, 3, s);
    EXPECT_EQ(extrusionStepLookup(5, 5, 10, 10, mask.data(), 3, 3, 3, s), 3);
    EXPECT_EQ(extrusionStepLookup(4, 4, 10, 10, mask.data(), 3, 3, 3, s), 3);
    EXPECT_EQ(extrusionStepLookup(3, 3, 10, 10, mask.data(), 3, 3, 3, s), 2);
    EXPECT_EQ(extrusionStepLookup(2, 2, 10, 10, mask.data(), 3, 3, 3, s), 1);
    EXPECT_EQ(extrusionStepLookup(1, 1, 10, 10, mask.data(), 3, 3, 3, s), 0);
    EXPECT_EQ(extrusionStepLookup(6, 6, 10, 10, mask.data(), 3, 3, 3, s), 0);
    EXPECT_EQ(extrusionStepLookup(5, 5, 10, 10, mask.data(), 1, 1, 1, s), 1);
    EXPECT_EQ(extrusionStepLookup(4, 4, 10, 10, mask.data(), 1, 1, 1, s), 0);

    // Near colour on the object, white where no step reaches; one colour
    // when asked for. 254 hundredths of a millimetre are 3 dots at 30 dpi.
    o.effectX = o.effectY = 254;
    o.effectColour = 0x0000FF;
    o.effectEndColour = 0xFF0000;
    EffectPicture p;
    ASSERT_TRUE(p.allocate(10, 10));
    ASSERT_TRUE(drawExtrusionDib(0, o, mask.data(), 10, 10, p.bits(), 30, 100));
    auto px = [&](int x, int y) { return p.bits() + p.stride() * y + 3 * x; };
    EXPECT_EQ(px(5, 5)[2], 255);
    EXPECT_EQ(px(5, 5)[0], 0);
    EXPECT_EQ(px(1, 1)[0], 255);
    EXPECT_EQ(px(1, 1)[1], 255);
    EXPECT_GT(px(2, 2)[0], px(4, 4)[0]) << "toward the far colour";
    o.frameSingleColour = 1;
    ASSERT_TRUE(drawExtrusionDib(0, o, mask.data(), 10, 10, p.bits(), 30, 100));
    EXPECT_EQ(px(2, 2)[0], 0);
    EXPECT_EQ(px(2, 2)[2], 255);
}

TEST_F(ObjectEffects, TheRendererDrawsEachKindIntoAWorkBitmap) {
    WorkSurface s(handle, 200, 120, false);
    ASSERT_TRUE(s.ok());
    // A rounded rectangle whose radius is beyond half its height: corners of
    // half the height. 96 dpi: the box is 2000 x 500 hundredths, 75 x 18 dots.
    DrawObject o = rectObject(job());
    o.penColour = 0x0000FF;
    o.fillColour = 0x00FF00;
    o.cornerRadius = 5000;
    o.cornerBits = 15;
    o.maskPass = 1;
    drawObjectShape(handle, s.dc(), o, nullptr, 100, 100, 96, 100);
    EffectPicture p;
    ASSERT_TRUE(s.read(p));
    auto black = [&](int x, int y) {
        const uint8_t *c = p.bits() + p.stride() * y + 3 * x;
        return c[0] == 0 && c[1] == 0 && c[2] == 0;
    };
    const int l = 100 * 96 / 2540, t = l; // the margins in dots
    EXPECT_TRUE(black(l + 37, t + 9)) << "the silhouette is black";
    EXPECT_FALSE(black(l + 1, t + 1)) << "a rounded corner";
    EXPECT_TRUE(black(l + 9, t + 1));
    // Without corner bits a plain rectangle one dot wider than its box.
    WorkSurface square(handle, 200, 120, false);
    o.cornerBits = 0;
    drawObjectShape(handle, square.dc(), o, nullptr, 0, 0, 96, 100);
    ASSERT_TRUE(square.read(p));
    // The box's corners each placed on their own: dpi x (zoom x twips / 100) / 1440.
    auto conv = [](int v) { return 96 * (100 * (v * 1000 / 1763) / 100) / 1440; };
    const int right = conv(3000) - conv(1000), bottom = conv(2500) - conv(2000);
    EXPECT_TRUE(black(0, 0));
    EXPECT_TRUE(black(right, bottom));
    EXPECT_FALSE(black(right + 1, bottom));
    EXPECT_FALSE(black(right, bottom + 1));
    // A line of kind 2 from its end point to its start point.
    WorkSurface lines(handle, 100, 40, true);
    DrawObject line = rectObject(job());
    line.kind = OBJECT_LINE;
    line.left = 2540, line.top = 0, line.right = 0, line.bottom = 0; // 1 inch
    line.shadowPass = 1;
    drawObjectShape(handle, lines.dc(), line, nullptr, 0, 254, 96, 100);
    ASSERT_TRUE(lines.read(p));
    EXPECT_TRUE(black(50, 9));
    EXPECT_FALSE(black(50, 12));
    // Kinds outside 2-8 draw nothing.
    DrawObject none = rectObject(job());
    none.kind = 9;
    WorkSurface empty(handle, 50, 50, false);
    drawObjectShape(handle, empty.dc(), none, nullptr, 0, 0, 96, 100);
    ASSERT_TRUE(empty.read(p));
    EXPECT_FALSE(black(10, 10));
}

// Bounding box of the pixels a predicate picks.
struct Found {
    int left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN, count = 0;
};
template <class F> Found find(const PageBitmap &b, F pick) {
    Found f;
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x)
            if (pick(b.pixels[static_cast<size_t>(y) * b.width + x])) {
                f.left = std::min(f.left, x), f.right = std::max(f.right, x);
                f.top = std::min(f.top, y), f.bottom = std::max(f.bottom, y);
                ++f.count;
            }
    return f;
}

win::HFONT gothic(int height) {
    win::LOGFONTA lf{};
    lf.lfHeight = -height;
    lf.lfCharSet = 128;
    std::strcpy(lf.lfFaceName, "IPAGothic");
    return win::CreateFontIndirectA(&lf);
}

TEST_F(ObjectEffects, ATextShadowLandsAtTheCharacterPlusItsOffset) {
    JobContext &j = job();
    ASSERT_EQ(j.effectResolution * j.effectZoomPercent, j.outputDpi * j.zoom) << "effects at the page's scale";
    const int size = 64; // dots
    win::HFONT font = gothic(size);
    static const char BAR[] = "\x88\xea"; // 一
    DrawObject o{};
    o.dc = j.outputDc;
    o.kind = OBJECT_TEXT;
    o.left = 200, o.top = 300; // the text origin in page dots
    o.textA = BAR;
    o.textLength = 2;
    o.charSize = size * 720 / 96; // 0.1 pt at 96 dpi
    o.charScale = 100;
    o.hasFont = 1;
    o.font = font;
    o.penColour = 0;
    o.fillCode = 1;
    o.backgroundMode = 1;
    o.effectKind = 4;
    o.shadowScale = 100;
    o.effectX = o.effectY = 254; // a tenth of an inch
    o.effectColour = GREY;
    EXPECT_EQ(drawObjectShadow(handle, o, nullptr), 0);
    // The character itself, for comparison, on a white work bitmap.
    WorkSurface ref(handle, 200, 200, false);
    win::HGDIOBJ oldFont = win::SelectObject(ref.dc(), font);
    win::TextOutA(ref.dc(), 50, 50, BAR, 2);
    win::SelectObject(ref.dc(), oldFont);
    EffectPicture glyph;
    ASSERT_TRUE(ref.read(glyph));
    int gl = INT32_MAX, gt = INT32_MAX;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x)
            if (glyph.bits()[glyph.stride() * y + 3 * x] != 255) gl = std::min(gl, x), gt = std::min(gt, y);
    ASSERT_NE(gl, INT32_MAX);
    const PageBitmap page = readPageBitmap(j);
    const Found shadow = find(page, [](uint32_t c) { return c == GREY; });
    ASSERT_GT(shadow.count, 50);
    const int off = 254 * j.outputDpi / 2540 * j.zoom / 100;
    EXPECT_NEAR(shadow.left, 200 + (gl - 50) + off, 2);
    EXPECT_NEAR(shadow.top, 300 + (gt - 50) + off, 2);
    win::DeleteObject(font);
}

TEST_F(ObjectEffects, AGlyphBevelLightsTheTopOfItsStroke) {
    JobContext &j = job();
    j.strokeWeight = 10; // radius: depth x 5 / 100
    const int size = 96;
    win::HFONT font = gothic(size);
    TextAttributes2 item{};
    item.effects[form::FX_BEVEL_KIND] = 1;
    item.effects[form::FX_BEVEL_STRENGTH] = 25;
    item.effects[form::FX_BEVEL_DEPTH] = 100;
    DrawObject o{};
    o.dc = j.outputDc;
    win::HBRUSH blue = win::CreateSolidBrush(0xFF0000);
    static const char BAR[] = "\x88\xea"; // 一
    drawGlyphBevel(handle, o, font, blue, static_cast<win::HPEN>(win::GetStockObject(win::NULL_PEN)), size,
                   size, item, 300, 200, 0, 0, BAR, nullptr, 2);
    const PageBitmap page = readPageBitmap(j);
    const Found ink = find(page, [](uint32_t c) { return c != 0xFFFFFF; });
    ASSERT_GT(ink.count, 100);
    EXPECT_GE(ink.left, 300);
    EXPECT_GE(ink.top, 200);
    EXPECT_LE(ink.right, 300 + size);
    // Along the bar's middle column: lit at its top row, shaded at its bottom.
    const int x = (ink.left + ink.right) / 2;
    auto light = [&](int y) {
        const uint32_t c = page.pixels[static_cast<size_t>(y) * page.width + x];
        return static_cast<int>(((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF)) / 3;
    };
    EXPECT_GT(light(ink.top + 1), light(ink.bottom - 1) + 30);
    win::DeleteObject(blue);
    win::DeleteObject(font);
}

// A picture of w x h, of colours that vary over it, and its mask: an
// ellipse.
void compositeSources(int w, int h, EffectPicture &picture, EffectPicture &mask) {
    ASSERT_TRUE(picture.allocate(w, h));
    ASSERT_TRUE(mask.allocate(w, h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t *p = picture.bits() + picture.stride() * y + 3 * x;
            p[0] = static_cast<uint8_t>(x * 251 / w), p[1] = static_cast<uint8_t>(y * 243 / h), p[2] = 200;
            const double dx = (x - w / 2.0) / (w / 2.0), dy = (y - h / 2.0) / (h / 2.0);
            if (dx * dx + dy * dy < 1) std::memset(mask.bits() + mask.stride() * y + 3 * x, 0, 3);
        }
}

// What the page's part at (x, y) of a width x height picture becomes when
// the whole is worked at once, as the rules of the composites say.
EffectPicture pageArea(const PageBitmap &page, int x, int y, int width, int height) {
    EffectPicture area;
    EXPECT_TRUE(area.allocate(width, height));
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c) {
            const int px = x + c, py = y + r;
            if (px < 0 || py < 0 || px >= page.width || py >= page.height) continue; // stays white
            const uint32_t v = page.pixels[static_cast<size_t>(py) * page.width + px];
            uint8_t *p = area.bits() + area.stride() * r + 3 * c;
            p[0] = static_cast<uint8_t>(v), p[1] = static_cast<uint8_t>(v >> 8),
            p[2] = static_cast<uint8_t>(v >> 16);
        }
    return area;
}

// The dots of `expected` (an area at (x, y)) that lie on the page and differ.
int differingDots(const PageBitmap &page, const EffectPicture &expected, int x, int y) {
    int differing = 0;
    for (int r = 0; r < expected.height(); ++r)
        for (int c = 0; c < expected.width(); ++c) {
            const int px = x + c, py = y + r;
            if (px < 0 || py < 0 || px >= page.width || py >= page.height) continue;
            const uint8_t *p = expected.bits() + expected.stride() * r + 3 * c;
            const uint32_t want = uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
            differing += page.pixels[static_cast<size_t>(py) * page.width + px] != want;
        }
    return differing;
}

TEST_F(ObjectEffects, CompositesWorkedInBandsEqualTheWholeComposite) {
    // A page of 80 x 40 cm (3023 x 1511 dots): areas of it take several bands.
    const int32_t h = kbCreate(KB_KIND_BMP, 0, reinterpret_cast<KBHDC>(printerDc), 0, 80000, 40000,
                               path("bands.bmp").c_str());
    ASSERT_GT(h, 0);
    handles.push_back(h);
    ASSERT_EQ(kbStartDoc(h, "bands", nullptr), 0);
    ASSERT_EQ(beginPageIfNeeded(h), 0);
    JobContext &j = *liveJob(h);
    ASSERT_GT(int64_t{j.outputBitmapWidth} * j.outputBitmapHeight, 2 * EFFECT_BAND_PIXELS);
    // Stripes under the composites.
    for (int k = 0; k < 40; ++k) {
        win::HBRUSH b = win::CreateSolidBrush(win::RGB(k * 6, 255 - k * 6, (k * 37) % 256));
        const win::RECT r{k * 80, 0, k * 80 + 80, j.outputBitmapHeight};
        win::FillRect(j.outputDc, &r, b);
        win::DeleteObject(b);
    }
    // Small pictures stretched to the area, and pictures of the area's own
    // size, whose ellipse steps where the bands meet.
    struct Case {
        const char *what;
        int x, y, width, height, pictureWidth, pictureHeight;
    } cases[] = {
        {"stretched, past the page's edges", -500, 300, 2900, 1000, 41, 27},
        {"of its size, inside the page", 30, 20, 2950, 1450, 2950, 1450},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        resetEffectBudget(h);
        EffectPicture picture, mask;
        compositeSources(c.pictureWidth, c.pictureHeight, picture, mask);
        const PageBitmap before = readPageBitmap(j);
        // The masked replacement.
        EffectPicture colour, shape;
        ASSERT_TRUE(stretchDib(h, picture, c.width, c.height, colour, win::HALFTONE));
        ASSERT_TRUE(stretchDib(h, mask, c.width, c.height, shape, win::BLACKONWHITE));
        EffectPicture replaced = pageArea(before, c.x, c.y, c.width, c.height);
        copyMaskedPixels(replaced.bits(), colour.bits(), shape.bits(), c.width, c.height);
        smoothEdges(replaced.bits(), shape.bits(), c.width, c.height);
        win::POINT corners[3];
        boxCorners(c.x, c.y, c.width, c.height, corners);
        ASSERT_EQ(compositeEffectImage(h, j.outputDc, corners, picture, mask, c.width, c.height), 1);
        const PageBitmap composited = readPageBitmap(j);
        EXPECT_EQ(differingDots(composited, replaced, c.x, c.y), 0) << "masked replacement";
        // The darkening blend, of the same picture at 40 percent.
        EffectPicture blended = pageArea(composited, c.x, c.y, c.width, c.height);
        blendDarken(40, c.width, c.height, colour.bits(), blended.bits());
        WorkSurface source(h, picture.width(), picture.height(), false);
        ASSERT_TRUE(source.ok());
        source.put(picture, win::SRCCOPY);
        ASSERT_EQ(blendOntoPage(h, j.outputDc, 40, corners, source.dc(), picture.width(), picture.height(),
                                c.width, c.height),
                  1);
        EXPECT_EQ(differingDots(readPageBitmap(j), blended, c.x, c.y), 0) << "darkening blend";
    }
}

TEST_F(ObjectEffects, PicturesTooLargeAreNotMadeAndTheEffectIsSkipped) {
    // Ten metres square with a soft shadow and an extrusion.
    DrawObject o = rectObject(job());
    o.right = o.left + 1000000;
    o.bottom = o.top + 1000000;
    o.effectKind = 4;
    o.effectWidth = 30000;
    o.effectX = o.effectY = 300;
    EXPECT_EQ(drawObjectShadow(handle, o, nullptr), -1);
    o.effectKind = 8;
    EXPECT_EQ(drawObjectShadow(handle, o, nullptr), -1);
    o.effectKind = 24;
    EXPECT_EQ(drawObjectFrame(handle, o, nullptr), -1);
    EXPECT_EQ(drawObjectFilled(handle, o, nullptr), 0);
    const Found ink = find(readPageBitmap(job()), [](uint32_t c) { return c != 0xFFFFFF; });
    EXPECT_EQ(ink.count, 0) << "nothing drawn";
}

TEST_F(ObjectEffects, AnEffectTooLargeForItsResolutionIsWorkedAtALowerOne) {
    // 1.5 x 1 m, rasterised with its fill: too many dots at the page's
    // 96 dpi, few enough at 80. It covers the 10 cm page.
    DrawObject o = rectObject(job());
    o.left = o.top = -50000;
    o.right = o.left + 150000;
    o.bottom = o.top + 100000;
    o.penOn = 0;
    o.penColour = 0x0000FF; // a solid red fill
    const int32_t resolution = job().effectResolution, zoom = job().effectZoomPercent;
    const int64_t W = int64_t{zoom} * mm100ToDevice(150000, resolution) / 100;
    const int64_t H = int64_t{zoom} * mm100ToDevice(100000, resolution) / 100;
    ASSERT_GT(W * H, EFFECT_MAX_PIXELS);
    resetEffectBudget(handle);
    takeEffectLeftOut(handle);
    EXPECT_EQ(drawObjectFilled(handle, o, nullptr), 0);
    EXPECT_FALSE(takeEffectLeftOut(handle)) << "drawn, not left out";
    EXPECT_EQ(job().effectResolution, resolution) << "the job's effect resolution is put back";
    const PageBitmap page = readPageBitmap(job());
    const Found red = find(page, [](uint32_t c) { return c == 0xFF0000; });
    EXPECT_EQ(red.count, page.width * page.height);
}

TEST_F(ObjectEffects, ASpentEffectBudgetSkipsTheEffectUntilTheNextPageOrDrawingCall) {
    DrawObject o = rectObject(job());
    o.effectKind = 4;
    o.effectX = o.effectY = 200;
    o.effectColour = GREY;
    o.shadowScale = 100;
    auto ink = [&] { return find(readPageBitmap(job()), [](uint32_t c) { return c != 0xFFFFFF; }).count; };

    // A form drawing call takes its share of the page's budget; work is
    // taken while it lasts and refused, whole, past it.
    resetEffectBudget(handle);
    const int64_t call = effectCallBudget(handle), page = effectPageBudget(handle);
    EXPECT_EQ(page, EFFECT_PAGE_CALLS * call);
    beginEffectCall(handle);
    EXPECT_TRUE(spendEffectWork(handle, call - 10));
    EXPECT_FALSE(spendEffectWork(handle, 11));
    EXPECT_FALSE(spendEffectWork(handle, -1));
    EXPECT_TRUE(spendEffectWork(handle, 10));
    EXPECT_FALSE(spendEffectWork(handle, 1)) << "the call's share is spent";
    endEffectCall(handle);
    beginEffectCall(handle);
    EXPECT_TRUE(spendEffectWork(handle, 1)) << "the next call has a share of its own";
    chargeEffectWork(handle, page);
    EXPECT_EQ(job().effectWorkSpent, page) << "work done is charged as far as the budget goes";
    endEffectCall(handle);
    EXPECT_FALSE(spendEffectWork(handle, 1)) << "the page's budget is spent";
    EXPECT_TRUE(spendEffectWork(0, page)) << "no job: nothing is counted";
    WorkSurface refused(handle, 20, 20, false);
    EXPECT_FALSE(refused.ok());
    EXPECT_EQ(drawObjectShadow(handle, o, nullptr), -1);
    EXPECT_EQ(ink(), 0) << "nothing drawn once the budget is spent";

    resetEffectBudget(handle);
    EXPECT_EQ(drawObjectShadow(handle, o, nullptr), 0);
    EXPECT_GT(ink(), 0) << "a fresh budget draws the shadow";
    EXPECT_GT(job().effectWorkSpent, 0);
    EXPECT_LT(job().effectWorkSpent, effectCallBudget(handle));
}

TEST_F(ObjectEffects, WithoutAPageToReadBackTheEffectIsSkipped) {
    // A window on the screen cannot be read back.
    const int32_t h = open(KB_KIND_WINDOW, "");
    ASSERT_GT(h, 0);
    JobContext &j = *liveJob(h);
    WorkSurface source(h, 20, 20, false);
    ASSERT_TRUE(source.ok());
    win::POINT corners[3];
    boxCorners(10, 10, 20, 20, corners);
    EXPECT_EQ(blendOntoPage(h, j.outputDc, 0, corners, source.dc(), 20, 20, 20, 20), 0);
    EffectPicture picture, mask;
    ASSERT_TRUE(picture.allocate(20, 20));
    ASSERT_TRUE(mask.allocate(20, 20));
    EXPECT_EQ(compositeEffectImage(h, j.outputDc, corners, picture, mask, 20, 20), 0);
    DrawObject o = rectObject(j);
    o.effectKind = 4;
    o.effectX = o.effectY = 200;
    o.effectColour = GREY;
    EXPECT_EQ(drawObjectShadow(h, o, nullptr), 0);
    // The same calls on the page image read its page and draw.
    JobContext &png = job();
    WorkSurface black(handle, 20, 20, false);
    win::PatBlt(black.dc(), 0, 0, 20, 20, win::BLACKNESS);
    EXPECT_EQ(blendOntoPage(handle, png.outputDc, 100, corners, black.dc(), 20, 20, 20, 20), 1);
    const PageBitmap page = readPageBitmap(png);
    EXPECT_EQ(page.pixels[static_cast<size_t>(15) * page.width + 15], 0u);
}

} // namespace
