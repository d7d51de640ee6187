// JPEG to DibImage. The library's fatal errors jump back here and end the
// call with -3; whatever the call took is released on that path too. A
// picture larger than it is drawn is scaled down by the library's DCT
// scaling and then reduced to its kept size row by row.
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/image_limits.h"
#include "draw/image_file.h"
#include "draw/image_place.h"
#include "draw/image_reduce.h"
#include "draw/jpeg_adapter.h"
#include "draw/jpeg_glue.h"

#include <jerror.h>

using namespace win;

namespace {

// Scans a progressive or multi-scan picture may have: far more than any
// encoder writes, and few enough that repeated scans cost little.
constexpr int JPEG_SCANS_MAX = 100;
// The memory the library may take for its own buffers (the whole-picture
// coefficients of a progressive picture); it has no backing store, so a
// picture needing more is refused.
constexpr long JPEG_MEMORY_MAX = 1L << 30;
// Dots of the library's scaled picture a kept dot takes at least, each way.
constexpr uint64_t JPEG_SCALED_DOTS = 2;

// The placement the picture is decoded for.
struct JpegPlacement {
    int32_t zoom, dpi, imageDpi, w, h, fit;
};

struct JpegDecode {
    jpeg_decompress_struct cinfo;
    JpegErrorManager err;
    jpeg_progress_mgr progress;
    uint8_t *rows;
    RowReducer reducer;
    JSAMPLE *swapped; // one scaled row in blue-green-red order
};

// Ends a decoding whose input passes the scan limit.
void limitScans(j_common_ptr common) {
    if (!common->is_decompressor) return;
    auto *cinfo = reinterpret_cast<j_decompress_ptr>(common);
    if (cinfo->input_scan_number > JPEG_SCANS_MAX) ERREXIT(cinfo, JERR_BAD_PROGRESSION);
}

void writeHeaders(const jpeg_decompress_struct &cinfo, PictureSize kept, DibHeaderStorage *out) {
    bool grey = cinfo.out_color_space == JCS_GRAYSCALE;
    BITMAPINFOHEADER &h = out->header;
    h = dibInfoHeader(kept.width, kept.height, grey ? 8 : 24);
    if (cinfo.density_unit == 2) { // dots per centimetre
        h.biXPelsPerMeter = cinfo.X_density * 100;
        h.biYPelsPerMeter = cinfo.Y_density * 100;
    }
    if (grey) {
        h.biClrUsed = 256;
        greyTable(out->colors);
    }
}

// The smallest scaling in eighths that keeps at least JPEG_SCALED_DOTS
// times `kept` of the picture each way (or all of it): the library's
// smaller transforms blur what they drop, so the rows they give are still
// averaged down to the kept size.
void scaleFor(jpeg_decompress_struct *cinfo, PictureSize kept) {
    auto scaled = [](JDIMENSION side, unsigned n) { return (uint64_t{side} * n + 7) / 8; };
    auto enough = [&](JDIMENSION side, int32_t keptSide, unsigned n) {
        return scaled(side, n) >= uint64_t{static_cast<uint32_t>(keptSide)} * JPEG_SCALED_DOTS;
    };
    unsigned n = 1;
    while (n < 8 && !(enough(cinfo->image_width, kept.width, n) && enough(cinfo->image_height, kept.height, n)))
        ++n;
    cinfo->scale_num = n;
    cinfo->scale_denom = 8;
}

// One decoded row as DIB dots: blue, green, red for colour; grey as it is.
void storeRow(const jpeg_decompress_struct &cinfo, const JSAMPLE *src, uint8_t *dest) {
    if (cinfo.out_color_space != JCS_RGB) {
        std::memcpy(dest, src, cinfo.output_width);
        return;
    }
    for (uint32_t x = 0; x < cinfo.output_width; ++x, src += 3, dest += 3) {
        dest[0] = src[2];
        dest[1] = src[1];
        dest[2] = src[0];
    }
}

// Decodes from `stream` or from `size` bytes at `data`, keeping no more of
// the picture than `detail` asks for the placement.
int decodeJpeg(FILE *stream, const uint8_t *data, size_t size, const JpegPlacement &place, ImageDetail *detail,
               DibHeaderStorage *header, uint8_t **rowsOut, uint32_t *width, uint32_t *height) {
    auto *d = static_cast<JpegDecode *>(std::calloc(1, sizeof(JpegDecode)));
    if (!d) return -3;
    new (&d->reducer) RowReducer();
    d->cinfo.err = jpegUseErrorManager(&d->err);
    if (setjmp(d->err.jump)) {
        jpeg_destroy_decompress(&d->cinfo);
        std::free(d->rows);
        d->reducer.~RowReducer();
        std::free(d);
        return -3;
    }
    jpeg_create_decompress(&d->cinfo);
    if (d->cinfo.mem->max_memory_to_use <= 0 || d->cinfo.mem->max_memory_to_use > JPEG_MEMORY_MAX)
        d->cinfo.mem->max_memory_to_use = JPEG_MEMORY_MAX;
    d->progress.progress_monitor = limitScans;
    d->cinfo.progress = &d->progress;
    jpeg_set_marker_processor(&d->cinfo, JPEG_COM, jpegSkipTextMarker);
    jpeg_set_marker_processor(&d->cinfo, JPEG_APP0 + 12, jpegSkipTextMarker);
    jpegUseSource(&d->cinfo, stream, data, size);
    jpeg_read_header(&d->cinfo, TRUE);
    if (d->cinfo.out_color_space != JCS_GRAYSCALE && d->cinfo.out_color_space != JCS_RGB)
        ERREXIT(&d->cinfo, JERR_CONVERSION_NOTIMPL);
    if (!imagePixelsAllowed(d->cinfo.image_width, d->cinfo.image_height))
        ERREXIT(&d->cinfo, JERR_IMAGE_TOO_BIG);
    const PictureSize kept = keptSize(detail, static_cast<int32_t>(d->cinfo.image_width),
                                      static_cast<int32_t>(d->cinfo.image_height), place.zoom, place.dpi,
                                      place.imageDpi, place.w, place.h, place.fit);
    if (isReduced(detail, kept)) scaleFor(&d->cinfo, kept);
    jpeg_calc_output_dimensions(&d->cinfo);
    if (!jpegDataCanFill(&d->cinfo)) ERREXIT(&d->cinfo, JERR_INPUT_EOF);
    // A picture of many scans is held whole, as coefficients, before its rows come out.
    const int64_t held =
        jpeg_has_multiple_scans(&d->cinfo) ? int64_t{d->cinfo.image_width} * d->cinfo.image_height : 0;
    if (!chargeDecoding(detail, kept, held)) ERREXIT(&d->cinfo, JERR_OUT_OF_MEMORY);

    const uint32_t w = d->cinfo.output_width, h = d->cinfo.output_height;
    const int channels = d->cinfo.output_components;
    const PictureSize out =
        isReduced(detail, kept) ? kept : PictureSize{static_cast<int32_t>(w), static_cast<int32_t>(h)};
    const uint64_t padded = dibRowStride(out.width, channels * 8);
    const uint64_t total = padded * static_cast<uint64_t>(out.height) + 1;
    if (total > DIB_MAX_BYTES) ERREXIT(&d->cinfo, JERR_OUT_OF_MEMORY);
    d->rows = static_cast<uint8_t *>(std::calloc(static_cast<size_t>(total), 1));
    if (!d->rows) ERREXIT(&d->cinfo, JERR_OUT_OF_MEMORY);
    const bool reducing = out.width != static_cast<int32_t>(w) || out.height != static_cast<int32_t>(h);
    if (reducing && !d->reducer.begin(static_cast<int32_t>(w), static_cast<int32_t>(h), out, channels, channels,
                                      false, d->rows, static_cast<size_t>(padded), true))
        ERREXIT(&d->cinfo, JERR_OUT_OF_MEMORY);

    if (!jpeg_start_decompress(&d->cinfo)) ERREXIT(&d->cinfo, JERR_CANT_SUSPEND);
    const auto common = reinterpret_cast<j_common_ptr>(&d->cinfo);
    const JDIMENSION dataWidth = static_cast<JDIMENSION>(w * static_cast<uint32_t>(channels));
    JSAMPARRAY sample = d->cinfo.mem->alloc_sarray(common, JPOOL_IMAGE, dataWidth, 1);
    if (reducing)
        d->swapped = static_cast<JSAMPLE *>(d->cinfo.mem->alloc_large(common, JPOOL_IMAGE, dataWidth));
    while (d->cinfo.output_scanline < h) {
        const JDIMENSION row = d->cinfo.output_scanline;
        if (jpeg_read_scanlines(&d->cinfo, sample, 1) != 1) ERREXIT(&d->cinfo, JERR_CANT_SUSPEND);
        if (reducing) {
            storeRow(d->cinfo, sample[0], d->swapped);
            d->reducer.add(static_cast<int32_t>(row), d->swapped);
        } else {
            // The first decoded row is the picture's top, the DIB's last row.
            storeRow(d->cinfo, sample[0], d->rows + static_cast<uint64_t>(h - 1 - row) * padded);
        }
    }
    if (reducing) d->reducer.finish();
    writeHeaders(d->cinfo, out, header);
    jpeg_finish_decompress(&d->cinfo);
    jpeg_destroy_decompress(&d->cinfo);
    *rowsOut = d->rows;
    *width = d->cinfo.image_width;
    *height = d->cinfo.image_height;
    d->reducer.~RowReducer();
    std::free(d);
    return 0;
}

void giveDrawnSize(uint32_t sw, uint32_t sh, const JpegPlacement &place, int32_t *drawnWidth,
                   int32_t *drawnHeight) {
    PlacedImage p = placeImageRect(static_cast<int32_t>(sw), static_cast<int32_t>(sh), 0, 0, place.w, place.h,
                                   place.zoom, place.dpi, place.imageDpi, place.fit);
    if (drawnWidth) *drawnWidth = p.width;
    if (drawnHeight) *drawnHeight = p.height;
}

} // namespace

int jpegFileToDib(const char *path, int32_t zoom, int32_t dpi, int32_t imageDpi, int32_t w, int32_t h,
                  int32_t fit, int32_t *drawnWidth, int32_t *drawnHeight, DibHeaderStorage *header,
                  uint8_t **rows, ImageDetail *detail) {
    *rows = nullptr;
    const JpegPlacement place{zoom, dpi, imageDpi, w, h, fit};
    uint32_t sw = 0, sh = 0;
    const int r = decodeImageFile(
        path, [&](std::FILE *f) { return decodeJpeg(f, nullptr, 0, place, detail, header, rows, &sw, &sh); });
    if (r == 0) giveDrawnSize(sw, sh, place, drawnWidth, drawnHeight);
    return r;
}

int jpegMemoryToDib(int32_t size, const uint8_t *data, int32_t zoom, int32_t dpi, int32_t imageDpi, int32_t w,
                    int32_t h, int32_t fit, int32_t *drawnWidth, int32_t *drawnHeight, DibHeaderStorage *header,
                    uint8_t **rows, ImageDetail *detail) {
    *rows = nullptr;
    if (!data || size < 0) return -3;
    const JpegPlacement place{zoom, dpi, imageDpi, w, h, fit};
    uint32_t sw = 0, sh = 0;
    int r = decodeJpeg(nullptr, data, static_cast<size_t>(size), place, detail, header, rows, &sw, &sh);
    if (r == 0) giveDrawnSize(sw, sh, place, drawnWidth, drawnHeight);
    return r;
}
