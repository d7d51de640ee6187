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
    DWORD access = 0; // PRINTER_ACCESS_* asked for when opened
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

// The one print processor and the datatypes it takes.
inline constexpr const char *PRINT_PROCESSOR = "winprint";
inline constexpr const char *const PRINT_DATATYPES[] = {"RAW", "TEXT"};

// PRINTER_INFO Attributes of a queue: local, shared, and the spooler
// settings it keeps among its defaults (spool_setprinter.cpp).
DWORD queueAttributes(const Queue &queue);
// The queue's datatype ("RAW" unless one was set).
std::string queueDatatype(const Queue &queue);

} // namespace win::spool
