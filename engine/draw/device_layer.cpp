/*
 * Carries drawing, state and select calls to the device contexts a job really uses: the output DC,
 * the page bitmap's DC or both, and on PDF jobs the PDF writer too. A typical call finds the job
 * by its handle, turns the named DC into a Pair and runs the same GDI call on each DC in it. The
 * page bitmap is opened, recycled and released here, and the work surfaces for effects are made
 * here. On printers a raster item is built on the page bitmap alone and its box is copied over
 * later, so beginRasterItem, growRasterBox and endRasterItem have to run in that order.
 */
#include "draw/device_layer.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <vector>

#include "core/form_format.h"
#include "core/image_limits.h"
#include "core/job_table.h"
#include "core/page_geometry.h"
#include "core/units.h"
#include "draw/device_pdf_calls.h"
#include "draw/dib_image.h"
#include "draw/effect_pictures.h"
#include "draw/page_bitmap_mode.h"
#include "platform/little_endian.h"
#include "platform/win_deferred.h"

using namespace win;

namespace {

// Work bitmaps made from form or caller sizes stay within this many bytes.
constexpr long long MAX_WORK_BITMAP_BYTES = 1LL << 30;
constexpr int MAX_WORK_SIDE = 1 << 18;

// Effects are rendered at this resolution on printers.
constexpr int32_t PRINTER_EFFECT_DPI = 144;
constexpr int32_t MAX_EFFECT_ZOOM = 150;

// Printer and PDF jobs outside direct mode keep a page bitmap.
bool keepsPageBitmap(const JobContext &j) { return (isPrinter(j) && !j.directMode) || isPdf(j); }
// While a capture runs this is false: shapes then land on a bitmap as on other jobs, and the
// writer gets the finished picture instead.
bool mirrorsToPdf(const JobContext &j) { return isPdf(j) && j.pdfCaptureActive == 0; }

// The DCs one call must reach. A null secondary means a single DC is enough; the primary can be
// null as well, for example on a PDF job whose page bitmap could not be made.
struct Pair {
    HDC primary = nullptr;
    HDC secondary = nullptr;
};

// Where drawing lands. On a printer job outside direct mode only the output DC's name is
// redirected: to output and page bitmap while drawOnBoth is set, to the page bitmap alone while a
// raster item is being built. PDF jobs draw on the page bitmap whatever DC was named.
Pair drawPair(const JobContext *j, HDC named) {
    if (!j) return {named, nullptr};
    if (isPrinter(*j)) {
        if (j->directMode) return {j->outputDc, nullptr};
        if (named != j->outputDc) return {named, nullptr};
        return j->drawOnBoth ? Pair{j->outputDc, j->pageBitmapDc} : Pair{j->pageBitmapDc, nullptr};
    }
    if (isPdf(*j)) return {j->pageBitmapDc, nullptr};
    return {named, nullptr};
}

// A DC of its own that the caller draws on, such as an effect drawer's
// memory DC, rather than one of the job's page DCs.
bool isWorkDc(const JobContext &j, HDC named) {
    return named && named != j.outputDc && named != j.pageBitmapDc;
}

// Unlike drawPair this ignores drawOnBoth: colours and modes set during a raster item must reach
// the printer's DC too, or the two DCs would disagree when the next plain item draws on both. On a
// PDF job a work DC keeps its own state instead of passing it to the page bitmap.
Pair statePair(const JobContext *j, HDC named) {
    if (!j) return {named, nullptr};
    if (isPrinter(*j)) {
        if (j->directMode) return {j->outputDc, nullptr};
        if (named != j->outputDc) return {named, nullptr};
        return {j->outputDc, j->pageBitmapDc};
    }
    if (isPdf(*j)) return isWorkDc(*j, named) ? Pair{named, nullptr} : Pair{j->pageBitmapDc, nullptr};
    return {named, nullptr};
}

// For PDF jobs this pair holds the output DC as well as the page bitmap's, where statePair gives
// the page bitmap's alone.
Pair selectPair(const JobContext *j, HDC named) {
    if (!j) return {named, nullptr};
    if (isPrinter(*j) && j->directMode) return {j->outputDc, nullptr};
    if (isPrinter(*j) || isPdf(*j)) {
        if (named != j->outputDc) return {named, nullptr};
        return {j->outputDc, j->pageBitmapDc};
    }
    return {named, nullptr};
}

// Drawing-state calls: primary's result, 0 without a primary.
template <class R, class F> R stateCall(int32_t handle, HDC dc, R none, F &&call) {
    const Pair p = statePair(liveJob(handle), dc);
    if (!p.primary) return none;
    const R r = call(p.primary);
    if (p.secondary) call(p.secondary);
    return r;
}

// Drawing calls on the draw pair: primary's result.
template <class F> auto drawCall(const Pair &p, F &&call) {
    // There is no test for a null primary here, in contrast to stateCall; whatever the call
    // answers for it becomes the result.
    auto r = call(p.primary);
    if (p.secondary) call(p.secondary);
    return r;
}

// A shape: on a PDF job the writer paints it and nothing reaches a bitmap.
template <class M, class F> BOOL shapeCall(int32_t handle, HDC dc, M &&mirror, F &&call) {
    JobContext *j = liveJob(handle);
    if (j && mirrorsToPdf(*j)) {
        mirror(devicePdfCalls(), j->pdfDocument);
        devicePdfCalls().getFillKind(j->pdfDocument);
        // A mirrored shape reports success without asking the writer, and the GDI call is not
        // made.
        return 1;
    }
    return drawCall(drawPair(j, dc), call);
}

// Flattens the points to x0, y0, x1, y1 and so on, so 3 points give 6 values. A null list or a
// count of zero or less gives an empty vector.
std::vector<int32_t> pointPairs(const POINT *points, long long count) {
    std::vector<int32_t> out;
    if (!points || count <= 0) return out;
    out.reserve(static_cast<size_t>(count) * 2);
    for (long long i = 0; i < count; ++i) {
        out.push_back(points[i].x);
        out.push_back(points[i].y);
    }
    return out;
}

// A shape through a list of points; the PDF writer takes them as x, y pairs.
using PdfPointsCall = int32_t (*DevicePdfCalls::*)(PdfDocument *, const int32_t *, int32_t);
// The points are converted inside the mirror function, so jobs that draw through GDI do no extra
// work. The count is 64 bits wide to hold both the int counts and the DWORD counts of the Bezier
// calls.
template <class F>
BOOL pointsCall(int32_t handle, HDC dc, const POINT *points, long long count, PdfPointsCall pdfCall, F &&call) {
    return shapeCall(
        handle, dc,
        [&](const DevicePdfCalls &c, PdfDocument *doc) {
            const auto v = pointPairs(points, count);
            (c.*pdfCall)(doc, v.data(), static_cast<int32_t>(count));
        },
        call);
}

// An inch has 1440 twips, and the fraction of a dot is dropped: 11906 twips at 600 dpi are 7143600
// / 1440 = 4960 dots. The product is taken in 64 bits so that large papers at high resolutions do
// not overflow.
int32_t twipsToDots(int32_t twips, int32_t dpi) {
    return static_cast<int32_t>(static_cast<long long>(twips) * dpi / 1440);
}

// A page side in dots, taken in 64 bits and kept within int range.
int32_t scaled(long long dots, int32_t zoom) {
    // The zoom is a percentage: 4960 dots at zoom 150 give 7440. Results below -1 become -1 rather
    // than 0, because pageBitmapSize reads 0 as a missing size and would fill in a default.
    const long long v = dots * zoom / 100;
    return static_cast<int32_t>(std::clamp<long long>(v, -1, 0x7FFFFFFF));
}

void freeSpareBitmap(JobContext &j) {
    if (j.spareBitmap) DeleteObject(j.spareBitmap);
    j.spareBitmap = nullptr;
    j.spareBitmapDevice = nullptr;
}

// ---- the printer's copies of raster items ----

bool noBox(const RasterBox &b) { return b.width <= 0 || b.height <= 0; }
int64_t boxPixels(const RasterBox &b) { return noBox(b) ? 0 : int64_t{b.width} * b.height; }

// The smallest box around both, gaps included: 10 x 10 boxes at 0,0 and 20,0 unite to 30 x 10. An
// empty box is skipped altogether, so its position cannot stretch the union.
RasterBox unitedBox(const RasterBox &a, const RasterBox &b) {
    if (noBox(a)) return b;
    if (noBox(b)) return a;
    const int32_t left = std::min(a.left, b.left), top = std::min(a.top, b.top);
    const int32_t right = std::max(a.left + a.width, b.left + b.width);
    const int32_t bottom = std::max(a.top + a.height, b.top + b.height);
    return {left, top, right - left, bottom - top};
}

// The part of a box on the page bitmap, which holds nothing outside itself.
RasterBox onPageBitmap(const JobContext &j, int64_t x, int64_t y, int64_t width, int64_t height) {
    // A box at x -20 with width 100 is cut to left 0 and width 80. The edges are added in 64 bits
    // because growRasterBox can leave values at the very ends of the int range.
    const int64_t left = std::max<int64_t>(x, 0), top = std::max<int64_t>(y, 0);
    const int64_t right = std::min<int64_t>(x + width, j.pageBitmapWidth);
    const int64_t bottom = std::min<int64_t>(y + height, j.pageBitmapHeight);
    if (right <= left || bottom <= top) return {0, 0, 0, 0};
    return {static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(right - left),
            static_cast<int32_t>(bottom - top)};
}

// The printer keeps each copy until the page ends.
void copyToPrinter(const JobContext &j, const RasterBox &b) {
    if (noBox(b) || !j.pageBitmapDc) return;
    BitBlt(j.outputDc, b.left, b.top, b.width, b.height, j.pageBitmapDc, b.left, b.top, SRCCOPY);
}

// The waiting copy goes to the printer before anything else does; once the
// printer holds a page bitmap's pixels of copies, it joins the part copied
// as the page ends instead, so a page holds at most two page bitmaps of
// copies.
void sendWaitingCopy(JobContext &j) {
    const RasterBox waiting = j.printerCopyWaiting;
    j.printerCopyWaiting = {0, 0, 0, 0};
    if (noBox(waiting)) return;
    const int64_t pagePixels = int64_t{j.pageBitmapWidth} * j.pageBitmapHeight;
    // On a page of 1,000,000 pixels with 900,000 already copied, a waiting box of 200,000 goes
    // into printerCopyAtEnd. Once that box is in use, later ones join it however small they are,
    // so at most one more copy, no larger than the page bitmap, follows.
    if (noBox(j.printerCopyAtEnd) && j.printerCopiedPixels + boxPixels(waiting) <= pagePixels) {
        copyToPrinter(j, waiting);
        j.printerCopiedPixels += boxPixels(waiting);
        return;
    }
    j.printerCopyAtEnd = unitedBox(j.printerCopyAtEnd, waiting);
}

// Every copy of the page made, before its page bitmap goes.
void sendAllCopies(JobContext &j) {
    // The waiting box goes first, because it may itself end up in printerCopyAtEnd, which the next
    // line copies.
    sendWaitingCopy(j);
    copyToPrinter(j, j.printerCopyAtEnd);
    j.printerCopyAtEnd = {0, 0, 0, 0};
}

// Drops the boxes without copying them and starts the page's pixel count at zero.
void forgetCopies(JobContext &j) {
    j.printerCopyWaiting = j.printerCopyAtEnd = {0, 0, 0, 0};
    j.printerCopiedPixels = 0;
}

// A raster item's box waits for the printer, merged with the box waiting
// before it when their union is no larger than the two together.
void queuePrinterCopy(int32_t handle, JobContext &j, const RasterBox &box) {
    if (noBox(box)) return;
    // The work is charged once per box, whether its copy is sent, merged or put off to the page's
    // end.
    chargeEffectWork(handle, boxPixels(box) * EFFECT_PASSES_PRINTER_COPY);
    if (!noBox(j.printerCopyAtEnd)) {
        j.printerCopyAtEnd = unitedBox(j.printerCopyAtEnd, box);
        return;
    }
    const RasterBox merged = unitedBox(j.printerCopyWaiting, box);
    // Two 100 x 100 boxes side by side unite to 20,000 pixels, no more than their sum, and merge.
    // With a gap of 50 between them the union is 25,000, so the earlier box is sent and the new
    // one waits. When nothing is waiting the union is the new box itself, which therefore always
    // passes this test.
    if (boxPixels(merged) <= boxPixels(j.printerCopyWaiting) + boxPixels(box)) {
        j.printerCopyWaiting = merged;
        return;
    }
    sendWaitingCopy(j);
    // Sending the waiting box may have just started the box for the page's end; from then on a new
    // box must join that one instead of waiting.
    if (noBox(j.printerCopyAtEnd)) j.printerCopyWaiting = box;
    else j.printerCopyAtEnd = unitedBox(j.printerCopyAtEnd, box);
}

// Closes the page bitmap's DC; the bitmap stays as the job's spare.
void releasePageBitmap(JobContext &j) {
    if (j.pageBitmapDc) {
        // GDI can neither delete a bitmap nor select it elsewhere while it is held by a DC, so the
        // old object goes back in first.
        if (j.pageBitmapOld) SelectObject(j.pageBitmapDc, j.pageBitmapOld);
        // Only a bitmap that was really selected becomes the spare. One whose selection failed in
        // openPageBitmap is deleted instead.
        if (j.pageBitmap && j.pageBitmapOld) {
            freeSpareBitmap(j);
            j.spareBitmap = j.pageBitmap;
            j.spareBitmapDevice = j.outputDc;
            j.spareBitmapWidth = j.pageBitmapWidth;
            j.spareBitmapHeight = j.pageBitmapHeight;
        } else if (j.pageBitmap) {
            DeleteObject(j.pageBitmap);
        }
        DeleteDC(j.pageBitmapDc);
    }
    j.pageBitmapDc = nullptr;
    j.pageBitmap = nullptr;
    j.pageBitmapOld = nullptr;
}

// The spare bitmap when it was made for this output at this size, else a
// new one. Every page paints its bitmap white as it opens, so an earlier
// page's pixels never show. Unless the eager mode is forced, the bitmap
// keeps what is drawn on it until something reads its pixels.
HBITMAP pageBitmapFor(JobContext &j, int32_t width, int32_t height) {
    const bool deferred = !eagerPageBitmap();
    if (j.spareBitmap && j.spareBitmapDevice == j.outputDc && j.spareBitmapWidth == width &&
        j.spareBitmapHeight == height) {
        HBITMAP b = j.spareBitmap;
        // The bitmap now belongs to the page. Leaving it here as the spare too would let
        // freeSpareBitmap delete it while it is in use.
        j.spareBitmap = nullptr;
        j.spareBitmapDevice = nullptr;
        if (deferred) DeferBitmapDrawing(b);
        return b;
    }
    // A spare of the wrong size or output goes before the new bitmap is made, so the job does not
    // hold two page-sized bitmaps at once.
    freeSpareBitmap(j);
    if (deferred) return CreateDeferredBitmap(j.outputDc, width, height);
    return CreateCompatibleBitmap(j.outputDc, width, height);
}

// Four bytes are counted for each pixel whatever the real format, so monochrome masks meet the
// same limit. A bitmap of 16,384 x 16,384 comes to exactly 1 << 30 bytes and passes; one more
// column fails. Zero and negative sides are refused.
bool workSizeOk(int32_t width, int32_t height) {
    return width > 0 && height > 0 && width <= MAX_WORK_SIDE && height <= MAX_WORK_SIDE &&
           static_cast<long long>(width) * height * 4 <= MAX_WORK_BITMAP_BYTES;
}

// The page bitmap's size for the paper (twips) at the output's resolution
// and zoom; without one, a printer's own paper, or on PDF jobs the page
// size given to kbCreate; else ten inches square. A printer prints its own
// paper only: a larger or zoomed form's page bitmap goes no further.
void pageBitmapSize(const JobContext &j, int32_t paperW, int32_t paperH, int32_t *width, int32_t *height) {
    const int dpiX = GetDeviceCaps(j.outputDc, LOGPIXELSX);
    const int dpiY = GetDeviceCaps(j.outputDc, LOGPIXELSY);
    int32_t w = scaled(twipsToDots(paperW, dpiX), j.zoom);
    int32_t h = scaled(twipsToDots(paperH, dpiY), j.zoom);
    if (isPrinter(j)) {
        const int32_t printerW = std::max(GetDeviceCaps(j.outputDc, PHYSICALWIDTH), 0);
        const int32_t printerH = std::max(GetDeviceCaps(j.outputDc, PHYSICALHEIGHT), 0);
        // A missing side takes the printer's own, and a larger one is cut to it: 7440 dots on a
        // printer 4960 dots wide become 4960. A printer that reports 0 sets no upper limit.
        if (w == 0 || (printerW > 0 && w > printerW)) w = printerW;
        if (h == 0 || (printerH > 0 && h > printerH)) h = printerH;
    } else {
        if (w == 0 && j.createPageWidth > 0) w = scaled(mm100ToDevice(j.createPageWidth, j.outputDpi), j.zoom);
        if (h == 0 && j.createPageHeight > 0)
            h = scaled(mm100ToDevice(j.createPageHeight, j.outputDpi), j.zoom);
    }
    // The last resort leaves out the job's zoom: at 600 dpi it is 6000 dots, whatever the zoom.
    // The factor of 100 only passes the value through the range check in scaled.
    if (w == 0) w = scaled(j.outputDpi * 10LL, 100);
    if (h == 0) h = scaled(j.outputDpi * 10LL, 100);
    *width = w;
    *height = h;
}

// Whether a printer's page bitmap of w x h dots is one that the printer's
// resolution keeps within the dots of a paper larger than A3 (a paper
// changed in the middle of a document keeps the document's resolution).
bool printerPageBitmapAllowed(const JobContext &j, int32_t w, int32_t h) {
    if (int64_t{w} * h <= PRINTER_LARGE_PAPER_DOTS) return true;
    const int dpiX = GetDeviceCaps(j.outputDc, LOGPIXELSX), dpiY = GetDeviceCaps(j.outputDc, LOGPIXELSY);
    // Without a resolution the paper's real size cannot be worked out, so the bitmap is allowed.
    if (dpiX <= 0 || dpiY <= 0) return true;
    // An inch has 254 tenths of a millimetre, so 4960 dots at 600 dpi are 2099 tenths, about 210
    // mm. A bitmap with many dots therefore still passes when they come from a fine resolution on
    // paper no larger than A3.
    return int64_t{w} * 254 / dpiX * (int64_t{h} * 254 / dpiY) <= A3_AREA_TENTHS_MM;
}

// A page bitmap of that size. One that cannot be made, or would pass the
// image limit or the printer's limit for large papers, leaves none: the page
// goes on without it.
void openPageBitmap(JobContext &j, int32_t paperW, int32_t paperH) {
    // This must come before the new size is stored: releasePageBitmap labels the spare with
    // pageBitmapWidth and pageBitmapHeight, which still have to be those of the old bitmap.
    releasePageBitmap(j);
    int32_t w = 0, h = 0;
    pageBitmapSize(j, paperW, paperH, &w, &h);
    j.pageBitmapWidth = w;
    j.pageBitmapHeight = h;
    if (!imagePixelsAllowed(w, h) || (isPrinter(j) && !printerPageBitmapAllowed(j, w, h))) return;
    j.pageBitmapDc = CreateCompatibleDC(nullptr);
    if (!j.pageBitmapDc) return;
    j.pageBitmap = pageBitmapFor(j, w, h);
    if (j.pageBitmap) j.pageBitmapOld = SelectObject(j.pageBitmapDc, j.pageBitmap);
    // A half-made set is taken down whole, so after this function a set pageBitmapDc means that a
    // bitmap is selected in it. Other functions rely on testing that one field.
    if (!j.pageBitmap || !j.pageBitmapOld) releasePageBitmap(j);
}

} // namespace

// ---- the page bitmap ----

void clearPageBitmap(HDC dc, int32_t width, int32_t height) {
    if (!dc) return;
    HBRUSH brush = CreateSolidBrush(RGB(255, 255, 255));
    // Rectangle draws its border with the current pen, so without a white one the outermost dots
    // would take the colour of whatever pen was selected.
    HPEN pen = CreatePen(PS_SOLID, 0, RGB(255, 255, 255));
    if (brush && pen) {
        HGDIOBJ oldBrush = SelectObject(dc, brush);
        HGDIOBJ oldPen = SelectObject(dc, pen);
        Rectangle(dc, 0, 0, width, height);
        SelectObject(dc, oldBrush);
        SelectObject(dc, oldPen);
    }
    if (brush) DeleteObject(brush);
    if (pen) DeleteObject(pen);
}

// Opens a page and returns StartPage's result on printers, or -1 when the page could not be
// started. PDF jobs, jobs that keep no page bitmap and unknown handles get 1.
int32_t beginPageBitmap(int32_t handle) {
    JobContext *j = liveJob(handle);
    if (!j) return 1;
    if (isPrinter(*j) && j->directMode) {
        const int rc = StartPage(j->outputDc);
        return rc > 0 ? rc : -1;
    }
    if (!keepsPageBitmap(*j)) return 1;
    forgetCopies(*j);
    j->pageEnded = 0;
    j->drawOnBoth = 1;
    int32_t paperW = 0, paperH = 0;
    currentPaperTwips(handle, &paperW, &paperH);
    openPageBitmap(*j, paperW, paperH);
    int32_t result = 1;
    if (isPrinter(*j)) {
        const int rc = StartPage(j->outputDc);
        if (rc <= 0) {
            // The page never opens, so nothing would end it: free it now.
            releasePageBitmap(*j);
            return -1;
        }
        result = rc;
    }
    // Does nothing when no bitmap could be made. The page is open all the same, and on a printer
    // plain items then go to the output DC alone.
    clearPageBitmap(j->pageBitmapDc, j->pageBitmapWidth, j->pageBitmapHeight);
    return result;
}

// Returns EndPage's result on printers and 0 for PDF jobs and unknown handles; jobs that keep no
// page bitmap get 1.
int32_t endPageBitmap(int32_t handle, int32_t) {
    JobContext *j = liveJob(handle);
    if (!j) return 0;
    if (isPrinter(*j) && j->directMode) return EndPage(j->outputDc);
    if (!keepsPageBitmap(*j)) return 1;
    // The copies read the page bitmap and belong to the page that is still open, so they come
    // before both the release and EndPage.
    sendAllCopies(*j);
    releasePageBitmap(*j);
    forgetCopies(*j);
    int32_t result = 0;
    if (isPrinter(*j)) result = EndPage(j->outputDc);
    j->pageEnded = 1;
    return result;
}

// Gives up the page's picture: copies still waiting are dropped, not sent, and EndPage is not
// called. The bitmap itself is kept as the spare.
int32_t discardPageBitmap(int32_t handle) {
    JobContext *j = liveJob(handle);
    if (!j) return 1;
    if (!(isPrinter(*j) && j->directMode) && j->pageBitmapDc && j->pageBitmapOld) {
        forgetCopies(*j);
        releasePageBitmap(*j);
        j->pageEnded = 0;
    }
    return 1;
}

bool hasDevicePageBitmap(int32_t handle) {
    JobContext *j = liveJob(handle);
    return j && j->pageBitmapDc;
}

void deleteDevicePageBitmap(int32_t handle) {
    if (JobContext *j = liveJob(handle)) {
        sendAllCopies(*j);
        releasePageBitmap(*j);
        // Releasing has just turned the page bitmap into the spare, so the spare is freed last; in
        // the opposite order a bitmap would remain.
        freeSpareBitmap(*j);
    }
}

void devicePageBitmapSize(int32_t handle, int32_t paperWidth, int32_t paperHeight, int32_t *width,
                          int32_t *height) {
    *width = *height = 0;
    const JobContext *j = liveJob(handle);
    // For an unknown handle or a job that keeps no page bitmap the size stays 0 x 0. Nothing is
    // opened here; the answer is only computed.
    if (j && keepsPageBitmap(*j)) pageBitmapSize(*j, paperWidth, paperHeight, width, height);
}

void renewPrinterPageBitmap(int32_t handle, int32_t paperWidth, int32_t paperHeight) {
    JobContext *j = liveJob(handle);
    if (!j || !isPrinter(*j) || j->directMode || !j->pageBitmapDc) return;
    // Everything rasterised for the old paper is copied out first, because opening the new bitmap
    // takes the old one away. The count of copied pixels runs on, since no page is ended here.
    sendAllCopies(*j);
    openPageBitmap(*j, paperWidth, paperHeight);
    j->drawOnBoth = 1;
    clearPageBitmap(j->pageBitmapDc, j->pageBitmapWidth, j->pageBitmapHeight);
}

// ---- resolvers ----

void resolveDrawDc(int32_t handle, HDC named, HDC *primary, HDC *secondary) {
    const Pair p = drawPair(liveJob(handle), named);
    if (primary) *primary = p.primary;
    if (secondary) *secondary = p.secondary;
}

void resolveStateDc(int32_t handle, HDC named, HDC *primary, HDC *secondary) {
    const Pair p = statePair(liveJob(handle), named);
    if (primary) *primary = p.primary;
    if (secondary) *secondary = p.secondary;
}

void resolveSelectDc(int32_t handle, HDC named, HDC *primary, HDC *secondary) {
    const Pair p = selectPair(liveJob(handle), named);
    if (primary) *primary = p.primary;
    if (secondary) *secondary = p.secondary;
}

// ---- drawing state ----

int devSetROP2(int32_t handle, HDC dc, int mode) {
    return stateCall(handle, dc, 0, [&](HDC d) { return SetROP2(d, mode); });
}

// State goes to the writer and to the DCs alike, unlike shapes, so that whatever is later drawn on
// the page bitmap finds the same mode set.
int devSetBkMode(int32_t handle, HDC dc, int mode) {
    if (JobContext *j = liveJob(handle); j && mirrorsToPdf(*j))
        devicePdfCalls().setBackgroundMode(j->pdfDocument, mode);
    return stateCall(handle, dc, 0, [&](HDC d) { return SetBkMode(d, mode); });
}

COLORREF devSetBkColor(int32_t handle, HDC dc, COLORREF colour) {
    if (JobContext *j = liveJob(handle); j && mirrorsToPdf(*j))
        devicePdfCalls().setBackgroundColor(j->pdfDocument, colour);
    return stateCall(handle, dc, COLORREF{0}, [&](HDC d) { return SetBkColor(d, colour); });
}

COLORREF devSetTextColor(int32_t handle, HDC dc, COLORREF colour) {
    if (JobContext *j = liveJob(handle); j && mirrorsToPdf(*j))
        devicePdfCalls().setTextColor(j->pdfDocument, colour);
    return stateCall(handle, dc, COLORREF{0}, [&](HDC d) { return SetTextColor(d, colour); });
}

int devSetMapMode(int32_t handle, HDC dc, int mode) {
    return stateCall(handle, dc, 0, [&](HDC d) { return SetMapMode(d, mode); });
}

int devSetArcDirection(int32_t handle, HDC dc, int direction) {
    if (JobContext *j = liveJob(handle); j && mirrorsToPdf(*j))
        devicePdfCalls().setArcDirection(j->pdfDocument, direction);
    return stateCall(handle, dc, 0, [&](HDC d) { return SetArcDirection(d, direction); });
}

// Follows the draw pair, so during a printer's raster item only the page bitmap's DC changes. With
// two DCs the result is the secondary's former mode, whereas the state calls above return the
// primary's.
int devSetStretchBltMode(int32_t handle, HDC dc, int mode) {
    const Pair p = drawPair(liveJob(handle), dc);
    const int first = SetStretchBltMode(p.primary, mode);
    if (!p.secondary) return first;
    return SetStretchBltMode(p.secondary, mode);
}

// GDI clips with a copy of the region, so one handle serves both DCs and remains the caller's to
// delete.
void devSelectClipRgn(int32_t handle, HDC dc, HRGN region) {
    drawCall(drawPair(liveJob(handle), dc), [&](HDC d) { return SelectClipRgn(d, region); });
}

// A brush origin belongs to the DC the brush is used on: on a PDF job a work
// DC keeps its own, as for the drawing state.
void devSetBrushOrgEx(int32_t handle, HDC dc, int x, int y) {
    const JobContext *j = liveJob(handle);
    const Pair p = j && isPdf(*j) ? statePair(j, dc) : drawPair(j, dc);
    drawCall(p, [&](HDC d) { return SetBrushOrgEx(d, x, y, nullptr); });
}

// ---- lines, shapes and paths ----

BOOL devMoveToEx(int32_t handle, HDC dc, int x, int y) {
    JobContext *j = liveJob(handle);
    if (j && mirrorsToPdf(*j)) devicePdfCalls().moveTo(j->pdfDocument, x, y);
    return drawCall(drawPair(j, dc), [&](HDC d) { return MoveToEx(d, x, y, nullptr); });
}

// Lines differ from shapes on a PDF job: they are sent to the writer and also drawn on the page
// bitmap.
BOOL devLineTo(int32_t handle, HDC dc, int x, int y) {
    JobContext *j = liveJob(handle);
    if (j && mirrorsToPdf(*j)) devicePdfCalls().lineTo(j->pdfDocument, x, y);
    return drawCall(drawPair(j, dc), [&](HDC d) { return LineTo(d, x, y); });
}

BOOL devRectangle(int32_t handle, HDC dc, int l, int t, int r, int b) {
    return shapeCall(
        handle, dc, [&](const DevicePdfCalls &c, PdfDocument *doc) { c.rectangle(doc, l, t, r, b); },
        [&](HDC d) { return Rectangle(d, l, t, r, b); });
}

// Takes coordinates in hundredths. The writer gets them in full, while GDI gets whole units cut
// towards zero: 1250 becomes 12 and -50 becomes 0.
BOOL devRectangle100(int32_t handle, HDC dc, int l, int t, int r, int b) {
    return shapeCall(
        handle, dc, [&](const DevicePdfCalls &c, PdfDocument *doc) { c.rectangle100(doc, l, t, r, b); },
        [&](HDC d) { return Rectangle(d, l / 100, t / 100, r / 100, b / 100); });
}

BOOL devRectangle1000(int32_t handle, HDC dc, int l, int t, int r, int b) {
    return shapeCall(
        handle, dc, [&](const DevicePdfCalls &c, PdfDocument *doc) { c.rectangle1000(doc, l, t, r, b); },
        [&](HDC d) { return Rectangle(d, l / 1000, t / 1000, r / 1000, b / 1000); });
}

BOOL devEllipse(int32_t handle, HDC dc, int l, int t, int r, int b) {
    return shapeCall(
        handle, dc, [&](const DevicePdfCalls &c, PdfDocument *doc) { c.ellipse(doc, l, t, r, b); },
        [&](HDC d) { return Ellipse(d, l, t, r, b); });
}

// One writer call serves all four curved shapes, told apart by its first two numbers: 1, 0 for an
// arc, 1, 1 for ArcTo, 2, 0 for a pie and 3, 0 for a chord.
BOOL devArc(int32_t handle, HDC dc, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
    return shapeCall(
        handle, dc,
        [&](const DevicePdfCalls &c, PdfDocument *doc) { c.arc(doc, 1, 0, l, t, r, b, xs, ys, xe, ye); },
        [&](HDC d) { return Arc(d, l, t, r, b, xs, ys, xe, ye); });
}

BOOL devArcTo(int32_t handle, HDC dc, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
    return shapeCall(
        handle, dc,
        [&](const DevicePdfCalls &c, PdfDocument *doc) { c.arc(doc, 1, 1, l, t, r, b, xs, ys, xe, ye); },
        [&](HDC d) { return ArcTo(d, l, t, r, b, xs, ys, xe, ye); });
}

BOOL devPie(int32_t handle, HDC dc, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
    return shapeCall(
        handle, dc,
        [&](const DevicePdfCalls &c, PdfDocument *doc) { c.arc(doc, 2, 0, l, t, r, b, xs, ys, xe, ye); },
        [&](HDC d) { return Pie(d, l, t, r, b, xs, ys, xe, ye); });
}

BOOL devChord(int32_t handle, HDC dc, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
    return shapeCall(
        handle, dc,
        [&](const DevicePdfCalls &c, PdfDocument *doc) { c.arc(doc, 3, 0, l, t, r, b, xs, ys, xe, ye); },
        [&](HDC d) { return Chord(d, l, t, r, b, xs, ys, xe, ye); });
}

BOOL devPolygon(int32_t handle, HDC dc, const POINT *points, int count) {
    return pointsCall(handle, dc, points, count, &DevicePdfCalls::polygon,
                      [&](HDC d) { return Polygon(d, points, count); });
}

BOOL devPolyline(int32_t handle, HDC dc, const POINT *points, int count) {
    return pointsCall(handle, dc, points, count, &DevicePdfCalls::polyline,
                      [&](HDC d) { return Polyline(d, points, count); });
}

BOOL devPolyBezier(int32_t handle, HDC dc, const POINT *points, DWORD count) {
    return pointsCall(handle, dc, points, count, &DevicePdfCalls::polyBezier,
                      [&](HDC d) { return PolyBezier(d, points, count); });
}

BOOL devPolyBezierTo(int32_t handle, HDC dc, const POINT *points, DWORD count) {
    return pointsCall(handle, dc, points, count, &DevicePdfCalls::polyBezierTo,
                      [&](HDC d) { return PolyBezierTo(d, points, count); });
}

// Text is not sent to the writer from here; on a PDF job it lands on the page bitmap's DC alone.
BOOL devTextOutA(int32_t handle, HDC dc, int x, int y, const char *text, int length) {
    return drawCall(drawPair(liveJob(handle), dc), [&](HDC d) { return TextOutA(d, x, y, text, length); });
}

BOOL devTextOutW(int32_t handle, HDC dc, int x, int y, const char16_t *text, int length) {
    return drawCall(drawPair(liveJob(handle), dc), [&](HDC d) { return TextOutW(d, x, y, text, length); });
}

void devPlgBlt(int32_t handle, HDC dc, const POINT *points, HDC source, int sx, int sy, int width, int height,
               HBITMAP mask, int mx, int my) {
    drawCall(drawPair(liveJob(handle), dc),
             [&](HDC d) { return PlgBlt(d, points, source, sx, sy, width, height, mask, mx, my); });
}

BOOL devBeginPath(int32_t handle, HDC dc) {
    JobContext *j = liveJob(handle);
    if (j && mirrorsToPdf(*j)) devicePdfCalls().beginPath(j->pdfDocument);
    return drawCall(drawPair(j, dc), [&](HDC d) { return BeginPath(d); });
}

BOOL devEndPath(int32_t handle, HDC dc) {
    // The writer hears of a path when it begins and when it is filled, but not of its end.
    return drawCall(drawPair(liveJob(handle), dc), [&](HDC d) { return EndPath(d); });
}

BOOL devStrokeAndFillPath(int32_t handle, HDC dc) {
    JobContext *j = liveJob(handle);
    if (j && mirrorsToPdf(*j)) devicePdfCalls().fillPath(j->pdfDocument);
    return drawCall(drawPair(j, dc), [&](HDC d) { return StrokeAndFillPath(d); });
}

BOOL devPlayEnhMetaFile(int32_t handle, HDC dc, HENHMETAFILE emf, const RECT *rect) {
    return drawCall(drawPair(liveJob(handle), dc), [&](HDC d) { return PlayEnhMetaFile(d, emf, rect); });
}

int devStretchDIBits(int32_t handle, HDC dc, int x, int y, int width, int height, int sx, int sy,
                     int sourceWidth, int sourceHeight, const void *bits, const BITMAPINFO *info, UINT usage,
                     DWORD rop) {
    JobContext *j = liveJob(handle);
    if (j && mirrorsToPdf(*j) && info) {
        char name[32];
        // The counter is shared with captureRasterBoxToPdf and rises before use, so pictures from
        // both places get different names: after ::IMG4 comes ::IMG5.
        std::snprintf(name, sizeof name, "::IMG%d", ++j->imageNameCounter);
        const auto *header = reinterpret_cast<const pdf::DibInfoHeader *>(&info->bmiHeader);
        const auto *colours = reinterpret_cast<const pdf::DibColour *>(reinterpret_cast<const uint8_t *>(info) +
                                                                       sizeof(BITMAPINFOHEADER));
        devicePdfCalls().drawNamedImage(j->pdfDocument, name, x, y, width, height, header, colours, 0, bits,
                                        rop);
    }
    return drawCall(drawPair(j, dc), [&](HDC d) {
        return StretchDIBits(d, x, y, width, height, sx, sy, sourceWidth, sourceHeight, bits, info, usage, rop);
    });
}

// ---- selecting objects ----

void devReplaceObject(int32_t handle, HDC dc, HGDIOBJ object) {
    const Pair p = statePair(liveJob(handle), dc);
    HGDIOBJ oldPrimary = p.primary ? SelectObject(p.primary, object) : nullptr;
    HGDIOBJ oldSecondary = p.secondary ? SelectObject(p.secondary, object) : nullptr;
    // The former objects are deleted, so this call suits only objects the job owns. An object
    // selected again stays alive, and one that sat in both DCs is deleted once.
    if (oldPrimary && oldPrimary != object) DeleteObject(oldPrimary);
    if (oldSecondary && oldSecondary != object && oldSecondary != oldPrimary) DeleteObject(oldSecondary);
}

void devSelectBoth(int32_t handle, HDC dc, HGDIOBJ object) {
    const Pair p = statePair(liveJob(handle), dc);
    if (p.primary) SelectObject(p.primary, object);
    if (p.secondary) SelectObject(p.secondary, object);
}

HGDIOBJ devSelectObject(int32_t handle, HDC dc, HGDIOBJ object) {
    const Pair p = selectPair(liveJob(handle), dc);
    HGDIOBJ oldPrimary = SelectObject(p.primary, object);
    // With two DCs the caller gets only the secondary's former object; devSelectPair is the call
    // that reports both.
    if (!p.secondary) return oldPrimary;
    return SelectObject(p.secondary, object);
}

// The two old objects are meant for devRestorePair or devRestorePairDelete, which take them in the
// same order. A null one stands for a DC that did not exist or a selection that failed.
void devSelectPair(int32_t handle, HDC dc, HGDIOBJ object, HGDIOBJ *primaryOld, HGDIOBJ *secondaryOld) {
    const Pair p = statePair(liveJob(handle), dc);
    HGDIOBJ a = p.primary ? SelectObject(p.primary, object) : nullptr;
    HGDIOBJ b = p.secondary ? SelectObject(p.secondary, object) : nullptr;
    if (primaryOld) *primaryOld = a;
    if (secondaryOld) *secondaryOld = b;
}

void devRestorePair(int32_t handle, HDC dc, HGDIOBJ primaryOld, HGDIOBJ secondaryOld) {
    const Pair p = statePair(liveJob(handle), dc);
    if (p.primary) SelectObject(p.primary, primaryOld);
    // A page bitmap may have been opened since the select, which leaves a second DC with no saved
    // object; it is then left as it is.
    if (p.secondary && secondaryOld) SelectObject(p.secondary, secondaryOld);
}

void devRestorePairDelete(int32_t handle, HDC dc, HGDIOBJ primaryOld, HGDIOBJ secondaryOld) {
    const Pair p = statePair(liveJob(handle), dc);
    HGDIOBJ takenPrimary = p.primary ? SelectObject(p.primary, primaryOld) : nullptr;
    HGDIOBJ takenSecondary = (p.secondary && secondaryOld) ? SelectObject(p.secondary, secondaryOld) : nullptr;
    // Deleting waits until both DCs have let go, since the same object is usually selected in the
    // two, and the comparison below keeps it from being deleted twice.
    if (takenPrimary) DeleteObject(takenPrimary);
    if (takenSecondary && takenSecondary != takenPrimary) DeleteObject(takenSecondary);
}

// ---- blits ----

BOOL blitFromDrawDc(int32_t handle, HDC dest, int x, int y, int width, int height, HDC, int sx, int sy,
                    DWORD rop) {
    JobContext *j = liveJob(handle);
    if (!j) return FALSE;
    // The kind of job decides the source, and the caller's unnamed DC argument plays no part. The
    // destination is used exactly as given, without being resolved to a pair.
    HDC source = (isWindow(*j) || isPageImage(*j)) ? j->outputDc : j->pageBitmapDc;
    // Jobs without a page bitmap (direct mode, metafiles, recordings) read
    // the output DC instead; a device that cannot be read makes the blit fail.
    if (!source) source = j->outputDc;
    if (!source) return FALSE;
    return BitBlt(dest, x, y, width, height, source, sx, sy, rop);
}


// ---- accessors ----

HDC currentDrawDc(int32_t handle) {
    JobContext *j = liveJob(handle);
    if (!j) return nullptr;
    // Null on a printer or PDF job whose page bitmap is not open or could not be made, so callers
    // have to test the result.
    return keepsPageBitmap(*j) ? j->pageBitmapDc : j->outputDc;
}

HDC currentSecondDc(int32_t handle) {
    JobContext *j = liveJob(handle);
    if (!j) return nullptr;
    return keepsPageBitmap(*j) ? j->pageBitmapDc : j->referenceDc;
}

int32_t effectDpi(int32_t handle) {
    JobContext *j = liveJob(handle);
    if (!j) return 0;
    return isPrinter(*j) && !j->directMode ? PRINTER_EFFECT_DPI : j->outputDpi;
}

// At a job zoom of 400 effects are worked out at 150, while a PDF job keeps its 400.
int32_t effectZoom(int32_t handle) {
    JobContext *j = liveJob(handle);
    if (!j) return 0;
    return isPdf(*j) ? j->zoom : std::min(j->zoom, MAX_EFFECT_ZOOM);
}

int32_t hundredthTwipsPerDot(int32_t handle) {
    JobContext *j = liveJob(handle);
    if (!j) return 0;
    // An inch has 144,000 hundredths of a twip, so 600 dpi gives 240, or 2.4 twips a dot. A set
    // effectResolution takes precedence over the output's. With neither known the result is 0,
    // which callers must not divide by.
    if (j->effectResolution != 0) return 144000 / j->effectResolution;
    if (j->outputDpi != 0) return 144000 / j->outputDpi;
    return 0;
}

int32_t needsRasterFill(int32_t handle, int32_t fillCode) {
    JobContext *j = liveJob(handle);
    return j && isPrinter(*j) && fillCode > 100 ? 1 : 0;
}

int32_t usesUtf8Strings(int32_t handle, const void *) {
    JobContext *j = liveJob(handle);
    return j && j->stringMode == 2 ? 1 : 0;
}

bool drawSurfaceSize(int32_t handle, HDC dc, int32_t *width, int32_t *height) {
    const JobContext *j = liveJob(handle);
    if (!j || !dc) return false;
    if (dc == j->pageBitmapDc) {
        *width = j->pageBitmapWidth;
        *height = j->pageBitmapHeight;
        return true;
    }
    // The output DC has a known size only when a bitmap was selected into it, which a kept
    // outputBitmapOld shows. In all other cases the result is false and the two sizes are left
    // untouched.
    if (dc == j->outputDc && j->outputBitmapOld) {
        *width = j->outputBitmapWidth;
        *height = j->outputBitmapHeight;
        return true;
    }
    return false;
}

// ---- raster items ----

void beginRasterItem(int32_t handle, int32_t kind, int32_t fillCode, int32_t closedFlag,
                     const uint8_t *effects) {
    JobContext *j = liveJob(handle);
    if (!j || !keepsPageBitmap(*j)) return;
    const bool v2 = kind >= 14 && kind <= 20;
    // Decides whether the item is built on the page bitmap alone or drawn on both DCs. These two
    // kinds are raster in any case; others become so through an effect that is switched on or a
    // fill code above 100.
    bool raster = kind == RASTER_ITEM_MASKED_IMAGE || kind == RASTER_ITEM_CHART;
    if (effects) {
        if ((kind == 19 || kind == 20) && effects[form::FX_DECO_SHAPE] != 0) raster = true;
        // A bevel needs both a kind and a depth: with depth 0 it does not make the item raster.
        if ((kind == 15 || kind == 16 || kind == 19 || kind == 20) && effects[form::FX_BEVEL_KIND] != 0 &&
            readU16(effects + form::FX_BEVEL_DEPTH) != 0)
            raster = true;
        if (v2 && effects[form::FX_FRAME_ON] != 0 && effects[form::FX_FRAME_KIND] != 0) raster = true;
        if (v2 && effects[form::FX_SHADOW_ON] != 0 && effects[form::FX_SHADOW_KIND] != 0) raster = true;
    }
    if ((kind == 15 || kind == 16 || kind == 17 || kind == 19 || kind == 20) && fillCode > 100) raster = true;
    // For kind 18 the fill code counts only together with closedFlag 1.
    if (kind == 18 && closedFlag == 1 && fillCode > 100) raster = true;
    j->rasterBox = RASTER_BOX_EMPTY;
    j->drawOnBoth = raster ? 0 : 1;
    // A plain item reaches the printer at once, so the copy of a raster item drawn before it must
    // get there first or it would later cover the plain one. Before another raster item the copy
    // may go on waiting, as the two might merge.
    if (!raster) sendWaitingCopy(*j);
    // A page too large for a page bitmap has none to rasterise on: the item
    // is left out, and the drawing call says so.
    if (raster && !j->pageBitmapDc) noteEffectLeftOut(handle);
}

void beginPlainItem(int32_t handle) {
    JobContext *j = liveJob(handle);
    if (!j) return;
    j->drawOnBoth = 1;
    if (isPrinter(*j) && !j->directMode) sendWaitingCopy(*j);
}

void growRasterBox(int32_t handle, int32_t x, int32_t y, int32_t width, int32_t height, int32_t margin) {
    JobContext *j = liveJob(handle);
    if (!j || !keepsPageBitmap(*j)) return;
    RasterBox &b = j->rasterBox;
    // 64 bits: the empty box's edges and caller values must not wrap.
    const long long right = std::max<long long>(static_cast<long long>(b.left) + b.width,
                                                static_cast<long long>(x) + width + margin);
    const long long bottom = std::max<long long>(static_cast<long long>(b.top) + b.height,
                                                 static_cast<long long>(y) + height + margin);
    const long long left = std::min<long long>(b.left, static_cast<long long>(x) - margin);
    const long long top = std::min<long long>(b.top, static_cast<long long>(y) - margin);
    auto fit = [](long long v) { return static_cast<int32_t>(std::clamp<long long>(v, INT32_MIN, INT32_MAX)); };
    // All four edges were taken from the old box before it is changed here. A box at 100,100 of 50
    // x 20, grown by an item at 140,90 of 50 x 20 with margin 5, gets left 100, top 85, right 195
    // and bottom 120, so it is 95 x 35.
    b.left = fit(left);
    b.top = fit(top);
    b.width = fit(right - left);
    b.height = fit(bottom - top);
}

void endRasterItem(int32_t handle) {
    JobContext *j = liveJob(handle);
    if (!j) return;
    if (j->pdfCaptureActive == 1) {
        captureRasterBoxToPdf(handle);
        return;
    }
    const RasterBox &b = j->rasterBox;
    // A drawOnBoth of 0 marks a raster item; plain items are on the printer already. A box still
    // at its empty size means that nothing was drawn, so there is nothing to copy.
    if (isPrinter(*j) && !j->directMode && j->pageBitmapDc && j->drawOnBoth == 0 &&
        b.width != RASTER_BOX_EMPTY.width && b.height != RASTER_BOX_EMPTY.height)
        queuePrinterCopy(handle, *j, onPageBitmap(*j, b.left, b.top, b.width, b.height));
}

void captureRasterBoxToPdf(int32_t handle) {
    JobContext *j = liveJob(handle);
    if (!j) return;
    // The part of the page bitmap under the box is copied to a work bitmap, read back as a 24-bit
    // picture and given to the writer under a name of its own. Any failure on the way leaves the
    // item without a picture and is not reported.
    const RasterBox box = j->rasterBox;
    if (box.width == RASTER_BOX_EMPTY.width || box.height == RASTER_BOX_EMPTY.height) return;
    // The picture of the item counts as effect work of the drawing call.
    if (!spendEffectWork(handle, int64_t{box.width} * box.height * EFFECT_WORK_PER_PIXEL)) return;
    HBITMAP bitmap = nullptr;
    HGDIOBJ initial = nullptr;
    HDC work = createWorkDc(handle, box.width, box.height, &bitmap, &initial);
    if (!work) return;
    blitFromDrawDc(handle, work, 0, 0, box.width, box.height, nullptr, box.left, box.top, SRCCOPY);
    // GetDIBits requires that the bitmap is not selected in a DC, so it is taken out before its
    // pixels are read.
    SelectObject(work, initial);
    const int32_t bytes = dibSize24(box.width, box.height);
    std::vector<uint8_t> buffer;
    bool ok = bytes > 0;
    if (ok) {
        try {
            // The buffer holds the header and then the rows. A failed allocation is caught here
            // because the bitmap and the DC still have to be freed below.
            buffer.assign(static_cast<size_t>(bytes), 0);
        } catch (const std::bad_alloc &) {
            ok = false;
        }
    }
    if (ok) {
        auto *info = reinterpret_cast<BITMAPINFO *>(buffer.data());
        BITMAPINFOHEADER &h = info->bmiHeader;
        // The negative height asks for the rows from top to bottom; a positive one would give them
        // bottom row first.
        h = dibInfoHeader(box.width, -box.height, 24, static_cast<DWORD>(bytes));
        ok = GetDIBits(work, bitmap, 0, static_cast<UINT>(box.height), buffer.data() + sizeof(BITMAPINFOHEADER),
                       info, DIB_RGB_COLORS) > 0;
        // GetDIBits sets the image size to the rows alone; the picture
        // handed on keeps the size with its header.
        h.biSizeImage = static_cast<DWORD>(bytes);
    }
    DeleteObject(bitmap);
    DeleteDC(work);
    if (!ok) return;
    char name[32];
    std::snprintf(name, sizeof name, "::IMG%d", ++j->imageNameCounter);
    devicePdfCalls().drawNamedImage(j->pdfDocument, name, box.left, box.top, box.width, box.height,
                                    reinterpret_cast<const pdf::DibInfoHeader *>(buffer.data()), nullptr, 0,
                                    buffer.data() + sizeof(BITMAPINFOHEADER), SRCPAINT);
}

void capturePdfPicture(int32_t handle, int32_t x, int32_t y, int32_t width, int32_t height, int32_t margin) {
    JobContext *j = liveJob(handle);
    if (!j || !isPdf(*j)) return;
    j->rasterBox = RASTER_BOX_EMPTY;
    // The flag makes endRasterItem hand the box to captureRasterBoxToPdf. It must be cleared again
    // afterwards, or later shapes would go to the bitmap and miss the writer. The box is emptied
    // before and after, so only this picture's area is taken.
    j->pdfCaptureActive = 1;
    growRasterBox(handle, x, y, width, height, margin);
    endRasterItem(handle);
    j->pdfCaptureActive = 0;
    j->rasterBox = RASTER_BOX_EMPTY;
}

// ---- work surfaces ----

namespace {

// A memory DC compatible with base holding a fresh bitmap: monochrome (made
// compatible with the new memory DC itself) or in base's format.
HDC surfaceDc(HDC base, bool monochrome, int32_t width, int32_t height, HBITMAP *bitmap,
              HGDIOBJ *initialObject) {
    if (!base) return nullptr;
    HDC dc = CreateCompatibleDC(base);
    if (!dc) return nullptr;
    // A new memory DC starts with a monochrome bitmap of one pixel, so a bitmap compatible with it
    // is monochrome too.
    HBITMAP bmp = CreateCompatibleBitmap(monochrome ? dc : base, width, height);
    if (!bmp) {
        DeleteDC(dc);
        return nullptr;
    }
    // The DC and the bitmap both pass to the caller, who selects the initial object back and then
    // deletes the two, as captureRasterBoxToPdf does.
    HGDIOBJ initial = SelectObject(dc, bmp);
    if (bitmap) *bitmap = bmp;
    if (initialObject) *initialObject = initial;
    return dc;
}

// The window DC the job keeps, when it is a device context the platform
// still knows; a stale or made-up one counts as none.
bool hasLiveWindowDc(const JobContext &j) {
    return j.windowDc && GetObjectType(reinterpret_cast<HGDIOBJ>(j.windowDc)) != 0;
}

} // namespace

HDC createMaskDc(int32_t handle, int32_t width, int32_t height, HBITMAP *bitmap, HGDIOBJ *initialObject) {
    JobContext *j = liveJob(handle);
    if (!j || !workSizeOk(width, height)) return nullptr;
    HDC base = hasLiveWindowDc(*j) ? j->windowDc : j->outputDc;
    return surfaceDc(base, true, width, height, bitmap, initialObject);
}

HDC createWorkDc(int32_t handle, int32_t width, int32_t height, HBITMAP *bitmap, HGDIOBJ *initialObject) {
    JobContext *j = liveJob(handle);
    if (!j || !workSizeOk(width, height)) return nullptr;
    // Recordings and PDF jobs take the output's pixel format even when a live window DC is at
    // hand. createMaskDc needs no such choice, as a mask is monochrome whatever its base.
    const bool useOutput = isRecording(*j) || isPdf(*j) || !hasLiveWindowDc(*j);
    HDC base = useOutput ? j->outputDc : j->windowDc;
    return surfaceDc(base, false, width, height, bitmap, initialObject);
}

void fillDcWhite(HDC dc, int32_t width, int32_t height) {
    // FillRect leaves out the right and bottom edges, so one is added to each side, in 64 bits to
    // keep the largest int from wrapping.
    RECT r{0, 0, static_cast<LONG>(std::min<long long>(width + 1LL, INT32_MAX)),
           static_cast<LONG>(std::min<long long>(height + 1LL, INT32_MAX))};
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
}

int32_t dibSize24(int32_t width, int32_t height) {
    if (width < 0 || height < 0) return -1;
    // Each row of 3-byte pixels is rounded up to a multiple of 4, and 40 bytes are added for the
    // header: 5 x 2 pixels take 2 x 16 + 40 = 72. Negative sides and sizes beyond the int range
    // give -1.
    const long long size = static_cast<long long>(height) * ((static_cast<long long>(width) * 3 + 3) / 4 * 4) +
                           40;
    return size > INT32_MAX ? -1 : static_cast<int32_t>(size);
}
