// What the fuzz targets share: inputs handed to the engine as files that
// live in memory only, and small jobs made afresh for every input, so that a
// run leaves nothing behind and allocates what it frees (libFuzzer then has
// no cause to run an input twice looking for a leak).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

#include "kbrapi101.h"
#include "platform/win.h"

namespace fuzz {

// An input as a file: a memfd named by its /proc path, gone when closed,
// even when the target dies.
class MemoryFile {
public:
    MemoryFile(const void *data, size_t size) {
        fd_ = ::memfd_create("kbfuzz", MFD_CLOEXEC);
        if (fd_ < 0) return;
        const auto *p = static_cast<const uint8_t *>(data);
        for (size_t done = 0; done < size;) {
            const ssize_t n = ::write(fd_, p + done, size - done);
            if (n <= 0) {
                ::close(fd_);
                fd_ = -1;
                return;
            }
            done += static_cast<size_t>(n);
        }
        path_ = "/proc/self/fd/" + std::to_string(fd_);
    }
    ~MemoryFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    MemoryFile(const MemoryFile &) = delete;
    MemoryFile &operator=(const MemoryFile &) = delete;
    const char *path() const { return fd_ >= 0 ? path_.c_str() : nullptr; }

private:
    int fd_ = -1;
    std::string path_;
};

inline win::HDC screenDc() {
    static win::HDC dc = win::GetDC(nullptr);
    return dc;
}

// The built-in virtual printer, the reference device of page-image jobs.
inline win::HDC printerDc() {
    static win::HDC dc = win::CreateDCA("WINSPOOL", win::VIRTUAL_PRINTER_NAME, nullptr, nullptr);
    return dc;
}

// Page sizes of the jobs below, 0.01 mm: small pages keep every run quick.
constexpr int32_t PAGE_SIDE = 5000;

// A job closed at the end of its scope; the output goes nowhere (a page
// image job with a one-character name keeps its bytes, a PDF job writes to
// /dev/null).
class Job {
public:
    explicit Job(int32_t handle) : handle_(handle) {}
    ~Job() {
        if (handle_ > 0) {
            kbAbortDoc(handle_);
            kbClose(handle_);
        }
    }
    Job(const Job &) = delete;
    Job &operator=(const Job &) = delete;
    int32_t handle() const { return handle_; }
    bool open() const { return handle_ > 0; }

private:
    int32_t handle_;
};

// A BMP page-image job on the 96-dpi screen with a page of its own size.
inline int32_t openImageJob() {
    return kbCreate(KB_KIND_BMP, 0, reinterpret_cast<KBHDC>(printerDc()), reinterpret_cast<KBHDC>(screenDc()),
                    PAGE_SIDE, PAGE_SIDE, "x");
}

// A PDF job on the default printer; its page takes the form's paper, or
// this small size without a form.
inline int32_t openPdfJob() { return kbCreate(KB_KIND_PDF, 0, 0, 0, PAGE_SIDE, PAGE_SIDE, "/dev/null"); }

// Deterministic choices from an input's bytes.
inline uint32_t mix(const uint8_t *data, size_t size) {
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 16777619u;
    return h;
}

} // namespace fuzz
