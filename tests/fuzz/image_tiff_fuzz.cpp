// libFuzzer target: the TIFF decoder over memory, and the picture drawn onto
// a page image and a PDF page.
#include <cstddef>
#include <cstdint>

#include "draw/tiff_adapter.h"
#include "fuzz_images.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 0x7FFFFFFF) return 0;
    int32_t w = 0, h = 0;
    win::BITMAPINFOHEADER *header = nullptr;
    win::HGLOBAL dib = tiffMemoryToDib(static_cast<int32_t>(size), data, 100, 600, 0, 100, 100, 0, &w, &h,
                                       &header, nullptr, nullptr);
    if (!dib) return 0;
    const int64_t width = header->biWidth, height = header->biHeight;
    win::GlobalFree(dib);
    fuzz::drawOnPages(data, size, width, height);
    return 0;
}
