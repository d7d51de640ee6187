// libFuzzer target: the PNG decoder over memory of a known length, and the
// picture drawn onto a page image (through the opacity mask where it has
// one) and a PDF page. The fuzz build reads on past checksums that do not
// match, so mutated chunks reach the decoder.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "draw/png_adapter.h"
#include "fuzz_images.h"

namespace {

// The picture size in the header chunk, which follows the signature.
bool claimsDecodableSize(const uint8_t *data, size_t size) {
    if (size < 24 || std::memcmp(data + 12, "IHDR", 4) != 0) return true;
    auto big = [data](size_t at) {
        return static_cast<int64_t>(data[at]) << 24 | data[at + 1] << 16 | data[at + 2] << 8 | data[at + 3];
    };
    return fuzz::claimDecodable(big(16), big(20));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (!claimsDecodableSize(data, size)) return 0;
    DibHeaderStorage header;
    uint8_t *rows = nullptr;
    int32_t w = 0, h = 0;
    if (pngMemoryToDib(data, size, 100, 600, 0, 100, 100, 0, &w, &h, &header, &rows) != 0) return 0;
    freeDibRows(rows);
    fuzz::drawOnPages(data, size, header.header.biWidth, header.header.biHeight);
    return 0;
}
