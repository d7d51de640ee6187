// The metafile player's clipping, paths, pens, arcs, brushes, bitmaps and
// gradients, each record played into a memory bitmap and read back pixel by
// pixel; EMF+ comments skipped.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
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
constexpr COLORREF BLACK = RGB(0, 0, 0);
constexpr COLORREF RED = RGB(255, 0, 0);
constexpr COLORREF GREEN = RGB(0, 255, 0);
constexpr COLORREF BLUE = RGB(0, 0, 255);

struct Emf {
    HENHMETAFILE h;
    explicit Emf(const std::vector<uint8_t> &b)
        : h(SetEnhMetaFileBits(static_cast<UINT>(b.size()), b.data())) {}
    ~Emf() {
        if (h) DeleteEnhMetaFile(h);
    }
};

// Logical units are target pixels: a frame of 20 mm at 10 px/mm onto 200.
EmfBuilder frame200() { return EmfBuilder(0, 0, 2000, 2000, 1000, 1000, 100, 100, 16); }

struct Played : WhiteSurface {
    explicit Played(const std::vector<uint8_t> &bytes, std::function<void(HDC)> before = {})
        : WhiteSurface(200, 200) {
        if (before) before(dc);
        Emf emf(bytes);
        const RECT target{0, 0, 200, 200};
        EXPECT_TRUE(PlayEnhMetaFile(dc, emf.h, &target));
    }
    COLORREF at(int x, int y) const { return GetPixel(dc, x, y); }
};

TEST(EmfClipping, RegionsCombineByEveryMode) {
    // Clip A = 20..100 across, then region R = 60..140 by the mode; the
    // whole picture filled. Samples: A alone, both, R alone, neither.
    struct Case {
        uint32_t mode;
        bool aOnly, both, rOnly, neither;
    } cases[] = {
        {emf::RGN_AND, false, true, false, false}, {emf::RGN_OR, true, true, true, false},
        {emf::RGN_XOR, true, false, true, false},  {emf::RGN_DIFF, true, false, false, false},
        {emf::RGN_COPY, false, true, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        EmfBuilder b = frame200();
        b.rec(emf::INTERSECTCLIPRECT, {20, 20, 100, 180});
        b.clipRegion({{60, 20, 140, 180}}, c.mode);
        b.solidBrush(1, RED).select(1).selectStock(NULL_PEN).rectangle(0, 0, 201, 201);
        Played s(b.finish());
        EXPECT_EQ(s.at(40, 100) == RED, c.aOnly);
        EXPECT_EQ(s.at(80, 100) == RED, c.both);
        EXPECT_EQ(s.at(120, 100) == RED, c.rOnly);
        EXPECT_EQ(s.at(170, 100) == RED, c.neither);
    }
}

TEST(EmfClipping, RectanglesPathsOffsetsAndSavedStates) {
    EmfBuilder b = frame200();
    b.solidBrush(1, RED).solidBrush(2, GREEN).solidBrush(3, BLUE).selectStock(NULL_PEN);
    b.rec(emf::SAVEDC, {});
    b.rec(emf::EXCLUDECLIPRECT, {40, 40, 60, 60});
    b.rec(emf::SAVEDC, {});
    // An ellipse path as the clip, then moved 100 to the right.
    b.rec(emf::BEGINPATH, {}).rec(emf::ELLIPSE, {0, 0, 100, 100}).rec(emf::ENDPATH, {});
    b.rec(emf::SELECTCLIPPATH, {emf::RGN_AND}).rec(emf::OFFSETCLIPRGN, {100, 0});
    b.select(1).rectangle(0, 0, 201, 201);
    // Two levels back: no clip at all.
    b.rec(emf::RESTOREDC, {-2});
    b.select(2).rectangle(0, 150, 201, 201);
    Played s(b.finish());
    EXPECT_EQ(s.at(170, 50), RED);   // inside the moved ellipse
    EXPECT_EQ(s.at(150, 50), WHITE); // and its moved hole
    EXPECT_EQ(s.at(103, 3), WHITE);  // its corner
    EXPECT_EQ(s.at(50, 50), WHITE);  // the ellipse's old place
    EXPECT_EQ(s.at(50, 170), GREEN); // the excluded square came back too
    EXPECT_EQ(s.at(150, 170), GREEN);
}

TEST(EmfClipping, TheCallersClipHoldsAndComesBack) {
    // The caller clips to the left half; the metafile's own clip cannot
    // reach past it, and is gone afterwards.
    EmfBuilder b = frame200();
    b.clipRegion({{0, 0, 200, 200}}, emf::RGN_COPY);
    b.solidBrush(1, RED).select(1).selectStock(NULL_PEN).rectangle(0, 0, 201, 201);
    HRGN left = CreateRectRgn(0, 0, 100, 200);
    Played s(b.finish(), [&](HDC dc) { SelectClipRgn(dc, left); });
    EXPECT_EQ(s.at(50, 50), RED);
    RECT box{};
    EXPECT_EQ(GetClipBox(s.dc, &box), SIMPLEREGION);
    EXPECT_EQ(box.right, 100);
    SelectClipRgn(s.dc, nullptr);
    EXPECT_EQ(s.at(150, 50), WHITE);
    DeleteObject(left);
}

TEST(EmfPaths, FillModesAndWidePensAndWidenedPaths) {
    EmfBuilder b = frame200();
    b.solidBrush(1, GREEN).select(1).selectStock(NULL_PEN);
    // Two overlapping squares: joined by the winding rule, a hole where
    // they overlap by the alternate rule.
    auto squares = [&](int y) {
        std::vector<uint8_t> p(16, 0);
        for (uint32_t w : {2u, 8u, 4u, 4u}) EmfBuilder::appendWord(p, w);
        for (int v : {10, y, 60, y, 60, y + 40, 10, y + 40, 40, y + 10, 90, y + 10, 90, y + 50, 40, y + 50})
            p.insert(p.end(), {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)});
        b.raw(emf::POLYPOLYGON16, p);
    };
    b.rec(emf::SETPOLYFILLMODE, {WINDING});
    squares(0);
    b.rec(emf::SETPOLYFILLMODE, {ALTERNATE});
    squares(60);
    // A wide mitred outline of a path: the point of a sharp V.
    b.extPen(2, PS_GEOMETRIC | PS_ENDCAP_FLAT | PS_JOIN_MITER, 10, BLACK).select(2);
    b.rec(emf::BEGINPATH, {});
    b.poly16(emf::POLYLINE16, {120, 20, 140, 100, 160, 20});
    b.rec(emf::ENDPATH, {}).rec(emf::STROKEPATH, {0, 0, 0, 0});
    // A line widened into a path and filled in blue.
    b.extPen(3, PS_GEOMETRIC | PS_ENDCAP_SQUARE | PS_JOIN_ROUND, 12, BLACK).select(3);
    b.solidBrush(4, BLUE).select(4);
    b.rec(emf::BEGINPATH, {}).rec(emf::MOVETOEX, {120, 150}).rec(emf::LINETO, {180, 150}).rec(emf::ENDPATH, {});
    b.rec(emf::WIDENPATH, {}).rec(emf::FILLPATH, {0, 0, 0, 0});
    Played s(b.finish());
    EXPECT_EQ(s.at(50, 20), GREEN); // winding: the overlap filled
    EXPECT_EQ(s.at(50, 80), WHITE); // alternate: a hole
    EXPECT_EQ(s.at(20, 70), GREEN);
    // The miter reaches 5 / sin(atan(20 / 80)) = 20.6 pixels below the
    // vertex at (140, 100).
    EXPECT_EQ(s.at(140, 115), BLACK);
    EXPECT_EQ(s.at(140, 125), WHITE);
    EXPECT_EQ(s.at(150, 150), BLUE); // the widened line, 12 wide, square ends
    EXPECT_EQ(s.at(150, 155), BLUE);
    EXPECT_EQ(s.at(115, 150), BLUE);
    EXPECT_EQ(s.at(150, 160), WHITE);
}

TEST(EmfArcs, DirectionFollowsTheLogicalAxes) {
    // A pie from the right to the logical +y axis, counter-clockwise: with
    // y down it covers three quarters through the top; with y up (a
    // mirrored mapping) three quarters through the bottom, as LibreOffice's
    // reader also draws it.
    for (bool upwards : {false, true}) {
        SCOPED_TRACE(upwards);
        EmfBuilder b = frame200();
        if (upwards) b.rec(emf::SETMAPMODE, {emf::MM_LOMETRIC});
        b.rec(emf::SETVIEWPORTORGEX, {100, 100});
        b.solidBrush(1, RED).select(1).selectStock(NULL_PEN).rec(emf::PIE, {-80, -80, 80, 80, 80, 0, 0, 80});
        Played s(b.finish());
        EXPECT_EQ(s.at(60, 60) == RED, true);      // upper left
        EXPECT_EQ(s.at(60, 140) == RED, true);     // lower left
        EXPECT_EQ(s.at(140, 60) == RED, !upwards); // upper right
        EXPECT_EQ(s.at(140, 140) == RED, upwards); // lower right
    }
    // Clockwise, turned by a world transform: the quarter from the right
    // down to the bottom, turned a quarter further, lies at the bottom left.
    EmfBuilder b = frame200();
    b.rec(emf::SETARCDIRECTION, {AD_CLOCKWISE}).xform(0, 1, -1, 0, 100, 100);
    b.solidBrush(1, RED).select(1).selectStock(NULL_PEN).rec(emf::PIE, {-80, -80, 80, 80, 80, 0, 0, 80});
    Played s(b.finish());
    EXPECT_EQ(s.at(60, 140), RED);
    EXPECT_EQ(s.at(140, 140), WHITE);
    EXPECT_EQ(s.at(60, 60), WHITE);
}

// A bottom-up DIB of w x h at 24 or 32 bits from a pixel function
// (0xAARRGGBB), header first.
std::vector<uint8_t> dib(int w, int h, int bits, std::function<uint32_t(int, int)> pixel) {
    std::vector<uint8_t> v;
    for (uint32_t word : {40u, static_cast<uint32_t>(w), static_cast<uint32_t>(h),
                          1u | (static_cast<uint32_t>(bits) << 16), 0u, 0u, 0u, 0u, 0u, 0u})
        EmfBuilder::appendWord(v, word);
    const size_t stride = (static_cast<size_t>(w) * bits / 8 + 3) / 4 * 4;
    for (int row = h - 1; row >= 0; --row) {
        std::vector<uint8_t> line;
        for (int x = 0; x < w; ++x) {
            const uint32_t c = pixel(x, row);
            line.insert(line.end(),
                        {static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c >> 16)});
            if (bits == 32) line.push_back(static_cast<uint8_t>(c >> 24));
        }
        line.resize(stride, 0);
        v.insert(v.end(), line.begin(), line.end());
    }
    return v;
}

// A 1-bit DIB with a black and white colour table: rows of bits.
std::vector<uint8_t> monoDib(int w, const std::vector<uint8_t> &rows) {
    std::vector<uint8_t> v;
    const int h = static_cast<int>(rows.size());
    for (uint32_t word :
         {40u, static_cast<uint32_t>(w), static_cast<uint32_t>(h), 1u | (1u << 16), 0u, 0u, 0u, 0u, 2u, 0u})
        EmfBuilder::appendWord(v, word);
    EmfBuilder::appendWord(v, 0x000000);
    EmfBuilder::appendWord(v, 0xFFFFFF);
    for (int r = h - 1; r >= 0; --r) EmfBuilder::appendWord(v, rows[static_cast<size_t>(r)]);
    return v;
}

TEST(EmfBitmaps, BlendedTransparentMaskedAndPatterned) {
    EmfBuilder b = frame200();
    // Blue background under the blends.
    b.solidBrush(1, BLUE).select(1).selectStock(NULL_PEN).rectangle(0, 0, 201, 101);
    // Premultiplied alpha: left half opaque red, right half half-transparent
    // red (128 of red at alpha 128).
    const auto alpha = dib(2, 1, 32, [](int x, int) { return x == 0 ? 0xFFFF0000u : 0x80800000u; });
    b.blit(emf::ALPHABLEND, 0, 0, 40, 40, 0x01FF0000, alpha, 40, 2, 1);
    // The same with a constant alpha of half and no per-pixel alpha.
    b.blit(emf::ALPHABLEND, 50, 0, 40, 40, 0x00800000, alpha, 40, 2, 1);
    // Green where the picture is not white.
    const auto keyed = dib(2, 1, 24, [](int x, int) { return x == 0 ? 0x00FF00u : 0xFFFFFFu; });
    b.blit(emf::TRANSPARENTBLT, 100, 0, 40, 40, 0xFFFFFF, keyed, 40, 2, 1);
    // A monochrome pattern brush takes the text and background colours.
    b.rec(emf::SETTEXTCOLOR, {RED}).rec(emf::SETBKCOLOR, {GREEN});
    b.dibBrush(2, monoDib(8, {0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F}), 48, true).select(2);
    b.rectangle(150, 0, 166, 16);
    // A DIB pattern keeps its own colours.
    b.dibBrush(3, dib(2, 2, 24, [](int x, int y) { return (x + y) % 2 ? 0x0000FFu : 0xFF0000u; }), 40)
        .select(3);
    b.rectangle(170, 0, 180, 10);
    // A hatched fill of a pattern blit.
    b.hatchBrush(4, HS_HORIZONTAL, BLACK).select(4);
    b.blit(emf::BITBLT, 0, 120, 80, 16, PATCOPY);
    // A mask: the source where the mask is set, the background operation
    // (black) elsewhere.
    {
        namespace t = emf::blt;
        const auto src = dib(2, 1, 24, [](int, int) { return 0x00FF00u; });
        const auto mask = monoDib(2, {0x80});
        std::vector<uint8_t> p(emf::mask::RECORD_SIZE - 8, 0);
        auto set = [&](uint32_t at, int64_t v) { EmfBuilder::put32(p, at - 8, static_cast<uint32_t>(v)); };
        set(t::X, 100), set(t::Y, 120), set(t::CX, 2), set(t::CY, 1);
        set(t::ROP, makeRop4(SRCCOPY, BLACKNESS));
        set(52, EmfBuilder::floatBits(1)), set(64, EmfBuilder::floatBits(1));
        set(t::BMI_OFFSET, emf::mask::RECORD_SIZE), set(t::BMI_SIZE, 40),
            set(t::BITS_OFFSET, emf::mask::RECORD_SIZE + 40);
        set(t::BITS_SIZE, src.size() - 40);
        const uint32_t maskAt = emf::mask::RECORD_SIZE + static_cast<uint32_t>(src.size());
        set(emf::mask::BMI_OFFSET, maskAt), set(emf::mask::BMI_SIZE, 48),
            set(emf::mask::BITS_OFFSET, maskAt + 48);
        set(emf::mask::BITS_SIZE, 4);
        p.insert(p.end(), src.begin(), src.end());
        p.insert(p.end(), mask.begin(), mask.end());
        b.raw(emf::MASKBLT, p);
    }
    Played s(b.finish());
    EXPECT_EQ(s.at(10, 20), RED);
    EXPECT_EQ(s.at(30, 20), RGB(128, 0, 127)); // 128 + blue 255 * 127 / 255
    EXPECT_EQ(s.at(60, 20), RGB(128, 0, 127)); // red at half over blue
    EXPECT_EQ(s.at(110, 20), GREEN);
    EXPECT_EQ(s.at(130, 20), BLUE); // white: keyed out
    EXPECT_EQ(s.at(152, 1), RED);   // 0 bits: text colour
    EXPECT_EQ(s.at(156, 1), GREEN); // 1 bits: background
    EXPECT_EQ(s.at(170, 0), RED);
    EXPECT_EQ(s.at(171, 0), BLUE);
    EXPECT_EQ(s.at(10, 124), BLACK); // hatch line
    EXPECT_EQ(s.at(10, 123), GREEN); // hatch gap: the background colour
    EXPECT_EQ(s.at(100, 120), GREEN);
    EXPECT_EQ(s.at(101, 120), BLACK);
}

TEST(EmfBitmaps, GradientsAndPartialScans) {
    EmfBuilder b = frame200();
    b.gradient({{{0, 0, static_cast<int32_t>(RED)}}, {{100, 50, static_cast<int32_t>(BLUE)}}}, {0, 1},
               GRADIENT_FILL_RECT_H);
    b.gradient({{{100, 0, static_cast<int32_t>(BLACK)}}, {{200, 50, static_cast<int32_t>(WHITE)}}}, {0, 1},
               GRADIENT_FILL_RECT_V);
    b.gradient({{{0, 100, static_cast<int32_t>(RED)}},
                {{100, 100, static_cast<int32_t>(GREEN)}},
                {{0, 200, static_cast<int32_t>(BLUE)}}},
               {0, 1, 2}, GRADIENT_FILL_TRIANGLE);
    // Rows 2..3 of a 4-row picture, drawn 1:1 at (120, 120): only they.
    {
        namespace d = emf::dibdev;
        std::vector<uint8_t> rows = dib(4, 2, 24, [](int, int y) { return y == 0 ? 0x00FF00u : 0xFF00FFu; });
        // The header says four rows, the record holds two.
        EmfBuilder::put32(rows, 8, 4);
        std::vector<uint8_t> p(d::RECORD_SIZE - 8, 0);
        auto set = [&](uint32_t at, int64_t v) { EmfBuilder::put32(p, at - 8, static_cast<uint32_t>(v)); };
        set(d::X, 120), set(d::Y, 120), set(d::X_SRC, 0), set(d::Y_SRC, 2), set(d::CX_SRC, 4),
            set(d::CY_SRC, 2);
        set(d::BMI_OFFSET, d::RECORD_SIZE), set(d::BMI_SIZE, 40), set(d::BITS_OFFSET, d::RECORD_SIZE + 40);
        set(d::BITS_SIZE, rows.size() - 40), set(d::START_SCAN, 2), set(d::SCANS, 2);
        p.insert(p.end(), rows.begin(), rows.end());
        b.raw(emf::SETDIBITSTODEVICE, p);
    }
    Played s(b.finish());
    auto near = [](COLORREF a, COLORREF c) {
        return std::abs(GetRValue(a) - GetRValue(c)) <= 8 && std::abs(GetGValue(a) - GetGValue(c)) <= 8 &&
               std::abs(GetBValue(a) - GetBValue(c)) <= 8;
    };
    EXPECT_TRUE(near(s.at(0, 25), RED));
    EXPECT_TRUE(near(s.at(99, 25), BLUE));
    EXPECT_TRUE(near(s.at(50, 25), RGB(128, 0, 128)));
    EXPECT_TRUE(near(s.at(150, 0), BLACK));
    EXPECT_TRUE(near(s.at(150, 49), WHITE));
    EXPECT_TRUE(near(s.at(0, 100), RED));
    EXPECT_TRUE(near(s.at(30, 130), RGB(99, 78, 78))); // 0.39 red, 0.305 green and blue
    EXPECT_TRUE(near(s.at(1, 198), BLUE));
    EXPECT_EQ(s.at(80, 180), WHITE); // outside the triangle
    // Top row green, bottom row magenta; nothing below them.
    EXPECT_EQ(s.at(121, 120), GREEN);
    EXPECT_EQ(s.at(121, 121), RGB(255, 0, 255));
    EXPECT_EQ(s.at(121, 122), WHITE);
}

TEST(EmfRecords, EmfPlusCommentsAreSkippedAndTheEmfRecordsPlay) {
    EmfBuilder b = frame200();
    // An EMF+ header and an EMF+ fill in comments, then the EMF records.
    std::vector<uint8_t> plus;
    for (uint32_t w : {28u, emf::COMMENT_EMFPLUS, 0x00014001u, 28u, 16u, 0xDBC01002u, 1u, 96u, 96u})
        EmfBuilder::appendWord(plus, w);
    b.raw(emf::GDICOMMENT, plus);
    std::vector<uint8_t> fill;
    for (uint32_t w : {20u, emf::COMMENT_EMFPLUS, 0x0000400Au, 16u, 0u, 0xFF00FF00u})
        EmfBuilder::appendWord(fill, w);
    b.raw(emf::GDICOMMENT, fill);
    b.solidBrush(1, RED).select(1).selectStock(NULL_PEN).rectangle(10, 10, 50, 50);
    Played s(b.finish());
    EXPECT_EQ(s.at(30, 30), RED);
    EXPECT_EQ(s.at(100, 100), WHITE);
}

} // namespace
