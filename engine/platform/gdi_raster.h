// Painting shapes on a DC the GDI way: figures (polylines in device
// coordinates), filled by the DC's brush and outlined by its pen, on a memory
// bitmap's pixels or on a printer page. Shared by gdi_draw, gdi_path and
// gdi_blit; nothing outside engine/platform includes this.
//
// Coordinates: an integer device coordinate names a pixel. A closed figure
// through (l,t)..(r,b) fills l..r-1 and t..b-1 (edges on the left and top in,
// on the right and bottom out); outlined it covers l..r and t..b. Without a
// pen a fill takes the figure's coordinates as pixel edges (curves come out
// one pixel short on the right and bottom); under a pen it is centred below
// the outline, which runs through pixel centres.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "platform/gdi_internal.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace win::gdi {

// Rows of the six 8x8 hatch patterns, most significant bit leftmost.
extern const uint8_t HATCH_PATTERN_ROWS[6][8];

struct DPoint {
    double x = 0, y = 0;
};
// A filled figure covers the pixels whose point just inside the top-left
// corner, (x + FIGURE_SAMPLE, y + FIGURE_SAMPLE), lies inside it (a figure
// filled under a pen, and the regions made of figures).
inline constexpr double FIGURE_SAMPLE = 1.0 / 256;
struct Figure {
    std::vector<DPoint> points;
    bool closed = false;
};

// The pen of a DC as drawing needs it.
struct PenSpec {
    bool null = true;
    bool cosmetic = true; // one pixel wide, styles counted in pixels
    double width = 1;
    COLORREF colour = 0;
    std::vector<double> dashes; // on/off lengths in device units; empty: solid
    int cap = PS_ENDCAP_ROUND;
    int join = PS_JOIN_ROUND;
    bool insideFrame = false;
};
PenSpec penOf(const DcState &s);
BrushRecord *brushOf(const DcState &s);

// Fills the figures with the DC's brush by its fill mode; null brush: nothing.
void fillFigures(DcRecord &dc, const std::vector<Figure> &figures);
// The same by the winding rule (true) or the alternate rule.
void fillFiguresByRule(DcRecord &dc, const std::vector<Figure> &figures, bool winding);
// Outlines the figures with the DC's pen. Open figures leave out their last
// point, as LineTo does.
void strokeFigures(DcRecord &dc, const std::vector<Figure> &figures);

// Points of an elliptical arc inside the outline box (pixel centres, right
// and bottom inclusive), from the angle a0 sweeping by `sweep` radians
// (negative: counter-clockwise on the page).
void appendArcPoints(std::vector<DPoint> &out, double cx, double cy, double rx, double ry, double a0,
                     double sweep);

// Points of a whole ellipse, mirror-symmetric about both axes: for a fill
// with points on the axes, for an outline with none there.
void appendEllipsePoints(std::vector<DPoint> &out, double cx, double cy, double rx, double ry, bool onAxes);

// The 4-bit ROP2 and 8-bit ROP3 truth tables applied bitwise to colour words.
uint32_t applyRop2(int rop2, uint32_t pen, uint32_t dest);
uint32_t applyRop3(uint8_t rop, uint32_t pattern, uint32_t source, uint32_t dest);

// A brush as a repeating tile of 0xAARRGGBB words (alpha 0: leave the
// surface, as hatch gaps in TRANSPARENT mode), for the DC's colours. A
// colour pattern is read where the brush keeps it (every word opaque), not
// copied: the tile lives no longer than the drawing call that made it.
struct BrushTile {
    int width = 1;
    int height = 1;
    std::vector<uint32_t> argb;
    const BitmapRecord *colourPattern = nullptr;
    uint32_t at(const DcState &s, int x, int y) const;
};
BrushTile brushTile(const DcState &s, const BrushRecord &brush);
// A new cairo image of `format` (a cairo_format_t) to be written pixel by
// pixel: its data and stride (mark it dirty when done); null when cairo
// cannot make it.
cairo_surface_t *writableImage(int format, int width, int height, unsigned char **data, int *stride);
// Makes the tile the source of a cairo context, anchored at the brush origin.
void setTileSource(cairo_t *cr, const DcState &s, const BrushTile &tile);
// Fills the context's current path with the tile (and clears the path).
void fillWithTile(cairo_t *cr, const DcState &s, const BrushTile &tile);

// ---- figures cut to what can be painted ----

// A closed figure cut to the box, one side of the box at a time; `between`
// makes the point at t of the way from one corner to the next. Every point
// inside the box lies inside the cut figure as often as inside the whole
// one, so either fill rule fills the same there.
template <class P, class Between>
std::vector<P> cutToBox(std::vector<P> figure, const RECT &box, Between &&between) {
    auto cutSide = [&](auto inside, auto crossing) {
        std::vector<P> out;
        out.reserve(figure.size() + 4);
        for (size_t i = 0; i < figure.size(); ++i) {
            const P &a = figure[i], &b = figure[(i + 1) % figure.size()];
            const bool aIn = inside(a), bIn = inside(b);
            if (aIn) out.push_back(a);
            if (aIn != bIn) out.push_back(between(a, b, crossing(a, b)));
        }
        figure = std::move(out);
    };
    const double l = box.left, t = box.top, r = box.right, b = box.bottom;
    cutSide([&](const P &p) { return p.x >= l; },
            [&](const P &a, const P &c) { return (l - a.x) / (c.x - a.x); });
    cutSide([&](const P &p) { return p.x <= r; },
            [&](const P &a, const P &c) { return (r - a.x) / (c.x - a.x); });
    cutSide([&](const P &p) { return p.y >= t; },
            [&](const P &a, const P &c) { return (t - a.y) / (c.y - a.y); });
    cutSide([&](const P &p) { return p.y <= b; },
            [&](const P &a, const P &c) { return (b - a.y) / (c.y - a.y); });
    return figure;
}

// Figures to fill cut to the box: a figure within it stays as it is, one
// wholly outside goes.
std::vector<Figure> figuresCutForFill(const std::vector<Figure> &figures, const RECT &box);

// The parts of figures' outlines that reach the box, as open figures (a
// closed figure within the box stays as it is), each with the length of its
// figure's outline before it, where a dash pattern stands at its start.
struct CutOutline {
    std::vector<Figure> figures;
    std::vector<double> runBefore;
};
// `joinAtStart`: a closed figure's last and first parts meeting at its
// first point become one part (an outline without dashes joins there).
CutOutline outlineCutToBox(const std::vector<Figure> &figures, const RECT &box, bool joinAtStart);

// True when (x, y) lies inside the DC's clip rectangles.
bool insideClipRects(const DcState &s, int x, int y);

// Runs `draw` on a cairo context over the DC's surface (a memory bitmap or
// a printer page), clipped to the DC's clip and, on bitmaps, to `bounds`
// (device pixels). Antialiasing is off; on monochrome bitmaps and under
// ROP2 modes other than R2_COPYPEN the drawing is merged by the ROP2.
void paintOnSurface(DcRecord &dc, RECT bounds, const std::function<void(cairo_t *)> &draw);

} // namespace win::gdi
