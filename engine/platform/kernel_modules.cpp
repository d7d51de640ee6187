// The one library the engine looks up at run time, and its one function.
#include "platform/win_kernel.h"
#include "platform/win_gdi.h"
#include "platform/handle_table.h"

#include <mutex>
#include <cstring>
#include <strings.h>

namespace win {

namespace {

struct Module {
    unsigned references = 0;
};

HandleTable<Module> &modules() {
    static HandleTable<Module> table(HandleFamily::Module);
    return table;
}

// Guards gdiModule and the reference count, which must change together.
std::mutex modulesLock;
// Handle value of the single loaded module, 0 while nobody holds it.
uint32_t gdiModule = 0;

} // namespace

// There are no system-wide user-defined characters here to turn on.
BOOL EnableEUDC(BOOL) { return FALSE; }

HMODULE LoadLibraryA(LPCSTR name) {
    if (!name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // The whole name is compared without regard to case, so a name with a folder in front is not
    // found.
    if (strcasecmp(name, "gdi32.dll") != 0 && strcasecmp(name, "gdi32") != 0) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    std::lock_guard<std::mutex> g(modulesLock);
    Module *m = modules().get(gdiModule);
    // Either the first load or the first one after the last FreeLibrary; later loads share this
    // entry and its handle.
    if (!m) {
        gdiModule = modules().add(std::make_unique<Module>());
        m = modules().get(gdiModule);
        if (!m) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
    }
    ++m->references;
    return handleFromValue<HMODULE>(gdiModule);
}

FARPROC GetProcAddress(HMODULE module, LPCSTR name) {
    {
        std::lock_guard<std::mutex> g(modulesLock);
        if (!modules().get(handleValue(module))) {
            SetLastError(ERROR_MOD_NOT_FOUND);
            return nullptr;
        }
    }
    // Values below 0x10000 are ordinals, not names.
    if (reinterpret_cast<uintptr_t>(name) < 0x10000 || std::strcmp(name, "EnableEUDC") != 0) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    // The caller must cast this back to the type of EnableEUDC before calling it.
    return reinterpret_cast<FARPROC>(&EnableEUDC);
}

BOOL FreeLibrary(HMODULE module) {
    std::lock_guard<std::mutex> g(modulesLock);
    Module *m = modules().get(handleValue(module));
    if (!m) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return FALSE;
    }
    // Each LoadLibraryA needs its own FreeLibrary: after two loads, the first free only lowers the
    // count to 1. Clearing gdiModule makes the next load start a new entry.
    if (--m->references == 0) {
        modules().remove(handleValue(module));
        gdiModule = 0;
    }
    return TRUE;
}

} // namespace win
