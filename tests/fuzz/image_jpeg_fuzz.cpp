// libFuzzer target: the JPEG decoder over memory, and the picture drawn onto
// a page image and a PDF page.
#include <cstddef>
#include <cstdint>

#include "draw/jpeg_adapter.h"
#include "fuzz_images.h"

namespace {

// The picture size in the first frame header (SOF0 to SOF15 but DHT, JPG
// and DAC), found by walking the marker segments.
bool claimsDecodableSize(const uint8_t *data, size_t size) {
    size_t at = 2;
    while (at + 4 <= size) {
        if (data[at] != 0xFF) return true;
        const uint8_t marker = data[at + 1];
        if (marker == 0xFF) {
            ++at;
            continue;
        }
        const size_t length = static_cast<size_t>(data[at + 2]) << 8 | data[at + 3];
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
                           marker != 0xCC;
        if (frame) {
            if (at + 9 > size) return true;
            const int64_t height = data[at + 5] << 8 | data[at + 6], width = data[at + 7] << 8 | data[at + 8];
            return fuzz::claimDecodable(width, height);
        }
        if (marker == 0xDA || marker == 0xD9) return true;
        at += 2 + length;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 0x7FFFFFFF || !claimsDecodableSize(data, size)) return 0;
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
