// Gradient fills: the easing of one channel, each style and variation as a
// ramp of pixels against the rules of its run (where each pixel starts,
// ends and how far along it is), the one-colour mode, the brush anchored at
// the item's box on a page, what a PDF writer is told, and the caller's
// own fill left alone.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/form_format.h"
#include "core/job_table.h"
#include "draw/brush_item.h"
#include "draw/effect_pictures.h"
#include "draw/gradient_brush.h"
#include "free_drawing_fixture.h"
#include "pdf/pdf_facade.h"

namespace {

using namespace freedraw;

constexpr int32_t RED = 0x0000FF, BLUE = 0xFF0000, WHITE = 0xFFFFFF, BLACK = 0;

TEST(GradientCurve, ChannelsEaseAsTheCurveSays) {
    const struct {
        int from, to, step, steps, want;
    } cases[] = {
        {0, 255, 0, 10, 0},   {0, 255, 9, 10, 255}, {0, 255, 1, 10, 66},
        {255, 0, 1, 10, 249}, {255, 0, 8, 10, 68},  {40, 40, 3, 10, 40},
        {10, 200, 0, 1, 200}, {200, 10, 5, 1, 10},  {0, 255, 50, 10, 255}, // past the end: held at the end
        {0, 255, 0, 0, 0},                                                 // no steps: the start
    };
    for (const auto &c : cases)
        EXPECT_EQ(interpolateChannel(c.from, c.to, c.step, c.steps), c.want)
            << c.from << "->" << c.to << " " << c.step << "/" << c.steps;
    EXPECT_EQ(GRADIENT_CURVE[0], 0);
    EXPECT_EQ(GRADIENT_CURVE[33], 78);
    EXPECT_EQ(GRADIENT_CURVE[267], 294);
    EXPECT_EQ(GRADIENT_CURVE[GRADIENT_CURVE_LAST], 300);
    for (int i = 1; i <= GRADIENT_CURVE_LAST; ++i) EXPECT_LE(GRADIENT_CURVE[i - 1], GRADIENT_CURVE[i]) << i;
}

TEST(GradientCurve, OneColourModeDerivesTheSecondColour) {
    EXPECT_EQ(gradientSecondColour(0x4080C0, 0), BLACK);
    EXPECT_EQ(gradientSecondColour(0x4080C0, 100), WHITE);
    EXPECT_EQ(gradientSecondColour(0x4080C0, 50), 0x4080C0);
    // 25: each channel loses half of itself; 75: gains half of what it lacks.
    EXPECT_EQ(gradientSecondColour(0x4080C0, 25), 0x204060);
    EXPECT_EQ(gradientSecondColour(0x4080C0, 75), 0x9FBFDF);
}

// A run as the table of styles gives it, for the probes.
struct Run {
    int32_t start, end;
    int step, steps;
};

// Where pixel (i, j) of a w x h picture lies on its run, written from the
// table of the gradient styles (colour 1 = c1, colour 2 = c2).
Run runOf(int style, int v, int i, int j, int w, int h, int32_t c1, int32_t c2) {
    const bool forward = v == 1 || v == 3;
    const int32_t s = forward ? c1 : c2, e = forward ? c2 : c1;
    const int32_t centre = v == 1 ? c1 : c2, edge = v == 1 ? c2 : c1;
    const int fr = i * 1000 / h;
    switch (style) {
    case 101:
        if (v <= 2) return {s, e, i, h};
        return i < h / 2 ? Run{s, e, i, h / 2} : Run{e, s, i - h / 2, h / 2};
    case 102:
        if (v <= 2) return {s, e, j, w};
        return j < w / 2 ? Run{s, e, j, w / 2} : Run{e, s, j - w / 2, w / 2};
    case 103:
    case 104: {
        int t = i * 1000 / h + (style == 103 ? j * 1000 / w : (w - 1 - j) * 1000 / w);
        if (v <= 2) return {s, e, t, 2000};
        return {s, e, t > 1000 ? 2000 - t : t, 1000};
    }
    case 105:
        if (v == 1) return j * 1000 / w < fr ? Run{c1, c2, i, h} : Run{c1, c2, j, w};
        if (v == 2) return (w - 1 - j) * 1000 / w < fr ? Run{c1, c2, i, h} : Run{c1, c2, w - 1 - j, w};
        if (v == 3) return (w - 1 - j) * 1000 / w < fr ? Run{c1, c2, j, w} : Run{c1, c2, h - 1 - i, h};
        return j * 1000 / w < fr ? Run{c1, c2, w - 1 - j, w} : Run{c1, c2, h - 1 - i, h};
    case 106: {
        const bool a = j * 1000 / w >= fr, b = (w - 1 - j) * 1000 / w < fr;
        Run r = a && b ? Run{centre, edge, j - w / 2, w / 2}
                : b    ? Run{centre, edge, i - h / 2, h / 2}
                : a    ? Run{centre, edge, h / 2 - i - 1, h / 2}
                       : Run{centre, edge, w / 2 - j - 1, w / 2};
        if (r.step < 0) r.step = 0;
        return r;
    }
    default: {
        const int cx = std::max(w / 2, 1), cy = std::max(h / 2, 1);
        const int dx = std::abs(cx - j) * 100 / cx, dy = std::abs(cy - i) * 100 / cy;
        return {centre, edge, std::min(dx * dx + dy * dy, 10000), 10000};
    }
    }
}

uint32_t colourOf(const Run &r) {
    uint32_t out = 0;
    for (int shift : {0, 8, 16})
        out |= static_cast<uint32_t>(
                   interpolateChannel((r.start >> shift) & 0xFF, (r.end >> shift) & 0xFF, r.step, r.steps))
               << shift;
    return out;
}

// Pixel (i, j) of a packed top-down 24-bit picture as 0x00BBGGRR.
uint32_t pixelOf(const std::vector<uint8_t> &packed, int i, int j) {
    win::BITMAPINFOHEADER h;
    std::memcpy(&h, packed.data(), sizeof h);
    const size_t stride = (static_cast<size_t>(h.biWidth) * 3 + 3) / 4 * 4;
    const uint8_t *p = packed.data() + sizeof h + static_cast<size_t>(i) * stride + static_cast<size_t>(j) * 3;
    return (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
}

GradientSettings settings(int32_t style, int32_t variation, int32_t c1 = RED, int32_t c2 = BLUE) {
    GradientSettings s;
    s.on = 1;
    s.mode = GRADIENT_MODE_TWO_COLOURS;
    s.colour1 = c1;
    s.colour2 = c2;
    s.style = style;
    s.variation = variation;
    return s;
}

TEST(GradientPictures, EveryStyleAndVariationFollowsItsRun) {
    const int w = 90, h = 60;
    // Probes: the corners, the middles of the sides, the centre, and points
    // a third of the way in.
    const std::pair<int, int> probes[] = {{0, 0},
                                          {0, w - 1},
                                          {h - 1, 0},
                                          {h - 1, w - 1},
                                          {0, w / 2},
                                          {h / 2, 0},
                                          {h / 2, w / 2},
                                          {h - 1, w / 2},
                                          {h / 3, w / 3},
                                          {2 * h / 3, w / 4},
                                          {h / 2 - 1, w / 2 - 1}};
    for (int style = GRADIENT_VERTICAL; style <= GRADIENT_ELLIPTIC; ++style)
        for (int v = 1; v <= 4; ++v) {
            std::vector<uint8_t> picture;
            ASSERT_TRUE(makeGradientPicture(settings(style, v), w, h, picture));
            const int pw = style == GRADIENT_VERTICAL ? 1 : w, ph = style == GRADIENT_HORIZONTAL ? 1 : h;
            for (auto [i, j] : probes) {
                if (pw == 1) j = 0;
                if (ph == 1) i = 0;
                EXPECT_EQ(pixelOf(picture, i, j), colourOf(runOf(style, v, i, j, pw, ph, RED, BLUE)))
                    << "style " << style << " variation " << v << " at " << i << "," << j;
            }
        }
}

TEST(GradientPictures, TheEdgeCasesOfTheStyles) {
    std::vector<uint8_t> p;
    // Vertical, variation 3, ten rows: there and back, rows 4 and 5 both colour 2.
    ASSERT_TRUE(makeGradientPicture(settings(GRADIENT_VERTICAL, 3), 40, 10, p));
    EXPECT_EQ(pixelOf(p, 0, 0), static_cast<uint32_t>(RED));
    EXPECT_EQ(pixelOf(p, 4, 0), static_cast<uint32_t>(BLUE));
    EXPECT_EQ(pixelOf(p, 5, 0), static_cast<uint32_t>(BLUE));
    EXPECT_EQ(pixelOf(p, 9, 0), static_cast<uint32_t>(RED));
    // Variation 2 runs back: colour 2 at the top.
    ASSERT_TRUE(makeGradientPicture(settings(GRADIENT_VERTICAL, 2), 40, 10, p));
    EXPECT_EQ(pixelOf(p, 0, 0), static_cast<uint32_t>(BLUE));
    EXPECT_EQ(pixelOf(p, 9, 0), static_cast<uint32_t>(RED));
    // Elliptic, variation 2, 100 x 100: colour 2 at the centre, 1 at the corners.
    ASSERT_TRUE(makeGradientPicture(settings(GRADIENT_ELLIPTIC, 2), 100, 100, p));
    EXPECT_EQ(pixelOf(p, 50, 50), static_cast<uint32_t>(BLUE));
    for (auto [i, j] : {std::pair{0, 0}, {0, 99}, {99, 0}, {99, 99}})
        EXPECT_EQ(pixelOf(p, i, j), static_cast<uint32_t>(RED));
    // Diagonal from the top-left: colour 1 there, nearly colour 2 at the far corner.
    ASSERT_TRUE(makeGradientPicture(settings(GRADIENT_DIAGONAL_TOP_LEFT, 1), 100, 100, p));
    EXPECT_EQ(pixelOf(p, 0, 0), static_cast<uint32_t>(RED));
    EXPECT_NE(pixelOf(p, 99, 99), static_cast<uint32_t>(RED));
    EXPECT_GE((pixelOf(p, 99, 99) >> 16) & 0xFF, 250u);
    // One colour, brightness 50: a flat fill.
    GradientSettings flat = settings(GRADIENT_PYRAMID, 1, 0x3366CC, 0);
    flat.mode = GRADIENT_MODE_ONE_COLOUR;
    flat.brightness = 50;
    ASSERT_TRUE(makeGradientPicture(flat, 30, 20, p));
    for (auto [i, j] : {std::pair{0, 0}, {10, 15}, {19, 29}}) EXPECT_EQ(pixelOf(p, i, j), 0x3366CCu);
    // A gradient code without a style, and variations outside 1-4 of the
    // linear styles and the corner, paint black.
    for (const auto &s :
         {settings(150, 1), settings(400, 1), settings(GRADIENT_HORIZONTAL, 5), settings(GRADIENT_CORNER, 0)}) {
        ASSERT_TRUE(makeGradientPicture(s, 20, 10, p));
        EXPECT_EQ(pixelOf(p, 0, 0), 0u);
        EXPECT_EQ(pixelOf(p, 5, 9), 0u);
    }
    // Style 101 is one pixel wide, 102 one pixel high; sizes are refused
    // without room or beyond the limit.
    ASSERT_TRUE(makeGradientPicture(settings(GRADIENT_VERTICAL, 1), 500, 7, p));
    EXPECT_EQ(reinterpret_cast<const win::BITMAPINFOHEADER *>(p.data())->biWidth, 1);
    EXPECT_EQ(reinterpret_cast<const win::BITMAPINFOHEADER *>(p.data())->biHeight, -7);
    ASSERT_TRUE(makeGradientPicture(settings(GRADIENT_HORIZONTAL, 1), 500, 7, p));
    EXPECT_EQ(reinterpret_cast<const win::BITMAPINFOHEADER *>(p.data())->biHeight, -1);
    EXPECT_FALSE(makeGradientPicture(settings(GRADIENT_CORNER, 1), 0, 7, p));
    EXPECT_FALSE(makeGradientPicture(settings(GRADIENT_CORNER, 1), 1 << 14, 1 << 14, p));
}

class GradientBrushJob : public FreeDrawingTest {
protected:
    GradientBrushJob() : FreeDrawingTest("kbgrad") {}
    // The appearance block of a two-colour gradient.
    static std::vector<uint8_t> effects(int32_t variation, int32_t c1 = RED, int32_t c2 = BLUE) {
        std::vector<uint8_t> fx(form::ITEM_EFFECTS_SIZE, 0);
        fx[form::FX_GRADIENT_ONE_COLOUR] = GRADIENT_MODE_TWO_COLOURS;
        fx[form::FX_GRADIENT_SHAPE] = static_cast<uint8_t>(variation);
        std::memcpy(fx.data() + form::FX_GRADIENT_COLOUR1, &c1, 4);
        std::memcpy(fx.data() + form::FX_GRADIENT_COLOUR2, &c2, 4);
        return fx;
    }
};

TEST_F(GradientBrushJob, TheItemBrushPaintsThePictureFromTheBoxCorner) {
    const int32_t h = open(KB_KIND_PNG);
    JobContext *job = liveJob(h);
    const win::HDC dc = job->outputDc;
    EXPECT_EQ(gradientBrushForRect(h, dc, 0, 0, 10, 10), nullptr); // no gradient set yet
    const std::vector<uint8_t> fx = effects(1);
    const int left = 100, top = 50, right = 219, bottom = 129; // 120 x 80 dots
    for (int32_t style : {GRADIENT_HORIZONTAL, GRADIENT_CORNER, GRADIENT_ELLIPTIC}) {
        win::HBRUSH brush = selectItemBrush(h, dc, fx.data(), style, 0, WHITE, left, top, right, bottom, 0,
                                            job->outputDpi, job->zoom);
        ASSERT_NE(brush, nullptr) << style;
        const win::RECT box{left, top, right + 1, bottom + 1};
        win::FillRect(dc, &box, brush);
        win::DeleteObject(brush);
        const Raster r = pageOf(h);
        std::vector<uint8_t> picture;
        ASSERT_TRUE(makeGradientPicture(settings(style, 1), 120, 80, picture));
        for (auto [i, j] : {std::pair{0, 0}, {0, 119}, {79, 0}, {79, 119}, {40, 60}, {13, 97}}) {
            const int pi = style == GRADIENT_HORIZONTAL ? 0 : i;
            EXPECT_EQ(r.at(left + j, top + i), rgbOf(pixelOf(picture, pi, j))) << style << " " << i << "," << j;
        }
    }
}

TEST_F(GradientBrushJob, ABoxReachingPastThePagePaintsTheGradientOnlyWhereThePageIs) {
    const int32_t h = open(KB_KIND_PNG);
    JobContext *job = liveJob(h);
    const win::HDC dc = job->outputDc;
    const int pageW = job->outputBitmapWidth, pageH = job->outputBitmapHeight;
    ASSERT_GT(pageW, 300);
    // The box reaches 300 dots past every side of the page.
    const int left = -300, top = -300, right = pageW + 299, bottom = pageH + 299;
    const int w = right - left + 1, hh = bottom - top + 1;
    const std::vector<uint8_t> fx = effects(1);
    resetEffectBudget(h);
    win::HBRUSH brush = selectItemBrush(h, dc, fx.data(), GRADIENT_ELLIPTIC, 0, WHITE, left, top, right, bottom,
                                        0, job->outputDpi, job->zoom);
    ASSERT_NE(brush, nullptr);
    // The picture is the page's part of the box, counted as effect work.
    EXPECT_EQ(job->effectWorkSpent, int64_t{pageW} * pageH * EFFECT_PASSES_GRADIENT);
    const win::RECT all{0, 0, pageW, pageH};
    win::FillRect(dc, &all, brush);
    win::DeleteObject(brush);
    const Raster r = pageOf(h);
    std::vector<uint8_t> whole;
    ASSERT_TRUE(makeGradientPicture(settings(GRADIENT_ELLIPTIC, 1), w, hh, whole));
    for (auto [x, y] : {std::pair{0, 0},
                        {pageW - 1, 0},
                        {0, pageH - 1},
                        {pageW - 1, pageH - 1},
                        {pageW / 2, pageH / 2},
                        {pageW / 3, 2 * pageH / 3}})
        EXPECT_EQ(r.at(x, y), rgbOf(pixelOf(whole, y - top, x - left))) << x << "," << y;
}

TEST_F(GradientBrushJob, AGradientItemLeavesTheCallersFillAsItWas) {
    const int32_t h = open(KB_KIND_PNG);
    ASSERT_EQ(kbSetLong(h, KB_LONG_FILL, 210), 0);
    JobContext *job = liveJob(h);
    const std::vector<uint8_t> fx = effects(2);
    win::HBRUSH brush = selectItemBrush(h, job->outputDc, fx.data(), GRADIENT_PYRAMID, 0, WHITE, 0, 0, 50, 50,
                                        1, job->outputDpi, job->zoom);
    ASSERT_NE(brush, nullptr);
    win::DeleteObject(brush);
    EXPECT_EQ(job->brushCode, 210);
    EXPECT_EQ(job->gradient.style, GRADIENT_PYRAMID);
    EXPECT_EQ(job->gradient.variation, 2);
    EXPECT_EQ(job->gradient.colour1, RED);
    // The cached item keeps its settings; the next brush uses them.
    brush = gradientBrushForRect(h, job->outputDc, 10, 10, 0, 0);
    EXPECT_NE(brush, nullptr);
    win::DeleteObject(brush);
}

TEST_F(GradientBrushJob, OnPdfPagesTheWriterIsToldTheFillCode) {
    const int32_t h = open(KB_KIND_PDF);
    JobContext *job = liveJob(h);
    const std::vector<uint8_t> fx = effects(1);
    for (int32_t code : {GRADIENT_VERTICAL, GRADIENT_ELLIPTIC, 150, 400}) {
        win::HBRUSH brush = selectItemBrush(h, job->outputDc, fx.data(), code, 0, WHITE, 0, 0, 99, 99, 0,
                                            job->outputDpi, job->zoom);
        // The writer shows gradients as its cross hatch; the picture itself
        // is made for the page bitmap, from which such items are captured.
        EXPECT_EQ(pdfGetFillKind(job->pdfDocument), 11) << code;
        EXPECT_NE(brush, nullptr) << code;
        if (brush) win::DeleteObject(brush);
    }
}

} // namespace
