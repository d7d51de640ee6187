// Paths: BeginPath starts recording the outlines of lines and shapes,
// EndPath closes the recording, and StrokeAndFillPath, StrokePath or
// FillPath paint it (by the DC's fill mode) and discard it. WidenPath turns
// it into the outline of the pen's stroke: the pieces the pen paints along
// each figure, thinned first so that their number follows the figure's
// shape, not how finely its curves were flattened; pieces that would
// overlap more than their fill can afford are united into pixel rows of
// the part of the DC that can take paint.
#include "platform/gdi_path.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>

#include "platform/emf_format.h"
#include "platform/gdi_emf_record.h"
#include "platform/gdi_region.h"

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
// Points closer than this to the line between the points kept around them
// are left out before a figure is widened: its outline moves by no more.
constexpr double WIDEN_TOLERANCE = 0.25;
// Figures are thinned in runs of at most this many points, so that no
// figure costs more than its points times it.
constexpr size_t WIDEN_RUN_POINTS = 256;
// Pieces whose rows on the paintable part of the DC add up to more than
// this are united into rows of pixels there: filled as they are, the
// overlapping pieces of a wide pen would cost their count times theirs.
constexpr int64_t WIDEN_PIECE_ROWS_MAX = int64_t{1} << 20;

double cross(DPoint a, DPoint b) { return a.x * b.y - a.y * b.x; }

// What a pen paints along a figure, in pieces: convex polygons (the
// segments, mitred and bevelled joins, square caps) and discs (round joins
// and caps).
// An edge of a polygon piece, top end first; a level one has no slope.
struct PieceEdge {
    double top, bottom, x, slope; // x at the top, and its change a row down
    bool level;
};

struct Piece {
    int count = 0; // corners of the polygon; 0 for a disc
    DPoint corners[4];
    PieceEdge edges[4];
    DPoint centre;
    double radius = 0;
    double top = 0, bottom = 0, left = 0, right = 0; // the box around it
};

void addPolygon(std::vector<Piece> &out, std::initializer_list<DPoint> pts) {
    Piece p;
    p.top = p.bottom = pts.begin()->y;
    p.left = p.right = pts.begin()->x;
    for (const DPoint &q : pts) {
        p.top = std::min(p.top, q.y);
        p.bottom = std::max(p.bottom, q.y);
        p.left = std::min(p.left, q.x);
        p.right = std::max(p.right, q.x);
        p.corners[p.count++] = q;
    }
    for (int i = 0; i < p.count; ++i) {
        DPoint a = p.corners[i], b = p.corners[(i + 1) % p.count];
        if (b.y < a.y) std::swap(a, b);
        const bool level = a.y == b.y;
        p.edges[i] = PieceEdge{a.y, b.y, level ? std::min(a.x, b.x) : a.x,
                               level ? std::fabs(b.x - a.x) : (b.x - a.x) / (b.y - a.y), level};
    }
    out.push_back(p);
}

void addDisc(std::vector<Piece> &out, DPoint c, double r) {
    Piece p;
    p.centre = c;
    p.radius = r;
    p.top = c.y - r;
    p.bottom = c.y + r;
    p.left = c.x - r;
    p.right = c.x + r;
    out.push_back(p);
}

DPoint unit(DPoint a, DPoint b) {
    const double len = std::hypot(b.x - a.x, b.y - a.y);
    return DPoint{(b.x - a.x) / len, (b.y - a.y) / len};
}

// The join at v between a segment arriving along d1 and one leaving along d2.
void addJoin(std::vector<Piece> &out, DPoint v, DPoint d1, DPoint d2, double h, int join, double miterLimit) {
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
        addPolygon(out, {v, a, m, b});
        return;
    }
    addPolygon(out, {v, a, b});
}

void addCap(std::vector<Piece> &out, DPoint end, DPoint d, double h, int cap) {
    if (cap == PS_ENDCAP_ROUND) {
        addDisc(out, end, h);
    } else if (cap == PS_ENDCAP_SQUARE) {
        const DPoint n{-d.y * h, d.x * h}, e{end.x + d.x * h, end.y + d.y * h};
        addPolygon(out, {{end.x + n.x, end.y + n.y},
                         {e.x + n.x, e.y + n.y},
                         {e.x - n.x, e.y - n.y},
                         {end.x - n.x, end.y - n.y}});
    }
}

double distanceToLine(DPoint p, DPoint a, DPoint b) {
    const double dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
    if (len == 0) return std::hypot(p.x - a.x, p.y - a.y);
    return std::fabs(dx * (p.y - a.y) - dy * (p.x - a.x)) / len;
}

// Marks the points of p[first..last] that keep the line within the
// tolerance (Douglas-Peucker, without recursion).
void markKept(const std::vector<DPoint> &p, size_t first, size_t last, std::vector<char> &kept) {
    std::vector<std::pair<size_t, size_t>> runs{{first, last}};
    while (!runs.empty()) {
        const auto [a, b] = runs.back();
        runs.pop_back();
        double farthest = 0;
        size_t at = a;
        for (size_t i = a + 1; i < b; ++i)
            if (const double d = distanceToLine(p[i], p[a], p[b]); d > farthest) farthest = d, at = i;
        if (farthest <= WIDEN_TOLERANCE) continue;
        kept[at] = 1;
        runs.push_back({a, at});
        runs.push_back({at, b});
    }
}

// How far the line turns at p[i], in radians.
double turnAt(const std::vector<DPoint> &p, size_t i) {
    const DPoint a{p[i].x - p[i - 1].x, p[i].y - p[i - 1].y}, b{p[i + 1].x - p[i].x, p[i + 1].y - p[i].y};
    return std::fabs(std::atan2(cross(a, b), a.x * b.x + a.y * b.y));
}

// A point of a thinned figure, and whether the pen's own join belongs there
// (else the line bends smoothly there and a round join stands for the
// finer line's many small ones).
struct Kept {
    DPoint at;
    bool corner;
};

// The figure's points without repeats and without those that lie within the
// tolerance of the line through the points kept around them. Points where
// the line turns by more than `turnMax` are corners, kept with the pen's
// join: a corner of the pen (mitred or bevelled) at a smaller turn reaches
// no further than the tolerance beyond a round one, so elsewhere a kept
// point is joined round. Around a corner, the points left out turn the line
// by at most half of `turnMax` in all on either side, so that the corner
// turns as far as on the finer line. A round join reaches only points within
// the pen's reach of the line, which the pen covers anyway, except beside a
// flat or square end: within `endReach` of an open figure's ends every kept
// point is a corner, the points left out between two kept ones turning the
// line by at most half of `turnMax` in all.
std::vector<Kept> thinned(const Figure &f, double turnMax, double endReach) {
    std::vector<DPoint> p;
    for (const DPoint &q : f.points)
        if (p.empty() || q.x != p.back().x || q.y != p.back().y) p.push_back(q);
    if (f.closed && p.size() > 1 && p.front().x == p.back().x && p.front().y == p.back().y) p.pop_back();
    const size_t n = p.size();
    std::vector<char> kept(n, n < 3), corner(n, 1);
    std::vector<double> turn(n, 0);
    for (size_t i = 1; i + 1 < n; ++i) turn[i] = turnAt(p, i);
    auto nearEnd = [&](const DPoint &q) {
        return !f.closed && (std::hypot(q.x - p.front().x, q.y - p.front().y) <= endReach ||
                             std::hypot(q.x - p.back().x, q.y - p.back().y) <= endReach);
    };
    // The first point from a corner, stepping by `step`, beyond which the
    // points left out would turn the line by more than half of turnMax.
    auto keepBeside = [&](size_t c, ptrdiff_t step) {
        double turned = 0;
        for (ptrdiff_t j = static_cast<ptrdiff_t>(c) + step; j > 0 && j + 1 < static_cast<ptrdiff_t>(n);
             j += step) {
            turned += turn[j];
            if (turned > turnMax / 2 || turn[j] > turnMax) {
                kept[j] = 1;
                return;
            }
        }
    };
    double turned = 0;
    size_t last = 0;
    for (size_t i = 1; i + 1 < n; ++i) {
        const bool sharp = turn[i] > turnMax, nearAnEnd = nearEnd(p[i]);
        corner[i] = sharp || nearAnEnd;
        turned = nearAnEnd ? turned + turn[i] : 0;
        if (sharp) {
            kept[i] = 1;
            keepBeside(i, -1);
            keepBeside(i, 1);
        }
        if (turned > turnMax / 2) kept[i] = 1, turned = 0;
        if (kept[i] || i - last >= WIDEN_RUN_POINTS) kept[i] = 1, last = i;
    }
    if (n >= 3) {
        kept[0] = kept[n - 1] = 1;
        for (size_t a = 0, b = 1; b < n; ++b)
            if (kept[b]) markKept(p, a, b, kept), a = b;
    }
    std::vector<Kept> out;
    for (size_t i = 0; i < n; ++i)
        if (kept[i]) out.push_back(Kept{p[i], corner[i] != 0});
    return out;
}

// Whether a piece reaches the box.
bool meets(const Piece &p, const RECT &box) {
    return p.right >= box.left && p.left <= box.right && p.bottom >= box.top && p.top <= box.bottom;
}

// The pieces of the widened figures; with `reach`, only those that meet it.
std::vector<Piece> widenedPieces(const std::vector<Figure> &figures, double h, int cap, int join,
                                 double miterLimit, const RECT *reach) {
    std::vector<Piece> out;
    size_t before = 0;
    auto keepIfReached = [&] {
        if (reach && out.size() > before && !meets(out.back(), *reach)) out.pop_back();
        before = out.size();
    };
    // A corner of the pen reaches h (1 / cos(a / 2) - 1), about h a^2 / 8,
    // beyond a round one at a turn of a.
    const double turnMax = join == PS_JOIN_ROUND ? PI : std::sqrt(8 * WIDEN_TOLERANCE / h);
    const double endReach = cap == PS_ENDCAP_ROUND ? -1 : 2 * h;
    for (const Figure &f : figures) {
        const std::vector<Kept> k = thinned(f, turnMax, endReach);
        if (k.empty()) continue;
        if (k.size() == 1) {
            if (cap == PS_ENDCAP_ROUND) addDisc(out, k[0].at, h);
            keepIfReached();
            continue;
        }
        const size_t n = k.size();
        const size_t segments = f.closed ? n : n - 1;
        for (size_t i = 0; i < segments; ++i) {
            const DPoint a = k[i].at, b = k[(i + 1) % n].at;
            const DPoint d = unit(a, b);
            const DPoint nv{-d.y * h, d.x * h};
            addPolygon(out, {{a.x + nv.x, a.y + nv.y},
                             {b.x + nv.x, b.y + nv.y},
                             {b.x - nv.x, b.y - nv.y},
                             {a.x - nv.x, a.y - nv.y}});
            keepIfReached();
        }
        for (size_t i = f.closed ? 0 : 1; i < (f.closed ? n : n - 1); ++i) {
            const DPoint v = k[i].at, from = k[(i + n - 1) % n].at, to = k[(i + 1) % n].at;
            addJoin(out, v, unit(from, v), unit(v, to), h, k[i].corner ? join : PS_JOIN_ROUND, miterLimit);
            keepIfReached();
        }
        if (!f.closed) {
            addCap(out, k[0].at, unit(k[1].at, k[0].at), h, cap);
            keepIfReached();
            addCap(out, k[n - 1].at, unit(k[n - 2].at, k[n - 1].at), h, cap);
            keepIfReached();
        }
    }
    return out;
}

// Closed figures turn the same way, so that the winding rule unites them.
void addFigure(std::vector<Figure> &out, std::vector<DPoint> pts) {
    double area = 0;
    for (size_t i = 0; i < pts.size(); ++i) area += cross(pts[i], pts[(i + 1) % pts.size()]);
    if (area < 0) std::reverse(pts.begin(), pts.end());
    out.push_back(Figure{std::move(pts), true});
}

std::vector<Figure> piecesAsFigures(const std::vector<Piece> &pieces) {
    std::vector<Figure> out;
    for (const Piece &p : pieces) {
        if (p.count > 0) {
            addFigure(out, std::vector<DPoint>(p.corners, p.corners + p.count));
            continue;
        }
        const int n = std::clamp(static_cast<int>(std::ceil(2 * PI * p.radius / 1.5)), 8, 256);
        std::vector<DPoint> pts;
        for (int i = 0; i < n; ++i)
            pts.push_back(DPoint{p.centre.x + p.radius * std::cos(2 * PI * i / n),
                                 p.centre.y + p.radius * std::sin(2 * PI * i / n)});
        addFigure(out, std::move(pts));
    }
    return out;
}

// The rows of `box` a piece reaches.
int64_t rowsInBox(const Piece &p, const RECT &box) {
    const double top = std::max(p.top, static_cast<double>(box.top));
    const double bottom = std::min(p.bottom, static_cast<double>(box.bottom));
    return bottom > top ? static_cast<int64_t>(std::ceil(bottom - top)) : 0;
}

// Where a piece crosses the line at height y; false when it does not.
bool crossing(const Piece &p, double y, double *left, double *right) {
    if (y < p.top || y > p.bottom) return false;
    if (p.count == 0) {
        const double half = std::sqrt(std::max(0.0, p.radius * p.radius - (y - p.centre.y) * (y - p.centre.y)));
        *left = p.centre.x - half;
        *right = p.centre.x + half;
        return true;
    }
    double l = 1e300, r = -1e300;
    for (int i = 0; i < p.count; ++i) {
        const PieceEdge &e = p.edges[i];
        if (y < e.top || y > e.bottom) continue;
        const double x = e.level ? e.x : e.x + (y - e.top) * e.slope;
        l = std::min(l, x);
        r = std::max(r, e.level ? e.x + e.slope : x);
    }
    *left = l;
    *right = r;
    return l <= r;
}

struct Run {
    LONG first, last;  // pixels, both in
    uint32_t from, to; // the pieces that reach its two ends
};

// The pixels of one row of the box that the pieces cover, as the fill of
// the pieces would paint them, as runs in order.
class RowUnion {
public:
    RowUnion(const std::vector<Piece> &pieces, const RECT &box) : pieces_(pieces), box_(box) {
        // Each piece's box in pixels: a piece inside a run adds nothing to it.
        for (const Piece &p : pieces)
            reach_.push_back({static_cast<LONG>(std::ceil(p.left - FIGURE_SAMPLE)),
                              static_cast<LONG>(std::floor(p.right - FIGURE_SAMPLE))});
        seen_.assign(pieces.size(), Seen{});
        for (size_t i = 0; i < pieces.size(); ++i)
            for (int e = 0; e < pieces[i].count; ++e)
                if (!pieces[i].edges[e].level)
                    seen_[i].steep = std::max(seen_[i].steep, std::fabs(pieces[i].edges[e].slope));
        for (size_t i = 0; i < pieces.size(); ++i)
            if (pieces[i].count == 0) seen_[i].steep = INFINITY; // a disc's sides turn level
        byTop_.resize(pieces.size());
        for (uint32_t i = 0; i < byTop_.size(); ++i) byTop_[i] = i;
        std::sort(byTop_.begin(), byTop_.end(),
                  [&](uint32_t a, uint32_t b) { return pieces[a].top < pieces[b].top; });
    }

    // Row y, rows taken from the top down: first the pieces that reached the
    // ends of the runs of the row above, which mostly reach this row's too,
    // then every other piece reaching the row that could add to the runs,
    // until they cover the row.
    const std::vector<Run> &row(LONG y) {
        at_ = y + FIGURE_SAMPLE;
        while (next_ < byTop_.size() && pieces_[byTop_[next_]].top <= at_) active_.push_back(byTop_[next_++]);
        std::erase_if(active_, [&](uint32_t i) { return pieces_[i].bottom < at_; });
        runs_.clear();
        for (const uint32_t i : frontier_) add(i);
        for (size_t k = 0; k < active_.size() && !covered(); ++k)
            if (!stillInside(active_[k]) && !inside(active_[k])) add(active_[k]);
        frontier_.clear();
        for (const Run &r : runs_) frontier_.insert(frontier_.end(), {r.from, r.to});
        return runs_;
    }

private:
    bool covered() const {
        return runs_.size() == 1 && runs_[0].first <= box_.left && runs_[0].last >= box_.right - 1;
    }
    // The first run that ends at or right of x - 1.
    std::vector<Run>::iterator runFrom(LONG x) {
        return std::lower_bound(runs_.begin(), runs_.end(), x,
                                [](const Run &r, LONG v) { return r.last + 1 < v; });
    }
    bool within(LONG first, LONG last) {
        const auto it = runFrom(first + 1);
        return it != runs_.end() && it->first <= first && last <= it->last;
    }
    bool inside(uint32_t i) { return within(reach_[i].first, reach_[i].second); }
    // Whether the piece's crossing, last found some rows up, cannot have left
    // the runs by this row: a polygon's sides move no faster than its
    // steepest edge.
    bool stillInside(uint32_t i) {
        const Seen &s = seen_[i];
        if (!(s.steep < INFINITY) || s.y < 0) return false;
        const double moved = (at_ - s.y) * s.steep;
        if (!(moved < 1e9)) return false;
        return within(static_cast<LONG>(std::ceil(s.left - moved - FIGURE_SAMPLE)),
                      static_cast<LONG>(std::floor(s.right + moved - FIGURE_SAMPLE)));
    }
    void add(uint32_t i) {
        double l = 0, r = 0;
        if (!crossing(pieces_[i], at_, &l, &r)) return;
        seen_[i].y = at_;
        seen_[i].left = l;
        seen_[i].right = r;
        const double first = std::max(std::ceil(l - FIGURE_SAMPLE), static_cast<double>(box_.left));
        const double last = std::min(std::floor(r - FIGURE_SAMPLE), static_cast<double>(box_.right - 1));
        if (first > last) return;
        Run run{static_cast<LONG>(first), static_cast<LONG>(last), i, i};
        auto from = runFrom(run.first);
        if (from != runs_.end() && from->first <= run.first && run.last <= from->last) return; // nothing new
        // Merged with every run it touches or meets.
        auto to = from;
        while (to != runs_.end() && to->first <= run.last + 1) {
            if (to->first < run.first) run.first = to->first, run.from = to->from;
            if (to->last > run.last) run.last = to->last, run.to = to->to;
            ++to;
        }
        runs_.insert(runs_.erase(from, to), run);
    }

    const std::vector<Piece> &pieces_;
    RECT box_;
    std::vector<std::pair<LONG, LONG>> reach_;
    // Where each piece crossed the row it was last looked at.
    struct Seen {
        double y = -1, left = 0, right = 0, steep = 0;
    };
    std::vector<Seen> seen_;
    std::vector<Run> runs_;
    std::vector<uint32_t> frontier_;
    std::vector<uint32_t> byTop_, active_; // the pieces by their tops; those reaching the row
    size_t next_ = 0;
    double at_ = 0;
};

// The pieces' union inside the box as rectangles of whole pixels, rows of
// the same runs one above the other taken together.
std::vector<Figure> piecesAsRows(const std::vector<Piece> &pieces, const RECT &box) {
    double top = box.bottom, bottom = box.top;
    for (const Piece &p : pieces) {
        top = std::min(top, p.top);
        bottom = std::max(bottom, p.bottom);
    }
    const LONG first = std::max(box.top, static_cast<LONG>(std::floor(top)));
    const LONG end = std::min(box.bottom, static_cast<LONG>(std::ceil(bottom)) + 1);
    std::vector<Figure> out;
    std::vector<Run> above;
    LONG aboveFrom = first;
    auto close = [&](LONG y) {
        for (const Run &r : above) {
            const double l = r.first, rt = r.last + 1.0, t = aboveFrom, b = y;
            addFigure(out, {{l, t}, {l, b}, {rt, b}, {rt, t}});
        }
    };
    RowUnion rows(pieces, box);
    for (LONG y = first; y < end; ++y) {
        const std::vector<Run> &runs = rows.row(y);
        const bool same = runs.size() == above.size() &&
                          std::equal(runs.begin(), runs.end(), above.begin(), [](const Run &a, const Run &b) {
                              return a.first == b.first && a.last == b.last;
                          });
        if (same) continue;
        close(y);
        above = runs;
        aboveFrom = y;
    }
    close(end);
    return out;
}

} // namespace

std::vector<Figure> widenFigures(const std::vector<Figure> &figures, double width, int cap, int join,
                                 double miterLimit, const RECT *paintable, const RECT *reach) {
    const std::vector<Piece> pieces =
        widenedPieces(figures, std::max(width, 1.0) / 2, cap, join, miterLimit, reach);
    int64_t rows = 0;
    if (paintable)
        for (const Piece &p : pieces) rows += rowsInBox(p, *paintable);
    return rows > WIDEN_PIECE_ROWS_MAX ? piecesAsRows(pieces, *paintable) : piecesAsFigures(pieces);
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
    // Pieces beyond the figure limit reach neither the surface nor a region
    // made of the path.
    const RECT paintable = paintableBox(*rec, PAINTABLE_MARGIN), reach = figureLimit(*rec);
    const std::vector<Figure> outline = widenFigures(pathFigures(rec->path), pen.cosmetic ? 1 : pen.width,
                                                     pen.cap, pen.join, rec->state.miterLimit, &paintable,
                                                     &reach);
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
