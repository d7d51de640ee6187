// libFuzzer target: the JPEG decoder over memory, and the picture drawn onto
// a page image and a PDF page.
#include <cstddef>
#include <cstdint>

#include "draw/jpeg_adapter.h"
#include "fuzz_images.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 0x7FFFFFFF) return 0;
    DibHeaderStorage header;
    uint8_t *rows = nullptr;
    int32_t w = 0, h = 0;
    if (jpegMemoryToDib(static_cast<int32_t>(size), data, 100, 600, 0, 100, 100, 0, &w, &h, &header, &rows) !=
        0)
        return 0;
    freeDibRows(rows);
    fuzz::drawOnPages(data, size, header.header.biWidth, header.header.biHeight);
    return 0;
}
