/*
 * Works out where decorated text goes: which character is the nth, where it sits on an elliptic
 * arc and how far it is turned, and to which row a warped pixel moves. arcPoint takes a point from
 * circlePoint, has intersectEllipseLine cut the line through it with the ellipse, and derives the
 * angle from the result. warpTargetRow squeezes a column into a straight-edged band or a parabola,
 * by shape number. The functions share no state.
 */
#include "text/deco_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/win.h"

namespace {

constexpr double PI_DECO = 3.14159; // the turn of decorated characters is worked with this value
constexpr double SEARCH_STEP = 0.1;
constexpr int32_t SEARCH_STEPS_MAX = 100000;

// A finite value as an int; anything else as 0.
int32_t toInt(double v) { return std::isfinite(v) ? static_cast<int32_t>(std::clamp(v, -1e9, 1e9)) : 0; }

bool isLead(unsigned char c) { return win::IsDBCSLeadByte(c) != 0; }

} // namespace

int32_t countCharsA(const char *text) {
    if (!text) return 0;
    int32_t n = 0;
    // A lead byte right before the terminator counts as one character, so the step of 2 cannot
    // jump over the 0.
    for (size_t i = 0; text[i]; ++n) i += isLead(static_cast<unsigned char>(text[i])) && text[i + 1] ? 2 : 1;
    return n;
}

int32_t nthCharA(int32_t n, const char *text, char out[3]) {
    out[0] = 0;
    if (!text || n < 1) return 0;
    size_t i = 0;
    for (int32_t k = 1; text[i]; ++k) {
        const size_t len = isLead(static_cast<unsigned char>(text[i])) && text[i + 1] ? 2 : 1;
        if (k == n) {
            std::memcpy(out, text + i, len);
            out[len] = 0;
            return static_cast<int32_t>(len);
        }
        i += len;
    }
    return 0;
}

int32_t nthCharW(int32_t n, const char16_t *text, char16_t out[2]) {
    out[0] = 0;
    if (!text || n < 1) return 0;
    for (int32_t k = 1; *text; ++k, ++text)
        if (k == n) {
            out[0] = *text;
            out[1] = 0;
            return 1;
        }
    return 0;
}

NthChar nthChar(int32_t n, const char *text, const char16_t *wideText) {
    NthChar c;
    c.isWide = wideText != nullptr;
    c.length = c.isWide ? nthCharW(n, wideText, c.wide) : nthCharA(n, text, c.narrow);
    return c;
}

void circlePoint(int32_t radius, double degrees, double *sx, double *sy) {
    const double a = degrees * PI_DECO / 180;
    *sx = std::sin(a) * radius;
    *sy = std::cos(a) * radius;
    if (degrees > 90) *sx = -*sx;
}

void intersectEllipseLine(double x1, double y1, double x2, double y2, int32_t rx, int32_t ry, double *x,
                          double *y) {
    // When x1 equals x2 the slope is infinite, no step is accepted and x stays 0.1 left of the
    // line; arcPoint truncates that to 0 at 0 degrees.
    const double slope = (y1 - y2) / (x1 - x2);
    const double lo = std::min(x1, x2) - SEARCH_STEP, hi = std::max(x1, x2) + SEARCH_STEP;
    const double rx2 = double(rx) * rx, ry2 = double(ry) * ry;
    double best = 1e9, bestX = lo;
    int32_t steps = 0;
    for (double at = lo; at <= hi; at += SEARCH_STEP) {
        // y2 is left out, so the second point must lie on the axis, as arcPoint's does. Squares
        // are compared, so the caller has to give y its sign.
        const double lineY = (at - x2) * slope;
        const double e = std::fabs((1 - at * at / rx2) * ry2 - lineY * lineY);
        if (e <= best) {
            best = e;
            bestX = at;
        }
        if (++steps > SEARCH_STEPS_MAX) break;
    }
    *x = bestX;
    // Past the end of the axis the ellipse has no point: its height is 0.
    const double h = (1 - bestX * bestX / rx2) * ry2;
    *y = h > 0 ? std::sqrt(h) : 0;
}

void arcPoint(int32_t shape, double start, double step, int32_t k, int32_t rx, int32_t ry, int32_t *px,
              int32_t *py, double *angle, int32_t lowerFlag) {
    const double t = k * step + start;
    // Folds angles past 90 back: t = 150 is worked as l = 30, and y gets its minus sign below.
    const double l = t <= 90 ? t : std::fabs(180 - t);
    double sx = 0, sy = 0;
    circlePoint(rx, l, &sx, &sy);
    double X = 0, Y = 0;
    intersectEllipseLine(sx, sy, rx * l / 90, 0, rx, ry, &X, &Y);
    const double y = t <= 90 ? Y : -Y;
    *px = toInt(std::fabs(std::trunc(X)));
    *py = toInt(std::trunc(y));
    if (*px == rx && *py == 0) {
        const bool upper = (lowerFlag == 0) == (rx > 0);
        *angle = upper ? 90 : 270;
        return;
    }
    const double rx2 = double(rx) * rx, ry2 = double(ry) * ry;
    // Direction of the ellipse's normal, from the vertical. On a circle, X = y gives 45; y = -X
    // gives an arctangent of -45, which 180 brings to 135.
    double a = t <= 90 ? std::atan(std::fabs(X) * ry2 / (rx2 * y)) * 180 / PI_DECO
                       : std::atan(ry2 * X / (rx2 * y)) * 180 / PI_DECO + 180;
    if (shape == 24) a += 180;
    // One subtraction is enough: the angle is at most about 270 before the half turn, so 450
    // becomes 90.
    if (a > 360) a -= 360;
    *angle = std::isfinite(a) ? a : 0;
}

int32_t slantDegrees(double rise, double run) {
    if (rise <= 0) return 0;
    if (run <= 0) return 90;
    return static_cast<int32_t>(std::trunc(std::atan(rise / run) * 180 / PI_DECO));
}

double arcSweep(int32_t strength) { return strength * 3.59; }

int32_t warpTextTop(int32_t shape, int32_t boxHeight, int32_t cy) {
    if (shape < 1 || shape > DECO_WARP_LAST) return 0;
    // Leaves a quarter of cy free below the text: box 100 and cy 20 give 75, halved to 37 for the
    // middle position.
    const int32_t bottom = boxHeight - cy / 4 - cy;
    switch (shape % 3) {
    case 1: return bottom;
    case 2: return 0;
    default: return bottom / 2;
    }
}

namespace {

// The band of shapes 1-12 into which column x is squeezed.
double warpBand(int32_t shape, int32_t x, int32_t w, int32_t h, int32_t a0) {
    // The band is between a0 and h high. With w = 200, h = 100 and a0 = 40, column 20 gives 46 for
    // shapes 1-3, 94 for 4-6, 88 for 7-9 and 52 for 10-12.
    const double k = double(h) - a0;
    const int32_t half = w / 2;
    if (shape <= 3) return k * x / w + a0;
    if (shape <= 6) return k * (w - x) / w + a0;
    if (half == 0) return a0;
    if (shape <= 9) return k * std::abs(x - half) / half + a0;
    const int32_t v = x < half ? x : w - x;
    return k * v / half + a0;
}

// Shapes 15 and 18: each half of the column squeezed toward the middle.
double halvesRow(double p, int32_t y, int32_t h) {
    const double hh = h * 0.5;
    // With h = 100 and p = 20, row 0 goes to 10, row 25 to 30 and row 50 stays. At h = 1 row 0
    // skips this branch, which would divide by 0.
    if (y < h / 2) return (hh - p * 0.5) * y / (h / 2) + p * 0.5;
    return (hh - p * 0.5) * (y - hh) / hh + hh;
}

} // namespace

int32_t warpTargetRow(int32_t shape, int32_t strength, int32_t x, int32_t y, int32_t w, int32_t h) {
    if (w <= 0 || h <= 0) return 0;
    double r = y;
    const int32_t s = 100 - strength;
    if (shape >= 1 && shape <= 12) {
        const int32_t a0 = h * s / 100;
        const double t = warpBand(shape, x, w, h, a0);
        const double base = y * t / h;
        // The band rests on the bottom, the top or the middle: y = 50, h = 100 and t = 60 give
        // base 30 and rows 70, 30 and 50.
        switch (shape) {
        case 1:
        case 7:
        case 10: r = base + (h - t); break;
        case 2: r = base; break;
        case 3: r = base + (h - t) * 0.5; break;
        case 4: r = base + (h - t) + 0.5; break;
        case 5:
        case 8:
        case 11: r = base + 0.5; break;
        default: r = base + (h - t) * 0.5 + 0.5; break;
        }
    } else if (shape >= 13 && shape <= DECO_WARP_LAST) {
        const int32_t a = strength * h / 100;
        const int32_t half = w / 2;
        const double u = shape == 13 ? x - w * 0.5 : double(x - half);
        // q = u^2 / 4P with P = half^2 / 4a: 0 in the middle, a at the edges.
        double q = 0;
        // Equals a * (u / half)^2: a = 40, half = 100 and u = 50 give 10. The test avoids a
        // division by 0 at strength 0 or width 1.
        if (a > 0 && half > 0) q = u * u / (4 * (double(half) * half / (4.0 * a)));
        switch (shape) {
        case 13: {
            const double p = a - q;
            r = (h - p) * y / h + p;
            break;
        }
        // Row 0 stays and the rows below are pulled up, most in the middle: strength 50, h = 100
        // and y = 80 give 40 there and 60 at the edges.
        case 14: r = q * (strength * y / 100.0) / h + s * y / 100.0; break;
        case 15: r = halvesRow(a - q, y, h); break;
        // The band of 16 bulges to the full height in the middle and to h - a at
        // the edges, so that strength 0 keeps every row.
        case 16: r = (h - q) * y / h + q; break;
        case 17: r = (h - q) * (strength * y / 100.0) / h + s * y / 100.0; break;
        default: r = halvesRow(q, y, h); break;
        }
    }
    // A shape outside the known range arrives here with r = y, so its rows stay where they are.
    return std::clamp(toInt(std::trunc(r)), 0, h - 1);
}
