// Regions: rectangle and polygon regions, their combinations and data, and
// clipping by them. A DC keeps its own copy of the region it clips to, so a
// region may be deleted after it was selected.
#include "platform/gdi_region.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "platform/emf_format.h"
#include "platform/gdi_emf_record.h"
#include "platform/gdi_path.h"

namespace win::gdi {

namespace {

using Span = std::pair<LONG, LONG>; // [first, end) along x
using Spans = std::vector<Span>;

// A run of rows [top, bottom) whose pixels in x are all the same. Working on whole bands lets the
// set operations treat y and x as two separate one-dimensional problems.
struct Band {
    LONG top, bottom;
    Spans xs;
};

// Groups rectangles by their top alone and takes the bottom from the first one, so the input must
// already be in banded form. rectsOf is the way back.
std::vector<Band> bandListOf(const Bands &r) {
    std::vector<Band> out;
    for (const RECT &c : r) {
        if (out.empty() || out.back().top != c.top) out.push_back(Band{c.top, c.bottom, {}});
        out.back().xs.emplace_back(c.left, c.right);
    }
    return out;
}

// Appends a band, joining it to the one above when they touch and match.
void appendBand(std::vector<Band> &out, LONG top, LONG bottom, Spans xs) {
    // A strip with no spans is dropped, not stored. The gap it leaves keeps the bands above and
    // below from touching, so they are not joined across it.
    if (xs.empty() || top >= bottom) return;
    // Rows 0 to 2 holding [0, 5), followed by rows 2 to 4 holding the same span, become one band
    // from 0 to 4. This keeps the rule that touching bands differ.
    if (!out.empty() && out.back().bottom == top && out.back().xs == xs) {
        out.back().bottom = bottom;
        return;
    }
    out.push_back(Band{top, bottom, std::move(xs)});
}

Bands rectsOf(const std::vector<Band> &bands) {
    Bands out;
    for (const Band &b : bands)
        for (const Span &s : b.xs) out.push_back(RECT{s.first, b.top, s.second, b.bottom});
    return out;
}

// Decides for one elementary piece from its membership in the two operands. Pixels in neither
// operand are kept by no mode, which lets combineBands skip strips where both are empty.
bool keeps(int mode, bool inA, bool inB) {
    switch (mode) {
    case RGN_AND: return inA && inB;
    case RGN_OR: return inA || inB;
    case RGN_XOR: return inA != inB;
    case RGN_DIFF: return inA && !inB;
    default: return inA;
    }
}

// Two sorted lists of disjoint spans combined.
Spans combineSpans(const Spans &a, const Spans &b, int mode) {
    // Every start and end of both lists cuts the line, so membership cannot change inside a piece.
    // For [0, 10) less [4, 6) the edges are 0, 4, 6, 10: the pieces [0, 4) and [6, 10) stay, and
    // [4, 6) goes.
    std::vector<LONG> edges;
    edges.reserve(2 * (a.size() + b.size()));
    for (const Span &s : a) {
        edges.push_back(s.first);
        edges.push_back(s.second);
    }
    for (const Span &s : b) {
        edges.push_back(s.first);
        edges.push_back(s.second);
    }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    Spans out;
    size_t ia = 0, ib = 0;
    for (size_t i = 0; i + 1 < edges.size(); ++i) {
        const LONG x0 = edges[i], x1 = edges[i + 1];
        while (ia < a.size() && a[ia].second <= x0) ++ia;
        while (ib < b.size() && b[ib].second <= x0) ++ib;
        // The loops above skipped the spans ending at or before x0, so the current span covers the
        // piece exactly when it starts at or before x0.
        const bool inA = ia < a.size() && a[ia].first <= x0;
        const bool inB = ib < b.size() && b[ib].first <= x0;
        if (!keeps(mode, inA, inB)) continue;
        // Neighbouring kept pieces are joined again, since spans of one band may not touch. With
        // RGN_OR the same example comes back as the single span [0, 10).
        if (!out.empty() && out.back().second == x0) out.back().second = x1;
        else out.emplace_back(x0, x1);
    }
    return out;
}

// Sorted, merged spans from any list.
Spans mergeSpans(Spans s) {
    // Sorting by start means a span can only overlap or touch the last one put out, so one pass is
    // enough.
    std::sort(s.begin(), s.end());
    Spans out;
    for (const Span &x : s) {
        if (x.first >= x.second) continue;
        // The test is <= so that touching spans join too: [0, 4) and [4, 8) give [0, 8).
        if (!out.empty() && x.first <= out.back().second)
            out.back().second = std::max(out.back().second, x.second);
        else out.push_back(x);
    }
    return out;
}

// A side of a figure turned so that it runs down the page. dir remembers the direction it was
// drawn in, 1 for down and -1 for up, which the winding rule needs.
struct Edge {
    double xa, ya, xb, yb; // ya < yb
    int dir;
};

// The first whole pixel at or after a coordinate, kept inside the limit.
LONG pixelFrom(double v, LONG lo, LONG hi) {
    // Both tests are negated so that a NaN ends at lo. They also keep values beyond the limits
    // away from the cast, which is undefined for a double that does not fit a LONG.
    if (!(v > lo)) return lo;
    if (!(v < hi)) return hi;
    return static_cast<LONG>(std::ceil(v));
}

} // namespace

// Checks in one pass whether a list already has the banded form, so that bandsOf can take it
// unchanged. An empty list passes. A false result only means that the slower general way is taken.
bool inBands(const std::vector<RECT> &r) {
    for (size_t i = 0; i < r.size(); ++i) {
        const RECT &c = r[i];
        if (c.left >= c.right || c.top >= c.bottom) return false;
        if (i == 0) continue;
        const RECT &p = r[i - 1];
        if (c.top == p.top) {
            // Within a band the next rectangle must start strictly right of the previous one;
            // equal would mean they touch and should have been one.
            if (c.bottom != p.bottom || c.left <= p.right) return false;
        } else if (c.top < p.bottom) {
            return false;
        }
    }
    // Touching bands must differ; joining them is left to the general way.
    size_t bandStart = 0;
    for (size_t i = 1; i <= r.size(); ++i) {
        if (i < r.size() && r[i].top == r[bandStart].top) continue;
        if (i < r.size() && r[i].top == r[bandStart].bottom) {
            size_t j = i;
            while (j < r.size() && r[j].top == r[i].top) ++j;
            // Two touching bands with equally many rectangles and the same left and right edges
            // could be one taller band, so the list is not yet in its final form.
            if (j - i == i - bandStart &&
                std::equal(r.begin() + static_cast<std::ptrdiff_t>(bandStart),
                           r.begin() + static_cast<std::ptrdiff_t>(i),
                           r.begin() + static_cast<std::ptrdiff_t>(i),
                           [](const RECT &a, const RECT &b) { return a.left == b.left && a.right == b.right; }))
                return false;
        }
        bandStart = i;
    }
    return true;
}

Bands bandsOf(std::vector<RECT> rects) {
    if (inBands(rects)) return rects;
    // Empty and reversed rectangles hold no pixels. Callers that want reversed corners to count
    // must put them in order first, as ordered() does.
    rects.erase(std::remove_if(rects.begin(), rects.end(),
                               [](const RECT &r) { return r.left >= r.right || r.top >= r.bottom; }),
                rects.end());
    // Tops and bottoms cut the plane into strips in which the set of covering rectangles is
    // constant. For (0, 0, 4, 4) and (2, 2, 6, 6) the cuts are 0, 2, 4, 6, and the strips hold [0,
    // 4), [0, 6) and [2, 6).
    std::vector<LONG> ys;
    for (const RECT &r : rects) {
        ys.push_back(r.top);
        ys.push_back(r.bottom);
    }
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    std::sort(rects.begin(), rects.end(), [](const RECT &a, const RECT &b) { return a.top < b.top; });
    std::vector<Band> bands;
    // These pointers into rects hold because the vector is neither resized nor reordered after the
    // sort above.
    std::vector<const RECT *> active;
    size_t next = 0;
    for (size_t i = 0; i + 1 < ys.size(); ++i) {
        const LONG y0 = ys[i], y1 = ys[i + 1];
        while (next < rects.size() && rects[next].top <= y0) active.push_back(&rects[next++]);
        active.erase(
            std::remove_if(active.begin(), active.end(), [&](const RECT *r) { return r->bottom <= y0; }),
            active.end());
        Spans xs;
        for (const RECT *r : active) xs.emplace_back(r->left, r->right);
        // Active rectangles may overlap in x, so their spans are merged before the strip is added.
        // A strip without any gives an empty list, which appendBand drops.
        appendBand(bands, y0, y1, mergeSpans(std::move(xs)));
    }
    return rectsOf(bands);
}

// Sweeps down both regions strip by strip, combining the spans of each strip. Both inputs must be
// banded; the result is a new list, so a caller may assign it over either operand.
Bands combineBands(const Bands &a, const Bands &b, int mode) {
    if (mode == RGN_COPY) return a;
    const std::vector<Band> la = bandListOf(a), lb = bandListOf(b);
    std::vector<LONG> ys;
    for (const Band &x : la) {
        ys.push_back(x.top);
        ys.push_back(x.bottom);
    }
    for (const Band &x : lb) {
        ys.push_back(x.top);
        ys.push_back(x.bottom);
    }
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    std::vector<Band> out;
    size_t ia = 0, ib = 0;
    // Stands for an operand with no band in the strip. It is a const lvalue like the bands' own
    // lists, so the references below bind without copying a vector.
    static const Spans none;
    for (size_t i = 0; i + 1 < ys.size(); ++i) {
        const LONG y0 = ys[i], y1 = ys[i + 1];
        while (ia < la.size() && la[ia].bottom <= y0) ++ia;
        while (ib < lb.size() && lb[ib].bottom <= y0) ++ib;
        const Spans &sa = ia < la.size() && la[ia].top <= y0 ? la[ia].xs : none;
        const Spans &sb = ib < lb.size() && lb[ib].top <= y0 ? lb[ib].xs : none;
        if (sa.empty() && sb.empty()) continue;
        appendBand(out, y0, y1, combineSpans(sa, sb, mode));
    }
    return rectsOf(out);
}

// Sums are made in 64 bits and held within 2^30 either way, so no coordinate can wrap round. A
// rectangle pushed wholly past that bound gets equal edges and vanishes in bandsOf.
Bands offsetBands(const Bands &r, long long dx, long long dy) {
    Bands out;
    auto move = [](long long v, long long d) {
        return static_cast<LONG>(std::clamp(v + d, -(1LL << 30), 1LL << 30));
    };
    for (const RECT &c : r)
        out.push_back(RECT{move(c.left, dx), move(c.top, dy), move(c.right, dx), move(c.bottom, dy)});
    // Clamping far out may squash rectangles together.
    return bandsOf(std::move(out));
}

// A scanline fill: for each row it finds where the sides cross the row's sample height, sorts the
// crossings and turns the stretches between them into spans. The time taken grows with the rows
// inside `limit`, so callers should pass no larger a one than they need.
Bands bandsOfFigures(const std::vector<Figure> &figures, bool winding, const RECT &limit) {
    // A pixel's sample point: just inside its top-left corner.
    constexpr double SAMPLE = FIGURE_SAMPLE;
    std::vector<Edge> edges;
    double minY = 1e300, maxY = -1e300;
    for (const Figure &f : figures) {
        const size_t n = f.points.size();
        if (n < 2) continue;
        for (size_t i = 0; i < n; ++i) {
            // The modulo joins the last point to the first, so a figure is treated as closed
            // whatever its own flag says.
            const DPoint &p = f.points[i], &q = f.points[(i + 1) % n];
            // One infinite or NaN coordinate makes the whole result empty. Let through, it would
            // spoil the ordering that the sorts below depend on.
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(q.x) || !std::isfinite(q.y))
                return {};
            // A horizontal side has no single crossing with a row and would divide by zero below;
            // its neighbours already bound the area.
            if (p.y == q.y) continue;
            Edge e = p.y < q.y ? Edge{p.x, p.y, q.x, q.y, 1} : Edge{q.x, q.y, p.x, p.y, -1};
            minY = std::min(minY, e.ya);
            maxY = std::max(maxY, e.yb);
            edges.push_back(e);
        }
    }
    if (edges.empty()) return {};
    std::sort(edges.begin(), edges.end(), [](const Edge &a, const Edge &b) { return a.ya < b.ya; });
    // The first row whose sample height is at or below the topmost point; rowEnd is found the same
    // way and is exclusive. Both are kept inside the limit, so a huge figure cannot make the loop
    // run on.
    const LONG rowFirst = pixelFrom(minY - SAMPLE, limit.top, limit.bottom);
    const LONG rowEnd = pixelFrom(maxY - SAMPLE, limit.top, limit.bottom);
    std::vector<Band> bands;
    std::vector<const Edge *> active;
    std::vector<std::pair<double, int>> crossings;
    size_t next = 0;
    for (LONG y = rowFirst; y < rowEnd; ++y) {
        const double sy = y + SAMPLE;
        while (next < edges.size() && edges[next].ya <= sy) active.push_back(&edges[next++]);
        // A side counts from ya up to but not including yb. Where two sides meet at a sample
        // height, one going on downwards from the other, the corner is thus crossed once and not
        // twice.
        active.erase(std::remove_if(active.begin(), active.end(), [&](const Edge *e) { return e->yb <= sy; }),
                     active.end());
        crossings.clear();
        for (const Edge *e : active) {
            if (e->ya > sy) continue;
            crossings.emplace_back(e->xa + (sy - e->ya) * (e->xb - e->xa) / (e->yb - e->ya), e->dir);
        }
        std::sort(crossings.begin(), crossings.end());
        Spans xs;
        int count = 0;
        for (size_t i = 0; i + 1 < crossings.size(); ++i) {
            // Two nested squares drawn in the same direction give running counts of 1, 2, 1
            // between their crossings. By winding all three stretches are non-zero and filled; by
            // the alternate rule the middle one is even and stays a hole.
            count += winding ? crossings[i].second : 1;
            const bool inside = winding ? count != 0 : (count & 1) != 0;
            if (!inside) continue;
            // A pixel belongs to the stretch when its sample point does. With a sample offset
            // between 0 and 1, crossings at 2.0 and 5.0 give pixels 2, 3 and 4, so figures sharing
            // a side neither overlap nor leave a gap.
            const LONG x0 = pixelFrom(crossings[i].first - SAMPLE, limit.left, limit.right);
            const LONG x1 = pixelFrom(crossings[i + 1].first - SAMPLE, limit.left, limit.right);
            if (x0 < x1) xs.emplace_back(x0, x1);
        }
        // By winding, neighbouring stretches can both be inside and so touch; merging makes them
        // one span. Equal rows then grow into one band.
        appendBand(bands, y, y + 1, mergeSpans(std::move(xs)));
    }
    return rectsOf(bands);
}

RECT boxOfBands(const Bands &r) {
    if (r.empty()) return RECT{0, 0, 0, 0};
    // The bands' order gives top and bottom from the first and last rectangles. Left and right can
    // be set by any band, so they need the loop.
    RECT box{r.front().left, r.front().top, r.front().right, r.back().bottom};
    for (const RECT &c : r) {
        box.left = std::min(box.left, c.left);
        box.right = std::max(box.right, c.right);
    }
    return box;
}

int regionKind(const Bands &r) {
    if (r.empty()) return NULLREGION;
    return r.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// Relies on the banded order: a binary search finds the row's band, then a walk leftwards finds
// the rectangle.
bool bandsContain(const Bands &r, int x, int y) {
    // The last rectangle starting at or above y belongs to the only band
    // that can hold the row.
    auto it = std::upper_bound(r.begin(), r.end(), y, [](int v, const RECT &c) { return v < c.top; });
    if (it == r.begin()) return false;
    --it;
    if (it->bottom <= y) return false;
    const LONG top = it->top;
    for (;; --it) {
        if (it->top != top) return false;
        // Going from right to left, the first rectangle that starts at or before x decides. With
        // [0, 5) and [10, 15), x = 7 passes over the second, meets the first and fails its right
        // edge.
        if (x >= it->left) return x < it->right;
        if (it == r.begin()) return false;
    }
}

RECT surfaceExtent(DcRecord &dc) {
    if (const BitmapRecord *b = surfaceShapeOf(dc)) return RECT{0, 0, b->width, b->height};
    const DeviceCaps &c = dc.device;
    // The origin of a printer page is its printable area, so the paper starts at negative
    // coordinates. With an offset of 100 and a width of 5000 it runs from -100 to 4900.
    if (dc.kind == DcKind::Printer && c.physicalWidth > 0)
        return RECT{-c.offsetX, -c.offsetY, c.physicalWidth - c.offsetX, c.physicalHeight - c.offsetY};
    return RECT{0, 0, c.horzRes, c.vertRes};
}

// Bounds the rows bandsOfFigures has to scan. Parts of a figure further out than the margin are
// cut off and are missing from the resulting region.
RECT figureLimit(DcRecord &dc) {
    constexpr LONG MARGIN = 64;
    const RECT e = surfaceExtent(dc);
    return RECT{e.left - MARGIN, e.top - MARGIN, e.right + MARGIN, e.bottom + MARGIN};
}

RECT paintableBox(DcRecord &dc) {
    constexpr LONG MARGIN = 4;
    const RECT box = dc.state.clipped ? boxOfBands(dc.state.clip) : surfaceExtent(dc);
    return RECT{box.left - MARGIN, box.top - MARGIN, box.right + MARGIN, box.bottom + MARGIN};
}

// Returns a copy, so the clip can be replaced while the result is in use. The surface standing in
// for a missing clip lets RGN_DIFF on an unclipped DC take pixels away from the whole surface.
Bands clipBandsOf(DcRecord &dc) {
    if (dc.state.clipped) return dc.state.clip;
    return bandsOf({surfaceExtent(dc)});
}

void setClipBands(DcState &s, Bands r) {
    // A clip with no rectangles is still a clip and lets nothing through; `clipped` being false is
    // what means no clip at all.
    s.clipped = true;
    s.clip = std::move(r);
}

} // namespace win::gdi

namespace win {

using namespace gdi;

namespace {

RegionRecord *findRegion(HRGN h) { return regionTable().get(value(h)); }

// Hands the record over to the region table. The rectangles must already be banded, as nothing
// here checks them. A full table gives handle value 0, returned as a null handle with the error
// set.
HRGN addRegion(Bands rects) {
    auto r = std::make_unique<RegionRecord>();
    r->rects = std::move(rects);
    const uint32_t h = regionTable().add(std::move(r));
    if (h == 0) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return handleFromValue<HRGN>(h);
}

RECT ordered(int left, int top, int right, int bottom) {
    return RECT{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
}

std::vector<Figure> polygonFigures(const POINT *points, const INT *counts, int polygons, bool *ok) {
    std::vector<Figure> out;
    *ok = false;
    // With `ok` still false the caller reports a bad parameter, which tells this apart from valid
    // polygons that cover no pixels.
    if (!points || !counts || polygons <= 0) return out;
    // Runs on across polygons: with counts 3 and 4, the second begins at points[3]. The array must
    // hold as many points as the counts add up to.
    size_t at = 0;
    for (int i = 0; i < polygons; ++i) {
        if (counts[i] < 0) return out;
        Figure f;
        f.closed = true;
        for (int k = 0; k < counts[i]; ++k, ++at)
            f.points.push_back(DPoint{static_cast<double>(points[at].x), static_cast<double>(points[at].y)});
        out.push_back(std::move(f));
    }
    *ok = true;
    return out;
}

// The DC's clip made `r op clip`, as every clipping call does.
int applyClip(DcRecord &dc, const Bands &r, int mode) {
    // Copying has to be handled here, because combineBands answers RGN_COPY with its first
    // operand, which would be the old clip.
    if (mode == RGN_COPY) setClipBands(dc.state, r);
    else setClipBands(dc.state, combineBands(clipBandsOf(dc), r, mode));
    return regionKind(dc.state.clip);
}

} // namespace

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
    // Corners may come in any order. Equal left and right, or top and bottom, give a valid handle
    // to an empty region.
    return addRegion(bandsOf({ordered(left, top, right, bottom)}));
}

HRGN CreateRectRgnIndirect(const RECT *rect) {
    if (!rect) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom);
}

HRGN CreatePolygonRgn(const POINT *points, int count, int fillMode) {
    return CreatePolyPolygonRgn(points, &count, 1, fillMode);
}

HRGN CreatePolyPolygonRgn(const POINT *points, const INT *counts, int polygons, int fillMode) {
    bool ok = false;
    const std::vector<Figure> figures = polygonFigures(points, counts, polygons, &ok);
    if (!ok || (fillMode != ALTERNATE && fillMode != WINDING)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Polygons reaching outside REGION_BOUNDS are cut to it, which keeps the row scan finite for
    // extreme coordinates.
    return addRegion(bandsOfFigures(figures, fillMode == WINDING, REGION_BOUNDS));
}

int CombineRgn(HRGN dest, HRGN a, HRGN b, int mode) {
    RegionRecord *d = findRegion(dest), *ra = findRegion(a);
    // Copying needs no second source, so `b` may be null or stale then; pointing rb at ra lets the
    // check below pass.
    RegionRecord *rb = mode == RGN_COPY ? ra : findRegion(b);
    if (!d || !ra || !rb || mode < RGN_AND || mode > RGN_COPY) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return ERROR;
    }
    // The destination may be one of the sources, since the result is complete before it is
    // assigned.
    d->rects = combineBands(ra->rects, rb->rects, mode);
    return regionKind(d->rects);
}

int OffsetRgn(HRGN region, int dx, int dy) {
    RegionRecord *r = findRegion(region);
    if (!r) return ERROR;
    r->rects = offsetBands(r->rects, dx, dy);
    return regionKind(r->rects);
}

int GetRgnBox(HRGN region, RECT *out) {
    RegionRecord *r = findRegion(region);
    if (!r || !out) return ERROR;
    *out = boxOfBands(r->rects);
    return regionKind(r->rects);
}

BOOL PtInRegion(HRGN region, int x, int y) {
    RegionRecord *r = findRegion(region);
    return r && bandsContain(r->rects, x, y) ? TRUE : FALSE;
}

BOOL EqualRgn(HRGN a, HRGN b) {
    RegionRecord *ra = findRegion(a), *rb = findRegion(b);
    if (!ra || !rb) return FALSE;
    auto same = [](const RECT &x, const RECT &y) {
        return x.left == y.left && x.top == y.top && x.right == y.right && x.bottom == y.bottom;
    };
    // Comparing the lists is enough because the banded form is unique: the same set of pixels
    // gives the same rectangles in the same order.
    return ra->rects.size() == rb->rects.size() &&
                   std::equal(ra->rects.begin(), ra->rects.end(), rb->rects.begin(), same)
               ? TRUE
               : FALSE;
}

DWORD GetRegionData(HRGN region, DWORD size, RGNDATA *out) {
    RegionRecord *r = findRegion(region);
    if (!r) return 0;
    const uint64_t need = sizeof(RGNDATAHEADER) + uint64_t{sizeof(RECT)} * r->rects.size();
    if (need > 0x7FFFFFFF) return 0;
    // A null buffer asks for the size. With the usual 32-byte header and 16-byte rectangles, a
    // region of two needs 64.
    if (!out) return static_cast<DWORD>(need);
    if (size < need) return 0;
    RGNDATAHEADER h{};
    h.dwSize = sizeof(RGNDATAHEADER);
    h.iType = RDH_RECTANGLES;
    h.nCount = static_cast<DWORD>(r->rects.size());
    h.nRgnSize = static_cast<DWORD>(sizeof(RECT) * r->rects.size());
    h.rcBound = boxOfBands(r->rects);
    // Header and rectangles are copied as bytes, so the caller's buffer needs no particular
    // alignment.
    std::memcpy(out, &h, sizeof h);
    if (!r->rects.empty())
        std::memcpy(reinterpret_cast<uint8_t *>(out) + sizeof h, r->rects.data(), h.nRgnSize);
    return static_cast<DWORD>(need);
}

HRGN ExtCreateRegion(const void *transform, DWORD size, const RGNDATA *data) {
    if (transform || !data || size < sizeof(RGNDATAHEADER)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    RGNDATAHEADER h;
    std::memcpy(&h, data, sizeof h);
    // The rectangles start at dwSize, which may be larger than the header known here. Dividing the
    // remaining bytes avoids a product that could overflow: 80 bytes with a 32-byte header have
    // room for 48 / 16 = 3 rectangles at most.
    if (h.dwSize < sizeof h || h.iType != RDH_RECTANGLES || h.dwSize > size ||
        (size - h.dwSize) / sizeof(RECT) < h.nCount) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::vector<RECT> rects(h.nCount);
    if (h.nCount > 0)
        std::memcpy(rects.data(), reinterpret_cast<const uint8_t *>(data) + h.dwSize, sizeof(RECT) * h.nCount);
    // Reversed rectangles are put in order first, as bandsOf would otherwise drop them as empty.
    for (RECT &c : rects) c = ordered(c.left, c.top, c.right, c.bottom);
    return addRegion(bandsOf(std::move(rects)));
}

int SelectClipRgn(HDC dc, HRGN region) { return ExtSelectClipRgn(dc, region, RGN_COPY); }

int ExtSelectClipRgn(HDC dc, HRGN region, int mode) {
    DcRecord *rec = findDc(dc);
    if (!rec || mode < RGN_AND || mode > RGN_COPY) return ERROR;
    // A null region with RGN_COPY removes the clip; the other modes need an operand and fail.
    if (!region) {
        if (mode != RGN_COPY) return ERROR;
        rec->state.clipped = false;
        rec->state.clip.clear();
        if (isMetafileDc(*rec)) emfrec::clipRegion(*rec, nullptr, mode);
        return SIMPLEREGION;
    }
    RegionRecord *r = findRegion(region);
    if (!r) return ERROR;
    // Recorded after the checks, so a failing call leaves nothing in the metafile. The clip is
    // applied as well, so the DC's own state follows the recording.
    if (isMetafileDc(*rec)) emfrec::clipRegion(*rec, &r->rects, mode);
    return applyClip(*rec, r->rects, mode);
}

int IntersectClipRect(HDC dc, int left, int top, int right, int bottom) {
    DcRecord *rec = findDc(dc);
    if (!rec) return ERROR;
    if (isMetafileDc(*rec)) emfrec::clipRect(*rec, emf::INTERSECTCLIPRECT, left, top, right, bottom);
    return applyClip(*rec, bandsOf({ordered(left, top, right, bottom)}), RGN_AND);
}

int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom) {
    DcRecord *rec = findDc(dc);
    if (!rec) return ERROR;
    if (isMetafileDc(*rec)) emfrec::clipRect(*rec, emf::EXCLUDECLIPRECT, left, top, right, bottom);
    return applyClip(*rec, bandsOf({ordered(left, top, right, bottom)}), RGN_DIFF);
}

int OffsetClipRgn(HDC dc, int dx, int dy) {
    DcRecord *rec = findDc(dc);
    if (!rec) return ERROR;
    if (isMetafileDc(*rec)) emfrec::point(*rec, emf::OFFSETCLIPRGN, dx, dy);
    // Without a clip there is nothing to move; the surface itself stays where it is.
    if (!rec->state.clipped) return SIMPLEREGION;
    rec->state.clip = offsetBands(rec->state.clip, dx, dy);
    return regionKind(rec->state.clip);
}

int GetClipRgn(HDC dc, HRGN region) {
    DcRecord *rec = findDc(dc);
    RegionRecord *r = findRegion(region);
    if (!rec || !r) return -1;
    // The result tells three cases apart: -1 for a bad handle, 0 for no clip, with the region left
    // untouched, and 1 when the clip was copied into it.
    if (!rec->state.clipped) return 0;
    r->rects = rec->state.clip;
    return 1;
}

int GetClipBox(HDC dc, RECT *out) {
    DcRecord *rec = findDc(dc);
    if (!rec || !out) return ERROR;
    if (!rec->state.clipped) {
        const RECT e = surfaceExtent(*rec);
        *out = RECT{0, 0, e.right, e.bottom};
        return SIMPLEREGION;
    }
    *out = boxOfBands(rec->state.clip);
    return regionKind(rec->state.clip);
}

HRGN PathToRegion(HDC dc) {
    DcRecord *rec = findDc(dc);
    if (!rec || !rec->path.closed) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Either the path's own flag or the DC's current fill mode is enough to choose the winding
    // rule.
    const bool winding = rec->path.winding || rec->state.polyFillMode == WINDING;
    Bands r = bandsOfFigures(pathFigures(rec->path), winding, figureLimit(*rec));
    // The path is used up here, even if adding the region fails afterwards. Its figures have to be
    // read before this line.
    rec->path = PathRecord{};
    return addRegion(std::move(r));
}

BOOL SelectClipPath(HDC dc, int mode) {
    DcRecord *rec = findDc(dc);
    if (!rec || !rec->path.closed || mode < RGN_AND || mode > RGN_COPY) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (isMetafileDc(*rec)) emfrec::mode(*rec, emf::SELECTCLIPPATH, static_cast<uint32_t>(mode));
    const bool winding = rec->path.winding || rec->state.polyFillMode == WINDING;
    // Worked out before the path is cleared and combined afterwards. An empty result still becomes
    // the clip, and the call succeeds.
    const Bands r = bandsOfFigures(pathFigures(rec->path), winding, figureLimit(*rec));
    rec->path = PathRecord{};
    applyClip(*rec, r, mode);
    return TRUE;
}

BOOL FillRgn(HDC dc, HRGN region, HBRUSH brush) {
    DcRecord *rec = findDc(dc);
    RegionRecord *r = findRegion(region);
    BrushRecord *b = brushTable().get(value(brush));
    if (!rec || !r || !b) return FALSE;
    if (isMetafileDc(*rec)) return emfrec::region(*rec, emf::FILLRGN, r->rects, value(brush));
    // The rectangles do not overlap, so each pixel is painted once, which matters for raster
    // operations that depend on what is already there.
    for (const RECT &c : r->rects) fillDeviceRect(*rec, c, *b);
    return TRUE;
}

BOOL PaintRgn(HDC dc, HRGN region) {
    DcRecord *rec = findDc(dc);
    if (!rec) return FALSE;
    // Recorded as its own kind of record without a brush handle; on other DCs the selected brush
    // is passed on to FillRgn.
    if (isMetafileDc(*rec)) {
        RegionRecord *r = findRegion(region);
        return r ? emfrec::region(*rec, emf::PAINTRGN, r->rects, 0) : FALSE;
    }
    return FillRgn(dc, region, handleFromValue<HBRUSH>(rec->state.brush));
}

BOOL InvertRgn(HDC dc, HRGN region) {
    RegionRecord *r = findRegion(region);
    if (!findDc(dc) || !r) return FALSE;
    if (DcRecord *m = metafileDc(dc)) return emfrec::region(*m, emf::INVERTRGN, r->rects, 0);
    // Inverting twice restores a pixel, so this depends on the region's rectangles being disjoint.
    for (const RECT &c : r->rects) PatBlt(dc, c.left, c.top, c.right - c.left, c.bottom - c.top, DSTINVERT);
    return TRUE;
}

BOOL FrameRgn(HDC dc, HRGN region, HBRUSH brush, int width, int height) {
    DcRecord *rec = findDc(dc);
    RegionRecord *r = findRegion(region);
    BrushRecord *b = brushTable().get(value(brush));
    if (!rec || !r || !b || width < 0 || height < 0) return FALSE;
    if (isMetafileDc(*rec)) return emfrec::region(*rec, emf::FRAMERGN, r->rects, value(brush), width, height);
    // The frame: the region less the region shrunk by the frame's width,
    // which is what is left after moving it each way.
    Bands inner = r->rects;
    // A pixel stays in `inner` when it is in the region and in all four moved copies. For a 10 by
    // 10 square with width 2 and height 1 that leaves columns 2 to 7 and rows 1 to 8. If the
    // region is too narrow, `inner` is empty and all of it is painted; with width and height 0
    // nothing is.
    for (auto [dx, dy] : {std::pair<int, int>{width, 0}, {-width, 0}, {0, height}, {0, -height}})
        inner = combineBands(inner, offsetBands(r->rects, dx, dy), RGN_AND);
    for (const RECT &c : combineBands(r->rects, inner, RGN_DIFF)) fillDeviceRect(*rec, c, *b);
    return TRUE;
}

} // namespace win
