/*
 * Turns a chart's box, scales and fonts into the device positions the drawing code uses, all
 * stored in one ChartLayout. createChartFonts must come first, because layoutAxisChart and
 * layoutRoundChart measure text in those fonts before they divide the space. An axis chart goes
 * through deviceBox and scaleSteps, then one of three placement functions, then the label anchors
 * and the legend; a round chart gets a square plot instead. releaseChartFonts ends the sequence by
 * putting the former fonts back and deleting the chart's own.
 */
#include "chart/chart_layout.h"

#include <algorithm>
#include <cstdlib>

#include "chart/chart_primitives.h"
#include "core/units.h"
#include "draw/device_layer.h"
#include "platform/win.h"

namespace {

// The chart box in device dots.
struct DeviceBox {
    int64_t x0 = 0, y0 = 0, wd = 0, hd = 0;
};

DeviceBox deviceBox(const ChartSpec &spec) {
    auto corner = [&](int64_t v, int64_t origin, int64_t section, int64_t correction) {
        // Twips are zoomed first, then shifted by the unzoomed section offset and correction, and
        // only then turned into dots at 1440 twips to the inch. The 64-bit type keeps the products
        // from overflowing.
        return ((v + origin) * spec.zoom / 100 + section - correction) * spec.dpi / 1440;
    };
    DeviceBox b;
    b.x0 = corner(spec.left, spec.labelOriginX, spec.sectionOffsetX, spec.originCorrectionX);
    b.y0 = corner(spec.top, spec.labelOriginY, spec.sectionOffsetY, spec.originCorrectionY);
    b.wd = int64_t{spec.width} * spec.zoom / 100 * spec.dpi / 1440;
    b.hd = int64_t{spec.height} * spec.zoom / 100 * spec.dpi / 1440;
    return b;
}

// The corner may be negative, but both sides must be at least one dot. The later narrowing of
// pitches and partial steps to 32 bits relies on the upper limits.
bool boxFits(const DeviceBox &b) {
    return std::abs(b.x0) <= CHART_MAX_DOTS && std::abs(b.y0) <= CHART_MAX_DOTS && b.wd > 0 && b.hd > 0 &&
           b.wd <= CHART_MAX_DOTS && b.hd <= CHART_MAX_DOTS;
}

// Full steps of a scale and the partial steps at its ends.
struct ScaleSteps {
    // steps counts all full steps and negSteps those below zero. remMax and remMin are left over
    // at the upper and lower end, in scale units and not in dots.
    int64_t range = 0, steps = 0, negSteps = 0, remMax = 0, remMin = 0;
    int32_t negative = 0;
};

ScaleSteps scaleSteps(int32_t min, int32_t max, int32_t step) {
    ScaleSteps s;
    s.range = std::abs(int64_t{max} - min);
    // A step of zero or less leaves steps at 0, which usableSteps then rejects, so there is no
    // division by it.
    if (step <= 0) return s;
    if (min >= 0) {
        s.steps = s.range / step;
        s.remMax = s.range % step;
    } else if (max >= 0) {
        // A scale across zero is counted outwards from zero on both sides. From -25 to 47 in tens
        // there are 2 steps below and 4 above, 6 in all, with remMin 5 and remMax 7; 60 + 5 + 7 is
        // the range of 72. Widening min before negating it keeps the lowest 32-bit value from
        // overflowing.
        s.negSteps = -int64_t{min} / step;
        s.steps = max / step + s.negSteps;
        s.remMax = max % step;
        s.remMin = -int64_t{min} % step;
        s.negative = 1;
    } else {
        // Wholly below zero, steps are counted down from max and the partial step falls at the
        // lower end: from -27 to -5 in tens gives 2 steps and remMin 2.
        s.steps = s.negSteps = s.range / step;
        s.remMin = s.range % step;
        s.negative = 1;
    }
    return s;
}

// Must pass before any placement: a positive step count also means a range above 0, and both are
// divisors there.
bool usableSteps(const ScaleSteps &s) { return s.steps > 0 && s.steps <= CHART_MAX_DOTS; }

void measureFont(int32_t handle, const ChartSpec &spec, ChartLayout &layout, win::HFONT font, const char *probe,
                 int32_t &w, int32_t &h) {
    // A font that is not used measures 0 by 0, so the formulas below reserve no room for its text.
    w = h = 0;
    if (!font) return;
    selectChartFont(handle, spec, layout, font);
    const win::SIZE size = chartTextExtent(handle, probe);
    w = size.cx;
    h = size.cy;
}

win::HFONT makeChartFont(const ChartSpec &spec, const std::string &face, int32_t size) {
    // The product is taken whole: truncating the zoomed size first would
    // lose most of a point at the zooms of page images and PDF pages.
    const int64_t height = int64_t{spec.zoom} * size * spec.dpi / 7200;
    if (height > CHART_MAX_FONT_DOTS || height < -CHART_MAX_FONT_DOTS) return nullptr;
    return win::CreateFontA(static_cast<int>(height), 0, 0, 0, 0, 0, 0, 0, win::DEFAULT_CHARSET, 0, 0, 0, 0,
                            face.c_str());
}

int32_t legendHeightOf(const ChartSpec &spec, const ChartLayout &layout) {
    // One gap above each row and one below the last. Three series with a gap of 4 and text 12 high
    // need 4 * 4 + 3 * 12 = 52 dots.
    return saturateToInt32(int64_t{chartDots(spec, 100)} * (int64_t{spec.seriesCount} + 1) +
                           int64_t{spec.seriesCount} * layout.seriesCharH);
}

int32_t categoryCount(const ChartSpec &spec, const ChartLayout &layout) {
    const int32_t n = layout.hasLegend ? spec.itemCount : spec.seriesCount;
    // Points stand on the ends of the intervals, so 5 points span 4 of them. A single point gives
    // 0, which layoutAxisChart refuses.
    return isPointChart(spec.type) ? n - 1 : n;
}

} // namespace

int32_t chartDots(const ChartSpec &spec, int32_t h) {
    // h is in hundredths of a millimetre, 2540 to the inch, and is zoomed: 200 at zoom 100 and 600
    // dpi is 47 dots, rounded down.
    return saturateToInt32(int64_t{spec.zoom} * h / 100 * spec.dpi / 2540);
}

void selectChartFont(int32_t handle, const ChartSpec &spec, ChartLayout &layout, win::HFONT font) {
    ChartFontSave &save = layout.fontSave;
    win::HDC primary = nullptr, secondary = nullptr;
    resolveSelectDc(handle, spec.dc, &primary, &secondary);
    win::HGDIOBJ a = primary ? win::SelectObject(primary, font) : nullptr;
    win::HGDIOBJ b = secondary ? win::SelectObject(secondary, font) : nullptr;
    // Only the first selection is remembered. What later calls replace is one of the chart's own
    // fonts, and putting that back would leave a font selected that is about to be deleted.
    if (save.saved) return;
    save.primary = a;
    save.secondary = b;
    save.saved = true;
}

int32_t createChartFonts(int32_t handle, const ChartSpec &spec, ChartLayout &layout) {
    // Unless face, size and flag are all there the handle stays null, and the code that draws with
    // this font then leaves its text out.
    if (!spec.seriesFace.empty() && spec.seriesSize > 0 && spec.seriesFontUsed == 1) {
        layout.seriesFont = makeChartFont(spec, spec.seriesFace, spec.seriesSize);
        // Fonts made before a failure are not undone here; releaseChartFonts must follow in either
        // case.
        if (!layout.seriesFont) return -1;
        selectChartFont(handle, spec, layout, layout.seriesFont);
        registerChartFace(handle, spec, spec.seriesFace, saturateToInt32(int64_t{spec.seriesSize} * 10));
    }
    if (spec.valueFontUsed == 1) {
        layout.valueFont = makeChartFont(spec, spec.valueFace, spec.valueSize);
        if (!layout.valueFont) return -1;
        selectChartFont(handle, spec, layout, layout.valueFont);
        registerChartFace(handle, spec, spec.valueFace, saturateToInt32(int64_t{spec.valueSize} * 10));
    }
    if (!spec.itemFace.empty() && spec.itemSize > 0 && spec.itemFontUsed == 1) {
        layout.itemFont = makeChartFont(spec, spec.itemFace, spec.itemSize);
        if (!layout.itemFont) return -1;
        selectChartFont(handle, spec, layout, layout.itemFont);
        registerChartFace(handle, spec, spec.itemFace, saturateToInt32(int64_t{spec.itemSize} * 9));
    }
    return 0;
}

void releaseChartFonts(int32_t handle, const ChartSpec &spec, ChartLayout &layout) {
    ChartFontSave &save = layout.fontSave;
    if (save.saved) {
        win::HDC primary = nullptr, secondary = nullptr;
        resolveSelectDc(handle, spec.dc, &primary, &secondary);
        // The former fonts go back before the deletions below, since GDI must not be asked to
        // delete a font that is still selected.
        if (primary && save.primary) win::SelectObject(primary, save.primary);
        if (secondary && save.secondary) win::SelectObject(secondary, save.secondary);
        // Clearing the record lets a later selection save afresh and keeps a repeated release from
        // restoring twice.
        save = ChartFontSave{};
    }
    for (win::HFONT *font : {&layout.seriesFont, &layout.valueFont, &layout.itemFont}) {
        if (*font) win::DeleteObject(*font);
        *font = nullptr;
    }
}

namespace {

// The value scale up the plot (vertical kinds and scatter): its height, the
// partial steps and the step pitch.
struct VerticalScale {
    int64_t remMaxPx = 0, remMinPx = 0, pitch = 0;
};

VerticalScale verticalScale(const DeviceBox &box, int64_t m, const ScaleSteps &y) {
    VerticalScale v;
    // Two margins and a tenth of the height are held back, along with one dot for each step. With
    // a height of 1000, margin 20 and a scale from 0 to 105 in tens, h is 850, the partial step
    // takes 850 * 5 / 105 = 40 and the pitch is (850 - 10 - 40) / 10 = 80. Each step covers 81
    // dots, so 810 + 40 fills the 850 again.
    const int64_t h = box.hd - box.hd / 10 - 2 * m - y.steps;
    v.remMaxPx = h * y.remMax / y.range;
    v.remMinPx = h * y.remMin / y.range;
    v.pitch = (h - y.steps - v.remMinPx - v.remMaxPx) / y.steps;
    return v;
}

void setScale(ChartLayout &layout, const ScaleSteps &y) {
    layout.steps = static_cast<int32_t>(y.steps);
    layout.negSteps = static_cast<int32_t>(y.negSteps);
    layout.negative = y.negative;
}

int32_t layoutVertical(const ChartSpec &spec, ChartLayout &layout, const DeviceBox &box, int64_t m,
                       const ScaleSteps &y, int64_t c, int64_t lw, int64_t legendSpace) {
    const VerticalScale v = verticalScale(box, m, y);
    // Each of the c categories takes pitchX dots plus one, which is why c is subtracted before the
    // division. The label band and the legend's room come off first.
    const int64_t pitchX = (box.wd - 2 * m - lw - c - legendSpace) / c;
    if (v.pitch < 0 || pitchX < 0) return -1;
    const int64_t left = box.x0 + m + lw;
    // The extra text heights leave room above the plot: the topmost number can reach half its
    // height over the edge and the caption stands above it.
    const int64_t top = box.y0 + m + 2 * int64_t{layout.valueCharH};
    const int64_t bottom = top + y.steps * (v.pitch + 1) + v.remMinPx + v.remMaxPx;
    layout.pitchX = static_cast<int32_t>(pitchX);
    layout.pitchY = static_cast<int32_t>(v.pitch);
    layout.remMaxPx = static_cast<int32_t>(v.remMaxPx);
    layout.remMinPx = static_cast<int32_t>(v.remMinPx);
    layout.plotLeft = layout.zeroX = saturateToInt32(left);
    layout.plotTop = saturateToInt32(top);
    layout.plotRight = saturateToInt32(left + c * (pitchX + 1) - 1);
    layout.plotBottom = saturateToInt32(bottom);
    // Counted up from the bottom: the lower partial step, then the full steps below zero. With 2
    // such steps, pitch 117 and remMinPx 59, zero lies 2 * 118 + 59 = 295 dots above the bottom.
    // Without negative values the base line is the bottom edge, even if the scale starts above 0.
    layout.zeroY = saturateToInt32(y.negative ? bottom - y.negSteps * (v.pitch + 1) - v.remMinPx : bottom);
    return 0;
}

int32_t layoutHorizontal(ChartLayout &layout, const DeviceBox &box, int64_t m, const ScaleSteps &x, int64_t c,
                         int64_t lw, int64_t legendSpace) {
    // Here the value scale runs across the page and the categories share the height, so the steps
    // divide the width and c divides the height.
    const int64_t w = box.wd - 2 * m - x.steps - lw - legendSpace;
    const int64_t remMinPx = w * x.remMin / x.range;
    const int64_t remMaxPx = w * x.remMax / x.range;
    const int64_t pitchX = (w - x.steps - remMinPx - remMaxPx) / x.steps;
    const int64_t pitchY = (box.hd - 2 * m - box.hd / 10 - c) / c;
    if (pitchX < 0 || pitchY < 0) return -1;
    const int64_t left = box.x0 + m + lw;
    layout.pitchX = static_cast<int32_t>(pitchX);
    layout.pitchY = static_cast<int32_t>(pitchY);
    layout.remMinPx = static_cast<int32_t>(remMinPx);
    layout.remMaxPx = static_cast<int32_t>(remMaxPx);
    layout.plotLeft = saturateToInt32(left);
    layout.plotTop = saturateToInt32(box.y0 + m);
    layout.plotRight = saturateToInt32(left + x.steps * (pitchX + 1) + remMinPx + remMaxPx);
    // The bottom is fixed by the box and not summed from the pitches. Dots lost in dividing the
    // height therefore end up at the top, because categories are counted upwards: 853 dots for 7
    // categories give a pitch of 121, and 7 * 122 fills 854 of the 860 dots.
    layout.plotBottom = layout.zeroY = saturateToInt32(box.y0 + box.hd - box.hd / 10 - m);
    layout.zeroX = saturateToInt32(x.negative ? left + x.negSteps * (pitchX + 1) + remMinPx : left);
    return 0;
}

int32_t layoutScatter(ChartLayout &layout, const DeviceBox &box, int64_t m, const ScaleSteps &y,
                      const ScaleSteps &x, int64_t lw) {
    const VerticalScale v = verticalScale(box, m, y);
    // Both directions are number scales, so the width is split like a value scale, with partial
    // steps at either end. No legend room is taken, as a scatter chart has no legend.
    const int64_t w = box.wd - 2 * m - x.steps - lw;
    const int64_t xRemMaxPx = w * x.remMax / x.range;
    const int64_t xRemMinPx = w * x.remMin / x.range;
    const int64_t pitchX = (w - x.steps - xRemMinPx - xRemMaxPx) / x.steps;
    if (v.pitch < 0 || pitchX < 0) return -1;
    const int64_t left = box.x0 + lw + m;
    const int64_t top = box.y0 + m;
    const int64_t bottom = top + y.steps * (v.pitch + 1) + v.remMinPx + v.remMaxPx;
    layout.pitchX = static_cast<int32_t>(pitchX);
    layout.pitchY = static_cast<int32_t>(v.pitch);
    layout.remMaxPx = static_cast<int32_t>(v.remMaxPx);
    layout.remMinPx = static_cast<int32_t>(v.remMinPx);
    layout.xRemMaxPx = static_cast<int32_t>(xRemMaxPx);
    layout.xRemMinPx = static_cast<int32_t>(xRemMinPx);
    layout.xSteps = static_cast<int32_t>(x.steps);
    layout.xNegSteps = static_cast<int32_t>(x.negSteps);
    layout.xNegative = x.negative;
    layout.plotLeft = saturateToInt32(left);
    layout.plotTop = saturateToInt32(top);
    layout.plotRight = saturateToInt32(left + x.steps * (pitchX + 1) + xRemMinPx + xRemMaxPx);
    layout.plotBottom = saturateToInt32(bottom);
    layout.zeroY = saturateToInt32(y.negative ? bottom - y.negSteps * (v.pitch + 1) - v.remMinPx : bottom);
    // The same count as for zeroY, but rightwards from the left edge; without negative x values it
    // is the left edge itself.
    layout.zeroX = saturateToInt32(x.negative ? left + x.negSteps * (pitchX + 1) + xRemMinPx : left);
    return 0;
}

void setLabelAnchors(const ChartSpec &spec, ChartLayout &layout, const DeviceBox &box, int64_t m) {
    const int32_t halfTick = layout.tickSize / 2;
    if (isHorizontalChart(spec.type)) {
        // The height is that of the font the names will be drawn in: items when there is a legend,
        // series otherwise.
        const int32_t h = layout.hasLegend ? layout.itemCharH : layout.seriesCharH;
        layout.catLabelX = saturateToInt32(box.x0 + m);
        // Centres the text in the lowest category's band. With the bottom at 900, a pitch of 60
        // and text 20 high, it starts at 860, leaving 20 dots above and below.
        layout.catLabelY = saturateToInt32(int64_t{layout.plotBottom} - (int64_t{layout.pitchY} + h) / 2);
        // The first number belongs to the first full step, so the anchor skips the partial step at
        // the low end.
        layout.valueLabelX = layout.plotLeft + layout.remMinPx;
        layout.valueLabelY = layout.plotBottom + halfTick;
        return;
    }
    // A scatter chart's labels are numbers and also start at the first full step; the other kinds
    // start at the plot's left edge.
    layout.catLabelX = layout.plotLeft + (spec.type == CHART_SCATTER ? layout.xRemMinPx : 0);
    layout.catLabelY = layout.plotBottom + halfTick;
    layout.valueLabelX = layout.plotLeft - halfTick;
    layout.valueLabelY = layout.plotBottom - layout.remMinPx;
}

} // namespace

int32_t layoutAxisChart(int32_t handle, const ChartSpec &spec, ChartLayout &layout) {
    const DeviceBox box = deviceBox(spec);
    if (!boxFits(box)) return -1;
    const int64_t m = chartDots(spec, 300);
    layout.tickSize = chartDots(spec, 200);
    const bool scatter = spec.type == CHART_SCATTER;

    const ScaleSteps y = scaleSteps(spec.scaleMin, spec.scaleMax, spec.scaleStep);
    if (!usableSteps(y)) return -1;
    ScaleSteps x;
    if (scatter) {
        x = scaleSteps(spec.xMin, spec.xMax, spec.xStep);
        if (!usableSteps(x)) return -1;
    }
    setScale(layout, y);

    if (!scatter)
        measureFont(handle, spec, layout, layout.seriesFont, "0", layout.seriesCharW, layout.seriesCharH);
    measureFont(handle, spec, layout, layout.itemFont, "0", layout.itemCharW, layout.itemCharH);
    // All measuring comes before the placement, because the plot's top and the label anchors
    // depend on the text heights.
    measureFont(handle, spec, layout, layout.valueFont, "1", layout.valueCharW, layout.valueCharH);

    // Must be set before categoryCount and setLabelAnchors, which both read it to choose between
    // items and series.
    layout.hasLegend = spec.itemCount > 0 && !scatter ? 1 : 0;
    const int64_t legendSpace = layout.hasLegend ? chartDots(spec, 2000) + m : 0;
    // 14 percent of the width is kept left of the plot for the labels.
    const int64_t lw = box.wd * 14 / 100;
    int32_t rc = 0;
    if (scatter) {
        rc = layoutScatter(layout, box, m, y, x, lw);
    } else {
        // Every category is at least one dot wide, and a line or an area
        // needs two points.
        const int64_t c = categoryCount(spec, layout);
        if (c <= 0) return -1;
        rc = isHorizontalChart(spec.type) ? layoutHorizontal(layout, box, m, y, c, lw, legendSpace)
                                          : layoutVertical(spec, layout, box, m, y, c, lw, legendSpace);
    }
    if (rc != 0) return rc;
    setLabelAnchors(spec, layout, box, m);
    if (layout.hasLegend) {
        layout.legendLeft = saturateToInt32(int64_t{layout.plotRight} + m);
        layout.legendHeight = legendHeightOf(spec, layout);
        // Centred on the box in height. A legend taller than the box sticks out evenly at both
        // ends: 500 dots in a box of 400 start 50 above it.
        layout.legendTop = saturateToInt32(box.y0 + (box.hd - layout.legendHeight) / 2);
    }
    return 0;
}

int32_t layoutRoundChart(int32_t handle, ChartSpec &spec, ChartLayout &layout) {
    const DeviceBox box = deviceBox(spec);
    if (!boxFits(box)) return -1;
    const int64_t m = chartDots(spec, 300);
    layout.tickSize = chartDots(spec, 200);
    measureFont(handle, spec, layout, layout.seriesFont, "0", layout.seriesCharW, layout.seriesCharH);
    measureFont(handle, spec, layout, layout.itemFont, "0", layout.itemCharW, layout.itemCharH);
    measureFont(handle, spec, layout, layout.valueFont, "0", layout.valueCharW, layout.valueCharH);
    const bool radar = spec.type == CHART_RADAR;
    // A pie always has the flag set, while a radar needs items for it; whether the legend is drawn
    // also depends on spec.legend.
    layout.hasLegend = radar && spec.itemCount <= 0 ? 0 : 1;

    // The text around a radar is in the item font and that around a pie in the value font, so the
    // room left for it is measured in that font.
    const int64_t cw = radar ? layout.itemCharW : layout.valueCharW;
    const int64_t ch = radar ? layout.itemCharH : layout.valueCharH;
    const int64_t k = radar ? 10 : 3;
    const int64_t left = box.x0 + m + 4 * cw;
    const int64_t top = box.y0 + m + ch;
    int64_t right = left + box.wd - box.wd * 14 / 100 - 4 * m - k * cw;
    int64_t bottom = top + box.hd - box.hd / 10 - m;
    // The longer side is cut to the shorter one, so the plot is square: 600 by 400 becomes 400 by
    // 400, keeping the left and top edges. The centre computed below is the middle of that square.
    if (right - left > bottom - top) right = left + (bottom - top);
    else bottom = top + (right - left);
    if (right - left <= 0) return -1;
    layout.plotLeft = saturateToInt32(left);
    layout.plotTop = saturateToInt32(top);
    layout.plotRight = saturateToInt32(right);
    layout.plotBottom = saturateToInt32(bottom);
    layout.zeroX = saturateToInt32(left + (right - left) / 2);
    layout.zeroY = saturateToInt32(top + (bottom - top) / 2);

    if (radar) {
        if (spec.scaleStep <= 0 || spec.scaleMax <= spec.scaleMin || spec.itemCount > CHART_MAX_SPOKES)
            return -1;
        const int64_t rem = (int64_t{spec.scaleMax} - spec.scaleMin) % spec.scaleStep;
        if (rem != 0) {
            // Raises the top of the scale to the next full step so that the outermost ring lies on
            // it: 0 to 95 in tens has a remainder of 5 and becomes 0 to 100. It also makes sure
            // there is at least one step, even when the step is larger than the whole range, so
            // the division by steps below can't be by zero.
            const int64_t raised = int64_t{spec.scaleMax} + spec.scaleStep - rem;
            if (raised > INT32_MAX) return -1;
            spec.scaleMax = static_cast<int32_t>(raised);
        }
        const int64_t steps = (int64_t{spec.scaleMax} - spec.scaleMin) / spec.scaleStep;
        const int64_t r = (right - left) / 2;
        // Every ring of ticks lies at least one dot outside the one before.
        if (steps > r) return -1;
        // Works in tenths of a dot to round to the nearest dot instead of down. A radius of 205
        // with 10 steps gives 1960 / 10 = 196, and (196 + 5) / 10 = 20, where plain division of
        // 196 by 10 would give 19.
        const int64_t pitch = (((r - steps) * 10 + 10) / steps + 5) / 10;
        layout.steps = static_cast<int32_t>(steps);
        layout.pitchY = static_cast<int32_t>(pitch);
        // Rounding can make the rings wider or narrower than the square, so the right edge is
        // taken from them again. This must precede the legend, which is placed from plotRight.
        layout.plotRight = saturateToInt32(left + 2 * steps * (pitch + 1) - 2);
    }

    if (layout.hasLegend) {
        layout.legendHeight = legendHeightOf(spec, layout);
        if (radar) {
            layout.legendLeft = saturateToInt32(int64_t{layout.plotRight} + m + 5 * int64_t{layout.itemCharW});
            // A radar's legend is centred on the plot, a pie's on the whole box. Both stand clear
            // of the plot by the margin and a few characters, which leaves room for text at the
            // plot's edge.
            layout.legendTop =
                saturateToInt32(int64_t{layout.plotTop} +
                                (int64_t{layout.plotBottom} - layout.plotTop - layout.legendHeight) / 2);
        } else {
            layout.legendLeft = saturateToInt32(int64_t{layout.plotRight} + m + 3 * int64_t{layout.valueCharW});
            layout.legendTop = saturateToInt32(box.y0 + (box.hd - layout.legendHeight) / 2);
        }
    }
    return 0;
}
