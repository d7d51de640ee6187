// WIN.INI as the engine reads it: the default printer and the printer list,
// both answered from the printer list rather than from a file.
#include "platform/win_kernel.h"
#include "platform/printer_list.h"

#include <cstring>
#include <strings.h>

namespace win {

namespace {

bool same(LPCSTR a, const char *b) { return a && strcasecmp(a, b) == 0; }

// Copies one value, truncated to the buffer as the home system does.
DWORD copyValue(const std::string &value, LPSTR out, DWORD size) {
    if (!out || size == 0) return 0;
    size_t n = value.size() < size - 1 ? value.size() : size - 1;
    std::memcpy(out, value.data(), n);
    out[n] = '\0';
    return static_cast<DWORD>(n);
}

// Copies a list of NUL-terminated names ending in a second NUL; a list that
// does not fit is cut and the result is size - 2.
DWORD copyList(const std::vector<std::string> &names, LPSTR out, DWORD size) {
    if (!out || size == 0) return 0;
    if (size == 1) {
        out[0] = '\0';
        return 0;
    }
    std::string all;
    for (const std::string &n : names) {
        all += n;
        all += '\0';
    }
    if (all.size() + 1 <= size) {
        std::memcpy(out, all.data(), all.size());
        out[all.size()] = '\0';
        return static_cast<DWORD>(all.size());
    }
    std::memcpy(out, all.data(), size - 2);
    out[size - 2] = '\0';
    out[size - 1] = '\0';
    return size - 2;
}

} // namespace

DWORD GetProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR out, DWORD size) {
    std::string fallback = defaultValue ? defaultValue : "";
    if (same(section, "windows")) {
        if (!key) return copyList({"device"}, out, size);
        if (same(key, "device")) {
            std::string name = defaultPrinterName();
            if (!name.empty()) return copyValue(name + ",winspool," + printerPortName(name), out, size);
        }
    } else if (same(section, "Devices")) {
        std::vector<std::string> names = listPrinterNames();
        if (!key) return copyList(names, out, size);
        for (const std::string &n : names)
            if (strcasecmp(n.c_str(), key) == 0) return copyValue("winspool," + printerPortName(n), out, size);
    }
    return copyValue(fallback, out, size);
}

} // namespace win
