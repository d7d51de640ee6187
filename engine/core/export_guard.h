// The guard every export body runs in: no C++ exception crosses the C
// interface. Memory that cannot be had is -4; anything else the export's
// own failure code.
#pragma once

#include <cstdint>
#include <new>

#include "core/result_codes.h"

template <class Body> int32_t guardExport(int32_t failure, Body &&body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc &) {
        return ERR_OUT_OF_MEMORY;
    } catch (...) {
        return failure;
    }
}
