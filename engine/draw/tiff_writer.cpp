// One page of a multi-page TIFF page-image document.
#include <algorithm>
#include <cstdlib>
#include <new>
#include <vector>

#include <tiffio.h>

#include "draw/dib_image.h"
#include "draw/tiff_adapter.h"
#include "draw/tiff_format.h"

namespace {

// A DIB row (blue, green, red) as TIFF samples.
void rgbLine(const uint8_t *src, int32_t width, uint8_t *out) {
    // Walks just the pixels, so padding at the end of the DIB row never reaches the output.
    for (int32_t x = 0; x < width; ++x, src += 3, out += 3) {
        out[0] = src[2];
        out[1] = src[1];
        out[2] = src[0];
    }
}

// Weighs red, green and blue in whole numbers that add up to 1000, so white stays 255 and the
// result always fits a byte. The division rounds down: pure red gives 76245 / 1000 = 76.
void greyLine(const uint8_t *src, int32_t width, uint8_t *out) {
    for (int32_t x = 0; x < width; ++x, src += 3)
        out[x] = static_cast<uint8_t>((src[2] * 299 + src[1] * 587 + src[0] * 114) / 1000);
}

} // namespace

namespace {

// A resolution tag: the density, or the fixed one where none is known.
float resolutionTag(double dpi) { return dpi > 0 ? static_cast<float>(dpi) : TIFF_PAGE_RESOLUTION; }

// Each step runs only if those before it succeeded, so the first refused tag makes the whole call
// return false.
bool setPageTags(TIFF *tif, int32_t pageNumber, int32_t width, int32_t height, bool colour, bool uncompressed,
                 PixelDensity density) {
    const uint16_t samples = colour ? 3 : 1;
    bool ok = true;
    if (pageNumber == 1) ok = TIFFSetField(tif, TIFFTAG_SOFTWARE, TIFF_SOFTWARE_NAME) == 1;
    ok = ok && TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(width)) == 1;
    ok = ok && TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(height)) == 1;
    ok = ok && TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8) == 1;
    ok = ok && TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples) == 1;
    ok = ok && TIFFSetField(tif, TIFFTAG_COMPRESSION,
                            uncompressed ? COMPRESSION_NONE : TIFF_DEFLATE_COMPRESSION) == 1;
    // MINISBLACK means 0 is black, which matches the brightness values from greyLine.
    ok = ok && TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, colour ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK) == 1;
    ok = ok && TIFFSetField(tif, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB) == 1;
    // Samples of a pixel lie side by side, as rgbLine writes them, so one scanline call carries a
    // whole row.
    ok = ok && TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) == 1;
    ok = ok && TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT) == 1;
    // Each axis falls back by itself: a density of 300 by 0 is tagged 300 by 72.
    ok = ok && TIFFSetField(tif, TIFFTAG_XRESOLUTION, resolutionTag(density.x)) == 1;
    ok = ok && TIFFSetField(tif, TIFFTAG_YRESOLUTION, resolutionTag(density.y)) == 1;
    ok = ok && TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH) == 1;
    // The second value is the page total; 0 says it is not known.
    ok = ok && TIFFSetField(tif, TIFFTAG_PAGENUMBER, static_cast<uint16_t>(pageNumber), 0) == 1;
    return ok;
}

// Tags, then every row top first from `rowAt(y)` (a 24-bit DIB row, or null
// when it cannot be had), then the directory.
template <typename RowAt> int writePageRows(TIFF *tif, int32_t pageNumber, int32_t width, int32_t height,
                                            bool colour, bool uncompressed, PixelDensity density, RowAt rowAt) {
    // The tags come first because libtiff needs the size, sample layout and compression before it
    // accepts a scanline.
    if (!setPageTags(tif, pageNumber, width, height, colour, uncompressed, density)) return -3;
    const size_t samples = colour ? 3 : 1;
    auto *line = static_cast<uint8_t *>(std::malloc(static_cast<size_t>(width) * samples));
    if (!line) return -3;
    bool ok = true;
    // Rows go strictly in rising order, which sequential compression needs and the band reader in
    // tiffWritePageBands relies on.
    for (int32_t y = 0; ok && y < height; ++y) {
        const uint8_t *src = rowAt(y);
        if (!src) ok = false;
        else if (colour) rgbLine(src, width, line);
        else greyLine(src, width, line);
        ok = ok && TIFFWriteScanline(tif, line, static_cast<uint32_t>(y), 0) == 1;
    }
    std::free(line);
    // The directory is written only after every row succeeded; it completes this page and readies
    // the handle for the next one.
    if (!ok || !TIFFWriteDirectory(tif)) return -3;
    return 0;
}

} // namespace

int tiffWritePage(TIFF *tif, int32_t pageNumber, int32_t width, int32_t height, const uint8_t *rows,
                  bool colour, bool uncompressed, PixelDensity density) {
    if (!tif || width <= 0 || height <= 0 || !rows) return -3;
    // DIB rows are padded to four bytes, so the step can exceed width * 3: 5 pixels use 15 bytes
    // but take up 16.
    const size_t stride = static_cast<size_t>(dibRowStride(width, 24));
    // Top row first: the bottom-up DIB's last row.
    return writePageRows(tif, pageNumber, width, height, colour, uncompressed, density, [&](int32_t y) {
        // With height 3, y = 0 reads the row at 2 * stride and y = 2 the one at the start.
        // Widening before the multiplication keeps large pages from overflowing 32 bits.
        return rows + (static_cast<size_t>(height) - 1 - static_cast<size_t>(y)) * stride;
    });
}

// Holds one band at a time instead of the whole page. Unlike the rows of tiffWritePage, those
// readBand delivers must be top first, at the padded 24-bit stride.
int tiffWritePageBands(TIFF *tif, int32_t pageNumber, int32_t width, int32_t height, bool colour,
                       bool uncompressed, TiffBandReader readBand, void *context, PixelDensity density) {
    if (!tif || width <= 0 || height <= 0 || !readBand) return -3;
    const size_t stride = static_cast<size_t>(dibRowStride(width, 24));
    const int32_t bandRows = std::min(height, TIFF_BAND_ROWS);
    std::vector<uint8_t> band;
    try {
        band.resize(stride * static_cast<size_t>(bandRows));
    } catch (const std::bad_alloc &) {
        return -3;
    }
    // A count of 0 makes the first row, y = 0, trigger the first read.
    int32_t bandTop = 0, bandCount = 0;
    return writePageRows(tif, pageNumber, width, height, colour, uncompressed, density,
                         [&](int32_t y) -> const uint8_t * {
                             if (y >= bandTop + bandCount) {
                                 bandTop = y;
                                 // The last band may be shorter: 10 rows in bands of 4 are read as
                                 // 4, 4 and 2.
                                 bandCount = std::min(bandRows, height - y);
                                 // A failed read becomes a null row, which ends the loop in
                                 // writePageRows and makes the page return -3.
                                 if (!readBand(context, bandTop, bandCount, band.data())) return nullptr;
                             }
                             // The row is counted from the top of the band: with bandTop 4, y = 5
                             // is row 1 of the buffer.
                             return band.data() + static_cast<size_t>(y - bandTop) * stride;
                         });
}
