// Page bitmaps to PNG bytes in memory.
#include <cstdlib>
#include <cstring>

#include "draw/png_adapter.h"
#include "draw/png_stream.h"

namespace {

// Hung on libpng's I/O pointer by the address of `stream` and read back as this struct, so
// `stream` must stay the first member.
struct PngEncodeState {
    PngStream stream;
    png_bytep *rowTable;
};

// The state is fetched before the writer is destroyed, since only the writer leads to it.
void releaseWriter(png_structp png, png_infop info) {
    auto *state = static_cast<PngEncodeState *>(png_get_io_ptr(png));
    if (state) {
        std::free(state->stream.output);
        std::free(state->rowTable);
        std::free(state);
    }
    png_destroy_write_struct(&png, &info);
}

} // namespace

int32_t pngEncodeDib(void **writer, void **info, int32_t width, int32_t height, const uint8_t *rows,
                     PixelDensity density) {
    *writer = nullptr;
    *info = nullptr;
    if (width <= 0 || height <= 0 || !rows) return 0;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngSilentError, pngSilentWarning);
    if (!png) return 0;
    png_infop pi = png_create_info_struct(png);
    // Zeroed, so that releaseWriter can free `rowTable` even when an error comes before it is
    // allocated.
    auto *state = static_cast<PngEncodeState *>(std::calloc(1, sizeof(PngEncodeState)));
    if (!pi || !state) {
        std::free(state);
        png_destroy_write_struct(&png, &pi);
        return 0;
    }
    pngInitStream(png, &state->stream, false, nullptr, nullptr, nullptr, 0);
    // A libpng error below jumps back here. The I/O pointer now leads to the state, so
    // releaseWriter frees that too; the failure branch above has to free it by hand.
    if (setjmp(png_jmpbuf(png))) {
        releaseWriter(png, pi);
        return 0;
    }
    png_set_IHDR(png, pi, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color_8 sig{};
    sig.red = sig.green = sig.blue = 8;
    png_set_sBIT(png, pi, &sig);
    const int32_t perMetreX = pixelsPerMetre(density.x), perMetreY = pixelsPerMetre(density.y);
    if (perMetreX > 0 && perMetreY > 0)
        png_set_pHYs(png, pi, static_cast<png_uint_32>(perMetreX), static_cast<png_uint_32>(perMetreY),
                     PNG_RESOLUTION_METER);
    png_write_info(png, pi);
    png_set_bgr(png);
    // Rows are padded to 4 bytes: width 3 gives (72 + 31) / 32 * 4 = 12.
    size_t stride = (static_cast<size_t>(width) * 24 + 31) / 32 * 4;
    state->rowTable = static_cast<png_bytep *>(std::malloc(static_cast<size_t>(height) * sizeof(png_bytep)));
    if (!state->rowTable) png_error(png, "Out of memory");
    // The DIB's last row is the picture's top.
    for (int32_t y = 0; y < height; ++y)
        state->rowTable[y] = const_cast<png_bytep>(rows) + (static_cast<size_t>(height) - 1 - y) * stride;
    png_write_image(png, state->rowTable);
    png_write_end(png, pi);
    // The writer stays held until pngTakeEncoded, which needs only the output. The null keeps
    // releaseWriter from freeing the table a second time.
    std::free(state->rowTable);
    state->rowTable = nullptr;
    *writer = png;
    *info = pi;
    return static_cast<int32_t>(state->stream.outputCount);
}

// A null `dest` with the right size discards the PNG, as savePatternAsPng does when it runs out of
// memory. After a wrong size the writer is still held, so the caller can call again.
int32_t pngTakeEncoded(void *writer, void *info, int32_t size, void *dest) {
    auto png = static_cast<png_structp>(writer);
    auto pi = static_cast<png_infop>(info);
    if (!png) return -1;
    auto *state = static_cast<PngEncodeState *>(png_get_io_ptr(png));
    if (!state || size < 0 || static_cast<uint32_t>(size) != state->stream.outputCount) return -1;
    if (dest && size > 0) std::memcpy(dest, state->stream.output, state->stream.outputCount);
    releaseWriter(png, pi);
    return 0;
}
