#include "core/output_file.h"

#include "platform/win.h"

int32_t writeWholeFile(const char *name, const uint8_t *bytes, size_t size) {
    if (!name || !name[0] || size > 0xFFFFFFFFu) return -1;
    win::HANDLE f = win::CreateFileA(name, win::GENERIC_WRITE, 0, nullptr, win::CREATE_ALWAYS,
                                     win::FILE_ATTRIBUTE_NORMAL, nullptr);
    if (!f || f == win::INVALID_HANDLE_VALUE) return -1;
    win::DWORD written = 0;
    const bool ok = win::WriteFile(f, bytes, static_cast<win::DWORD>(size), &written, nullptr) &&
                    written == size;
    const bool closed = win::CloseHandle(f);
    if (ok && closed) return 0;
    removePartialFile(name);
    return -1;
}

void removePartialFile(const char *name) {
    // The platform deletes files only, never a device written to.
    const win::DWORD error = win::GetLastError();
    win::DeleteFileA(name);
    win::SetLastError(error);
}
