// The metafile player's mapping and text: where a logical rectangle lands
// on the target under every map mode, window and viewport pair and world
// transform composed with the frame; where text lands under every
// alignment, with spacing, the current position and the mapping.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/emf_builder.h"
#include "platform/emf_format.h"
#include "platform/win.h"
#include "support/memory_surface.h"

using namespace win;
using emftest::EmfBuilder;

namespace {

constexpr COLORREF WHITE = RGB(255, 255, 255);
constexpr COLORREF RED = RGB(255, 0, 0);

struct Emf {
    HENHMETAFILE h;
    explicit Emf(const std::vector<uint8_t> &b)
        : h(SetEnhMetaFileBits(static_cast<UINT>(b.size()), b.data())) {}
    ~Emf() {
        if (h) DeleteEnhMetaFile(h);
    }
};

// The box of every pixel that is not white, right and bottom exclusive;
// all zero when there is none.
RECT inkBox(const WhiteSurface &s, COLORREF only = CLR_INVALID) {
    RECT box{s.w, s.h, 0, 0};
    for (int y = 0; y < s.h; ++y)
        for (int x = 0; x < s.w; ++x) {
            const COLORREF c = GetPixel(s.dc, x, y);
            if (only == CLR_INVALID ? c == WHITE : c != only) continue;
            box.left = std::min<LONG>(box.left, x);
            box.top = std::min<LONG>(box.top, y);
            box.right = std::max<LONG>(box.right, x + 1);
            box.bottom = std::max<LONG>(box.bottom, y + 1);
        }
    if (box.right == 0) return RECT{0, 0, 0, 0};
    return box;
}

std::string text(const RECT &r) {
    char s[64];
    std::snprintf(s, sizeof s, "(%d,%d,%d,%d)", static_cast<int>(r.left), static_cast<int>(r.top),
                  static_cast<int>(r.right), static_cast<int>(r.bottom));
    return s;
}

// Reference device of 10 pixels a millimetre; the frame 20 x 20 mm (200
// reference pixels) onto a target of 400 x 400: two target pixels each.
EmfBuilder frame20() { return EmfBuilder(0, 0, 2000, 2000, 1000, 1000, 100, 100, 8); }

RECT played(const std::vector<uint8_t> &bytes, RECT target = {0, 0, 400, 400}) {
    Emf emf(bytes);
    WhiteSurface s(420, 420);
    EXPECT_TRUE(PlayEnhMetaFile(s.dc, emf.h, &target));
    return inkBox(s);
}

TEST(EmfMapping, LogicalRectanglesLandWhereTheMappingSays) {
    struct Case {
        const char *name;
        std::function<void(EmfBuilder &)> map;
        int l, t, r, b; // logical rectangle
        RECT expected;  // target pixels
    };
    using B = EmfBuilder;
    const float c45 = static_cast<float>(std::sqrt(0.5));
    const std::vector<Case> cases = {
        {"text", [](B &) {}, 10, 10, 30, 20, {20, 20, 60, 40}},
        // 0.1 mm, y up: one reference pixel a unit.
        {"lometric",
         [](B &b) {
             b.rec(emf::SETMAPMODE, {emf::MM_LOMETRIC}).rec(emf::SETVIEWPORTORGEX, {0, 200});
         },
         10,
         50,
         30,
         20,
         {20, 300, 60, 360}},
        {"himetric",
         [](B &b) {
             b.rec(emf::SETMAPMODE, {emf::MM_HIMETRIC}).rec(emf::SETVIEWPORTORGEX, {0, 200});
         },
         100,
         500,
         300,
         200,
         {20, 300, 60, 360}},
        // 0.01 inch: 2.54 reference pixels a unit.
        {"loenglish", [](B &b) { b.rec(emf::SETMAPMODE, {emf::MM_LOENGLISH}); }, 0, 0, 10, -10, {0, 0, 51, 51}},
        {"hienglish",
         [](B &b) { b.rec(emf::SETMAPMODE, {emf::MM_HIENGLISH}); },
         0,
         0,
         100,
         -100,
         {0, 0, 51, 51}},
        // 1/1440 inch: 720 x 360 twips are 127 x 63.5 reference pixels.
        {"twips", [](B &b) { b.rec(emf::SETMAPMODE, {emf::MM_TWIPS}); }, 0, 0, 720, -360, {0, 0, 254, 127}},
        {"anisotropic",
         [](B &b) {
             b.rec(emf::SETMAPMODE, {emf::MM_ANISOTROPIC}).rec(emf::SETWINDOWORGEX, {-100, -100});
             b.rec(emf::SETWINDOWEXTEX, {200, 400}).rec(emf::SETVIEWPORTEXTEX, {200, 200});
         },
         -100,
         -100,
         0,
         100,
         {0, 0, 200, 200}},
        // The smaller scale both ways, the viewport's signs kept.
        {"isotropic",
         [](B &b) {
             b.rec(emf::SETMAPMODE, {emf::MM_ISOTROPIC}).rec(emf::SETWINDOWEXTEX, {100, 100});
             b.rec(emf::SETVIEWPORTEXTEX, {200, 100}).rec(emf::SETVIEWPORTORGEX, {100, 100});
         },
         0,
         0,
         50,
         50,
         {200, 200, 300, 300}},
        {"isotropic upwards",
         [](B &b) {
             b.rec(emf::SETMAPMODE, {emf::MM_ISOTROPIC}).rec(emf::SETWINDOWEXTEX, {100, 100});
             b.rec(emf::SETVIEWPORTEXTEX, {200, -100}).rec(emf::SETVIEWPORTORGEX, {100, 100});
         },
         0,
         0,
         50,
         50,
         {200, 100, 300, 200}},
        // A scalable mode set after a fixed one keeps its extents.
        {"anisotropic after lometric",
         [](B &b) {
             b.rec(emf::SETMAPMODE, {emf::MM_LOMETRIC}).rec(emf::SETMAPMODE, {emf::MM_ANISOTROPIC});
             b.rec(emf::SETVIEWPORTORGEX, {0, 200});
         },
         10,
         50,
         30,
         20,
         {20, 300, 60, 360}},
        // Extents set in a fixed mode mean nothing.
        {"extents in text mode",
         [](B &b) {
             b.rec(emf::SETWINDOWEXTEX, {10, 10}).rec(emf::SETVIEWPORTEXTEX, {1000, 1000});
         },
         10,
         10,
         30,
         20,
         {20, 20, 60, 40}},
        {"scaled viewport",
         [](B &b) {
             b.rec(emf::SETMAPMODE, {emf::MM_ANISOTROPIC}).rec(emf::SETWINDOWEXTEX, {100, 100});
             b.rec(emf::SETVIEWPORTEXTEX, {100, 100}).rec(emf::SCALEVIEWPORTEXTEX, {3, 2, 1, 2});
         },
         0,
         0,
         40,
         40,
         {0, 0, 120, 40}},
        {"scaled window",
         [](B &b) {
             b.rec(emf::SETMAPMODE, {emf::MM_ANISOTROPIC}).rec(emf::SETWINDOWEXTEX, {100, 100});
             b.rec(emf::SETVIEWPORTEXTEX, {100, 100}).rec(emf::SCALEWINDOWEXTEX, {2, 1, 1, 2});
         },
         0,
         0,
         40,
         40,
         {0, 0, 40, 160}},
        {"world scale and move", [](B &b) { b.xform(2, 0, 0, 2, 10, 5); }, 0, 0, 10, 10, {20, 10, 60, 50}},
        {"world inside the window",
         [](B &b) {
             b.rec(emf::SETMAPMODE, {emf::MM_ANISOTROPIC}).rec(emf::SETWINDOWEXTEX, {100, 100});
             b.rec(emf::SETVIEWPORTEXTEX, {50, 50}).xform(1, 0, 0, 1, 20, 20);
         },
         0,
         0,
         40,
         40,
         {20, 20, 60, 60}},
        // Left: the new transform first; right: after the old one.
        {"world left multiply",
         [](B &b) { b.xform(1, 0, 0, 1, 10, 0).xform(2, 0, 0, 2, 0, 0, emf::MWT_LEFTMULTIPLY); },
         0,
         0,
         10,
         10,
         {20, 0, 60, 40}},
        {"world right multiply",
         [](B &b) { b.xform(1, 0, 0, 1, 10, 0).xform(2, 0, 0, 2, 0, 0, emf::MWT_RIGHTMULTIPLY); },
         0,
         0,
         10,
         10,
         {40, 0, 80, 40}},
        {"world reset",
         [](B &b) { b.xform(3, 0, 0, 3, 50, 50).xform(1, 0, 0, 1, 0, 0, emf::MWT_IDENTITY); },
         10,
         10,
         30,
         20,
         {20, 20, 60, 40}},
        {"world quarter turn", [](B &b) { b.xform(0, 1, -1, 0, 100, 0); }, 0, 0, 50, 20, {160, 0, 200, 100}},
        // A rectangle turned by 45 degrees about its centre: a diamond.
        {"world eighth turn",
         [c45](B &b) { b.xform(c45, c45, -c45, c45, 100, static_cast<float>(100 - 100 * std::sqrt(2.0))); },
         50,
         50,
         150,
         150,
         {59, 59, 341, 341}},
        {"singular world refused", [](B &b) { b.xform(1, 1, 1, 1, 0, 0); }, 10, 10, 30, 20, {20, 20, 60, 40}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EmfBuilder b = frame20();
        c.map(b);
        b.solidBrush(1, RED).select(1).selectStock(NULL_PEN).rectangle(c.l, c.t, c.r, c.b);
        const RECT got = played(b.finish());
        // A pixel either way: the rasteriser's edges at half pixels.
        EXPECT_NEAR(got.left, c.expected.left, 1) << text(got);
        EXPECT_NEAR(got.top, c.expected.top, 1) << text(got);
        EXPECT_NEAR(got.right, c.expected.right, 1) << text(got);
        EXPECT_NEAR(got.bottom, c.expected.bottom, 1) << text(got);
    }
}

TEST(EmfMapping, TheFrameAndTheReferenceDeviceCompose) {
    struct Case {
        const char *name;
        int frameL, frameT, frameR, frameB; // 0.01 mm
        int devPx, devMm;                   // reference device (square)
        RECT target;
        int l, t, r, b; // logical rectangle (MM_TEXT: reference pixels)
        RECT expected;
    } cases[] = {
        // Frame 10..30 mm at 10 px/mm: reference 100..300 onto 50..450.
        {"offset frame",
         1000,
         1000,
         3000,
         3000,
         1000,
         100,
         {50, 50, 450, 450},
         110,
         110,
         120,
         130,
         {70, 70, 90, 110}},
        // 20 px/mm: the frame of 10 mm is 200 reference pixels.
        {"finer device", 0, 0, 1000, 1000, 2000, 100, {0, 0, 400, 400}, 20, 20, 40, 40, {40, 40, 80, 80}},
        // A target turned upside down mirrors the picture.
        {"mirrored target", 0, 0, 2000, 2000, 1000, 100, {0, 400, 400, 0}, 10, 10, 30, 30, {20, 340, 60, 380}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EmfBuilder b(c.frameL, c.frameT, c.frameR, c.frameB, c.devPx, c.devPx, c.devMm, c.devMm, 8);
        b.solidBrush(1, RED).select(1).selectStock(NULL_PEN).rectangle(c.l, c.t, c.r, c.b);
        const RECT got = played(b.finish(), c.target);
        EXPECT_NEAR(got.left, c.expected.left, 1) << text(got);
        EXPECT_NEAR(got.top, c.expected.top, 1) << text(got);
        EXPECT_NEAR(got.right, c.expected.right, 1) << text(got);
        EXPECT_NEAR(got.bottom, c.expected.bottom, 1) << text(got);
    }
}

TEST(EmfMapping, PenWidthsFollowTheMappingWhenTheyDraw) {
    // One pen made in text mode, used at two scales: its width is the
    // logical 10 through the mapping of the moment it draws.
    EmfBuilder b = frame20();
    b.extPen(1, PS_GEOMETRIC | PS_ENDCAP_FLAT, 10, RGB(0, 0, 0)).select(1);
    b.rec(emf::SETMAPMODE, {emf::MM_ANISOTROPIC})
        .rec(emf::SETWINDOWEXTEX, {100, 100})
        .rec(emf::SETVIEWPORTEXTEX, {100, 100});
    b.poly16(emf::POLYLINE16, {20, 20, 180, 20});
    b.rec(emf::SETVIEWPORTEXTEX, {50, 50});
    b.poly16(emf::POLYLINE16, {40, 200, 360, 200});
    Emf emf(b.finish());
    WhiteSurface s(420, 420);
    const RECT target{0, 0, 400, 400};
    ASSERT_TRUE(PlayEnhMetaFile(s.dc, emf.h, &target));
    auto thickness = [&](int x, int y0, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y) n += GetPixel(s.dc, x, y) != WHITE;
        return n;
    };
    EXPECT_NEAR(thickness(200, 20, 60), 20, 1);   // 10 units at two pixels each
    EXPECT_NEAR(thickness(200, 180, 220), 10, 1); // 10 units at one pixel each
}

// Text drawn by a metafile in a 40-pixel font (MM_TEXT, target 1:1).
struct TextRun {
    uint32_t align = 0;
    int x = 200, y = 200;
    std::u16string s = u"HHH";
    std::vector<int32_t> dx;
    int32_t escapement = 0;
    TextRun(uint32_t a, int px = 200, int py = 200, std::u16string text = u"HHH",
            std::vector<int32_t> spacing = {})
        : align(a), x(px), y(py), s(std::move(text)), dx(std::move(spacing)) {}
};

std::vector<uint8_t> textMetafile(const std::vector<TextRun> &runs, int32_t height = -40) {
    EmfBuilder b(0, 0, 4000, 4000, 1000, 1000, 100, 100, 8); // 400 reference pixels onto 400
    b.rec(emf::SETBKMODE, {TRANSPARENT});
    for (const TextRun &r : runs) {
        b.font(1, height, u"Liberation Sans", r.escapement).select(1).rec(emf::SETTEXTALIGN, {r.align});
        b.text(r.x, r.y, r.s, 0, {0, 0, 0, 0}, r.dx);
        b.selectStock(SYSTEM_FONT).deleteObject(1);
    }
    return b.finish();
}

RECT textBox(const std::vector<TextRun> &runs, int32_t height = -40) {
    Emf emf(textMetafile(runs, height));
    WhiteSurface s(420, 420);
    const RECT target{0, 0, 400, 400};
    EXPECT_TRUE(PlayEnhMetaFile(s.dc, emf.h, &target));
    return inkBox(s);
}

TEST(EmfText, AlignmentMovesTheTextAboutItsReferencePoint) {
    // The same font on a DC of our own gives the width and the ascent.
    MemorySurface probe(4, 4, true);
    HFONT font = CreateFontA(-40, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "Liberation Sans");
    HGDIOBJ old = SelectObject(probe.dc, font);
    SIZE extent{};
    ASSERT_TRUE(GetTextExtentPoint32W(probe.dc, u"HHH", 3, &extent));
    TEXTMETRICA tm{};
    ASSERT_TRUE(GetTextMetricsA(probe.dc, &tm));
    SelectObject(probe.dc, old);
    DeleteObject(font);

    const RECT topLeft = textBox({TextRun{TA_TOP | TA_LEFT}});
    ASSERT_GT(topLeft.right, topLeft.left);
    struct Case {
        const char *name;
        uint32_t align;
        double along; // of the width
        int down;     // pixels the text moves up
    } cases[] = {
        {"top centre", TA_TOP | TA_CENTER, 0.5, 0},
        {"top right", TA_TOP | TA_RIGHT, 1, 0},
        {"baseline left", TA_BASELINE | TA_LEFT, 0, tm.tmAscent},
        {"baseline centre", TA_BASELINE | TA_CENTER, 0.5, tm.tmAscent},
        {"bottom right", TA_BOTTOM | TA_RIGHT, 1, tm.tmHeight},
        {"bottom left", TA_BOTTOM | TA_LEFT, 0, tm.tmHeight},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const RECT got = textBox({TextRun{c.align}});
        const int dx = static_cast<int>(std::lround(c.along * extent.cx));
        EXPECT_NEAR(got.left, topLeft.left - dx, 1) << text(got);
        EXPECT_NEAR(got.right, topLeft.right - dx, 1) << text(got);
        EXPECT_NEAR(got.top, topLeft.top - c.down, 1) << text(got);
        EXPECT_NEAR(got.bottom, topLeft.bottom - c.down, 1) << text(got);
    }
}

TEST(EmfText, TheCurrentPositionCarriesTextOnAndSpacingPlacesCharacters) {
    // Three runs from the current position draw what one run draws.
    const RECT whole = textBox({TextRun{TA_TOP | TA_LEFT, 50, 100, u"HIHIHI"}});
    EmfBuilder b(0, 0, 4000, 4000, 1000, 1000, 100, 100, 8);
    b.rec(emf::SETBKMODE, {TRANSPARENT}).font(1, -40, u"Liberation Sans").select(1);
    b.rec(emf::SETTEXTALIGN, {TA_UPDATECP}).rec(emf::MOVETOEX, {50, 100});
    for (int i = 0; i < 3; ++i) b.text(0, 0, u"HI");
    Emf emf(b.finish());
    WhiteSurface s(420, 420);
    const RECT target{0, 0, 400, 400};
    ASSERT_TRUE(PlayEnhMetaFile(s.dc, emf.h, &target));
    const RECT pieces = inkBox(s);
    EXPECT_NEAR(pieces.left, whole.left, 1);
    EXPECT_NEAR(pieces.right, whole.right, 1);

    // Spacing: each H 100 units after the last; twice that on a target of
    // twice the size.
    for (int scale : {1, 2}) {
        SCOPED_TRACE(scale);
        Emf spaced(textMetafile({TextRun{TA_TOP | TA_LEFT, 10, 10, u"HH", {100, 100}}}));
        WhiteSurface t(820, 820);
        const RECT big{0, 0, 400 * scale, 400 * scale};
        ASSERT_TRUE(PlayEnhMetaFile(t.dc, spaced.h, &big));
        const RECT all = inkBox(t);
        // The first H alone, for its width.
        Emf single(textMetafile({TextRun{TA_TOP | TA_LEFT, 10, 10, u"H"}}));
        WhiteSurface u(820, 820);
        ASSERT_TRUE(PlayEnhMetaFile(u.dc, single.h, &big));
        const RECT first = inkBox(u);
        EXPECT_NEAR(all.right - first.right, 100 * scale, 1);
    }
}

TEST(EmfText, FontHeightsAndEscapementGoThroughTheMapping) {
    // 10 mm text: in 0.1 mm with y up, in 0.01 mm, and in text mode on a
    // device of 10 pixels a millimetre: the same ink.
    auto box = [](std::function<void(EmfBuilder &)> map, int height, int x, int y) {
        EmfBuilder b(0, 0, 4000, 4000, 1000, 1000, 100, 100, 8);
        map(b);
        b.rec(emf::SETBKMODE, {TRANSPARENT}).font(1, height, u"Liberation Sans").select(1);
        b.text(x, y, u"Hx");
        Emf emf(b.finish());
        WhiteSurface s(420, 420);
        const RECT target{0, 0, 400, 400};
        EXPECT_TRUE(PlayEnhMetaFile(s.dc, emf.h, &target));
        return inkBox(s);
    };
    const RECT plain = box([](EmfBuilder &) {}, -100, 50, 50);
    const RECT lometric = box(
        [](EmfBuilder &b) {
            b.rec(emf::SETMAPMODE, {emf::MM_LOMETRIC}).rec(emf::SETVIEWPORTORGEX, {0, 400});
        },
        -100, 50, 350);
    const RECT himetric = box(
        [](EmfBuilder &b) {
            b.rec(emf::SETMAPMODE, {emf::MM_HIMETRIC}).rec(emf::SETVIEWPORTORGEX, {0, 400});
        },
        -1000, 500, 3500);
    ASSERT_GT(plain.bottom - plain.top, 50);
    for (const RECT &r : {lometric, himetric}) {
        EXPECT_NEAR(r.left, plain.left, 1) << text(r);
        EXPECT_NEAR(r.top, plain.top, 1) << text(r);
        EXPECT_NEAR(r.right, plain.right, 1) << text(r);
        EXPECT_NEAR(r.bottom, plain.bottom, 1) << text(r);
    }
    // Escapement 900 runs upwards on the page, the y axis pointing up.
    auto upwards = [&](std::function<void(EmfBuilder &)> map, int x, int y) {
        EmfBuilder b(0, 0, 4000, 4000, 1000, 1000, 100, 100, 8);
        map(b);
        b.rec(emf::SETBKMODE, {TRANSPARENT}).font(1, -40, u"Liberation Sans", 900).select(1);
        b.text(x, y, u"HHHH");
        Emf emf(b.finish());
        WhiteSurface s(420, 420);
        const RECT target{0, 0, 400, 400};
        EXPECT_TRUE(PlayEnhMetaFile(s.dc, emf.h, &target));
        return inkBox(s);
    };
    const RECT down = upwards(
        [](EmfBuilder &b) {
            b.rec(emf::SETMAPMODE, {emf::MM_LOMETRIC}).rec(emf::SETVIEWPORTORGEX, {0, 400});
        },
        200, 100);
    // Reference at (200, 300): the text rises from there, its cell to the
    // right of the reference line.
    EXPECT_LT(down.bottom, 305) << text(down);
    EXPECT_LT(down.top, 200) << text(down);
    EXPECT_GE(down.left, 199) << text(down);
    EXPECT_GT(down.bottom - down.top, 2 * (down.right - down.left)) << text(down);
}

TEST(EmfText, OpaqueAndClippedRectanglesAndAnsiText) {
    EmfBuilder b(0, 0, 4000, 4000, 1000, 1000, 100, 100, 8);
    b.rec(emf::SETBKCOLOR, {RGB(255, 255, 0)}).rec(emf::SETBKMODE, {TRANSPARENT});
    b.font(1, -40, u"Liberation Sans").select(1);
    // An opaque box with no text at all.
    b.text(0, 0, u"", ETO_OPAQUE, {10, 10, 60, 40});
    // Text cut by its rectangle: only the top 10 pixels.
    b.text(100, 100, u"HHHH", ETO_CLIPPED, {100, 100, 400, 110});
    // Eight-bit text in code page 1252: the euro sign.
    std::vector<uint8_t> p(emf::text::RECORD_SIZE - 8, 0);
    auto put = [&](uint32_t at, uint32_t v) { EmfBuilder::put32(p, at - 8, v); };
    put(emf::text::GRAPHICS_MODE, 1);
    put(emf::text::REFERENCE, 100), put(emf::text::REFERENCE + 4, 250);
    put(emf::text::CHARS, 1), put(emf::text::STRING_OFFSET, emf::text::RECORD_SIZE);
    p.insert(p.end(), {0x80, 0, 0, 0});
    b.raw(emf::EXTTEXTOUTA, p);
    Emf emf(b.finish());
    WhiteSurface s(420, 420);
    const RECT target{0, 0, 400, 400};
    ASSERT_TRUE(PlayEnhMetaFile(s.dc, emf.h, &target));
    EXPECT_EQ(GetPixel(s.dc, 30, 20), RGB(255, 255, 0));
    EXPECT_EQ(GetPixel(s.dc, 60, 20), WHITE);
    int inside = 0, below = 0;
    for (int y = 100; y < 160; ++y)
        for (int x = 100; x < 300; ++x) (y < 110 ? inside : below) += GetPixel(s.dc, x, y) != WHITE;
    EXPECT_GT(inside, 20);
    EXPECT_EQ(below, 0);
    // The euro sign: one glyph of ink, not the box of a missing one.
    int euro = 0;
    for (int y = 250; y < 300; ++y)
        for (int x = 100; x < 140; ++x) euro += GetPixel(s.dc, x, y) != WHITE;
    EXPECT_GT(euro, 60);
    EXPECT_LT(euro, 600);
}

// Eight-bit text is read in the code page of its font's character set: an
// EXTTEXTOUTA record draws what EXTTEXTOUTW draws with the same text in
// UTF-16, glyph for glyph.
TEST(EmfText, AnsiTextIsReadInTheCharsetOfItsFont) {
    struct Case {
        const char *name;
        uint8_t charSet;
        std::u16string face;
        std::string bytes;
        std::u16string text;
    };
    const Case cases[] = {
        {"Shift-JIS", SHIFTJIS_CHARSET, u"ＭＳ ゴシック", "\x93\xfa\x96\x7b", u"日本"},
        {"GB2312", GB2312_CHARSET, u"ＭＳ ゴシック", "\xd6\xd0\xb9\xfa", u"中国"},
        {"Big5", CHINESEBIG5_CHARSET, u"ＭＳ ゴシック", "\xa4\xa4\xa4\xe5", u"中文"},
        {"Greek", GREEK_CHARSET, u"Liberation Sans", "\xc1\xe2\xe3", u"Αβγ"},
        {"Cyrillic", RUSSIAN_CHARSET, u"Liberation Sans", "\xcf\xf0\xe8\xe2\xe5\xf2", u"Привет"},
        {"Central European", EASTEUROPE_CHARSET, u"Liberation Sans", "\xa3\xf3\x64\x9f", u"Łódź"},
        {"Turkish", TURKISH_CHARSET, u"Liberation Sans", "\xf0\xfd\xfe", u"ğış"},
        {"Western", ANSI_CHARSET, u"Liberation Sans", "\x80\xe9", u"€é"},
    };
    auto draw = [](const Case &c, bool ansi) {
        EmfBuilder b(0, 0, 4000, 1000, 1000, 1000, 100, 100, 8);
        b.rec(emf::SETBKMODE, {TRANSPARENT});
        b.font(1, -60, c.face, 0, 400, 0, 0, 0, c.charSet).select(1);
        if (ansi) b.textA(20, 20, c.bytes);
        else b.text(20, 20, c.text);
        Emf emf(b.finish());
        auto s = std::make_unique<WhiteSurface>(400, 100);
        const RECT target{0, 0, 400, 100};
        EXPECT_TRUE(PlayEnhMetaFile(s->dc, emf.h, &target));
        return s;
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto ansi = draw(c, true), wide = draw(c, false);
        int ink = 0, differing = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 400; ++x) {
                const COLORREF a = GetPixel(ansi->dc, x, y);
                ink += a != WHITE;
                differing += a != GetPixel(wide->dc, x, y);
            }
        EXPECT_GT(ink, 100) << "the text has ink";
        EXPECT_EQ(differing, 0);
    }
}

} // namespace
