// The guard every export body runs in: no C++ exception crosses the C
// interface. Memory that cannot be had is -4, or the export's own memory
// code; anything else the export's own failure code.
#pragma once

#include <cstdint>
#include <new>

#include "core/job_table.h"
#include "core/result_codes.h"

template <class Body> int32_t guardExport(int32_t failure, int32_t memory, Body &&body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc &) {
        return memory;
    } catch (...) {
        return failure;
    }
}

template <class Body> int32_t guardExport(int32_t failure, Body &&body) noexcept {
    return guardExport(failure, ERR_OUT_OF_MEMORY, static_cast<Body &&>(body));
}

// The exports that open jobs fail with -1 and keep the reason for
// kbGetOpenError: -105 for memory, else `reason`.
template <class Body> int32_t guardOpenExport(int32_t reason, Body &&body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc &) {
        setOpenError(OPEN_ERR_MEMORY);
    } catch (...) {
        setOpenError(reason);
    }
    return OPEN_FAILED;
}
