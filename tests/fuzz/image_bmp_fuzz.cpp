// libFuzzer target: the BMP reader over memory, the RLE8 expansion of what
// it read, and the picture drawn onto a page image and a PDF page.
#include <cstddef>
#include <cstdint>

#include "draw/bmp_reader.h"
#include "draw/image_file.h"
#include "fuzz_images.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    imageKindFromBytes(data, size);
    BmpImage img;
    if (bmpReadMemory(data, size, &img) != 0) return 0;
    if (!fuzz::claimDecodable(img.info.header.biWidth, img.info.header.biHeight)) {
        bmpFree(&img);
        return 0;
    }
    if (bmpIsRle8(img.info.header)) {
        auto *rle = static_cast<const uint8_t *>(win::GlobalLock(img.pixels));
        win::BITMAPINFOHEADER h = img.info.header;
        uint8_t *rows = nullptr;
        if (rle && bmpExpandRle8(&h, img.info.colors, rle, img.pixelBytes, &rows) == 0) freeDibRows(rows);
        win::GlobalUnlock(img.pixels);
    }
    const int64_t width = img.info.header.biWidth, height = img.info.header.biHeight;
    bmpFree(&img);
    fuzz::drawOnPages(data, size, width, height < 0 ? -height : height);
    return 0;
}
