// libFuzzer target: the TIFF decoder over memory, and the picture drawn onto
// a page image and a PDF page.
#include <cstddef>
#include <cstdint>

#include <tiffio.h>

#include "draw/tiff_adapter.h"
#include "fuzz_images.h"

namespace {

// Whether the first picture of the file claims a size the target decodes.
bool claimsDecodableSize(const uint8_t *data, size_t size) {
    TIFF *tif = tiffOpenStream(nullptr, data, size, "r");
    if (!tif) return true; // the decoder refuses it as quickly
    uint32_t w = 0, h = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
    TIFFClose(tif);
    return fuzz::claimDecodable(w, h);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 0x7FFFFFFF || !claimsDecodableSize(data, size)) return 0;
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
