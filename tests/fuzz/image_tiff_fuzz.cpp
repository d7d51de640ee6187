// libFuzzer target: the TIFF decoder over memory.
#include <cstddef>
#include <cstdint>

#include "draw/tiff_adapter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 0x7FFFFFFF) return 0;
    int32_t w = 0, h = 0;
    win::HGLOBAL dib = tiffMemoryToDib(static_cast<int32_t>(size), data, 100, 600, 0, 100, 100, 0, &w, &h,
                                       nullptr, nullptr, nullptr);
    if (dib) win::GlobalFree(dib);
    return 0;
}
