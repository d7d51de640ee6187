/*
 * Draws chart lines, markers and label text through the device layer while keeping the PDF
 * writer's pen, fill and font state in step. Each call looks up the job's PDF document afresh from
 * the handle, and the file keeps no state of its own: selections live in the device contexts and
 * the writer. Pens and brushes therefore have to be chosen before the shapes that use them, and
 * each choice stays until replaced. The colour and polar helpers are plain arithmetic, and the
 * text calls measure labels to enlarge the raster box on other than PDF jobs.
 */
#include "chart/chart_primitives.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/job_table.h"
#include "core/units.h"
#include "draw/device_layer.h"
#include "pdf/pdf_facade.h"
#include "platform/win.h"

namespace {

constexpr double CHART_PI = 3.1415926535;
constexpr int32_t PDF_CAP_FLAT = 2;
constexpr int32_t PDF_JOIN_BEVEL = 2;

// Null when the handle has no live job, the job is not PDF or its document is absent. A non-null
// result therefore also proves that liveJob succeeds for the handle.
PdfDocument *pdfOf(int32_t handle) {
    JobContext *job = liveJob(handle);
    return job && isPdf(*job) ? job->pdfDocument : nullptr;
}

win::HBRUSH stockBrush(int index) { return static_cast<win::HBRUSH>(win::GetStockObject(index)); }

// The text calls take an int length; an oversized count is cut here instead of turning negative.
int clampLength(size_t n) { return static_cast<int>(std::min<size_t>(n, 0x7FFFFFFF)); }

} // namespace

bool chartOnPdf(int32_t handle) { return pdfOf(handle) != nullptr; }

int32_t selectChartPen(int32_t handle, win::HDC dc, int32_t style, int32_t width, win::COLORREF colour) {
    if (PdfDocument *doc = pdfOf(handle)) {
        pdfSetLineCap(doc, PDF_CAP_FLAT);
        pdfSetLineJoin(doc, PDF_JOIN_BEVEL);
        // The pen's colour strokes only: fills keep the brush's, whichever
        // of the two was chosen last, as on the page image.
        pdfSetStrokeColor(doc, colour);
        // The writer gets the width times 100, so 3 becomes 300; the product is made in 64 bits
        // and held to the int32 range.
        pdfSetLineWidth(doc, saturateToInt32(int64_t{width} * 100));
        pdfSetDashStyle(doc, style);
    }
    // Width 0 gives a one-pixel pen in Windows. Dashed styles need a width of at most 1, as wider
    // pens of this call come out solid.
    win::HPEN pen = win::CreatePen(style, width, colour);
    // On failure the context keeps its old pen, but the writer has already taken the new settings.
    if (!pen) return -1;
    devReplaceObject(handle, dc, pen);
    return 0;
}

int32_t selectChartBrush(int32_t handle, win::HDC dc, int32_t pattern, win::COLORREF colour) {
    if (PdfDocument *doc = pdfOf(handle)) {
        // The writer has no black stock fill: solid black stands for it.
        const bool black = pattern == CHART_PATTERN_BLACK;
        pdfSetBrushColor(doc, black ? CHART_BLACK : colour);
        pdfSetFillKind(doc, black ? CHART_PATTERN_SOLID : pattern);
    }
    // A code outside 0-12 fails only here, after the writer has been given it as a fill kind.
    win::HBRUSH brush = chartBrush(pattern, colour);
    if (!brush) return -1;
    devReplaceObject(handle, dc, brush);
    return 0;
}

// The caller owns a solid or hatched brush, while the others are shared stock objects that ignore
// the colour. Codes 6-11 index the hatch table from 0, so 8 picks the horizontal hatch.
win::HBRUSH chartBrush(int32_t pattern, win::COLORREF colour) {
    static constexpr int HATCHES[6] = {win::HS_BDIAGONAL, win::HS_FDIAGONAL, win::HS_HORIZONTAL,
                                       win::HS_VERTICAL,  win::HS_CROSS,     win::HS_DIAGCROSS};
    switch (pattern) {
    case 0: return stockBrush(win::NULL_BRUSH);
    case 1: return win::CreateSolidBrush(colour);
    case 2: return stockBrush(win::DKGRAY_BRUSH);
    case 3: return stockBrush(win::GRAY_BRUSH);
    case 4: return stockBrush(win::LTGRAY_BRUSH);
    case 5: return stockBrush(win::WHITE_BRUSH);
    case 12: return stockBrush(win::BLACK_BRUSH);
    default: break;
    }
    if (pattern >= 6 && pattern <= 11) return win::CreateHatchBrush(HATCHES[pattern - 6], colour);
    return nullptr;
}

int32_t drawChartMarker(int32_t handle, win::HDC dc, int32_t x, int32_t y, int32_t size, int32_t kind,
                        win::COLORREF backColour, win::COLORREF colour, int32_t pattern) {
    if (kind == CHART_MARKER_NONE) return 0;
    win::HGDIOBJ pen1 = nullptr, pen2 = nullptr, brush1 = nullptr, brush2 = nullptr;
    // This pen and the brush below are placeholders. selectChartPen and selectChartBrush delete
    // whatever they replace, so without them the drawing would delete the caller's own objects,
    // which are kept in pen1, pen2, brush1 and brush2.
    win::HPEN pen = win::CreatePen(win::PS_SOLID, 1, CHART_BLACK);
    if (!pen) return -1;
    devSelectPair(handle, dc, pen, &pen1, &pen2);
    win::HBRUSH brush = chartBrush(CHART_PATTERN_SOLID, CHART_BLACK);
    if (!brush) {
        // The pen is already selected at this point and must be taken out before leaving.
        devRestorePairDelete(handle, dc, pen1, pen2);
        return -1;
    }
    devSelectPair(handle, dc, brush, &brush1, &brush2);
    devSetBkMode(handle, dc, win::OPAQUE);
    // With an opaque background, this colour fills the gaps of a hatched marker.
    devSetBkColor(handle, dc, backColour);
    // Halving truncates, so sizes 6 and 7 both reach 3 dots either side of the centre.
    const int32_t h = size / 2;
    // Kept as a callable because fillAndOutline runs it twice on PDF jobs, once to fill and once
    // to outline. An unknown kind draws nothing and is not an error.
    auto shape = [&] {
        switch (kind) {
        case CHART_MARKER_SQUARE: devRectangle(handle, dc, x - h, y - h, x + h, y + h); break;
        case CHART_MARKER_CIRCLE: devEllipse(handle, dc, x - h, y - h, x + h, y + h); break;
        case CHART_MARKER_TRIANGLE_UP: {
            const win::POINT p[3] = {{x, y - h}, {x - h, y + h}, {x + h, y + h}};
            devPolygon(handle, dc, p, 3);
            break;
        }
        case CHART_MARKER_TRIANGLE_DOWN: {
            const win::POINT p[3] = {{x - h, y - h}, {x, y + h}, {x + h, y - h}};
            devPolygon(handle, dc, p, 3);
            break;
        }
        case CHART_MARKER_DIAMOND: {
            const win::POINT p[4] = {{x, y - h}, {x - h, y}, {x, y + h}, {x + h, y}};
            devPolygon(handle, dc, p, 4);
            break;
        }
        default: break;
        }
    };
    const int32_t rc = fillAndOutline(handle, dc, pattern, colour, win::PS_SOLID, colour, shape);
    // The restore runs whatever rc is, so a failed marker also gives the caller's pen and brush
    // back.
    devRestorePairDelete(handle, dc, pen1, pen2);
    devRestorePairDelete(handle, dc, brush1, brush2);
    return rc;
}

namespace {

// Hue, lightness and saturation on 0-1 scales, converted exactly: the
// 0-255 integer model of the texture tables does not give its colours
// back (yellow comes back with a red of 261).
struct Hls {
    double h = 0, l = 0, s = 0;
};

Hls toHls(double r, double g, double b) {
    const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
    Hls c;
    c.l = (mx + mn) / 2;
    // Greys leave hue and saturation at 0; going on would divide by d = 0.
    if (mx == mn) return c;
    const double d = mx - mn;
    c.s = c.l <= 0.5 ? d / (mx + mn) : d / (2 - mx - mn);
    const double rc = (mx - r) / d, gc = (mx - g) / d, bc = (mx - b) / d;
    // Hue is counted in sixths of the circle from the largest channel: red near 0, green near 2,
    // blue near 4. Pure blue gives 4 + 1 - 1 = 4, which is 0.667 after the division.
    double h = r == mx ? bc - gc : g == mx ? 2 + rc - bc : 4 + gc - rc;
    h /= 6;
    // Reds leaning to blue come out negative and are wrapped: (1, 0, 0.5) gives -0.083, stored as
    // 0.917.
    c.h = h - std::floor(h);
    return c;
}

// One channel's value at its hue: it climbs from m1 to m2 over the first sixth, stays at m2 up to
// a half, falls back by two thirds and then rests at m1. The wrap lets callers pass a hue shifted
// by a third either way.
double hueChannel(double m1, double m2, double hue) {
    hue -= std::floor(hue);
    if (hue < 1.0 / 6) return m1 + (m2 - m1) * hue * 6;
    if (hue < 0.5) return m2;
    if (hue < 2.0 / 3) return m1 + (m2 - m1) * (2.0 / 3 - hue) * 6;
    return m1;
}

win::BYTE channelByte(double v) { return static_cast<win::BYTE>(std::clamp(std::lround(v * 255), 0L, 255L)); }

} // namespace

win::COLORREF adjustColorLightness(win::COLORREF colour, int32_t percent) {
    Hls c =
        toHls(win::GetRValue(colour) / 255.0, win::GetGValue(colour) / 255.0, win::GetBValue(colour) / 255.0);
    // The shift is whole steps of the 0-255 lightness scale.
    c.l = std::clamp(c.l + (percent * 255 / 100) / 255.0, 0.0, 1.0);
    if (c.s == 0) return win::RGB(channelByte(c.l), channelByte(c.l), channelByte(c.l));
    // m2 and m1 are the highest and lowest channel values; their mean is the lightness.
    const double m2 = c.l <= 0.5 ? c.l * (1 + c.s) : c.l + c.s - c.l * c.s;
    const double m1 = 2 * c.l - m2;
    return win::RGB(channelByte(hueChannel(m1, m2, c.h + 1.0 / 3)), channelByte(hueChannel(m1, m2, c.h)),
                    channelByte(hueChannel(m1, m2, c.h - 1.0 / 3)));
}

// Turns a clockwise angle from 12 o'clock into the counterclockwise one cosine expects; 450 is 90
// plus a full turn, keeping the other quadrants positive up to 360. The cast drops the fraction:
// 30 degrees at radius 100 gives x = 50 and, in polarY, y = -86.
int32_t polarX(int32_t angle, int32_t radius, int32_t quadrant) {
    const double degrees = quadrant == 1 ? 90.0 - angle : 450.0 - angle;
    return static_cast<int32_t>(std::cos(degrees / 180 * CHART_PI) * radius);
}

int32_t polarY(int32_t angle, int32_t radius, int32_t quadrant) {
    const double degrees = quadrant == 1 ? 90.0 - angle : 450.0 - angle;
    const auto v = static_cast<int32_t>(std::sin(degrees / 180 * CHART_PI) * radius);
    // Screen y grows downward, so the upper quadrants 1 and 2 negate the sine. In the lower two
    // the sine is negative and its size is the offset: 120 degrees at radius 100 gives 50.
    return quadrant <= 2 ? -v : std::abs(v);
}

// Quadrants are numbered counterclockwise from the upper right, while the angle runs clockwise,
// hence the order 1, 4, 3, 2. A boundary angle belongs to the quadrant before it, so 90 is still
// in 1.
int32_t chartQuadrant(int32_t angle) {
    if (angle <= 90) return 1;
    if (angle <= 180) return 4;
    if (angle <= 270) return 3;
    return 2;
}

win::POINT polarPoint(int32_t angle, int32_t radius) {
    const int32_t q = chartQuadrant(angle);
    return win::POINT{polarX(angle, radius, q), polarY(angle, radius, q)};
}

void chartPolyline(int32_t handle, win::HDC dc, const win::POINT *points, int32_t count) {
    if (count < 2) return;
    devMoveToEx(handle, dc, points[0].x, points[0].y);
    for (int32_t i = 1; i < count; ++i) devLineTo(handle, dc, points[i].x, points[i].y);
    // Stroked once after the last point, so the segments form one joined path in the PDF.
    if (PdfDocument *doc = pdfOf(handle)) pdfStrokePath(doc);
}

void chartLine(int32_t handle, win::HDC dc, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    const win::POINT p[2] = {{x1, y1}, {x2, y2}};
    chartPolyline(handle, dc, p, 2);
}

void setPdfFillNone(int32_t handle) {
    if (PdfDocument *doc = pdfOf(handle)) pdfSetFillKind(doc, 0);
}

void chartTextOut(int32_t handle, const ChartSpec &spec, int32_t x, int32_t y, std::string_view text) {
    if (text.empty()) return;
    if (PdfDocument *doc = pdfOf(handle)) {
        pdfDrawTextRun(doc, spec.dc, x, y, text.data(), clampLength(text.size()));
        return;
    }
    devTextOutA(handle, spec.dc, x, y, text.data(), clampLength(text.size()));
    // A label may reach past the chart's box: the printer gets it whole.
    const win::SIZE size = chartTextExtent(handle, text);
    growRasterBox(handle, x, y, size.cx, size.cy, 1);
}

win::SIZE chartTextExtent(int32_t handle, std::string_view text) {
    win::SIZE size{0, 0};
    // Without a measuring context, or for empty text, the extent stays 0 by 0.
    win::HDC measure = currentDrawDc(handle);
    if (measure && !text.empty())
        win::GetTextExtentPoint32A(measure, text.data(), clampLength(text.size()), &size);
    return size;
}

void registerChartFace(int32_t handle, const ChartSpec &spec, const std::string &face, int32_t size) {
    PdfDocument *doc = pdfOf(handle);
    if (!doc) return;
    if (pdfSetFont(doc, spec.dc, face.c_str(), size, 0, 0, 100, 0) == 0) return;
    JobContext *job = liveJob(handle);
    // Only the first refused face is recorded; later ones leave the stored name alone.
    if (job->pdfFontWarning) return;
    job->pdfFontWarning = 1;
    // A long name is cut to leave room for the terminator written below.
    const size_t n = std::min(face.size(), sizeof job->pdfFontWarningFace - 1);
    std::memcpy(job->pdfFontWarningFace, face.data(), n);
    job->pdfFontWarningFace[n] = '\0';
}
