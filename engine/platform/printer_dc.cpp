// Printer DCs: printer descriptions, CreateDCA and ResetDCA.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "platform/gdi_internal.h"
#include "platform/printer_dc.h"
#include "platform/spool_ipp.h"

namespace win::gdi {

namespace {

// Describes printers in dots and keeps that description in step with their DCs. describePrinter
// layers the DEVMODE over queue or built-in defaults, working in tenths of a millimetre, and
// setPrinterResolution turns the result into dots. CreateDCA puts the description into force at
// once, while ResetDCA stores it as pending and takePendingSettings moves it into the job and its
// device capabilities together.
constexpr int VIRTUAL_PRINTER_DPI = 600;

// The lengths are compared first because a string_view need not end in a zero byte and strncasecmp
// must not run past it.
bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// Fields beyond dmSize are not there (older or shorter DEVMODEs).
bool hasField(const DEVMODEA *dm, DWORD bit, size_t offset, size_t size) {
    return dm && dm->dmSize >= offset + size && (dm->dmFields & bit) != 0;
}

int dotsFromTenthsMm(int tenths, int dpi) {
    // 254 tenths of a millimetre make an inch, and adding 127 rounds to the nearest dot. A4's
    // width at 600 dpi is (2100 * 600 + 127) / 254 = 4961. The product is widened so that it
    // cannot overflow an int.
    return static_cast<int>((static_cast<long long>(tenths) * dpi + 127) / 254);
}

long long pageDots(int widthTenthsMm, int heightTenthsMm, int dpiX, int dpiY) {
    return static_cast<long long>(dotsFromTenthsMm(widthTenthsMm, dpiX)) *
           dotsFromTenthsMm(heightTenthsMm, dpiY);
}

// What the printer's resolution is divided by for a paper of w x h (0.1 mm).
int resolutionDivisor(int w, int h, int dpiX, int dpiY) {
    if (static_cast<long long>(w) * h <= A3_AREA_TENTHS_MM) return 1;
    // Bounding the divisor by the lower resolution keeps both axes at 1 dpi or more after the
    // integer division, even if the page is still over the dot limit then.
    const int most = std::max(std::min(dpiX, dpiY), 1);
    int k = 1;
    while (k < most && pageDots(w, h, dpiX / k, dpiY / k) > PRINTER_LARGE_PAPER_DOTS) ++k;
    return k;
}

DeviceCaps capsOf(const PrinterDescription &d) {
    DeviceCaps c;
    c.technology = DT_RASPRINTER;
    c.dpiX = d.dpiX;
    c.dpiY = d.dpiY;
    c.horzRes = d.printableWidth;
    c.vertRes = d.printableHeight;
    c.physicalWidth = d.paperWidth;
    c.physicalHeight = d.paperHeight;
    c.offsetX = d.offsetX;
    c.offsetY = d.offsetY;
    c.bitsPixel = d.bitsPerPixel;
    // GetDeviceCaps reports -1 colours for devices of more than 8 bits per pixel.
    c.numColors = -1;
    c.rasterCaps = RC_BITBLT | RC_BANDING | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT |
                   RC_STRETCHDIB;
    return c;
}

// The DEVMODE bytes as given: the public part and the driver's tail.
std::string copyDevMode(const DEVMODEA *dm) {
    if (!dm || dm->dmSize == 0) return {};
    // The length comes from the DEVMODE itself, so the caller's memory must really hold dmSize
    // plus dmDriverExtra bytes.
    size_t bytes = static_cast<size_t>(dm->dmSize) + dm->dmDriverExtra;
    return std::string(reinterpret_cast<const char *>(dm), bytes);
}

} // namespace

bool paperSizeTenthsMm(int paper, int *width, int *height) {
    struct Paper {
        int code, w, h;
    };
    static constexpr Paper PAPERS[] = {
        {DMPAPER_LETTER, 2159, 2794}, {DMPAPER_LEGAL, 2159, 3556},
        {DMPAPER_A3, 2970, 4200},     {DMPAPER_A4, 2100, 2970},
        {DMPAPER_A5, 1480, 2100},     {DMPAPER_B4, 2570, 3640},
        {DMPAPER_B5, 1820, 2570},     {DMPAPER_JAPANESE_POSTCARD, 1000, 1480},
        {DMPAPER_10X11, 2540, 2794},  {DMPAPER_15X11, 3810, 2794},
    };
    for (const Paper &p : PAPERS)
        if (p.code == paper) {
            *width = p.w;
            *height = p.h;
            return true;
        }
    // The outputs are untouched for an unknown code; callers count on this to keep the size they
    // had before.
    return false;
}

// Searches by code with a tolerance of 0.1 mm per side, so 2101 x 2969 still gives DMPAPER_A4.
// Sides are not swapped: 2970 x 2100 gives DMPAPER_USER.
int paperCodeOfSize(int width, int height) {
    for (int code = 1; code < DMPAPER_USER; ++code) {
        int w = 0, h = 0;
        if (paperSizeTenthsMm(code, &w, &h) && std::abs(w - width) <= 1 && std::abs(h - height) <= 1)
            return code;
    }
    return DMPAPER_USER;
}

bool describePrinter(std::string_view name, const DEVMODEA *dm, PrinterDescription *out) {
    PrinterDescription d;
    int w = 2100, h = 2970; // A4 unless the printer or the DEVMODE says otherwise
    bool landscape = false;
    if (sameName(name, VIRTUAL_PRINTER_NAME)) {
        // The virtual printer has a fixed resolution; the DEVMODE's print quality is read only for
        // queues.
        d.dpiX = d.dpiY = VIRTUAL_PRINTER_DPI;
        d.writesFileOnly = true;
    } else {
        // A CUPS queue: its defaults first, the DEVMODE over them.
        spool::Queue q;
        DWORD error = 0;
        if (name.size() > MAX_PRINTER_NAME || !spool::findQueue(name, &q, &error)) return false;
        d.queue = q.name;
        d.queueMedia = q.mediaSupported;
        d.dpiX = q.xdpi > 0 ? q.xdpi : VIRTUAL_PRINTER_DPI;
        d.dpiY = q.ydpi > 0 ? q.ydpi : d.dpiX;
        spool::mediaSizeTenthsMm(q.media, &w, &h);
        landscape = q.orientation == 4 || q.orientation == 5;
        // A positive dmPrintQuality is a resolution in dpi, while negative values are the named
        // qualities and leave the queue's resolution alone. It sets both axes, and dmYResolution
        // counts only beside it.
        if (hasField(dm, DM_PRINTQUALITY, offsetof(DEVMODEA, dmPrintQuality), sizeof(SHORT)) &&
            dm->dmPrintQuality > 0) {
            d.dpiX = d.dpiY = dm->dmPrintQuality;
            if (hasField(dm, DM_YRESOLUTION, offsetof(DEVMODEA, dmYResolution), sizeof(SHORT)) &&
                dm->dmYResolution > 0)
                d.dpiY = dm->dmYResolution;
        }
    }
    d.bitsPerPixel = 24;
    if (hasField(dm, DM_PAPERSIZE, offsetof(DEVMODEA, dmPaperSize), sizeof(SHORT)))
        paperSizeTenthsMm(dm->dmPaperSize, &w, &h);
    // An explicit width or length overrides the paper code.
    if (hasField(dm, DM_PAPERWIDTH, offsetof(DEVMODEA, dmPaperWidth), sizeof(SHORT)) && dm->dmPaperWidth > 0)
        w = dm->dmPaperWidth;
    if (hasField(dm, DM_PAPERLENGTH, offsetof(DEVMODEA, dmPaperLength), sizeof(SHORT)) && dm->dmPaperLength > 0)
        h = dm->dmPaperLength;
    if (hasField(dm, DM_ORIENTATION, offsetof(DEVMODEA, dmOrientation), sizeof(SHORT)))
        landscape = dm->dmOrientation == DMORIENT_LANDSCAPE;
    // Swapped only after every source of size has spoken, because paper codes and explicit
    // measures describe the unrotated sheet. A4 in landscape becomes 2970 x 2100.
    if (landscape) std::swap(w, h);
    d.paperWidthTenthsMm = w;
    d.paperHeightTenthsMm = h;
    const int k = resolutionDivisor(w, h, d.dpiX, d.dpiY);
    setPrinterResolution(d, d.dpiX / k, d.dpiY / k);
    *out = d;
    return true;
}

// Needs the paper's size in tenths of a millimetre already set. The whole sheet counts as
// printable, so the offsets are zero. ResetDCA calls it again to express new paper in an open
// document's resolution.
void setPrinterResolution(PrinterDescription &d, int dpiX, int dpiY) {
    d.dpiX = dpiX;
    d.dpiY = dpiY;
    d.paperWidth = d.printableWidth = dotsFromTenthsMm(d.paperWidthTenthsMm, dpiX);
    d.paperHeight = d.printableHeight = dotsFromTenthsMm(d.paperHeightTenthsMm, dpiY);
    d.offsetX = d.offsetY = 0;
}

// Does nothing unless settings are waiting, so it can be called freely. The device capabilities
// are rebuilt in the same step, or the DC would go on reporting the old paper.
void takePendingSettings(HDC dc) {
    DcRecord *rec = findDc(dc);
    if (!rec || rec->kind != DcKind::Printer || !rec->printer || !rec->printer->resetPending) return;
    PrinterJob &job = *rec->printer;
    job.desc = job.pendingDesc;
    job.devMode = std::move(job.pendingDevMode);
    // A moved-from string has no promised content, so it is emptied explicitly.
    job.pendingDevMode.clear();
    job.resetPending = false;
    rec->device = capsOf(job.desc);
}

PrinterJob::~PrinterJob() {
    // A DC may go away in the middle of a document; an open state, a surface or a file is each
    // enough to require discarding it.
    if (doc != DocState::None || surface || file) discardDocument(*this);
    forgetPrintedFile(*this);
}

} // namespace win::gdi

namespace win {

using namespace gdi;

HDC CreateDCA(LPCSTR driver, LPCSTR device, LPCSTR, const void *devMode) {
    // A null driver is accepted, and the name is matched without regard to case.
    if (driver && strcasecmp(driver, "WINSPOOL") != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const auto *dm = static_cast<const DEVMODEA *>(devMode);
    PrinterDescription desc;
    if (!device || !describePrinter(device, dm, &desc)) {
        SetLastError(ERROR_INVALID_PRINTER_NAME);
        return nullptr;
    }
    auto rec = std::make_unique<DcRecord>();
    rec->kind = DcKind::Printer;
    rec->device = capsOf(desc);
    initDcState(rec->state);
    rec->printer = std::make_unique<PrinterJob>();
    // The name is kept because ResetDCA describes the printer afresh from it each time.
    rec->printer->name = device;
    rec->printer->desc = desc;
    rec->printer->devMode = copyDevMode(dm);
    return handleFromValue<HDC>(addDc(std::move(rec)));
}

HDC ResetDCA(HDC dc, const void *devMode) {
    DcRecord *rec = findDc(dc);
    const auto *dm = static_cast<const DEVMODEA *>(devMode);
    if (!rec || rec->kind != DcKind::Printer || !rec->printer || !dm) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    PrinterJob &job = *rec->printer;
    PrinterDescription desc;
    // Described into a local first, so a failure leaves the settings in force, and those already
    // pending, unchanged.
    if (!describePrinter(job.name, dm, &desc)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Settings change between pages, never inside one: a page that is open
    // keeps its paper, and the next page takes the new settings. A document
    // keeps its resolution, in which its caller works out every position.
    if (job.doc != DocState::None) setPrinterResolution(desc, job.desc.dpiX, job.desc.dpiY);
    job.pendingDesc = desc;
    job.pendingDevMode = copyDevMode(dm);
    job.resetPending = true;
    // With a page open the settings stay pending, and another reset before they are taken replaces
    // them.
    if (job.doc != DocState::PageOpen) takePendingSettings(dc);
    return dc;
}

} // namespace win
