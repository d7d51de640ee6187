/*
 * Builds the heads at both ends of a line as point lists, turns and moves them into place, and
 * draws them in the line's colour. A head is modelled with its anchor at the origin and the line
 * running toward positive y, and the last point of its list is where the line has to stop.
 * drawArrowHead takes the sizes from arrowScale and the points from arrowHeadPoints, rotates and
 * shifts them, then draws the line, the strokes of open heads and finally the filled shapes.
 * HeadSurface sends the same calls to the device layer or to a plain DC.
 */
#include "draw/arrow_heads.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/form_position.h"
#include "core/job_context.h"
#include "core/job_table.h"
#include "core/units.h"
#include "draw/device_layer.h"
#include "draw/item_pen.h"
#include "draw/rotation.h"
#include "pdf/pdf_facade.h"
#include "platform/win.h"

using namespace win;

namespace {

constexpr double PI = 3.141593;
constexpr int32_t PDF_FILL_SOLID = 1;

// Width (from the column) and length (from the row) of sizes 1-9 in the
// grid of the three steps; the even flag for any other size.
struct GridSize {
    int32_t width, length;
};
GridSize gridSize(int32_t size, int32_t c, int32_t even) {
    if (size < 1 || size > 9) return {even, even};
    // With c = 8 the steps are 8, 12 and 20, so size 6 (third column, second row) is 20 wide and
    // 12 long.
    const int32_t steps[3] = {c, 48 * c / 32, 80 * c / 32};
    return {steps[(size - 1) % 3], steps[(size - 1) / 3]};
}

// Distance from the tip to the notch in 32nds of the base. It stays below the head's length: for c
// = 32, size 1 gives 25 against a length of 32.
int32_t notchDepth(int32_t size, int32_t c, int32_t even) {
    static constexpr int32_t PER_32[9] = {25, 22, 20, 41, 38, 36, 66, 60, 55};
    if (size < 1 || size > 9) return even;
    return PER_32[size - 1] * c / 32;
}

// Open heads: length along the line, width, thickness of the filled tip.
struct OpenSize {
    int32_t length, width, tip;
};
OpenSize openSize(int32_t size, int32_t c, int32_t even) {
    switch (size) {
    case 1: return {55 * c / 32, 56 * c / 32, 31 * c / 64};
    case 2: return {52 * c / 32, 72 * c / 32, 12 * c / 32};
    case 3: return {50 * c / 32, 3 * c, 10 * c / 32};
    case 4: return {76 * c / 32, 56 * c / 32, 41 * c / 64};
    case 5: return {72 * c / 32, 72 * c / 32, 16 * c / 32};
    case 6: return {68 * c / 32, 3 * c, 12 * c / 32};
    case 7: return {110 * c / 32, 56 * c / 32, 30 * c / 32};
    case 8: return {102 * c / 32, 72 * c / 32, 43 * c / 64};
    case 9: return {3 * c, 3 * c, 16 * c / 32};
    default: return {even, even, even};
    }
}

// Four outline points, then the line end one unit short of the back edge so that line and head
// overlap. In the even form the tip is two units wide: c = 8 and size 1 give (0,0), (-3,7), (4,7),
// (1,0) and the line end (0,6).
int32_t trianglePoints(int32_t size, int32_t c, int32_t even, POINT *p) {
    const GridSize g = gridSize(size, c, even);
    const int32_t w = g.width / 2, L = g.length;
    if (!even) {
        p[0] = {0, 0}, p[1] = {-w, L}, p[2] = {w, L}, p[3] = {0, 0}, p[4] = {0, L - 1};
    } else {
        p[0] = {0, 0}, p[1] = {1 - w, L - 1}, p[2] = {w, L - 1}, p[3] = {1, 0}, p[4] = {0, L - 2};
    }
    return 5;
}

// Points 0-4 outline the filled tip, 5-8 are the ends of the two strokes and 9 is the line end.
// drawArrowHead picks them by these indexes, so the order must not change.
int32_t openPoints(int32_t size, int32_t cap, int32_t c, int32_t d, int32_t even, POINT *p) {
    const OpenSize o = openSize(size, c, even);
    // The strokes have the line's width, so their outer ends are pulled in by half of it (G) to
    // keep the head within its size. With c = 32, d = 6 and size 1, G is 3 and the length of 55
    // becomes Fg = 52.
    const int32_t G = d / 2, h = o.width / 2, Fg = o.length - G;
    // Thin lines get no tip, or one of a single unit, whatever the table says.
    const int32_t K = d < 2 ? 0 : d <= 3 ? 1 : o.tip;
    p[0] = {0, 0};
    p[1] = {G + 1 - h, Fg - K};
    p[2] = {0, K};
    p[3] = {h - G, Fg - K};
    p[4] = {even, 0};
    p[5] = {0, K};
    p[6] = {G + 1 - h, Fg};
    p[7] = {even, K};
    p[8] = {h - G, Fg};
    // Cap code 1 moves the line end back by a further half tip: for K = 10 it lies at 16 instead
    // of 11.
    p[9] = cap == 1 ? POINT{0, K + 1 + K / 2} : POINT{0, K + 1};
    return 10;
}

// The floor of the notch is about as wide as the line (G to each side), so the line meets it
// without a step. Six outline points are followed by the line end.
int32_t notchedPoints(int32_t size, int32_t cap, int32_t c, int32_t d, int32_t even, POINT *p) {
    const GridSize g = gridSize(size, c, even);
    const int32_t w = g.width / 2, A = g.length, F = notchDepth(size, c, even), G = d / 2;
    if (!even) {
        p[0] = {0, 0}, p[1] = {-w, A}, p[2] = {-G, F - 1}, p[3] = {G, F - 1}, p[4] = {w, A}, p[5] = {0, 0};
        p[6] = {0, F};
    } else {
        p[0] = {0, 0}, p[1] = {1 - w, A - 1}, p[2] = {1 - G, F - 1}, p[3] = {G, F - 1}, p[4] = {w, A - 1};
        p[5] = {1, 0}, p[6] = {0, F - 1};
    }
    // Cap code 2 takes the line deeper into the head by a quarter of the notch depth: F = 25 moves
    // it 6 units toward the tip.
    if (cap == 2) p[6].y -= F / 4;
    return 7;
}

// Centred on the origin, where the line also ends. The even form doubles the top and bottom
// corners and an even length doubles the side corners, so the outline has 5 to 8 points before the
// line end.
int32_t diamondPoints(int32_t size, int32_t c, int32_t even, POINT *p) {
    const GridSize g = gridSize(size, c, even);
    const int32_t H = (g.length + 2) / 2, J = (g.width + 2) / 2;
    const bool lengthOdd = g.length % 2 != 0;
    int32_t n = 0;
    auto add = [&](int32_t x, int32_t y) { p[n++] = {x, y}; };
    if (!even && lengthOdd) {
        add(0, 1 - H), add(1 - J, 0), add(0, H), add(J - 1, 0), add(0, 1 - H);
    } else if (!even) {
        add(0, 1 - H), add(1 - J, 0), add(1 - J, 1), add(0, H), add(J - 1, 1), add(J - 1, 0), add(0, 1 - H);
    } else if (lengthOdd) {
        add(0, 1 - H), add(1 - J, 0), add(0, H), add(1, H), add(J, 0), add(1, 1 - H);
    } else {
        add(0, 1 - H), add(1 - J, 0), add(1 - J, 1), add(0, H), add(1, H), add(J, 1), add(J, 0), add(1, 1 - H);
    }
    add(0, 0);
    return n;
}

// Circles (sizes 1, 5, 9) give their box in the first two points; the
// ellipses 13 Bezier points. The line ends at the centre.
int32_t roundPoints(int32_t size, int32_t c, POINT *p) {
    const int32_t cc = c + 2;
    // Clearing the whole array is what puts the line end at the centre: the returned count makes
    // the last slot the line end, and neither shape may reach that slot.
    for (int i = 0; i < ARROW_MAX_POINTS; ++i) p[i] = {0, 0};
    int32_t percent = 0;
    if (size == 1) percent = 100;
    else if (size == 5) percent = 150;
    else if (size == 9) percent = 250;
    if (percent != 0) {
        // For c = 8, cc is 10 and size 5 gives r = 5 * 150 / 100 = 7, a box from (-7,-7) to (7,7).
        const int32_t r = (cc / 2) * percent / 100;
        p[0] = {-r, -r};
        p[1] = {r, r};
        return ARROW_MAX_POINTS;
    }
    // Half axes a and b and their control points, in 216ths of cc. `along` swaps x and y to lay
    // the long axis along the line: with cc = 18, size 2 reaches 12 across and 8 along, size 4 the
    // reverse.
    struct Shape {
        int32_t a, b, cx, cy;
        bool along;
    };
    Shape s{};
    switch (size) {
    case 2: s = {144, 96, 88, 40, false}; break;
    case 3: s = {240, 96, 106, 56, false}; break;
    case 4: s = {144, 96, 88, 40, true}; break;
    case 6: s = {240, 144, 106, 88, false}; break;
    case 7: s = {240, 96, 106, 56, true}; break;
    case 8: s = {240, 144, 106, 88, true}; break;
    default: return 1;
    }
    const POINT q[13] = {{0, -s.b},     {s.cx, -s.b},  {s.a, -s.cy}, {s.a, 0},     {s.a, s.cy},
                         {s.cx, s.b},   {0, s.b},      {-s.cx, s.b}, {-s.a, s.cy}, {-s.a, 0},
                         {-s.a, -s.cy}, {-s.cx, -s.b}, {0, -s.b}};
    for (int i = 0; i < 13; ++i) {
        const POINT v = s.along ? POINT{q[i].y, q[i].x} : q[i];
        p[i] = {v.x * cc / 216, v.y * cc / 216};
    }
    return ARROW_MAX_POINTS;
}

bool isCircleHead(int32_t kind, int32_t size) {
    return kind == ARROW_ROUND && (size == 1 || size == 5 || size == 9);
}

} // namespace

// Returns at least 1, and the last point counted is the line end; a kind without a head gives the
// origin alone, so the line keeps its full length.
int32_t arrowHeadPoints(int32_t end, int32_t lineCap, int32_t kind, int32_t size, int32_t base,
                        int32_t lineWidth, int32_t even, POINT *points) {
    int32_t n;
    switch (kind) {
    case ARROW_TRIANGLE: n = trianglePoints(size, base, even, points); break;
    case ARROW_OPEN: n = openPoints(size, lineCap, base, lineWidth, even, points); break;
    case ARROW_NOTCHED: n = notchedPoints(size, lineCap, base, lineWidth, even, points); break;
    case ARROW_DIAMOND: n = diamondPoints(size, base, even, points); break;
    case ARROW_ROUND: n = roundPoints(size, base, points); break;
    default: points[0] = {0, 0}, n = 1; break;
    }
    // The even forms reach one unit further to positive x, and the end head is turned half a
    // circle from the start head. Shifting it first makes both lie on the same side of the line: x
    // of -1 and 0 turn into 1 and 0. The test relies on the kinds being numbered from triangle to
    // round.
    if (even && end == ARROW_END && kind >= ARROW_TRIANGLE && kind <= ARROW_ROUND)
        for (int32_t i = 0; i < n; ++i) points[i].x -= 1;
    return n;
}

int32_t roundToInt(double v) {
    // Halves go away from zero (-2.5 gives -3), so mirrored points stay mirrored. The clamp comes
    // before the cast because converting an out-of-range double is undefined.
    const double r = v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5);
    return static_cast<int32_t>(std::clamp(r, double(INT32_MIN), double(INT32_MAX)));
}

double arrowLineAngle(double x1, double y1, double x2, double y2) {
    const double dx = std::trunc(x2 - x1), dy = std::trunc(y2 - y1);
    double a;
    if (dx == 0) a = dy == 0 ? 0 : dy > 0 ? 90 : 270;
    else if (dy == 0) a = dx > 0 ? 0 : 180;
    else {
        a = std::atan(dy / dx) * 180 / PI;
        if (dx < 0) a += 180;
        else if (dy < 0) a += 360;
    }
    // The models already point along positive y, which is 90 degrees here, so a line straight down
    // needs no turn and one to the right needs 270. Two coinciding ends also give 270.
    a -= 90;
    if (a < 0) a += 360;
    return a;
}

void rotateArrowPoints(int32_t count, POINT *points, double x1, double y1, double x2, double y2) {
    const double a = degToRad(arrowLineAngle(x1, y1, x2, y2));
    const double c = std::cos(a), s = std::sin(a);
    for (int32_t i = 0; i < count; ++i) {
        const double x = points[i].x, y = points[i].y;
        points[i] = {roundToInt(x * c - y * s), roundToInt(x * s + y * c)};
    }
}

// Turns the pen width at 96 dpi into the head's base unit and the line width in dots. Thin pens
// get a larger base than twice their width so that heads stay visible: widths 1, 2, 3 and 4 start
// from 5, 6, 7 and 8. At 600 dpi and 100 percent, width 1 gives a base of 31 and a line width of
// 6.
ArrowScale arrowScale(int32_t w, int32_t dpi, int32_t zoom) {
    int64_t b;
    if (w < 0) b = 2 * int64_t{w};
    else if (w <= 1) b = 5;
    else if (w == 2) b = 6;
    else if (w == 3) b = 7;
    else b = 2 * int64_t{w};
    if (dpi != 96) b = b * dpi / 96;
    b = b * zoom / 100;
    const int64_t lw = int64_t{w} * dpi / 96 * zoom / 100;
    ArrowScale s;
    s.base = saturateToInt32(b);
    s.lineWidth = saturateToInt32(lw);
    s.even = (w == 2 || s.base % 4 == 0) ? 1 : 0;
    return s;
}

namespace {

// The heads drawn on the job's output (device layer, PDF mirror) or on a
// work bitmap of an effect (that DC alone).
struct HeadSurface {
    int32_t handle;
    HDC dc;
    bool device; // the job's output DC
    bool pdf;    // and the PDF writer receives the heads

    void moveTo(int32_t x, int32_t y) const {
        if (device) devMoveToEx(handle, dc, x, y);
        else MoveToEx(dc, x, y, nullptr);
    }
    void lineTo(int32_t x, int32_t y) const {
        if (device) devLineTo(handle, dc, x, y);
        else LineTo(dc, x, y);
    }
    void select(HGDIOBJ object, HGDIOBJ *a, HGDIOBJ *b) const {
        if (device) devSelectPair(handle, dc, object, a, b);
        else *a = SelectObject(dc, object), *b = nullptr;
    }
    void restoreDelete(HGDIOBJ a, HGDIOBJ b) const {
        if (device) {
            devRestorePairDelete(handle, dc, a, b);
        } else {
            // Selecting the old object back returns the one in use, which can be deleted only once
            // it is out of the DC.
            HGDIOBJ taken = SelectObject(dc, a);
            if (taken) DeleteObject(taken);
        }
    }
    void ellipse(const POINT *p) const {
        if (device) devEllipse(handle, dc, p[0].x, p[0].y, p[1].x, p[1].y);
        else Ellipse(dc, p[0].x, p[0].y, p[1].x, p[1].y);
    }
    // PolyBezier draws just a curve; the path around it lets the shape be filled as well. The
    // count must be one start point plus three for each curve, here 13.
    void bezierShape(const POINT *p, DWORD count) const {
        if (device) {
            devBeginPath(handle, dc);
            devPolyBezier(handle, dc, p, count);
            devEndPath(handle, dc);
            devStrokeAndFillPath(handle, dc);
        } else {
            BeginPath(dc);
            PolyBezier(dc, p, count);
            EndPath(dc);
            StrokeAndFillPath(dc);
        }
    }
    void polygon(const POINT *p, int count) const {
        if (device) devPolygon(handle, dc, p, count);
        else Polygon(dc, p, count);
    }
};

struct Head {
    int32_t kind = 0, size = 0, count = 0;
    POINT points[ARROW_MAX_POINTS] = {};
    // Valid only while count is at least 1 and still as arrowHeadPoints returned it.
    const POINT &lineEnd() const { return points[count - 1]; }
};

// Device coordinates take precedence over form coordinates; everything else is twips, zoomed first
// and then scaled: 1440 at 50 percent and 600 dpi gives 300.
int32_t placed(const JobContext &job, const ArrowLine &line, int32_t v, bool x, int32_t dpi, int32_t zoom) {
    if (line.deviceCoordinates == 1) return v;
    if (line.formCoordinates == 1) return x ? formToDeviceX(job, v) : formToDeviceY(job, v);
    return saturateToInt32(int64_t{dpi} * (int64_t{zoom} * v / 100) / 1440);
}

} // namespace

int32_t drawArrowHead(int32_t handle, HDC dc, const ArrowLine &line, const ArrowPen &pen,
                      const ArrowKinds &kinds, int32_t lineEnds[4], int32_t dpi, int32_t zoom) {
    JobContext *job = liveJob(handle);
    if (job == nullptr) return 0;
    const bool device = dc == job->outputDc;
    const HeadSurface out{handle, dc, device, device && isPdf(*job) && job->pdfCaptureActive == 0};
    PdfDocument *doc = job->pdfDocument;

    const POINT start{placed(*job, line, line.x1, true, dpi, zoom),
                      placed(*job, line, line.y1, false, dpi, zoom)};
    const POINT end{placed(*job, line, line.x2, true, dpi, zoom),
                    placed(*job, line, line.y2, false, dpi, zoom)};
    const ArrowScale scale = arrowScale(pen.penWidth96, dpi, zoom);

    Head heads[2];
    heads[0].kind = kinds.startKind, heads[0].size = kinds.startSize;
    heads[1].kind = kinds.endKind, heads[1].size = kinds.endSize;
    for (int i = 0; i < 2; ++i) {
        Head &h = heads[i];
        h.count = arrowHeadPoints(i == 0 ? ARROW_START : ARROW_END, pen.lineCap, h.kind, h.size, scale.base,
                                  scale.lineWidth, scale.even, h.points);
        // A circle is stored as two box corners, which turning would distort. For the end head the
        // line's ends are swapped, so each head is turned toward the opposite end.
        if (!isCircleHead(h.kind, h.size)) {
            if (i == 0) rotateArrowPoints(h.count, h.points, line.x1, line.y1, line.x2, line.y2);
            else rotateArrowPoints(h.count, h.points, line.x2, line.y2, line.x1, line.y1);
        }
        const POINT at = i == 0 ? start : end;
        for (int32_t j = 0; j < h.count; ++j)
            h.points[j] = {saturateToInt32(int64_t{h.points[j].x} + at.x),
                           saturateToInt32(int64_t{h.points[j].y} + at.y)};
    }

    // Drawn before other pens are selected, so it uses the pen already in the DC. Otherwise the
    // caller can receive the shortened ends through lineEnds, which may be null. Both must precede
    // the open-head step, which changes count and with it lineEnd().
    if (line.drawLine == 1) {
        out.moveTo(heads[0].lineEnd().x, heads[0].lineEnd().y);
        out.lineTo(heads[1].lineEnd().x, heads[1].lineEnd().y);
        if (out.pdf) pdfStrokePath(doc);
    } else if (lineEnds) {
        lineEnds[0] = heads[0].lineEnd().x, lineEnds[1] = heads[0].lineEnd().y;
        lineEnds[2] = heads[1].lineEnd().x, lineEnds[3] = heads[1].lineEnd().y;
    }

    // Open heads: two strokes in the line's pen; their filled part is the tip.
    if (heads[0].kind == ARROW_OPEN || heads[1].kind == ARROW_OPEN) {
        HGDIOBJ oldA = nullptr, oldB = nullptr;
        HPEN strokePen = nullptr;
        if (out.pdf) {
            pdfSetDashStyle(doc, pen.penStyle);
            pdfSetLineWidth(doc, saturateToInt32(int64_t{pen.penWidthDots} * 100));
            pdfSetStrokeColor(doc, pen.colour);
        } else {
            strokePen = createItemPen(handle, pen.penWidthDots, pen.penStyle, pen.colour, pen.lineCap, 0);
            if (strokePen) out.select(strokePen, &oldA, &oldB);
        }
        for (Head &h : heads) {
            if (h.kind != ARROW_OPEN) continue;
            out.moveTo(h.points[6].x, h.points[6].y);
            out.lineTo(h.points[5].x, h.points[5].y);
            if (out.pdf) pdfStrokePath(doc);
            out.moveTo(h.points[8].x, h.points[8].y);
            out.lineTo(h.points[7].x, h.points[7].y);
            if (out.pdf) pdfStrokePath(doc);
            // The final loop then fills points 0-4 only, as it leaves out the last point counted.
            h.count = 6; // the tip, and the line end after it
        }
        if (strokePen) out.restoreDelete(oldA, oldB);
    }

    HGDIOBJ penA = nullptr, penB = nullptr, brushA = nullptr, brushB = nullptr;
    HPEN fillPen = nullptr;
    HBRUSH fillBrush = nullptr;
    if (out.pdf) {
        // The outline must be solid and thin, or the dash style and width set for the strokes
        // above would carry over to the filled shapes.
        pdfSetDashStyle(doc, 0);
        pdfSetLineWidth(doc, 0);
        pdfSetStrokeColor(doc, pen.colour);
        // The heads take the line's colour whatever fill colour effects or
        // text left in the page content.
        pdfSetFillColor(doc, pen.colour);
        pdfSetFillKind(doc, PDF_FILL_SOLID);
    } else {
        fillPen = CreatePen(PS_SOLID, 0, pen.colour);
        fillBrush = CreateSolidBrush(pen.colour);
        if (fillPen) out.select(fillPen, &penA, &penB);
        if (fillBrush) out.select(fillBrush, &brushA, &brushB);
    }
    for (const Head &h : heads) {
        // A round head of unknown size has one point and is skipped, as is a kind without a head.
        // Polygons leave out the last point because it is the line end, not a corner.
        if (h.kind == ARROW_ROUND && isCircleHead(h.kind, h.size)) out.ellipse(h.points);
        else if (h.kind == ARROW_ROUND && h.count > 1) out.bezierShape(h.points, 13);
        else if (h.kind != ARROW_ROUND && h.count > 1) out.polygon(h.points, h.count - 1);
    }
    // Restored only when creation succeeded, since otherwise nothing was selected and the saved
    // handles are still null.
    if (fillBrush) out.restoreDelete(brushA, brushB);
    if (fillPen) out.restoreDelete(penA, penB);
    return 0;
}
