// JPEG to DibImage. The library's fatal errors jump back here and end the
// call with -3; whatever the call took is released on that path too.
#include <cstdlib>
#include <cstring>

#include "core/image_limits.h"
#include "draw/image_file.h"
#include "draw/image_place.h"
#include "draw/jpeg_adapter.h"
#include "draw/jpeg_glue.h"

#include <jerror.h>

using namespace win;

namespace {

struct JpegDecode {
    jpeg_decompress_struct cinfo;
    JpegErrorManager err;
    uint8_t *rows;
};

void writeHeaders(const jpeg_decompress_struct &cinfo, DibHeaderStorage *out) {
    bool grey = cinfo.out_color_space == JCS_GRAYSCALE;
    BITMAPINFOHEADER &h = out->header;
    h = dibInfoHeader(static_cast<int32_t>(cinfo.output_width), static_cast<int32_t>(cinfo.output_height),
                      grey ? 8 : 24);
    if (cinfo.density_unit == 2) { // dots per centimetre
        h.biXPelsPerMeter = cinfo.X_density * 100;
        h.biYPelsPerMeter = cinfo.Y_density * 100;
    }
    if (grey) {
        h.biClrUsed = 256;
        for (int i = 0; i < 256; ++i) {
            auto v = static_cast<BYTE>(i);
            out->colors[i] = RGBQUAD{v, v, v, 0};
        }
    }
}

// Decodes from `stream` or from `size` bytes at `data`.
int decodeJpeg(FILE *stream, const uint8_t *data, size_t size, DibHeaderStorage *header, uint8_t **rowsOut,
               uint32_t *width, uint32_t *height) {
    auto *d = static_cast<JpegDecode *>(std::calloc(1, sizeof(JpegDecode)));
    if (!d) return -3;
    d->cinfo.err = jpegUseErrorManager(&d->err);
    if (setjmp(d->err.jump)) {
        jpeg_destroy_decompress(&d->cinfo);
        std::free(d->rows);
        std::free(d);
        return -3;
    }
    jpeg_create_decompress(&d->cinfo);
    jpeg_set_marker_processor(&d->cinfo, JPEG_COM, jpegSkipTextMarker);
    jpeg_set_marker_processor(&d->cinfo, JPEG_APP0 + 12, jpegSkipTextMarker);
    jpegUseSource(&d->cinfo, stream, data, size);
    jpeg_read_header(&d->cinfo, TRUE);
    if (d->cinfo.out_color_space != JCS_GRAYSCALE && d->cinfo.out_color_space != JCS_RGB)
        ERREXIT(&d->cinfo, JERR_CONVERSION_NOTIMPL);
    jpeg_calc_output_dimensions(&d->cinfo);
    if (!imagePixelsAllowed(d->cinfo.output_width, d->cinfo.output_height))
        ERREXIT(&d->cinfo, JERR_IMAGE_TOO_BIG);
    if (!jpegDataCanFill(&d->cinfo)) ERREXIT(&d->cinfo, JERR_INPUT_EOF);

    uint32_t w = d->cinfo.output_width, h = d->cinfo.output_height;
    uint64_t dataWidth = static_cast<uint64_t>(w) * d->cinfo.output_components;
    uint64_t padded = (dataWidth + 3) / 4 * 4;
    uint64_t total = padded * h + 1;
    if (total > DIB_MAX_BYTES) ERREXIT(&d->cinfo, JERR_OUT_OF_MEMORY);
    d->rows = static_cast<uint8_t *>(std::calloc(static_cast<size_t>(total), 1));
    if (!d->rows) ERREXIT(&d->cinfo, JERR_OUT_OF_MEMORY);

    if (!jpeg_start_decompress(&d->cinfo)) ERREXIT(&d->cinfo, JERR_CANT_SUSPEND);
    JSAMPARRAY sample = d->cinfo.mem->alloc_sarray(reinterpret_cast<j_common_ptr>(&d->cinfo), JPOOL_IMAGE,
                                                   static_cast<JDIMENSION>(dataWidth), 1);
    bool rgb = d->cinfo.out_color_space == JCS_RGB;
    while (d->cinfo.output_scanline < h) {
        JDIMENSION row = d->cinfo.output_scanline;
        if (jpeg_read_scanlines(&d->cinfo, sample, 1) != 1) ERREXIT(&d->cinfo, JERR_CANT_SUSPEND);
        // The first decoded row is the picture's top, the DIB's last row.
        uint8_t *dest = d->rows + static_cast<uint64_t>(h - 1 - row) * padded;
        const JSAMPLE *src = sample[0];
        if (rgb) {
            for (uint32_t x = 0; x < w; ++x, src += 3, dest += 3) {
                dest[0] = src[2];
                dest[1] = src[1];
                dest[2] = src[0];
            }
        } else {
            std::memcpy(dest, src, w);
        }
    }
    writeHeaders(d->cinfo, header);
    jpeg_finish_decompress(&d->cinfo);
    jpeg_destroy_decompress(&d->cinfo);
    *rowsOut = d->rows;
    *width = w;
    *height = h;
    std::free(d);
    return 0;
}

void giveDrawnSize(uint32_t sw, uint32_t sh, int32_t zoom, int32_t dpi, int32_t imageDpi, int32_t w, int32_t h,
                   int32_t fit, int32_t *drawnWidth, int32_t *drawnHeight) {
    PlacedImage p = placeImageRect(static_cast<int32_t>(sw), static_cast<int32_t>(sh), 0, 0, w, h, zoom, dpi,
                                   imageDpi, fit);
    if (drawnWidth) *drawnWidth = p.width;
    if (drawnHeight) *drawnHeight = p.height;
}

} // namespace

int jpegFileToDib(const char *path, int32_t zoom, int32_t dpi, int32_t imageDpi, int32_t w, int32_t h,
                  int32_t fit, int32_t *drawnWidth, int32_t *drawnHeight, DibHeaderStorage *header,
                  uint8_t **rows) {
    *rows = nullptr;
    uint32_t sw = 0, sh = 0;
    const int r =
        decodeImageFile(path, [&](std::FILE *f) { return decodeJpeg(f, nullptr, 0, header, rows, &sw, &sh); });
    if (r == 0) giveDrawnSize(sw, sh, zoom, dpi, imageDpi, w, h, fit, drawnWidth, drawnHeight);
    return r;
}

int jpegMemoryToDib(int32_t size, const uint8_t *data, int32_t zoom, int32_t dpi, int32_t imageDpi, int32_t w,
                    int32_t h, int32_t fit, int32_t *drawnWidth, int32_t *drawnHeight, DibHeaderStorage *header,
                    uint8_t **rows) {
    *rows = nullptr;
    if (!data || size < 0) return -3;
    uint32_t sw = 0, sh = 0;
    int r = decodeJpeg(nullptr, data, static_cast<size_t>(size), header, rows, &sw, &sh);
    if (r == 0) giveDrawnSize(sw, sh, zoom, dpi, imageDpi, w, h, fit, drawnWidth, drawnHeight);
    return r;
}
