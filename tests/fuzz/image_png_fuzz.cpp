// libFuzzer target: the PNG decoder over memory of a known length.
#include <cstddef>
#include <cstdint>

#include "draw/png_adapter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    DibHeaderStorage header;
    uint8_t *rows = nullptr;
    int32_t w = 0, h = 0;
    if (pngMemoryToDib(data, size, 100, 600, 0, 100, 100, 0, &w, &h, &header, &rows) == 0) freeDibRows(rows);
    return 0;
}
