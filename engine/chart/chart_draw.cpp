/*
 * Draws one chart on the device context its spec names. drawChart checks the spec, selects a black
 * pen and brush, makes the fonts and hands over to drawLaidOut, which computes the positions,
 * draws the text around the plot and ends in drawKind, the switch to the data drawer. One
 * ChartLayout is shared by all these steps: fonts go into it first, because the layout measures
 * text with them.
 */
#include "chart/chart_draw.h"

#include "chart/chart_primitives.h"
#include "draw/device_layer.h"
#include "platform/win.h"

namespace {

int32_t drawKind(int32_t handle, const ChartSpec &spec, ChartLayout &layout) {
    switch (spec.type) {
    case CHART_HORIZONTAL_BARS: return drawHorizontalBarChart(handle, spec, layout);
    case CHART_VERTICAL_BARS: return drawVerticalBarChart(handle, spec, layout);
    case CHART_PIE: return drawPieChart(handle, spec, layout);
    case CHART_RADAR: return drawRadarChart(handle, spec, layout);
    case CHART_AREA: return drawAreaChart(handle, spec, layout);
    case CHART_SCATTER: return drawScatterChart(handle, spec, layout);
    case CHART_LINE: return drawLineChart(handle, spec, layout);
    case CHART_HORIZONTAL_BARS_3D: return drawHorizontalBar3dChart(handle, spec, layout);
    case CHART_VERTICAL_BARS_3D: return drawVerticalBar3dChart(handle, spec, layout);
    case CHART_PIE_3D: return drawPie3dChart(handle, spec, layout);
    default: return -1;
    }
}

// Layout, the text around the plot and the plot area, then the data.
int32_t drawLaidOut(int32_t handle, ChartSpec &spec, ChartLayout &layout) {
    if (isRoundChart(spec.type)) {
        // The spec is passed as changeable because a radar's layout may raise scaleMax to a full
        // step, and the drawer must work with the raised value.
        if (layoutRoundChart(handle, spec, layout) != 0) return -1;
        if (layout.hasLegend && spec.legend == 1) drawChartLegend(handle, spec, layout);
        return drawKind(handle, spec, layout);
    }
    if (layoutAxisChart(handle, spec, layout) != 0) return -1;
    if (drawChartPlotArea(handle, spec, layout) != 0) return -2;
    drawValueAxisLabels(handle, spec, layout);
    if (spec.type == CHART_SCATTER) {
        drawCategoryLabels(handle, spec, layout);
    } else if (layout.hasLegend) {
        // With items, the items name the categories and the series move to the legend; without
        // them the series names label the categories.
        drawCategoryLabels(handle, spec, layout);
        if (spec.legend == 1) drawChartLegend(handle, spec, layout);
    } else {
        drawCategoryLabelsAlt(handle, spec, layout);
    }
    return drawKind(handle, spec, layout);
}

} // namespace

int32_t drawChart(int32_t handle, ChartSpec &spec) {
    if (validateChartSpec(spec) != 0) return -1;
    win::HDC dc = spec.dc;
    win::HPEN pen = win::CreatePen(win::PS_SOLID, 1, CHART_BLACK);
    if (!pen) return -2;
    win::HGDIOBJ pen1 = nullptr, pen2 = nullptr, brush1 = nullptr, brush2 = nullptr;
    devSelectPair(handle, dc, pen, &pen1, &pen2);
    win::HBRUSH brush = chartBrush(CHART_PATTERN_SOLID, CHART_BLACK);
    if (!brush) {
        devRestorePairDelete(handle, dc, pen1, pen2);
        return -2;
    }
    devSelectPair(handle, dc, brush, &brush1, &brush2);
    ChartLayout layout;
    int32_t rc = createChartFonts(handle, spec, layout) != 0 ? -2 : drawLaidOut(handle, spec, layout);
    // Needed after a failed createChartFonts too: fonts made before the failing one are still held
    // in the layout.
    releaseChartFonts(handle, spec, layout);
    devRestorePairDelete(handle, dc, pen1, pen2);
    devRestorePairDelete(handle, dc, brush1, brush2);
    return rc;
}
