// PNG to DibImage through the global loader.
#include <cstdlib>
#include <cstring>

#include "draw/image_file.h"
#include "draw/image_place.h"
#include "draw/png_adapter.h"
#include "draw/png_picture.h"

using namespace win;

// `rows` must hold the stride times `height` bytes. At width 3 a row takes 12 bytes, 9 of colour
// and 3 of padding, and the padding is left as the caller had it.
void pngPixelsToRows(uint32_t width, uint32_t height, int channels, const uint8_t *pixels, size_t rowBytes,
                     PngBackground bg, uint8_t *rows) {
    size_t stride = static_cast<size_t>(dibRowStride(width, 24));
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t *src = pixels + y * rowBytes;
        uint8_t *dest = rows + y * stride;
        for (uint32_t x = 0; x < width; ++x, dest += 3) {
            uint8_t r = src[0], g = src[1], b = src[2];
            if (channels == 4) {
                uint8_t a = src[3];
                // A rounded division by 255 done with 256 alone: for c 200 and a 128 over black, t
                // is 25600 + 128 = 25728, t / 256 is 100, and 25828 / 256 gives 100. The largest t
                // is 65025 + 128 = 65153, so 16 bits hold it.
                auto mix = [a](uint8_t c, uint8_t back) {
                    uint16_t t = static_cast<uint16_t>(c * a + back * (255 - a) + 128);
                    return static_cast<uint8_t>((t + t / 256) / 256);
                };
                // The two ends skip the mix, which would give the same bytes.
                if (a == 0) {
                    r = bg.red;
                    g = bg.green;
                    b = bg.blue;
                } else if (a != 255) {
                    r = mix(r, bg.red);
                    g = mix(g, bg.green);
                    b = mix(b, bg.blue);
                }
            }
            dest[0] = b;
            dest[1] = g;
            dest[2] = r;
            src += channels;
        }
    }
}

namespace {

// Decodes the PNG the loader is given into `header` and `*rows`; the
// background starts black.
int decodePng(FILE *stream, const uint8_t *data, size_t size, int32_t zoom, int32_t dpi, int32_t imageDpi,
              int32_t w, int32_t h, int32_t fit, int32_t *drawnWidth, int32_t *drawnHeight,
              DibHeaderStorage *header, uint8_t **rows) {
    PngPicture picture;
    if (loadPngPicture(stream, data, size, PngBackground{0, 0, 0}, PngRequest{}, picture) != 0) return -3;
    // The rows must outlive `picture`, so they go into a malloc block of their own. `*rows` is set
    // only once nothing more can fail, and both callers clear it first, so a failure leaves it
    // null.
    auto *out = static_cast<uint8_t *>(std::malloc(picture.rows.size()));
    if (!out) return -3;
    std::memcpy(out, picture.rows.data(), picture.rows.size());
    const auto width = static_cast<int32_t>(picture.width), height = static_cast<int32_t>(picture.height);
    header->header = dibInfoHeader(width, height, 24);
    // The placement only yields the drawn size to report; the header and rows keep the PNG's own
    // pixel size.
    PlacedImage p = placeImageRect(width, height, 0, 0, w, h, zoom, dpi, imageDpi, fit);
    if (drawnWidth) *drawnWidth = p.width;
    if (drawnHeight) *drawnHeight = p.height;
    *rows = out;
    return 0;
}

} // namespace

int pngFileToDib(const char *path, int32_t zoom, int32_t dpi, int32_t imageDpi, int32_t w, int32_t h,
                 int32_t fit, int32_t *drawnWidth, int32_t *drawnHeight, DibHeaderStorage *header,
                 uint8_t **rows) {
    *rows = nullptr;
    return decodeImageFile(path, [&](std::FILE *f) {
        return decodePng(f, nullptr, 0, zoom, dpi, imageDpi, w, h, fit, drawnWidth, drawnHeight, header, rows);
    });
}

int pngMemoryToDib(const uint8_t *data, size_t size, int32_t zoom, int32_t dpi, int32_t imageDpi, int32_t w,
                   int32_t h, int32_t fit, int32_t *drawnWidth, int32_t *drawnHeight, DibHeaderStorage *header,
                   uint8_t **rows) {
    *rows = nullptr;
    // Refused here because decodePng would otherwise be given neither a stream nor memory.
    if (!data) return -3;
    return decodePng(nullptr, data, size, zoom, dpi, imageDpi, w, h, fit, drawnWidth, drawnHeight, header,
                     rows);
}
