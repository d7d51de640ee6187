/*
 * Reads one PNG at a time through libpng, with the reader, its buffers and the picture's
 * properties in one shared state. Opening checks the signature and header, the transform step
 * fixes the output format, and the row step then hands finished rows to a sink; pngLoadImage joins
 * the last two for callers who want one block. libpng reports errors by jumping, so open,
 * background, transform and rows each arm their own landing point. An error there destroys the
 * reader, and later steps then fail until the next open.
 */
#include "draw/png_loader.h"

#include <cstdlib>
#include <cstring>

#include <sys/stat.h>

#include "core/image_limits.h"
#include "draw/bmp_format.h"
#include "draw/png_stream.h"

using namespace win;

namespace {

// Ancillary chunks libpng keeps, and the bytes any one chunk may hold or
// inflate to.
constexpr png_uint_32 PNG_CHUNKS_KEPT_MAX = 128;
constexpr png_alloc_size_t PNG_CHUNK_BYTES_MAX = 8u << 20;
// Chunks of any length the drawing never reads (profiles, palettes of
// suggestions, text, calibrations, Exif): skipped unread, so that one
// claiming gigabytes costs nothing but the read that finds it short.
constexpr png_byte PNG_CHUNKS_SKIPPED[] = "iCCP\0sPLT\0tEXt\0zTXt\0iTXt\0pCAL\0sCAL\0eXIf";
// Must match the list above, where each name takes five bytes: four letters and a zero, the last
// zero being the string's own.
constexpr int PNG_CHUNKS_SKIPPED_COUNT = 8;

struct PngLoaderState {
    png_structp png;
    png_infop info;
    // One row or the whole picture while pngLoadRows runs; after pngLoadImage, the finished image
    // until pngLoadClose.
    uint8_t *pixels;
    // Used for interlaced pictures only.
    png_bytep *rowTable;
    uint32_t width, height;
    int bitDepth, colorType;
    int transCount;
    size_t rowBytes;
    PngStream stream;
};

PngLoaderState g_loader;

// Leaves `pixels` and `rowTable` alone; whoever calls this frees them where they may be set.
void destroyReader() {
    if (g_loader.png) png_destroy_read_struct(&g_loader.png, &g_loader.info, nullptr);
    g_loader.png = nullptr;
    g_loader.info = nullptr;
}

// Whether the file, whole, is long enough for the rows its header claims:
// deflate makes at most 1032 bytes of one, so a far shorter file is refused
// before its picture is allocated. Input of unknown length passes.
bool storedDataCanFill(png_structp png, png_infop info) {
    const PngStream &s = g_loader.stream;
    uint64_t stored = s.memory ? s.memorySize : 0;
    struct stat st {};
    if (s.stream && fstat(fileno(s.stream), &st) == 0 && st.st_size > 0)
        stored = static_cast<uint64_t>(st.st_size);
    else if (!s.memory) return true;
    // No transform is set yet, so channels and depth are those stored in the file: a palette
    // picture counts one channel. The cast keeps the product in 64 bits.
    const uint64_t rowBits = static_cast<uint64_t>(g_loader.width) * png_get_channels(png, info) *
                             g_loader.bitDepth;
    // The extra byte is the filter type before each row. For 10000 x 10000 RGB at 8 bits this is
    // 30001 * 10000 = 300010000 bytes; divided by 1032 that is 290707, so with the slack a file of
    // 225171 bytes or more passes.
    const uint64_t raw = ((rowBits + 7) / 8 + 1) * g_loader.height;
    constexpr uint64_t DEFLATE_RATIO_MAX = 1032, SLACK = 64u << 10;
    return raw / DEFLATE_RATIO_MAX <= stored + SLACK;
}

} // namespace

// A handle is preferred to memory, and memory to a stream. Returns 0, 1 when the signature cannot
// be read or is wrong, 2 on a libpng error, 4 when the reader cannot be created; `*width` and
// `*height` are set only on 0.
int pngLoadOpen(FILE *stream, HANDLE handle, const uint8_t *memory, size_t memorySize, uint32_t *width,
                uint32_t *height) {
    pngLoadClose(1); // a reader left by an earlier caller
    uint8_t sig[PNG_SIGNATURE_BYTES];
    if (handle) {
        DWORD got = 0;
        if (!ReadFile(handle, sig, sizeof sig, &got, nullptr) || got != sizeof sig) return 1;
    } else if (memory) {
        if (memorySize < sizeof sig) return 1;
        std::memcpy(sig, memory, sizeof sig);
    } else {
        if (!stream || std::fread(sig, 1, sizeof sig, stream) != sizeof sig) return 1;
    }
    if (png_sig_cmp(sig, 0, sizeof sig) != 0) return 1;

    g_loader.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngSilentError, pngSilentWarning);
    if (!g_loader.png) return 4;
    g_loader.info = png_create_info_struct(g_loader.png);
    if (!g_loader.info) {
        destroyReader();
        return 4;
    }
    if (setjmp(png_jmpbuf(g_loader.png))) {
        destroyReader();
        return 2;
    }
    // These limits bound each side alone; the pixel count is checked once the header is known.
    // They and the chunk settings must come before png_read_info, which already reads chunks.
    png_set_user_limits(g_loader.png, static_cast<png_uint_32>(IMAGE_MAX_PIXELS),
                        static_cast<png_uint_32>(IMAGE_MAX_PIXELS));
    png_set_chunk_cache_max(g_loader.png, PNG_CHUNKS_KEPT_MAX);
    png_set_chunk_malloc_max(g_loader.png, PNG_CHUNK_BYTES_MAX);
    png_set_keep_unknown_chunks(g_loader.png, PNG_HANDLE_CHUNK_NEVER, PNG_CHUNKS_SKIPPED,
                                PNG_CHUNKS_SKIPPED_COUNT);
    pngInitStream(g_loader.png, &g_loader.stream, true, stream, handle, memory, memorySize);
    // The signature has already been read from the stream or handle, so libpng must not expect it
    // again.
    png_set_sig_bytes(g_loader.png, PNG_SIGNATURE_BYTES);
    png_read_info(g_loader.png, g_loader.info);
    png_uint_32 w = 0, h = 0;
    int depth = 0, colorType = 0;
    png_get_IHDR(g_loader.png, g_loader.info, &w, &h, &depth, &colorType, nullptr, nullptr, nullptr);
    // png_error does not return: it jumps to the landing point above, and the open gives 2.
    if (!imagePixelsAllowed(w, h)) png_error(g_loader.png, "Image too large");
    g_loader.width = w;
    g_loader.height = h;
    g_loader.bitDepth = depth;
    g_loader.colorType = colorType;
    // Needs the size and depth stored just above.
    if (!storedDataCanFill(g_loader.png, g_loader.info)) png_error(g_loader.png, "Not enough image data");
    g_loader.transCount = 0;
    png_bytep trans = nullptr;
    int count = 0;
    png_color_16p transColor = nullptr;
    if (png_get_valid(g_loader.png, g_loader.info, PNG_INFO_tRNS) &&
        png_get_tRNS(g_loader.png, g_loader.info, &trans, &count, &transColor))
        g_loader.transCount = count;
    *width = w;
    *height = h;
    return 0;
}

// Gives the bKGD colour as 8-bit values. Returns 1 without such a chunk, leaving the outputs
// untouched, and 2 when there is no reader or libpng fails.
int pngLoadBackground(uint8_t *red, uint8_t *green, uint8_t *blue) {
    if (!g_loader.png) return 2;
    if (setjmp(png_jmpbuf(g_loader.png))) {
        destroyReader();
        return 2;
    }
    png_color_16p bg = nullptr;
    if (!png_get_valid(g_loader.png, g_loader.info, PNG_INFO_bKGD) ||
        !png_get_bKGD(g_loader.png, g_loader.info, &bg) || !bg)
        return 1;
    // A palette picture has the colour bit set, so even at a low depth it is not grey and takes
    // the last branch.
    bool grey = (g_loader.colorType & PNG_COLOR_MASK_COLOR) == 0;
    if (g_loader.bitDepth == 16) {
        *red = static_cast<uint8_t>(bg->red >> 8);
        *green = static_cast<uint8_t>(bg->green >> 8);
        *blue = static_cast<uint8_t>(bg->blue >> 8);
    } else if (grey && g_loader.bitDepth < 8) {
        // Spreads the value over 0 to 255: at 2 bits 2 becomes 170, at 4 bits 15 becomes 255. A
        // chunk may hold more than the depth allows, hence the cap below.
        unsigned v = bg->gray;
        if (g_loader.bitDepth == 1) v = v ? 255 : 0;
        else if (g_loader.bitDepth == 2) v *= 85;
        else v *= 17;
        if (v > 255) v = 255;
        *red = *green = *blue = static_cast<uint8_t>(v);
    } else {
        *red = static_cast<uint8_t>(bg->red);
        *green = static_cast<uint8_t>(bg->green);
        *blue = static_cast<uint8_t>(bg->blue);
    }
    return 0;
}

// Must run between pngLoadOpen and pngLoadRows, which takes its row length from here. The output
// is 3 or 4 channels of 8 bits; with `greyAsIs`, a grey picture without transparency keeps one
// channel, of 1 bit if stored so and otherwise 8.
int pngLoadTransform(double displayExponent, bool greyAsIs, size_t *rowBytes, int *channels, int *bits) {
    if (!g_loader.png) return 2;
    if (setjmp(png_jmpbuf(g_loader.png))) {
        destroyReader();
        return 2;
    }
    png_structp png = g_loader.png;
    png_infop info = g_loader.info;
    // Transparency becomes an alpha channel, so such a grey picture cannot stay at one channel.
    const bool tRNS = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    const bool keepGrey = greyAsIs && g_loader.colorType == PNG_COLOR_TYPE_GRAY && !tRNS;
    // Black and white stay bits: gamma leaves both as they are.
    const bool bilevel = keepGrey && g_loader.bitDepth == 1;
    if (!bilevel && (g_loader.colorType == PNG_COLOR_TYPE_PALETTE ||
                     (g_loader.colorType == PNG_COLOR_TYPE_GRAY && g_loader.bitDepth < 8) || tRNS))
        png_set_expand(png);
    if (g_loader.bitDepth == 16) png_set_strip_16(png);
    if (!keepGrey &&
        (g_loader.colorType == PNG_COLOR_TYPE_GRAY || g_loader.colorType == PNG_COLOR_TYPE_GRAY_ALPHA))
        png_set_gray_to_rgb(png);
    double gamma = 0;
    if (!bilevel && png_get_valid(png, info, PNG_INFO_gAMA) && png_get_gAMA(png, info, &gamma) && gamma > 0)
        png_set_gamma(png, displayExponent, gamma);
    // Interlaced images are read whole; set before the update, as libpng asks.
    png_set_interlace_handling(png);
    // From here row length and channels describe the transformed rows; asked earlier, they would
    // be the file's.
    png_read_update_info(png, info);
    const size_t rb = png_get_rowbytes(png, info);
    const int ch = png_get_channels(png, info);
    if ((ch != 3 && ch != 4 && !(keepGrey && ch == 1)) || rb == 0) png_error(png, "Bad size");
    g_loader.rowBytes = rb;
    *rowBytes = rb;
    *channels = ch;
    if (bits) *bits = bilevel ? 1 : 8;
    return 0;
}

bool pngLoadInterlaced() {
    return g_loader.png && png_get_interlace_type(g_loader.png, g_loader.info) != PNG_INTERLACE_NONE;
}

// Passes rows 0 to height - 1 to `take` in order. A row is valid only during its call: plain
// pictures reuse one buffer, and interlaced ones are freed at the end.
int pngLoadRows(PngRowSink take, void *context) {
    if (!g_loader.png) return 2;
    // The buffers live in the shared state rather than in locals, so they can still be found and
    // freed after a jump.
    if (setjmp(png_jmpbuf(g_loader.png))) {
        std::free(g_loader.rowTable);
        std::free(g_loader.pixels);
        g_loader.rowTable = nullptr;
        g_loader.pixels = nullptr;
        destroyReader();
        return 2;
    }
    png_structp png = g_loader.png;
    const size_t rb = g_loader.rowBytes;
    // An interlaced picture comes out whole; any other a row at a time.
    const bool whole = pngLoadInterlaced();
    const uint64_t total = static_cast<uint64_t>(rb) * (whole ? g_loader.height : 1);
    if (total > DIB_MAX_BYTES) png_error(png, "Bad size");
    g_loader.pixels = static_cast<uint8_t *>(std::malloc(static_cast<size_t>(total)));
    if (!g_loader.pixels) png_error(png, "Out of memory");
    // Interlacing spreads a row's pixels over several passes, so no row can be handed on before
    // the last pass is done.
    if (whole) {
        g_loader.rowTable = static_cast<png_bytep *>(std::malloc(g_loader.height * sizeof(png_bytep)));
        if (!g_loader.rowTable) png_error(png, "Out of memory");
        for (uint32_t y = 0; y < g_loader.height; ++y) g_loader.rowTable[y] = g_loader.pixels + y * rb;
        png_read_image(png, g_loader.rowTable);
        for (uint32_t y = 0; y < g_loader.height; ++y) take(context, y, g_loader.rowTable[y]);
        std::free(g_loader.rowTable);
        g_loader.rowTable = nullptr;
    } else {
        for (uint32_t y = 0; y < g_loader.height; ++y) {
            png_read_row(png, g_loader.pixels, nullptr);
            take(context, y, g_loader.pixels);
        }
    }
    // Reads on to the end of the PNG. An error here fails the call although the sink has had every
    // row.
    png_read_end(png, nullptr);
    std::free(g_loader.pixels);
    g_loader.pixels = nullptr;
    return 0;
}

// The returned block also stays in the shared state: pngLoadClose(0) leaves it to the caller,
// while pngLoadClose(1), and so the next pngLoadOpen, frees it. On null the reader is gone.
uint8_t *pngLoadImage(double displayExponent, size_t *rowBytes, int *channels) {
    if (pngLoadTransform(displayExponent, false, rowBytes, channels, nullptr) != 0) return nullptr;
    const uint64_t total = static_cast<uint64_t>(*rowBytes) * g_loader.height;
    auto *image = total <= DIB_MAX_BYTES ? static_cast<uint8_t *>(std::malloc(static_cast<size_t>(total)))
                                         : nullptr;
    if (!image) {
        pngLoadClose(1);
        return nullptr;
    }
    struct Copy {
        uint8_t *image;
        size_t rowBytes;
    } copy{image, *rowBytes};
    // pngLoadRows frees its own row buffer and clears `pixels`, so the image can take that place
    // afterwards without losing a block.
    const int rc = pngLoadRows(
        [](void *c, uint32_t y, const uint8_t *row) {
            auto *to = static_cast<Copy *>(c);
            std::memcpy(to->image + y * to->rowBytes, row, to->rowBytes);
        },
        &copy);
    if (rc != 0) {
        std::free(image);
        return nullptr;
    }
    g_loader.pixels = image; // the reader's until pngLoadClose gives it away
    return image;
}

// Not cleared by pngLoadClose; the value stays until a later open gets past its header checks.
int pngLoadTransCount() { return g_loader.transCount; }

// Pointers are cleared as they are freed, so closing twice, or with nothing open, does nothing
// more.
void pngLoadClose(int freeImage) {
    if (freeImage) std::free(g_loader.pixels);
    g_loader.pixels = nullptr;
    std::free(g_loader.rowTable);
    g_loader.rowTable = nullptr;
    destroyReader();
}
