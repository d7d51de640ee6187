// Printer device contexts: what a printer is (resolution, paper, printable
// area) and the document being printed on it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/output_replacement.h"
#include "platform/win_spool.h"

typedef struct _cairo_surface cairo_surface_t;
typedef struct _cairo cairo_t;

namespace win::gdi {

// A printer as GetDeviceCaps reports it, in dots.
struct PrinterDescription {
    int dpiX = 0;
    int dpiY = 0;
    int paperWidth = 0; // PHYSICALWIDTH / PHYSICALHEIGHT
    int paperHeight = 0;
    int paperWidthTenthsMm = 0; // the paper as it lies (turned for landscape)
    int paperHeightTenthsMm = 0;
    int printableWidth = 0; // HORZRES / VERTRES
    int printableHeight = 0;
    int offsetX = 0; // PHYSICALOFFSETX / Y
    int offsetY = 0;
    int bitsPerPixel = 24;
    bool writesFileOnly = false; // refuses documents without an output file
    std::string queue;           // the CUPS queue printed to, empty for the virtual printer
    // The queue's media-supported (spool_ipp.h), empty when it does not say.
    std::vector<std::string> queueMedia;
};

// Looks a printer up by name (case-insensitive) and applies the DEVMODE's
// orientation and paper to its defaults. False for an unknown printer.
// This is where spooler queues join the built-in virtual printer.
bool describePrinter(std::string_view name, const DEVMODEA *devMode, PrinterDescription *out);
// The description's paper and printable area in dots at that resolution.
void setPrinterResolution(PrinterDescription &d, int dpiX, int dpiY);

// Paper of a DMPAPER_* code in 0.1 mm (portrait); false for codes not known.
bool paperSizeTenthsMm(int paper, int *width, int *height);
// The DMPAPER_* code of a paper size in 0.1 mm (portrait, within 0.1 mm),
// DMPAPER_USER for sizes without one.
int paperCodeOfSize(int width, int height);

enum class DocState { None, Started, PageOpen };

// The printer side of a printer DC.
struct PrinterJob {
    std::string name;
    PrinterDescription desc;
    std::string devMode; // copy of the DEVMODE bytes given, may be empty
    DocState doc = DocState::None;
    int jobId = 0;
    OutputReplacement output; // the output file being written, when the document has one
    FILE *file = nullptr;
    bool keepPrinted = false; // the output file is private and stays open after EndDoc
    int printedFd = -1;       // that file of the last finished document, for OpenPrintedFile
    bool writeFailed = false;
    int writeErrno = 0;
    cairo_surface_t *surface = nullptr;
    cairo_t *cr = nullptr; // valid while a page is open
    int spoolJobId = 0;    // CUPS job waiting for this document, 0 when none
    // Settings ResetDCA gave while a page was open, for the next page.
    bool resetPending = false;
    PrinterDescription pendingDesc;
    std::string pendingDevMode;
    ~PrinterJob();
};

// Settings waiting from ResetDCA become the DC's at the start of a page.
void takePendingSettings(HDC dc);

// Drops a document in progress: no more output, the partial file removed
// (the output's name keeps what it had), the waiting CUPS job cancelled.
void discardDocument(PrinterJob &job);
// Closes the last finished document's output file.
void forgetPrintedFile(PrinterJob &job);

} // namespace win::gdi
