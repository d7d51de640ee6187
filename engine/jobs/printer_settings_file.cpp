// A printer's defaults as a printer-settings text (kbGetPrinterDevMode) and
// the printer's settings dialog saved as a printer-settings file
// (kbMakeDevFile).
#include <cstring>
#include <new>
#include <vector>

#include "core/export_guard.h"
#include "core/output_file.h"
#include "core/text_getter.h"
#include "draw/image_file.h"
#include "jobs/printer_codes.h"
#include "jobs/printer_handle.h"
#include "jobs/printer_settings_text.h"
#include "kbrapi101.h"
#include "platform/win.h"

namespace {

// Room after the DEVMODE in the dialog's block.
constexpr size_t DIALOG_BLOCK_SLACK = 20;

int32_t printerDevModeText(const char *name, int32_t size, char *buffer) {
    OpenedPrinter p(name, 0);
    if (!p) return ERR_PRINTER_SETTINGS_UNREAD;
    std::vector<uint8_t> record;
    switch (readPrinterRecord(p.handle, 2, &record)) {
    case PrinterRead::Ok: break;
    case PrinterRead::NoMemory: return ERR_MEMORY_OR_BUFFER;
    default: return ERR_PRINTER_SETTINGS_UNREAD;
    }
    const win::DEVMODEA *dm = printerInfo2(record)->pDevMode;
    if (!dm) return ERR_PRINTER_SETTINGS_UNREAD;
    return handOverText(devModeSettingsText(dm), size, buffer);
}

// The file's bytes as the dialog's starting point, when they are a whole
// DEVMODE of the block's size.
bool readStartingSettings(const char *fileName, std::vector<uint8_t> &block, size_t size) {
    win::HANDLE f = win::CreateFileA(fileName, win::GENERIC_READ, win::FILE_SHARE_READ, nullptr,
                                     win::OPEN_EXISTING, win::FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == win::INVALID_HANDLE_VALUE) return false;
    win::DWORD got = 0;
    const bool read = win::ReadFile(f, block.data(), static_cast<win::DWORD>(size), &got, nullptr) &&
                      got == size;
    win::CloseHandle(f);
    if (!read) return false;
    // Whatever the file says of its own sizes must hold inside the block.
    win::DEVMODEA head{};
    std::memcpy(&head, block.data(), SETTINGS_FILE_MIN_SIZE);
    return head.dmSize >= SETTINGS_FILE_MIN_SIZE && size_t{head.dmSize} + head.dmDriverExtra <= size;
}

// The settings take the file's name only once written whole; the earlier
// file stays when they cannot be.
int32_t writeSettingsFile(const char *fileName, const uint8_t *bytes, size_t size) {
    win::HANDLE f = win::CreateOutputFileA(fileName);
    if (f == win::INVALID_HANDLE_VALUE) return ERR_SETTINGS_FILE_NOT_CREATED;
    win::DWORD written = 0;
    const bool whole = win::WriteFile(f, bytes, static_cast<win::DWORD>(size), &written, nullptr) &&
                       written == size;
    return finishFile(f, whole) == 0 ? 1 : ERR_FILE_WRITE;
}

int32_t makeDevFile(const char *printerName, const char *fileName) {
    if (!printerName || !printerName[0] || !fileName || !fileName[0]) return ERR_BAD_ARGUMENT;
    const int existing = fileSizeByName(fileName);
    OpenedPrinter p(printerName, win::PRINTER_ACCESS_USE);
    if (!p) return ERR_PRINTER_NOT_OPENED_FOR_USE;
    std::vector<uint8_t> record;
    switch (readPrinterRecord(p.handle, 2, &record)) {
    case PrinterRead::Ok: break;
    case PrinterRead::Failed: return ERR_PRINTER_DATA;
    default: return ERR_SETTINGS_DIALOG;
    }
    const win::LONG n = win::DocumentPropertiesA(nullptr, p.handle, printerName, nullptr, nullptr, 0);
    if (n <= 0) return ERR_SETTINGS_DIALOG;
    std::vector<uint8_t> block;
    try {
        block.assign(static_cast<size_t>(n) + DIALOG_BLOCK_SLACK, 0);
    } catch (const std::bad_alloc &) {
        return ERR_MEMORY_OR_BUFFER;
    }
    auto *dm = reinterpret_cast<win::DEVMODEA *>(block.data());
    // A file of the driver's size is where the dialog starts from.
    std::vector<uint8_t> start(block.size(), 0);
    const bool fromFile = existing == n && readStartingSettings(fileName, start, static_cast<size_t>(n));
    const win::DWORD mode = fromFile ? win::DM_IN_BUFFER | win::DM_IN_PROMPT | win::DM_OUT_BUFFER
                                     : win::DM_IN_PROMPT | win::DM_OUT_BUFFER;
    const auto *in = fromFile ? reinterpret_cast<const win::DEVMODEA *>(start.data()) : nullptr;
    const win::LONG answer = win::DocumentPropertiesA(nullptr, p.handle, printerName, dm, in, mode);
    if (answer == win::IDCANCEL || answer < 0) return ERR_SETTINGS_DIALOG;
    const size_t bytes = size_t{dm->dmSize} + dm->dmDriverExtra;
    if (bytes < SETTINGS_FILE_MIN_SIZE || bytes > static_cast<size_t>(n)) return ERR_SETTINGS_DIALOG;
    return writeSettingsFile(fileName, block.data(), bytes);
}

} // namespace

extern "C" KB_API int32_t kbGetPrinterDevMode(const char *name, int32_t size, char *buffer) {
    return guardExport(ERR_MEMORY_OR_BUFFER, [&] { return printerDevModeText(name, size, buffer); });
}

extern "C" KB_API int32_t kbMakeDevFile(const char *printerName, const char *fileName) {
    return guardExport(ERR_MEMORY_OR_BUFFER, [&] { return makeDevFile(printerName, fileName); });
}
