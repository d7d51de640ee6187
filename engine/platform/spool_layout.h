// Spooler records as the home system lays them out in the caller's buffer:
// the fixed records first, then their texts and blocks. Shared by the
// spool_* files only.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>

#include "platform/win_kernel.h"
#include "platform/win_types.h"

namespace win::spool {

// A dry run (no buffer) only counts the bytes needed.
struct Layout {
    LPBYTE base = nullptr;
    size_t capacity = 0;
    size_t cursor = 0;

    bool writing() const { return base != nullptr; }
    LPSTR text(const std::string &s) {
        const size_t n = s.size() + 1;
        LPSTR p = writing() ? reinterpret_cast<LPSTR>(base + cursor) : nullptr;
        if (p) std::memcpy(p, s.c_str(), n);
        cursor += n;
        return p;
    }
    LPSTR textOrNull(const std::string &s) { return s.empty() ? nullptr : text(s); }
    void *block(const std::string &bytes) {
        cursor = (cursor + 7) & ~size_t{7};
        void *p = writing() ? base + cursor : nullptr;
        if (p) std::memcpy(p, bytes.data(), bytes.size());
        cursor += bytes.size();
        return p;
    }
    template <class R> void record(size_t index, const R &r) {
        if (writing()) std::memcpy(base + index * sizeof(R), &r, sizeof(R));
    }
};

// Runs `fill(layout)` once to measure and once to write when it fits.
template <class F> BOOL layOut(size_t fixed, LPBYTE buffer, DWORD size, LPDWORD needed, F fill) {
    Layout dry;
    dry.cursor = fixed;
    fill(dry);
    if (needed) *needed = static_cast<DWORD>(dry.cursor);
    if (!buffer || size < dry.cursor) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    Layout real;
    real.base = buffer;
    real.capacity = size;
    real.cursor = fixed;
    fill(real);
    return TRUE;
}

} // namespace win::spool
