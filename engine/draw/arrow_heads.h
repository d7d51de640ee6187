// Arrow heads at the ends of lines and open polylines: triangles, open
// heads, notched heads, diamonds and circles or ellipses in nine sizes,
// scaled by the pen width.
#pragma once

#include <cstdint>

#include "platform/win_types.h"

constexpr int32_t ARROW_TRIANGLE = 1;
constexpr int32_t ARROW_OPEN = 2;
constexpr int32_t ARROW_NOTCHED = 3;
constexpr int32_t ARROW_DIAMOND = 4;
constexpr int32_t ARROW_ROUND = 5;
constexpr int32_t ARROW_MAX_POINTS = 14;

constexpr int32_t ARROW_START = 1;
constexpr int32_t ARROW_END = 2;

// The point set of one head in its own frame (origin at the line end, +y
// along the line into it, x across); the last point is where the line
// ends. `end` 1 start, 2 end; base and lineWidth in dots; even the even
// flag. Returns the number of points (at most ARROW_MAX_POINTS).
int32_t arrowHeadPoints(int32_t end, int32_t lineCap, int32_t kind, int32_t size, int32_t base,
                        int32_t lineWidth, int32_t even, win::POINT *points);

// Half away from zero.
int32_t roundToInt(double v);
// The angle of the line toward (x2, y2), turned so that 0 points the +y axis
// of a head along it; degrees 0-360.
double arrowLineAngle(double x1, double y1, double x2, double y2);
// Turns the points by the angle of the line (x1, y1) -> (x2, y2).
void rotateArrowPoints(int32_t count, win::POINT *points, double x1, double y1, double x2, double y2);

// Head base and line width of a pen of penWidth96 pixels (96 dpi) at dpi
// and zoom, and the even flag.
struct ArrowScale {
    int32_t base, lineWidth, even;
};
ArrowScale arrowScale(int32_t penWidth96, int32_t dpi, int32_t zoom);

// Where a drawn line goes and in what form its ends are given.
struct ArrowLine {
    int32_t x1, y1, x2, y2;
    int32_t formCoordinates;   // 1: form twips placed like items
    int32_t deviceCoordinates; // 1: dots as given (wins over formCoordinates)
    int32_t drawLine;          // 1: the shortened line is drawn, else given back
};
struct ArrowPen {
    int32_t penWidth96, lineCap, penStyle, penWidthDots;
    win::COLORREF colour;
};
struct ArrowKinds {
    int32_t startKind, startSize, endKind, endSize;
};
// Draws the heads of a line on dc and the shortened line (drawLine 1), or
// gives the shortened ends in lineEnds (start x, y, end x, y). On the job's
// output device context the heads go through the device layer (and to the
// PDF writer); on any other device context (an effect's work bitmap) they
// are drawn on that context alone. Returns 0.
int32_t drawArrowHead(int32_t handle, win::HDC dc, const ArrowLine &line, const ArrowPen &pen,
                      const ArrowKinds &kinds, int32_t lineEnds[4], int32_t dpi, int32_t zoom);
