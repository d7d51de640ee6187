// Paths: BeginPath starts recording the outlines of lines and shapes,
// EndPath closes the recording, and StrokeAndFillPath, StrokePath or
// FillPath paint it (ALTERNATE fill) and discard it.
#include "platform/gdi_path.h"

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

namespace {

std::vector<Figure> figuresOf(const PathRecord &path) {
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

enum Paint { STROKE = 1, FILL = 2 };

BOOL paintPath(HDC h, int what) {
    DcRecord *dc = findDc(h);
    if (!dc || !dc->path.closed) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::vector<Figure> figures = figuresOf(dc->path);
    dc->path = PathRecord{};
    if (what & FILL) {
        fillFigures(*dc, figures);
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
    return TRUE;
}

BOOL EndPath(HDC dc) {
    DcRecord *rec = findDc(dc);
    if (!rec || !rec->path.recording) return FALSE;
    rec->path.recording = false;
    rec->path.closed = true;
    return TRUE;
}

BOOL AbortPath(HDC dc) {
    DcRecord *rec = findDc(dc);
    if (!rec) return FALSE;
    rec->path = PathRecord{};
    return TRUE;
}

BOOL CloseFigure(HDC dc) {
    DcRecord *rec = findDc(dc);
    if (!rec || !rec->path.recording) return FALSE;
    auto &pts = rec->path.points;
    if (pts.empty() || pts.back().kind == PathPoint::Close) return FALSE;
    // Back to the start of the figure.
    size_t i = pts.size();
    while (i > 0 && pts[i - 1].kind != PathPoint::Move) --i;
    const PathPoint start = i > 0 ? pts[i - 1] : pts.front();
    pts.push_back(PathPoint{PathPoint::Close, start.x, start.y});
    return TRUE;
}

BOOL StrokeAndFillPath(HDC dc) { return paintPath(dc, STROKE | FILL); }
BOOL StrokePath(HDC dc) { return paintPath(dc, STROKE); }
BOOL FillPath(HDC dc) { return paintPath(dc, FILL); }

} // namespace win
