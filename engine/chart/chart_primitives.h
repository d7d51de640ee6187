// What every chart kind draws with: the chart pen and brushes with their PDF
// state, point markers, darker face colours, polar points, lines, filled
// shapes, label text, and the plot area of the axis kinds.
#pragma once

#include <cstdint>
#include <string_view>

#include "chart/chart_layout.h"
#include "chart/chart_description.h"
#include "platform/win_types.h"

// Brush patterns of the series.
constexpr int32_t CHART_PATTERN_HOLLOW = 0;
constexpr int32_t CHART_PATTERN_SOLID = 1;
constexpr int32_t CHART_PATTERN_BLACK = 12;

// Marker kinds.
constexpr int32_t CHART_MARKER_NONE = 0;
constexpr int32_t CHART_MARKER_SQUARE = 1;
constexpr int32_t CHART_MARKER_CIRCLE = 2;
constexpr int32_t CHART_MARKER_TRIANGLE_UP = 3;
constexpr int32_t CHART_MARKER_TRIANGLE_DOWN = 4;
constexpr int32_t CHART_MARKER_DIAMOND = 5;

constexpr win::COLORREF CHART_BLACK = 0;
constexpr win::COLORREF CHART_WHITE = 0xFFFFFF;

bool chartOnPdf(int32_t handle);

// 0, or -1 when the pen or brush cannot be made. The new one replaces and
// deletes the one selected before.
int32_t selectChartPen(int32_t handle, win::HDC dc, int32_t style, int32_t width, win::COLORREF colour);
int32_t selectChartBrush(int32_t handle, win::HDC dc, int32_t pattern, win::COLORREF colour);
// The brush of a pattern code, or null for a code outside 0-12.
win::HBRUSH chartBrush(int32_t pattern, win::COLORREF colour);

// A marker of `kind` centred at (x, y); 0, or -1 when a pen or brush fails.
int32_t drawChartMarker(int32_t handle, win::HDC dc, int32_t x, int32_t y, int32_t size, int32_t kind,
                        win::COLORREF backColour, win::COLORREF colour, int32_t pattern);

// The colour with its lightness moved by percent of the full scale (held
// within the scale).
win::COLORREF adjustColorLightness(win::COLORREF colour, int32_t percent);

// Offset from the centre of the point `angle` degrees clockwise from 12
// o'clock on a circle of `radius` dots, in the quadrant's arithmetic.
int32_t polarX(int32_t angle, int32_t radius, int32_t quadrant);
int32_t polarY(int32_t angle, int32_t radius, int32_t quadrant);
int32_t chartQuadrant(int32_t angle);
win::POINT polarPoint(int32_t angle, int32_t radius);

// A pen path through the points, stroked on PDF pages.
void chartPolyline(int32_t handle, win::HDC dc, const win::POINT *points, int32_t count);
void chartLine(int32_t handle, win::HDC dc, int32_t x1, int32_t y1, int32_t x2, int32_t y2);

// On PDF jobs the shapes that follow are outlined only.
void setPdfFillNone(int32_t handle);

// Label text at its top-left corner: the PDF writer on PDF jobs, the device
// layer elsewhere; extents measured on the job's measuring context.
void chartTextOut(int32_t handle, const ChartSpec &spec, int32_t x, int32_t y, std::string_view text);
win::SIZE chartTextExtent(int32_t handle, std::string_view text);
// On PDF jobs selects the face in the writer (size in 0.1 pt); the first
// face it refuses is kept as the job's PDF font warning.
void registerChartFace(int32_t handle, const ChartSpec &spec, const std::string &face, int32_t size);

// The plot area of the axis kinds: 3D walls, axes, ticks, zero lines and
// wall grid lines. 0, or -1 when the axis pen cannot be made.
int32_t drawChartPlotArea(int32_t handle, const ChartSpec &spec, const ChartLayout &layout);

// A shape filled with (pattern, brushColour) and outlined with (penStyle,
// penColour): on PDF jobs filled first, then outlined; elsewhere drawn once
// with both. 0, or -1 when the pen or brush fails.
template <class Draw> int32_t fillAndOutline(int32_t handle, win::HDC dc, int32_t pattern,
                                             win::COLORREF brushColour, int32_t penStyle,
                                             win::COLORREF penColour, Draw &&draw) {
    if (chartOnPdf(handle)) {
        if (selectChartBrush(handle, dc, pattern, brushColour) != 0) return -1;
        draw();
        if (selectChartPen(handle, dc, penStyle, 0, penColour) != 0) return -1;
        setPdfFillNone(handle);
        draw();
        return 0;
    }
    if (selectChartPen(handle, dc, penStyle, 0, penColour) != 0) return -1;
    if (selectChartBrush(handle, dc, pattern, brushColour) != 0) return -1;
    draw();
    return 0;
}
