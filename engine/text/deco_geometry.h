// Geometry of decorated text: the points and angles that put characters
// along a diagonal of the item box or an ellipse inscribed in it, and the
// character counting of the texts they spread.
#pragma once

#include <cstdint>

// Characters of a code page 932 text (a lead byte and its trail byte count
// as one).
int32_t countCharsA(const char *text);
// Copies character n (from 1) and a terminator into out (3 bytes); its
// length 1 or 2, or 0 when n is beyond the end.
int32_t nthCharA(int32_t n, const char *text, char out[3]);
// The same for a UTF-16 text, one unit (out holds 2 units); 1 or 0.
int32_t nthCharW(int32_t n, const char16_t *text, char16_t out[2]);
// Character n (from 1) of the wide text when there is one, else of the
// narrow text; `length` 0 when n is beyond the end.
struct NthChar {
    char narrow[3] = {};
    char16_t wide[2] = {};
    int32_t length = 0;
    bool isWide = false;
    const char16_t *w() const { return isWide ? wide : nullptr; }
};
NthChar nthChar(int32_t n, const char *text, const char16_t *wideText);

// The point at `degrees` from the vertical on a circle: sx = sin x radius,
// sy = cos x radius, sx negated above 90 degrees.
void circlePoint(int32_t radius, double degrees, double *sx, double *sy);
// The point of the ellipse x^2/rx^2 + y^2/ry^2 = 1 nearest, in steps of 0.1
// along x, to the line through (x2, 0) and (x1, y1); y is the upper half.
void intersectEllipseLine(double x1, double y1, double x2, double y2, int32_t rx, int32_t ry, double *x,
                          double *y);
// Where character step k of an arc starting at `start` degrees and going by
// `step` lies on the ellipse of semi-axes rx, ry around the arc's centre:
// px to the side, py upward (dots), and the character's turn in degrees.
// lowerFlag 1 for arcs centred on the bottom of the ellipse; shape 24 turns
// its characters by a further 180 degrees.
void arcPoint(int32_t shape, double start, double step, int32_t k, int32_t rx, int32_t ry, int32_t *px,
              int32_t *py, double *angle, int32_t lowerFlag);
// The slope of slanted text in whole degrees: 0 when rise <= 0, 90 when
// run <= 0, else the truncated arc tangent of rise / run.
int32_t slantDegrees(double rise, double run);
// The sweep of arc text: warp strength x 3.59 degrees.
double arcSweep(int32_t strength);

// Envelope shapes 1-18 keep the text line at the bottom (1, 4, 7, 10, 13,
// 16), the top (2, 5, ...) or the middle (3, 6, ...) of the box; other
// codes at the top.
constexpr int32_t DECO_WARP_LAST = 18;
// The top of the text line (height cy) in a box of boxHeight dots.
int32_t warpTextTop(int32_t shape, int32_t boxHeight, int32_t cy);
// The row to which the envelope of `shape` at warp strength 0-100 moves
// pixel (x, y) of a w x h picture, truncated and held inside the picture.
// Codes without an envelope keep every row.
int32_t warpTargetRow(int32_t shape, int32_t strength, int32_t x, int32_t y, int32_t w, int32_t h);
