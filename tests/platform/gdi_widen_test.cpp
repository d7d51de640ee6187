// WidenPath of long figures under pens wider than the figures' bends: the
// pieces a pen paints overlap so much that they are united into rows of
// pixels, which must paint what the pieces paint when filled, and what
// cairo's own stroker paints for the same line, pen and joins.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gdi_internal.h"
#include "platform/gdi_path.h"
#include "platform/gdi_raster.h"
#include "platform/win.h"
#include "support/memory_surface.h"

using namespace win;

namespace {

constexpr COLORREF WHITE = RGB(255, 255, 255);

// A line zigzagging across the left `reach` dots of a surface `height`
// high: `count` points, none within the thinning's tolerance of the line
// through its neighbours.
std::vector<POINT> zigzag(int count, int reach, int height) {
    std::vector<POINT> pts;
    for (int i = 0; i < count; ++i) pts.push_back(POINT{20 + (i * 37) % reach, 20 + (i * 91) % (height - 40)});
    return pts;
}

HPEN geometricPen(DWORD width, DWORD endCapAndJoin) {
    const LOGBRUSH lb{BS_SOLID, RGB(0, 0, 0), 0};
    return ExtCreatePen(PS_GEOMETRIC | PS_SOLID | endCapAndJoin, width, &lb, 0, nullptr);
}

// The line widened by WidenPath and filled black by FillPath.
void widenAndFill(HDC dc, const std::vector<POINT> &pts, DWORD width, DWORD style) {
    HPEN pen = geometricPen(width, style);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(BLACK_BRUSH));
    ASSERT_TRUE(BeginPath(dc));
    ASSERT_TRUE(Polyline(dc, pts.data(), static_cast<int>(pts.size())));
    ASSERT_TRUE(EndPath(dc));
    ASSERT_TRUE(WidenPath(dc));
    ASSERT_TRUE(FillPath(dc));
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(pen);
}

// The pen's pieces along the line filled as figures by the winding rule,
// as a fill under that pen places them.
void fillPieces(HDC dc, const std::vector<POINT> &pts, DWORD width, int cap, int join) {
    gdi::Figure line;
    for (const POINT &p : pts) line.points.push_back(gdi::DPoint{double(p.x), double(p.y)});
    const std::vector<gdi::Figure> pieces = gdi::widenFigures({line}, width, cap, join, 10.0);
    HPEN pen = geometricPen(width, static_cast<DWORD>(cap | join));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(BLACK_BRUSH));
    gdi::fillFiguresByRule(*gdi::findDc(dc), pieces, true);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(pen);
}

std::vector<bool> inkOf(const MemorySurface &s) {
    std::vector<bool> ink(static_cast<size_t>(s.w) * s.h);
    for (int y = 0; y < s.h; ++y)
        for (int x = 0; x < s.w; ++x) ink[static_cast<size_t>(y) * s.w + x] = GetPixel(s.dc, x, y) != WHITE;
    return ink;
}

struct Comparison {
    int ink = 0, differing = 0, farDiffering = 0;
};

// Dots inked on one raster and not the other; those with no dot of the
// other's ink within `near` dots count as far.
Comparison compare(const std::vector<bool> &a, const std::vector<bool> &b, int w, int h, int near) {
    Comparison c;
    auto inked = [&](const std::vector<bool> &r, int x, int y) {
        return x >= 0 && y >= 0 && x < w && y < h && r[static_cast<size_t>(y) * w + x];
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool ia = inked(a, x, y), ib = inked(b, x, y);
            c.ink += ia;
            if (ia == ib) continue;
            ++c.differing;
            const std::vector<bool> &other = ia ? b : a;
            bool close = false;
            for (int dy = -near; dy <= near && !close; ++dy)
                for (int dx = -near; dx <= near && !close; ++dx) close = inked(other, x + dx, y + dy) == !ib;
            c.farDiffering += !close;
        }
    return c;
}

struct PenCase {
    const char *what;
    DWORD width;
    int cap, join;
};
const PenCase PENS[] = {
    {"mitred joins, flat caps", 150, PS_ENDCAP_FLAT, PS_JOIN_MITER},
    {"round joins and caps", 150, PS_ENDCAP_ROUND, PS_JOIN_ROUND},
    {"bevelled joins, square caps", 150, PS_ENDCAP_SQUARE, PS_JOIN_BEVEL},
};

TEST(GdiWiden, UnitedRowsPaintWhatThePiecesPaint) {
    // 6000 points in the left 300 dots of a 600 x 300 surface, a pen 150
    // wide: the pieces reach far more rows than their fill can afford, and
    // leave the right of the surface blank.
    const std::vector<POINT> pts = zigzag(6000, 300, 300);
    for (const PenCase &p : PENS) {
        SCOPED_TRACE(p.what);
        WhiteSurface united(600, 300), filled(600, 300);
        widenAndFill(united.dc, pts, p.width, static_cast<DWORD>(p.cap | p.join));
        fillPieces(filled.dc, pts, p.width, p.cap, p.join);
        const Comparison c = compare(inkOf(united), inkOf(filled), 600, 300, 1);
        EXPECT_GT(c.ink, 300 * 300 / 2);
        EXPECT_LT(c.ink, 600 * 300 * 9 / 10);
        // Pixels on the border of a piece may go either way.
        EXPECT_LE(c.differing, c.ink / 1000) << c.differing << " of " << c.ink;
        EXPECT_EQ(c.farDiffering, 0);
    }
}

// The same line stroked by cairo (no antialiasing) with the pen's width,
// caps, joins and the home system's miter limit.
std::vector<bool> cairoStroke(const std::vector<POINT> &pts, int w, int h, const PenCase &p) {
    cairo_surface_t *s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    cairo_t *cr = cairo_create(s);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_set_line_width(cr, p.width);
    cairo_set_line_cap(cr, p.cap == PS_ENDCAP_FLAT     ? CAIRO_LINE_CAP_BUTT
                           : p.cap == PS_ENDCAP_SQUARE ? CAIRO_LINE_CAP_SQUARE
                                                       : CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, p.join == PS_JOIN_MITER   ? CAIRO_LINE_JOIN_MITER
                            : p.join == PS_JOIN_BEVEL ? CAIRO_LINE_JOIN_BEVEL
                                                      : CAIRO_LINE_JOIN_ROUND);
    cairo_set_miter_limit(cr, 10);
    // The fill of a widened path sits half a dot below and right of the
    // line, as an outline through pixel centres does.
    cairo_move_to(cr, pts[0].x + 0.5, pts[0].y + 0.5);
    for (size_t i = 1; i < pts.size(); ++i) cairo_line_to(cr, pts[i].x + 0.5, pts[i].y + 0.5);
    cairo_stroke(cr);
    cairo_surface_flush(s);
    std::vector<bool> ink(static_cast<size_t>(w) * h);
    const unsigned char *data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            ink[static_cast<size_t>(y) * w + x] =
                (reinterpret_cast<const uint32_t *>(data + y * stride)[x] & 0xFFFFFF) != 0xFFFFFF;
    cairo_destroy(cr);
    cairo_surface_destroy(s);
    return ink;
}

TEST(GdiWiden, UnitedRowsPaintWhatCairoStrokes) {
    const std::vector<POINT> pts = zigzag(6000, 300, 300);
    for (const PenCase &p : PENS) {
        SCOPED_TRACE(p.what);
        WhiteSurface united(600, 300);
        widenAndFill(united.dc, pts, p.width, static_cast<DWORD>(p.cap | p.join));
        const Comparison c = compare(inkOf(united), cairoStroke(pts, 600, 300, p), 600, 300, 2);
        EXPECT_GT(c.ink, 300 * 300 / 2);
        EXPECT_LE(c.differing, c.ink / 200) << c.differing << " of " << c.ink;
        EXPECT_EQ(c.farDiffering, 0);
    }
}

// A line of long segments that start and end far beyond a 200 x 150
// surface and cross it: the pieces out of the surface's reach are left out,
// those crossing it paint what cairo strokes, filled or taken as the clip in
// place of a smaller one.
TEST(GdiWiden, PiecesBeyondTheSurfaceAreLeftOutAndThoseAcrossItPaint) {
    std::vector<POINT> pts;
    for (int i = 0; i < 400; ++i) {
        const LONG far = 200000 + 1000 * i;
        pts.push_back(i % 2 ? POINT{far, 20 + (i * 7) % 110} : POINT{-far, 130 - (i * 11) % 110});
    }
    auto widenIntoClip = [&](HDC dc, const PenCase &p) {
        IntersectClipRect(dc, 0, 0, 40, 30);
        HPEN pen = geometricPen(p.width, static_cast<DWORD>(p.cap | p.join));
        HGDIOBJ old = SelectObject(dc, pen);
        ASSERT_TRUE(BeginPath(dc));
        ASSERT_TRUE(Polyline(dc, pts.data(), static_cast<int>(pts.size())));
        ASSERT_TRUE(EndPath(dc));
        ASSERT_TRUE(WidenPath(dc));
        ASSERT_TRUE(SelectClipPath(dc, RGN_COPY));
        const RECT all{0, 0, 200, 150};
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        // Pixels outside the clip read as no colour.
        SelectClipRgn(dc, nullptr);
        SelectObject(dc, old);
        DeleteObject(pen);
    };
    for (const PenCase &p : PENS) {
        const PenCase thin{p.what, 9, p.cap, p.join};
        const std::vector<bool> stroked = cairoStroke(pts, 200, 150, thin);
        for (const bool asClip : {false, true}) {
            SCOPED_TRACE(std::string(p.what) + (asClip ? ", as the clip" : ", filled"));
            WhiteSurface widened(200, 150);
            if (asClip) widenIntoClip(widened.dc, thin);
            else widenAndFill(widened.dc, pts, thin.width, static_cast<DWORD>(thin.cap | thin.join));
            const Comparison c = compare(inkOf(widened), stroked, 200, 150, 2);
            EXPECT_GT(c.ink, 200 * 150 / 4);
            EXPECT_LE(c.differing, c.ink / 100) << c.differing << " of " << c.ink;
            EXPECT_EQ(c.farDiffering, 0);
        }
    }
}

} // namespace
