#include "draw/png_picture.h"

#include <cstring>
#include <new>

#include "draw/dib_image.h"
#include "draw/image_reduce.h"
#include "draw/png_loader.h"

namespace {

// Where the loader's rows go: straight into the picture at its own size,
// or through the reducer.
struct RowTarget {
    PngPicture *out = nullptr;
    uint32_t width = 0; // the file's
    int channels = 3;   // of the loader's rows: 1 grey, 3 RGB, 4 RGBA
    int bits = 8;       // a sample: 1 for black-and-white rows
    size_t rowBytes = 0;
    PngBackground background{};
    bool masked = false; // wholly opaque pixels marked
    bool reducing = false;
    RowReducer reducer;
    std::vector<uint8_t> colour; // a row of the file's width, blue-green-red
    std::vector<uint8_t> marked; // the same with each pixel's opacity (255 or 0) as a fourth byte
    std::vector<uint8_t> kept;   // masked and reduced: the kept picture, 4 bytes a pixel
};

// A loader row as blue-green-red pixels (grey spread, alpha mixed).
void toColour(const RowTarget &t, const uint8_t *row, uint8_t *out) {
    if (t.channels == 1) {
        for (uint32_t x = 0; x < t.width; ++x) {
            const uint8_t v = t.bits == 1 ? ((row[x >> 3] >> (7 - (x & 7))) & 1 ? 255 : 0) : row[x];
            std::memset(out + x * 3u, v, 3);
        }
        return;
    }
    pngPixelsToRows(t.width, 1, t.channels, row, t.rowBytes, t.background, out);
}

uint8_t opacity(const uint8_t *rgba) { return rgba[3] == 255 ? 255 : 0; }

void takeRow(void *context, uint32_t y, const uint8_t *row) {
    auto &t = *static_cast<RowTarget *>(context);
    PngPicture &out = *t.out;
    if (!t.reducing) {
        toColour(t, row, out.rows.data() + y * static_cast<size_t>(dibRowStride(out.width, 24)));
        if (t.masked)
            for (uint32_t x = 0; x < t.width; ++x)
                out.opaque[static_cast<size_t>(y) * t.width + x] = opacity(row + x * 4u);
        return;
    }
    if (t.bits == 1) {
        t.reducer.addBilevel(static_cast<int32_t>(y), row, 0, 255);
        return;
    }
    if (t.channels == 1) {
        t.reducer.add(static_cast<int32_t>(y), row);
        return;
    }
    toColour(t, row, t.colour.data());
    if (!t.masked) {
        t.reducer.add(static_cast<int32_t>(y), t.colour.data());
        return;
    }
    for (uint32_t x = 0; x < t.width; ++x) {
        std::memcpy(t.marked.data() + x * 4u, t.colour.data() + x * 3u, 3);
        t.marked[x * 4u + 3] = opacity(row + x * 4u);
    }
    t.reducer.add(static_cast<int32_t>(y), t.marked.data());
}

// The reduced masked picture into rows and opacity.
void splitMarked(const RowTarget &t, PngPicture &out) {
    const size_t stride = static_cast<size_t>(dibRowStride(out.width, 24));
    for (uint32_t y = 0; y < out.height; ++y)
        for (uint32_t x = 0; x < out.width; ++x) {
            const uint8_t *p = t.kept.data() + (static_cast<size_t>(y) * out.width + x) * 4;
            std::memcpy(out.rows.data() + y * stride + x * 3u, p, 3);
            out.opaque[static_cast<size_t>(y) * out.width + x] = p[3];
        }
}

// Room for the picture as kept and the rows the reduction works on; false
// when memory runs out or the sizes are unsound.
bool prepare(RowTarget &t, PngPicture &out, PictureSize kept) {
    const uint64_t total = dibRowStride(kept.width, 24) * static_cast<uint64_t>(kept.height);
    if (total == 0 || total > DIB_MAX_BYTES) return false;
    try {
        out.rows.assign(static_cast<size_t>(total), 0);
        if (t.masked) out.opaque.assign(static_cast<size_t>(kept.dots()), 0);
        if (!t.reducing) return true;
        t.colour.resize(static_cast<size_t>(t.width) * 3);
        if (t.masked) {
            t.marked.resize(static_cast<size_t>(t.width) * 4);
            t.kept.resize(static_cast<size_t>(kept.dots()) * 4);
        }
    } catch (const std::bad_alloc &) {
        return false;
    }
    const int channels = t.masked ? 4 : t.channels == 1 ? 1 : 3;
    return t.masked
               ? t.reducer.begin(static_cast<int32_t>(t.width), static_cast<int32_t>(out.sourceHeight), kept, 4,
                                 4, true, t.kept.data(), static_cast<size_t>(kept.width) * 4, false)
               : t.reducer.begin(static_cast<int32_t>(t.width), static_cast<int32_t>(out.sourceHeight), kept,
                                 channels, 3, false, out.rows.data(),
                                 static_cast<size_t>(dibRowStride(kept.width, 24)), false);
}

} // namespace

int loadPngPicture(FILE *stream, const uint8_t *data, size_t size, PngBackground background,
                   const PngRequest &request, PngPicture &out) {
    out = PngPicture{};
    uint32_t width = 0, height = 0;
    if (pngLoadOpen(stream, nullptr, data, size, &width, &height) != 0) return -3;
    if (pngLoadBackground(&background.red, &background.green, &background.blue) == 2) return -3;
    RowTarget t;
    t.out = &out;
    t.width = width;
    t.background = background;
    out.sourceWidth = width;
    out.sourceHeight = height;
    if (pngLoadTransform(PNG_DISPLAY_EXPONENT, true, &t.rowBytes, &t.channels, &t.bits) != 0) return -3;
    // The devices draw only the wholly opaque pixels of a PNG with a
    // transparency chunk and alpha; the others they mix.
    t.masked = request.mask && pngLoadTransCount() > 0 && t.channels == 4;
    const PictureSize kept = keptSize(request.detail, static_cast<int32_t>(width), static_cast<int32_t>(height),
                                      request.zoom, request.dpi, request.imageDpi, request.w, request.h,
                                      request.fit);
    const int64_t held = pngLoadInterlaced() ? int64_t{width} * height : 0;
    t.reducing = isReduced(request.detail, kept);
    out.width = static_cast<uint32_t>(kept.width);
    out.height = static_cast<uint32_t>(kept.height);
    if (!chargeDecoding(request.detail, kept, held) || !prepare(t, out, kept)) {
        pngLoadClose(1);
        out = PngPicture{};
        return -3;
    }
    if (pngLoadRows(takeRow, &t) != 0) {
        out = PngPicture{};
        return -3;
    }
    pngLoadClose(1);
    if (t.reducing) {
        t.reducer.finish();
        if (t.masked) splitMarked(t, out);
    }
    return 0;
}
