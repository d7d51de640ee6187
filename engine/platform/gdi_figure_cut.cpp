// Figures cut to what a surface can show before they are painted, so that a
// shape reaching far beyond the page costs (and, on a printer page, takes
// the room) of its part on the page, and its points stay within the range
// cairo keeps exactly.
#include <cmath>

#include "platform/gdi_raster.h"

namespace win::gdi {

namespace {

bool inBox(const DPoint &p, const RECT &box) {
    return p.x >= box.left && p.x <= box.right && p.y >= box.top && p.y <= box.bottom;
}

bool allInBox(const Figure &f, const RECT &box) {
    for (const DPoint &p : f.points)
        if (!inBox(p, box)) return false;
    return true;
}

DPoint pointBetween(const DPoint &a, const DPoint &b, double t) {
    return DPoint{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

// The part t0..t1 of the segment a-b inside the box (Liang and Barsky);
// false when none of it is.
bool segmentInBox(const DPoint &a, const DPoint &b, const RECT &box, double *t0, double *t1) {
    double from = 0, to = 1;
    const double dx = b.x - a.x, dy = b.y - a.y;
    auto side = [&](double p, double q) {
        if (p == 0) return q >= 0;
        const double r = q / p;
        if (p < 0) {
            if (r > to) return false;
            from = std::max(from, r);
        } else {
            if (r < from) return false;
            to = std::min(to, r);
        }
        return true;
    };
    if (!side(-dx, a.x - box.left) || !side(dx, box.right - a.x) || !side(-dy, a.y - box.top) ||
        !side(dy, box.bottom - a.y))
        return false;
    *t0 = from;
    *t1 = to;
    return true;
}

// The parts of one figure's outline inside the box, in order.
struct Parts {
    std::vector<Figure> figures;
    std::vector<double> runBefore;
    bool startsAtFirstPoint = false, endsAtFirstPoint = false;
};

Parts partsInBox(const Figure &f, const RECT &box) {
    Parts out;
    const size_t n = f.points.size();
    const size_t segments = f.closed ? n : n - 1;
    double run = 0;
    bool open = false;
    for (size_t i = 0; i < segments; ++i) {
        const DPoint &a = f.points[i], &b = f.points[(i + 1) % n];
        const double length = std::hypot(b.x - a.x, b.y - a.y);
        double t0 = 0, t1 = 0;
        if (!segmentInBox(a, b, box, &t0, &t1)) {
            open = false;
            run += length;
            continue;
        }
        if (!open || t0 > 0) {
            out.figures.push_back(Figure{{pointBetween(a, b, t0)}, false});
            out.runBefore.push_back(run + t0 * length);
            if (i == 0 && t0 == 0) out.startsAtFirstPoint = true;
        }
        out.figures.back().points.push_back(t1 < 1 ? pointBetween(a, b, t1) : b);
        open = t1 >= 1;
        if (i + 1 == segments && open && f.closed) out.endsAtFirstPoint = true;
        run += length;
    }
    return out;
}

} // namespace

std::vector<Figure> figuresCutForFill(const std::vector<Figure> &figures, const RECT &box) {
    std::vector<Figure> out;
    out.reserve(figures.size());
    for (const Figure &f : figures) {
        if (allInBox(f, box)) {
            out.push_back(f);
            continue;
        }
        Figure cut{cutToBox(f.points, box, pointBetween), true};
        if (cut.points.size() >= 3) out.push_back(std::move(cut));
    }
    return out;
}

CutOutline outlineCutToBox(const std::vector<Figure> &figures, const RECT &box, bool joinAtStart) {
    CutOutline out;
    for (const Figure &f : figures) {
        if (f.points.empty()) continue;
        if (allInBox(f, box)) {
            out.figures.push_back(f);
            out.runBefore.push_back(0);
            continue;
        }
        if (f.points.size() < 2) continue;
        Parts parts = partsInBox(f, box);
        if (joinAtStart && parts.startsAtFirstPoint && parts.endsAtFirstPoint && parts.figures.size() > 1) {
            // The last part runs on into the first through the first point.
            Figure &last = parts.figures.back();
            const Figure &first = parts.figures.front();
            last.points.insert(last.points.end(), first.points.begin() + 1, first.points.end());
            parts.figures.erase(parts.figures.begin());
            parts.runBefore.erase(parts.runBefore.begin());
        }
        for (size_t i = 0; i < parts.figures.size(); ++i) {
            out.figures.push_back(std::move(parts.figures[i]));
            out.runBefore.push_back(parts.runBefore[i]);
        }
    }
    return out;
}

} // namespace win::gdi
