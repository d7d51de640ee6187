// The guard around the body of an export: nothing thrown inside an export
// crosses the C interface; running out of memory becomes -4 and any other
// escaping exception the export's own failure code.
#pragma once

#include <cstdint>
#include <new>

constexpr int32_t ERR_OUT_OF_MEMORY = -4;

template <typename Body>
int32_t guardExport(int32_t failure, Body &&body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc &) {
        return ERR_OUT_OF_MEMORY;
    } catch (...) {
        return failure;
    }
}
