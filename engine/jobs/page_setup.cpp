#include "jobs/page_setup.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>

#include "core/image_limits.h"
#include "core/job_devices.h"
#include "core/job_table.h"
#include "core/page_geometry.h"
#include "core/result_codes.h"
#include "core/units.h"
#include "draw/device_layer.h"
#include "platform/win.h"

int32_t printerOriginOffset(int32_t offset, int32_t margin, int32_t printerOffset, int32_t offsetRule,
                            int32_t zoom) {
    if (offsetRule >= 10) {
        const int64_t wanted = static_cast<int64_t>(offset) + margin;
        return wanted >= printerOffset ? saturateToInt32(-(wanted - printerOffset)) : 0;
    }
    const int64_t m = static_cast<int64_t>(margin) * zoom / 100;
    return saturateToInt32(-(static_cast<int64_t>(offset) + (printerOffset < m ? m - printerOffset : 0)));
}

int32_t setPrintableOffset(int32_t handle, int32_t offsetX, int32_t offsetY) {
    JobContext *job = liveJob(handle);
    if (!job) return ERR_BAD_HANDLE;
    int32_t mx = 0, my = 0;
    currentMarginTwips(handle, &mx, &my);
    const int32_t ox = hundredthMmToTwips(offsetX);
    const int32_t oy = hundredthMmToTwips(offsetY);
    if (isPageImage(*job)) {
        // Before a form set its zoom the page is not scaled.
        const int64_t num = job->formZoom ? job->zoom : 1;
        const int64_t den = job->formZoom ? job->formZoom : 1;
        job->originOffsetX = saturateToInt32(-((static_cast<int64_t>(ox) + mx) * num / den));
        job->originOffsetY = saturateToInt32(-((static_cast<int64_t>(oy) + my) * num / den));
    } else {
        int32_t px = 0, py = 0;
        if (job->outputDc) {
            const int dpiX = win::GetDeviceCaps(job->outputDc, win::LOGPIXELSX);
            const int dpiY = win::GetDeviceCaps(job->outputDc, win::LOGPIXELSY);
            if (dpiX > 0) px = win::GetDeviceCaps(job->outputDc, win::PHYSICALOFFSETX) * 1440 / dpiX;
            if (dpiY > 0) py = win::GetDeviceCaps(job->outputDc, win::PHYSICALOFFSETY) * 1440 / dpiY;
        }
        job->originOffsetX = printerOriginOffset(ox, mx, px, job->offsetRule, job->zoom);
        job->originOffsetY = printerOriginOffset(oy, my, py, job->offsetRule, job->zoom);
    }
    refreshTextContext(handle);
    return 0;
}

namespace {

// One side of an image page in dots: the form's paper (twips), else the
// size given to kbCreate (0.01 mm, above 0); on BMP jobs a size given to
// kbCreate replaces the form's.
int32_t imagePageSide(const JobContext &job, int32_t paper, int dpi, int32_t created) {
    const bool fromCreate = created > 0 && (isBmp(job) || paper == 0);
    const int64_t dots = fromCreate ? mm100ToDevice(created, job.outputDpi)
                                    : static_cast<int64_t>(paper) * dpi / 1440;
    return saturateToInt32(dots * job.zoom / 100);
}

// 0.01 mm to points, to the nearest.
int64_t hundredthMmToPoints(int32_t v) { return (static_cast<int64_t>(v) * 72 + 1270) / 2540; }

} // namespace

void imagePageSize(int32_t handle, int32_t paperWidth, int32_t paperHeight, int32_t *width, int32_t *height) {
    *width = 0;
    *height = 0;
    JobContext *job = liveJob(handle);
    if (!job) return;
    const int dpiX = job->outputDc ? win::GetDeviceCaps(job->outputDc, win::LOGPIXELSX) : 0;
    const int dpiY = job->outputDc ? win::GetDeviceCaps(job->outputDc, win::LOGPIXELSY) : 0;
    *width = imagePageSide(*job, paperWidth, dpiX, job->createPageWidth);
    *height = imagePageSide(*job, paperHeight, dpiY, job->createPageHeight);
}

PixelDensity imagePageDensity(int32_t handle) {
    JobContext *job = liveJob(handle);
    if (!job) return {};
    // While the page bitmap stands in for the output, the output is the
    // device the page was laid out on.
    win::HDC device = job->outputBitmapOld ? job->savedOutputDc : job->outputDc;
    if (!device || job->zoom <= 0) return {};
    const double scale = job->zoom / 100.0;
    return {win::GetDeviceCaps(device, win::LOGPIXELSX) * scale,
            win::GetDeviceCaps(device, win::LOGPIXELSY) * scale};
}

bool createPagePoints(const JobContext &job, int32_t *width, int32_t *height) {
    *width = job.createPageWidth > 0 ? static_cast<int32_t>(hundredthMmToPoints(job.createPageWidth)) : 0;
    *height = job.createPageHeight > 0 ? static_cast<int32_t>(hundredthMmToPoints(job.createPageHeight)) : 0;
    auto usable = [](int64_t created, int32_t points) {
        return created <= 0 || (points >= PDF_MIN_PAGE_POINTS && points <= PDF_MAX_PAGE_POINTS);
    };
    return usable(job.createPageWidth, *width) && usable(job.createPageHeight, *height);
}

bool pdfPageSizeUsable(int32_t handle) {
    const JobContext *job = liveJob(handle);
    if (!job) return false;
    int32_t paperW = 0, paperH = 0;
    currentPaperTwips(handle, &paperW, &paperH);
    if (paperW > 0 && paperH > 0) return true;
    int32_t w = 0, h = 0;
    return createPagePoints(*job, &w, &h);
}

bool pagePixelsAllowed(int32_t handle) {
    JobContext *job = liveJob(handle);
    if (!job) return false;
    int32_t paperW = 0, paperH = 0, w = 0, h = 0;
    currentPaperTwips(handle, &paperW, &paperH);
    if (isPageImage(*job)) imagePageSize(handle, paperW, paperH, &w, &h);
    else devicePageBitmapSize(handle, paperW, paperH, &w, &h);
    // Sizes of 0 or less are refused when the page opens, not here.
    return imagePixelsAllowed(std::max(w, 0), std::max(h, 0));
}

namespace {

// A page bitmap put away when its page ends, for the job's next page of the
// same size on the same output DC.
struct SpareBitmap {
    win::HBITMAP bitmap = nullptr;
    win::HDC outputDc = nullptr;
    int32_t width = 0;
    int32_t height = 0;
};

std::unordered_map<const JobContext *, SpareBitmap> &spareBitmaps() {
    static std::unordered_map<const JobContext *, SpareBitmap> spares;
    return spares;
}

void freeSpareBitmap(const JobContext *job) {
    auto &spares = spareBitmaps();
    auto it = spares.find(job);
    if (it == spares.end()) return;
    win::DeleteObject(it->second.bitmap);
    spares.erase(it);
}

// The spare bitmap when it fits a page of width x height that is whitened
// whole as it opens; any other spare is freed.
win::HBITMAP takeSpareBitmap(const JobContext &job, int32_t width, int32_t height) {
    auto &spares = spareBitmaps();
    auto it = spares.find(&job);
    if (it == spares.end()) return nullptr;
    const SpareBitmap spare = it->second;
    spares.erase(it);
    if (spare.outputDc == job.outputDc && spare.width == width && spare.height == height &&
        job.outputBitmapWidth == width && job.outputBitmapHeight == height)
        return spare.bitmap;
    win::DeleteObject(spare.bitmap);
    return nullptr;
}

// Deselects the page bitmap and gives the job its own output DC back; the
// bitmap is the caller's.
win::HBITMAP releasePageDc(JobContext &job, int32_t handle) {
    win::HBITMAP bitmap = nullptr;
    if (job.outputBitmapOld) {
        win::HDC memory = job.outputDc;
        win::SelectObject(memory, job.outputBitmapOld);
        bitmap = job.outputBitmap;
        win::DeleteDC(memory);
        job.outputDc = job.savedOutputDc;
        refreshTextContext(handle);
    }
    job.savedOutputDc = nullptr;
    job.outputBitmapOld = nullptr;
    job.outputBitmap = nullptr;
    return bitmap;
}

} // namespace

int32_t createPageBitmap(int32_t handle, int32_t width, int32_t height) {
    JobContext *job = liveJob(handle);
    if (!job) return ERR_BAD_HANDLE;
    if (width <= 0 || height <= 0 || !imagePixelsAllowed(width, height)) return ERR_BAD_ARGUMENT;
    // A bitmap already standing in for the output DC is let go first, so the
    // real output DC is never lost behind two memory DCs.
    if (job->outputBitmapOld) deletePageBitmap(handle);
    win::HDC memory = win::CreateCompatibleDC(job->outputDc);
    win::HBITMAP bitmap = memory ? takeSpareBitmap(*job, width, height) : nullptr;
    if (memory && !bitmap) bitmap = win::CreateCompatibleBitmap(job->outputDc, width, height);
    // A size the platform refuses is a bad argument; else memory is missing.
    if (!bitmap) {
        const bool noMemory = !memory || win::GetLastError() == win::ERROR_NOT_ENOUGH_MEMORY;
        if (memory) win::DeleteDC(memory);
        return noMemory ? ERR_OUT_OF_MEMORY : ERR_BAD_ARGUMENT;
    }
    job->outputBitmap = bitmap;
    job->outputBitmapOld = reinterpret_cast<win::HBITMAP>(win::SelectObject(memory, bitmap));
    job->savedOutputDc = job->outputDc;
    job->outputDc = memory;
    fillPageWhite(handle);
    refreshTextContext(handle);
    return 0;
}

int32_t deletePageBitmap(int32_t handle) {
    JobContext *job = liveJob(handle);
    if (!job) return ERR_BAD_HANDLE;
    if (win::HBITMAP bitmap = releasePageDc(*job, handle)) win::DeleteObject(bitmap);
    freeSpareBitmap(job);
    return 0;
}

int32_t putAwayPageBitmap(int32_t handle) {
    JobContext *job = liveJob(handle);
    if (!job) return ERR_BAD_HANDLE;
    freeSpareBitmap(job);
    win::HBITMAP bitmap = releasePageDc(*job, handle);
    if (!bitmap) return 0;
    // The bitmap's own size, asked of it as it is held.
    win::BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(win::BITMAPINFOHEADER);
    if (win::GetDIBits(job->outputDc, bitmap, 0, 0, nullptr, &info, win::DIB_RGB_COLORS) <= 0) {
        win::DeleteObject(bitmap);
        return 0;
    }
    spareBitmaps()[job] = SpareBitmap{bitmap, job->outputDc, info.bmiHeader.biWidth, info.bmiHeader.biHeight};
    return 0;
}
