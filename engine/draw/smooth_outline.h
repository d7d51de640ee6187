// The Bezier points of a smoothed polygon: cubic pieces through every second
// point, the points between joined by the middles of their neighbours so
// the curve stays smooth. point(j) gives point j, middle(a, b) the middle of
// points a and b.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win_types.h"

// Room the points of an outline through n points take at most.
constexpr size_t smoothedOutlineCapacity(size_t n) { return 2 * n + 1; }

// A closed outline through n >= 2 points; closing(k) is the point k thirds
// of the way from point 0 to the last point, which an odd count needs on
// its closing side. The number of points written.
template <class Point, class Middle, class Closing>
int32_t smoothedClosedOutline(int32_t n, Point point, Middle middle, Closing closing, win::POINT *out) {
    int32_t count = 0;
    out[count++] = middle(0, 1);
    for (int32_t j = 1; j < n; ++j) {
        if (j % 2 == 1 && j >= 3) out[count++] = middle(j - 1, j);
        out[count++] = point(j);
    }
    if (n % 2 == 1) {
        out[count++] = closing(2);
        out[count++] = closing(1);
    }
    out[count++] = point(0);
    out[count++] = middle(0, 1);
    return count;
}

// An open outline through n >= 2 points, from point 0 to the last.
template <class Point, class Middle>
int32_t smoothedOpenOutline(int32_t n, Point point, Middle middle, win::POINT *out) {
    int32_t count = 0;
    const bool odd = n % 2 == 1;
    out[count++] = point(0);
    for (int32_t j = 1; j < n; ++j) {
        if ((j == n - 1 && odd) || (j < n - 1 && j % 2 == 1 && j >= 3)) out[count++] = middle(j - 1, j);
        out[count++] = point(j);
    }
    return count;
}
