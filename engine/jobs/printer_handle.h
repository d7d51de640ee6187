// Spooler printers as the printer exports use them: a handle closed once on
// every path, and the level-2 record read into a buffer of its own size.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/win.h"

struct OpenedPrinter {
    win::HANDLE handle = nullptr;
    OpenedPrinter(const char *name, win::DWORD access);
    ~OpenedPrinter();
    OpenedPrinter(const OpenedPrinter &) = delete;
    OpenedPrinter &operator=(const OpenedPrinter &) = delete;
    explicit operator bool() const { return handle != nullptr; }
};

enum class PrinterRead { Ok, NoSize, NoMemory, Failed };

// GetPrinterA at `level` into a zero-filled block of the size it asks for.
PrinterRead readPrinterRecord(win::HANDLE printer, win::DWORD level, std::vector<uint8_t> *record);

inline win::PRINTER_INFO_2A *printerInfo2(std::vector<uint8_t> &record) {
    return reinterpret_cast<win::PRINTER_INFO_2A *>(record.data());
}
