// Data drawers of the round kinds: pie, 3D pie and radar.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "chart/chart_draw.h"
#include "chart/chart_primitives.h"
#include "core/job_table.h"
#include "core/units.h"
#include "draw/device_layer.h"
#include "platform/win.h"

namespace {

// Bound on one share in thousandths. Values of mixed sign can leave a tiny sum and so a huge
// share; within this bound the later product with 360 stays far inside int64_t.
constexpr int64_t SHARE_LIMIT = int64_t{1} << 30;
// Bound on a radar point's distance from the centre, so that it fits int32_t and leaves room to
// add the centre's coordinates.
constexpr int64_t RADIUS_LIMIT = int64_t{1} << 26;

// An angle of the running sums, as polarPoint reads it: within 0-360, 360
// kept for the top.
int32_t wrappedAngle(int64_t angle) {
    // 360 is not folded to 0, so a slice that closes the round keeps it.
    if (angle >= 0 && angle <= 360) return static_cast<int32_t>(angle);
    // The remainder takes the sign of the angle, hence the added 360: -90 becomes 270, 450 becomes
    // 90.
    return static_cast<int32_t>(((angle % 360) + 360) % 360);
}

// The size arrives as int64_t because callers multiply the spec's size by 9 or 10; the product is
// saturated here instead of overflowing.
void selectLabelFont(int32_t handle, const ChartSpec &spec, ChartLayout &layout, win::HFONT font,
                     const std::string &face, int64_t pdfSize) {
    selectChartFont(handle, spec, layout, font);
    registerChartFace(handle, spec, face, saturateToInt32(pdfSize));
}

// The percentage of a slice beside the middle of its arc, moved off the
// centre's side so that it does not cover the pie.
void drawSliceLabel(int32_t handle, const ChartSpec &spec, const ChartLayout &layout, const PieSlice &slice,
                    int32_t extraDown) {
    devSetBkMode(handle, spec.dc, win::TRANSPARENT);
    if (chartOnPdf(handle)) devSetTextColor(handle, spec.dc, spec.textColour);
    char text[24];
    std::snprintf(text, sizeof text, "%d%%", slice.share);
    // The width is estimated from the character count, not measured: "25%" at a character width of
    // 8 counts as 24.
    const int64_t span = static_cast<int64_t>(std::char_traits<char>::length(text)) * layout.valueCharW;
    int64_t x = int64_t{layout.zeroX} + slice.midX, y = int64_t{layout.zeroY} + slice.midY;
    // Left of the centre the text ends at the arc's middle, right of it the text starts there, and
    // straight above or below it is centred. The lines for y do the same with the height.
    if (slice.midX < 0) x -= span;
    if (slice.midX == 0) x -= span / 2;
    if (slice.midY < 0) y -= layout.valueCharH;
    if (slice.midY == 0) y -= layout.valueCharH / 2;
    // Below the centre the label would lie on the side wall of a 3D pie, so it moves down by the
    // wall's depth. The flat pie passes 0.
    if (slice.midY > 0) y += extraDown;
    chartTextOut(handle, spec, saturateToInt32(x), saturateToInt32(y), text);
}

// Where slice k starts and ends on the rim: the first starts and the last
// ends at the top.
win::POINT sliceStart(const std::vector<PieSlice> &slices, size_t k, win::POINT centre, win::POINT top) {
    // Every other slice starts exactly where its predecessor ends, so neighbours share one rim
    // point and leave no gap.
    if (k == 0) return top;
    return {centre.x + slices[k - 1].endX, centre.y + slices[k - 1].endY};
}
win::POINT sliceEnd(const std::vector<PieSlice> &slices, size_t k, win::POINT centre, win::POINT top) {
    // The last slice takes the first one's starting point itself, so rounding of the angles cannot
    // leave the round open.
    if (k + 1 == slices.size()) return top;
    return {centre.x + slices[k].endX, centre.y + slices[k].endY};
}

bool samePoint(win::POINT a, win::POINT b) { return a.x == b.x && a.y == b.y; }

// Needed before each slice: the label of the slice before leaves the background transparent, and
// its wall leaves a shaded pen and brush. The background colour fills the gaps of a hatched
// pattern only in opaque mode.
int32_t selectSliceStyle(int32_t handle, win::HDC dc, const ChartSeries &s) {
    devSetBkColor(handle, dc, s.backColour);
    if (selectChartPen(handle, dc, win::PS_SOLID, 0, s.colour) != 0) return -1;
    if (selectChartBrush(handle, dc, s.pattern, s.colour) != 0) return -1;
    devSetBkMode(handle, dc, win::OPAQUE);
    return 0;
}

// The top of one slice in the ellipse; a slice of the whole round is the
// full ellipse.
void drawSliceTop(int32_t handle, win::HDC dc, const win::RECT &box, const PieSlice &slice, win::POINT a,
                  win::POINT b) {
    // Percentages and degrees are rounded separately, so a slice can have an angle and still show
    // 0%: 4 thousandths give 1 degree but 0%. Such a slice gets no top.
    if (slice.share == 0) return;
    // Slices run clockwise from the top, while the pie call sweeps counterclockwise from its first
    // point to its second. The end b therefore goes first; swapped, the rest of the round would be
    // filled. Equal points would also mean the full ellipse, so they are kept out of this call.
    if (!samePoint(a, b)) devPie(handle, dc, box.left, box.top, box.right, box.bottom, b.x, b.y, a.x, a.y);
    else if (slice.degrees >= 360) devEllipse(handle, dc, box.left, box.top, box.right, box.bottom);
}

// The visible stretch of a slice's rim, going clockwise: start is the end nearer the right, end
// the one nearer the left. Both lie on the upper ellipse; the points are meaningful only when
// present is true.
struct Wall {
    bool present = false;
    win::POINT start{}, end{};
};

// The side wall of a 3D slice where it lies in the front half, from the
// slice's percentages before it (p) and up to its end (q).
Wall sliceWall(int64_t p, int64_t q, win::POINT a, win::POINT b, const ChartLayout &layout) {
    const win::POINT right{layout.plotRight, layout.zeroY}, left{layout.plotLeft, layout.zeroY};
    Wall w;
    bool hasStart = false, hasEnd = false;
    if (p < 25) {
        hasStart = q > 25;
        w.start = right;
    } else if (p == 25) {
        hasStart = true;
        w.start = right;
    } else if (p < 75) {
        hasStart = true;
        w.start = a;
    }
    if (p < 75 && q >= 75) {
        hasEnd = true;
        w.end = left;
    } else if (q > 25 && q < 75) {
        hasEnd = true;
        w.end = b;
    }
    // Without both ends the slice lies in the rear half; with equal x the wall would have no
    // width.
    if (!hasStart || !hasEnd || w.start.x == w.end.x) return w;
    // Two ends at centre height are a real wall only when they span the whole front, from the
    // right side to the left. On one side they are a sliver flattened by rounding, and since both
    // lie on one ray from the centre, the arc call would go round the full ellipse.
    if (w.start.y == layout.zeroY && w.end.y == layout.zeroY &&
        (w.end.x >= layout.zeroX || w.start.x <= layout.zeroX))
        return w;
    w.present = true;
    return w;
}

// Traces the wall as one closed path: down at the end point, along the lower rim to the start, up,
// and back along the upper rim. Returns -1 when the pen or brush cannot be selected, before any
// path is begun.
int32_t drawSliceWall(int32_t handle, const ChartSpec &spec, const ChartSeries &s, const Wall &wall,
                      const win::RECT &top, int32_t depth) {
    win::HDC dc = spec.dc;
    devSetBkColor(handle, dc, adjustColorLightness(s.backColour, -20));
    const win::COLORREF shade = adjustColorLightness(s.colour, -20);
    if (selectChartPen(handle, dc, win::PS_SOLID, 0, shade) != 0) return -1;
    if (selectChartBrush(handle, dc, CHART_PATTERN_SOLID, shade) != 0) return -1;
    const win::POINT e = wall.end, st = wall.start;
    devBeginPath(handle, dc);
    devMoveToEx(handle, dc, e.x, e.y);
    devLineTo(handle, dc, e.x, e.y + depth);
    // From the left end over the bottom to the right end is counterclockwise on the page; the
    // other direction would follow the rear of the ellipse.
    devSetArcDirection(handle, dc, win::AD_COUNTERCLOCKWISE);
    devArcTo(handle, dc, top.left, top.top + depth, top.right, top.bottom + depth, e.x, e.y + depth, st.x,
             st.y + depth);
    // The arc stops where the ellipse meets the ray through the start, which rounding can put
    // beside the point itself; this line joins the exact corner.
    devLineTo(handle, dc, st.x, st.y + depth);
    devLineTo(handle, dc, st.x, st.y);
    // The way back goes from right to left along the same front edge, so the direction has to
    // turn.
    devSetArcDirection(handle, dc, win::AD_CLOCKWISE);
    devArcTo(handle, dc, top.left, top.top, top.right, top.bottom, st.x, st.y, e.x, e.y);
    devLineTo(handle, dc, e.x, e.y);
    devEndPath(handle, dc);
    // The next slice's pie call relies on the counterclockwise direction, so it is restored here.
    devSetArcDirection(handle, dc, win::AD_COUNTERCLOCKWISE);
    devStrokeAndFillPath(handle, dc);
    return 0;
}

// Draws each slice completely, top, wall and label, before the next one. Returns -1 when there is
// nothing to share out, -3 when memory runs out and -2 when a pen or brush fails; in the last case
// the slices before stay drawn.
int32_t drawPie(int32_t handle, const ChartSpec &spec, ChartLayout &layout, bool threeD) {
    win::HDC dc = spec.dc;
    const int32_t size = layout.plotRight - layout.plotLeft;
    // Takes three tenths off above and below: a square plot of 200 leaves an ellipse 200 wide and
    // 80 high. Its half height of 40 is the 2/5 of the radius that computePieSlices uses for
    // flattened points, so both must change together.
    const int32_t inset = threeD ? 3 * size / 10 : 0;
    const int32_t depth = threeD ? size / 7 : 0;
    std::vector<PieSlice> slices;
    try {
        if (!computePieSlices(spec, size / 2, threeD, slices)) return -1;
    } catch (const std::bad_alloc &) {
        return -3;
    }
    if (layout.valueFont)
        selectLabelFont(handle, spec, layout, layout.valueFont, spec.valueFace, int64_t{spec.valueSize} * 10);
    devSetTextColor(handle, dc, spec.textColour);
    const win::RECT box{layout.plotLeft, layout.plotTop + inset, layout.plotRight, layout.plotBottom - inset};
    const win::POINT centre{layout.zeroX, layout.zeroY}, top{layout.zeroX, layout.plotTop + inset};
    int64_t before = 0;
    for (size_t k = 0; k < slices.size(); ++k) {
        const PieSlice &slice = slices[k];
        const int64_t p = before;
        // Counted before the skip below, so that the next slice's starting percentage includes
        // this one.
        before += slice.share;
        if (slice.degrees <= 0) continue;
        const ChartSeries &s = spec.series[k];
        if (selectSliceStyle(handle, dc, s) != 0) return -2;
        const win::POINT a = sliceStart(slices, k, centre, top), b = sliceEnd(slices, k, centre, top);
        drawSliceTop(handle, dc, box, slice, a, b);
        if (threeD) {
            const Wall wall = sliceWall(p, p + slice.share, a, b, layout);
            if (wall.present && drawSliceWall(handle, spec, s, wall, box, depth) != 0) return -2;
        }
        if (layout.valueFont) drawSliceLabel(handle, spec, layout, slice, depth);
    }
    return 0;
}

// The tick across a spoke at (x, y), of half length g.
void spokeTick(int32_t handle, win::HDC dc, int32_t angle, int32_t x, int32_t y, int32_t g) {
    if (angle % 180 == 0) chartLine(handle, dc, x - g, y, x + g, y);
    else if (angle % 90 == 0) chartLine(handle, dc, x, y - g, x, y + g);
    else if ((angle > 0 && angle < 90) || (angle > 180 && angle < 270))
        chartLine(handle, dc, x - g, y - g, x + g, y + g);
    else chartLine(handle, dc, x - g, y + g, x + g, y - g);
}

void drawSpokeLabel(int32_t handle, const ChartSpec &spec, int32_t angle, win::POINT end, int32_t g,
                    const ChartItem &item) {
    devSetBkMode(handle, spec.dc, win::TRANSPARENT);
    devSetTextColor(handle, spec.dc, item.colour);
    const win::SIZE size = chartTextExtent(handle, item.name);
    int32_t x = 0, y = end.y;
    // The top spoke can arrive as 0 or 360. Its name is centred above the end, raised by its own
    // height and three gaps.
    if (angle == 0 || angle == 360) {
        x = end.x - size.cx / 2;
        y = end.y - (3 * g + size.cy);
    } else if (angle == 180) {
        x = end.x - size.cx / 2;
        y = end.y + g;
    } else if (angle < 180) {
        x = end.x + g;
    } else {
        x = end.x - g - size.cx;
    }
    chartTextOut(handle, spec, x, y, item.name);
}

// Spoke of item j at `angle`: the line, the item's name at its end, the
// ticks of the scale and, on the top spoke, the scale numbers and caption.
void drawSpoke(int32_t handle, const ChartSpec &spec, ChartLayout &layout, int32_t angle, const ChartItem &item,
               bool numbered, int32_t g) {
    win::HDC dc = spec.dc;
    const win::POINT centre{layout.zeroX, layout.zeroY};
    const int32_t radius = (layout.plotRight - layout.plotLeft) / 2;
    devSetBkMode(handle, dc, win::OPAQUE);
    const win::POINT offset = polarPoint(angle, radius);
    const win::POINT end{centre.x + offset.x, centre.y + offset.y};
    chartLine(handle, dc, centre.x, centre.y, end.x, end.y);
    if (layout.itemFont) {
        selectLabelFont(handle, spec, layout, layout.itemFont, spec.itemFace, int64_t{spec.itemSize} * 9);
        drawSpokeLabel(handle, spec, angle, end, g, item);
    }
    // Without a value font the top spoke loses its numbers and caption but keeps its ticks.
    numbered = numbered && layout.valueFont;
    if (numbered) {
        // The item's name has changed font, colour and background mode, and the extents below
        // measure in the selected font, so all three are set again.
        selectLabelFont(handle, spec, layout, layout.valueFont, spec.valueFace, int64_t{spec.valueSize} * 10);
        devSetBkMode(handle, dc, win::TRANSPARENT);
        devSetTextColor(handle, dc, spec.textColour);
    }
    int32_t outerX = 0, outerY = 0;
    for (int32_t w = 1; w <= layout.steps; ++w) {
        // Steps lie pitchY + 1 apart, less one: a pitchY of 19 puts ticks at 19, 39 and 59 from
        // the centre. Counting from 1 leaves the centre, which stands for scaleMin, without a
        // number.
        const win::POINT o = polarPoint(angle, w * (layout.pitchY + 1) - 1);
        const int32_t x = centre.x + o.x, y = centre.y + o.y;
        spokeTick(handle, dc, angle, x, y, g);
        if (!numbered) continue;
        char text[24];
        std::snprintf(text, sizeof text, "%lld",
                      static_cast<long long>(int64_t{spec.scaleMin} + int64_t{w} * spec.scaleStep));
        const win::SIZE size = chartTextExtent(handle, text);
        // After the loop these hold the left edge and height of the outermost number, where the
        // caption is attached.
        outerX = x - g - size.cx;
        outerY = y;
        chartTextOut(handle, spec, outerX, y - size.cy / 2, text);
    }
    if (!numbered || spec.caption.empty()) return;
    const win::SIZE size = chartTextExtent(handle, spec.caption);
    chartTextOut(handle, spec, outerX - g - size.cx, outerY - size.cy / 2, spec.caption);
}

} // namespace

// Shares are rounded to thousandths, then to whole degrees and whole percent, and each rounding is
// corrected so that the sums are exactly 1000, 360 and 100. Three equal values give 333 each, the
// first raised to 334; then 120 degrees each, and 33% each with the first raised to 34%. Returns
// false without series or when the values sum to 0. Each series needs at least one value.
bool computePieSlices(const ChartSpec &spec, int32_t radius, bool flattened, std::vector<PieSlice> &slices) {
    const size_t n = spec.series.size();
    if (n == 0) return false;
    int64_t sum = 0;
    for (const ChartSeries &s : spec.series) sum += s.values[0];
    if (sum == 0) return false;
    slices.assign(n, PieSlice{});
    std::vector<int64_t> shares(n), degrees(n);
    int64_t total = 0;
    for (size_t k = 0; k < n; ++k) {
        const double share = std::trunc(spec.series[k].values[0] * 1000.0 / static_cast<double>(sum) + 0.5);
        // Clamped while still a double, because converting one outside the integer's range is
        // undefined.
        shares[k] = static_cast<int64_t>(
            std::clamp(share, -static_cast<double>(SHARE_LIMIT), static_cast<double>(SHARE_LIMIT)));
        total += shares[k];
    }
    shares[0] += 1000 - total;
    int64_t others = 0;
    for (size_t k = 0; k + 1 < n; ++k) {
        degrees[k] = (shares[k] * 360 + 500) / 1000;
        others += degrees[k];
    }
    // The last slice takes what the others leave, so it absorbs their rounding.
    degrees[n - 1] = others < 360 ? 360 - others : 0;
    // Many small slices can round up past the full round: 2 thousandths are 0.72 degrees but count
    // as 1. The excess comes off the largest slice, where it shows least.
    if (others > 360) {
        const size_t largest =
            static_cast<size_t>(std::max_element(degrees.begin(), degrees.end()) - degrees.begin());
        degrees[largest] -= others - 360;
    }
    int64_t running = 0, percentTotal = 0;
    for (size_t k = 0; k < n; ++k) {
        running += degrees[k];
        const win::POINT end = polarPoint(wrappedAngle(running), radius);
        // Half the slice back from its end: a first slice of 90 degrees has its middle at 45.
        const win::POINT mid = polarPoint(wrappedAngle(running - degrees[k] / 2), radius);
        PieSlice &slice = slices[k];
        slice.degrees = saturateToInt32(degrees[k]);
        slice.endX = end.x;
        slice.endY = flattened ? 2 * end.y / 5 : end.y;
        slice.midX = mid.x;
        slice.midY = flattened ? 2 * mid.y / 5 : mid.y;
        slice.share = static_cast<int32_t>(std::trunc(static_cast<double>(shares[k]) / 10.0 + 0.5));
        percentTotal += slice.share;
    }
    slices[0].share = saturateToInt32(slices[0].share + (100 - percentTotal));
    return true;
}

// Whole degrees per spoke that add up to 360, the difference spread one degree at a time over the
// first spokes. Seven items round to 51 each, 357 in all, so three become 52; eleven round to 33,
// 363 in all, so three become 32.
void radarSpokeAngles(int32_t itemCount, std::vector<int32_t> &angles) {
    angles.assign(static_cast<size_t>(std::max(itemCount, 0)), 0);
    if (itemCount <= 0) return;
    const int32_t each = (3600 / itemCount + 5) / 10;
    const int64_t total = int64_t{each} * itemCount;
    for (int32_t &a : angles) a = each;
    const int64_t off = std::min<int64_t>(std::abs(360 - total), itemCount);
    for (int64_t j = 0; j < off; ++j) angles[static_cast<size_t>(j)] += total < 360 ? 1 : -1;
}

int32_t drawPieChart(int32_t handle, const ChartSpec &spec, ChartLayout &layout) {
    return drawPie(handle, spec, layout, false);
}

int32_t drawPie3dChart(int32_t handle, const ChartSpec &spec, ChartLayout &layout) {
    return drawPie(handle, spec, layout, true);
}

// Draws the spokes first and the series over them. Needs at least one item, and a value for each
// item in every series. Returns -3 when memory runs out and -2 when a pen or marker fails.
int32_t drawRadarChart(int32_t handle, const ChartSpec &spec, ChartLayout &layout) {
    win::HDC dc = spec.dc;
    const int32_t n = spec.itemCount;
    std::vector<int32_t> angles, at;
    std::vector<win::POINT> points;
    try {
        radarSpokeAngles(n, angles);
        at.assign(angles.size(), 0);
        points.resize(angles.size());
    } catch (const std::bad_alloc &) {
        return -3;
    }
    // Running sum of the gaps: item 0 is at 0, and seven items continue with 52, 104, 156 and 207.
    for (size_t j = 1; j < angles.size(); ++j) at[j] = at[j - 1] + angles[j - 1];
    // The gap between spoke ends, ticks and labels: 1/48 inch at the
    // chart's scale (2 units of 1/144 inch on PDF pages).
    const int32_t g =
        chartOnPdf(handle) ? 2 : std::max<int32_t>(1, saturateToInt32(int64_t{spec.dpi} * spec.zoom / 4800));
    devSetBkColor(handle, dc, CHART_WHITE);
    devSetTextColor(handle, dc, CHART_BLACK);
    if (selectChartPen(handle, dc, win::PS_SOLID, 0, CHART_BLACK) != 0) return -2;
    for (int32_t j = 1; j < n; ++j)
        drawSpoke(handle, spec, layout, at[static_cast<size_t>(j)], spec.items[static_cast<size_t>(j)], false,
                  g);
    // The top spoke comes last, so the other spokes do not run over its numbers and caption.
    drawSpoke(handle, spec, layout, 360, spec.items[0], true, g);

    const int32_t radius = (layout.plotRight - layout.plotLeft) / 2;
    const int64_t range = int64_t{spec.scaleMax} - spec.scaleMin;
    const int32_t markerSize = chartDots(spec, 150);
    for (const ChartSeries &s : spec.series) {
        devSetBkColor(handle, dc, s.backColour);
        if (selectChartPen(handle, dc, s.penStyle, 0, s.colour) != 0) return -2;
        for (int32_t j = 0; j < n; ++j) {
            const int64_t v = s.values[static_cast<size_t>(j)];
            // The scale's minimum lies at the centre and its maximum at the rim: 20 on a scale of
            // 0 to 50 with radius 100 is 40 out. An empty or reversed range puts every point at
            // the centre.
            const int64_t r = range > 0 ? (v - spec.scaleMin) * radius / range : 0;
            const win::POINT o = polarPoint(at[static_cast<size_t>(j)],
                                            static_cast<int32_t>(std::clamp(r, -RADIUS_LIMIT, RADIUS_LIMIT)));
            points[static_cast<size_t>(j)] = {layout.zeroX + o.x, layout.zeroY + o.y};
        }
        for (int32_t j = 0; j < n; ++j) {
            // The remainder joins the last point to the first and closes the outline.
            const win::POINT a = points[static_cast<size_t>(j)], b = points[static_cast<size_t>((j + 1) % n)];
            chartLine(handle, dc, a.x, a.y, b.x, b.y);
        }
        // Markers wait until the whole outline is drawn, so that its lines do not cross them.
        for (const win::POINT &p : points)
            if (drawChartMarker(handle, dc, p.x, p.y, markerSize, s.marker, s.backColour, s.colour,
                                s.pattern) != 0)
                return -2;
    }
    return 0;
}
