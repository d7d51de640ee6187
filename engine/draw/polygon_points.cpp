/*
 * Turns comma-separated text into points, and points into control chains for cubic Bezier drawing.
 * readPolygonPoints sizes its loop from the comma count, then takes two fields a point through one
 * shared position. The chain builders use the given points as control points and insert points on
 * the sides where one curve must end and the next begin.
 */
#include "draw/polygon_points.h"

#include <cstring>

#include "core/units.h"

namespace {

// Per coordinate, truncating toward zero.
win::POINT middle(win::POINT a, win::POINT b) {
    return {saturateToInt32((int64_t{a.x} + b.x) / 2), saturateToInt32((int64_t{a.y} + b.y) / 2)};
}

// a + (b - a) x num / den.
win::POINT along(win::POINT a, win::POINT b, int num, int den) {
    return {saturateToInt32(a.x + (int64_t{b.x} - a.x) * num / den),
            saturateToInt32(a.y + (int64_t{b.y} - a.y) * num / den)};
}

} // namespace

int32_t countListValues(int32_t length, const char *text) {
    int32_t commas = 0;
    for (int32_t i = 0; i < length && text[i]; ++i)
        if (text[i] == ',') ++commas;
    return commas + 1;
}

int32_t nextCoordinateField(int32_t *position, int32_t length, const char *text, char *field) {
    int32_t end = *position;
    while (end < length && text[end] != ',') ++end;
    const int32_t n = end - *position;
    if (n > COORDINATE_FIELD_MAX) return -1;
    std::memcpy(field, text + *position, static_cast<size_t>(n));
    field[n] = '\0';
    *position = end < length ? end + 1 : end;
    return n;
}

int32_t coordinateValue(const char *field) {
    const char *p = field;
    while (*p == ' ' || *p == '\t') ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    int64_t v = 0;
    // Fields cut by nextCoordinateField are short enough for v to stay far inside 64 bits;
    // 9999999999 is then held to INT32_MAX.
    for (; *p >= '0' && *p <= '9'; ++p) v = v * 10 + (*p - '0'); // at most ten digits
    return saturateToInt32(negative ? -v : v);
}

bool readPolygonPoints(const char *text, std::vector<win::POINT> &points) {
    points.clear();
    const size_t bytes = std::strlen(text);
    const int32_t length = bytes > INT32_MAX ? INT32_MAX : static_cast<int32_t>(bytes);
    // "1,2,3" has three values and gives one point; empty text counts as one value and gives none.
    // The unpaired last value is never read, so its length is not checked either.
    const int32_t count = countListValues(length, text) / 2;
    points.reserve(static_cast<size_t>(count));
    char field[COORDINATE_FIELD_MAX + 1];
    int32_t position = 0;
    for (int32_t i = 0; i < count; ++i) {
        if (nextCoordinateField(&position, length, text, field) < 0) return false;
        const int32_t x = coordinateValue(field);
        if (nextCoordinateField(&position, length, text, field) < 0) return false;
        points.push_back({x, coordinateValue(field)});
    }
    return true;
}

std::vector<win::POINT> closedBezierChain(const win::POINT *p, int32_t n) {
    std::vector<win::POINT> chain;
    chain.reserve(static_cast<size_t>(n) * 2 + 4);
    const win::POINT s = along(p[0], p[1], 1, 2);
    chain.push_back(s);
    for (int32_t j = 1; j < n; ++j) {
        if (j % 2 == 1 && j >= 3) chain.push_back(middle(p[j - 1], p[j]));
        chain.push_back(p[j]);
    }
    // An odd n leaves the last curve one control point short, so the closing side is cut in
    // thirds: the first cut ends a curve, the second controls the next. For n = 3 the chain is s,
    // P1, P2, two cuts, P0, s: seven points.
    if (n % 2 == 1) {
        chain.push_back(along(p[0], p[n - 1], 2, 3));
        chain.push_back(along(p[0], p[n - 1], 1, 3));
    }
    chain.push_back(p[0]);
    chain.push_back(s);
    return chain;
}

std::vector<win::POINT> openBezierChain(const win::POINT *p, int32_t n) {
    std::vector<win::POINT> chain;
    chain.reserve(static_cast<size_t>(n) * 2);
    chain.push_back(p[0]);
    for (int32_t i = 1; i < n; ++i) {
        const bool last = i == n - 1;
        // Joints fall before every odd point from P3 on, except the last. With an odd n the final
        // curve lacks a control point, so the middle of the last side fills in: n = 5 gives P0,
        // P1, P2, middle, P3, middle, P4.
        if ((i % 2 == 1 && i >= 3 && !last) || (last && n % 2 == 1)) chain.push_back(middle(p[i - 1], p[i]));
        chain.push_back(p[i]);
    }
    return chain;
}
