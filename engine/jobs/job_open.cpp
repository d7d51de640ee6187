/*
 * Opens and closes jobs. Opening gathers a window DC and a printer DC in an OpenDevices, hands
 * what it obtained to a new JobContext registered under a handle, then settles output DC,
 * reference DC and resolutions by device kind and prepares the output. Until the record exists a
 * failure gives the devices back through OpenDevices::release; afterwards releaseJob does it, and
 * closing ends in the same function. A failed open returns OPEN_FAILED and leaves its reason as
 * the open error. Closing finishes and writes a PDF or recording first, because both still need
 * the record.
 */
#include "jobs/job_open.h"

#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "core/bounded_text.h"
#include "core/command_recorder.h"
#include "core/export_guard.h"
#include "core/job_devices.h"
#include "core/job_table.h"
#include "core/output_file.h"
#include "core/result_codes.h"
#include "core/units.h"
#include "draw/device_layer.h"
#include "draw/pattern_bitmaps.h"
#include "jobs/capture_file.h"
#include "jobs/document_lifecycle.h"
#include "jobs/form_sections.h"
#include "jobs/metafile_collection.h"
#include "jobs/page_images.h"
#include "jobs/page_setup.h"
#include "jobs/recording_handover.h"
#include "kbrapi101.h"
#include "pdf/pdf_facade.h"
#include "platform/win.h"

namespace {

constexpr const char *WINDOWS_KEY = "Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows";
// A4 is 210 by 297 mm; at 72 points to the inch that is 595.3 by 841.9, rounded to whole points.
constexpr int32_t A4_WIDTH_POINTS = 595;
constexpr int32_t A4_HEIGHT_POINTS = 842;

// What the open obtained before the record exists; given back on failure.
struct OpenDevices {
    win::HWND window = nullptr;
    win::HDC windowDc = nullptr;
    win::HDC printerDc = nullptr;
    // Set only for a DC obtained here. A DC passed in by the caller stays the caller's and is not
    // released.
    bool ownsWindowDc = false;
    bool ownsPrinterDc = false;

    // A DC from GetDC goes back with ReleaseDC and one from CreateDCA with DeleteDC, so the two
    // need separate flags. Clearing the flags makes a second call do nothing.
    void release() {
        if (ownsWindowDc) win::ReleaseDC(window, windowDc);
        if (ownsPrinterDc) win::DeleteDC(printerDc);
        ownsWindowDc = ownsPrinterDc = false;
    }
};

// The reason travels through the open error, so every failing open can return the same value.
int32_t openFailed(int32_t code) {
    setOpenError(code);
    return OPEN_FAILED;
}

// (KBHDC)-1 (also as a 32-bit caller's) is "no window DC" on every printer kind.
bool isMinusOne(win::HDC dc) { return (reinterpret_cast<uintptr_t>(dc) & 0xFFFFFFFFu) == 0xFFFFFFFFu; }

// A window DC from the window; -102 when none is had.
int32_t obtainWindowDc(OpenDevices &d) {
    // With a null window GetDC returns the DC of the whole screen, so a printer job without a
    // window can still get one.
    d.windowDc = win::GetDC(d.window);
    if (!d.windowDc) return OPEN_ERR_WINDOW_DC;
    d.ownsWindowDc = true;
    return 0;
}

// The default printer's DC; -103 without a default printer, -104 when its DC
// cannot be made.
int32_t obtainDefaultPrinter(OpenDevices &d, bool registryToo) {
    char name[PRINTER_NAME_SIZE] = {};
    // Without registryToo only the profile entry is asked, so the same machine can give -103 for
    // one kind and a printer for another.
    if (!defaultPrinterName(name, sizeof name, registryToo)) return OPEN_ERR_NO_DEFAULT_PRINTER;
    d.printerDc = win::CreateDCA("WINSPOOL", name, nullptr, nullptr);
    if (!d.printerDc) return OPEN_ERR_PRINTER_DC;
    d.ownsPrinterDc = true;
    return 0;
}

// Window and printer of a kbCreate by stored kind; 0 or an open error.
int32_t settleCreateDevices(int32_t apiKind, OpenDevices &d) {
    // createJob passes the kind as kbCreate received it, so captured printers and kept recordings
    // have cases of their own here. On an error `d` may already own a window DC, and the caller
    // must release it.
    switch (apiKind) {
    case DEVICE_WINDOW:
    case DEVICE_COLLECTION:
        if (!d.window && !d.windowDc) return OPEN_ERR_NO_WINDOW;
        // The caller gave a DC but no window: the desktop window fills the gap, and the DC stays
        // the caller's.
        if (d.windowDc && !d.window) d.window = win::GetDesktopWindow();
        if (!d.windowDc) {
            if (int32_t rc = obtainWindowDc(d)) return rc;
        }
        if (!d.printerDc) return obtainDefaultPrinter(d, true);
        return 0;
    case DEVICE_PRINTER:
        if (isMinusOne(d.windowDc)) {
            d.window = win::GetDesktopWindow();
            d.windowDc = nullptr;
        } else if (!d.windowDc) {
            obtainWindowDc(d); // a window DC is a convenience here, not a need
        }
        return 0;
    case DEVICE_PRINTER_CAPTURE:
        if (isMinusOne(d.windowDc)) d.windowDc = nullptr;
        return 0;
    case DEVICE_RECORDING_KEPT:
    case DEVICE_RECORDING:
        // The result is dropped on purpose: a recording can do without a printer, and
        // setCreateResolutions then assumes 300 dpi.
        if (!d.printerDc) obtainDefaultPrinter(d, false);
        return 0;
    case DEVICE_BMP:
    case DEVICE_JPEG:
    case DEVICE_TIFF:
    case DEVICE_PNG:
        // A failure is not reported here; setCreateResolutions checks the resolutions of whatever
        // DCs there are and refuses the open.
        if (!d.windowDc && !d.printerDc) obtainDefaultPrinter(d, false);
        return 0;
    case DEVICE_PDF:
        // A PDF job needs one DC to measure by. A window supplies its own, a window DC alone is
        // paired with the desktop window, and with nothing passed the default printer is used. A
        // printer DC without window or window DC is refused.
        if (d.window) {
            if (!d.windowDc) return obtainWindowDc(d);
        } else if (d.windowDc) {
            d.window = win::GetDesktopWindow();
        } else {
            if (d.printerDc) return OPEN_ERR_NO_WINDOW;
            return obtainDefaultPrinter(d, true);
        }
        return 0;
    default: return OPEN_ERR_KIND;
    }
}

// Printers may report no resolution for a moment after their DC is made.
// Without a form a PDF page is the size given to kbCreate; a side not
// given is the side of an A4 page. A size no PDF page can have is left to
// kbStartDoc to refuse.
void setPdfPageFromCreate(JobContext &job) {
    int32_t w = 0, h = 0;
    if (!createPagePoints(job, &w, &h) || (w == 0 && h == 0)) return;
    if (w == 0) w = A4_WIDTH_POINTS;
    if (h == 0) h = A4_HEIGHT_POINTS;
    // The two zeros are the left and top margins; the area is the whole page. With only a width of
    // 300 points given, the page becomes 300 by 842.
    pdfSetPageGeometry(job.pdfDocument, w, h, 0, 0, w, h);
}

// Asks once, then up to 40 times more at half-second intervals, so an open can block for about 20
// seconds. The result may still be below 1, and the caller has to check it.
int32_t settledResolution(win::HDC dc) {
    int32_t dpi = deviceResolution(dc);
    for (int i = 0; dpi < 1 && i < 40; ++i) {
        win::Sleep(500);
        dpi = deviceResolution(dc);
    }
    return dpi;
}

// Whole division: 600 dpi gives 240 and 96 dpi gives 1500. A resolution of 0, as in a printer job
// opened without a DC, gives 0 instead of a division by zero.
void setUnitsPerDot(JobContext &job) {
    job.outputUnitsPerDot = job.outputDpi > 0 ? 144000 / job.outputDpi : 0;
    job.referenceUnitsPerDot = job.referenceDpi > 0 ? 144000 / job.referenceDpi : 0;
}

// Output DC, reference DC, resolutions and zoom by kind; 0 or an open error.
int32_t setCreateResolutions(int32_t apiKind, JobContext &job, const OpenDevices &d) {
    switch (apiKind) {
    case DEVICE_WINDOW:
    case DEVICE_COLLECTION:
        // Drawing goes to the window, while the printer is the reference the layout is measured
        // by. In every case of this switch dotDpi follows the reference resolution.
        job.outputDc = d.windowDc;
        job.referenceDc = d.printerDc;
        job.outputDpi = deviceResolution(job.outputDc);
        if (job.outputDpi < 1) return OPEN_ERR_OUTPUT_RESOLUTION;
        job.referenceDpi = job.dotDpi = deviceResolution(job.referenceDc);
        if (job.referenceDpi < 1) return OPEN_ERR_DEVICE;
        job.zoom = 100;
        break;
    case DEVICE_PRINTER:
    case DEVICE_PRINTER_CAPTURE:
        job.outputDc = d.printerDc;
        // settleCreateDevices does not demand a DC for printer kinds. Without one the resolutions
        // keep the zeros of the new record and the open still succeeds.
        if (job.outputDc) {
            const int32_t dpi = settledResolution(job.outputDc);
            if (dpi < 1) return OPEN_ERR_DEVICE;
            job.outputDpi = job.referenceDpi = job.dotDpi = dpi;
        }
        break;
    case DEVICE_RECORDING_KEPT:
    case DEVICE_RECORDING: {
        // Recordings draw nothing; a printer only lends its resolution.
        job.outputDc = d.printerDc;
        const int32_t dpi = job.outputDc ? deviceResolution(job.outputDc) : 0;
        job.outputDpi = job.referenceDpi = job.dotDpi = dpi > 0 ? dpi : 300;
        job.zoom = 100;
        break;
    }
    case DEVICE_BMP:
    case DEVICE_JPEG:
    case DEVICE_TIFF:
    case DEVICE_PNG:
        // The window DC is preferred for output; the reference is the printer DC in either case.
        job.outputDc = d.windowDc ? d.windowDc : d.printerDc;
        job.referenceDc = d.printerDc;
        job.outputDpi = deviceResolution(job.outputDc);
        if (job.outputDpi < 1) return OPEN_ERR_OUTPUT_RESOLUTION;
        job.referenceDpi = job.dotDpi = deviceResolution(job.referenceDc);
        if (job.referenceDpi < 1) return OPEN_ERR_DEVICE;
        // On a window the form decides the zoom; on a printer the page is
        // drawn at 96 dpi.
        job.zoom = d.windowDc ? -1 : 9600 / job.referenceDpi;
        break;
    case DEVICE_PDF:
        job.outputDc = d.printerDc ? d.printerDc : d.windowDc;
        job.outputDpi = job.referenceDpi = job.dotDpi = deviceResolution(job.outputDc);
        if (job.outputDpi < 1) return OPEN_ERR_OUTPUT_RESOLUTION;
        // One device unit is then one PDF unit (1/144 inch).
        job.zoom = 14400 / job.outputDpi;
        // The document belongs to the record from here on: if a later step fails, releaseJob
        // destroys it.
        createPdfDocument(&job.pdfDocument);
        if (!job.pdfDocument) return OPEN_ERR_MEMORY;
        pdfSetResolution(job.pdfDocument, job.outputDpi);
        setPdfPageFromCreate(job);
        break;
    default: return OPEN_ERR_KIND;
    }
    setUnitsPerDot(job);
    return 0;
}

// Everything the record holds, given back; then the record and its slot.
void releaseJob(int32_t handle, JobContext *job) {
    // The helpers called with the handle find the record through the job table, so unregistering
    // and deleting must stay last. Each DC is released only if the job owns it; the caller's DCs
    // are left alone.
    if (isCollection(*job)) freeCollectionPages(handle);
    deletePageBitmap(handle);
    deleteDevicePageBitmap(handle); // a page left open when the job closes
    if (job->memoryDc) {
        if (job->memoryDcFont) {
            // GDI does not delete a font that is selected into a DC, so the old font goes back in
            // first.
            win::SelectObject(job->memoryDc, job->memoryDcOldFont);
            win::DeleteObject(job->memoryDcFont);
        }
        win::DeleteDC(job->memoryDc);
        job->memoryDc = nullptr;
    }
    if (job->ownsWindowDc) win::ReleaseDC(job->window, job->windowDc);
    if (job->ownsOutputDc) win::DeleteDC(job->outputDc);
    if (job->ownsPrinterDc) win::DeleteDC(job->ownedPrinterDc);
    deletePatternBitmaps(handle);
    if (!job->keepRecording) freeGlyphRecords(handle);
    freeFormData(handle);
    if (job->pdfDocument) {
        destroyPdfDocument(job->pdfDocument);
        job->pdfDocument = nullptr;
    }
    unregisterJobContext(handle);
    delete job;
}

// A new zeroed record in the table; 0 (open error set) when memory or slots
// run out. A full table is reported as out of memory: no slot can be had.
int32_t allocateJob(JobContext **out) {
    JobContext *job = new (std::nothrow) JobContext{};
    if (!job) return 0;
    // Both steps are set before the job is registered, so a lookup by handle cannot find a record
    // without them.
    job->openNextPage = openNextPage;
    job->reapplyDrawingState = reapplyDrawingState;
    const int32_t handle = registerJobContext(job);
    if (!handle) {
        delete job;
        return 0;
    }
    *out = job;
    return handle;
}

// KB_DESKTOP_WINDOW, also as a 32-bit caller's -1.
bool isDesktopWindow(KBHWND window) { return (window & 0xFFFFFFFFu) == 0xFFFFFFFFu; }

// The devices an open was passed; KB_DESKTOP_WINDOW is the platform's
// desktop window, whose DC is a 96-dpi screen DC.
OpenDevices passedDevices(KBHWND window, KBHDC windowDc, KBHDC printerDc) {
    // The ownership flags stay false: whatever the caller passed is used but never released by the
    // job.
    OpenDevices d;
    d.window = isDesktopWindow(window) ? win::GetDesktopWindow() : reinterpret_cast<win::HWND>(window);
    d.windowDc = reinterpret_cast<win::HDC>(windowDc);
    d.printerDc = reinterpret_cast<win::HDC>(printerDc);
    return d;
}

// A new record of kbCreate or kbOpen for a job of `storedKind`: it owns what
// the open obtained and holds the values every job starts with. 0 when none
// could be made, with the devices given back.
int32_t openJobRecord(OpenDevices &d, int32_t storedKind, JobContext **out) {
    const int32_t handle = allocateJob(out);
    if (!handle) {
        d.release();
        return 0;
    }
    JobContext *job = *out;
    // Ownership passes to the record here. The flags in `d` stay set, so a caller must not call
    // d.release() after this succeeds; the DCs would be released twice.
    job->ownsWindowDc = d.ownsWindowDc;
    job->ownsPrinterDc = d.ownsPrinterDc;
    // Kept apart from outputDc and referenceDc, which may name the same DC, so that closing knows
    // which one to delete.
    job->ownedPrinterDc = d.ownsPrinterDc ? d.printerDc : nullptr;
    job->window = d.window;
    job->windowDc = d.windowDc;
    job->deviceKind = storedKind;
    job->ready = 1;
    job->fieldSeparator = ',';
    job->offsetRule = 10;
    job->imageFit = 1;
    // Printer jobs and jobs from kbOpen keep this value until a form is set; for other kinds
    // setCreateResolutions replaces it.
    job->zoom = 100;
    return handle;
}

// The output DC's attributes, the text context and the pattern bitmaps of a
// job whose devices and resolutions are set; false when the output DC fails.
bool prepareOutput(int32_t handle) {
    if (setupOutputDc(handle) != 0) return false;
    refreshTextContext(handle);
    createPatternBitmaps(handle);
    return true;
}

// The index is an angle in whole degrees. The factor is two pi cut to five decimals, so entries
// are close but not exact: cosTable[90] is about 0.0000013, not 0. Don't compare entries with 0 or
// 1 for equality.
void fillAngleTables(JobContext &job) {
    for (int i = 0; i < ANGLE_TABLE_SIZE; ++i) {
        job.cosTable[i] = std::cos(i * 6.28318 / 360);
        job.sinTable[i] = std::sin(i * 6.28318 / 360);
    }
}

int32_t platformId() {
    win::OSVERSIONINFOA info{};
    // GetVersionExA fails unless the structure's size is filled in first. On failure the platform
    // id is 0.
    info.dwOSVersionInfoSize = sizeof info;
    return win::GetVersionExA(&info) ? static_cast<int32_t>(info.dwPlatformId) : 0;
}

// Decides both which names are checked for length and which are kept in the record. A collection's
// name is not among them; it goes straight to startCollection.
bool storesOutputName(int32_t apiKind) {
    switch (apiKind) {
    case DEVICE_BMP:
    case DEVICE_RECORDING_KEPT:
    case DEVICE_RECORDING:
    case DEVICE_PDF:
    case DEVICE_JPEG:
    case DEVICE_TIFF:
    case DEVICE_PNG:
    case DEVICE_PRINTER_CAPTURE: return true;
    default: return false;
    }
}

} // namespace

bool defaultPrinterName(char *out, size_t size, bool registryToo) {
    if (defaultPrinterFromProfile(out, size)) return true;
    if (!registryToo) return false;
    win::HKEY key = nullptr;
    if (win::RegOpenKeyExA(win::HKEY_CURRENT_USER, WINDOWS_KEY, 0, win::KEY_READ, &key) != 0) return false;
    char device[256] = {};
    // One byte is held back because a registry string may be stored without its terminator. A
    // value longer than 255 bytes makes the query fail and counts as no printer.
    win::DWORD type = 0, bytes = sizeof device - 1;
    const bool read = win::RegQueryValueExA(key, "Device", nullptr, &type,
                                            reinterpret_cast<win::LPBYTE>(device), &bytes) == 0 &&
                      type == win::REG_SZ;
    win::RegCloseKey(key);
    if (!read) return false;
    device[sizeof device - 1] = '\0';
    // The value lists the printer name, driver and port, separated by commas:
    // "Laser,winspool,Ne01:" gives "Laser".
    if (char *comma = std::strchr(device, ',')) *comma = '\0';
    return device[0] && copyBoundedText(out, size, device);
}

namespace {

int32_t createJob(int32_t kind, KBHWND window, KBHDC printerDc, KBHDC windowDc, int32_t pageWidth,
                  int32_t pageHeight, const char *outputName) {
    // Clears the reason of an earlier failure, so that the open error speaks of this call only.
    setOpenError(0);
    enableEudc(1);

    // Two kinds are stored as another kind plus a flag: a captured printer as a printer with
    // captureOutput, a kept recording as a recording with keepRecording. Steps below that must
    // tell them apart therefore test `kind`, not `storedKind`.
    int32_t storedKind = kind;
    int32_t captureOutput = 0;
    switch (kind) {
    case DEVICE_WINDOW:
    case DEVICE_PRINTER:
    case DEVICE_COLLECTION:
    case DEVICE_BMP:
    case DEVICE_PDF:
    case DEVICE_JPEG:
    case DEVICE_TIFF:
    case DEVICE_PNG: break;
    case DEVICE_PRINTER_CAPTURE:
        storedKind = DEVICE_PRINTER;
        captureOutput = 1;
        break;
    case DEVICE_RECORDING: break;
    case DEVICE_RECORDING_KEPT: storedKind = DEVICE_RECORDING; break;
    default: return openFailed(OPEN_ERR_KIND);
    }
    const bool hasName = outputName && outputName[0];
    if (isCollectionKind(kind) && !hasName) return openFailed(ERR_BAD_ARGUMENT);
    // A name that leaves no room for its terminator is refused, not cut. The check comes before
    // any device is obtained, so there is nothing to give back.
    if (hasName && storesOutputName(kind) && strnlen(outputName, PATH_FIELD_SIZE) >= PATH_FIELD_SIZE)
        return openFailed(ERR_BAD_ARGUMENT);

    // kbCreate takes the printer DC before the window DC, passedDevices the other way round. Both
    // have the same type, so the compiler does not notice a swap.
    OpenDevices d = passedDevices(window, windowDc, printerDc);
    if (int32_t rc = settleCreateDevices(kind, d)) {
        // The window DC may already have been obtained when the printer failed.
        d.release();
        return openFailed(rc);
    }

    JobContext *job = nullptr;
    const int32_t handle = openJobRecord(d, storedKind, &job);
    if (!handle) return openFailed(OPEN_ERR_MEMORY);
    // For failures once the record exists: it owns the devices now, so releaseJob gives them back
    // instead of d.release().
    auto fail = [&](int32_t code) {
        releaseJob(handle, job);
        return openFailed(code);
    };
    job->captureOutput = captureOutput;
    if (kind == DEVICE_RECORDING_KEPT) {
        job->keepRecording = 1;
        job->writeKeptRecording = hasName ? 1 : 0;
    }
    // Stored before setCreateResolutions runs, because the first PDF page is sized from the
    // record.
    job->createPageWidth = pageWidth;
    job->createPageHeight = pageHeight;
    if (isPdfKind(storedKind)) job->directMode = 0;

    if (int32_t rc = setCreateResolutions(kind, *job, d)) return fail(rc);
    // For a printer job without a DC the argument is null, and Windows makes a memory DC that
    // matches the screen.
    job->memoryDc = win::CreateCompatibleDC(job->outputDc);

    if (!prepareOutput(handle)) return fail(OPEN_ERR_DEVICE);

    if (hasName && storesOutputName(kind)) copyBoundedText(job->outputName, sizeof job->outputName, outputName);
    // Collections and recordings start only after the output is prepared. An error from either
    // undoes the whole open, including the registered handle.
    if (isCollectionKind(kind)) {
        if (int32_t rc = startCollection(handle, pageWidth, pageHeight, outputName)) return fail(rc);
    }
    if (isRecording(*job)) {
        if (int32_t rc = startRecording(handle, pageWidth, pageHeight, outputName)) return fail(rc);
    }

    fillAngleTables(*job);
    job->osPlatformId = platformId();
    job->effectResolution = effectDpi(handle);
    job->effectUnitsPerDot = job->effectResolution > 0 ? 144000 / job->effectResolution : 0;
    // Only a starting value: each form that is loaded works it out again.
    job->effectZoomPercent = effectZoom(handle);
    job->jpegProgressive = 1;
    job->jpegQuality = 100;
    return handle;
}

int32_t openJob(int32_t kind, KBHWND window, KBHDC dc, KBHDC windowDc) {
    setOpenError(0);
    OpenDevices d = passedDevices(window, windowDc, dc);
    if (isWindowKind(kind)) {
        // Unlike kbCreate, a window DC alone is not enough here; a window is required, though
        // KB_DESKTOP_WINDOW counts as one. The default printer is sought in the profile only, not
        // in the registry.
        int32_t rc = d.window ? 0 : OPEN_ERR_NO_WINDOW;
        if (!rc && !d.windowDc) rc = obtainWindowDc(d);
        if (!rc && !d.printerDc) rc = obtainDefaultPrinter(d, false);
        if (rc) {
            d.release();
            return openFailed(rc);
        }
    } else if (!isPrinterKind(kind)) {
        // Nothing has been obtained yet on this path, so there is nothing to release.
        return openFailed(OPEN_ERR_KIND);
    } else if (isMinusOne(d.windowDc)) {
        d.windowDc = nullptr;
    }

    JobContext *job = nullptr;
    const int32_t handle = openJobRecord(d, kind, &job);
    if (!handle) return openFailed(OPEN_ERR_MEMORY);
    auto fail = [&](int32_t code) {
        releaseJob(handle, job);
        return openFailed(code);
    };

    // A printer kind without a DC passes both branches: its resolutions and units per dot stay 0.
    if (isPrinterKind(kind) && d.printerDc) {
        job->outputDc = d.printerDc;
        job->outputDpi = job->referenceDpi = job->dotDpi = deviceResolution(d.printerDc);
        if (job->outputDpi < 1) return fail(OPEN_ERR_DEVICE);
    } else if (isWindowKind(kind)) {
        job->outputDc = d.windowDc;
        job->referenceDc = d.printerDc;
        job->outputDpi = deviceResolution(d.windowDc);
        if (job->outputDpi < 1) return fail(OPEN_ERR_OUTPUT_RESOLUTION);
        job->referenceDpi = job->dotDpi = deviceResolution(d.printerDc);
        if (job->referenceDpi < 1) return fail(OPEN_ERR_DEVICE);
    }
    setUnitsPerDot(*job);
    if (!prepareOutput(handle)) return fail(OPEN_ERR_DEVICE);
    return handle;
}

int32_t createBitmap(int32_t handle, int32_t width, int32_t height) {
    JobContext *job = liveJob(handle);
    if (!job) return ERR_BAD_HANDLE;
    if (width < 1 || height < 1) return ERR_BAD_ARGUMENT;
    const int32_t dpi = deviceResolution(job->outputDc);
    // The size comes in hundredths of a millimetre: 2540 is one inch, so 96 pixels at 96 dpi.
    const int32_t w = hundredthMmToPixels(width, dpi);
    const int32_t h = hundredthMmToPixels(height, dpi);
    // A size that comes to no dot at all (or an output without resolution)
    // cannot hold a bitmap.
    if (w < 1 || h < 1) return ERR_BAD_ARGUMENT;
    // The old bitmap goes before the new one is made, so a failure below leaves the job with none.
    if (job->outputBitmapOld) deletePageBitmap(handle);
    job->outputBitmapWidth = w;
    job->outputBitmapHeight = h;
    const int32_t rc = createPageBitmap(handle, w, h);
    if (rc != 0) {
        // The size is cleared again so that it does not describe a bitmap that was never made.
        job->outputBitmapWidth = job->outputBitmapHeight = 0;
        return rc;
    }
    return 0;
}

int32_t closeJob(int32_t handle) {
    JobContext *job = liveJob(handle);
    if (!job) return ERR_BAD_HANDLE;
    // A PDF file is written whole: a document left open is finished first.
    if (isPdf(*job)) {
        // The result is not used; whether the document was really finished is asked again before
        // writing. The record is then looked up afresh, since the pointer holds only while the job
        // is live.
        finishOpenPdfDocument(handle);
        job = liveJob(handle);
        if (!job) return ERR_BAD_HANDLE;
    }
    int32_t result = 0;
    // Keeps the first error and lets the closing go on. Past this point the job is released
    // whatever fails, so a nonzero result means lost output, not a handle that is still open.
    auto report = [&](int32_t code) {
        if (result == 0) result = code;
    };
    const bool aborted = job->documentAborted != 0;

    // The capacity is given up as well as the contents, before a PDF is written.
    job->outputBytes.clear();
    job->outputBytes.shrink_to_fit();
    releasePageImageDocument(handle);

    if (isPdf(*job)) {
        if (!aborted) {
            // An unfinished document counts as size 0 and no file is started for it. An aborted
            // job skips this block and reports no missing PDF.
            if (job->outputName[0]) {
                const int32_t size =
                    pdfDocumentFinished(job->pdfDocument) ? pdfWriteFile(job->pdfDocument, nullptr) : 0;
                if (size <= 0) {
                    report(ERR_PDF_NOT_WRITTEN);
                } else {
                    // Written from the document's own pieces, without a copy of the file.
                    int32_t made = 0;
                    const int32_t written = writeFilePieces(job->outputName, [&](const FilePieceWriter &put) {
                        // `made` is kept outside the callback to tell two failures apart: a
                        // negative value means the document could not produce its pieces, while a
                        // nonzero `written` without it is a fault of the file.
                        made = pdfWritePieces(job->pdfDocument, put);
                        return made == 1;
                    });
                    if (made < 0) report(OPEN_ERR_MEMORY);
                    else if (written != 0) report(ERR_FILE_WRITE);
                }
            } else if (!job->documentFetched) {
                // With no output name, fetching the document was the only way to get it, so
                // closing before that is reported.
                report(ERR_PDF_NOT_WRITTEN);
            }
        }
        destroyPdfDocument(job->pdfDocument);
        // releaseJob destroys a document it still finds, so the pointer has to be cleared here.
        job->pdfDocument = nullptr;
    }
    // Runs while the record is still registered, and is told of an abort so that it can end the
    // recording accordingly.
    if (isRecording(*job)) report(closeRecording(handle, aborted));
    if (isPrinter(*job) && job->captureOutput) releaseCaptureFile(*job);
    releaseJob(handle, job);
    return result;
}

} // namespace

extern "C" KB_API int32_t kbCreate(int32_t kind, KBHWND window, KBHDC printerDc, KBHDC windowDc,
                                   int32_t pageWidth, int32_t pageHeight, const char *outputName) {
    return guardOpenExport(OPEN_ERR_DEVICE, [&] {
        return createJob(kind, window, printerDc, windowDc, pageWidth, pageHeight, outputName);
    });
}

extern "C" KB_API int32_t kbOpen(int32_t kind, KBHWND window, KBHDC dc, KBHDC windowDc) {
    return guardOpenExport(OPEN_ERR_DEVICE, [&] { return openJob(kind, window, dc, windowDc); });
}

extern "C" KB_API int32_t kbCreateBitmap(int32_t handle, int32_t width, int32_t height) {
    return guardExport(ERR_BAD_ARGUMENT, [&] { return createBitmap(handle, width, height); });
}

extern "C" KB_API int32_t kbClose(int32_t handle) {
    return guardExport(ERR_FILE_WRITE, [&] { return closeJob(handle); });
}
