// The metafile player's lines, shapes, paths, clipping and regions.
#include <cmath>
#include <memory>

#include "platform/emf_play.h"
#include "platform/gdi_emf_record.h"
#include "platform/gdi_internal.h"

namespace win::gdi::emfplay {

namespace {

constexpr double PI = 3.14159265358979323846;
// Region rectangles taken from one record: region data lists them in bands,
// which go as they are; others are joined, at a cost that grows with the
// square of their number.
constexpr uint64_t MAX_REGION_RECTS = 1 << 16;
constexpr uint64_t MAX_LOOSE_RECTS = 1 << 13;

// Points of a poly record, 16- or 32-bit, checked against the record.
bool readPoints(const Player &pl, const Record &r, uint64_t at, uint64_t count, bool small,
                std::vector<POINT> &out) {
    const uint64_t each = small ? 4 : 8;
    if (!r.has(at + count * each)) return false;
    out.resize(static_cast<size_t>(count));
    for (size_t i = 0; i < out.size(); ++i) {
        const uint32_t o = static_cast<uint32_t>(at + i * each);
        out[i] = small ? devicePoint(pl, r.i16(o), r.i16(o + 2)) : devicePoint(pl, r.i32(o), r.i32(o + 4));
    }
    return true;
}

bool recordingPath(const Player &pl) {
    const DcRecord *d = findDc(pl.dc);
    return d && d->path.recording;
}

// The rectangle of two logical corners on the target, ordered.
RECT deviceBox(const Player &pl, double l, double t, double r, double b) {
    const POINT a = devicePoint(pl, l, t), c = devicePoint(pl, r, b);
    return RECT{std::min(a.x, c.x), std::min(a.y, c.y), std::max(a.x, c.x), std::max(a.y, c.y)};
}

// Cubic Bezier points (start, then three per piece) of an elliptical arc in
// logical units, from angle t0 sweeping by `sweep` (x = cx + rx cos t,
// y = cy + ry sin t), on the target.
std::vector<POINT> arcBeziers(const Player &pl, double cx, double cy, double rx, double ry, double t0,
                              double sweep) {
    const int pieces = std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) / (PI / 2) - 1e-9)));
    const double step = sweep / pieces;
    const double k = 4.0 / 3.0 * std::tan(step / 4);
    auto at = [&](double t) { return DPoint{cx + rx * std::cos(t), cy + ry * std::sin(t)}; };
    auto tangent = [&](double t) { return DPoint{-rx * std::sin(t), ry * std::cos(t)}; };
    std::vector<POINT> out;
    DPoint p0 = at(t0);
    out.push_back(devicePoint(pl, p0.x, p0.y));
    for (int i = 0; i < pieces; ++i) {
        const double a = t0 + step * i, b = a + step;
        const DPoint p3 = at(b), d0 = tangent(a), d1 = tangent(b);
        out.push_back(devicePoint(pl, p0.x + k * d0.x, p0.y + k * d0.y));
        out.push_back(devicePoint(pl, p3.x - k * d1.x, p3.y - k * d1.y));
        out.push_back(devicePoint(pl, p3.x, p3.y));
        p0 = p3;
    }
    return out;
}

// A figure of Bezier pieces from its first point: into the metafile's open
// path, or stroked (and filled, when closed) on its own. The current
// position stays where it was.
void drawBezierFigure(Player &pl, const std::vector<POINT> &pts, bool closed, const POINT *lineFrom = nullptr) {
    if (pts.size() < 4) return;
    const bool recording = recordingPath(pl);
    POINT cp{};
    GetCurrentPositionEx(pl.dc, &cp);
    if (!recording) BeginPath(pl.dc);
    if (lineFrom) {
        MoveToEx(pl.dc, lineFrom->x, lineFrom->y, nullptr);
        LineTo(pl.dc, pts[0].x, pts[0].y);
    } else {
        MoveToEx(pl.dc, pts[0].x, pts[0].y, nullptr);
    }
    PolyBezierTo(pl.dc, pts.data() + 1, static_cast<DWORD>(pts.size() - 1));
    if (closed) CloseFigure(pl.dc);
    if (!recording) {
        EndPath(pl.dc);
        if (closed) StrokeAndFillPath(pl.dc);
        else StrokePath(pl.dc);
    }
    MoveToEx(pl.dc, cp.x, cp.y, nullptr);
}

// The angle of a point on an ellipse, in the ellipse's own circle terms.
double angleOn(double cx, double cy, double rx, double ry, double x, double y) {
    return std::atan2(ry != 0 ? (y - cy) / ry : y - cy, rx != 0 ? (x - cx) / rx : x - cx);
}

// Logical sweep from a0 to a1 the DC's way: counter-clockwise (as the
// logical axes lie, y down) is towards smaller angles.
double sweepBetween(const Player &pl, double a0, double a1) {
    double sweep = a1 - a0;
    if (GetArcDirection(pl.dc) == AD_CLOCKWISE) {
        while (sweep <= 1e-12) sweep += 2 * PI;
    } else {
        while (sweep >= -1e-12) sweep -= 2 * PI;
    }
    return sweep;
}

std::vector<DPoint> rectCorners(const Player &pl, double l, double t, double r, double b) {
    return {exactPoint(pl, l, t), exactPoint(pl, r, t), exactPoint(pl, r, b), exactPoint(pl, l, b)};
}

} // namespace

Bands bandsOfCorners(const Player &pl, const std::vector<DPoint> &corners) {
    Figure f;
    f.points = corners;
    f.closed = true;
    return bandsOfFigures({f}, false, pl.figureLimit);
}

namespace {

// A logical rectangle as a region of the target.
Bands logicalRectBands(const Player &pl, double l, double t, double r, double b) {
    if (keepsAxes(pl)) return bandsOf({deviceBox(pl, l, t, r, b)});
    return bandsOfCorners(pl, rectCorners(pl, l, t, r, b));
}

void combineClip(Player &pl, const Bands &r, uint32_t mode) {
    std::optional<Bands> &clip = pl.state.clip;
    const Bands everything = bandsOf({REGION_BOUNDS});
    switch (mode) {
    case emf::RGN_COPY: clip = r; break;
    case emf::RGN_AND: clip = clip ? combineBands(*clip, r, RGN_AND) : r; break;
    case emf::RGN_OR:
        if (clip) clip = combineBands(*clip, r, RGN_OR);
        break;
    case emf::RGN_XOR: clip = combineBands(clip ? *clip : everything, r, RGN_XOR); break;
    case emf::RGN_DIFF: clip = combineBands(clip ? *clip : everything, r, RGN_DIFF); break;
    default: return;
    }
    applyClip(pl);
}

// Rectangles of region data (a header and its rectangles), each through
// `corner` onto the target, as one region.
template <class Map>
bool regionData(const Player &pl, const Record &r, uint64_t at, uint64_t size, Map &&map, Bands *out) {
    if (size < emf::RGNDATA_HEADER_SIZE || !r.has(at + size)) return false;
    const uint64_t count = r.u32(static_cast<uint32_t>(at + emf::RGNDATA_COUNT));
    if (count > MAX_REGION_RECTS || emf::RGNDATA_HEADER_SIZE + count * 16 > size) return false;
    std::vector<RECT> rects;
    std::vector<Figure> turned;
    for (uint64_t i = 0; i < count; ++i) {
        const uint32_t o = static_cast<uint32_t>(at + emf::RGNDATA_HEADER_SIZE + i * 16);
        map(r.i32(o), r.i32(o + 4), r.i32(o + 8), r.i32(o + 12), rects, turned);
    }
    if (rects.size() > MAX_LOOSE_RECTS && !inBands(rects)) return false;
    *out = bandsOf(std::move(rects));
    if (!turned.empty()) *out = combineBands(*out, bandsOfFigures(turned, true, pl.figureLimit), RGN_OR);
    return true;
}

// A region of logical rectangles on the target.
bool logicalRegion(const Player &pl, const Record &r, uint64_t at, uint64_t size, Bands *out) {
    const bool axes = keepsAxes(pl);
    return regionData(
        pl, r, at, size,
        [&](double l, double t, double rr, double b, std::vector<RECT> &rects, std::vector<Figure> &turned) {
            if (axes) {
                rects.push_back(deviceBox(pl, l, t, rr, b));
                return;
            }
            Figure f;
            f.points = rectCorners(pl, l, t, rr, b);
            f.closed = true;
            // One way round, so the winding rule unites them.
            if (mirrored(pl)) std::reverse(f.points.begin(), f.points.end());
            turned.push_back(std::move(f));
        },
        out);
}

HRGN regionHandle(Bands bands) {
    auto rec = std::make_unique<RegionRecord>();
    rec->rects = std::move(bands);
    return handleFromValue<HRGN>(regionTable().add(std::move(rec)));
}

} // namespace

void playPoly(Player &pl, const Record &r, uint32_t type) {
    if (!r.has(emf::POLY_POINTS)) return;
    const bool small = type >= emf::POLYBEZIER16;
    std::vector<POINT> pts;
    if (!readPoints(pl, r, emf::POLY_POINTS, r.u32(emf::POLY_COUNT), small, pts) || pts.empty()) return;
    ensurePen(pl);
    const DWORD n = static_cast<DWORD>(pts.size());
    switch (type) {
    case emf::POLYGON:
    case emf::POLYGON16: Polygon(pl.dc, pts.data(), static_cast<int>(n)); break;
    case emf::POLYLINE:
    case emf::POLYLINE16: Polyline(pl.dc, pts.data(), static_cast<int>(n)); break;
    case emf::POLYBEZIER:
    case emf::POLYBEZIER16: PolyBezier(pl.dc, pts.data(), n); break;
    case emf::POLYBEZIERTO:
    case emf::POLYBEZIERTO16: PolyBezierTo(pl.dc, pts.data(), n); break;
    case emf::POLYLINETO:
    case emf::POLYLINETO16: PolylineTo(pl.dc, pts.data(), n); break;
    default: break;
    }
}

void playPolyPoly(Player &pl, const Record &r, uint32_t type) {
    if (!r.has(emf::POLYPOLY_COUNTS)) return;
    const bool small = type == emf::POLYPOLYGON16 || type == emf::POLYPOLYLINE16;
    const bool closed = type == emf::POLYPOLYGON || type == emf::POLYPOLYGON16;
    const uint64_t polys = r.u32(emf::POLYPOLY_POLYS);
    const uint64_t total = r.u32(emf::POLYPOLY_TOTAL);
    const uint64_t pointsAt = emf::POLYPOLY_COUNTS + polys * 4;
    if (polys == 0 || !r.has(pointsAt)) return;
    uint64_t sum = 0;
    for (uint64_t i = 0; i < polys; ++i) sum += r.u32(static_cast<uint32_t>(emf::POLYPOLY_COUNTS + i * 4));
    if (sum != total) return;
    std::vector<POINT> pts;
    if (!readPoints(pl, r, pointsAt, total, small, pts)) return;
    // Figures of fewer than two points draw nothing; the others still do.
    std::vector<POINT> kept;
    std::vector<INT> counts;
    size_t first = 0;
    for (uint64_t i = 0; i < polys; ++i) {
        const size_t n = r.u32(static_cast<uint32_t>(emf::POLYPOLY_COUNTS + i * 4));
        if (n >= 2) {
            kept.insert(kept.end(), pts.begin() + static_cast<std::ptrdiff_t>(first),
                        pts.begin() + static_cast<std::ptrdiff_t>(first + n));
            counts.push_back(static_cast<INT>(n));
        }
        first += n;
    }
    if (counts.empty()) return;
    ensurePen(pl);
    if (closed) {
        PolyPolygon(pl.dc, kept.data(), counts.data(), static_cast<int>(counts.size()));
    } else {
        const std::vector<DWORD> lineCounts(counts.begin(), counts.end());
        PolyPolyline(pl.dc, kept.data(), lineCounts.data(), static_cast<DWORD>(lineCounts.size()));
    }
}

void playPolyDraw(Player &pl, const Record &r, bool small) {
    if (!r.has(emf::POLY_POINTS)) return;
    const uint64_t count = r.u32(emf::POLY_COUNT);
    std::vector<POINT> pts;
    if (count == 0 || !readPoints(pl, r, emf::POLY_POINTS, count, small, pts)) return;
    const uint64_t typesAt = emf::POLY_POINTS + count * (small ? 4 : 8);
    if (!r.has(typesAt + count)) return;
    ensurePen(pl);
    PolyDraw(pl.dc, pts.data(), r.p + typesAt, static_cast<int>(count));
}

void playBox(Player &pl, const Record &r, uint32_t type) {
    const bool round = type == emf::ROUNDRECT;
    if (!r.has(round ? emf::ROUNDRECT_CORNER + 8 : emf::PARAM + 16)) return;
    ensurePen(pl);
    const double l = r.i32(emf::PARAM), t = r.i32(emf::PARAM + 4), rr = r.i32(emf::PARAM + 8),
                 b = r.i32(emf::PARAM + 12);
    const double cw = round ? r.i32(emf::ROUNDRECT_CORNER) : 0,
                 ch = round ? r.i32(emf::ROUNDRECT_CORNER + 4) : 0;
    if (keepsAxes(pl)) {
        const RECT d = deviceBox(pl, l, t, rr, b);
        switch (type) {
        case emf::RECTANGLE: Rectangle(pl.dc, d.left, d.top, d.right, d.bottom); break;
        case emf::ELLIPSE: Ellipse(pl.dc, d.left, d.top, d.right, d.bottom); break;
        default:
            RoundRect(pl.dc, d.left, d.top, d.right, d.bottom, toDevice(std::fabs(cw * pl.toDevice.m11)),
                      toDevice(std::fabs(ch * pl.toDevice.m22)));
            break;
        }
        return;
    }
    // Turned or sheared: the shape as the figure it becomes.
    if (type == emf::RECTANGLE) {
        const POINT pts[4] = {devicePoint(pl, l, t), devicePoint(pl, rr, t), devicePoint(pl, rr, b),
                              devicePoint(pl, l, b)};
        Polygon(pl.dc, pts, 4);
        return;
    }
    const double cx = (l + rr) / 2, cy = (t + b) / 2, rx = std::fabs(rr - l) / 2, ry = std::fabs(b - t) / 2;
    if (type == emf::ELLIPSE) {
        drawBezierFigure(pl, arcBeziers(pl, cx, cy, rx, ry, 0, 2 * PI), true);
        return;
    }
    // Round rectangle: four quarter arcs joined by the straight sides.
    const double ex = std::min(std::fabs(cw) / 2, rx), ey = std::min(std::fabs(ch) / 2, ry);
    const double x0 = std::min(l, rr), x1 = std::max(l, rr), y0 = std::min(t, b), y1 = std::max(t, b);
    std::vector<POINT> pts;
    const struct {
        double cx, cy, a;
    } corners[4] = {{x1 - ex, y0 + ey, -PI / 2},
                    {x0 + ex, y0 + ey, -PI},
                    {x0 + ex, y1 - ey, PI / 2},
                    {x1 - ex, y1 - ey, 0}};
    for (int i = 0; i < 4; ++i) {
        std::vector<POINT> arc =
            arcBeziers(pl, corners[i].cx, corners[i].cy, ex, ey, corners[i].a + PI / 2, -PI / 2);
        if (!pts.empty()) {
            // The straight side, as a flat Bezier piece.
            const POINT from = pts.back(), to = arc.front();
            pts.insert(pts.end(), {from, to, to});
        } else {
            pts.push_back(arc.front());
        }
        pts.insert(pts.end(), arc.begin() + 1, arc.end());
    }
    drawBezierFigure(pl, pts, true);
}

void playArc(Player &pl, const Record &r, uint32_t type) {
    if (!r.has(emf::ARC_END + 8)) return;
    ensurePen(pl);
    const double l = r.i32(emf::PARAM), t = r.i32(emf::PARAM + 4), rr = r.i32(emf::PARAM + 8),
                 b = r.i32(emf::PARAM + 12);
    const double xs = r.i32(emf::ARC_START), ys = r.i32(emf::ARC_START + 4);
    const double xe = r.i32(emf::ARC_END), ye = r.i32(emf::ARC_END + 4);
    if (keepsAxes(pl)) {
        const RECT d = deviceBox(pl, l, t, rr, b);
        const POINT s = devicePoint(pl, xs, ys), e = devicePoint(pl, xe, ye);
        // The arc runs the DC's way in logical terms; a mirrored mapping
        // turns it round on the target.
        const int direction = GetArcDirection(pl.dc);
        if (mirrored(pl))
            SetArcDirection(pl.dc, direction == AD_CLOCKWISE ? AD_COUNTERCLOCKWISE : AD_CLOCKWISE);
        switch (type) {
        case emf::ARC: Arc(pl.dc, d.left, d.top, d.right, d.bottom, s.x, s.y, e.x, e.y); break;
        case emf::ARCTO: ArcTo(pl.dc, d.left, d.top, d.right, d.bottom, s.x, s.y, e.x, e.y); break;
        case emf::PIE: Pie(pl.dc, d.left, d.top, d.right, d.bottom, s.x, s.y, e.x, e.y); break;
        default: Chord(pl.dc, d.left, d.top, d.right, d.bottom, s.x, s.y, e.x, e.y); break;
        }
        SetArcDirection(pl.dc, direction);
        return;
    }
    const double cx = (l + rr) / 2, cy = (t + b) / 2, rx = std::fabs(rr - l) / 2, ry = std::fabs(b - t) / 2;
    const double a0 = angleOn(cx, cy, rx, ry, xs, ys), a1 = angleOn(cx, cy, rx, ry, xe, ye);
    std::vector<POINT> pts = arcBeziers(pl, cx, cy, rx, ry, a0, sweepBetween(pl, a0, a1));
    switch (type) {
    case emf::ARC: PolyBezier(pl.dc, pts.data(), static_cast<DWORD>(pts.size())); break;
    case emf::ARCTO: {
        LineTo(pl.dc, pts[0].x, pts[0].y);
        PolyBezierTo(pl.dc, pts.data() + 1, static_cast<DWORD>(pts.size() - 1));
        break;
    }
    case emf::PIE: {
        const POINT centre = devicePoint(pl, cx, cy);
        drawBezierFigure(pl, pts, true, &centre);
        break;
    }
    default: drawBezierFigure(pl, pts, true); break;
    }
}

void playAngleArc(Player &pl, const Record &r) {
    if (!r.has(emf::ANGLEARC_SWEEP + 4)) return;
    const double x = r.i32(emf::PARAM), y = r.i32(emf::PARAM + 4), radius = r.u32(emf::ANGLEARC_RADIUS);
    const double start = r.f32(emf::ANGLEARC_START), sweep = r.f32(emf::ANGLEARC_SWEEP);
    if (!std::isfinite(start) || !std::isfinite(sweep) || radius > (1u << 30)) return;
    ensurePen(pl);
    // Counter-clockwise as the logical axes lie: upwards is smaller y.
    const double a0 = -start * PI / 180, s = -std::clamp(sweep, -3600.0, 3600.0) * PI / 180;
    std::vector<POINT> pts = arcBeziers(pl, x, y, radius, radius, a0, s);
    LineTo(pl.dc, pts[0].x, pts[0].y);
    PolyBezierTo(pl.dc, pts.data() + 1, static_cast<DWORD>(pts.size() - 1));
}

void playLine(Player &pl, const Record &r, bool move) {
    if (!r.has(emf::PARAM + 8)) return;
    const POINT p = devicePoint(pl, r.i32(emf::PARAM), r.i32(emf::PARAM + 4));
    if (move) {
        MoveToEx(pl.dc, p.x, p.y, nullptr);
        return;
    }
    ensurePen(pl);
    LineTo(pl.dc, p.x, p.y);
}

void playPixel(Player &pl, const Record &r) {
    if (!r.has(emf::PIXEL_COLOUR + 4)) return;
    const POINT p = devicePoint(pl, r.i32(emf::PARAM), r.i32(emf::PARAM + 4));
    SetPixel(pl.dc, p.x, p.y, r.u32(emf::PIXEL_COLOUR));
}

void playPathRecord(Player &pl, uint32_t type) {
    switch (type) {
    case emf::BEGINPATH: BeginPath(pl.dc); break;
    case emf::ENDPATH: EndPath(pl.dc); break;
    case emf::CLOSEFIGURE: CloseFigure(pl.dc); break;
    case emf::ABORTPATH: AbortPath(pl.dc); break;
    case emf::FLATTENPATH: FlattenPath(pl.dc); break;
    case emf::WIDENPATH:
        ensurePen(pl);
        WidenPath(pl.dc);
        break;
    case emf::FILLPATH: FillPath(pl.dc); break;
    case emf::STROKEPATH:
        ensurePen(pl);
        StrokePath(pl.dc);
        break;
    case emf::STROKEANDFILLPATH:
        ensurePen(pl);
        StrokeAndFillPath(pl.dc);
        break;
    default: break;
    }
}

void applyClip(Player &pl) {
    DcRecord *d = findDc(pl.dc);
    if (!d) return;
    if (!pl.state.clip) {
        d->state.clipped = pl.callerClipped;
        d->state.clip = pl.callerClip;
    } else {
        setClipBands(d->state,
                     pl.callerClipped ? combineBands(pl.callerClip, *pl.state.clip, RGN_AND) : *pl.state.clip);
    }
    // A metafile being recorded keeps the clip as it now is.
    if (isMetafileDc(*d)) emfrec::clipRegion(*d, d->state.clipped ? &d->state.clip : nullptr, RGN_COPY);
}

void clipRect(Player &pl, const Record &r, bool exclude) {
    if (!r.has(emf::PARAM + 16)) return;
    combineClip(pl,
                logicalRectBands(pl, r.i32(emf::PARAM), r.i32(emf::PARAM + 4), r.i32(emf::PARAM + 8),
                                 r.i32(emf::PARAM + 12)),
                exclude ? emf::RGN_DIFF : emf::RGN_AND);
}

void selectClipRegion(Player &pl, const Record &r) {
    if (!r.has(emf::CLIP_DATA)) return;
    const uint64_t dataSize = r.u32(emf::CLIP_DATA_SIZE);
    const uint32_t mode = r.u32(emf::CLIP_MODE);
    if (mode < emf::RGN_AND || mode > emf::RGN_COPY) return;
    if (dataSize == 0) {
        // No region: only a copy means something, the caller's clip alone.
        if (mode == emf::RGN_COPY) {
            pl.state.clip.reset();
            applyClip(pl);
        }
        return;
    }
    // Region rectangles are in pixels of the reference device.
    Bands region;
    const bool ok = regionData(
        pl, r, emf::CLIP_DATA, dataSize,
        [&](double l, double t, double rr, double b, std::vector<RECT> &rects, std::vector<Figure> &) {
            const DPoint a = fromReference(pl, l, t), c = fromReference(pl, rr, b);
            rects.push_back(RECT{toDevice(std::min(a.x, c.x)), toDevice(std::min(a.y, c.y)),
                                 toDevice(std::max(a.x, c.x)), toDevice(std::max(a.y, c.y))});
        },
        &region);
    if (ok) combineClip(pl, region, mode);
}

void selectClipPath(Player &pl, const Record &r) {
    if (!r.has(emf::PARAM + 4)) return;
    const uint32_t mode = r.u32(emf::PARAM);
    if (mode < emf::RGN_AND || mode > emf::RGN_COPY) return;
    HRGN h = PathToRegion(pl.dc);
    RegionRecord *rec = regionTable().get(value(h));
    if (!rec) return;
    const Bands region = rec->rects;
    DeleteObject(h);
    combineClip(pl, region, mode);
}

void offsetClip(Player &pl, const Record &r) {
    if (!r.has(emf::PARAM + 8) || !pl.state.clip) return;
    const double x = r.i32(emf::PARAM), y = r.i32(emf::PARAM + 4);
    const Affine &t = pl.toDevice;
    pl.state.clip =
        offsetBands(*pl.state.clip, toDevice(t.m11 * x + t.m21 * y), toDevice(t.m12 * x + t.m22 * y));
    applyClip(pl);
}

void playRegion(Player &pl, const Record &r, uint32_t type) {
    const uint32_t dataAt = type == emf::FILLRGN    ? emf::rgn::FILL_DATA
                            : type == emf::FRAMERGN ? emf::rgn::FRAME_DATA
                                                    : emf::rgn::PAINT_DATA;
    if (!r.has(dataAt)) return;
    Bands region;
    if (!logicalRegion(pl, r, dataAt, r.u32(emf::rgn::SIZE), &region)) return;
    HRGN h = regionHandle(std::move(region));
    if (!h) return;
    switch (type) {
    case emf::FILLRGN:
        if (HGDIOBJ brush = brushAt(pl, r.u32(emf::rgn::BRUSH))) FillRgn(pl.dc, h, static_cast<HBRUSH>(brush));
        break;
    case emf::FRAMERGN:
        if (HGDIOBJ brush = brushAt(pl, r.u32(emf::rgn::BRUSH)))
            FrameRgn(
                pl.dc, h, static_cast<HBRUSH>(brush),
                std::max<LONG>(1, toDevice(std::fabs(r.i32(emf::rgn::FRAME_STROKE) * pl.toDevice.m11))),
                std::max<LONG>(1, toDevice(std::fabs(r.i32(emf::rgn::FRAME_STROKE + 4) * pl.toDevice.m22))));
        break;
    case emf::INVERTRGN: InvertRgn(pl.dc, h); break;
    default: PaintRgn(pl.dc, h); break;
    }
    DeleteObject(h);
}

void fillDeviceFigure(Player &pl, const std::vector<DPoint> &corners, HGDIOBJ brush) {
    DcRecord *d = findDc(pl.dc);
    BrushRecord *b = brushTable().get(value(brush ? brush : GetCurrentObject(pl.dc, OBJ_BRUSH)));
    if (!d || !b) return;
    for (const RECT &c : bandsOfCorners(pl, corners)) fillDeviceRect(*d, c, *b);
}

} // namespace win::gdi::emfplay
