// The one guard around the body of an export: nothing thrown inside the
// engine crosses the C interface. Running out of memory is -4; anything
// else thrown is the export's own failure code.
#pragma once

#include <cstdint>
#include <new>

template <class Body> int32_t guardExport(int32_t failure, Body &&body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc &) {
        return -4;
    } catch (...) {
        return failure;
    }
}
