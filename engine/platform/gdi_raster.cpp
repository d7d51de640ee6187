// Rasterising figures: cairo with antialiasing off fills and strokes wide
// pens, our own Bresenham walk draws one-pixel pens so that lines are
// connected and styles count pixels as the engine expects. Colour bitmaps
// drawn with R2_COPYPEN are painted in place; monochrome bitmaps and the
// other ROP2 modes are painted on a transparent layer first and merged.
#include "platform/gdi_deferred.h"
#include "platform/gdi_raster.h"

#include "platform/gdi_region.h"

#include <cairo.h>

#include <cmath>

namespace win::gdi {

const uint8_t HATCH_PATTERN_ROWS[6][8] = {
    {0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00}, // horizontal
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08}, // vertical
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01}, // forward diagonal
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80}, // backward diagonal
    {0x08, 0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08}, // cross
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81}, // diagonal cross
};

namespace {

uint32_t opaqueWord(COLORREF c) { return 0xFF000000u | pixelFromColour(plainColour(c)); }

int wrapIndex(long long v, int n) {
    long long r = v % n;
    return static_cast<int>(r < 0 ? r + n : r);
}

// Pixel steps of the cosmetic styles, and multiples of the width for the
// geometric ones.
std::vector<double> dashesOf(DWORD style, bool cosmetic, double width, const std::vector<DWORD> &user) {
    switch (style & PS_STYLE_MASK) {
    case PS_DASH: return cosmetic ? std::vector<double>{18, 6} : std::vector<double>{3 * width, width};
    case PS_DOT: return cosmetic ? std::vector<double>{3, 3} : std::vector<double>{width, width};
    case PS_DASHDOT:
        return cosmetic ? std::vector<double>{9, 6, 3, 6} : std::vector<double>{3 * width, width, width, width};
    case PS_DASHDOTDOT:
        return cosmetic ? std::vector<double>{9, 3, 3, 3, 3, 3}
                        : std::vector<double>{3 * width, width, width, width, width, width};
    case PS_ALTERNATE: return {1, 1};
    case PS_USERSTYLE: {
        std::vector<double> d;
        for (DWORD v : user) d.push_back(v == 0 ? 1 : static_cast<double>(v));
        if (d.size() % 2) d.insert(d.end(), d.begin(), d.end());
        return d;
    }
    default: return {};
    }
}

// Writes one pixel of a memory bitmap by the DC's ROP2 and clip.
struct PixelWriter {
    BitmapRecord &b;
    const DcState &s;
    void put(int x, int y, uint32_t word) const {
        if (x < 0 || y < 0 || x >= b.width || y >= b.height) return;
        if (s.clipped && !insideClipRects(s, x, y)) return;
        word &= 0x00FFFFFFu;
        if (b.bitsPerPixel == 1) {
            uint8_t *row = monoRow(b, y);
            const uint32_t d = monoBit(row, x) ? 0xFFFFFFu : 0;
            const uint32_t p = monoNearest(colourFromPixel(word)) ? 0xFFFFFFu : 0;
            setMonoBit(row, x, (applyRop2(s.rop2, p, d) & 1) != 0);
            return;
        }
        uint32_t &d = colourRow(b, y)[x];
        d = s.rop2 == R2_COPYPEN ? word : (applyRop2(s.rop2, word, d) & 0x00FFFFFFu);
    }
};

void applyCairoClip(cairo_t *cr, const DcState &s) {
    if (!s.clipped) return;
    cairo_new_path(cr);
    for (const RECT &r : s.clip)
        cairo_rectangle(cr, r.left, r.top, static_cast<double>(r.right) - r.left,
                        static_cast<double>(r.bottom) - r.top);
    cairo_clip(cr);
}

RECT boundsOf(const std::vector<Figure> &figures, double margin) {
    double l = 1e18, t = 1e18, r = -1e18, b = -1e18;
    for (const Figure &f : figures)
        for (const DPoint &p : f.points) {
            l = std::min(l, p.x);
            t = std::min(t, p.y);
            r = std::max(r, p.x);
            b = std::max(b, p.y);
        }
    if (l > r) return RECT{0, 0, 0, 0};
    auto clampInt = [](double v) { return static_cast<LONG>(std::clamp(v, -1e9, 1e9)); };
    return RECT{clampInt(std::floor(l - margin)), clampInt(std::floor(t - margin)),
                clampInt(std::ceil(r + margin) + 1), clampInt(std::ceil(b + margin) + 1)};
}

// Runs `draw` on a cairo context over the DC's surface, inside `bounds`.
template <class F> void paint(DcRecord &dc, RECT bounds, F &&draw) {
    if (dc.kind == DcKind::Printer) {
        if (!dc.printer || !dc.printer->cr) return; // outside a page nothing is drawn
        cairo_t *cr = dc.printer->cr;
        cairo_save(cr);
        applyCairoClip(cr, dc.state);
        cairo_new_path(cr);
        draw(cr);
        cairo_restore(cr);
        return;
    }
    BitmapRecord *b = surfaceOf(dc);
    if (!b) return; // displays keep no pixels
    RECT r{std::max<LONG>(bounds.left, 0), std::max<LONG>(bounds.top, 0),
           std::min<LONG>(bounds.right, b->width), std::min<LONG>(bounds.bottom, b->height)};
    if (r.left >= r.right || r.top >= r.bottom) return;
    if (b->bitsPerPixel == 32 && dc.state.rop2 == R2_COPYPEN) {
        cairo_surface_t *surface = cairo_image_surface_create_for_data(b->pixels.data(), CAIRO_FORMAT_RGB24,
                                                                       b->width, b->height, b->stride);
        cairo_t *cr = cairo_create(surface);
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
        cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
        cairo_clip(cr);
        applyCairoClip(cr, dc.state);
        cairo_new_path(cr);
        draw(cr);
        cairo_destroy(cr);
        cairo_surface_finish(surface);
        cairo_surface_destroy(surface);
        return;
    }
    const int w = r.right - r.left, h = r.bottom - r.top;
    cairo_surface_t *layer = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    if (cairo_surface_status(layer) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(layer);
        return;
    }
    cairo_t *cr = cairo_create(layer);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_translate(cr, -r.left, -r.top);
    applyCairoClip(cr, dc.state);
    cairo_new_path(cr);
    draw(cr);
    cairo_destroy(cr);
    cairo_surface_flush(layer);
    const unsigned char *data = cairo_image_surface_get_data(layer);
    const int stride = cairo_image_surface_get_stride(layer);
    PixelWriter out{*b, dc.state};
    for (int y = 0; y < h; ++y) {
        const auto *row = reinterpret_cast<const uint32_t *>(data + static_cast<size_t>(y) * stride);
        for (int x = 0; x < w; ++x)
            if ((row[x] >> 24) >= 128) out.put(r.left + x, r.top + y, row[x]);
    }
    cairo_surface_destroy(layer);
}

void setSolid(cairo_t *cr, COLORREF c) {
    cairo_set_source_rgb(cr, GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
}

// cairo samples pixel i at i + 0.5. Filling the figure shifted by just under
// half a pixel fills pixel i when the point i lies inside, with edges that
// fall on whole coordinates counting on their left and top sides only: the
// fill then sits under an outline, which runs through pixel centres.
constexpr double FILL_OFFSET = 0.5 - FIGURE_SAMPLE;

// cairo keeps coordinates in 24.8 fixed point; far-away points are pulled
// in well outside any surface instead of wrapping.
double nearCoord(double v) { return std::clamp(v, -4194304.0, 4194304.0); }

void addFigurePath(cairo_t *cr, const Figure &f, double offset, bool close) {
    if (f.points.empty()) return;
    cairo_move_to(cr, nearCoord(f.points[0].x + offset), nearCoord(f.points[0].y + offset));
    for (size_t i = 1; i < f.points.size(); ++i)
        cairo_line_to(cr, nearCoord(f.points[i].x + offset), nearCoord(f.points[i].y + offset));
    if (close) cairo_close_path(cr);
}

LONG roundCoord(double v) { return static_cast<LONG>(std::floor(std::clamp(v, -1e9, 1e9) + 0.5)); }

// One-pixel pen on a memory bitmap: a walk from point to point along the
// major axis (the pixels Bresenham's algorithm picks), each segment without
// its end pixel; the style runs on along the figure. Only the part of a
// segment that can reach the bitmap is walked.

// Rounds num / den (den > 0) to the nearest integer, halves toward zero.
long long roundHalfToZero(long long num, long long den) {
    const long long q = (2 * std::llabs(num) + den - 1) / (2 * den);
    return num < 0 ? -q : q;
}

// The minor-axis offset of step k of a segment of `steps` steps covering
// `delta`: halfway cases go toward the nearer end, so a segment gives the same
// pixels walked either way and mirrored, and shapes come out symmetric.
// At the very middle a tie goes to the right of the direction of travel
// (tieSign > 0: the larger offset), which mirroring and reversing both keep.
long long stepOffset(long long k, long long delta, long long steps, long long tieSign) {
    if (2 * k == steps && delta % 2 != 0) {
        const long long low = delta >= 0 ? delta / 2 : -((1 - delta) / 2); // floor(delta / 2)
        return tieSign > 0 ? low + 1 : low;
    }
    if (2 * k <= steps) return roundHalfToZero(k * delta, steps);
    return delta - roundHalfToZero((steps - k) * delta, steps);
}

void strokeCosmetic(BitmapRecord &b, const DcState &s, const PenSpec &pen, const std::vector<Figure> &figures) {
    PixelWriter out{b, s};
    const uint32_t on = pixelFromColour(plainColour(pen.colour));
    const uint32_t gap = pixelFromColour(plainColour(s.bkColour));
    const bool fillGaps = s.bkMode == OPAQUE;
    double period = 0;
    for (double d : pen.dashes) period += d;
    long long walked = 0; // pixels of the style used so far
    auto isOn = [&](long long k) {
        if (period <= 0) return true;
        double pos = std::fmod(static_cast<double>(k), period);
        for (size_t i = 0; i < pen.dashes.size(); ++i) {
            if (pos < pen.dashes[i]) return i % 2 == 0;
            pos -= pen.dashes[i];
        }
        return true;
    };
    for (const Figure &f : figures) {
        const size_t n = f.points.size();
        if (n == 0) continue;
        const size_t segments = f.closed ? n : n - 1;
        for (size_t i = 0; i < segments; ++i) {
            const DPoint &a = f.points[i];
            const DPoint &e = f.points[(i + 1) % n];
            const long long x0 = roundCoord(a.x), y0 = roundCoord(a.y);
            const long long dx = roundCoord(e.x) - x0, dy = roundCoord(e.y) - y0;
            const long long steps = std::max(std::llabs(dx), std::llabs(dy));
            if (steps == 0) continue;
            // Steps k whose pixel may fall inside the bitmap.
            double k0 = 0, k1 = static_cast<double>(steps);
            auto limit = [&](long long origin, long long delta, int size) {
                if (delta == 0) {
                    if (origin < 0 || origin >= size) k1 = -1;
                    return;
                }
                double ta = (-1.0 - origin) * steps / delta, tb = (size + 1.0 - origin) * steps / delta;
                if (ta > tb) std::swap(ta, tb);
                k0 = std::max(k0, std::floor(ta) - 1);
                k1 = std::min(k1, std::ceil(tb) + 1);
            };
            limit(x0, dx, b.width);
            limit(y0, dy, b.height);
            const long long first = static_cast<long long>(std::max(0.0, k0));
            const long long last = static_cast<long long>(std::min<double>(k1, static_cast<double>(steps)));
            for (long long k = first; k < last; ++k) {
                const long long px = x0 + stepOffset(k, dx, steps, -dy);
                const long long py = y0 + stepOffset(k, dy, steps, dx);
                const bool draw = isOn(walked + k);
                if (draw) out.put(static_cast<int>(px), static_cast<int>(py), on);
                else if (fillGaps) out.put(static_cast<int>(px), static_cast<int>(py), gap);
            }
            walked += steps;
        }
    }
}

// The dash pattern's own length (the whole pattern, on and off).
double dashPeriod(const std::vector<double> &dashes) {
    double period = 0;
    for (double d : dashes) period += d;
    return period;
}

void strokeWithCairo(cairo_t *cr, const DcState &s, const PenSpec &pen, const CutOutline &outline) {
    cairo_set_line_width(cr, pen.cosmetic ? 1.0 : pen.width);
    cairo_set_line_cap(cr, pen.cap == PS_ENDCAP_FLAT     ? CAIRO_LINE_CAP_BUTT
                           : pen.cap == PS_ENDCAP_SQUARE ? CAIRO_LINE_CAP_SQUARE
                                                         : CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, pen.join == PS_JOIN_BEVEL   ? CAIRO_LINE_JOIN_BEVEL
                            : pen.join == PS_JOIN_MITER ? CAIRO_LINE_JOIN_MITER
                                                        : CAIRO_LINE_JOIN_ROUND);
    cairo_set_miter_limit(cr, s.miterLimit);
    if (pen.cosmetic) cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    const std::vector<Figure> &figures = outline.figures;
    if (pen.dashes.empty() || s.bkMode == OPAQUE) {
        for (const Figure &f : figures) addFigurePath(cr, f, 0.5, f.closed);
        setSolid(cr, pen.dashes.empty() ? pen.colour : s.bkColour);
        cairo_stroke(cr);
        if (pen.dashes.empty()) return;
    }
    // Each part of a cut outline takes up the dashes where its figure's
    // outline stands; parts that stand alike go in one stroke.
    setSolid(cr, pen.colour);
    const double period = dashPeriod(pen.dashes);
    for (size_t i = 0; i < figures.size();) {
        const double run = outline.runBefore[i];
        const double offset = period > 0 ? std::fmod(run, period) : 0;
        cairo_set_dash(cr, pen.dashes.data(), static_cast<int>(pen.dashes.size()), offset);
        for (; i < figures.size() && outline.runBefore[i] == run; ++i)
            addFigurePath(cr, figures[i], 0.5, figures[i].closed);
        cairo_stroke(cr);
    }
}

} // namespace

bool insideClipRects(const DcState &s, int x, int y) { return !s.clipped || bandsContain(s.clip, x, y); }

void paintOnSurface(DcRecord &dc, RECT bounds, const std::function<void(cairo_t *)> &draw) {
    paint(dc, bounds, draw);
}

uint32_t applyRop2(int rop2, uint32_t p, uint32_t d) {
    const unsigned f = static_cast<unsigned>(rop2 - 1) & 15u;
    uint32_t r = 0;
    if (f & 1) r |= ~p & ~d;
    if (f & 2) r |= ~p & d;
    if (f & 4) r |= p & ~d;
    if (f & 8) r |= p & d;
    return r;
}

uint32_t applyRop3(uint8_t rop, uint32_t p, uint32_t s, uint32_t d) {
    uint32_t r = 0;
    for (int i = 0; i < 8; ++i) {
        if (!((rop >> i) & 1)) continue;
        r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
    }
    return r;
}

uint32_t BrushTile::at(const DcState &s, int x, int y) const {
    if (argb.size() == 1) return argb[0];
    const int tx = wrapIndex(static_cast<long long>(x) - s.brushOrigin.x, width);
    const int ty = wrapIndex(static_cast<long long>(y) - s.brushOrigin.y, height);
    if (colourPattern) return 0xFF000000u | colourRow(*const_cast<BitmapRecord *>(colourPattern), ty)[tx];
    return argb[static_cast<size_t>(ty) * width + tx];
}

BrushTile brushTile(const DcState &s, const BrushRecord &brush) {
    BrushTile t;
    if (brush.style == BS_HATCHED) {
        t.width = t.height = 8;
        t.argb.resize(64);
        const uint32_t line = opaqueWord(brush.colour);
        const uint32_t gap = s.bkMode == OPAQUE ? opaqueWord(s.bkColour) : 0;
        const int hatch = brush.hatch >= 0 && brush.hatch < 6 ? brush.hatch : 0;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                t.argb[static_cast<size_t>(y * 8 + x)] = (HATCH_PATTERN_ROWS[hatch][y] >> (7 - x)) & 1 ? line
                                                                                                       : gap;
        return t;
    }
    if (brush.pattern) {
        BitmapRecord &p = *brush.pattern;
        t.width = p.width;
        t.height = p.height;
        if (p.bitsPerPixel == 32) {
            t.colourPattern = &p;
            return t;
        }
        t.argb.resize(static_cast<size_t>(p.width) * p.height);
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x)
                t.argb[static_cast<size_t>(y) * p.width + x] =
                    p.bitsPerPixel == 1
                        ? opaqueWord(colourFromMono(monoBit(monoRow(p, y), x), s.textColour, s.bkColour))
                        : 0xFF000000u | colourRow(p, y)[x];
        return t;
    }
    t.argb.assign(1, opaqueWord(brush.colour));
    return t;
}

namespace {

// The tile's words as a cairo image: a colour pattern painted onto a bitmap
// is read in place (its words are cairo's RGB24); everything else, and
// every tile a printer page keeps until the page ends, is copied.
cairo_surface_t *tileImage(cairo_t *cr, const BrushTile &t) {
    const bool onBitmap = cairo_surface_get_type(cairo_get_target(cr)) == CAIRO_SURFACE_TYPE_IMAGE;
    if (t.colourPattern && onBitmap) {
        auto *p = const_cast<BitmapRecord *>(t.colourPattern);
        return cairo_image_surface_create_for_data(p->pixels.data(), CAIRO_FORMAT_RGB24, p->width, p->height,
                                                   p->stride);
    }
    cairo_surface_t *img = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, t.width, t.height);
    cairo_surface_flush(img);
    unsigned char *data = cairo_image_surface_get_data(img);
    if (data) {
        const int stride = cairo_image_surface_get_stride(img);
        for (int y = 0; y < t.height; ++y) {
            auto *row = reinterpret_cast<uint32_t *>(data + static_cast<size_t>(y) * stride);
            if (t.colourPattern) {
                const uint32_t *from = colourRow(*const_cast<BitmapRecord *>(t.colourPattern), y);
                for (int x = 0; x < t.width; ++x) row[x] = 0xFF000000u | from[x];
                continue;
            }
            for (int x = 0; x < t.width; ++x) {
                const uint32_t v = t.argb[static_cast<size_t>(y) * t.width + x];
                // Alpha is 0 or 255, so the words are already premultiplied.
                row[x] = (v >> 24) ? v : 0;
            }
        }
    }
    cairo_surface_mark_dirty(img);
    return img;
}

// `surface` repeated from the brush origin as the context's source; the
// surface is released.
void setRepeatedSource(cairo_t *cr, const DcState &s, cairo_surface_t *surface) {
    cairo_pattern_t *pattern = cairo_pattern_create_for_surface(surface);
    cairo_surface_destroy(surface);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
    cairo_matrix_t m;
    cairo_matrix_init_translate(&m, -s.brushOrigin.x, -s.brushOrigin.y);
    cairo_pattern_set_matrix(pattern, &m);
    cairo_set_source(cr, pattern);
    cairo_pattern_destroy(pattern);
}

} // namespace

void setTileSource(cairo_t *cr, const DcState &s, const BrushTile &t) {
    if (t.argb.size() == 1) {
        setSolid(cr, colourFromPixel(t.argb[0]));
        return;
    }
    setRepeatedSource(cr, s, tileImage(cr, t));
}

cairo_surface_t *writableImage(int format, int width, int height, unsigned char **data, int *stride) {
    cairo_surface_t *img = cairo_image_surface_create(static_cast<cairo_format_t>(format), width, height);
    if (cairo_surface_status(img) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(img);
        return nullptr;
    }
    cairo_surface_flush(img);
    *data = cairo_image_surface_get_data(img);
    *stride = cairo_image_surface_get_stride(img);
    return img;
}

namespace {

// The line colour of a hatch whose gaps are transparent; false for any
// other tile.
bool transparentHatchColour(const BrushTile &t, uint32_t *line) {
    if (t.colourPattern || t.argb.size() <= 1) return false;
    bool gaps = false, lines = false;
    for (uint32_t v : t.argb) {
        if ((v >> 24) == 0) gaps = true;
        else lines = true, *line = v;
    }
    return gaps && lines;
}

// cairo packs one-bit pixels into words, the first pixel in the bit the
// platform's byte order puts first.
int stencilBit(int x) {
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    return 31 - x;
#else
    return x;
#endif
}

// Side in dots of the stencil a printer page repeats: a whole number of
// hatch tiles, so a page-sized figure needs few of them.
constexpr int HATCH_STENCIL_SIDE = 64;

// The hatch's lines as a one-bit stencil filled with their colour, repeated
// from the brush origin over the current path.
bool fillHatchStencil(cairo_t *cr, const DcState &s, const BrushTile &t, uint32_t line) {
    if (HATCH_STENCIL_SIDE % t.width != 0 || HATCH_STENCIL_SIDE % t.height != 0) return false;
    unsigned char *data = nullptr;
    int stride = 0;
    cairo_surface_t *mask =
        writableImage(CAIRO_FORMAT_A1, HATCH_STENCIL_SIDE, HATCH_STENCIL_SIDE, &data, &stride);
    if (!mask) return false;
    for (int y = 0; y < HATCH_STENCIL_SIDE; ++y) {
        auto *row = reinterpret_cast<uint32_t *>(data + static_cast<size_t>(y) * stride);
        for (int x = 0; x < HATCH_STENCIL_SIDE; ++x)
            if ((t.at(s, s.brushOrigin.x + x, s.brushOrigin.y + y) >> 24) != 0)
                row[x / 32] |= uint32_t{1} << stencilBit(x % 32);
    }
    cairo_surface_mark_dirty(mask);
    const cairo_rectangle_t extents{0, 0, HATCH_STENCIL_SIDE, HATCH_STENCIL_SIDE};
    cairo_surface_t *cell = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &extents);
    cairo_t *painter = cairo_create(cell);
    setSolid(painter, colourFromPixel(line));
    cairo_mask_surface(painter, mask, 0, 0);
    cairo_destroy(painter);
    cairo_surface_destroy(mask);
    setRepeatedSource(cr, s, cell);
    cairo_fill(cr);
    return true;
}

} // namespace

// On a printer page a hatch with transparent gaps goes as a repeated
// stencil of its lines: a repeated picture with transparent dots reaches
// readers as a colour picture and a mask side by side, which some sample
// out of step at the tile's seams, leaving black dots where the gaps are,
// and thin filled lines come out wider or narrower by the reader. The
// stencil is one small mask whatever the figure's size.
void fillWithTile(cairo_t *cr, const DcState &s, const BrushTile &t) {
    uint32_t line = 0;
    if (cairo_surface_get_type(cairo_get_target(cr)) != CAIRO_SURFACE_TYPE_IMAGE &&
        transparentHatchColour(t, &line) && fillHatchStencil(cr, s, t, line))
        return;
    setTileSource(cr, s, t);
    cairo_fill(cr);
}

PenSpec penOf(const DcState &s) {
    PenSpec spec;
    const PenRecord *p = penTable().get(s.pen);
    if (!p) return spec;
    const DWORD dash = p->style & PS_STYLE_MASK;
    if (dash == static_cast<DWORD>(PS_NULL)) return spec;
    spec.null = false;
    spec.colour = p->colour;
    if (!p->extended) {
        // CreatePen: wider than one pixel means a solid geometric pen with
        // round ends and joins.
        if (p->width <= 1) {
            spec.cosmetic = true;
            spec.width = 1;
            if (dash != static_cast<DWORD>(PS_INSIDEFRAME)) spec.dashes = dashesOf(dash, true, 1, {});
        } else {
            spec.cosmetic = false;
            spec.width = p->width;
            spec.insideFrame = dash == static_cast<DWORD>(PS_INSIDEFRAME);
        }
        return spec;
    }
    const bool geometric = (p->style & PS_TYPE_MASK) == static_cast<DWORD>(PS_GEOMETRIC);
    spec.cosmetic = !geometric || p->width <= 1;
    spec.width = spec.cosmetic ? 1 : p->width;
    spec.cap = static_cast<int>(p->style & PS_ENDCAP_MASK);
    spec.join = static_cast<int>(p->style & PS_JOIN_MASK);
    spec.insideFrame = dash == static_cast<DWORD>(PS_INSIDEFRAME);
    if (!spec.insideFrame) spec.dashes = dashesOf(dash, spec.cosmetic, spec.width, p->userStyle);
    return spec;
}

BrushRecord *brushOf(const DcState &s) { return brushTable().get(s.brush); }

void fillFigures(DcRecord &dc, const std::vector<Figure> &figures) {
    fillFiguresByRule(dc, figures, dc.state.polyFillMode == WINDING);
}

void fillFiguresByRule(DcRecord &dc, const std::vector<Figure> &figures, bool winding) {
    if (deferDraw(dc, [figures, winding](DcRecord &d) { fillFiguresByRule(d, figures, winding); })) return;
    BrushRecord *brush = brushOf(dc.state);
    if (!brush || brush->style == BS_NULL) return;
    const BrushTile tile = brushTile(dc.state, *brush);
    // Without a pen the figure's coordinates are pixel edges, which leaves the
    // fill one pixel short on the right and bottom as the home system's is;
    // under a pen the fill is centred below the outline.
    const double offset = penOf(dc.state).null ? 0 : FILL_OFFSET;
    const std::vector<Figure> cut = figuresCutForFill(figures, paintableBox(dc, PAINTABLE_MARGIN));
    if (cut.empty()) return;
    paint(dc, boundsOf(cut, 1), [&](cairo_t *cr) {
        for (const Figure &f : cut) addFigurePath(cr, f, offset, true);
        cairo_set_fill_rule(cr, winding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
        fillWithTile(cr, dc.state, tile);
    });
}

void strokeFigures(DcRecord &dc, const std::vector<Figure> &figures) {
    if (deferDraw(dc, [figures](DcRecord &d) { strokeFigures(d, figures); })) return;
    const PenSpec pen = penOf(dc.state);
    if (pen.null) return;
    if (pen.cosmetic && dc.kind == DcKind::Memory) {
        if (BitmapRecord *b = surfaceOf(dc)) strokeCosmetic(*b, dc.state, pen, figures);
        return;
    }
    // Mitred joins reach out up to half the width times the miter limit.
    const double reach = pen.join == PS_JOIN_MITER ? pen.width / 2 * std::max(1.0, dc.state.miterLimit)
                                                   : pen.width;
    // Cut beyond the pen's reach, the parts' ends and joins show nowhere.
    const LONG margin = static_cast<LONG>(std::min(std::ceil(reach), 1e6)) + PAINTABLE_MARGIN;
    const CutOutline outline = outlineCutToBox(figures, paintableBox(dc, margin), pen.dashes.empty());
    if (outline.figures.empty()) return;
    paint(dc, boundsOf(outline.figures, reach + 2),
          [&](cairo_t *cr) { strokeWithCairo(cr, dc.state, pen, outline); });
}

namespace {

// Segments for a sweep: chords stay within `tolerance` pixels of the curve.
int arcSegments(double rx, double ry, double sweep, double tolerance = 0.2) {
    const double r = std::max({std::fabs(rx), std::fabs(ry), 0.5});
    const double step = 2 * std::acos(std::max(-1.0, 1 - tolerance / r));
    const int n = static_cast<int>(std::ceil(std::fabs(sweep) / std::max(step, 1e-4)));
    return std::clamp(n, 4, 20000);
}

} // namespace

void appendEllipsePoints(std::vector<DPoint> &out, double cx, double cy, double rx, double ry, bool onAxes) {
    // A multiple of four points mirrors onto itself about both axes. Off the
    // axes by half a step, no point of an outline sits on a half-pixel centre
    // line (where rounding would break the symmetry); on the axes, a fill
    // reaches the box's edges.
    // Fills follow the curve closely, so no pixel inside it is left between
    // the fill and its outline.
    const int n = (arcSegments(rx, ry, 2 * 3.14159265358979323846, onAxes ? 0.02 : 0.2) + 3) / 4 * 4;
    const double shift = onAxes ? 0 : 0.5;
    for (int i = 0; i < n; ++i) {
        const double a = -2 * 3.14159265358979323846 * (i + shift) / n;
        out.push_back(DPoint{cx + rx * std::cos(a), cy + ry * std::sin(a)});
    }
}

void appendArcPoints(std::vector<DPoint> &out, double cx, double cy, double rx, double ry, double a0,
                     double sweep) {
    const int n = arcSegments(rx, ry, sweep);
    for (int i = 0; i <= n; ++i) {
        const double a = a0 + sweep * i / n;
        out.push_back(DPoint{cx + rx * std::cos(a), cy + ry * std::sin(a)});
    }
}

} // namespace win::gdi
