/*
 * Takes a barcode call from raw arguments to its drawer. drawBarcodeSymbol checks the job and the
 * arguments, finds the drawer, starts the page, and turns positions, lengths and the parameter
 * text into a BarcodeParams in device units. A measuring call then goes straight to the drawer, a
 * drawing one through drawWithBlackInk, which lends it a pen and brush. Two-dimensional data on a
 * recording job leaves early through checkMatrixBarcodeData, which reads the parameter text with
 * the same function, so both paths refuse the same parameters.
 */
#include "barcode/barcode_front.h"

#include <cstring>

#include "barcode/barcode_dispatch.h"
#include "barcode/barcode_params.h"
#include "barcode/linear_symbol.h"
#include "core/device_kind.h"
#include "core/job_table.h"
#include "core/page_start.h"
#include "core/result_codes.h"
#include "core/units.h"
#include "draw/device_layer.h"
#include "pdf/pdf_facade.h"
#include "platform/win.h"

namespace {

constexpr int32_t DIRECTIONS = 4;
constexpr int32_t PARAM_WIDTHS = 4;

bool isKnownType(int32_t type) {
    // The reserved type 6 lies inside this range and passes; it is refused later, when the
    // dispatcher finds no drawer for it.
    return (type >= BARCODE_EAN13 && type <= BARCODE_MICRO_PDF417) || type == BARCODE_CODE128_FINE;
}

// The customer barcode takes its bar length from the parameter text. (A QR
// Code or Micro QR square of no size is refused like any other height.)
bool takesAnyHeight(int32_t type) { return type == BARCODE_CUSTOMER; }

bool isFlag(int32_t v) { return v == 0 || v == 1; }

// Runs before the page start, so a refused call does not open a page. The check flag and gap are
// tested just for the types named below; other types pass with whatever values they have.
int32_t checkArguments(int32_t x, int32_t y, int32_t height, int32_t gap, int32_t type, int32_t checkFlag,
                       int32_t direction, const char *data, const char *text) {
    if (x < 0 || y < 0) return ERR_BAD_ARGUMENT;
    if (!isKnownType(type)) return ERR_BAD_ARGUMENT;
    if (height <= 0 && !takesAnyHeight(type)) return ERR_BAD_ARGUMENT;
    if (direction < 0 || direction >= DIRECTIONS) return ERR_BAD_ARGUMENT;
    if ((type == BARCODE_CODE39 || type == BARCODE_NW7) && (!isFlag(checkFlag) || gap < 0))
        return ERR_BAD_ARGUMENT;
    if ((type == BARCODE_CODE128 || type == BARCODE_CODE128_FINE) && !isFlag(checkFlag))
        return ERR_BAD_ARGUMENT;
    if (!data) return ERR_BAD_ARGUMENT;
    if (!text && !isMatrixBarcode(type)) return ERR_BAD_ARGUMENT;
    return 0;
}

// Lengths and positions are computed in 64 bits and narrowed here, so a value too large is
// reported instead of wrapped. On failure out keeps its old value.
bool store32(int64_t v, int32_t &out) {
    if (v < INT32_MIN || v > INT32_MAX) return false;
    out = static_cast<int32_t>(v);
    return true;
}

// A form position in hundredths of a millimetre to dots: twips, then the
// label origin, zoom, page-origin correction and section offset.
int64_t placeOnPage(int32_t v, int32_t labelOrigin, int32_t pageOrigin, int32_t sectionOffset,
                    const BarcodeParams &p) {
    const int64_t twips = hundredthMmToTwips(v);
    // Zoom scales the position and the label origin, but not the page origin or section offset.
    // 1440 twips with a label origin of 720, zoom 50, no other offsets and 300 dpi give 1080
    // twips, then 225 dots.
    return ((twips + labelOrigin) * p.zoom / 100 - pageOrigin + sectionOffset) * p.dpi / 1440;
}

// A length in hundredths of a millimetre (micrometres for the fine Code 128)
// to dots, times `scale` for the finer units.
int64_t lengthToDots(int64_t v, int64_t scale, const BarcodeParams &p) {
    return barcodeLength(v, scale, p.zoom, p.dpi);
}

bool inRange(int32_t v, int32_t low, int32_t high) { return v >= low && v <= high; }

// Called for two-dimensional types with a non-empty parameter text; without one the fields keep
// the zeros they were cleared to. The meaning of each numbered parameter depends on the type.
int32_t readMatrixParams(const char *paramText, BarcodeParams &p) {
    const auto number = [&](int32_t n) { return paramNumber(paramText, n); };
    switch (p.type) {
    case BARCODE_QR:
    case BARCODE_QR_TURNED:
        p.qrErrorLevel = number(1);
        if (!inRange(p.qrErrorLevel, 0, 3)) return ERR_BAD_ARGUMENT;
        p.qrVersion = number(2);
        if (!inRange(p.qrVersion, 0, 40)) return ERR_BAD_ARGUMENT;
        p.qrMask = number(3);
        // QR Code has the mask patterns 0 to 7; 8 is accepted as one value beyond them, as it is
        // for Micro QR.
        if (!inRange(p.qrMask, 0, 8)) return ERR_BAD_ARGUMENT;
        return 0;
    case BARCODE_MICRO_QR:
        p.qrErrorLevel = number(1);
        if (!inRange(p.qrErrorLevel, 0, 2)) return ERR_BAD_ARGUMENT;
        p.qrVersion = number(2);
        if (!inRange(p.qrVersion, 0, 4)) return ERR_BAD_ARGUMENT;
        // Micro QR versions M2 and M3 offer two error correction levels, so the third is refused
        // for them although the range check above let it pass.
        if ((p.qrVersion == 2 || p.qrVersion == 3) && p.qrErrorLevel > 1) return ERR_BAD_ARGUMENT;
        p.qrMask = number(3);
        if (!inRange(p.qrMask, 0, 3) && p.qrMask != 8) return ERR_BAD_ARGUMENT;
        return 0;
    case BARCODE_PDF417:
        p.pdf417ErrorLevel = number(1);
        if (!inRange(p.pdf417ErrorLevel, 0, 9)) return ERR_BAD_ARGUMENT;
        p.pdf417Columns = number(2);
        if (!inRange(p.pdf417Columns, 0, 30)) return ERR_BAD_ARGUMENT;
        p.pdf417Rows = number(3);
        // PDF417 symbols have 3 to 90 rows; 0 is let through as well, while 1 and 2 are refused.
        if (p.pdf417Rows != 0 && !inRange(p.pdf417Rows, 3, 90)) return ERR_BAD_ARGUMENT;
        p.moduleRatio = number(4);
        if (!inRange(p.moduleRatio, 10, 1000)) return ERR_BAD_ARGUMENT;
        return 0;
    // Any type without a case of its own lands here, so a new two-dimensional type needs its own
    // case.
    default: // BARCODE_MICRO_PDF417
        p.microPdf417Version = number(1);
        if (!inRange(p.microPdf417Version, 0, 34)) return ERR_BAD_ARGUMENT;
        p.moduleRatio = number(2);
        if (!inRange(p.moduleRatio, 10, 1000)) return ERR_BAD_ARGUMENT;
        return 0;
    }
}

// b1..b4 and s1..s4 into the drawer's unit: micrometres to thousandths of a
// dot for the fine Code 128, hundredths of a millimetre to hundredths of a
// dot or to dots for the others.
int32_t readWidthParams(int32_t handle, const char *paramText, BarcodeParams &p) {
    // Micrometres are read as if they were hundredths of a millimetre, ten times too large, so the
    // factor 100 gives thousandths of a dot. At 254 dpi and zoom 100, 100 micrometres are one dot:
    // read as 1 mm they give 10 dots, times 100 is 1000.
    const int64_t scale = p.type == BARCODE_CODE128_FINE || linearUnit(handle, p.type) == UNIT_HUNDREDTHS ? 100
                                                                                                          : 1;
    // Numbers 1 to 4 of the text are bar widths and 5 to 8 space widths; the first pass reads 1
    // and 5.
    for (int32_t i = 0; i < PARAM_WIDTHS; ++i) {
        if (!store32(lengthToDots(paramNumber(paramText, i + 1), scale, p), p.barWidths[i]))
            return ERR_BAD_ARGUMENT;
        if (!store32(lengthToDots(paramNumber(paramText, i + 1 + PARAM_WIDTHS), scale, p), p.spaceWidths[i]))
            return ERR_BAD_ARGUMENT;
    }
    return 0;
}

int32_t buildParams(int32_t handle, const JobContext &job, int32_t x, int32_t y, int32_t height,
                    const char *paramText, int32_t gap, int32_t type, int32_t checkFlag, int32_t direction,
                    bool drawing, BarcodeParams &p) {
    // Fields that the type does not use must read as zero in the drawer.
    std::memset(&p, 0, sizeof p);
    p.dc = job.outputDc;
    p.type = type;
    // Measuring uses fixed values in place of the job's zoom, resolution and device kind. All
    // three are set before the conversions below, which read zoom and dpi from p.
    p.zoom = drawing ? job.zoom : 100;
    p.dpi = drawing ? job.outputDpi : 300;
    p.deviceKind = drawing ? job.deviceKind : 0;
    if (!store32(placeOnPage(x, job.labelCellX, job.originOffsetX, job.sectionOffsetX, p), p.x) ||
        !store32(placeOnPage(y, job.labelCellY, job.originOffsetY, job.sectionOffsetY, p), p.y))
        return ERR_BAD_ARGUMENT;
    p.direction = type == BARCODE_QR ? 0 : direction;
    if (!store32(lengthToDots(gap, 1, p), p.gap) || !store32(lengthToDots(height, 1, p), p.height))
        return ERR_BAD_ARGUMENT;
    p.checkFlag = checkFlag;
    // Width parameters overwrite this; when the call brings none, a linear drawer finds -1 in the
    // first bar width.
    p.barWidths[0] = -1;
    if (!paramText || !paramText[0]) return 0;
    return isMatrixBarcode(type) ? readMatrixParams(paramText, p) : readWidthParams(handle, paramText, p);
}

// The PDF writer's line and fill state for bars: flat ends, black, solid
// fill; outlined by a hairline in whole dots only.
void setPdfBarState(const JobContext &job) {
    PdfDocument *pdf = job.pdfDocument;
    pdfSetLineCap(pdf, 2);
    pdfSetLineJoin(pdf, 2);
    pdfSetPenColor(pdf, win::RGB(0, 0, 0));
    pdfSetLineWidth(pdf, 0);
    pdfSetDashStyle(pdf, job.barcodeWholeDots == 1 ? win::PS_SOLID : win::PS_NULL);
    pdfSetFillKind(pdf, 1);
}

int32_t callDrawer(int32_t handle, const BarcodeDrawer &drawer, BarcodeParams &p, const char *data, char *text,
                   int32_t textSize) {
    // The drawer must exist, as the caller has checked. Matrix drawers have no readable text, so
    // text and textSize go unused for them.
    if (drawer.matrix) return drawer.matrix(handle, p, data);
    return drawer.withText(handle, p, data, BarcodeText{text, textSize});
}

// Draws with a black pen and brush selected into the job's contexts; both
// are put back and deleted afterwards whatever the drawer's result.
int32_t drawWithBlackInk(int32_t handle, JobContext &job, const BarcodeDrawer &drawer, BarcodeParams &p,
                         const char *data, char *text, int32_t textSize) {
    if (isPdf(job)) setPdfBarState(job);
    job.drawOnBoth = 1;
    win::HPEN pen = win::CreatePen(win::PS_SOLID, 0, win::RGB(0, 0, 0));
    if (!pen) return ERR_PEN_FAILED;
    win::HGDIOBJ penOld1 = nullptr, penOld2 = nullptr;
    devSelectPair(handle, job.outputDc, pen, &penOld1, &penOld2);
    win::HBRUSH brush = win::CreateSolidBrush(win::RGB(0, 0, 0));
    // Stands when the brush cannot be made, so that this failure too runs through the pen's
    // restore and delete below.
    int32_t result = ERR_BRUSH_FAILED;
    if (brush) {
        win::HGDIOBJ brushOld1 = nullptr, brushOld2 = nullptr;
        devSelectPair(handle, job.outputDc, brush, &brushOld1, &brushOld2);
        result = callDrawer(handle, drawer, p, data, text, textSize);
        // The old brush goes back first, because GDI does not delete an object while it is
        // selected into a device context. The same holds for the pen below.
        devRestorePair(handle, job.outputDc, brushOld1, brushOld2);
        win::DeleteObject(brush);
    }
    devRestorePair(handle, job.outputDc, penOld1, penOld2);
    win::DeleteObject(pen);
    return result;
}

} // namespace

int32_t drawBarcodeSymbol(int32_t handle, int32_t x, int32_t y, int32_t height, const char *paramText,
                          int32_t gap, int32_t type, int32_t checkFlag, int32_t direction, const char *data,
                          char *text, int32_t textSize, int32_t drawFlag) {
    JobContext *job = handle ? liveJob(handle) : nullptr;
    if (!job) return ERR_BAD_HANDLE;
    if (const int32_t rc = checkArguments(x, y, height, gap, type, checkFlag, direction, data, text); rc != 0)
        return rc;
    // Comes after the argument checks, so bad arguments are reported even with empty data, and
    // before the page start, so empty data opens no page.
    if (!data[0]) return 0;
    bool drawing = drawFlag == BARCODE_DRAW;
    if (isRecording(*job)) {
        // Recorded, not drawn: two-dimensional data is checked against its
        // symbol all the same.
        if (isMatrixBarcode(type)) return checkMatrixBarcodeData(type, paramText, data);
        drawing = false;
    }
    const BarcodeDrawer drawer = barcodeDrawer(type);
    if (!drawer.exists()) return ERR_BAD_ARGUMENT;
    // Must come before buildParams, which reads offsets, zoom and resolution from the job, so that
    // it sees the job as the page start leaves it.
    if (const int32_t rc = beginPageIfNeeded(handle); rc != 0) return rc;

    BarcodeParams p;
    if (const int32_t rc =
            buildParams(handle, *job, x, y, height, paramText, gap, type, checkFlag, direction, drawing, p);
        rc != 0)
        return rc;
    // The same drawer serves for measuring, without pen and brush and with deviceKind 0.
    if (!drawing) return callDrawer(handle, drawer, p, data, text, textSize);
    return drawWithBlackInk(handle, *job, drawer, p, data, text, textSize);
}

int32_t checkMatrixBarcodeData(int32_t type, const char *paramText, const char *data) {
    if (!isMatrixBarcode(type) || !data || !data[0]) return 0;
    BarcodeParams p;
    // Only the type and the numbers of the parameter text are filled in; a data check gets zero
    // for zoom, dpi and position and must not depend on them.
    std::memset(&p, 0, sizeof p);
    p.type = type;
    if (paramText && paramText[0])
        if (const int32_t rc = readMatrixParams(paramText, p); rc != 0) return rc;
    const BarcodeDrawer drawer = barcodeDrawer(type);
    // A type whose dispatcher entry has no fits function counts as fitting.
    return drawer.fits ? drawer.fits(p, data) : 0;
}
