// Chart layout in device dots: the plot rectangle, scale steps and
// pitches, label anchors and the legend box, with the chart's three fonts;
// and the drawers of the text around the plot (scale numbers, category
// labels, legend).
#pragma once

#include <cstdint>

#include "chart/chart_description.h"
#include "platform/win_types.h"

// What the fonts replaced in the chart's device contexts.
struct ChartFontSave {
    win::HGDIOBJ primary = nullptr;
    win::HGDIOBJ secondary = nullptr;
    bool saved = false;
};

struct ChartLayout {
    int32_t zeroX = 0, zeroY = 0;
    int32_t plotLeft = 0, plotTop = 0, plotRight = 0, plotBottom = 0;
    // One category or scale step without the one-dot line between
    // neighbours: neighbours are pitch + 1 apart.
    int32_t pitchX = 0, pitchY = 0;
    int32_t remMaxPx = 0, remMinPx = 0;   // partial steps at the two ends of the value scale
    int32_t xRemMaxPx = 0, xRemMinPx = 0; // the same on the scatter x scale
    int32_t tickSize = 0;
    int32_t steps = 0, negSteps = 0, negative = 0;
    int32_t xSteps = 0, xNegSteps = 0, xNegative = 0;
    int32_t catLabelX = 0, catLabelY = 0;
    int32_t valueLabelX = 0, valueLabelY = 0;
    int32_t hasLegend = 0;
    int32_t legendLeft = 0, legendTop = 0, legendHeight = 0;
    win::HFONT seriesFont = nullptr;
    int32_t seriesCharW = 0, seriesCharH = 0;
    win::HFONT valueFont = nullptr;
    int32_t valueCharW = 0, valueCharH = 0;
    win::HFONT itemFont = nullptr;
    int32_t itemCharW = 0, itemCharH = 0;
    ChartFontSave fontSave;
};

// Device placement and the box's extent beyond which no chart is laid out.
constexpr int32_t CHART_MAX_DOTS = 1 << 24;
// Chart font heights in dots are at most this.
constexpr int64_t CHART_MAX_FONT_DOTS = 1 << 16;
// A radar chart has at most one spoke per degree.
constexpr int32_t CHART_MAX_SPOKES = 360;

// h hundredths of a millimetre at the chart's zoom, in dots.
int32_t chartDots(const ChartSpec &spec, int32_t h);

// The series, value and item fonts (those the description asks for); on PDF
// jobs each face is registered with the writer. 0, or -1 when a font cannot
// be made. releaseChartFonts puts back what they replaced and deletes them.
int32_t createChartFonts(int32_t handle, const ChartSpec &spec, ChartLayout &layout);
void releaseChartFonts(int32_t handle, const ChartSpec &spec, ChartLayout &layout);
// Selects a chart font into the chart's contexts (the first selection
// keeps what it replaced in the layout).
void selectChartFont(int32_t handle, const ChartSpec &spec, ChartLayout &layout, win::HFONT font);

// 0, or -1 when the scale has no full step or the box leaves no room for
// its steps and categories.
int32_t layoutAxisChart(int32_t handle, const ChartSpec &spec, ChartLayout &layout);
// 0, or -1 when the box leaves no room, or a radar's scale or spokes cannot
// be laid out. A radar's maximum is raised to a whole number of steps.
int32_t layoutRoundChart(int32_t handle, ChartSpec &spec, ChartLayout &layout);

// 0, or -1 for a kind they do not serve; 0 at once without their font.
int32_t drawValueAxisLabels(int32_t handle, const ChartSpec &spec, ChartLayout &layout);
int32_t drawCategoryLabels(int32_t handle, const ChartSpec &spec, ChartLayout &layout);
int32_t drawCategoryLabelsAlt(int32_t handle, const ChartSpec &spec, ChartLayout &layout);
// 0, or -1 when a pen, brush or marker fails; 0 at once without the series font.
int32_t drawChartLegend(int32_t handle, const ChartSpec &spec, ChartLayout &layout);
