// libFuzzer target: the PNG decoder over memory of a known length, and the
// picture drawn onto a page image (through the opacity mask where it has
// one) and a PDF page. The fuzz build reads on past checksums that do not
// match, so mutated chunks reach the decoder.
#include <cstddef>
#include <cstdint>

#include "draw/png_adapter.h"
#include "fuzz_images.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    DibHeaderStorage header;
    uint8_t *rows = nullptr;
    int32_t w = 0, h = 0;
    if (pngMemoryToDib(data, size, 100, 600, 0, 100, 100, 0, &w, &h, &header, &rows) != 0) return 0;
    freeDibRows(rows);
    fuzz::drawOnPages(data, size, header.header.biWidth, header.header.biHeight);
    return 0;
}
