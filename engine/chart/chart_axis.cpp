// Data drawers of the axis kinds: flat and 3D bars, stacked areas, lines
// and scatter points.
#include <algorithm>
#include <new>
#include <vector>

#include "chart/chart_draw.h"
#include "chart/chart_primitives.h"
#include "core/job_table.h"
#include "draw/device_layer.h"
#include "pdf/pdf_facade.h"
#include "platform/win.h"

namespace {

// Offsets beyond this many dots are all cut by the clipping or the page.
// On PDF pages such coordinates still fit the writer's numbers (at most
// nine characters), so a bar past the scale keeps its shape up to the clip.
constexpr int64_t OFFSET_LIMIT = int64_t{1} << 20;

// a * b / c truncated toward zero without overflow; 0 for c = 0.
int32_t scaleOffset(int64_t a, int64_t b, int64_t c) {
    // A scale whose ends coincide has no length, so its values stay on the zero line.
    if (c == 0) return 0;
    // The product of two 64-bit numbers fits 128 bits, and clamping before the cast keeps the
    // result within int32_t.
    const __int128 v = static_cast<__int128>(a) * b / c;
    return static_cast<int32_t>(std::clamp<__int128>(v, -OFFSET_LIMIT, OFFSET_LIMIT));
}

// The clipping region of a drawer, removed when it ends. On PDF pages the
// same box is a clip path around the drawing, the state restored after it.
class ChartClip {
public:
    // Creating the object does not clip yet; set does. Declared as a local, it lifts the clipping
    // on every way out of a drawer, including the error returns.
    ChartClip(int32_t handle, win::HDC dc) : handle_(handle), dc_(dc) {}
    ~ChartClip() {
        // A null region removes the clipping from the device.
        devSelectClipRgn(handle_, dc_, nullptr);
        if (PdfDocument *pdf = pdfDocument()) pdfEndClip(pdf);
    }
    // A copy's destructor would end the same clip a second time.
    ChartClip(const ChartClip &) = delete;
    ChartClip &operator=(const ChartClip &) = delete;
    void set(int32_t l, int32_t t, int32_t r, int32_t b) {
        win::HRGN region = win::CreateRectRgn(l, t, r, b);
        devSelectClipRgn(handle_, dc_, region);
        if (region) win::DeleteObject(region);
        if (PdfDocument *pdf = pdfDocument()) pdfBeginClip(pdf, l, t, r, b);
    }

private:
    // Null when the chart is not going to a PDF page or the job is no longer live, in which case
    // the clip path calls are left out.
    PdfDocument *pdfDocument() const {
        JobContext *job = chartOnPdf(handle_) ? liveJob(handle_) : nullptr;
        return job ? job->pdfDocument : nullptr;
    }
    int32_t handle_;
    win::HDC dc_;
};

// A value along the value axis, from the zero line: `extent` spans the
// whole plot, `positive` and `negative` its two sides of the zero line on a
// scale across zero.
int32_t barOffset(const ChartSpec &spec, int64_t v, int32_t extent, int32_t positive, int32_t negative) {
    // The sign of the result gives the side of the zero line: positive is right or up, negative
    // left or down.
    const int64_t min = spec.scaleMin, max = spec.scaleMax, range = max - min;
    // The scale starts at min, so the offset is measured from there: on 0 to 200 over 400 dots, 50
    // gives 100. Values of 0 or less get no bar.
    if (min >= 0) return v > 0 ? scaleOffset(v - min, extent, range) : 0;
    // The mirror case, measured from max: on -200 to 0 over 400 dots, -50 gives -100.
    if (max <= 0) return v < 0 ? scaleOffset(v - max, extent, range) : 0;
    // Across zero, each side is scaled by its own end. For -100 to 300 with 300 dots above and 100
    // below the line, 150 gives 150 and -50 gives -50.
    if (v > 0) return scaleOffset(v, positive, max);
    if (v < 0) return scaleOffset(v, negative, -min);
    return 0;
}

// Areas and lines also place values of the other sign on a one-signed scale.
int32_t pointOffset(const ChartSpec &spec, const ChartLayout &layout, int64_t v) {
    const int64_t min = spec.scaleMin, max = spec.scaleMax, range = max - min;
    const int32_t height = layout.plotBottom - layout.plotTop;
    // On a scale across zero, points and bars of equal value end at the same height.
    if (min < 0 && max > 0)
        return barOffset(spec, v, height, layout.zeroY - layout.plotTop, layout.plotBottom - layout.zeroY);
    if (min >= 0 && v >= 0) return scaleOffset(v - min, height, range);
    if (max <= 0 && v < 0) return scaleOffset(v - max, height, range);
    // A value of the other sign keeps its distance from zero: on 0 to 100 over 200 dots, -10 gives
    // -20. The point then lies outside the plot, and the line or area leading to it is cut by the
    // clip.
    return scaleOffset(v, height, range);
}

// Slots of the bars: with items one category per item holding a bar per
// series between two empty slots; without, one category per series with
// its bar in the middle third.
struct BarSlots {
    // size is the thickness of a bar, step the distance from one series to the next.
    int32_t size = 0, step = 0, categories = 0;
    bool items = false;
};

BarSlots barSlots(const ChartSpec &spec, const ChartLayout &layout, int32_t pitch) {
    BarSlots b;
    // A layout with a legend is the one with items; the area and line drawers make the same
    // distinction.
    b.items = layout.hasLegend != 0;
    // A pitch of 100 with 3 series gives slots of 20: one empty, three bars, one empty. Without
    // items a pitch of 100 gives a bar of 33 and a step of 100. The sum is made in 64 bits so that
    // adding 2 cannot overflow.
    b.size = b.items ? static_cast<int32_t>(pitch / (int64_t{spec.seriesCount} + 2)) : pitch / 3;
    b.step = b.items ? b.size : pitch;
    b.categories = b.items ? spec.itemCount : 1;
    return b;
}

// With items, a series must hold a value for each category; without, its first value is the whole
// series.
int32_t barValue(const ChartSeries &s, const BarSlots &slots, int32_t category) {
    return slots.items ? s.values[static_cast<size_t>(category)] : s.values[0];
}

int32_t horizontalBarOffset(const ChartSpec &spec, const ChartLayout &layout, int32_t v) {
    // The zero line splits the width: positive values use the part to its right, negative ones the
    // part to its left.
    return barOffset(spec, v, layout.plotRight - layout.plotLeft, layout.plotRight - layout.zeroX,
                     layout.zeroX - layout.plotLeft);
}

int32_t verticalBarOffset(const ChartSpec &spec, const ChartLayout &layout, int32_t v) {
    // As for horizontal bars, with the part above the zero line for positive values.
    return barOffset(spec, v, layout.plotBottom - layout.plotTop, layout.zeroY - layout.plotTop,
                     layout.plotBottom - layout.zeroY);
}

// Each bar of each category, in category-then-series order.
template <class Bar> int32_t forEachBar(const ChartSpec &spec, const BarSlots &slots, Bar &&bar) {
    // Stops at the first bar whose callback returns non-zero and reports -2, whatever the
    // callback's own code was.
    for (int32_t i = 0; i < slots.categories; ++i)
        for (int32_t j = 0; j < spec.seriesCount; ++j)
            if (bar(i, j, spec.series[static_cast<size_t>(j)]) != 0) return -2;
    return 0;
}

// A 3D face drawn from a work bitmap mapped onto its parallelogram:
// upper-left, upper-right and lower-left corners of the bitmap.
bool usesParallelogramBlit(int32_t handle) {
    // When this is false, the 3D drawers fill the same face as a polygon instead.
    JobContext *job = liveJob(handle);
    return job && !chartOnPdf(handle) && job->osPlatformId == 2 && !job->directMode;
}

int32_t blitFace(int32_t handle, win::HDC dc, int32_t width, int32_t height, const win::POINT (&corners)[3],
                 const ChartSeries &s, win::COLORREF faceColour) {
    // An empty face counts as drawn, so the bar goes on with its other faces.
    if (width <= 0 || height <= 0) return 0;
    win::HBITMAP bitmap = nullptr;
    win::HGDIOBJ initial = nullptr;
    win::HDC work = createWorkDc(handle, width, height, &bitmap, &initial);
    if (!work) return 0;
    fillDcWhite(work, width, height);
    win::HBRUSH brush = chartBrush(s.pattern, faceColour);
    win::HPEN pen = win::CreatePen(s.penStyle, 0, s.colour);
    // Stays -2 if the brush or the pen could not be created; the clean-up below runs in either
    // case.
    int32_t rc = -2;
    if (brush && pen) {
        win::HGDIOBJ oldBrush = win::SelectObject(work, brush);
        win::HGDIOBJ oldPen = win::SelectObject(work, pen);
        win::SetBkMode(work, win::OPAQUE);
        // A monochrome pattern brush takes its two colours from the text and background colours of
        // the device context it is used in, so they are set on the work bitmap's own context.
        win::SetTextColor(work, s.colour);
        win::SetBkColor(work, adjustColorLightness(s.backColour, -25));
        // Brush and pen are applied to an upright rectangle first; the blit then slants pattern
        // and outline together with the face.
        win::Rectangle(work, 0, 0, width, height);
        devPlgBlt(handle, dc, corners, work, 0, 0, width, height, nullptr, 0, 0);
        // GDI objects must not be deleted while selected, so the old pen and brush go back in
        // before the deletions.
        win::SelectObject(work, oldPen);
        win::SelectObject(work, oldBrush);
        rc = 0;
    }
    if (brush) win::DeleteObject(brush);
    if (pen) win::DeleteObject(pen);
    // For the same reason the bitmap is taken out of its device context before it is deleted.
    win::SelectObject(work, initial);
    win::DeleteObject(bitmap);
    win::DeleteDC(work);
    return rc;
}

int32_t polygonFace(int32_t handle, win::HDC dc, const win::POINT *points, int32_t count, int32_t pattern,
                    win::COLORREF colour, int32_t penStyle) {
    // Outline and filling share one colour, so a shaded face has no contrasting edge.
    return fillAndOutline(handle, dc, pattern, colour, penStyle, colour,
                          [&] { devPolygon(handle, dc, points, count); });
}

// The front face, drawn once with the series pen and brush.
int32_t frontFace(int32_t handle, win::HDC dc, const ChartSeries &s, int32_t l, int32_t t, int32_t r,
                  int32_t b) {
    // The -1 here reaches the caller of the chart as -2, through forEachBar.
    if (selectChartPen(handle, dc, s.penStyle, 0, s.colour) != 0) return -1;
    if (selectChartBrush(handle, dc, s.pattern, s.colour) != 0) return -1;
    devRectangle(handle, dc, l, t, r, b);
    return 0;
}

} // namespace

int32_t drawHorizontalBarChart(int32_t handle, const ChartSpec &spec, const ChartLayout &layout) {
    win::HDC dc = spec.dc;
    devSetBkMode(handle, dc, win::OPAQUE);
    ChartClip clip(handle, dc);
    clip.set(layout.plotLeft, layout.plotTop, layout.plotRight, layout.plotBottom);
    const BarSlots slots = barSlots(spec, layout, layout.pitchY);
    return forEachBar(spec, slots, [&](int32_t i, int32_t j, const ChartSeries &s) {
        devSetBkColor(handle, dc, s.backColour);
        const int32_t o = horizontalBarOffset(spec, layout, barValue(s, slots, i));
        // Counts upwards from the plot's bottom. Two sizes are subtracted because the lowest slot
        // is empty and top is the bar's upper edge. With the bottom at 400, pitch 100 and size 20,
        // series 0 of category 1 runs from 400 - 40 - 101 = 259 to 279.
        const int32_t top = layout.plotBottom - 2 * slots.size - i * (layout.pitchY + 1) - j * slots.step;
        return fillAndOutline(handle, dc, s.pattern, s.colour, s.penStyle, s.colour, [&] {
            // A negative offset puts the second x to the left of the zero line.
            devRectangle(handle, dc, layout.zeroX, top, layout.zeroX + o, top + slots.size);
        });
    });
}

int32_t drawVerticalBarChart(int32_t handle, const ChartSpec &spec, const ChartLayout &layout) {
    win::HDC dc = spec.dc;
    devSetBkMode(handle, dc, win::OPAQUE);
    ChartClip clip(handle, dc);
    clip.set(layout.plotLeft, layout.plotTop, layout.plotRight, layout.plotBottom);
    const BarSlots slots = barSlots(spec, layout, layout.pitchX);
    return forEachBar(spec, slots, [&](int32_t i, int32_t j, const ChartSeries &s) {
        devSetBkColor(handle, dc, s.backColour);
        const int32_t o = verticalBarOffset(spec, layout, barValue(s, slots, i));
        // The added size leaves the first slot empty. With the left edge at 50, pitch 100 and size
        // 20, series 2 of category 1 starts at 50 + 101 + 40 + 20 = 211.
        const int32_t left = layout.plotLeft + i * (layout.pitchX + 1) + j * slots.step + slots.size;
        return fillAndOutline(handle, dc, s.pattern, s.colour, s.penStyle, s.colour, [&] {
            // Device y grows downwards, so a positive offset is subtracted.
            devRectangle(handle, dc, left, layout.zeroY, left + slots.size, layout.zeroY - o);
        });
    });
}

int32_t drawHorizontalBar3dChart(int32_t handle, const ChartSpec &spec, const ChartLayout &layout) {
    win::HDC dc = spec.dc;
    // Checked before the first bar, so a failing pen ends the chart with nothing drawn.
    if (selectChartPen(handle, dc, win::PS_SOLID, 0, CHART_BLACK) != 0) return -2;
    devSetBkMode(handle, dc, win::OPAQUE);
    // No ChartClip is set up here, so the slanted faces can reach beyond the plot box; values past
    // the scale are bounded by OFFSET_LIMIT alone.
    const BarSlots slots = barSlots(spec, layout, layout.pitchY);
    const int32_t s = slots.size;
    // The depth runs right by 7/20 and up by 6/20 of the bar's thickness, and shift moves the bar
    // to the right of the zero line. For s = 20, dx is 7, dy is -6 and shift is 16 - 7 = 9.
    const int32_t dx = 7 * s / 20, dy = -6 * s / 20, shift = 16 * s / 19 - 7 * s / 20;
    const bool blit = usesParallelogramBlit(handle);
    return forEachBar(spec, slots, [&](int32_t i, int32_t j, const ChartSeries &series) {
        const int32_t o = horizontalBarOffset(spec, layout, barValue(series, slots, i));
        // A bar without length would still show its slanted end face, so it is skipped.
        if (o == 0) return 0;
        // The ends are put in order, so the faces below can rely on xl < xr for negative values
        // too.
        const int32_t xl = o > 0 ? layout.zeroX : layout.zeroX + o;
        const int32_t xr = o > 0 ? layout.zeroX + o : layout.zeroX;
        const int32_t t = layout.plotBottom - 2 * s - i * (layout.pitchY + 1) - j * slots.step;
        const int32_t a = xl + shift, c = xr + shift;
        devSetBkColor(handle, dc, series.backColour);
        const win::COLORREF topColour = adjustColorLightness(series.colour, -15);
        // Back left, back right, front right, front left.
        const win::POINT top[4] = {{a + dx, t + dy}, {c + dx, t + dy}, {c, t}, {a, t}};
        int32_t rc = 0;
        if (blit) {
            // blitFace wants upper left, upper right and lower left, which are points 0, 1 and 3;
            // the fourth corner follows from these.
            const win::POINT corners[3] = {top[0], top[1], top[3]};
            rc = blitFace(handle, dc, xr - xl, s, corners, series, topColour);
        } else {
            rc = polygonFace(handle, dc, top, 4, series.pattern, topColour, series.penStyle);
        }
        if (rc != 0) return rc;
        const win::COLORREF endColour = adjustColorLightness(series.colour, -25);
        // The right-hand end. It stops at s - 1, the last row inside the front rectangle, whose
        // bottom edge is given as t + s.
        const win::POINT end[4] = {{c + dx, t + dy}, {c, t}, {c, t + s - 1}, {c + dx, t + dy + s - 1}};
        if (polygonFace(handle, dc, end, 4, CHART_PATTERN_SOLID, endColour, win::PS_SOLID) != 0) return -1;
        // The front goes last, over the edges it shares with the top and end faces.
        return frontFace(handle, dc, series, a, t, c, t + s);
    });
}

int32_t drawVerticalBar3dChart(int32_t handle, const ChartSpec &spec, const ChartLayout &layout) {
    win::HDC dc = spec.dc;
    if (selectChartPen(handle, dc, win::PS_SOLID, 0, CHART_BLACK) != 0) return -2;
    devSetBkMode(handle, dc, win::OPAQUE);
    const BarSlots slots = barSlots(spec, layout, layout.pitchX);
    const int32_t s = slots.size;
    // The same depth proportions as for horizontal bars, without a sideways shift.
    const int32_t dx = 7 * s / 20, dy = -6 * s / 20;
    const bool blit = usesParallelogramBlit(handle);
    return forEachBar(spec, slots, [&](int32_t i, int32_t j, const ChartSeries &series) {
        const int32_t o = verticalBarOffset(spec, layout, barValue(series, slots, i));
        if (o == 0) return 0;
        const int32_t l = layout.plotLeft + i * (layout.pitchX + 1) + j * slots.step + s, r = l + s;
        // yb is the lower and yt the upper end whatever the sign, so yb - yt is a positive height
        // for the blit.
        const int32_t yb = o > 0 ? layout.zeroY : layout.zeroY - o;
        const int32_t yt = o > 0 ? layout.zeroY - o : layout.zeroY;
        // The front face is raised by the depth. With s = 20, the zero line at 300 and an offset
        // of 100, it runs from 294 up to 194 instead of from 300 to 200.
        const int32_t front = yt + dy, bottom = yb + dy;
        devSetBkColor(handle, dc, series.backColour);
        const win::COLORREF sideColour = adjustColorLightness(series.colour, -25);
        // From the bar's lower front corner round to its upper one; the back edge lies one further
        // dy up, hence 2 * dy.
        const win::POINT side[4] = {{r, bottom}, {r + dx, yb + 2 * dy}, {r + dx, yt + 2 * dy}, {r, front}};
        int32_t rc = 0;
        if (blit) {
            // The bitmap's upper edge is laid along the bottom of the bar and its lower edge along
            // the top, so the pattern appears upside down. The bitmap is s wide and is squeezed to
            // dx on the page.
            const win::POINT corners[3] = {{r, bottom}, {r + dx, bottom + dy}, {r, front}};
            rc = blitFace(handle, dc, s, yb - yt, corners, series, sideColour);
        } else {
            rc = polygonFace(handle, dc, side, 4, series.pattern, sideColour, series.penStyle);
        }
        if (rc != 0) return rc;
        const win::COLORREF topColour = adjustColorLightness(series.colour, -15);
        const win::POINT top[4] = {{l, front}, {r, front}, {r + dx, front + dy}, {l + dx, front + dy}};
        if (polygonFace(handle, dc, top, 4, CHART_PATTERN_SOLID, topColour, win::PS_SOLID) != 0) return -1;
        // The front covers the edges it shares with the side and top, so it is drawn after them.
        return fillAndOutline(handle, dc, series.pattern, series.colour, series.penStyle, series.colour,
                              [&] { devRectangle(handle, dc, l, bottom, r, front); });
    });
}

int32_t drawAreaChart(int32_t handle, const ChartSpec &spec, const ChartLayout &layout) {
    win::HDC dc = spec.dc;
    const bool items = layout.hasLegend != 0;
    // One point per item, or one per series when there are no items.
    const int32_t n = items ? spec.itemCount : spec.seriesCount;
    std::vector<win::POINT> points;
    std::vector<int64_t> sums;
    try {
        // Two more than the values, for the corners on the zero line. Storage is obtained before
        // the device is touched, so -3 leaves the background mode and the clipping unchanged.
        points.resize(static_cast<size_t>(n) + 2);
        sums.assign(static_cast<size_t>(n), 0);
    } catch (const std::bad_alloc &) {
        return -3;
    }
    devSetBkMode(handle, dc, win::OPAQUE);
    ChartClip clip(handle, dc);
    // The 5 extra dots leave room for the outline at the right-hand edge.
    clip.set(layout.plotLeft, layout.plotTop, layout.plotRight + 5, layout.plotBottom);
    const int32_t zy = layout.zeroY;
    // Reads sums at the time of the call, so the callers below fill them with the heights to draw
    // first.
    auto polygon = [&](const ChartSeries &style) {
        // Starts along the zero line from right to left, then follows the values from left to
        // right; closing the polygon gives the right-hand side.
        points[0] = {layout.plotRight, zy};
        points[1] = {layout.plotLeft, zy};
        for (int32_t i = 0; i < n; ++i)
            points[static_cast<size_t>(i) + 2] = {layout.catLabelX + i * (layout.pitchX + 1),
                                                  zy - pointOffset(spec, layout, sums[static_cast<size_t>(i)])};
        // Moves the last value out to the plot's edge, so that side is vertical.
        points.back().x = layout.plotRight;
        devSetBkColor(handle, dc, style.backColour);
        return fillAndOutline(handle, dc, style.pattern, style.colour, style.penStyle, style.colour,
                              [&] { devPolygon(handle, dc, points.data(), static_cast<int>(points.size())); });
    };
    if (!items) {
        for (int32_t i = 0; i < n; ++i)
            sums[static_cast<size_t>(i)] = spec.series[static_cast<size_t>(i)].values[0];
        // A single area in the style of the first series, whose points are the series' own values.
        return polygon(spec.series[0]) != 0 ? -2 : 0;
    }
    // Each band is its polygon through the running sums, drawn from the top
    // series down so that every series shows above the ones below it.
    for (const ChartSeries &s : spec.series)
        for (int32_t i = 0; i < n; ++i) sums[static_cast<size_t>(i)] += s.values[static_cast<size_t>(i)];
    // The sums start as the full totals, and a series is taken off after its polygon is drawn.
    // Values 10, 20 and 5 at one item are drawn at 35, then 30, then 10.
    for (int32_t k = spec.seriesCount - 1; k >= 0; --k) {
        const ChartSeries &s = spec.series[static_cast<size_t>(k)];
        if (polygon(s) != 0) return -2;
        for (int32_t i = 0; i < n; ++i) sums[static_cast<size_t>(i)] -= s.values[static_cast<size_t>(i)];
    }
    return 0;
}

int32_t drawLineChart(int32_t handle, const ChartSpec &spec, const ChartLayout &layout) {
    win::HDC dc = spec.dc;
    const bool items = layout.hasLegend != 0;
    devSetBkMode(handle, dc, win::OPAQUE);
    ChartClip clip(handle, dc);
    clip.set(layout.plotLeft, layout.plotTop, layout.plotRight + 5, layout.plotBottom);
    // Used for both the lines and the markers, so a marker sits exactly on its line's corner.
    auto point = [&](int32_t i, int32_t v) {
        return win::POINT{layout.catLabelX + i * (layout.pitchX + 1),
                          layout.zeroY - pointOffset(spec, layout, v)};
    };
    // With items one line per series through its values; without, one line
    // through the single value of every series.
    const int32_t lines = items ? spec.seriesCount : 1;
    const int32_t count = items ? spec.itemCount : spec.seriesCount;
    auto value = [&](int32_t line, int32_t i) {
        return items ? spec.series[static_cast<size_t>(line)].values[static_cast<size_t>(i)]
                     : spec.series[static_cast<size_t>(i)].values[0];
    };
    for (int32_t line = 0; line < lines; ++line) {
        const ChartSeries &s = spec.series[static_cast<size_t>(line)];
        devSetBkColor(handle, dc, s.backColour);
        if (selectChartPen(handle, dc, s.penStyle, 0, s.colour) != 0) return -2;
        // A single value gives no segment and shows as a marker alone.
        for (int32_t i = 0; i + 1 < count; ++i) {
            const win::POINT a = point(i, value(line, i)), b = point(i + 1, value(line, i + 1));
            chartLine(handle, dc, a.x, a.y, b.x, b.y);
        }
    }
    const int32_t d = chartDots(spec, 150);
    // Widened by the marker size on all sides, so that markers on the edge of the plot are not cut
    // in half.
    clip.set(layout.plotLeft - d, layout.plotTop - d, layout.plotRight + d + 5, layout.plotBottom + d);
    // A second pass, so the markers lie above the lines of all series.
    for (int32_t line = 0; line < lines; ++line) {
        const ChartSeries &s = spec.series[static_cast<size_t>(line)];
        for (int32_t i = 0; i < count; ++i) {
            const win::POINT p = point(i, value(line, i));
            if (drawChartMarker(handle, dc, p.x, p.y, d, s.marker, s.backColour, s.colour, s.pattern) != 0)
                return -2;
        }
    }
    return 0;
}

namespace {

// a * b / c for scatter offsets, which are divided by the divisor after.
int64_t wideOffset(int64_t a, int64_t b, int64_t c) {
    // The same guard as in scaleOffset for a scale without length.
    if (c == 0) return 0;
    const __int128 v = static_cast<__int128>(a) * b / c;
    // Half the 64-bit range leaves room to negate the offset and add the zero line's position
    // without overflow.
    return static_cast<int64_t>(std::clamp<__int128>(v, INT64_MIN / 2, INT64_MAX / 2));
}

// A scatter coordinate along its scale, whose ends are taken times the
// divisor k: the offset from the zero line times k.
int64_t scatterOffset(int64_t v, int64_t min, int64_t max, int64_t k, int32_t extent, int32_t positive,
                      int32_t negative) {
    // v already carries the factor k while the scale ends do not. With k = 10, a stored 25 means
    // 2.5; on a scale of 0 to 10 over 400 dots it gives 25 * 400 / 10 = 1000, and the caller's
    // division by k makes that 100 dots.
    const int64_t range = max - min;
    // A value whose sign the scale does not cover is put on the zero line, unlike in pointOffset,
    // which keeps its distance.
    if (min >= 0) return v >= 0 ? wideOffset(v - min * k, extent, range) : 0;
    if (max <= 0) return v < 0 ? wideOffset(v - max * k, extent, range) : 0;
    // Both branches divide by a positive number, so the offset keeps the sign of v.
    return v >= 0 ? wideOffset(v, positive, max) : wideOffset(v, negative, -min);
}

int32_t placed(int64_t zero, int64_t offset) {
    // Clamps the finished coordinate, so points far off the scale still yield a valid 32-bit
    // position outside the plot.
    return static_cast<int32_t>(std::clamp<int64_t>(zero + offset, -OFFSET_LIMIT, OFFSET_LIMIT));
}

} // namespace

int32_t drawScatterChart(int32_t handle, const ChartSpec &spec, const ChartLayout &layout) {
    win::HDC dc = spec.dc;
    devSetBkMode(handle, dc, win::OPAQUE);
    ChartClip clip(handle, dc);
    clip.set(layout.plotLeft, layout.plotTop, layout.plotRight, layout.plotBottom);
    // The caller must supply the points along with a non-zero divisor, as both are used unchecked.
    const ScatterPoints &scatter = *spec.scatter;
    const int64_t k = scatter.divisor;
    const int32_t l = layout.plotLeft, t = layout.plotTop, r = layout.plotRight, b = layout.plotBottom;
    const int32_t size = chartDots(spec, 120);
    for (const ScatterPoint &p : scatter.points) {
        const int64_t ox =
            scatterOffset(p.x, spec.xMin, spec.xMax, k, r - l, r - layout.zeroX, layout.zeroX - l);
        const int64_t oy =
            scatterOffset(p.y, spec.scaleMin, spec.scaleMax, k, b - t, layout.zeroY - t, b - layout.zeroY);
        // Dividing by k after scaling keeps the decimals of the data in the result; dividing the
        // value first would round it to whole units.
        const int32_t x = placed(layout.zeroX, ox / k);
        // Negated because device y grows downwards.
        const int32_t y = placed(layout.zeroY, -(oy / k));
        // Markers are clipped to the plot box itself, so one centred on its edge shows just the
        // inner part.
        if (drawChartMarker(handle, dc, x, y, size, scatter.markerKind, scatter.colour, scatter.colour,
                            CHART_PATTERN_BLACK) != 0)
            return -2;
    }
    return 0;
}
