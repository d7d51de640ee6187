// The point text of kbDrawPolygon ("x1,y1,x2,y2,...", 0.01 mm) and the
// Bezier chains of smoothed polygons.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/win_types.h"

// The longest value of the point text, in characters.
constexpr int32_t COORDINATE_FIELD_MAX = 10;

// Commas in the first `length` bytes of `text`, plus one.
int32_t countListValues(int32_t length, const char *text);
// Copies the characters from `*position` up to the next comma (or the end
// at `length`) into `field` (COORDINATE_FIELD_MAX + 1 bytes, terminated) and
// moves the position past the comma; the field's length, or -1, leaving the
// position where it was, when it would be longer than COORDINATE_FIELD_MAX.
int32_t nextCoordinateField(int32_t *position, int32_t length, const char *text, char *field);
// A field as a decimal integer: leading blanks and a sign allowed, reading
// stops at the first other character; 0 without digits.
int32_t coordinateValue(const char *field);

// The points of the text, x and y in 0.01 mm: (commas + 1) / 2 of them, an
// odd last value left out. False when a value is longer than
// COORDINATE_FIELD_MAX.
bool readPolygonPoints(const char *text, std::vector<win::POINT> &points);

// The chain of a smoothed closed polygon through P0 ... Pn-1 (n >= 3):
// 3k + 1 points from the middle of the first side round to it again.
std::vector<win::POINT> closedBezierChain(const win::POINT *p, int32_t n);
// The chain of a smoothed open polyline: from P0 to Pn-1, 3k + 1 points.
std::vector<win::POINT> openBezierChain(const win::POINT *p, int32_t n);
