#include "draw/png_picture.h"

#include <cstdlib>
#include <new>

#include "draw/dib_image.h"
#include "draw/png_loader.h"

int loadPngPicture(FILE *stream, const uint8_t *data, size_t size, PngBackground background, PngPicture &out) {
    out = PngPicture{};
    if (pngLoadOpen(stream, nullptr, data, size, &out.width, &out.height) != 0) return -3;
    if (pngLoadBackground(&background.red, &background.green, &background.blue) == 2) return -3;
    const uint64_t total = dibRowStride(out.width, 24) * out.height;
    if (total == 0 || total > DIB_MAX_BYTES) {
        pngLoadClose(1);
        return -3;
    }
    size_t rowBytes = 0;
    int channels = 0;
    uint8_t *pixels = pngLoadImage(PNG_DISPLAY_EXPONENT, &rowBytes, &channels);
    if (!pixels) return -3;
    const int transparencyEntries = pngLoadTransCount();
    pngLoadClose(0);
    try {
        out.rows.assign(static_cast<size_t>(total), 0);
        // The devices draw only the wholly opaque pixels of a PNG with a
        // transparency chunk and alpha; the others they mix.
        if (transparencyEntries > 0 && channels == 4) {
            out.opaque.resize(static_cast<size_t>(out.width) * out.height);
            for (uint32_t y = 0; y < out.height; ++y)
                for (uint32_t x = 0; x < out.width; ++x)
                    out.opaque[static_cast<size_t>(y) * out.width + x] =
                        pixels[y * rowBytes + x * 4u + 3] == 255 ? 255 : 0;
        }
    } catch (const std::bad_alloc &) {
        std::free(pixels);
        return -3;
    }
    pngPixelsToRows(out.width, out.height, channels, pixels, rowBytes, background, out.rows.data());
    std::free(pixels);
    return 0;
}
