// Lines and shapes: LineTo, Rectangle, Ellipse, RoundRect, arcs, pies,
// chords, polygons, polylines, Bezier curves and PolyDraw, with the fill
// mode and miter limit they use. Between BeginPath and EndPath they add
// their outline to the DC's path instead of drawing.
#include <cmath>
#include <utility>

#include "platform/emf_format.h"
#include "platform/gdi_emf_record.h"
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
    // The corners may come in either order. Taking 1 off the far sides gives the last pixel
    // inside: 0 to 10 becomes 0 to 9.
    Box box{static_cast<double>(std::min(left, right)), static_cast<double>(std::min(top, bottom)),
            static_cast<double>(std::max(left, right)) - 1, static_cast<double>(std::max(top, bottom)) - 1};
    const PenSpec pen = penOf(s);
    if (!pen.null && pen.insideFrame && pen.width > 1) {
        // Moves the outline in by half the pen, so that the stroke stays inside the given box. A
        // pen of width 5 moves a side from 0 to 2 and the opposite one from 9 to 7.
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
    // Dividing by the radii turns the ellipse into a circle. A flat box has a radius of 0, and
    // then the plain distance is used to avoid dividing by zero.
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
    // The difference of two angles may have either sign, so whole turns are added until it runs in
    // the wanted direction. From 0 to PI / 2 the default direction turns PI / 2 into -3 * PI / 2.
    // Equal angles give a full turn, and the small tolerance makes angles that differ only by
    // rounding count as equal.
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

// forFill is true for a figure that goes to fillFigures, false for one that is stroked or added to
// a path.
Figure ellipseFigure(const Box &b, bool forFill) {
    Figure f;
    f.closed = true;
    appendEllipsePoints(f.points, (b.l + b.r) / 2, (b.t + b.b) / 2, (b.r - b.l) / 2, (b.b - b.t) / 2, forFill);
    return f;
}

// Appends a curve without its first point, which the caller must already have in the list. The
// last step has t = 1 and u = 0 and so lands exactly on p3. The points are taken by value, so a
// caller may pass out.back() although the list grows here.
void bezierPoints(std::vector<DPoint> &out, DPoint p0, DPoint p1, DPoint p2, DPoint p3) {
    const double len = std::hypot(p1.x - p0.x, p1.y - p0.y) + std::hypot(p2.x - p1.x, p2.y - p1.y) +
                       std::hypot(p3.x - p2.x, p3.y - p2.y);
    // About one piece for every two units along the control points: a length of 100 gives 50
    // pieces. The limits keep at least one piece and cap the list for huge curves.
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
    // While a path is being recorded nothing is painted, and neither pen nor brush is used here.
    if (dc.path.recording) {
        for (const Figure &f : figures) addToPath(dc, f);
        return TRUE;
    }
    // The fill goes first so that the outline lies on top of it.
    fillFigures(dc, figures);
    strokeFigures(dc, figures);
    return TRUE;
}

// Strokes a figure or adds it to the path, without filling it. PolyDraw also sends closed figures
// here, which then get an outline only.
BOOL drawOpen(DcRecord &dc, const Figure &f) {
    if (dc.path.recording) {
        addToPath(dc, f);
        return TRUE;
    }
    strokeFigures(dc, {f});
    return TRUE;
}

// arcShape uses these values as an index into its table of record types, so the two lists must
// stay in the same order.
enum class ArcKind { Arc, ArcTo, Pie, Chord };

// Common body of the four arc calls: a metafile DC is served first, then the arc is built once and
// each kind adds its own ends to it.
BOOL arcShape(HDC h, ArcKind kind, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
    DcRecord *dc = findDc(h);
    if (!dc) return FALSE;
    if (isMetafileDc(*dc)) {
        const uint32_t types[] = {emf::ARC, emf::ARCTO, emf::PIE, emf::CHORD};
        // recorded gives a result when the metafile has dealt with the call. Without one, the
        // shape goes on to be drawn below. The other drawing functions use the same pattern.
        if (auto done = emfrec::recorded(*dc, [&] {
                return emfrec::arc(*dc, types[static_cast<int>(kind)], l, t, r, b, xs, ys, xe, ye);
            }))
            return *done;
    }
    const Box box = outlineBox(dc->state, l, t, r, b);
    Figure f;
    f.points = arcPoints(dc->state, box, xs, ys, xe, ye);
    switch (kind) {
    case ArcKind::Arc: return drawOpen(*dc, f);
    case ArcKind::ArcTo: {
        // Putting the current position in front makes the straight line that leads to the start of
        // the arc.
        f.points.insert(f.points.begin(), dp(dc->state.position));
        // The arc ends on the whole dot that becomes the current position,
        // so that a path goes on from there in the same figure.
        const POINT end{static_cast<LONG>(std::lround(f.points.back().x)),
                        static_cast<LONG>(std::lround(f.points.back().y))};
        f.points.back() = dp(end);
        const BOOL ok = drawOpen(*dc, f);
        dc->state.position = end;
        return ok;
    }
    case ArcKind::Pie:
        // With the centre as first point and the figure closed, the two straight sides of the pie
        // come from the joins at either end of the arc.
        f.points.insert(f.points.begin(), DPoint{(box.l + box.r) / 2, (box.t + box.b) / 2});
        f.closed = true;
        return drawClosed(*dc, {f});
    // Closing the bare arc draws the straight line between its ends.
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
        // 0 is not a direction, so a caller can tell failure from an old value.
        return 0;
    }
    const int old = rec->state.arcDirection;
    rec->state.arcDirection = direction;
    if (isMetafileDc(*rec)) emfrec::mode(*rec, emf::SETARCDIRECTION, static_cast<uint32_t>(direction));
    return old;
}

int GetArcDirection(HDC dc) {
    DcRecord *rec = findDc(dc);
    return rec ? rec->state.arcDirection : 0;
}

BOOL LineTo(HDC dc, int x, int y) {
    DcRecord *rec = findDc(dc);
    if (!rec) return FALSE;
    // When the metafile gives the result, the position below is not touched by this function.
    if (auto r = emfrec::recorded(*rec, [&] { return emfrec::lineTo(*rec, x, y); })) return *r;
    Figure f;
    f.points = {dp(rec->state.position), DPoint{static_cast<double>(x), static_cast<double>(y)}};
    drawOpen(*rec, f);
    // Moves in a path as well as on a surface, so the next LineTo goes on from here.
    rec->state.position = POINT{x, y};
    return TRUE;
}

BOOL Rectangle(HDC dc, int left, int top, int right, int bottom) {
    DcRecord *rec = findDc(dc);
    if (!rec) return FALSE;
    if (auto r =
            emfrec::recorded(*rec, [&] { return emfrec::box(*rec, emf::RECTANGLE, left, top, right, bottom); }))
        return *r;
    return drawClosed(*rec, {rectangleFigure(outlineBox(rec->state, left, top, right, bottom))});
}

BOOL Ellipse(HDC dc, int left, int top, int right, int bottom) {
    DcRecord *rec = findDc(dc);
    if (!rec) return FALSE;
    if (auto r =
            emfrec::recorded(*rec, [&] { return emfrec::box(*rec, emf::ELLIPSE, left, top, right, bottom); }))
        return *r;
    const Box box = outlineBox(rec->state, left, top, right, bottom);
    // A path takes one outline, since whether it is filled or stroked is decided later.
    if (rec->path.recording) return drawClosed(*rec, {ellipseFigure(box, false)});
    // A large ellipse has many points: only the figures that get drawn are made.
    const BrushRecord *brush = brushOf(rec->state);
    // Does by hand what drawClosed does, in the same order, but without building the figure for a
    // null brush or a null pen.
    if (brush && brush->style != BS_NULL) fillFigures(*rec, {ellipseFigure(box, true)});
    if (!penOf(rec->state).null) strokeFigures(*rec, {ellipseFigure(box, false)});
    return TRUE;
}

BOOL RoundRect(HDC dc, int left, int top, int right, int bottom, int width, int height) {
    DcRecord *rec = findDc(dc);
    if (!rec) return FALSE;
    if (auto r = emfrec::recorded(
            *rec, [&] { return emfrec::box(*rec, emf::ROUNDRECT, left, top, right, bottom, width, height); }))
        return *r;
    const Box b = outlineBox(rec->state, left, top, right, bottom);
    // width and height are the full axes of the corner ellipse, so they are halved, and a minus
    // sign is dropped. The cap at half the box keeps opposite corners from overlapping: a width of
    // 30 in a box from 0 to 19 gives 9.5, not 15.
    const double rx = std::min(std::fabs(static_cast<double>(width)) / 2, (b.r - b.l) / 2);
    const double ry = std::min(std::fabs(static_cast<double>(height)) / 2, (b.b - b.t) / 2);
    Figure f;
    f.closed = true;
    // Four quarter turns, counter-clockwise on the page: top right, top left, bottom left, bottom
    // right. Each starts where the previous angle ended, with PI / 2 standing for -3 * PI / 2. The
    // straight sides need no points of their own, as they are the joins between the arcs.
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
    if (auto r = emfrec::recorded(
            *rec, [&] { return emfrec::poly(*rec, emf::POLYGON, points, static_cast<size_t>(count)); }))
        return *r;
    Figure f;
    // The closing side comes from this flag, so callers need not repeat the first point.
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
    if (auto r = emfrec::recorded(
            *rec, [&] { return emfrec::poly(*rec, emf::POLYLINE, points, static_cast<size_t>(count)); }))
        return *r;
    // Neither reads nor moves the current position, in contrast to PolylineTo.
    Figure f;
    for (int i = 0; i < count; ++i) f.points.push_back(dp(points[i]));
    return drawOpen(*rec, f);
}

BOOL PolyBezier(HDC dc, const POINT *points, DWORD count) {
    DcRecord *rec = findDc(dc);
    // One starting point and three more for each curve, so 4, 7, 10 and so on are valid. The upper
    // limit bounds the work of one call.
    if (!rec || !points || count < 4 || count % 3 != 1 || count > (1u << 24)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (auto r = emfrec::recorded(*rec, [&] { return emfrec::poly(*rec, emf::POLYBEZIER, points, count); }))
        return *r;
    Figure f;
    f.points.push_back(dp(points[0]));
    // Each curve starts at the exact end of the one before. With 7 points the loop runs for i = 1
    // and i = 4.
    for (DWORD i = 1; i + 2 < count; i += 3)
        bezierPoints(f.points, f.points.back(), dp(points[i]), dp(points[i + 1]), dp(points[i + 2]));
    return drawOpen(*rec, f);
}

int SetPolyFillMode(HDC dc, int mode) {
    DcRecord *rec = findDc(dc);
    if (!rec || (mode != ALTERNATE && mode != WINDING)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (isMetafileDc(*rec)) emfrec::mode(*rec, emf::SETPOLYFILLMODE, static_cast<uint32_t>(mode));
    return std::exchange(rec->state.polyFillMode, mode);
}

int GetPolyFillMode(HDC dc) {
    DcRecord *rec = findDc(dc);
    return rec ? rec->state.polyFillMode : 0;
}

BOOL SetMiterLimit(HDC dc, FLOAT limit, FLOAT *previous) {
    DcRecord *rec = findDc(dc);
    // Written as a negated comparison so that NaN, for which every comparison is false, is refused
    // too. isfinite then refuses infinity.
    if (!rec || !(limit >= 1) || !std::isfinite(limit)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (previous) *previous = static_cast<FLOAT>(rec->state.miterLimit);
    rec->state.miterLimit = limit;
    if (isMetafileDc(*rec)) emfrec::miterLimit(*rec, limit);
    return TRUE;
}

BOOL GetMiterLimit(HDC dc, FLOAT *limit) {
    DcRecord *rec = findDc(dc);
    if (!rec || !limit) return FALSE;
    *limit = static_cast<FLOAT>(rec->state.miterLimit);
    return TRUE;
}

BOOL PolyPolygon(HDC dc, const POINT *points, const INT *counts, int polygons) {
    DcRecord *rec = findDc(dc);
    if (!rec || !points || !counts || polygons <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (isMetafileDc(*rec)) {
        std::vector<DWORD> n;
        // The recorder takes unsigned counts. A negative count is passed as 0, because a plain
        // cast would make it enormous.
        for (int i = 0; i < polygons; ++i) n.push_back(counts[i] < 0 ? 0 : static_cast<DWORD>(counts[i]));
        if (auto r =
                emfrec::recorded(*rec, [&] { return emfrec::polyPoly(*rec, emf::POLYPOLYGON, points, n); }))
            return *r;
    }
    std::vector<Figure> figures;
    // The points of the polygons lie one after another in a single array, and at runs on through
    // it. Counts of 3 and 4 make the second polygon points 3 to 6.
    size_t at = 0;
    for (int i = 0; i < polygons; ++i) {
        // The figures are only collected in this loop, so a bad count returns before anything is
        // drawn.
        if (counts[i] < 2) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        Figure f;
        f.closed = true;
        for (int k = 0; k < counts[i]; ++k) f.points.push_back(dp(points[at++]));
        figures.push_back(std::move(f));
    }
    // The polygons fill together, so one inside another leaves a hole.
    return drawClosed(*rec, figures);
}

BOOL PolyPolyline(HDC dc, const POINT *points, const DWORD *counts, DWORD polylines) {
    DcRecord *rec = findDc(dc);
    if (!rec || !points || !counts || polylines == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (isMetafileDc(*rec)) {
        // Copied because polyPoly takes the counts as a vector.
        const std::vector<DWORD> n(counts, counts + polylines);
        if (auto r =
                emfrec::recorded(*rec, [&] { return emfrec::polyPoly(*rec, emf::POLYPOLYLINE, points, n); }))
            return *r;
    }
    size_t at = 0;
    for (DWORD i = 0; i < polylines; ++i) {
        if (counts[i] < 2) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        Figure f;
        for (DWORD k = 0; k < counts[i]; ++k) f.points.push_back(dp(points[at++]));
        // Drawn one by one, which gives nothing away: open lines do not fill, so they have no
        // holes to form together.
        drawOpen(*rec, f);
    }
    return TRUE;
}

BOOL PolylineTo(HDC dc, const POINT *points, DWORD count) {
    DcRecord *rec = findDc(dc);
    if (!rec || !points || count == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (auto r = emfrec::recorded(*rec, [&] { return emfrec::poly(*rec, emf::POLYLINETO, points, count); }))
        return *r;
    Figure f;
    // The current position is the first point, which is why a single given point is enough.
    f.points.push_back(dp(rec->state.position));
    for (DWORD i = 0; i < count; ++i) f.points.push_back(dp(points[i]));
    drawOpen(*rec, f);
    rec->state.position = points[count - 1];
    return TRUE;
}

BOOL PolyDraw(HDC dc, const POINT *points, const BYTE *types, int count) {
    DcRecord *rec = findDc(dc);
    if (!rec || !points || !types || count <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (auto r = emfrec::recorded(
            *rec, [&] { return emfrec::polyDraw(*rec, points, types, static_cast<size_t>(count)); }))
        return *r;
    // Checked first: a bad type draws nothing.
    for (int i = 0; i < count; ++i) {
        // The close flag may be combined with a line or curve type, so it is masked off before
        // comparing.
        const BYTE kind = types[i] & ~PT_CLOSEFIGURE;
        if (kind == PT_BEZIERTO) {
            // A curve takes three entries in a row, all of the Bezier type. Checking this here
            // lets the second pass read i + 1 and i + 2 without testing the count again.
            if (i + 2 >= count || (types[i + 1] & ~PT_CLOSEFIGURE) != PT_BEZIERTO ||
                (types[i + 2] & ~PT_CLOSEFIGURE) != PT_BEZIERTO)
                return FALSE;
            i += 2;
        } else if (kind != PT_MOVETO && kind != PT_LINETO) {
            return FALSE;
        }
    }
    std::vector<Figure> figures;
    Figure current;
    // Starts from the current position, so the list need not open with a PT_MOVETO.
    current.points.push_back(dp(rec->state.position));
    // Stores the figure if it has at least one line; a lone point, as left by two moves in a row,
    // is dropped. It leaves current empty, so a new start point must be added before the next line
    // or curve, which rely on points.back() and points[0].
    auto finish = [&] {
        if (current.points.size() >= 2) figures.push_back(current);
        current = Figure{};
    };
    POINT last = rec->state.position;
    for (int i = 0; i < count; ++i) {
        const BYTE kind = types[i] & ~PT_CLOSEFIGURE;
        if (kind == PT_MOVETO) {
            finish();
            current.points.push_back(dp(points[i]));
        } else if (kind == PT_LINETO) {
            current.points.push_back(dp(points[i]));
        } else {
            bezierPoints(current.points, current.points.back(), dp(points[i]), dp(points[i + 1]),
                         dp(points[i + 2]));
            // Steps on to the end of the curve before last and the close flag are read, so both
            // come from the third point.
            i += 2;
        }
        last = points[i];
        if (kind != PT_MOVETO && (types[i] & PT_CLOSEFIGURE)) {
            // A closed figure goes back to where it started.
            current.closed = true;
            // Copied before finish, which empties current. The point then opens the next figure,
            // so lines after a close go on from there.
            const DPoint start = current.points[0];
            finish();
            current.points.push_back(start);
            last = POINT{static_cast<LONG>(std::lround(start.x)), static_cast<LONG>(std::lround(start.y))};
        }
    }
    finish();
    // Outlines only: PolyDraw does not fill, even where a figure was closed.
    for (const Figure &f : figures) drawOpen(*rec, f);
    rec->state.position = last;
    return TRUE;
}

BOOL AngleArc(HDC dc, int x, int y, DWORD radius, FLOAT startAngle, FLOAT sweepAngle) {
    DcRecord *rec = findDc(dc);
    if (rec)
        if (auto r = emfrec::recorded(
                *rec, [&] { return emfrec::angleArc(*rec, x, y, radius, startAngle, sweepAngle); }))
            return *r;
    if (!rec || radius > 0x7FFFFFFFu || !std::isfinite(startAngle) || !std::isfinite(sweepAngle)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Counter-clockwise on the page: angles grow upwards, y downwards.
    const double a0 = -static_cast<double>(startAngle) * PI / 180;
    // The sweep is limited to ten turns either way, which bounds the number of points. With start
    // 0 and sweep 90, the arc runs from the right of the centre to its top, as a sweep of -PI / 2.
    const double sweep = -std::clamp(static_cast<double>(sweepAngle), -3600.0, 3600.0) * PI / 180;
    Figure f;
    // As the first point of the figure, the current position is joined to the start of the arc by
    // a straight line.
    f.points.push_back(dp(rec->state.position));
    appendArcPoints(f.points, x, y, radius, radius, a0, sweep);
    const DPoint end = f.points.back();
    drawOpen(*rec, f);
    // Centre plus radius can go beyond the range of LONG, so the end point is limited before it is
    // rounded and converted.
    rec->state.position = POINT{static_cast<LONG>(std::lround(std::clamp(end.x, -2e9, 2e9))),
                                static_cast<LONG>(std::lround(std::clamp(end.y, -2e9, 2e9)))};
    return TRUE;
}

BOOL PolyBezierTo(HDC dc, const POINT *points, DWORD count) {
    DcRecord *rec = findDc(dc);
    // The current position serves as the starting point, so the count is a multiple of three, not
    // one more as in PolyBezier.
    if (!rec || !points || count < 3 || count % 3 != 0 || count > (1u << 24)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (auto r = emfrec::recorded(*rec, [&] { return emfrec::poly(*rec, emf::POLYBEZIERTO, points, count); }))
        return *r;
    Figure f;
    f.points.push_back(dp(rec->state.position));
    for (DWORD i = 0; i + 2 < count; i += 3)
        bezierPoints(f.points, f.points.back(), dp(points[i]), dp(points[i + 1]), dp(points[i + 2]));
    drawOpen(*rec, f);
    // Takes the caller's last point itself, so no rounding from the curve gets into the position.
    rec->state.position = points[count - 1];
    return TRUE;
}

} // namespace win
