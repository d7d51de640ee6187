/*
 * Draws one figure into a device context at a given margin, dpi and zoom, and works out how much
 * room the figure and its effect need. drawObjectShape dispatches on the object's kind to a
 * drawer. The shape drawers convert 0.01 mm to dots, select the object's pen and, where there is a
 * fill, its brush, call GDI and put the old objects back even when the call failed. The previous
 * pen and brush are parked in the job between select and restore, so each select must be closed by
 * its restore before the next one. For text, objectBounds has to run before objectMargins, because
 * it stores the frame margin that objectMargins reads.
 */
#include "draw/draw_object.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/form_position.h"
#include "core/job_context.h"
#include "core/job_table.h"
#include "core/text_attributes.h"
#include "core/units.h"
#include "draw/arrow_heads.h"
#include "draw/item_pen.h"
#include "draw/rounded_rect.h"
#include "platform/win.h"

using namespace win;

namespace {

constexpr COLORREF BLACK = 0;
constexpr COLORREF WHITE = 0xFFFFFF;
constexpr int32_t PEN_NONE = 5;

// A length in 0.01 mm in dots of the pass.
int32_t conv(int32_t v, int32_t dpi, int32_t zoom) {
    // Zoom is applied in twips and dpi after it, with each division truncating, so changing the
    // order can move an edge by a dot. For example 1440 twips at 150 percent become 2160, and at
    // 300 dpi 450 dots. The products are 64-bit and only the result is clamped.
    return saturateToInt32(int64_t{dpi} * (int64_t{zoom} * hundredthMmToTwips(v) / 100) / 1440);
}

// Twips in dots of the pass.
int32_t twipsConv(int64_t t, int32_t dpi, int32_t zoom) {
    return saturateToInt32(int64_t{dpi} * (zoom * t / 100) / 1440);
}

// brushPass is left out on purpose of this test: it says who owns the brush and does not make the
// figure black.
bool maskingPass(const DrawObject &o) { return o.maskPass || o.shadowPass || o.monoMaskPass; }

// The figure's colour in a pass: black in the silhouette passes and on
// monochrome output.
COLORREF passColour(const JobContext &job, const DrawObject &o) {
    if (maskingPass(o) || colorOutput(job) == 0) return BLACK;
    return static_cast<COLORREF>(o.penColour);
}

// A negative width from penWidthForDpi becomes 0 before it reaches pen creation.
int32_t passPenWidth(int32_t handle, const DrawObject &o, int32_t dpi, int32_t zoom) {
    return std::max(penWidthForDpi(handle, o.penWidth, dpi, zoom), 0);
}

// The placed box of a shape: left/top at the margins, right/bottom each
// converted on its own.
struct Placed {
    int32_t left, top, right, bottom;
};
// The size in dots is the difference of the two converted edges, so it does not change with the
// margin, which only shifts the box. Converting the width as one length instead could differ by a
// dot through truncation. The arc and polygon drawers subtract the same converted left and top,
// which keeps their points aligned with this box.
Placed placeBox(const DrawObject &o, int32_t marginX, int32_t marginY, int32_t dpi, int32_t zoom) {
    Placed p;
    p.left = conv(marginX, dpi, zoom);
    p.top = conv(marginY, dpi, zoom);
    p.right = saturateToInt32(int64_t{conv(o.right, dpi, zoom)} + p.left - conv(o.left, dpi, zoom));
    p.bottom = saturateToInt32(int64_t{conv(o.bottom, dpi, zoom)} + p.top - conv(o.top, dpi, zoom));
    return p;
}

// Valid only for codes 6 to 11, which index 0 to 5: 6 gives HS_BDIAGONAL, 11 gives HS_DIAGCROSS.
// There is no range check here; selectObjectBrush tests the range before calling.
int32_t hatchStyle(int32_t code) {
    static constexpr int32_t STYLES[6] = {HS_BDIAGONAL, HS_FDIAGONAL, HS_HORIZONTAL,
                                          HS_VERTICAL,  HS_CROSS,     HS_DIAGCROSS};
    return STYLES[code - 6];
}

// The pen of the arrow heads of a pass, selected in place of the object pen.
struct HeadPen {
    // Scope guard: the constructor selects the pen and the destructor undoes it. When no pen could
    // be created, the DC keeps the object pen and the destructor does nothing.
    HDC dc = nullptr;
    HPEN pen = nullptr;
    HGDIOBJ previous = nullptr;
    HeadPen(int32_t handle, HDC d, const JobContext &job, const DrawObject &o, int32_t dpi, int32_t zoom)
        : dc(d) {
        pen = createItemPen(handle, passPenWidth(handle, o, dpi, zoom), o.penStyle, passColour(job, o),
                            o.lineCap, 0);
        if (pen) previous = SelectObject(dc, pen);
    }
    ~HeadPen() {
        if (!pen) return;
        // The old pen goes back first, because GDI does not delete a pen that is still selected in
        // a DC.
        SelectObject(dc, previous);
        DeleteObject(pen);
    }
};

// Carries the pen width twice, once at 96 dpi and once in dots of the pass, both kept from going
// below 0.
ArrowPen arrowPenOf(int32_t handle, const JobContext &job, const DrawObject &o, int32_t dpi, int32_t zoom) {
    return {std::max(penWidthTo96Dpi(handle, o.penWidth), 0), o.lineCap, o.penStyle,
            passPenWidth(handle, o, dpi, zoom), passColour(job, o)};
}

bool hasHeads(const DrawObject &o) { return o.startArrowKind != 0 || o.endArrowKind != 0; }

// Without heads the line is drawn here with MoveToEx and LineTo; with heads the whole job is left
// to drawArrowHead. Returns 0 in both cases, whatever GDI reports.
int32_t drawObjectLine(int32_t handle, HDC dc, DrawObject &o, int32_t marginX, int32_t marginY, int32_t dpi,
                       int32_t zoom) {
    const JobContext *job = liveJob(handle);
    if (!job) return 0;
    selectObjectPen(handle, dc, o, dpi, zoom);
    // The line's box starts at 0: of each pair the smaller end becomes 0.
    const int64_t x1 = hundredthMmToTwips(o.left), x2 = hundredthMmToTwips(o.right);
    const int64_t y1 = hundredthMmToTwips(o.top), y2 = hundredthMmToTwips(o.bottom);
    // Moves the line to the origin while keeping its direction, which matters for telling the
    // start head from the end head. With x1 = 500 and x2 = 200 the start becomes 300 and the end
    // 0.
    const int64_t sx = x1 <= x2 ? 0 : x1 - x2, ex = x1 <= x2 ? x2 - x1 : 0;
    const int64_t sy = y1 <= y2 ? 0 : y1 - y2, ey = y1 <= y2 ? y2 - y1 : 0;
    if (hasHeads(o)) {
        // Must be destroyed before restoreObjectPen runs, which the end of this block ensures.
        // Otherwise restoreObjectPen would take the head pen out of the DC and delete it in place
        // of the object pen.
        HeadPen headPen(handle, dc, *job, o, dpi, zoom);
        // The ends stay in twips on this path, unlike the dots passed by shortenForHeads; the last
        // field of ArrowLine is 1 here and 0 there.
        const int64_t mx = hundredthMmToTwips(marginX), my = hundredthMmToTwips(marginY);
        ArrowLine line{saturateToInt32(sx + mx),
                       saturateToInt32(sy + my),
                       saturateToInt32(ex + mx),
                       saturateToInt32(ey + my),
                       0,
                       0,
                       1};
        drawArrowHead(handle, dc, line, arrowPenOf(handle, *job, o, dpi, zoom),
                      {o.startArrowKind, o.startArrowSize, o.endArrowKind, o.endArrowSize}, nullptr, dpi, zoom);
    } else {
        const int32_t ox = conv(marginX, dpi, zoom), oy = conv(marginY, dpi, zoom);
        MoveToEx(dc, saturateToInt32(int64_t{twipsConv(sx, dpi, zoom)} + ox),
                 saturateToInt32(int64_t{twipsConv(sy, dpi, zoom)} + oy), nullptr);
        LineTo(dc, saturateToInt32(int64_t{twipsConv(ex, dpi, zoom)} + ox),
               saturateToInt32(int64_t{twipsConv(ey, dpi, zoom)} + oy));
    }
    restoreObjectPen(handle, dc);
    return 0;
}

int32_t drawObjectRect(int32_t handle, HDC dc, DrawObject &o, const uint8_t *effects, int32_t marginX,
                       int32_t marginY, int32_t dpi, int32_t zoom) {
    const Placed p = placeBox(o, marginX, marginY, dpi, zoom);
    selectObjectPen(handle, dc, o, dpi, zoom);
    selectObjectBrush(handle, dc, o, effects, p.left, p.top, p.right, p.bottom, dpi, zoom);
    // Has to follow selectObjectBrush, which may set the background mode itself; the object's own
    // mode is meant to win.
    SetBkMode(dc, o.backgroundMode);
    int32_t r = 0;
    if (o.cornerRadius == 0 || o.cornerBits == 0) {
        // Rectangle leaves out the right and bottom edge it is given, so one dot is added to make
        // the border fall on p.right and p.bottom.
        if (!Rectangle(dc, p.left, p.top, p.right + 1, p.bottom + 1)) r = -54;
    } else {
        // The radius is limited to half of the shorter side and never drops below 0. A box of 1000
        // by 400 with a radius of 300 gets 200.
        const int32_t radius =
            std::max(std::min({o.cornerRadius, (o.bottom - o.top) / 2, (o.right - o.left) / 2}), 0);
        const int64_t dots = mm100ToDevice(radius, dpi);
        // The second corner value is half the first: 240 dots at 100 percent give 240 and 120.
        const CornerSize corner{saturateToInt32(zoom * dots / 100), saturateToInt32(zoom * dots / 200)};
        r = roundedBoxPath(dc, p.left, p.top, p.right, p.bottom, corner, o.cornerBits);
    }
    restoreObjectBrush(handle, dc, o);
    restoreObjectPen(handle, dc);
    return r;
}

int32_t drawObjectEllipse(int32_t handle, HDC dc, DrawObject &o, const uint8_t *effects, int32_t marginX,
                          int32_t marginY, int32_t dpi, int32_t zoom) {
    const Placed p = placeBox(o, marginX, marginY, dpi, zoom);
    selectObjectPen(handle, dc, o, dpi, zoom);
    selectObjectBrush(handle, dc, o, effects, p.left, p.top, p.right, p.bottom, dpi, zoom);
    SetBkMode(dc, o.backgroundMode);
    // Each kind of failure has its own code, here -59, so a caller can tell which GDI call failed.
    // The result is kept until brush and pen are restored.
    const int32_t r = Ellipse(dc, p.left, p.top, p.right, p.bottom) ? 0 : -59;
    restoreObjectBrush(handle, dc, o);
    restoreObjectPen(handle, dc);
    return r;
}

int32_t drawObjectArc(int32_t handle, HDC dc, DrawObject &o, const uint8_t *effects, int32_t marginX,
                      int32_t marginY, int32_t dpi, int32_t zoom) {
    const Placed p = placeBox(o, marginX, marginY, dpi, zoom);
    // Places an arc end exactly as placeBox places the right and bottom edges, so the ends turn
    // with the box's own origin and rounding. With a base at 100 dots, an origin at 20 and a value
    // at 130, the result is 50.
    auto radial = [&](int32_t v, int32_t base, int32_t origin) {
        return saturateToInt32(int64_t{conv(v, dpi, zoom)} + origin - conv(base, dpi, zoom));
    };
    const int32_t xs = radial(o.arcStartX, o.left, p.left), ys = radial(o.arcStartY, o.top, p.top);
    const int32_t xe = radial(o.arcEndX, o.left, p.left), ye = radial(o.arcEndY, o.top, p.top);
    selectObjectPen(handle, dc, o, dpi, zoom);
    selectObjectBrush(handle, dc, o, effects, p.left, p.top, p.right, p.bottom, dpi, zoom);
    SetBkMode(dc, o.backgroundMode);
    // Stays TRUE for an arcMode outside 1 to 3, so such an object draws nothing and still returns
    // 0.
    BOOL ok = TRUE;
    if (o.arcMode == 1) ok = Arc(dc, p.left, p.top, p.right, p.bottom, xs, ys, xe, ye);
    else if (o.arcMode == 2) ok = Pie(dc, p.left, p.top, p.right, p.bottom, xs, ys, xe, ye);
    else if (o.arcMode == 3) ok = Chord(dc, p.left, p.top, p.right, p.bottom, xs, ys, xe, ye);
    restoreObjectBrush(handle, dc, o);
    restoreObjectPen(handle, dc);
    return ok ? 0 : -60;
}

// Halves the difference rather than the sum, which truncates toward a. From 3 to 8 the result is
// 5, from 8 to 3 it is 6, so swapping the arguments can shift a curve by a dot.
POINT midpoint(const POINT &a, const POINT &b) { return {a.x + (b.x - a.x) / 2, a.y + (b.y - a.y) / 2}; }

// Arrow heads of an open figure: the first and last points become the ends
// of the shortened line.
void shortenForHeads(int32_t handle, HDC dc, const JobContext &job, const DrawObject &o,
                     std::vector<POINT> &pts, int32_t dpi, int32_t zoom) {
    // Needs two points, since a head takes its direction from the end point and its neighbour. For
    // a curve that neighbour is a Bezier control point, so the head follows the tangent.
    if (pts.size() < 2 || !hasHeads(o)) return;
    const ArrowPen pen = arrowPenOf(handle, job, o, dpi, zoom);
    int32_t ends[4] = {0, 0, 0, 0};
    // Each end is handled by a call of its own with the other kind set to 0, and only that end's
    // pair of `ends` is read back. In a figure of two points, the second call already sees the
    // moved first point.
    if (o.startArrowKind != 0) {
        const ArrowLine line{pts[0].x, pts[0].y, pts[1].x, pts[1].y, 0, 1, 0};
        drawArrowHead(handle, dc, line, pen, {o.startArrowKind, o.startArrowSize, 0, 0}, ends, dpi, zoom);
        pts[0] = {ends[0], ends[1]};
    }
    if (o.endArrowKind != 0) {
        const size_t n = pts.size();
        const ArrowLine line{pts[n - 2].x, pts[n - 2].y, pts[n - 1].x, pts[n - 1].y, 0, 1, 0};
        drawArrowHead(handle, dc, line, pen, {0, 0, o.endArrowKind, o.endArrowSize}, ends, dpi, zoom);
        pts[n - 1] = {ends[2], ends[3]};
    }
}

// The points are already in dots and are only shifted, not scaled, so dpi and zoom must be the
// ones the points were made for. An object without points counts as nothing to draw and returns 0.
int32_t drawObjectPolygon(int32_t handle, HDC dc, DrawObject &o, const uint8_t *effects, int32_t marginX,
                          int32_t marginY, int32_t dpi, int32_t zoom) {
    const JobContext *job = liveJob(handle);
    if (!job || o.points == nullptr || o.pointCount < 1) return 0;
    // What to subtract from a form coordinate to land in the work bitmap. If left is at 100 dots
    // and the margin is 20, the shift is 80 and a point at 130 goes to 50.
    const int64_t shiftX = int64_t{conv(o.left, dpi, zoom)} - conv(marginX, dpi, zoom);
    const int64_t shiftY = int64_t{conv(o.top, dpi, zoom)} - conv(marginY, dpi, zoom);
    const size_t n = static_cast<size_t>(o.pointCount);
    std::vector<POINT> p(n);
    for (size_t j = 0; j < n; ++j)
        p[j] = {saturateToInt32(o.points[j].x - shiftX), saturateToInt32(o.points[j].y - shiftY)};
    const Placed box = placeBox(o, marginX, marginY, dpi, zoom);
    selectObjectPen(handle, dc, o, dpi, zoom);
    selectObjectBrush(handle, dc, o, effects, box.left, box.top, box.right, box.bottom, dpi, zoom);
    SetBkMode(dc, o.backgroundMode);
    const bool closed = o.polygonClosed == 1;
    int32_t r = 0;
    if (o.polygonStraight == 1) {
        if (closed) {
            r = Polygon(dc, p.data(), static_cast<int>(n)) ? 0 : -61;
        } else {
            // Runs before the line is drawn, because it moves the end points in p to where the
            // heads leave off.
            shortenForHeads(handle, dc, *job, o, p, dpi, zoom);
            r = Polyline(dc, p.data(), static_cast<int>(n)) ? 0 : -62;
        }
    } else {
        // Cubic pieces through every second point; the points between are
        // joined by the middles of their neighbours.
        std::vector<POINT> c;
        // PolyBezier wants one start point plus three per piece, so the list must hold 3k + 1
        // points. The midpoints inserted below bring it to that count and serve as the joints
        // between pieces.
        c.reserve(2 * n + 2);
        const bool odd = n % 2 == 1;
        if (closed) {
            // A closed curve starts and ends at the middle of the first side, so p[0] itself
            // becomes a control point.
            const POINT m01 = n > 1 ? midpoint(p[0], p[1]) : p[0];
            c.push_back(m01);
            for (size_t j = 1; j < n; ++j) {
                // Inserts a joint before p[3], p[5] and so on. With four points the list is m01,
                // p1, p2, the middle of p2 and p3, p3, p0, m01: seven points, two pieces.
                if (j % 2 == 1 && j > 2) c.push_back(midpoint(p[j - 1], p[j]));
                c.push_back(p[j]);
            }
            if (odd) {
                const POINT &last = p[n - 1];
                // With an odd count the last piece would be two points short. The point two thirds
                // of the way from p[0] to the last point ends one piece, the next at one third is
                // the first control point of the closing piece. With p[0].x = 0 and last.x = 30
                // they lie at 20 and 10.
                c.push_back({p[0].x + (last.x - p[0].x) * 2 / 3, p[0].y + (last.y - p[0].y) * 2 / 3});
                c.push_back({p[0].x + (last.x - p[0].x) / 3, p[0].y + (last.y - p[0].y) / 3});
            }
            c.push_back(p[0]);
            c.push_back(m01);
            // PolyBezier alone only strokes, so the closed curve goes through a path that can be
            // filled as well. When PolyBezier fails, AbortPath drops the open path so that later
            // drawing in this DC is not collected into it.
            if (!BeginPath(dc)) r = -56;
            else if (!PolyBezier(dc, c.data(), static_cast<DWORD>(c.size()))) r = -63, AbortPath(dc);
            else if (!EndPath(dc)) r = -57;
            else if (!StrokeAndFillPath(dc)) r = -58;
        } else {
            c.push_back(p[0]);
            for (size_t j = 1; j < n; ++j) {
                const bool lastIndex = j == n - 1;
                // With an odd count the extra midpoint goes before the last point instead. Three
                // points give p0, p1, the middle of p1 and p2, p2; five give seven points, or two
                // pieces.
                if ((lastIndex && odd) || (!lastIndex && j % 2 == 1 && j > 2))
                    c.push_back(midpoint(p[j - 1], p[j]));
                c.push_back(p[j]);
            }
            // Works on the Bezier list and not on p, so the end points move while the control
            // points next to them stay.
            shortenForHeads(handle, dc, *job, o, c, dpi, zoom);
            r = PolyBezier(dc, c.data(), static_cast<DWORD>(c.size())) ? 0 : -63;
        }
    }
    restoreObjectBrush(handle, dc, o);
    restoreObjectPen(handle, dc);
    return r;
}

// The position comes from the margins alone; left and top of a text object play no part here. The
// fill of the path branch is the brush in the DC: the black one selected below in the mask passes,
// otherwise the caller's.
int32_t drawObjectText(int32_t handle, HDC dc, DrawObject &o, int32_t marginX, int32_t marginY, int32_t dpi,
                       int32_t zoom) {
    const bool masking = maskingPass(o);
    TextAttributes2 request{};
    request.base.outline = static_cast<uint8_t>(o.penOn);
    request.base.textColor = static_cast<uint32_t>(o.penColour);
    request.outlineWidth = static_cast<int16_t>(o.penWidth);
    request.outlineColor = static_cast<uint32_t>(o.outlineColour);
    request.outlineStyle = static_cast<uint8_t>(o.penStyle);
    request.outlineCap = static_cast<uint8_t>(o.lineCap);
    request.outlineJoin = static_cast<uint8_t>(o.lineJoin);
    HPEN pen = createTextOutlinePen(handle, request, masking ? 1 : 0, dpi, zoom);
    HGDIOBJ oldPen = pen ? SelectObject(dc, pen) : nullptr;
    HGDIOBJ oldBrush = nullptr;
    // A stock brush, so it is only deselected at the end and not deleted. In a shadow pass without
    // a mask flag the caller's brush stays.
    if (o.maskPass || o.monoMaskPass) oldBrush = SelectObject(dc, GetStockObject(BLACK_BRUSH));
    HGDIOBJ oldFont = nullptr;
    // fontSelected means the caller has put its own font into the DC, which must not be replaced
    // by the object's.
    if (!o.fontSelected && o.hasFont == 1 && o.font) oldFont = SelectObject(dc, o.font);

    // Adds half a dot before truncating, so 10.6 dots become 11, where conv would cut to 10.
    auto origin = [&](int32_t margin) {
        return static_cast<int32_t>(
            std::trunc(zoom * hundredthMmToTwipsExact(margin) / 100 * dpi / 1440 + 0.5));
    };
    const int32_t x = origin(marginX), y = origin(marginY);
    const int length = std::max(o.textLength, 0);
    auto textOut = [&] {
        if (o.textW) TextOutW(dc, x, y, reinterpret_cast<LPCWSTR>(o.textW), length);
        else if (o.textA) TextOutA(dc, x, y, o.textA, length);
    };
    const bool outlined = o.penOn != 0 && o.penStyle != PEN_NONE;
    // Glyphs have to become a path when a pen outlines them or a brush fills them, because TextOut
    // itself paints only in the text colour.
    if (o.effectKind == 25 || o.brushPass || outlined) {
        BeginPath(dc);
        // With an opaque background GDI would take the character cells into the path and not just
        // the glyph shapes.
        SetBkMode(dc, TRANSPARENT);
        textOut();
        EndPath(dc);
        SetBkMode(dc, o.backgroundMode);
        StrokeAndFillPath(dc);
    } else {
        SetBkMode(dc, o.backgroundMode == OPAQUE ? OPAQUE : TRANSPARENT);
        SetTextColor(dc, masking ? BLACK : static_cast<COLORREF>(o.penColour));
        textOut();
    }
    if (oldFont) SelectObject(dc, oldFont);
    if (oldBrush) SelectObject(dc, oldBrush);
    if (pen) {
        SelectObject(dc, oldPen);
        DeleteObject(pen);
    }
    return 0;
}

// Only the position follows dpi and zoom. The picture is copied at its own size, dot for dot, so
// imageWidth and imageHeight must already suit the pass.
int32_t drawObjectImage(HDC dc, DrawObject &o, int32_t marginX, int32_t marginY, int32_t dpi, int32_t zoom) {
    const void *bits = o.imageBits;
    // The shadow picture takes precedence when several flags are set. A pass whose picture is null
    // draws nothing and returns 0.
    if (o.shadowPass || o.monoMaskPass) bits = o.imageShadowBits;
    else if (o.maskPass) bits = o.imageMaskBits;
    if (!bits || !o.imageInfo) return 0;
    StretchDIBits(dc, conv(marginX, dpi, zoom), conv(marginY, dpi, zoom), o.imageWidth, o.imageHeight, 0, 0,
                  o.imageWidth, o.imageHeight, bits, o.imageInfo, DIB_RGB_COLORS, SRCCOPY);
    return 0;
}

} // namespace

int32_t drawObjectShape(int32_t handle, HDC dc, DrawObject &o, const uint8_t *effects, int32_t marginX,
                        int32_t marginY, int32_t dpi, int32_t zoom) {
    switch (o.kind) {
    case OBJECT_LINE: return drawObjectLine(handle, dc, o, marginX, marginY, dpi, zoom);
    case OBJECT_RECT: return drawObjectRect(handle, dc, o, effects, marginX, marginY, dpi, zoom);
    case OBJECT_ELLIPSE: return drawObjectEllipse(handle, dc, o, effects, marginX, marginY, dpi, zoom);
    case OBJECT_ARC: return drawObjectArc(handle, dc, o, effects, marginX, marginY, dpi, zoom);
    case OBJECT_POLYGON: return drawObjectPolygon(handle, dc, o, effects, marginX, marginY, dpi, zoom);
    case OBJECT_TEXT: return drawObjectText(handle, dc, o, marginX, marginY, dpi, zoom);
    case OBJECT_PICTURE: return drawObjectImage(dc, o, marginX, marginY, dpi, zoom);
    default: return 0;
    }
}

void selectObjectPen(int32_t handle, HDC dc, const DrawObject &o, int32_t dpi, int32_t zoom) {
    JobContext *job = liveJob(handle);
    if (!job) return;
    // Cleared first, so that a failed pen creation leaves restoreObjectPen with nothing to undo.
    job->savedObjectPen = nullptr;
    const COLORREF colour = maskingPass(o) ? BLACK : static_cast<COLORREF>(o.penColour);
    // penOn switches off only the outline of other kinds; a line is nothing but its pen and keeps
    // its style.
    const int32_t style = o.penOn == 0 && o.kind != OBJECT_LINE ? PEN_NONE : o.penStyle;
    HPEN pen = createItemPen(handle, passPenWidth(handle, o, dpi, zoom), style, colour, o.lineCap, o.lineJoin);
    if (pen) job->savedObjectPen = SelectObject(dc, pen);
}

void restoreObjectPen(int32_t handle, HDC dc) {
    JobContext *job = liveJob(handle);
    if (!job || !job->savedObjectPen) return;
    // SelectObject hands back the pen that was in the DC, which is taken to be the object's and
    // deleted. Any other pen selected in between must therefore be out again by now.
    HGDIOBJ pen = SelectObject(dc, job->savedObjectPen);
    if (pen) DeleteObject(pen);
    job->savedObjectPen = nullptr;
}

// The order of the cases decides: the caller's brush first, then the black silhouette, the shaded
// frame, no fill, and last the fill codes. The background mode set here lasts only until the shape
// drawers apply the object's own.
void selectObjectBrush(int32_t handle, HDC dc, const DrawObject &o, const uint8_t *, int32_t, int32_t, int32_t,
                       int32_t, int32_t, int32_t) {
    JobContext *job = liveJob(handle);
    if (!job) return;
    job->savedObjectBrush = nullptr;
    // The saved brush is already null at this point, so the caller's brush stays in the DC and no
    // restore will touch it.
    if (o.brushPass) return;
    const bool colour = colorOutput(*job) != 0;
    HBRUSH brush = nullptr;
    if (o.maskPass || o.monoMaskPass) {
        brush = CreateSolidBrush(BLACK);
    } else if (o.effectKind == 25) {
        SetBkMode(dc, o.backgroundMode);
        SetBkColor(dc, WHITE);
        brush = CreateSolidBrush(colour ? static_cast<COLORREF>(o.penColour) : BLACK);
    } else if (o.fillCode == 0) {
        brush = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    } else if ((o.effectKind >= 21 && o.effectKind <= 24) || o.backgroundMode != TRANSPARENT) {
        SetBkMode(dc, OPAQUE);
        SetBkColor(dc, colour ? static_cast<COLORREF>(o.fillColour) : WHITE);
        brush = CreateSolidBrush(BLACK);
    } else if (o.fillCode >= 6 && o.fillCode <= 11) {
        SetBkMode(dc, OPAQUE);
        SetBkColor(dc, WHITE);
        brush = CreateHatchBrush(hatchStyle(o.fillCode), BLACK);
    } else {
        SetBkMode(dc, OPAQUE);
        SetBkColor(dc, colour ? static_cast<COLORREF>(o.fillColour) : WHITE);
        brush = CreateSolidBrush(BLACK);
    }
    if (brush) job->savedObjectBrush = SelectObject(dc, brush);
}

void restoreObjectBrush(int32_t handle, HDC dc, const DrawObject &o) {
    JobContext *job = liveJob(handle);
    // brushPass must have the same value here as at the select; if it were set in between, the
    // object's brush would stay in the DC and not be deleted.
    if (!job || o.brushPass || !job->savedObjectBrush) return;
    HGDIOBJ brush = SelectObject(dc, job->savedObjectBrush);
    // This may be the stock NULL_BRUSH of an unfilled object, on which DeleteObject has no effect.
    if (brush) DeleteObject(brush);
    job->savedObjectBrush = nullptr;
}

void objectBounds(int32_t handle, DrawObject &o, int32_t *x, int32_t *y, int32_t *width, int32_t *height) {
    const JobContext *job = liveJob(handle);
    int64_t bx = 0, by = 0, bw = 0, bh = 0;
    // A line may run in any direction, so the box is taken from the smaller ends and absolute
    // distances. The other shapes use right minus left as it is and rely on ordered edges.
    if (o.kind == OBJECT_LINE) {
        bx = std::min(o.left, o.right);
        bw = std::llabs(int64_t{o.right} - o.left);
        by = std::min(o.top, o.bottom);
        bh = std::llabs(int64_t{o.bottom} - o.top);
    } else if (o.kind == OBJECT_TEXT) {
        if (job && job->outputDpi > 0 && job->zoom > 0) {
            // Turns output dots back into 0.01 mm: dots to twips, section and origin offsets,
            // zoom, then 1.763 per twip. With no offsets, 600 dots at 300 dpi and 100 percent are
            // 2880 twips, or 5077. Without a job, or with a dpi or zoom of 0, the position stays
            // 0.
            auto back = [&](int64_t v, int64_t section, int64_t origin) {
                return ((v * 1440 / job->outputDpi - section + origin) * 100 / job->zoom) * 1763 / 1000;
            };
            bx = back(o.left, job->sectionOffsetX, job->originOffsetX);
            by = back(o.top, job->sectionOffsetY, job->originOffsetY);
        }
        // The frame is a square that depends on the character size and not on textLength. A
        // charSize of 120 at 100 percent gives s = 423; m is about 564, so a side is about 1551,
        // and half as much again with a font.
        const int64_t s = (int64_t{o.charSize} * 3526 / 1000) * o.charScale / 100;
        const int64_t m = int64_t{twipsToHundredthMm(saturateToInt32(2 * int64_t{o.charSize}))} * 4 / 3;
        o.textFrameMargin = saturateToInt32(m);
        bw = bh = s + 2 * m;
        if (o.hasFont == 1) bw = bw * 3 / 2, bh = bh * 3 / 2;
    } else {
        bx = o.left;
        by = o.top;
        bw = int64_t{o.right} - o.left;
        bh = int64_t{o.bottom} - o.top;
    }
    // Extrusion depth is added to the size here, so objectMargins must not add it a second time.
    if (o.effectKind >= 21 && o.effectKind <= 24) bw += o.effectX, bh += o.effectY;
    *x = saturateToInt32(bx);
    *y = saturateToInt32(by);
    *width = saturateToInt32(bw);
    *height = saturateToInt32(bh);
}

// Width and height are read and grown in place, while the margins are only written. Callers
// therefore pass the size that objectBounds gave.
void objectMargins(int32_t handle, const DrawObject &o, int32_t *width, int32_t *height, int32_t *marginX,
                   int32_t *marginY, int32_t dpi, int32_t zoom) {
    const JobContext *job = liveJob(handle);
    int64_t w = *width, h = *height, mx = 0, my = 0;
    const int32_t kind = o.effectKind;
    if (o.kind == OBJECT_TEXT) {
        mx = my = o.textFrameMargin;
        if ((o.textMarginX != 0 || o.textMarginY != 0) && job) {
            mx += dotsToHundredthMm(o.textMarginX, job->effectResolution);
            my += dotsToHundredthMm(o.textMarginY, job->effectResolution);
        }
    }
    if (kind == 5 || kind == 6) {
        // The sideways reach of a slanted shadow, from the height before edge and pen are added. A
        // height of 1000 at 45 degrees gives 1200. The clamp is needed because the tangent grows
        // without useful limit near 90 degrees.
        const double e = std::trunc(double(h) * std::tan(o.slantAngle * 3.141593 / 180) * 1.2);
        const int64_t slant = static_cast<int64_t>(std::clamp(e, -double(INT32_MAX), double(INT32_MAX)));
        w += slant;
        // Kind 5 needs the room on the left and so moves the object right; kind 6 leaves it on the
        // right.
        if (kind == 5) mx += slant;
    }
    if ((kind >= 1 && kind <= 10) || kind == 25) {
        w += 2 * int64_t{o.effectWidth}, h += 2 * int64_t{o.effectWidth};
        mx += o.effectWidth, my += o.effectWidth;
    }
    // The pen width goes through whole dots of the pass and back, so the room matches the width
    // really drawn. One full width is kept free on each side.
    const int32_t penDots = std::max(penWidthForDpi(handle, o.penWidth, dpi, zoom), 0);
    const int64_t p = dotsToHundredthMm(penDots, dpi);
    w += 2 * p, h += 2 * p, mx += p, my += p;
    if (kind >= 21 && kind <= 24 && job) w += job->currentPenWidth, h += job->currentPenWidth;
    // The margin grows only on the side the offset reaches to. Kind 7 moves the object right and
    // down, kind 8 down, kind 9 right, and kind 10 leaves all the room at the right and bottom.
    if (kind >= 7 && kind <= 10) {
        w += o.effectX, h += o.effectY;
        if (kind == 7 || kind == 9) mx += o.effectX;
        if (kind == 7 || kind == 8) my += o.effectY;
    }
    // Kinds 21 to 23 place the object within the depth already counted by objectBounds, so only
    // the margins change; kind 24 stays at the top left.
    if (kind == 21) mx += o.effectX, my += o.effectY;
    if (kind == 22) my += o.effectY;
    if (kind == 23) mx += o.effectX;
    const bool openFigure = o.kind == OBJECT_LINE || (o.kind == OBJECT_POLYGON && o.polygonClosed != 1);
    // Arrow heads get five pen widths on each side: a width of 35 adds 350 to the size and 175 to
    // each margin. Closed polygons are left out since they are drawn without heads.
    if (openFigure && hasHeads(o)) {
        const int64_t a = devicePixelsToHundredthMm(penDots, dpi);
        w += 10 * a, h += 10 * a, mx += 5 * a, my += 5 * a;
    }
    *width = saturateToInt32(w);
    *height = saturateToInt32(h);
    *marginX = saturateToInt32(mx);
    *marginY = saturateToInt32(my);
}
