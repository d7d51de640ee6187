// Records behind spooler printer handles, shared by the spool_* files and the
// printer DCs. Nothing outside engine/platform includes this.
#pragma once

#include <string>
#include <string_view>

#include "platform/spool_ipp.h"
#include "platform/win_types.h"

namespace win::spool {

struct PrinterHandle {
    std::string name; // as the spooler spells it
    bool isVirtual = false;
    // Raw document between StartDocPrinterA and EndDocPrinter.
    bool rawOpen = false;
    int rawJobId = 0;      // CUPS job, 0 when written to a file
    int rawFd = -1;        // spool file, or the output file
    std::string rawOutput; // output file given, empty when spooled
    bool rawWriteFailed = false;
};

PrinterHandle *findPrinter(HANDLE h);

// The virtual printer as if it were a queue (600 dpi, A4).
Queue virtualQueue();
bool isVirtualPrinter(std::string_view name);
// The virtual printer or a CUPS queue by name; false with the error.
bool lookUpPrinter(std::string_view name, Queue *queue, DWORD *error);

// An unnamed temporary file in the temp folder (gone when closed); -1 on failure.
int openSpoolFile();
// Cancels the job of a raw document and forgets the document.
void abandonRawDocument(PrinterHandle &p);

} // namespace win::spool
