/*
 * Holds a spooler printer open for the life of an object and reads its records in two calls, one
 * for the size and one for the data.
 */
#include "jobs/printer_handle.h"

#include <new>

OpenedPrinter::OpenedPrinter(const char *name, win::DWORD access) {
    win::PRINTER_DEFAULTSA defaults{nullptr, nullptr, access};
    if (!win::OpenPrinterA(name, &handle, access ? &defaults : nullptr)) handle = nullptr;
}

OpenedPrinter::~OpenedPrinter() {
    if (handle) win::ClosePrinter(handle);
}

PrinterRead readPrinterRecord(win::HANDLE printer, win::DWORD level, std::vector<uint8_t> *record) {
    win::DWORD needed = 0;
    win::GetPrinterA(printer, level, nullptr, 0, &needed);
    // Without a size there is no block to allocate, so the second call is skipped.
    if (needed == 0) return PrinterRead::NoSize;
    try {
        record->assign(needed, 0);
    } catch (const std::bad_alloc &) {
        return PrinterRead::NoMemory;
    }
    if (!win::GetPrinterA(printer, level, record->data(), needed, &needed)) return PrinterRead::Failed;
    return PrinterRead::Ok;
}
