// The text around the plot: value-scale numbers and caption, category
// labels (items, series names or the scatter x scale) and the legend.
#include <algorithm>
#include <cstdio>
#include <string>

#include "chart/chart_layout.h"
#include "chart/chart_primitives.h"
#include "core/units.h"
#include "draw/device_layer.h"
#include "platform/win.h"

namespace {

std::string numberText(int64_t v) {
    // 24 characters hold the longest 64-bit number, 20 characters with its sign, and the closing
    // zero.
    char text[24];
    std::snprintf(text, sizeof text, "%lld", static_cast<long long>(v));
    return text;
}

// The lowest value of the scale that lies on a full step.
int64_t scaleStart(int32_t min, int32_t max, int32_t step) {
    // A scale that crosses zero is aligned to zero: from -25 to 100 in tens, 25 % 10 = 5 gives
    // -20. A scale wholly below zero is aligned to its top: from -27 to -5, 22 % 10 = 2 gives -25,
    // followed by -15 and -5. The number of labels comes from scaleSteps in the layout, which
    // splits the scale the same way.
    if (min >= 0 || step <= 0) return min;
    const int64_t a = max > 0 ? int64_t{min} : int64_t{max} - min;
    return min + (a < 0 ? -a : a) % step;
}

void beginLabels(int32_t handle, const ChartSpec &spec, ChartLayout &layout, win::HFONT font,
                 const std::string &face, int64_t pdfSize) {
    // Transparent mode keeps the text from painting a background box over the plot. The font must
    // be selected before any label is measured, as chartTextExtent is not told which font to use.
    devSetBkMode(handle, spec.dc, win::TRANSPARENT);
    selectChartFont(handle, spec, layout, font);
    registerChartFace(handle, spec, face, saturateToInt32(pdfSize));
}

// A label drawn inside the band left of the plot, cut at the plot's edge.
void clippedLabel(int32_t handle, const ChartSpec &spec, const ChartLayout &layout, int32_t y, int32_t height,
                  const std::string &text) {
    // If the region can't be made, the null handle selects no clipping and the label is drawn
    // uncut. GDI clips with a copy of the region, so the handle can be deleted before the text is
    // drawn.
    win::HRGN region = win::CreateRectRgn(layout.catLabelX, y, layout.plotLeft, y + height);
    devSelectClipRgn(handle, spec.dc, region);
    if (region) win::DeleteObject(region);
    chartTextOut(handle, spec, layout.catLabelX, y, text);
    // Lifts the clip again; otherwise the rest of the chart would be confined to this label's
    // band.
    devSelectClipRgn(handle, spec.dc, nullptr);
}

int32_t categoryX(const ChartLayout &layout, int32_t i) { return layout.catLabelX + i * (layout.pitchX + 1); }

} // namespace

int32_t drawValueAxisLabels(int32_t handle, const ChartSpec &spec, ChartLayout &layout) {
    if (isRoundChart(spec.type)) return -1;
    if (!layout.valueFont) return 0;
    beginLabels(handle, spec, layout, layout.valueFont, spec.valueFace, int64_t{spec.valueSize} * 10);
    devSetTextColor(handle, spec.dc, spec.textColour);
    const bool horizontal = isHorizontalChart(spec.type);
    const int64_t start = scaleStart(spec.scaleMin, spec.scaleMax, spec.scaleStep);
    int32_t lastX = 0, lastY = 0, lastW = 0;
    // One label more than there are steps, as both ends of the full steps are numbered. The last
    // position and width are kept because the caption is placed against the highest number.
    for (int32_t i = 0; i <= layout.steps; ++i) {
        const std::string text = numberText(start + int64_t{i} * spec.scaleStep);
        const win::SIZE size = chartTextExtent(handle, text);
        if (horizontal) {
            // Across the page a number is centred under its step; up the page it ends at
            // valueLabelX and is centred on its step in height.
            lastX = layout.valueLabelX + i * (layout.pitchX + 1) - size.cx / 2;
            lastY = layout.valueLabelY;
        } else {
            lastX = layout.valueLabelX - size.cx;
            lastY = layout.valueLabelY - i * (layout.pitchY + 1) - size.cy / 2;
        }
        lastW = size.cx;
        chartTextOut(handle, spec, lastX, lastY, text);
    }
    if (spec.caption.empty()) return 0;
    if (horizontal) {
        chartTextOut(handle, spec, lastX + lastW + 4, layout.valueLabelY, spec.caption);
    } else {
        const win::SIZE size = chartTextExtent(handle, spec.caption);
        // The caption starts at the left edge of the topmost number and stands one caption height
        // above that number's top.
        chartTextOut(handle, spec, layout.valueLabelX - lastW, lastY - size.cy, spec.caption);
    }
    return 0;
}

int32_t drawCategoryLabels(int32_t handle, const ChartSpec &spec, ChartLayout &layout) {
    const int32_t type = spec.type;
    if (isRoundChart(type)) return -1;
    if (!layout.itemFont) return 0;
    beginLabels(handle, spec, layout, layout.itemFont, spec.itemFace, int64_t{spec.itemSize} * 9);
    if (type == CHART_SCATTER) {
        devSetTextColor(handle, spec.dc, spec.xColour);
        const int64_t start = scaleStart(spec.xMin, spec.xMax, spec.xStep);
        int32_t lastW = 0;
        for (int32_t i = 0; i <= layout.xSteps; ++i) {
            const std::string text = numberText(start + int64_t{i} * spec.xStep);
            lastW = chartTextExtent(handle, text).cx;
            chartTextOut(handle, spec, categoryX(layout, i) - lastW / 2, layout.catLabelY, text);
        }
        // After the loop lastW is the width of the last number, so the caption begins 5 dots past
        // its right end.
        chartTextOut(handle, spec, categoryX(layout, layout.xSteps) + lastW / 2 + 5, layout.catLabelY,
                     spec.xCaption);
        return 0;
    }
    for (int32_t i = 0; i < spec.itemCount; ++i) {
        const ChartItem &item = spec.items[static_cast<size_t>(i)];
        devSetTextColor(handle, spec.dc, item.colour);
        if (isHorizontalChart(type)) {
            // Categories of horizontal kinds count upwards from the bottom, hence the subtraction.
            clippedLabel(handle, spec, layout, layout.catLabelY - i * (layout.pitchY + 1), layout.itemCharH,
                         item.name);
            continue;
        }
        const int32_t w = chartTextExtent(handle, item.name).cx;
        // Bars have their name centred in the category's cell, lines and areas on the point
        // itself. With catLabelX 100, pitchX 60 and a name 20 dots wide, item 1 starts at 161 + 20
        // = 181 for bars and at 161 - 10 = 151 for points.
        const int32_t x = isVerticalBarChart(type) ? categoryX(layout, i) + (layout.pitchX - w) / 2
                                                   : categoryX(layout, i) - w / 2;
        chartTextOut(handle, spec, x, layout.catLabelY, item.name);
    }
    return 0;
}

int32_t drawCategoryLabelsAlt(int32_t handle, const ChartSpec &spec, ChartLayout &layout) {
    const int32_t type = spec.type;
    if (isRoundChart(type) || type == CHART_SCATTER) return -1;
    if (!layout.seriesFont) return 0;
    beginLabels(handle, spec, layout, layout.seriesFont, spec.seriesFace, int64_t{spec.seriesSize} * 10);
    for (int32_t i = 0; i < spec.seriesCount; ++i) {
        const ChartSeries &s = spec.series[static_cast<size_t>(i)];
        devSetTextColor(handle, spec.dc, s.labelColour);
        if (isHorizontalChart(type)) {
            clippedLabel(handle, spec, layout, layout.catLabelY - i * (layout.pitchY + 1), layout.seriesCharH,
                         s.name);
            continue;
        }
        // The width is capped at the pitch, so a long name starts no further left than its cell,
        // or half a pitch left of its point, and runs over to the right.
        const int32_t w = std::min<int32_t>(chartTextExtent(handle, s.name).cx, layout.pitchX);
        const int32_t x = isVerticalBarChart(type) ? categoryX(layout, i) + (layout.pitchX - w) / 2
                                                   : categoryX(layout, i) - w / 2;
        chartTextOut(handle, spec, x, layout.catLabelY, s.name);
    }
    return 0;
}

int32_t drawChartLegend(int32_t handle, const ChartSpec &spec, ChartLayout &layout) {
    // Without a series font the legend is left out altogether, frame included, and this is not a
    // failure.
    if (!layout.seriesFont) return 0;
    win::HDC dc = spec.dc;
    const int32_t left = layout.legendLeft, top = layout.legendTop;
    devSetBkMode(handle, dc, win::OPAQUE);
    devSetBkColor(handle, dc, CHART_WHITE);
    // The frame's width, 2000 hundredths of a millimetre, is the same figure that layoutAxisChart
    // reserves beside the plot; the two must change together.
    const int32_t frameRc = fillAndOutline(
        handle, dc, CHART_PATTERN_SOLID, CHART_WHITE, win::PS_SOLID, CHART_BLACK,
        [&] { devRectangle(handle, dc, left, top, left + chartDots(spec, 2000), top + layout.legendHeight); });
    if (frameRc != 0) return -1;
    // A round chart's legend lies beside the box: the printer gets it whole.
    growRasterBox(handle, left, top, chartDots(spec, 2000) + 1, layout.legendHeight + 1, 1);
    selectChartFont(handle, spec, layout, layout.seriesFont);
    registerChartFace(handle, spec, spec.seriesFace, saturateToInt32(int64_t{spec.seriesSize} * 10));
    const int32_t u = chartDots(spec, 100), fh = layout.seriesCharH;
    const bool lines = spec.type == CHART_LINE || spec.type == CHART_RADAR;
    for (int32_t i = 0; i < spec.seriesCount; ++i) {
        const ChartSeries &s = spec.series[static_cast<size_t>(i)];
        // Each row is preceded by one gap u, which matches legendHeightOf. With top 100, u 4 and
        // fh 12, the third row (i = 2) starts at 100 + 12 + 24 = 136.
        const int32_t rowTop = saturateToInt32(int64_t{top} + int64_t{i + 1} * u + int64_t{i} * fh);
        devSetBkMode(handle, dc, win::OPAQUE);
        // In opaque mode GDI fills the gaps of a broken pen or a hatched brush with this colour.
        // It is set again for each row because the row before ended in transparent mode for its
        // name.
        devSetBkColor(handle, dc, s.backColour);
        int32_t textX = 0, textY = 0;
        if (lines) {
            if (selectChartPen(handle, dc, s.penStyle, 0, s.colour) != 0) return -1;
            // The sample line is two text heights long, runs through the middle of the row and
            // carries its marker halfway along.
            const int32_t y = rowTop + fh / 2;
            chartLine(handle, dc, left + u, y, left + u + 2 * fh, y);
            if (s.marker != CHART_MARKER_NONE &&
                drawChartMarker(handle, dc, left + u + fh, y, chartDots(spec, 120), s.marker, s.backColour,
                                s.colour, s.pattern) != 0)
                return -1;
            textX = left + u + 2 * fh + u;
            textY = y - fh / 2;
        } else {
            if (selectChartPen(handle, dc, win::PS_SOLID, 0, s.colour) != 0) return -1;
            if (selectChartBrush(handle, dc, s.pattern, s.colour) != 0) return -1;
            devRectangle(handle, dc, left + u, rowTop, left + u + fh, rowTop + fh);
            textX = left + u + fh + u;
            textY = rowTop;
        }
        devSetBkMode(handle, dc, win::TRANSPARENT);
        devSetTextColor(handle, dc, s.labelColour);
        chartTextOut(handle, spec, textX, textY, s.name);
    }
    return 0;
}
