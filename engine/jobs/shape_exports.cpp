// Free drawing of shapes on the current page: kbDrawLine, kbDrawBox,
// kbExtDrawBox, kbDrawEllipse, kbExtDrawEllipse, kbDrawArc and
// kbDrawPolygon. Positions are 0.01 mm placed like form items; the pen,
// brush and colours are the ones the long settings selected.
#include <algorithm>
#include <climits>
#include <vector>

#include "core/command_recorder.h"
#include "core/export_guard.h"
#include "core/fill_codes.h"
#include "core/form_format.h"
#include "core/form_position.h"
#include "core/job_table.h"
#include "core/page_start.h"
#include "core/result_codes.h"
#include "core/string_modes.h"
#include "core/units.h"
#include "draw/device_layer.h"
#include "draw/polygon_points.h"
#include "draw/rounded_rect.h"
#include "forms/form_draw.h"
#include "kbrapi101.h"
#include "pdf/pdf_facade.h"
#include "platform/win.h"

namespace {

constexpr int32_t ERR_ELLIPSE = -59;
constexpr int32_t ERR_ARC = -60;
constexpr int32_t ERR_POLYGON = -61;
constexpr int32_t ERR_POLYLINE = -62;
constexpr int32_t ERR_POLY_BEZIER = -63;

constexpr int32_t PEN_STYLE_NONE = 5;    // no stroke on PDF pages
constexpr int32_t PDF_UNITS_DPI = 14400; // line widths go to the writer in 1/200 point

// Version-2 item kinds the shapes are rasterised as, and their drawing objects.
constexpr int32_t ITEM_BOX2 = 15, ITEM_CIRCLE2 = 16, ITEM_ARC2 = 17, ITEM_POLYGON2 = 18;
constexpr int32_t OBJECT_BOX = 3, OBJECT_ELLIPSE = 4, OBJECT_ARC = 5, OBJECT_POLYGON = 6;

const uint8_t NO_EFFECTS[form::ITEM_EFFECTS_SIZE] = {};

int32_t deviceX(const JobContext &job, int32_t v) { return formToDeviceX(job, hundredthMmToTwips(v)); }
int32_t deviceY(const JobContext &job, int32_t v) { return formToDeviceY(job, hundredthMmToTwips(v)); }
int32_t plusOne(int32_t v) { return v == INT32_MAX ? v : v + 1; }

// The fill the shapes work with: long setting 3 keeps 1000 for solid fill,
// which is drawn as the solid fill it stands for.
int32_t shapeFill(const JobContext &job) {
    return job.brushCode == FILL_SOLID_ALIAS ? FILL_SOLID : job.brushCode;
}

// Fills above 100 over a transparent background are painted by the pattern
// pass (the drawing-object fill), the outline then by GDI.
bool patternPass(const JobContext &job) { return shapeFill(job) > FILL_PLAIN_LAST && job.bkMode == 1; }

// A box in device dots, both corners included.
struct DeviceBox {
    int32_t left, top, right, bottom;
};

// The colour the shape's brush paints on the page image: solid fills,
// hatches and textures keep the colour they were made with (long setting 3),
// the bitmap patterns show the current text colour in their 0 bits.
uint32_t brushColourOf(const JobContext &job) {
    const int32_t code = shapeFill(job);
    if (code >= FILL_PATTERN_FIRST && code <= FILL_PATTERN_LAST) return static_cast<uint32_t>(job.textColor);
    return static_cast<uint32_t>(job.brushColour);
}

// What lies under an opaque fill: a texture keeps the background colour it
// was made with, hatches show the current one.
uint32_t brushBackgroundOf(const JobContext &job) {
    const int32_t code = shapeFill(job);
    if (code >= FILL_TEXTURE2_FIRST && code <= FILL_TEXTURE2_LAST)
        return static_cast<uint32_t>(job.brushBackground);
    return static_cast<uint32_t>(job.backgroundColor);
}

// The PDF writer's drawing state for a filled shape: the outline in the
// colour of the selected pen, the fill in that of the selected brush, as the
// page image shows them; without outline the shape has no stroke.
void sendPdfShapeState(JobContext &job) {
    if (!isPdf(job) || !job.pdfDocument) return;
    PdfDocument *doc = job.pdfDocument;
    int32_t dash = PEN_STYLE_NONE;
    if (job.fillShapes == 1) {
        // Round ends and corners, as the page image's pen draws them.
        pdfSetLineCap(doc, 0);
        pdfSetLineJoin(doc, 0);
        pdfSetLineWidth(doc, mm100ToDevice(job.currentPenWidth, PDF_UNITS_DPI));
        dash = job.currentPenStyle;
    }
    pdfSetDashStyle(doc, dash);
    pdfSetFillKind(doc, shapeFill(job));
    pdfSetBackgroundMode(doc, job.bkMode);
    pdfSetBrushColor(doc, brushColourOf(job));
    pdfSetStrokeColor(doc, static_cast<uint32_t>(job.penColour));
    pdfSetBackgroundColor(doc, brushBackgroundOf(job));
}

// While shapes go without outline (long setting 4 = 0) a null pen stands in
// for the current pen, on the output pair or on the output DC alone.
class OutlinePen {
public:
    OutlinePen(int32_t handle, const JobContext &job, bool outputOnly)
        : handle_(handle), dc_(job.outputDc), outputOnly_(outputOnly) {
        if (job.fillShapes != 0) return;
        pen_ = win::CreatePen(win::PS_NULL, 0, static_cast<win::COLORREF>(job.textColor));
        if (!pen_) return;
        if (outputOnly_) old1_ = win::SelectObject(dc_, pen_);
        else devSelectPair(handle_, dc_, pen_, &old1_, &old2_);
    }
    ~OutlinePen() {
        if (!pen_) return;
        if (outputOnly_) {
            if (old1_) win::SelectObject(dc_, old1_);
            win::DeleteObject(pen_);
        } else {
            devRestorePairDelete(handle_, dc_, old1_, old2_);
        }
    }
    OutlinePen(const OutlinePen &) = delete;
    OutlinePen &operator=(const OutlinePen &) = delete;
    // False when a null pen was needed and could not be made.
    bool made(const JobContext &job) const { return job.fillShapes != 0 || pen_ != nullptr; }

private:
    int32_t handle_;
    win::HDC dc_;
    bool outputOnly_;
    win::HPEN pen_ = nullptr;
    win::HGDIOBJ old1_ = nullptr, old2_ = nullptr;
};

// The stock null brush on the output pair, and no fill on a PDF page,
// while an outline is drawn over what the pattern pass filled.
class HollowBrush {
public:
    HollowBrush(int32_t handle, const JobContext &job, bool active)
        : handle_(handle), dc_(job.outputDc), fill_(shapeFill(job)),
          pdf_(isPdf(job) ? job.pdfDocument : nullptr) {
        if (!active) return;
        devSelectPair(handle_, dc_, win::GetStockObject(win::NULL_BRUSH), &old1_, &old2_);
        if (pdf_) pdfSetFillKind(pdf_, FILL_NONE);
        active_ = true;
    }
    ~HollowBrush() {
        if (!active_) return;
        devRestorePair(handle_, dc_, old1_, old2_);
        if (pdf_) pdfSetFillKind(pdf_, fill_);
    }
    HollowBrush(const HollowBrush &) = delete;
    HollowBrush &operator=(const HollowBrush &) = delete;

private:
    int32_t handle_;
    win::HDC dc_;
    int32_t fill_;
    PdfDocument *pdf_;
    bool active_ = false;
    win::HGDIOBJ old1_ = nullptr, old2_ = nullptr;
};

// Two-colour textures tile from the shape's first point.
void setTextureOrigin(int32_t handle, const JobContext &job, int32_t x, int32_t y) {
    if (job.brushCode >= FILL_TEXTURE2_FIRST && job.brushCode <= FILL_TEXTURE2_LAST)
        devSetBrushOrgEx(handle, job.outputDc, x, y);
}

// The drawing object of the pattern pass, the box in twips.
ShapeArgs patternShape(const JobContext &job, int32_t objectKind, int32_t x1, int32_t y1, int32_t x2,
                       int32_t y2) {
    ShapeArgs a{};
    a.objectKind = objectKind;
    a.effects = NO_EFFECTS;
    a.x = hundredthMmToTwips(x1);
    a.y = hundredthMmToTwips(y1);
    a.width = hundredthMmToTwips(x2) - a.x;
    a.height = hundredthMmToTwips(y2) - a.y;
    a.penColour = job.textColor;
    a.backgroundColour = job.backgroundColor;
    a.fillCode = shapeFill(job);
    a.backgroundMode = job.bkMode;
    a.penStyle = job.currentPenStyle;
    a.lineCap = job.currentLineCap;
    a.lineJoin = job.currentLineJoin;
    a.mainPass = 1;
    return a;
}

// On printers a fill above 100 is taken from the page bitmap: the shape's
// box, widened by the pen, is copied to the printer.
void copyToPrinter(int32_t handle, JobContext &job, const DeviceBox &b) {
    if (!needsRasterFill(handle, shapeFill(job))) return;
    const int32_t margin = mm100ToDevice(job.currentPenWidth, job.outputDpi);
    growRasterBox(handle, b.left, b.top, saturateToInt32(int64_t{b.right} - b.left + 1),
                  saturateToInt32(int64_t{b.bottom} - b.top + 1), margin);
    job.drawOnBoth = 0;
    endRasterItem(handle);
}

// The page, and drawing on both surfaces after the printer's waiting
// copies. 1 when the export goes on, else its result in `result`.
bool openPage(int32_t handle, JobContext &job, int32_t *result) {
    *result = beginPageIfNeeded(handle);
    if (*result != 0) return false;
    beginPlainItem(handle);
    return true;
}

void orderBox(int32_t &x1, int32_t &y1, int32_t &x2, int32_t &y2) {
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
}

DeviceBox deviceBox(const JobContext &job, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    return {deviceX(job, x1), deviceY(job, y1), deviceX(job, x2), deviceY(job, y2)};
}

// A square or rounded box on the output pair; `corner` already held.
int32_t drawBoxOutline(int32_t handle, const JobContext &job, const DeviceBox &b, bool rounded,
                       CornerSize corner, int32_t corners) {
    if (!rounded)
        return devRectangle(handle, job.outputDc, b.left, b.top, plusOne(b.right), plusOne(b.bottom))
                   ? 0
                   : ERR_RECTANGLE;
    return devRoundedBoxPath(handle, job.outputDc, b.left, b.top, b.right, b.bottom, corner, corners);
}

bool roundedBox(int32_t radius, int32_t corners) { return radius > 0 && corners != 0; }

// kbDrawBox: the radius at most the box's height and width, and at most half
// of a side that two rounded corners share.
int32_t drawBox(int32_t handle, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t radius,
                int32_t corners) {
    JobContext *job = liveJob(handle);
    if (!job) return ERR_BAD_HANDLE;
    orderBox(x1, y1, x2, y2);
    int32_t rc = 0;
    if (!openPage(handle, *job, &rc)) return rc;
    if (isRecording(*job)) return recordDrawBox(handle, x1, y1, x2, y2, radius, corners);
    beginRasterItem(handle, ITEM_BOX2, 0, 0, NO_EFFECTS);
    sendPdfShapeState(*job);
    OutlinePen pen(handle, *job, false);
    if (!pen.made(*job)) return ERR_PEN_FAILED;
    const DeviceBox b = deviceBox(*job, x1, y1, x2, y2);
    job->drawOnBoth = 1;
    setTextureOrigin(handle, *job, b.left, b.top);
    const bool rounded = roundedBox(radius, corners);
    if (patternPass(*job)) {
        ShapeArgs a = patternShape(*job, OBJECT_BOX, x1, y1, x2, y2);
        a.cornerRadius = rounded ? radius : 0;
        a.cornerBits = rounded ? corners : 0;
        drawShape(handle, a);
    }
    CornerSize corner{};
    if (rounded) {
        const int32_t r =
            std::min({radius, saturateToInt32(int64_t{y2} - y1), saturateToInt32(int64_t{x2} - x1)});
        corner = holdCornerSize(cornerSizeOf(*job, r), corners, int64_t{b.right} - b.left,
                                int64_t{b.bottom} - b.top);
    }
    {
        HollowBrush hollow(handle, *job, patternPass(*job));
        rc = drawBoxOutline(handle, *job, b, rounded, corner, corners);
    }
    if (rc != 0) return rc;
    copyToPrinter(handle, *job, b);
    return 0;
}

// The fill of long setting 3 = 1000 in the background colour: pen and
// background colours exchanged around the drawing, the solid brush remade
// in the exchanged colour, then everything put back.
class BackgroundFill {
public:
    BackgroundFill(int32_t handle, const JobContext &job) : handle_(handle) {
        if (job.brushCode != FILL_SOLID_ALIAS) return;
        text_ = job.textColor;
        background_ = job.backgroundColor;
        kbSetLong(handle_, 7, background_);
        kbSetLong(handle_, 8, text_);
        kbSetLong(handle_, 3, FILL_SOLID_ALIAS);
        active_ = true;
    }
    ~BackgroundFill() {
        if (!active_) return;
        kbSetLong(handle_, 7, text_);
        kbSetLong(handle_, 8, background_);
        kbSetLong(handle_, 3, FILL_SOLID_ALIAS);
    }
    BackgroundFill(const BackgroundFill &) = delete;
    BackgroundFill &operator=(const BackgroundFill &) = delete;

private:
    int32_t handle_;
    bool active_ = false;
    int32_t text_ = 0, background_ = 0;
};

int32_t extDrawBox(int32_t handle, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t radius,
                   int32_t corners) {
    JobContext *job = liveJob(handle);
    if (!job) return ERR_BAD_HANDLE;
    int32_t rc = beginPageIfNeeded(handle);
    if (rc != 0) return rc;
    beginPlainItem(handle);
    if (isRecording(*job)) return 0;
    // The PDF page takes the brush remade in the background colour.
    BackgroundFill fill(handle, *job);
    sendPdfShapeState(*job);
    OutlinePen pen(handle, *job, false);
    if (!pen.made(*job)) return ERR_PEN_FAILED;
    const DeviceBox b = deviceBox(*job, x1, y1, x2, y2);
    const bool rounded = roundedBox(radius, corners);
    CornerSize corner{};
    if (rounded) corner = cornerSizeOf(*job, halfSideRadius(radius, x1, y1, x2, y2));
    return drawBoxOutline(handle, *job, b, rounded, corner, corners);
}

int32_t drawEllipse(int32_t handle, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    JobContext *job = liveJob(handle);
    if (!job) return ERR_BAD_HANDLE;
    orderBox(x1, y1, x2, y2);
    int32_t rc = 0;
    if (!openPage(handle, *job, &rc)) return rc;
    if (isRecording(*job)) return recordDrawEllipse(handle, x1, y1, x2, y2);
    beginRasterItem(handle, ITEM_CIRCLE2, 0, 0, NO_EFFECTS);
    sendPdfShapeState(*job);
    OutlinePen pen(handle, *job, false);
    if (!pen.made(*job)) return ERR_PEN_FAILED;
    const DeviceBox b = deviceBox(*job, x1, y1, x2, y2);
    job->drawOnBoth = 1;
    setTextureOrigin(handle, *job, b.left, b.top);
    if (patternPass(*job)) drawShape(handle, patternShape(*job, OBJECT_ELLIPSE, x1, y1, x2, y2));
    {
        HollowBrush hollow(handle, *job, patternPass(*job));
        // An ellipse that cannot be drawn is not reported.
        devEllipse(handle, job->outputDc, b.left, b.top, b.right, b.bottom);
    }
    copyToPrinter(handle, *job, b);
    return 0;
}

// Straight onto the output device context: nothing reaches a page bitmap or
// a PDF writer.
int32_t extDrawEllipse(int32_t handle, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    JobContext *job = liveJob(handle);
    if (!job) return ERR_BAD_HANDLE;
    int32_t rc = beginPageIfNeeded(handle);
    if (rc != 0) return rc;
    beginPlainItem(handle);
    if (isRecording(*job)) return 0;
    OutlinePen pen(handle, *job, true);
    if (!pen.made(*job)) return ERR_PEN_FAILED;
    BackgroundFill fill(handle, *job);
    const DeviceBox b = deviceBox(*job, x1, y1, x2, y2);
    return win::Ellipse(job->outputDc, b.left, b.top, b.right, b.bottom) ? 0 : ERR_ELLIPSE;
}

int32_t drawArc(int32_t handle, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t startX, int32_t startY,
                int32_t endX, int32_t endY, int32_t type) {
    JobContext *job = liveJob(handle);
    if (!job) return ERR_BAD_HANDLE;
    if (type < KB_ARC || type > KB_CHORD) return ERR_BAD_ARGUMENT;
    orderBox(x1, y1, x2, y2);
    int32_t rc = 0;
    if (!openPage(handle, *job, &rc)) return rc;
    if (isRecording(*job)) return recordDrawArc(handle, x1, y1, x2, y2, startX, startY, endX, endY, type);
    beginRasterItem(handle, ITEM_ARC2, 0, 0, NO_EFFECTS);
    sendPdfShapeState(*job);
    OutlinePen pen(handle, *job, false);
    if (!pen.made(*job)) return ERR_PEN_FAILED;
    const DeviceBox b = deviceBox(*job, x1, y1, x2, y2);
    const int32_t sx = deviceX(*job, startX), sy = deviceY(*job, startY);
    const int32_t ex = deviceX(*job, endX), ey = deviceY(*job, endY);
    job->drawOnBoth = 1;
    setTextureOrigin(handle, *job, b.left, b.top);
    if (patternPass(*job)) {
        ShapeArgs a = patternShape(*job, OBJECT_ARC, x1, y1, x2, y2);
        a.arcMode = type;
        a.arcStartX = hundredthMmToTwips(startX);
        a.arcStartY = hundredthMmToTwips(startY);
        a.arcEndX = hundredthMmToTwips(endX);
        a.arcEndY = hundredthMmToTwips(endY);
        drawShape(handle, a);
    }
    win::BOOL drawn;
    {
        HollowBrush hollow(handle, *job, patternPass(*job));
        const win::HDC dc = job->outputDc;
        if (type == KB_ARC) drawn = devArc(handle, dc, b.left, b.top, b.right, b.bottom, sx, sy, ex, ey);
        else if (type == KB_PIE) drawn = devPie(handle, dc, b.left, b.top, b.right, b.bottom, sx, sy, ex, ey);
        else drawn = devChord(handle, dc, b.left, b.top, b.right, b.bottom, sx, sy, ex, ey);
    }
    if (!drawn) return ERR_ARC;
    copyToPrinter(handle, *job, b);
    return 0;
}

// The points of a polygon in dots of the effect resolution, for the
// pattern pass.
std::vector<win::POINT> effectPoints(const JobContext &job, const std::vector<win::POINT> &mm100) {
    std::vector<win::POINT> out;
    out.reserve(mm100.size());
    auto dots = [&](int32_t v) {
        return saturateToInt32(int64_t{hundredthMmToTwips(v)} * job.effectZoomPercent / 100 *
                               job.effectResolution / 1440);
    };
    for (const win::POINT &p : mm100) out.push_back({dots(p.x), dots(p.y)});
    return out;
}

int32_t drawPolygon(int32_t handle, int32_t closed, int32_t straight, const char *points) {
    JobContext *job = liveJob(handle);
    if (!job) return ERR_BAD_HANDLE;
    if (!points) return ERR_BAD_ARGUMENT;
    int32_t rc = beginPageIfNeeded(handle);
    if (rc != 0) return rc;
    job->drawOnBoth = 1;
    if ((closed != 0 && closed != 1) || (straight != 0 && straight != 1)) return ERR_BAD_ARGUMENT;
    const AnsiArgument text(points, job->stringMode);
    std::vector<win::POINT> mm100;
    if (!readPolygonPoints(text.get() ? text.get() : "", mm100)) return ERR_BAD_ARGUMENT;
    const auto n = static_cast<int32_t>(mm100.size());
    if (n < 3) return ERR_BAD_ARGUMENT;
    if (isRecording(*job)) return recordDrawPolygon(handle, closed, straight, text.get() ? text.get() : "");

    beginRasterItem(handle, ITEM_POLYGON2, 0, closed, NO_EFFECTS);
    sendPdfShapeState(*job);
    OutlinePen pen(handle, *job, false);
    if (!pen.made(*job)) return ERR_PEN_FAILED;
    std::vector<win::POINT> device;
    device.reserve(mm100.size());
    int32_t minX = INT32_MAX, minY = INT32_MAX, maxX = INT32_MIN, maxY = INT32_MIN;
    for (const win::POINT &p : mm100) {
        device.push_back({deviceX(*job, p.x), deviceY(*job, p.y)});
        minX = std::min(minX, p.x);
        minY = std::min(minY, p.y);
        maxX = std::max(maxX, p.x);
        maxY = std::max(maxY, p.y);
    }
    job->drawOnBoth = 1;
    setTextureOrigin(handle, *job, device[0].x, device[0].y);
    const win::HDC dc = job->outputDc;
    if (patternPass(*job)) {
        const std::vector<win::POINT> effect = effectPoints(*job, mm100);
        ShapeArgs a = patternShape(*job, OBJECT_POLYGON, minX, minY, maxX, maxY);
        a.pointCount = n;
        a.points = effect.data();
        a.polygonClosed = closed;
        a.polygonStraight = straight;
        // Without outline (long setting 4 = 0) the object draws none either.
        a.penWidthCode = job->fillShapes ? saturateToInt32(0x10000LL + job->currentPenWidth) : 0;
        drawShape(handle, a);
    } else if (straight) {
        if (closed && !devPolygon(handle, dc, device.data(), n)) return ERR_POLYGON;
        if (!closed && !devPolyline(handle, dc, device.data(), n)) return ERR_POLYLINE;
    } else if (closed) {
        const std::vector<win::POINT> chain = closedBezierChain(device.data(), n);
        // The closed curve's steps are not reported.
        devBeginPath(handle, dc);
        devPolyBezier(handle, dc, chain.data(), static_cast<win::DWORD>(chain.size()));
        devEndPath(handle, dc);
        devStrokeAndFillPath(handle, dc);
    } else {
        const std::vector<win::POINT> chain = openBezierChain(device.data(), n);
        if (!devPolyBezier(handle, dc, chain.data(), static_cast<win::DWORD>(chain.size())))
            return ERR_POLY_BEZIER;
        if (isPdf(*job) && job->pdfDocument) pdfStrokePath(job->pdfDocument);
    }
    copyToPrinter(handle, *job, deviceBox(*job, minX, minY, maxX, maxY));
    return 0;
}

int32_t drawLine(int32_t handle, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    JobContext *job = liveJob(handle);
    if (!job) return ERR_BAD_HANDLE;
    int32_t rc = 0;
    if (!openPage(handle, *job, &rc)) return rc;
    if (isRecording(*job)) return recordDrawLine(handle, x1, y1, x2, y2);
    if (isPdf(*job) && job->pdfDocument) {
        PdfDocument *doc = job->pdfDocument;
        pdfSetLineCap(doc, 0);
        pdfSetLineWidth(doc, mm100ToDevice(job->currentPenWidth, PDF_UNITS_DPI));
        pdfSetDashStyle(doc, job->currentPenStyle);
        pdfSetBackgroundMode(doc, job->bkMode);
        pdfSetStrokeColor(doc, static_cast<uint32_t>(job->penColour));
        pdfSetBackgroundColor(doc, static_cast<uint32_t>(job->backgroundColor));
    }
    if (!devMoveToEx(handle, job->outputDc, deviceX(*job, x1), deviceY(*job, y1))) return ERR_MOVE_TO;
    if (!devLineTo(handle, job->outputDc, deviceX(*job, x2), deviceY(*job, y2))) return ERR_LINE_TO;
    if (isPdf(*job) && job->pdfDocument) pdfStrokePath(job->pdfDocument);
    return 0;
}

} // namespace

extern "C" KB_API int32_t kbDrawLine(int32_t handle, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    return guardExport(ERR_OUT_OF_MEMORY, [&] { return drawLine(handle, x1, y1, x2, y2); });
}

extern "C" KB_API int32_t kbDrawBox(int32_t handle, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                    int32_t radius, int32_t corners) {
    return guardExport(ERR_OUT_OF_MEMORY, [&] { return drawBox(handle, x1, y1, x2, y2, radius, corners); });
}

extern "C" KB_API int32_t kbExtDrawBox(int32_t handle, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                       int32_t radius, int32_t corners) {
    return guardExport(ERR_OUT_OF_MEMORY, [&] { return extDrawBox(handle, x1, y1, x2, y2, radius, corners); });
}

extern "C" KB_API int32_t kbDrawEllipse(int32_t handle, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    return guardExport(ERR_OUT_OF_MEMORY, [&] { return drawEllipse(handle, x1, y1, x2, y2); });
}

extern "C" KB_API int32_t kbExtDrawEllipse(int32_t handle, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    return guardExport(ERR_OUT_OF_MEMORY, [&] { return extDrawEllipse(handle, x1, y1, x2, y2); });
}

extern "C" KB_API int32_t kbDrawArc(int32_t handle, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                    int32_t startX, int32_t startY, int32_t endX, int32_t endY, int32_t type) {
    return guardExport(ERR_OUT_OF_MEMORY,
                       [&] { return drawArc(handle, x1, y1, x2, y2, startX, startY, endX, endY, type); });
}

extern "C" KB_API int32_t kbDrawPolygon(int32_t handle, int32_t closed, int32_t straight, const char *points) {
    return guardExport(ERR_OUT_OF_MEMORY, [&] { return drawPolygon(handle, closed, straight, points); });
}
