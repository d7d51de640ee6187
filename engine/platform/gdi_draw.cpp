// Lines and shapes: LineTo, Rectangle, Ellipse, RoundRect, arcs, pies,
// chords, polygons, polylines and Bezier curves. Between BeginPath and
// EndPath they add their outline to the DC's path instead of drawing.
#include <cmath>

#include "platform/gdi_path.h"
#include "platform/gdi_raster.h"

namespace win::gdi {

namespace {

constexpr double PI = 3.14159265358979323846;

// The outline box of a shape given GDI's way (right and bottom excluded),
// in pixel centres; wide inside-frame pens move inwards.
struct Box {
    double l, t, r, b;
};
Box outlineBox(const DcState &s, int left, int top, int right, int bottom) {
    Box box{static_cast<double>(std::min(left, right)), static_cast<double>(std::min(top, bottom)),
            static_cast<double>(std::max(left, right)) - 1, static_cast<double>(std::max(top, bottom)) - 1};
    const PenSpec pen = penOf(s);
    if (!pen.null && pen.insideFrame && pen.width > 1) {
        const double inset = (pen.width - 1) / 2;
        box.l += inset;
        box.t += inset;
        box.r -= inset;
        box.b -= inset;
    }
    return box;
}

Figure rectangleFigure(const Box &b) {
    Figure f;
    f.closed = true;
    f.points = {{b.l, b.t}, {b.r, b.t}, {b.r, b.b}, {b.l, b.b}};
    return f;
}

// The angle of a point seen from the centre of the ellipse, in the
// ellipse's own (circle) terms.
double angleOf(double cx, double cy, double rx, double ry, double x, double y) {
    const double ux = rx > 0 ? (x - cx) / rx : x - cx;
    const double uy = ry > 0 ? (y - cy) / ry : y - cy;
    return std::atan2(uy, ux);
}

// Arc points from the radial through the start point to the one through the
// end point, in the DC's arc direction (counter-clockwise on the page by
// default: decreasing angles with y growing downwards).
std::vector<DPoint> arcPoints(const DcState &s, const Box &b, int xs, int ys, int xe, int ye) {
    const double cx = (b.l + b.r) / 2, cy = (b.t + b.b) / 2;
    const double rx = (b.r - b.l) / 2, ry = (b.b - b.t) / 2;
    const double a0 = angleOf(cx, cy, rx, ry, xs, ys);
    const double a1 = angleOf(cx, cy, rx, ry, xe, ye);
    double sweep;
    if (s.arcDirection == AD_CLOCKWISE) {
        sweep = a1 - a0;
        while (sweep <= 1e-12) sweep += 2 * PI;
    } else {
        sweep = a1 - a0;
        while (sweep >= -1e-12) sweep -= 2 * PI;
    }
    std::vector<DPoint> pts;
    appendArcPoints(pts, cx, cy, rx, ry, a0, sweep);
    return pts;
}

Figure ellipseFigure(const Box &b, bool forFill) {
    Figure f;
    f.closed = true;
    appendEllipsePoints(f.points, (b.l + b.r) / 2, (b.t + b.b) / 2, (b.r - b.l) / 2, (b.b - b.t) / 2, forFill);
    return f;
}

void bezierPoints(std::vector<DPoint> &out, DPoint p0, DPoint p1, DPoint p2, DPoint p3) {
    const double len = std::hypot(p1.x - p0.x, p1.y - p0.y) + std::hypot(p2.x - p1.x, p2.y - p1.y) +
                       std::hypot(p3.x - p2.x, p3.y - p2.y);
    const int n = std::clamp(static_cast<int>(std::ceil(len / 2)), 1, 4096);
    for (int i = 1; i <= n; ++i) {
        const double t = static_cast<double>(i) / n, u = 1 - t;
        out.push_back(
            DPoint{u * u * u * p0.x + 3 * u * u * t * p1.x + 3 * u * t * t * p2.x + t * t * t * p3.x,
                   u * u * u * p0.y + 3 * u * u * t * p1.y + 3 * u * t * t * p2.y + t * t * t * p3.y});
    }
}

DPoint dp(const POINT &p) { return DPoint{static_cast<double>(p.x), static_cast<double>(p.y)}; }

// A closed shape: into the path, or filled and outlined.
BOOL drawClosed(DcRecord &dc, const std::vector<Figure> &figures) {
    if (dc.path.recording) {
        for (const Figure &f : figures) addToPath(dc, f);
        return TRUE;
    }
    fillFigures(dc, figures);
    strokeFigures(dc, figures);
    return TRUE;
}

BOOL drawOpen(DcRecord &dc, const Figure &f) {
    if (dc.path.recording) {
        addToPath(dc, f);
        return TRUE;
    }
    strokeFigures(dc, {f});
    return TRUE;
}

enum class ArcKind { Arc, ArcTo, Pie, Chord };

BOOL arcShape(HDC h, ArcKind kind, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
    DcRecord *dc = findDc(h);
    if (!dc) return FALSE;
    const Box box = outlineBox(dc->state, l, t, r, b);
    Figure f;
    f.points = arcPoints(dc->state, box, xs, ys, xe, ye);
    switch (kind) {
    case ArcKind::Arc: return drawOpen(*dc, f);
    case ArcKind::ArcTo: {
        f.points.insert(f.points.begin(), DPoint{static_cast<double>(dc->state.position.x),
                                                 static_cast<double>(dc->state.position.y)});
        const DPoint end = f.points.back();
        const BOOL ok = drawOpen(*dc, f);
        dc->state.position =
            POINT{static_cast<LONG>(std::lround(end.x)), static_cast<LONG>(std::lround(end.y))};
        return ok;
    }
    case ArcKind::Pie:
        f.points.insert(f.points.begin(), DPoint{(box.l + box.r) / 2, (box.t + box.b) / 2});
        f.closed = true;
        return drawClosed(*dc, {f});
    case ArcKind::Chord: f.closed = true; return drawClosed(*dc, {f});
    }
    return FALSE;
}

} // namespace

} // namespace win::gdi

namespace win {

using namespace gdi;

int SetArcDirection(HDC dc, int direction) {
    DcRecord *rec = findDc(dc);
    if (!rec || (direction != AD_COUNTERCLOCKWISE && direction != AD_CLOCKWISE)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const int old = rec->state.arcDirection;
    rec->state.arcDirection = direction;
    return old;
}

int GetArcDirection(HDC dc) {
    DcRecord *rec = findDc(dc);
    return rec ? rec->state.arcDirection : 0;
}

BOOL LineTo(HDC dc, int x, int y) {
    DcRecord *rec = findDc(dc);
    if (!rec) return FALSE;
    Figure f;
    f.points = {dp(rec->state.position), DPoint{static_cast<double>(x), static_cast<double>(y)}};
    drawOpen(*rec, f);
    rec->state.position = POINT{x, y};
    return TRUE;
}

BOOL Rectangle(HDC dc, int left, int top, int right, int bottom) {
    DcRecord *rec = findDc(dc);
    if (!rec) return FALSE;
    return drawClosed(*rec, {rectangleFigure(outlineBox(rec->state, left, top, right, bottom))});
}

BOOL Ellipse(HDC dc, int left, int top, int right, int bottom) {
    DcRecord *rec = findDc(dc);
    if (!rec) return FALSE;
    const Box box = outlineBox(rec->state, left, top, right, bottom);
    if (rec->path.recording) return drawClosed(*rec, {ellipseFigure(box, false)});
    fillFigures(*rec, {ellipseFigure(box, true)});
    strokeFigures(*rec, {ellipseFigure(box, false)});
    return TRUE;
}

BOOL RoundRect(HDC dc, int left, int top, int right, int bottom, int width, int height) {
    DcRecord *rec = findDc(dc);
    if (!rec) return FALSE;
    const Box b = outlineBox(rec->state, left, top, right, bottom);
    const double rx = std::min(std::fabs(static_cast<double>(width)) / 2, (b.r - b.l) / 2);
    const double ry = std::min(std::fabs(static_cast<double>(height)) / 2, (b.b - b.t) / 2);
    Figure f;
    f.closed = true;
    appendArcPoints(f.points, b.r - rx, b.t + ry, rx, ry, 0, -PI / 2);
    appendArcPoints(f.points, b.l + rx, b.t + ry, rx, ry, -PI / 2, -PI / 2);
    appendArcPoints(f.points, b.l + rx, b.b - ry, rx, ry, -PI, -PI / 2);
    appendArcPoints(f.points, b.r - rx, b.b - ry, rx, ry, PI / 2, -PI / 2);
    return drawClosed(*rec, {f});
}

BOOL Arc(HDC dc, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
    return arcShape(dc, ArcKind::Arc, l, t, r, b, xs, ys, xe, ye);
}
BOOL ArcTo(HDC dc, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
    return arcShape(dc, ArcKind::ArcTo, l, t, r, b, xs, ys, xe, ye);
}
BOOL Pie(HDC dc, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
    return arcShape(dc, ArcKind::Pie, l, t, r, b, xs, ys, xe, ye);
}
BOOL Chord(HDC dc, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
    return arcShape(dc, ArcKind::Chord, l, t, r, b, xs, ys, xe, ye);
}

BOOL Polygon(HDC dc, const POINT *points, int count) {
    DcRecord *rec = findDc(dc);
    if (!rec || !points || count < 2) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Figure f;
    f.closed = true;
    for (int i = 0; i < count; ++i) f.points.push_back(dp(points[i]));
    return drawClosed(*rec, {f});
}

BOOL Polyline(HDC dc, const POINT *points, int count) {
    DcRecord *rec = findDc(dc);
    if (!rec || !points || count < 2) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Figure f;
    for (int i = 0; i < count; ++i) f.points.push_back(dp(points[i]));
    return drawOpen(*rec, f);
}

BOOL PolyBezier(HDC dc, const POINT *points, DWORD count) {
    DcRecord *rec = findDc(dc);
    if (!rec || !points || count < 4 || count % 3 != 1 || count > (1u << 24)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Figure f;
    f.points.push_back(dp(points[0]));
    for (DWORD i = 1; i + 2 < count; i += 3)
        bezierPoints(f.points, f.points.back(), dp(points[i]), dp(points[i + 1]), dp(points[i + 2]));
    return drawOpen(*rec, f);
}

BOOL PolyBezierTo(HDC dc, const POINT *points, DWORD count) {
    DcRecord *rec = findDc(dc);
    if (!rec || !points || count < 3 || count % 3 != 0 || count > (1u << 24)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Figure f;
    f.points.push_back(dp(rec->state.position));
    for (DWORD i = 0; i + 2 < count; i += 3)
        bezierPoints(f.points, f.points.back(), dp(points[i]), dp(points[i + 1]), dp(points[i + 2]));
    drawOpen(*rec, f);
    rec->state.position = points[count - 1];
    return TRUE;
}

} // namespace win
