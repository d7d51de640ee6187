// Boxes with rounded corners: the outline as a path of lines and quarter
// curves, drawn through the device layer (kbDrawBox, kbExtDrawBox) or with
// plain GDI on a work surface (roundedRectPath, for effect pictures).
#pragma once

#include <cstdint>

#include "platform/win.h"

struct JobContext;

// Corner bits of rounded boxes.
constexpr int32_t CORNER_BIT_TOP_LEFT = 1;
constexpr int32_t CORNER_BIT_TOP_RIGHT = 2;
constexpr int32_t CORNER_BIT_BOTTOM_LEFT = 4;
constexpr int32_t CORNER_BIT_BOTTOM_RIGHT = 8;

// Results of the path's steps, in the order they are taken.
constexpr int32_t ERR_MOVE_TO = -52;
constexpr int32_t ERR_LINE_TO = -53;
constexpr int32_t ERR_RECTANGLE = -54;
constexpr int32_t ERR_POLY_BEZIER_TO = -55;
constexpr int32_t ERR_BEGIN_PATH = -56;
constexpr int32_t ERR_END_PATH = -57;
constexpr int32_t ERR_STROKE_AND_FILL_PATH = -58;

// The corner of a rounded box: `size` dots along each side from the corner,
// the curve's inner control points `half` dots from it.
struct CornerSize {
    int32_t size, half;
};

// The corner size of a radius in 0.01 mm at the job's output resolution and
// zoom: size R x zoom / 100 and half R x zoom / 200 of R =
// mm100ToDevice(radius).
CornerSize cornerSizeOf(const JobContext &job, int32_t radius);

// A corner size held so that the outline never crosses itself: where two
// rounded corners share a side, each takes at most half of it, else at
// most the whole side. Sides in dots, signs ignored.
CornerSize holdCornerSize(CornerSize corner, int32_t bits, int64_t width, int64_t height);

// The outline from (left, top) to (right, bottom), counter-clockwise on the
// page from the top-left corner: the start point, then per side (left,
// bottom, right, top) the end of its straight part and, at a rounded
// corner, the curve's three points.
struct RoundedOutline {
    win::POINT start;
    struct Side {
        win::POINT lineEnd;
        bool curved;
        win::POINT curve[3];
    } sides[4];
};
RoundedOutline roundedOutline(int32_t left, int32_t top, int32_t right, int32_t bottom, CornerSize corner,
                              int32_t bits);

// Draws the outline as a stroked and filled path with `steps`, which has
// beginPath(), moveTo(x, y), lineTo(x, y), polyBezierTo(points, 3),
// endPath() and strokeAndFillPath(), each true when it succeeded. 0, or the
// code of the first step that failed.
template <class Steps> int32_t drawRoundedOutline(const RoundedOutline &o, Steps &steps) {
    if (!steps.beginPath()) return ERR_BEGIN_PATH;
    if (!steps.moveTo(o.start.x, o.start.y)) return ERR_MOVE_TO;
    for (const RoundedOutline::Side &side : o.sides) {
        if (!steps.lineTo(side.lineEnd.x, side.lineEnd.y)) return ERR_LINE_TO;
        if (side.curved && !steps.polyBezierTo(side.curve, 3)) return ERR_POLY_BEZIER_TO;
    }
    if (!steps.endPath()) return ERR_END_PATH;
    if (!steps.strokeAndFillPath()) return ERR_STROKE_AND_FILL_PATH;
    return 0;
}

// The outline from (left, top) to (right, bottom) with the corners of `bits`
// rounded by `corner`, stroked and filled: with plain GDI on a work device
// context (a failed path is abandoned), or through the device layer on a
// job's device context. 0, or the code of the first step that failed.
int32_t roundedBoxPath(win::HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom, CornerSize corner,
                       int32_t bits);
int32_t devRoundedBoxPath(int32_t job, win::HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom,
                          CornerSize corner, int32_t bits);

// On a work device context (plain GDI, origin at the shape's top-left
// corner): the box (0, 0)-(width, height) in dots with the corners of a
// kbExtDrawBox of (x1, y1)-(x2, y2), radius and corners (0.01 mm; the radius
// held to half of each side), at the job's output resolution and zoom;
// without radius or corners the square box Rectangle(0, 0, width + 1,
// height + 1). 0, -52 to -58 from the path's steps, -54 for the square box,
// -3 for a handle that is no live job.
int32_t roundedRectPath(int32_t handle, win::HDC dc, int32_t width, int32_t height, int32_t x1, int32_t y1,
                        int32_t x2, int32_t y2, int32_t radius, int32_t corners);
// The same with the shape's top-left corner at (originX, originY) of the
// work device context (a band of a larger shape).
int32_t roundedRectPathAt(int32_t handle, win::HDC dc, int32_t originX, int32_t originY, int32_t width,
                          int32_t height, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t radius,
                          int32_t corners);

// The radius of kbExtDrawBox and roundedRectPath: at most half of either
// side of (x1, y1)-(x2, y2) (0.01 mm, signs ignored).
int32_t halfSideRadius(int32_t radius, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
