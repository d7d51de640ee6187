// The plot area of the axis kinds: the walls behind the 3D bars, the two
// axes with their ticks, the zero lines and the wall grid lines.
#include <algorithm>
#include <cstring>

#include "chart/chart_layout.h"
#include "chart/chart_primitives.h"
#include "core/fill_codes.h"
#include "core/form_format.h"
#include "core/job_table.h"
#include "core/units.h"
#include "draw/brush_item.h"
#include "draw/device_layer.h"
#include "pdf/pdf_facade.h"
#include "platform/win.h"

namespace {

constexpr int32_t PDF_OPAQUE = 2;

// Dots with y growing downward, so b is the larger y. On the 3D kinds dx is zero or positive and
// dy zero or negative, so adding both moves a point right and up onto the back wall; flat kinds
// keep both at 0.
struct Plot {
    int32_t l, t, r, b;
    int32_t dx = 0, dy = 0; // how far the 3D walls recede
};

// The appearance block the brush service reads, from a wall's fill numbers.
void fillParameterBlock(const PlotFill &fill, uint8_t (&block)[form::ITEM_EFFECTS_SIZE]) {
    // Clearing first means the block's other bytes reach the brush service as 0, not as stack
    // contents.
    std::memset(block, 0, sizeof block);
    // 64 bits: a caller's texture shift plus 50 does not wrap before it is held.
    auto byte = [](int64_t v) { return static_cast<uint8_t>(std::clamp<int64_t>(v, 0, 255)); };
    block[form::FX_GRADIENT_ONE_COLOUR] = byte(fill[6]);
    block[form::FX_GRADIENT_BRIGHTNESS] = byte(fill[7]);
    block[form::FX_GRADIENT_SHAPE] = byte(fill[10]);
    // Texture shifts are stored with 50 added, so zero means no darker or lower than 50: a shift
    // of -50 gives 0, 0 gives 50 and 300 is held at 255.
    block[form::FX_TEXTURE_HUE] = byte(int64_t{fill[3]} + 50);
    block[form::FX_TEXTURE_LIGHTNESS] = byte(int64_t{fill[4]} + 50);
    block[form::FX_TEXTURE_SATURATION] = byte(int64_t{fill[5]} + 50);
    // The two gradient colours are copied as four raw bytes, because the byte helper would clamp a
    // whole colour value to 255.
    std::memcpy(block + form::FX_GRADIENT_COLOUR1, &fill[8], 4);
    std::memcpy(block + form::FX_GRADIENT_COLOUR2, &fill[9], 4);
}

// A wall whose fill code names no fill, or whose brush the service does not
// make, is left hollow: its outline and the grid lines show. The brush's
// colours and origin go to every context the wall is filled on (on
// printers the printer's own and the page bitmap).
void drawWall(int32_t handle, const ChartSpec &spec, const PlotFill &fill, bool base,
              const win::POINT (&points)[4], const win::RECT &box) {
    win::HDC dc = spec.dc;
    JobContext *job = liveJob(handle);
    // chartOnPdf is true only for a live job with a document, which is what makes reading job here
    // valid.
    PdfDocument *pdf = chartOnPdf(handle) ? job->pdfDocument : nullptr;
    win::HBRUSH brush = nullptr;
    // A negative code means the wall has no fill of its own: the base gets the darker stock grey
    // and the other walls the lighter one, and the rest of the fill numbers are ignored.
    if (fill[0] < 0) {
        brush = static_cast<win::HBRUSH>(win::GetStockObject(base ? win::GRAY_BRUSH : win::LTGRAY_BRUSH));
        if (pdf) pdfSetFillKind(pdf, base ? FILL_GREY : FILL_LIGHT_GREY);
    } else if (namesFill(fill[0])) {
        uint8_t block[form::ITEM_EFFECTS_SIZE];
        fillParameterBlock(fill, block);
        const auto fore = static_cast<win::COLORREF>(fill[1]), back = static_cast<win::COLORREF>(fill[2]);
        if (pdf) {
            pdfSetBackgroundMode(pdf, PDF_OPAQUE);
            // The wall's fill; its outline keeps the black plot pen.
            pdfSetBrushColor(pdf, fore);
            pdfSetBackgroundColor(pdf, back);
        }
        brush = selectItemBrush(handle, dc, block, fill[0], fore, back, box.left, box.top, box.right,
                                box.bottom, 0, spec.dpi, spec.zoom);
    }
    // Both failures meet here, a code that names no fill and a null from selectItemBrush. The
    // writer's fill is turned off too, or it would fill this wall with whatever was chosen before.
    if (!brush) {
        brush = static_cast<win::HBRUSH>(win::GetStockObject(win::NULL_BRUSH));
        if (pdf) pdfSetFillKind(pdf, FILL_NONE);
    }
    win::HGDIOBJ old1 = nullptr, old2 = nullptr;
    // old1 and old2 carry the replaced objects to the restore below, so the two calls must stay
    // paired around the polygon.
    devSelectPair(handle, dc, brush, &old1, &old2);
    devPolygon(handle, dc, points, 4);
    devRestorePairDelete(handle, dc, old1, old2);
}

// Each wall is a parallelogram between a plot edge and the same edge shifted by (dx, dy). With
// l=100, b=400, dx=16 and dy=-11, the floor's left side runs from (100, 400) to (116, 389).
void drawWalls(int32_t handle, const ChartSpec &spec, const Plot &p) {
    const int32_t l = p.l, t = p.t, r = p.r, b = p.b, dx = p.dx, dy = p.dy;
    if (spec.type == CHART_VERTICAL_BARS_3D) {
        drawWall(handle, spec, spec.baseFill, true, {{l, b}, {r, b}, {r + dx, b + dy}, {l + dx, b + dy}},
                 win::RECT{l, b, r + dx, b + dy});
        drawWall(handle, spec, spec.wallFill, false, {{l, b}, {l + dx, b + dy}, {l + dx, t + dy}, {l, t}},
                 win::RECT{l, t + dy, l + dx, b});
        drawWall(handle, spec, spec.wallFill, false,
                 {{l + dx, b + dy}, {l + dx, t + dy}, {r + dx, t + dy}, {r + dx, b + dy}},
                 win::RECT{l + dx, t + dy, r + dx, b + dy});
        return;
    }
    // Horizontal bars grow from the left edge, so here the left wall takes the base fill and the
    // floor takes the wall fill.
    drawWall(handle, spec, spec.baseFill, true, {{l, t}, {l + dx, t + dy}, {l + dx, b + dy}, {l, b}},
             win::RECT{l, t + dy, l + dx, b});
    drawWall(handle, spec, spec.wallFill, false,
             {{l + dx, b + dy}, {r + dx, b + dy}, {r + dx, t + dy}, {l + dx, t + dy}},
             win::RECT{l + dx, t + dy, r + dx, b + dy});
    drawWall(handle, spec, spec.wallFill, false, {{l, b}, {r, b}, {r + dx, b + dy}, {l + dx, b + dy}},
             win::RECT{l, t + dy, r + dx, b});
}

// The walls recede up and right of the plot, maybe beyond the chart's box:
// the printer gets them whole.
void growWallBox(int32_t handle, const Plot &p) {
    // Sums are made in 64 bits and saturated afterwards. The added 1 counts both edge dots: l=100,
    // t=50, r=500, b=400, dx=16, dy=-11 gives top 39, width 417 and height 362.
    const int64_t top = int64_t{p.t} + std::min(p.dy, 0), right = int64_t{p.r} + std::max(p.dx, 0);
    growRasterBox(handle, p.l, saturateToInt32(top), saturateToInt32(right - p.l + 1),
                  saturateToInt32(int64_t{p.b} - top + 1), 1);
}

// The y ticks and, on 3D vertical bars, the grid line along the walls.
void yTick(int32_t handle, const ChartSpec &spec, const Plot &p, int32_t y, int32_t t, bool grid) {
    chartLine(handle, spec.dc, p.l, y, p.l + t, y);
    if (!grid || spec.type != CHART_VERTICAL_BARS_3D) return;
    // The grid line goes back along the left wall, then bends at the corner and crosses the back
    // wall.
    const win::POINT line[3] = {{p.l, y}, {p.l + p.dx, y + p.dy}, {p.r + p.dx, y + p.dy}};
    chartPolyline(handle, spec.dc, line, 3);
}

// The tick rises from the bottom axis. On 3D horizontal bars the grid line first crosses the
// floor, then climbs the back wall.
void xTick(int32_t handle, const ChartSpec &spec, const Plot &p, int32_t x, int32_t t) {
    chartLine(handle, spec.dc, x, p.b - t, x, p.b);
    if (spec.type != CHART_HORIZONTAL_BARS_3D) return;
    const win::POINT line[3] = {{x, p.b}, {x + p.dx, p.b + p.dy}, {x + p.dx, p.t + p.dy}};
    chartPolyline(handle, spec.dc, line, 3);
}

void drawYTicks(int32_t handle, const ChartSpec &spec, const ChartLayout &layout, const Plot &p,
                int32_t yCount) {
    // The added 1 is the line between neighbours: with pitchY=49 and b=400 the ticks fall at 400,
    // 350, 300 and so on. Leaving it out would drift one dot further with each step.
    const int32_t t = layout.tickSize / 2, step = layout.pitchY + 1;
    win::HDC dc = spec.dc;
    // layout.negative describes the value scale, which runs along x on horizontal charts. Their y
    // ticks mark categories and still count up from the bottom.
    const bool valueUp = isVerticalChart(spec.type) || spec.type == CHART_SCATTER;
    if (!(valueUp && layout.negative)) {
        for (int32_t i = 0; i <= yCount; ++i) yTick(handle, spec, p, p.b - i * step, t, true);
        return;
    }
    const int32_t zy = layout.zeroY;
    if (spec.type == CHART_VERTICAL_BARS_3D) {
        const win::POINT line[3] = {{p.l, zy}, {p.l + p.dx, zy + p.dy}, {p.r + p.dx, zy + p.dy}};
        chartPolyline(handle, dc, line, 3);
    } else {
        chartLine(handle, dc, p.l, zy, p.r, zy);
    }
    // steps covers the whole scale including negSteps, so steps=8 with negSteps=3 gives five ticks
    // above zero and three below.
    for (int32_t i = 1; i <= layout.steps - layout.negSteps; ++i)
        yTick(handle, spec, p, zy - i * step, t, true);
    // Passing false leaves out the wall grid line for the steps below zero.
    for (int32_t i = 1; i <= layout.negSteps; ++i) yTick(handle, spec, p, zy + i * step, t, false);
}

// Ticks on both sides of a zero line at zx; none left of the plot.
void ticksAroundZero(int32_t handle, const ChartSpec &spec, const Plot &p, int32_t zx, int32_t step, int32_t t,
                     int32_t above, int32_t below) {
    for (int32_t i = 1; i <= above; ++i) xTick(handle, spec, p, zx + i * step, t);
    for (int32_t i = 1; i <= below; ++i) {
        const int32_t x = zx - i * step;
        // x only decreases, so the first tick left of the plot ends the loop. With l=100, zx=130
        // and step=50 the first one would be at 80, and none is drawn.
        if (x < p.l) break;
        xTick(handle, spec, p, x, t);
    }
}

void drawXTicks(int32_t handle, const ChartSpec &spec, const ChartLayout &layout, const Plot &p,
                int32_t xCount) {
    const int32_t t = layout.tickSize / 2, step = layout.pitchX + 1, zx = layout.zeroX;
    win::HDC dc = spec.dc;
    if (isHorizontalChart(spec.type) && layout.negative) {
        if (spec.type == CHART_HORIZONTAL_BARS_3D) {
            const win::POINT line[3] = {{zx, p.b}, {zx + p.dx, p.b + p.dy}, {zx + p.dx, p.t + p.dy}};
            chartPolyline(handle, dc, line, 3);
        } else {
            chartLine(handle, dc, zx, p.b, zx, p.t);
        }
        ticksAroundZero(handle, spec, p, zx, step, t, layout.steps - layout.negSteps, layout.negSteps);
        return;
    }
    // The scatter x scale has its own sign flag and step counts; layout.negative there belongs to
    // the y scale.
    if (spec.type == CHART_SCATTER && layout.xNegative) {
        chartLine(handle, dc, zx, p.t, zx, p.b);
        ticksAroundZero(handle, spec, p, zx, step, t, layout.xSteps - layout.xNegSteps, layout.xNegSteps);
        return;
    }
    // Category axes, and value scales without negatives, count from the left edge; the tick at i=0
    // lies on the y axis.
    for (int32_t i = 0; i <= xCount; ++i) xTick(handle, spec, p, p.l + i * step, t);
}

} // namespace

int32_t drawChartPlotArea(int32_t handle, const ChartSpec &spec, const ChartLayout &layout) {
    const int32_t type = spec.type;
    Plot p{layout.plotLeft, layout.plotTop, layout.plotRight, layout.plotBottom};
    const bool threeD = type == CHART_HORIZONTAL_BARS_3D || type == CHART_VERTICAL_BARS_3D;
    if (threeD) {
        // The depth follows the category pitch, which runs along x for vertical bars and along y
        // for horizontal ones.
        const int32_t extent = type == CHART_VERTICAL_BARS_3D ? layout.pitchX : layout.pitchY;
        // A category is shared out as its bars plus two further units, or three units in all
        // without a legend. With a pitch of 95 and three series in a legend, u is 19, so dx=16 and
        // dy=-11. The divisions truncate, so a narrow pitch can give no depth at all.
        const int32_t u = extent / (layout.hasLegend ? spec.seriesCount + 2 : 3);
        p.dx = 16 * u / 19;
        p.dy = -11 * u / 19;
    }
    // With a legend the items are the categories and the series lie side by side within each;
    // without one, each series is a category.
    const int32_t categories = layout.hasLegend ? spec.itemCount : spec.seriesCount;
    int32_t xCount = 0, yCount = 0;
    if (isHorizontalChart(type)) {
        xCount = layout.steps;
        yCount = categories;
    } else if (isVerticalBarChart(type)) {
        xCount = categories;
        yCount = layout.steps;
    } else if (isPointChart(type)) {
        // Points sit on the ticks, so n categories span n - 1 gaps; bars sit between ticks and
        // need all n.
        xCount = categories - 1;
        yCount = layout.steps;
    } else {
        xCount = layout.xSteps;
        yCount = layout.steps;
    }
    win::HDC dc = spec.dc;
    devSetBkMode(handle, dc, win::OPAQUE);
    devSetBkColor(handle, dc, CHART_WHITE);
    devSetTextColor(handle, dc, CHART_BLACK);
    if (threeD) {
        // The walls are polygons outlined with the current pen, so it must be chosen first. They
        // are painted before the axes and ticks, which would otherwise be covered.
        if (selectChartPen(handle, dc, win::PS_SOLID, 0, CHART_BLACK) != 0) return -1;
        drawWalls(handle, spec, p);
        growWallBox(handle, p);
    }
    if (selectChartPen(handle, dc, win::PS_SOLID, 0, CHART_BLACK) != 0) return -1;
    chartLine(handle, dc, p.l, p.t, p.l, p.b);
    // A Windows line leaves out its end point, so this short piece adds the corner dot at (l, b).
    chartLine(handle, dc, p.l, p.b, p.l, p.b + 1);
    drawYTicks(handle, spec, layout, p, yCount);
    chartLine(handle, dc, p.l, p.b, p.r, p.b);
    chartLine(handle, dc, p.r - 1, p.b, p.r, p.b);
    drawXTicks(handle, spec, layout, p, xCount);
    return 0;
}
