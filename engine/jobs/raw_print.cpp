/*
 * Sends a file's bytes to a printer as one spooler document of type RAW, so no driver renders
 * them. Names are checked and the file opened before the printer, so a bad name or missing file
 * leaves no document in the queue. The bytes then pass through one block buffer until the end of
 * the file, and the document is either ended or aborted before the printer is closed. Failures
 * come back as the negative codes below.
 */
#include "jobs/raw_print.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/export_guard.h"
#include "jobs/document_lifecycle.h"
#include "kbrapi101.h"
#include "platform/win.h"

namespace {

constexpr int32_t ERR_PRINTER_NAME_TOO_LONG = -2;
constexpr int32_t ERR_FILE_NOT_OPENED = -4;
constexpr int32_t ERR_PRINTER_NOT_OPENED = -5;
constexpr int32_t ERR_DOCUMENT_REFUSED = -6;
constexpr int32_t ERR_PRINTER_NOT_CLOSED = -7;

constexpr char RAW_DATATYPE[] = "RAW";

struct File {
    win::HANDLE handle;
    explicit File(const char *name)
        : handle(win::CreateFileA(name, win::GENERIC_READ, win::FILE_SHARE_READ, nullptr, win::OPEN_EXISTING,
                                  win::FILE_ATTRIBUTE_NORMAL, nullptr)) {}
    ~File() {
        if (handle != win::INVALID_HANDLE_VALUE) win::CloseHandle(handle);
    }
    File(const File &) = delete;
    File &operator=(const File &) = delete;
};

} // namespace

static int32_t printFileRaw(const char *fileName, const char *printer) {
    // A name the spooler cannot hold is refused, not swapped for another printer.
    if (printer && strnlen(printer, win::MAX_PRINTER_NAME) >= win::MAX_PRINTER_NAME)
        return ERR_PRINTER_NAME_TOO_LONG;
    // Lives at function level because printer may point into it until OpenPrinterA has run.
    char defaultName[win::MAX_PRINTER_NAME + 1] = {};
    if (!printer || !printer[0]) {
        if (!defaultPrinterFromProfile(defaultName, sizeof defaultName)) return ERR_PRINTER_NOT_OPENED;
        printer = defaultName;
    }
    // Exactly the file named: never one of the same name found elsewhere.
    if (!fileName || !fileName[0]) return ERR_FILE_NOT_OPENED;
    File file(fileName);
    if (file.handle == win::INVALID_HANDLE_VALUE) return ERR_FILE_NOT_OPENED;

    win::HANDLE p = nullptr;
    if (!win::OpenPrinterA(printer, &p, nullptr)) return ERR_PRINTER_NOT_OPENED;
    win::DOC_INFO_1A info{};
    info.pDocName = const_cast<char *>(fileName);
    info.pOutputFile = nullptr;
    info.pDatatype = const_cast<char *>(RAW_DATATYPE);
    if (win::StartDocPrinterA(p, 1, &info) == 0) {
        // The printer handle has no owning object, unlike the file, so each exit after
        // OpenPrinterA closes it by hand.
        win::ClosePrinter(p);
        return ERR_DOCUMENT_REFUSED;
    }
    std::vector<uint8_t> block(RAW_PRINT_BLOCK_SIZE);
    bool complete = true;
    for (;;) {
        win::DWORD got = 0;
        if (!win::ReadFile(file.handle, block.data(), static_cast<win::DWORD>(block.size()), &got, nullptr)) {
            complete = false;
            break;
        }
        // A successful read of 0 bytes is the end of the file: 10000 bytes arrive as 4096, 4096,
        // 1808 and 0.
        if (got == 0) break;
        win::DWORD written = 0;
        // A short write counts as a failure even when the call succeeds, since the rest of the
        // block would be missing from the output.
        if (!win::WritePrinter(p, block.data(), got, &written) || written != got) {
            complete = false;
            break;
        }
    }
    // A document cut short is withdrawn and reported, never printed in part.
    int32_t result = 0;
    if (!complete) {
        win::AbortPrinter(p);
        result = ERR_DOCUMENT_REFUSED;
    } else if (!win::EndDocPrinter(p)) {
        result = ERR_DOCUMENT_REFUSED;
    }
    if (!win::ClosePrinter(p)) return ERR_PRINTER_NOT_CLOSED;
    return result;
}

extern "C" KB_API int32_t kbPrintFile(const char *fileName, const char *printer) {
    return guardExport(ERR_DOCUMENT_REFUSED, ERR_DOCUMENT_REFUSED,
                       [&] { return printFileRaw(fileName, printer); });
}
