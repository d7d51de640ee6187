// The rounded box outline drawn as a path with plain GDI on a device
// context (a work bitmap or a glyph picture), shared by the drawing objects,
// the bevelled boxes and the immediate box exports.
#pragma once

#include <cstdint>

#include "platform/win_types.h"

// The box (left, top)-(right, bottom) in dots with the corners of `bits`
// (1 top-left, 2 top-right, 4 bottom-left, 8 bottom-right) rounded by a
// corner of `size` dots whose Bezier control points lie `handle` dots from
// the corner's ends; stroked and filled. 0, or the code of the first step
// that fails: -52 MoveToEx, -53 LineTo, -55 PolyBezierTo, -56 BeginPath,
// -57 EndPath, -58 StrokeAndFillPath.
int32_t roundedBoxPath(win::HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t size,
                       int32_t handle, int32_t bits);
// The same outline on a job's device context through the device layer (so
// printers, page bitmaps and PDF pages all receive it).
int32_t devRoundedBoxPath(int32_t job, win::HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom,
                          int32_t size, int32_t handle, int32_t bits);

// The box (0, 0)-(width, height) of a work device context whose origin is
// the shape's top-left corner: rounded with the radius (0.01 mm) held to
// half the smaller side of the box x1, y1, x2, y2 (0.01 mm), at the job's
// output resolution and zoom; without radius or corners
// Rectangle(0, 0, width + 1, height + 1). 0, the path's codes, or -54 when
// the rectangle fails.
int32_t roundedRectPath(int32_t handle, win::HDC dc, int32_t width, int32_t height, int32_t x1, int32_t y1,
                        int32_t x2, int32_t y2, int32_t radius, int32_t corners);
