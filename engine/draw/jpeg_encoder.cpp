// Page bitmaps to JPEG bytes in memory.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "draw/jpeg_adapter.h"
#include "draw/jpeg_glue.h"

namespace {

// Lives from jpegEncodeDib to jpegTakeEncoded.
struct JpegEncoder {
    // Zeroed by calloc; err must point at the error manager before anything else touches it.
    jpeg_compress_struct cinfo;
    JpegErrorManager err;
    JpegMemoryDest dest;
    JSAMPLE *row;
};

constexpr uint8_t JFIF_DOTS_PER_INCH = 1;

// JFIF densities are whole numbers of 16 bits.
UINT16 jfifDensity(double dpi) { return static_cast<UINT16>(std::clamp(std::lround(dpi), 1L, 65535L)); }

// Works on a half-built encoder too: the struct starts zeroed, libjpeg skips the teardown of an
// object without a memory manager, and free accepts the null bytes and row.
void releaseEncoder(JpegEncoder *e) {
    jpeg_destroy_compress(&e->cinfo);
    std::free(e->dest.bytes);
    std::free(e->row);
    std::free(e);
}

} // namespace

int32_t jpegEncodeDib(void **encoder, int32_t width, int32_t height, const uint8_t *rows, int32_t quality,
                      int32_t progressive, PixelDensity density) {
    *encoder = nullptr;
    if (width <= 0 || height <= 0 || !rows) return 0;
    // The zeroing matters: jpegUseDest sets only callbacks, so the output block's null pointer,
    // size and capacity come from here.
    auto *e = static_cast<JpegEncoder *>(std::calloc(1, sizeof(JpegEncoder)));
    if (!e) return 0;
    e->cinfo.err = jpegUseErrorManager(&e->err);
    // Fatal libjpeg errors from here on land in this branch, so it has to be armed before
    // jpeg_create_compress.
    if (setjmp(e->err.jump)) {
        releaseEncoder(e);
        return 0;
    }
    jpeg_create_compress(&e->cinfo);
    jpegUseDest(&e->cinfo, &e->dest);
    e->cinfo.image_width = static_cast<JDIMENSION>(width);
    e->cinfo.image_height = static_cast<JDIMENSION>(height);
    e->cinfo.input_components = 3;
    e->cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&e->cinfo);
    jpeg_set_quality(&e->cinfo, quality, TRUE);
    if (progressive) jpeg_simple_progression(&e->cinfo);
    // Unless both densities are positive, the values from jpeg_set_defaults stay.
    if (density.x > 0 && density.y > 0) {
        e->cinfo.density_unit = JFIF_DOTS_PER_INCH;
        e->cinfo.X_density = jfifDensity(density.x);
        e->cinfo.Y_density = jfifDensity(density.y);
    }

    // DIB rows are padded to four bytes: a width of 5 gives 15 bytes of pixels and a stride of 16.
    size_t stride = (static_cast<size_t>(width) * 3 + 3) / 4 * 4;
    e->row = static_cast<JSAMPLE *>(std::malloc(static_cast<size_t>(width) * 3));
    if (!e->row) {
        releaseEncoder(e);
        return 0;
    }
    jpeg_start_compress(&e->cinfo, TRUE);
    // The DIB's last row is the picture's top.
    while (e->cinfo.next_scanline < e->cinfo.image_height) {
        const uint8_t *src = rows + (static_cast<size_t>(height) - 1 - e->cinfo.next_scanline) * stride;
        JSAMPLE *out = e->row;
        for (int32_t x = 0; x < width; ++x, src += 3, out += 3) {
            // DIB pixels are blue, green, red; JCS_RGB wants red first.
            out[0] = src[2];
            out[1] = src[1];
            out[2] = src[0];
        }
        JSAMPROW r = e->row;
        jpeg_write_scanlines(&e->cinfo, &r, 1);
    }
    jpeg_finish_compress(&e->cinfo);
    // The size is returned as int32_t and 0 means failure, so neither case can be handed on.
    if (e->dest.size > 0x7FFFFFFFu || e->dest.size == 0) {
        releaseEncoder(e);
        return 0;
    }
    *encoder = e;
    return static_cast<int32_t>(e->dest.size);
}

int32_t jpegTakeEncoded(void *encoder, int32_t size, void *dest) {
    auto *e = static_cast<JpegEncoder *>(encoder);
    if (!e) return 0;
    // Copies only on an exact size match, but the encoder is released either way, so the handle is
    // dead after one call.
    if (size >= 0 && static_cast<size_t>(size) == e->dest.size && dest)
        std::memcpy(dest, e->dest.bytes, e->dest.size);
    releaseEncoder(e);
    return 0;
}
