// Regions: combinations, polygons by both fill rules, region data round
// trips, paths as regions and clips, and the clipping calls on a DC.
#include <gtest/gtest.h>

#include <vector>

#include "platform/win.h"
#include "support/memory_surface.h"

using namespace win;

namespace {

struct Region {
    HRGN h;
    explicit Region(HRGN r) : h(r) {}
    ~Region() { DeleteObject(h); }
};

TEST(GdiRegion, CombinationsByEveryMode) {
    // a = 0..20 x 0..10, b = 10..30 x 0..10.
    struct Case {
        int mode;
        int kind;
        bool at5, at15, at25;
    } cases[] = {
        {RGN_AND, SIMPLEREGION, false, true, false}, {RGN_OR, SIMPLEREGION, true, true, true},
        {RGN_XOR, COMPLEXREGION, true, false, true}, {RGN_DIFF, SIMPLEREGION, true, false, false},
        {RGN_COPY, SIMPLEREGION, true, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        Region a(CreateRectRgn(0, 0, 20, 10)), b(CreateRectRgn(10, 0, 30, 10)), out(CreateRectRgn(0, 0, 0, 0));
        EXPECT_EQ(CombineRgn(out.h, a.h, b.h, c.mode), c.kind);
        EXPECT_EQ(PtInRegion(out.h, 5, 5), c.at5);
        EXPECT_EQ(PtInRegion(out.h, 15, 5), c.at15);
        EXPECT_EQ(PtInRegion(out.h, 25, 5), c.at25);
    }
    Region a(CreateRectRgn(0, 0, 20, 10)), out(CreateRectRgn(0, 0, 0, 0));
    EXPECT_EQ(CombineRgn(out.h, a.h, a.h, RGN_DIFF), NULLREGION);
    EXPECT_EQ(CombineRgn(out.h, a.h, nullptr, RGN_AND), ERROR);
}

TEST(GdiRegion, PolygonsByBothRulesAndTheirData) {
    // A five-pointed star drawn in one stroke: its centre is inside by the
    // winding rule only.
    const POINT star[5] = {{50, 0}, {80, 95}, {0, 35}, {100, 35}, {20, 95}};
    Region winding(CreatePolygonRgn(star, 5, WINDING)), alternate(CreatePolygonRgn(star, 5, ALTERNATE));
    EXPECT_TRUE(PtInRegion(winding.h, 50, 50));
    EXPECT_FALSE(PtInRegion(alternate.h, 50, 50));
    EXPECT_TRUE(PtInRegion(alternate.h, 50, 10));
    // Edges on the left and top count, on the right and bottom not.
    const POINT square[4] = {{10, 10}, {20, 10}, {20, 20}, {10, 20}};
    Region sq(CreatePolygonRgn(square, 4, ALTERNATE));
    RECT box{};
    EXPECT_EQ(GetRgnBox(sq.h, &box), SIMPLEREGION);
    EXPECT_EQ(box.left, 10);
    EXPECT_EQ(box.top, 10);
    EXPECT_EQ(box.right, 20);
    EXPECT_EQ(box.bottom, 20);

    // The data of the star's region makes the same region again.
    const DWORD size = GetRegionData(winding.h, 0, nullptr);
    ASSERT_GT(size, sizeof(RGNDATAHEADER));
    std::vector<uint8_t> data(size);
    EXPECT_EQ(GetRegionData(winding.h, size, reinterpret_cast<RGNDATA *>(data.data())), size);
    EXPECT_EQ(GetRegionData(winding.h, size - 1, reinterpret_cast<RGNDATA *>(data.data())), 0u);
    Region again(ExtCreateRegion(nullptr, size, reinterpret_cast<const RGNDATA *>(data.data())));
    EXPECT_TRUE(EqualRgn(again.h, winding.h));
    // Counts that the data cannot hold are refused.
    reinterpret_cast<RGNDATA *>(data.data())->rdh.nCount += 1;
    EXPECT_EQ(ExtCreateRegion(nullptr, size, reinterpret_cast<const RGNDATA *>(data.data())), nullptr);
    EXPECT_EQ(OffsetRgn(again.h, 1000, 0), COMPLEXREGION);
    EXPECT_TRUE(PtInRegion(again.h, 1050, 50));
}

TEST(GdiRegion, ClippingCallsPathsAndRegionPainting) {
    WhiteSurface s(100, 100);
    EXPECT_EQ(IntersectClipRect(s.dc, 10, 10, 90, 90), SIMPLEREGION);
    EXPECT_EQ(ExcludeClipRect(s.dc, 40, 40, 60, 60), COMPLEXREGION);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    const RECT all{0, 0, 100, 100};
    FillRect(s.dc, &all, red);
    EXPECT_EQ(GetPixel(s.dc, 20, 20), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(s.dc, 5, 5), CLR_INVALID); // outside the clip
    Region clip(CreateRectRgn(0, 0, 0, 0));
    EXPECT_EQ(GetClipRgn(s.dc, clip.h), 1);
    EXPECT_FALSE(PtInRegion(clip.h, 50, 50));
    EXPECT_EQ(OffsetClipRgn(s.dc, 5, 0), COMPLEXREGION);
    EXPECT_EQ(ExtSelectClipRgn(s.dc, nullptr, RGN_COPY), SIMPLEREGION);
    EXPECT_EQ(GetClipRgn(s.dc, clip.h), 0);
    EXPECT_EQ(GetPixel(s.dc, 50, 50), RGB(255, 255, 255)); // the hole was not painted

    // A path as the clip, and a path as a region painted with a frame.
    BeginPath(s.dc);
    Ellipse(s.dc, 0, 0, 100, 100);
    EndPath(s.dc);
    EXPECT_TRUE(SelectClipPath(s.dc, RGN_COPY));
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    FillRect(s.dc, &all, blue);
    SelectClipRgn(s.dc, nullptr);
    EXPECT_EQ(GetPixel(s.dc, 50, 50), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(s.dc, 2, 2), RGB(255, 255, 255));
    BeginPath(s.dc);
    Rectangle(s.dc, 70, 70, 95, 95);
    EndPath(s.dc);
    Region r(PathToRegion(s.dc));
    ASSERT_NE(r.h, nullptr);
    HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    EXPECT_TRUE(FrameRgn(s.dc, r.h, black, 2, 2));
    RECT box{};
    GetRgnBox(r.h, &box);
    EXPECT_EQ(GetPixel(s.dc, box.left, box.top + 5), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(s.dc, box.left + 1, box.top + 5), RGB(0, 0, 0));
    EXPECT_NE(GetPixel(s.dc, box.left + 2, box.top + 5), RGB(0, 0, 0));
    DeleteObject(red);
    DeleteObject(blue);
}

} // namespace
