/*
 * Reads resolution and colour from the output DC into the job record, and copies the job's
 * devices, scales and offsets into its text context. That copy is a snapshot: after setupOutputDc
 * or a change of DC, zoom or offset, refreshTextContext has to run again before the text context
 * shows it. Functions that take a job handle return -3 when it names no live job.
 */
#include "core/job_devices.h"

#include "core/job_table.h"
#include "platform/win.h"

int32_t refreshTextContext(int32_t handle) {
    JobContext *job = liveJob(handle);
    if (!job) return -3;
    TextContext &tc = job->textContext;
    tc.outputDc = job->outputDc;
    tc.outputDpi = job->outputDpi;
    // Printer and PDF jobs measure on the output itself, others on the reference DC; DC, dpi and
    // units per dot must switch together.
    const bool measuresOnOutput = isPrinterOrPdf(*job);
    tc.measureDc = measuresOnOutput ? job->outputDc : job->referenceDc;
    tc.measureDpi = measuresOnOutput ? job->outputDpi : job->referenceDpi;
    tc.zoom = job->zoom;
    tc.deviceKind = job->deviceKind;
    tc.originOffsetX = job->originOffsetX;
    tc.originOffsetY = job->originOffsetY;
    tc.pageOffsetX = job->sectionOffsetX;
    tc.pageOffsetY = job->sectionOffsetY;
    tc.outputUnitsPerDot = job->outputUnitsPerDot;
    tc.measureUnitsPerDot = measuresOnOutput ? job->outputUnitsPerDot : job->referenceUnitsPerDot;
    tc.fontBackgrounds = formHeaderI32(*job, form::HDR_FONT_BACKGROUNDS);
    tc.clipTextToBox = formHeaderI32(*job, form::HDR_CLIP_TEXT);
    tc.colorOutput = colorOutput(*job);
    return 0;
}

int32_t setupOutputDc(int32_t handle) {
    JobContext *job = liveJob(handle);
    if (!job) return -3;
    if (isPdf(*job) || !job->outputDc) return 0;
    job->outputDpi = win::GetDeviceCaps(job->outputDc, win::LOGPIXELSX);
    const int planes = win::GetDeviceCaps(job->outputDc, win::PLANES);
    // The new dpi is already stored here, while the colour flag and mapping mode stay as they
    // were.
    if (planes <= 0) return -1;
    const int colours = win::GetDeviceCaps(job->outputDc, win::NUMCOLORS);
    // Only one plane with two colours counts as monochrome; NUMCOLORS is -1 above 8 bits per
    // pixel, which gives 1.
    setColorOutput(*job, (planes == 1 && colours == 2) ? 0 : 1);
    win::SetMapMode(job->outputDc, win::MM_TEXT);
    return 0;
}

int32_t fillPageWhite(int32_t handle) {
    JobContext *job = liveJob(handle);
    if (!job) return -3;
    if (job->outputBitmapWidth <= 0 || job->outputBitmapHeight <= 0) return -1;
    if (!job->outputDc) return 0;
    const win::RECT r{0, 0, job->outputBitmapWidth + 1, job->outputBitmapHeight + 1};
    win::HBRUSH white = win::CreateSolidBrush(win::RGB(255, 255, 255));
    win::FillRect(job->outputDc, &r, white);
    win::DeleteObject(white);
    return 0;
}

int32_t enableEudc(int32_t on) {
    win::HMODULE gdi = win::LoadLibraryA("GDI32.DLL");
    if (!gdi) return 0;
    int32_t result = 0;
    // Looked up at run time, so a GDI without this export leaves the result 0.
    if (win::FARPROC proc = win::GetProcAddress(gdi, "EnableEUDC")) {
        auto enable = reinterpret_cast<win::BOOL (*)(win::BOOL)>(proc);
        result = enable(on ? win::TRUE : win::FALSE);
    }
    win::FreeLibrary(gdi);
    return result;
}

int32_t deviceResolution(win::HDC dc) { return dc ? win::GetDeviceCaps(dc, win::LOGPIXELSX) : 0; }
