// Paths: BeginPath starts recording the outlines of lines and shapes,
// EndPath closes the recording, and StrokeAndFillPath, StrokePath or
// FillPath paint it (by the DC's fill mode) and discard it. WidenPath turns
// it into the outline of the pen's stroke.
#include "platform/gdi_path.h"

#include <cmath>

#include "platform/emf_format.h"
#include "platform/gdi_emf_record.h"

namespace win::gdi {

void addToPath(DcRecord &dc, const Figure &f) {
    if (f.points.empty()) return;
    auto &pts = dc.path.points;
    const bool continues = !f.closed && !pts.empty() && pts.back().kind != PathPoint::Close &&
                           pts.back().x == f.points[0].x && pts.back().y == f.points[0].y;
    if (!continues) pts.push_back(PathPoint{PathPoint::Move, f.points[0].x, f.points[0].y});
    for (size_t i = 1; i < f.points.size(); ++i)
        pts.push_back(PathPoint{PathPoint::Line, f.points[i].x, f.points[i].y});
    if (f.closed) pts.push_back(PathPoint{PathPoint::Close, f.points[0].x, f.points[0].y});
}

std::vector<Figure> pathFigures(const PathRecord &path) {
    std::vector<Figure> out;
    for (const PathPoint &p : path.points) {
        if (p.kind == PathPoint::Move || out.empty()) out.emplace_back();
        if (p.kind == PathPoint::Close) {
            out.back().closed = true;
            continue;
        }
        out.back().points.push_back(DPoint{p.x, p.y});
    }
    return out;
}

namespace {

constexpr double PI = 3.14159265358979323846;

double cross(DPoint a, DPoint b) { return a.x * b.y - a.y * b.x; }

// Closed figures turn the same way, so that the winding rule unites them.
void addPiece(std::vector<Figure> &out, std::vector<DPoint> pts) {
    if (pts.size() < 3) return;
    double area = 0;
    for (size_t i = 0; i < pts.size(); ++i) area += cross(pts[i], pts[(i + 1) % pts.size()]);
    if (area < 0) std::reverse(pts.begin(), pts.end());
    out.push_back(Figure{std::move(pts), true});
}

void addDisc(std::vector<Figure> &out, DPoint c, double r) {
    const int n = std::clamp(static_cast<int>(std::ceil(2 * PI * r / 1.5)), 8, 256);
    std::vector<DPoint> pts;
    for (int i = 0; i < n; ++i)
        pts.push_back(DPoint{c.x + r * std::cos(2 * PI * i / n), c.y + r * std::sin(2 * PI * i / n)});
    addPiece(out, std::move(pts));
}

DPoint unit(DPoint a, DPoint b) {
    const double len = std::hypot(b.x - a.x, b.y - a.y);
    return DPoint{(b.x - a.x) / len, (b.y - a.y) / len};
}

// The join at v between a segment arriving along d1 and one leaving along d2.
void addJoin(std::vector<Figure> &out, DPoint v, DPoint d1, DPoint d2, double h, int join, double miterLimit) {
    const double turn = cross(d1, d2);
    if (std::fabs(turn) < 1e-9 && d1.x * d2.x + d1.y * d2.y > 0) return; // straight on
    if (join == PS_JOIN_ROUND) {
        addDisc(out, v, h);
        return;
    }
    // The outer side of the turn.
    const double s = turn > 0 ? -1 : 1;
    const DPoint n1{-d1.y * s, d1.x * s}, n2{-d2.y * s, d2.x * s};
    const DPoint a{v.x + n1.x * h, v.y + n1.y * h}, b{v.x + n2.x * h, v.y + n2.y * h};
    const DPoint u{n1.x + n2.x, n1.y + n2.y};
    const double u2 = u.x * u.x + u.y * u.y;
    // Miter length over pen width is 2 / |n1 + n2|.
    if (join == PS_JOIN_MITER && u2 > 1e-12 && 2 / std::sqrt(u2) <= miterLimit) {
        const DPoint m{v.x + u.x * 2 * h / u2, v.y + u.y * 2 * h / u2};
        addPiece(out, {v, a, m, b});
        return;
    }
    addPiece(out, {v, a, b});
}

void addCap(std::vector<Figure> &out, DPoint end, DPoint d, double h, int cap) {
    if (cap == PS_ENDCAP_ROUND) {
        addDisc(out, end, h);
    } else if (cap == PS_ENDCAP_SQUARE) {
        const DPoint n{-d.y * h, d.x * h}, e{end.x + d.x * h, end.y + d.y * h};
        addPiece(out, {{end.x + n.x, end.y + n.y},
                       {e.x + n.x, e.y + n.y},
                       {e.x - n.x, e.y - n.y},
                       {end.x - n.x, end.y - n.y}});
    }
}

} // namespace

std::vector<Figure> widenFigures(const std::vector<Figure> &figures, double width, int cap, int join,
                                 double miterLimit) {
    std::vector<Figure> out;
    const double h = std::max(width, 1.0) / 2;
    for (const Figure &f : figures) {
        // Points that repeat add nothing to the outline.
        std::vector<DPoint> p;
        for (const DPoint &q : f.points)
            if (p.empty() || q.x != p.back().x || q.y != p.back().y) p.push_back(q);
        if (f.closed && p.size() > 1 && p.front().x == p.back().x && p.front().y == p.back().y) p.pop_back();
        if (p.size() == 1) {
            if (cap == PS_ENDCAP_ROUND) addDisc(out, p[0], h);
            continue;
        }
        const size_t n = p.size();
        const size_t segments = f.closed ? n : n - 1;
        for (size_t i = 0; i < segments; ++i) {
            const DPoint a = p[i], b = p[(i + 1) % n];
            const DPoint d = unit(a, b);
            const DPoint nv{-d.y * h, d.x * h};
            addPiece(out, {{a.x + nv.x, a.y + nv.y},
                           {b.x + nv.x, b.y + nv.y},
                           {b.x - nv.x, b.y - nv.y},
                           {a.x - nv.x, a.y - nv.y}});
        }
        for (size_t i = f.closed ? 0 : 1; i < (f.closed ? n : n - 1); ++i) {
            const DPoint v = p[i], before = p[(i + n - 1) % n], after = p[(i + 1) % n];
            addJoin(out, v, unit(before, v), unit(v, after), h, join, miterLimit);
        }
        if (!f.closed) {
            addCap(out, p[0], unit(p[1], p[0]), h, cap);
            addCap(out, p[n - 1], unit(p[n - 2], p[n - 1]), h, cap);
        }
    }
    return out;
}

namespace {

enum Paint { STROKE = 1, FILL = 2 };

BOOL paintPath(HDC h, int what) {
    DcRecord *dc = findDc(h);
    if (!dc || !dc->path.closed) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (isMetafileDc(*dc)) {
        const uint32_t type = what == (STROKE | FILL) ? emf::STROKEANDFILLPATH
                              : what == STROKE        ? emf::STROKEPATH
                                                      : emf::FILLPATH;
        return emfrec::paintPath(*dc, type);
    }
    std::vector<Figure> figures = pathFigures(dc->path);
    const bool winding = dc->path.winding || dc->state.polyFillMode == WINDING;
    dc->path = PathRecord{};
    if (what & FILL) {
        fillFiguresByRule(*dc, figures, winding);
        // Filling closes every figure, and so does the outline drawn with it.
        for (Figure &f : figures) f.closed = true;
    }
    if (what & STROKE) strokeFigures(*dc, figures);
    return TRUE;
}

} // namespace

} // namespace win::gdi

namespace win {

using namespace gdi;

BOOL BeginPath(HDC dc) {
    DcRecord *rec = findDc(dc);
    if (!rec) return FALSE;
    rec->path = PathRecord{};
    rec->path.recording = true;
    if (isMetafileDc(*rec)) emfrec::bare(*rec, emf::BEGINPATH);
    return TRUE;
}

BOOL EndPath(HDC dc) {
    DcRecord *rec = findDc(dc);
    if (!rec || !rec->path.recording) return FALSE;
    rec->path.recording = false;
    rec->path.closed = true;
    if (isMetafileDc(*rec)) emfrec::bare(*rec, emf::ENDPATH);
    return TRUE;
}

BOOL AbortPath(HDC dc) {
    DcRecord *rec = findDc(dc);
    if (!rec) return FALSE;
    if (isMetafileDc(*rec)) emfrec::bare(*rec, emf::ABORTPATH);
    rec->path = PathRecord{};
    return TRUE;
}

BOOL CloseFigure(HDC dc) {
    DcRecord *rec = findDc(dc);
    if (!rec || !rec->path.recording) return FALSE;
    auto &pts = rec->path.points;
    if (pts.empty() || pts.back().kind == PathPoint::Close) return FALSE;
    if (isMetafileDc(*rec)) emfrec::bare(*rec, emf::CLOSEFIGURE);
    // Back to the start of the figure.
    size_t i = pts.size();
    while (i > 0 && pts[i - 1].kind != PathPoint::Move) --i;
    const PathPoint start = i > 0 ? pts[i - 1] : pts.front();
    pts.push_back(PathPoint{PathPoint::Close, start.x, start.y});
    return TRUE;
}

BOOL WidenPath(HDC dc) {
    DcRecord *rec = findDc(dc);
    if (!rec || !rec->path.closed) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (isMetafileDc(*rec)) emfrec::bare(*rec, emf::WIDENPATH);
    const PenSpec pen = penOf(rec->state);
    const std::vector<Figure> outline = widenFigures(pathFigures(rec->path), pen.cosmetic ? 1 : pen.width,
                                                     pen.cap, pen.join, rec->state.miterLimit);
    PathRecord widened;
    widened.closed = true;
    widened.winding = true;
    for (const Figure &f : outline) {
        widened.points.push_back(PathPoint{PathPoint::Move, f.points[0].x, f.points[0].y});
        for (size_t i = 1; i < f.points.size(); ++i)
            widened.points.push_back(PathPoint{PathPoint::Line, f.points[i].x, f.points[i].y});
        widened.points.push_back(PathPoint{PathPoint::Close, f.points[0].x, f.points[0].y});
    }
    rec->path = std::move(widened);
    return TRUE;
}

BOOL FlattenPath(HDC dc) {
    // Paths hold lines only: curves are flattened as they are added.
    DcRecord *rec = findDc(dc);
    if (!rec || !rec->path.closed) return FALSE;
    if (isMetafileDc(*rec)) emfrec::bare(*rec, emf::FLATTENPATH);
    return TRUE;
}

BOOL StrokeAndFillPath(HDC dc) { return paintPath(dc, STROKE | FILL); }
BOOL StrokePath(HDC dc) { return paintPath(dc, STROKE); }
BOOL FillPath(HDC dc) { return paintPath(dc, FILL); }

} // namespace win
