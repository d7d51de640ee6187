// TIFF to packed DibImage, strip by strip straight into the DIB.
//
// Layouts: 1, 4 and 8 bits (palette, grey, bilevel) and 8-bit RGB as stored,
// 2-bit grey or palette widened to 4 bits, 16-bit samples narrowed to 8, RGBA
// as 32-bit blue-green-red-alpha. Anything whose scanline does not fit the
// DIB row is refused rather than copied.
#include <cstring>

#include <tiffio.h>

#include "draw/dib_image.h"
#include "draw/image_limits.h"
#include "draw/image_place.h"
#include "draw/tiff_adapter.h"

using namespace win;

int tiffColormapBits(int count, const uint16_t *red, const uint16_t *green, const uint16_t *blue) {
    for (int i = 0; i < count; ++i)
        if (red[i] >= 256 || green[i] >= 256 || blue[i] >= 256) return 16;
    return 8;
}

namespace {

enum class RowKind { Copy, SwapRgb, SwapRgba, Narrow16, Widen2 };

struct TiffLayout {
    uint32_t width, length, rowsPerStrip;
    uint16_t bitsPerSample, samples, photometric;
    uint64_t scanline;
    RowKind kind;
    int dibBits;
};

bool readLayout(TIFF *tif, TiffLayout *l) {
    uint32_t w = 0, len = 0, rps = 0;
    uint16_t bps = 1, spp = 1, photo = 0xFFFF;
    if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w) || !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &len))
        return false;
    if (!imagePixelsAllowed(w, len)) return false;
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bps);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
    if (!TIFFGetField(tif, TIFFTAG_ROWSPERSTRIP, &rps)) rps = 0;
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photo);
    if (w == 0 || len == 0 || w > 0x7FFFFFFFu || len > 0x7FFFFFFFu || TIFFIsTiled(tif)) return false;
    if (rps == 0 || rps > len) rps = len;
    l->width = w;
    l->length = len;
    l->rowsPerStrip = rps;
    l->bitsPerSample = bps;
    l->samples = spp;
    l->photometric = photo;
    l->scanline = static_cast<uint64_t>(TIFFScanlineSize64(tif));
    if (l->scanline == 0) return false;
    if (photo == PHOTOMETRIC_PALETTE && bps > 8) return false; // more entries than a DIB holds

    uint16_t planar = PLANARCONFIG_CONTIG;
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    bool contiguous = planar == PLANARCONFIG_CONTIG;
    l->kind = RowKind::Copy;
    uint32_t bits = static_cast<uint32_t>(spp) * bps;
    l->dibBits = bits > 32 ? 33 : static_cast<int>(bits); // 33: no DIB form, refused below
    if (bps == 16 && contiguous && (spp == 1 || spp == 3 || spp == 4)) {
        l->kind = RowKind::Narrow16;
        l->dibBits = spp * 8;
    } else if (bps == 2 && spp == 1) {
        l->kind = RowKind::Widen2;
        l->dibBits = 4;
    } else if (bps == 8 && contiguous && spp == 3) {
        l->kind = RowKind::SwapRgb;
    } else if (bps == 8 && contiguous && spp == 4 && photo == PHOTOMETRIC_RGB) {
        l->kind = RowKind::SwapRgba;
    }
    // Conversions read whole pixels; a scanline packed otherwise (subsampled
    // YCbCr, say) is copied as it stands.
    uint64_t expected = 0;
    switch (l->kind) {
    case RowKind::Narrow16: expected = uint64_t{w} * spp * 2; break;
    case RowKind::Widen2: expected = (uint64_t{w} * 2 + 7) / 8; break;
    case RowKind::SwapRgb: expected = uint64_t{w} * 3; break;
    case RowKind::SwapRgba: expected = uint64_t{w} * 4; break;
    case RowKind::Copy: expected = l->scanline; break;
    }
    if (expected != l->scanline) {
        l->kind = RowKind::Copy;
        l->dibBits = bits > 32 ? 33 : static_cast<int>(bits);
    }
    return true;
}

void fillColourTable(TIFF *tif, const TiffLayout &l, RGBQUAD *table, uint32_t entries) {
    if (entries == 0) return;
    if (l.photometric == PHOTOMETRIC_PALETTE) {
        uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
        table[0] = RGBQUAD{0, 0, 0, 0};
        if (entries > 1) table[1] = RGBQUAD{255, 255, 255, 0};
        if (!TIFFGetField(tif, TIFFTAG_COLORMAP, &r, &g, &b) || !r || !g || !b) return;
        int count = 1 << l.bitsPerSample;
        if (static_cast<uint32_t>(count) > entries) count = static_cast<int>(entries);
        bool wide = tiffColormapBits(count, r, g, b) == 16;
        for (int i = count - 1; i >= 0; --i) {
            auto c = [wide](uint16_t v) { return static_cast<BYTE>(wide ? v * 255u / 65535u : v & 0xFF); };
            table[i] = RGBQUAD{c(b[i]), c(g[i]), c(r[i]), 0};
        }
        return;
    }
    bool grey = l.photometric == PHOTOMETRIC_MINISWHITE || l.photometric == PHOTOMETRIC_MINISBLACK;
    if (grey && l.samples == 1) {
        // Levels actually stored: 2-bit data sits in a 4-bit DIB.
        uint32_t levels = entries;
        if (l.kind == RowKind::Widen2) levels = 4;
        else if (l.kind != RowKind::Narrow16 && l.bitsPerSample < 8) levels = 1u << l.bitsPerSample;
        if (levels > entries) levels = entries;
        if (levels < 2) levels = 2;
        for (uint32_t i = 0; i < levels; ++i) {
            uint32_t v = i * 255 / (levels - 1);
            if (l.photometric == PHOTOMETRIC_MINISWHITE) v = 255 - v;
            table[i] = RGBQUAD{static_cast<BYTE>(v), static_cast<BYTE>(v), static_cast<BYTE>(v), 0};
        }
        return;
    }
    table[0] = RGBQUAD{0, 0, 0, 0};
    if (entries > 1) table[1] = RGBQUAD{255, 255, 255, 0};
}

void convertRow(const TiffLayout &l, const uint8_t *src, uint8_t *dest) {
    uint32_t w = l.width;
    switch (l.kind) {
    case RowKind::Copy: std::memcpy(dest, src, l.scanline); break;
    case RowKind::SwapRgb:
        for (uint32_t x = 0; x < w; ++x, src += 3, dest += 3) {
            dest[0] = src[2];
            dest[1] = src[1];
            dest[2] = src[0];
        }
        break;
    case RowKind::SwapRgba:
        for (uint32_t x = 0; x < w; ++x, src += 4, dest += 4) {
            dest[0] = src[2];
            dest[1] = src[1];
            dest[2] = src[0];
            dest[3] = src[3];
        }
        break;
    case RowKind::Narrow16: {
        // libtiff hands 16-bit samples over in host order.
        size_t n = static_cast<size_t>(w) * l.samples;
        for (size_t i = 0; i < n; ++i) {
            uint16_t v;
            std::memcpy(&v, src + i * 2, 2);
            dest[i] = static_cast<uint8_t>(v >> 8);
        }
        if (l.samples >= 3) {
            for (size_t x = 0; x < w; ++x) {
                uint8_t *p = dest + x * l.samples;
                uint8_t t = p[0];
                p[0] = p[2];
                p[2] = t;
            }
        }
        break;
    }
    case RowKind::Widen2:
        for (uint32_t x = 0; x < w; ++x) {
            uint8_t v = (src[x / 4] >> (6 - 2 * (x % 4))) & 3;
            dest[x / 2] |= static_cast<uint8_t>(x % 2 ? v : v << 4);
        }
        break;
    }
}

// Bytes a converted row fills in the DIB.
uint64_t convertedRowBytes(const TiffLayout &l) {
    switch (l.kind) {
    case RowKind::Narrow16: return static_cast<uint64_t>(l.width) * l.samples;
    case RowKind::Widen2: return (static_cast<uint64_t>(l.width) + 1) / 2;
    default: return l.scanline;
    }
}

HGLOBAL decodeTiff(TIFF *tif, uint32_t *width, uint32_t *height, BITMAPINFOHEADER **headerOut,
                   RGBQUAD **tableOut, uint8_t **rowsOut) {
    TiffLayout l{};
    if (!readLayout(tif, &l)) return nullptr;
    HGLOBAL dib = createDib(static_cast<int32_t>(l.width), static_cast<int32_t>(l.length), l.dibBits);
    if (!dib) return nullptr;
    auto *header = static_cast<BITMAPINFOHEADER *>(GlobalLock(dib));
    if (!header) {
        GlobalFree(dib);
        return nullptr;
    }
    uint64_t stride = dibRowStride(l.width, header->biBitCount);
    if (convertedRowBytes(l) > stride) {
        GlobalUnlock(dib);
        GlobalFree(dib);
        return nullptr;
    }
    auto *table = reinterpret_cast<RGBQUAD *>(reinterpret_cast<uint8_t *>(header) + header->biSize);
    fillColourTable(tif, l, table, dibColorCount(header));
    uint8_t *rows = dibBits(header);

    uint64_t want = l.scanline * l.rowsPerStrip;
    uint64_t stripSize = static_cast<uint64_t>(TIFFStripSize64(tif));
    if (stripSize < want) stripSize = want;
    HGLOBAL stripBlock = stripSize <= DIB_MAX_BYTES ? GlobalAlloc(GHND, static_cast<SIZE_T>(stripSize))
                                                    : nullptr;
    auto *strip = stripBlock ? static_cast<uint8_t *>(GlobalLock(stripBlock)) : nullptr;
    bool ok = strip != nullptr;
    for (uint32_t row = 0; ok && row < l.length; row += l.rowsPerStrip) {
        uint32_t n = l.length - row < l.rowsPerStrip ? l.length - row : l.rowsPerStrip;
        tstrip_t s = TIFFComputeStrip(tif, row, 0);
        if (TIFFReadEncodedStrip(tif, s, strip, static_cast<tmsize_t>(l.scanline * n)) < 0) {
            ok = false;
            break;
        }
        for (uint32_t i = 0; i < n; ++i) {
            uint8_t *dest = rows + (static_cast<uint64_t>(l.length) - 1 - (row + i)) * stride;
            convertRow(l, strip + static_cast<uint64_t>(i) * l.scanline, dest);
        }
    }
    if (stripBlock) {
        GlobalUnlock(stripBlock);
        GlobalFree(stripBlock);
    }
    if (!ok) {
        GlobalUnlock(dib);
        GlobalFree(dib);
        return nullptr;
    }
    *width = l.width;
    *height = l.length;
    if (headerOut) *headerOut = header;
    if (tableOut) *tableOut = table;
    if (rowsOut) *rowsOut = rows;
    // Movable blocks stay where they are here, so the addresses outlive the lock.
    GlobalUnlock(dib);
    return dib;
}

HGLOBAL toDib(TIFF *tif, int32_t zoom, int32_t dpi, int32_t imageDpi, int32_t w, int32_t h, int32_t fit,
              int32_t *drawnWidth, int32_t *drawnHeight, BITMAPINFOHEADER **header, RGBQUAD **colourTable,
              uint8_t **rows) {
    if (!tif) return nullptr;
    uint32_t sw = 0, sh = 0;
    HGLOBAL dib = decodeTiff(tif, &sw, &sh, header, colourTable, rows);
    TIFFClose(tif);
    if (!dib) return nullptr;
    PlacedImage p = placeImageRect(static_cast<int32_t>(sw), static_cast<int32_t>(sh), 0, 0, w, h, zoom, dpi,
                                   imageDpi, fit);
    if (drawnWidth) *drawnWidth = p.width;
    if (drawnHeight) *drawnHeight = p.height;
    return dib;
}

} // namespace

HGLOBAL tiffFileToDib(const char *path, int32_t zoom, int32_t dpi, int32_t imageDpi, int32_t w, int32_t h,
                      int32_t fit, int32_t *drawnWidth, int32_t *drawnHeight, BITMAPINFOHEADER **header,
                      RGBQUAD **colourTable, uint8_t **rows) {
    if (!path) return nullptr;
    return toDib(tiffOpenStream(path, nullptr, 0, "r"), zoom, dpi, imageDpi, w, h, fit, drawnWidth, drawnHeight,
                 header, colourTable, rows);
}

HGLOBAL tiffMemoryToDib(int32_t size, const void *data, int32_t zoom, int32_t dpi, int32_t imageDpi, int32_t w,
                        int32_t h, int32_t fit, int32_t *drawnWidth, int32_t *drawnHeight,
                        BITMAPINFOHEADER **header, RGBQUAD **colourTable, uint8_t **rows) {
    if (!data || size <= 0) return nullptr;
    return toDib(tiffOpenStream(nullptr, data, static_cast<size_t>(size), "r"), zoom, dpi, imageDpi, w, h, fit,
                 drawnWidth, drawnHeight, header, colourTable, rows);
}
