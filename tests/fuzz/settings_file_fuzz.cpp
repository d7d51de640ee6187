// libFuzzer target over the printer-settings readers: each input is read as
// a printer-settings file and as a printer-settings text, applied to the
// virtual printer's settings, and a printer DC is made from the result.
// Nothing may read outside the input or the printer's DEVMODE.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "jobs/printer_settings_text.h"
#include "platform/win.h"

namespace {

std::string filePath;
std::vector<uint8_t> printerDevMode;

void setUp() {
    // No print server: only the virtual printer, answered at once.
    setenv("CUPS_SERVER", "/nonexistent/kb-fuzz.sock", 1);
    filePath = "/tmp/kb_settings_fuzz_" + std::to_string(getpid()) + ".dev";
    const win::LONG size =
        win::DocumentPropertiesA(nullptr, nullptr, win::VIRTUAL_PRINTER_NAME, nullptr, nullptr, 0);
    if (size <= 0) __builtin_trap();
    printerDevMode.assign(static_cast<size_t>(size), 0);
    if (win::DocumentPropertiesA(nullptr, nullptr, win::VIRTUAL_PRINTER_NAME,
                                 reinterpret_cast<win::DEVMODEA *>(printerDevMode.data()), nullptr,
                                 win::DM_OUT_BUFFER) != win::IDOK)
        __builtin_trap();
}

// The settings applied to a fresh copy of the printer's DEVMODE, then a DC.
void applyAndMakeDc(const DevModeSettings *settings, const std::vector<uint8_t> *file) {
    std::vector<uint8_t> record(sizeof(win::PRINTER_INFO_2A), 0);
    std::vector<uint8_t> devMode = printerDevMode;
    auto *info = reinterpret_cast<win::PRINTER_INFO_2A *>(record.data());
    info->pDevMode = reinterpret_cast<win::DEVMODEA *>(devMode.data());
    applyDevModeSettings(info, settings, file ? file->data() : nullptr, file ? file->size() : 0);
    if (win::HDC dc = win::CreateDCA("WINSPOOL", win::VIRTUAL_PRINTER_NAME, nullptr, info->pDevMode))
        win::DeleteDC(dc);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (filePath.empty()) setUp();
    FILE *f = std::fopen(filePath.c_str(), "wb");
    if (f == nullptr) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    std::vector<uint8_t> bytes;
    if (readSettingsFile(filePath.c_str(), &bytes) == 1) {
        settingsFileDeviceName(bytes);
        applyAndMakeDc(nullptr, &bytes);
    }
    const std::string text(reinterpret_cast<const char *>(data), size);
    const DevModeSettings settings = parseDevModeSettings(text.c_str());
    applyAndMakeDc(&settings, nullptr);
    return 0;
}
