// Drawing one chart from its description, and the data drawers of every
// kind. Each drawer is called last, after the layout, the plot area and the
// labels, and returns 0 or its failure: -1 a pie with nothing to share, -2 a
// pen, brush or marker that could not be made, -3 a work array that could
// not be had.
#pragma once

#include <cstdint>

#include "chart/chart_layout.h"
#include "chart/chart_description.h"

// The whole drawing sequence on spec.dc: validation, chart pen and brush,
// fonts, layout, plot area, labels, legend and the kind's drawer; everything
// it selects is put back and deleted. 0, -1 (invalid description or no
// layout), -2 (pen, brush, font or plot area failed), or the drawer's result.
int32_t drawChart(int32_t handle, ChartSpec &spec);

int32_t drawHorizontalBarChart(int32_t handle, const ChartSpec &spec, const ChartLayout &layout);
int32_t drawVerticalBarChart(int32_t handle, const ChartSpec &spec, const ChartLayout &layout);
int32_t drawHorizontalBar3dChart(int32_t handle, const ChartSpec &spec, const ChartLayout &layout);
int32_t drawVerticalBar3dChart(int32_t handle, const ChartSpec &spec, const ChartLayout &layout);
int32_t drawAreaChart(int32_t handle, const ChartSpec &spec, const ChartLayout &layout);
int32_t drawLineChart(int32_t handle, const ChartSpec &spec, const ChartLayout &layout);
int32_t drawScatterChart(int32_t handle, const ChartSpec &spec, const ChartLayout &layout);
int32_t drawPieChart(int32_t handle, const ChartSpec &spec, ChartLayout &layout);
int32_t drawPie3dChart(int32_t handle, const ChartSpec &spec, ChartLayout &layout);
int32_t drawRadarChart(int32_t handle, const ChartSpec &spec, ChartLayout &layout);

// Pie slices from the first value of each series: degrees clockwise from
// 12 o'clock and percentages, each set adding up to 360 and 100. False when
// the values sum to 0.
struct PieSlice {
    int32_t degrees = 0;
    int32_t share = 0; // per mille, then percent
    int32_t endX = 0, endY = 0;
    int32_t midX = 0, midY = 0;
};
bool computePieSlices(const ChartSpec &spec, int32_t radius, bool flattened, std::vector<PieSlice> &slices);
// Spoke angles of a radar chart, one per item, adding up to 360.
void radarSpokeAngles(int32_t itemCount, std::vector<int32_t> &angles);
