// TIFF to packed DibImage, a band of rows at a time straight into the DIB.
//
// Layouts: 1, 4 and 8-bit grey or palette rows as stored, 2-bit ones widened
// to 4 bits, 16-bit grey narrowed to 8, grey with alpha as its grey, and RGB
// of 8 or 16 bits as 24-bit blue-green-red (32-bit blue-green-red-alpha with
// an alpha sample; alpha is kept, not applied). Strips and tiles, in one
// plane or in separate planes, which are interleaved here. JPEG-compressed
// YCbCr comes out of the codec as RGB; other YCbCr goes through libtiff's
// RGBA reader, which does the subsampling and the colour conversion. Other
// photometric interpretations (CMYK, CIELab, LogLuv ...), samples that are
// not unsigned integers and rows that do not fit a DIB row are refused.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include <tiffio.h>

#include "core/image_limits.h"
#include "draw/dib_image.h"
#include "draw/image_place.h"
#include "draw/image_reduce.h"
#include "draw/tiff_adapter.h"

using namespace win;

int tiffColormapBits(int count, const uint16_t *red, const uint16_t *green, const uint16_t *blue) {
    for (int i = 0; i < count; ++i)
        if (red[i] >= 256 || green[i] >= 256 || blue[i] >= 256) return 16;
    return 8;
}

namespace {

// Tiles up to this size are decoded whatever the picture's size.
constexpr uint64_t MAX_TILE_BYTES = 16u << 20;

enum class RowKind { Copy, Widen2, Narrow16, GreyAlpha, Rgb, Rgba };

struct TiffLayout {
    uint32_t width, length;
    uint16_t bitsPerSample, samples, photometric;
    bool tiled, separate, viaRgba;
    uint32_t bandRows;  // rows per strip, or per tile
    uint32_t tileWidth; // tiled only
    uint64_t rowBytes;  // one row with its samples side by side
    RowKind kind;
    int dibBits;
};

// Colour samples a pixel for the photometric interpretations drawn; 0 for
// the others.
int colourChannels(uint16_t photometric) {
    switch (photometric) {
    case PHOTOMETRIC_MINISWHITE:
    case PHOTOMETRIC_MINISBLACK:
    case PHOTOMETRIC_PALETTE: return 1;
    case PHOTOMETRIC_RGB:
    case PHOTOMETRIC_YCBCR: return 3;
    default: return 0;
    }
}

// The row kind for the samples; false when no DIB holds them.
bool chooseRowKind(TiffLayout *l, int channels) {
    const uint16_t bps = l->bitsPerSample;
    const bool palette = l->photometric == PHOTOMETRIC_PALETTE;
    const bool extras = l->samples > channels;
    if (channels == 3) {
        if (bps != 8 && bps != 16) return false;
        l->kind = extras ? RowKind::Rgba : RowKind::Rgb;
        l->dibBits = extras ? 32 : 24;
        return true;
    }
    if (extras) {
        if (palette || (bps != 8 && bps != 16)) return false;
        l->kind = RowKind::GreyAlpha;
        l->dibBits = 8;
        return true;
    }
    switch (bps) {
    case 1:
    case 4:
    case 8: l->kind = RowKind::Copy, l->dibBits = bps; return true;
    case 2: l->kind = RowKind::Widen2, l->dibBits = 4; return true;
    case 16: l->kind = RowKind::Narrow16, l->dibBits = 8; return !palette; // more entries than a DIB holds
    default: return false;
    }
}

// libtiff's own sizes for the rows and tiles it hands over must be those the
// conversion reads.
bool sizesAgree(TIFF *tif, const TiffLayout &l) {
    const uint64_t perPlane = (static_cast<uint64_t>(l.tiled ? l.tileWidth : l.width) * l.bitsPerSample *
                                   (l.separate ? 1 : l.samples) +
                               7) /
                              8;
    const uint64_t given = static_cast<uint64_t>(l.tiled ? TIFFTileRowSize64(tif) : TIFFScanlineSize64(tif));
    return given == perPlane;
}

bool readLayout(TIFF *tif, TiffLayout *l) {
    uint32_t w = 0, len = 0;
    uint16_t bps = 1, spp = 1, photo = 0xFFFF, planar = PLANARCONFIG_CONTIG, format = SAMPLEFORMAT_UINT;
    uint16_t compression = COMPRESSION_NONE;
    if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w) || !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &len))
        return false;
    if (!imagePixelsAllowed(w, len)) return false;
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bps);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &format);
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photo);
    if (w == 0 || len == 0 || w > 0x7FFFFFFFu || len > 0x7FFFFFFFu || format != SAMPLEFORMAT_UINT) return false;
    const int channels = colourChannels(photo);
    if (channels == 0 || spp < channels) return false;
    *l = TiffLayout{};
    l->width = w;
    l->length = len;
    l->bitsPerSample = bps;
    l->samples = spp;
    l->photometric = photo;
    l->tiled = TIFFIsTiled(tif) != 0;
    l->separate = planar == PLANARCONFIG_SEPARATE && spp > 1;
    if (photo == PHOTOMETRIC_YCBCR) {
        if (bps != 8) return false;
        if (compression != COMPRESSION_JPEG) {
            l->viaRgba = true;
            l->kind = RowKind::Rgb;
            l->dibBits = 24;
            return true;
        }
        // The codec upsamples and converts; the rows are then plain RGB.
        if (l->separate || !TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB)) return false;
        l->photometric = PHOTOMETRIC_RGB;
    }
    if (!chooseRowKind(l, channels)) return false;
    if (l->separate && bps != 8 && bps != 16) return false;
    l->rowBytes = (static_cast<uint64_t>(w) * spp * bps + 7) / 8;
    uint32_t band = 0;
    if (l->tiled) {
        if (!TIFFGetField(tif, TIFFTAG_TILEWIDTH, &l->tileWidth) ||
            !TIFFGetField(tif, TIFFTAG_TILELENGTH, &band) || l->tileWidth == 0 || l->tileWidth % 16 != 0 ||
            band == 0)
            return false;
        // Tiles are decoded whole: one far larger than the picture is refused
        // rather than allocated.
        const uint64_t picture = l->rowBytes * len;
        if (static_cast<uint64_t>(TIFFTileSize64(tif)) > std::max<uint64_t>(MAX_TILE_BYTES, 4 * picture))
            return false;
        if (band > len) band = len;
    } else if (!TIFFGetField(tif, TIFFTAG_ROWSPERSTRIP, &band) || band == 0 || band > len) {
        band = len; // no RowsPerStrip: the whole image is one strip
    }
    l->bandRows = band;
    return sizesAgree(tif, *l);
}

// The most bytes a codec makes of one stored byte, with room to spare; 0
// for the codecs without such a bound (CCITT, old-style JPEG, ...).
uint64_t expansionBound(uint16_t compression) {
    switch (compression) {
    case COMPRESSION_NONE: return 1;
    case COMPRESSION_PACKBITS: return 64; // a run of 128 bytes from 2
    case COMPRESSION_LZW: return 4096;
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE: return 1100; // deflate makes at most 1032
    case COMPRESSION_JPEG: return 12288;   // 4096 pixels of 3 samples a byte
    default: return 0;
    }
}

// Whether the strips or tiles the file holds can fill the picture its header
// claims: a small file claiming a large picture is refused before the
// picture is allocated. Each piece's byte count is held to the file's end.
bool storedDataCanFill(TIFF *tif) {
    uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    const uint64_t bound = expansionBound(compression);
    if (bound == 0) return true;
    const uint32_t pieces = TIFFIsTiled(tif) ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
    const uint64_t pieceBytes =
        static_cast<uint64_t>(TIFFIsTiled(tif) ? TIFFTileSize64(tif) : TIFFStripSize64(tif));
    const uint64_t fileSize = static_cast<uint64_t>(TIFFGetSizeProc(tif)(TIFFClientdata(tif)));
    uint64_t stored = 0;
    for (uint32_t i = 0; i < pieces; ++i) {
        const uint64_t offset = TIFFGetStrileOffset(tif, i);
        if (offset >= fileSize) continue;
        stored += std::min<uint64_t>(TIFFGetStrileByteCount(tif, i), fileSize - offset);
    }
    // Tiles and the last strip may reach past the picture: some slack.
    constexpr uint64_t SLACK = 64u << 10;
    const uint64_t claimed = pieceBytes * pieces;
    return claimed / bound <= stored + SLACK;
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
    if (grey) {
        // Levels actually stored: 2-bit data sits in a 4-bit DIB.
        uint32_t levels = entries;
        if (l.kind == RowKind::Widen2) levels = 4;
        else if (l.kind == RowKind::Copy && l.bitsPerSample < 8) levels = 1u << l.bitsPerSample;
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

// Sample `i` of a row as 8 bits: 16-bit samples (libtiff hands them over in
// host order) keep their high byte.
uint8_t sample8(const uint8_t *row, size_t i, uint16_t bps) {
    if (bps == 8) return row[i];
    uint16_t v;
    std::memcpy(&v, row + i * 2, 2);
    return static_cast<uint8_t>(v >> 8);
}

void convertRow(const TiffLayout &l, const uint8_t *src, uint8_t *dest) {
    const uint32_t w = l.width;
    const uint16_t bps = l.bitsPerSample, spp = l.samples;
    switch (l.kind) {
    case RowKind::Copy: std::memcpy(dest, src, l.rowBytes); break;
    case RowKind::Widen2:
        for (uint32_t x = 0; x < w; ++x) {
            uint8_t v = (src[x / 4] >> (6 - 2 * (x % 4))) & 3;
            dest[x / 2] |= static_cast<uint8_t>(x % 2 ? v : v << 4);
        }
        break;
    case RowKind::Narrow16:
    case RowKind::GreyAlpha:
        for (uint32_t x = 0; x < w; ++x) dest[x] = sample8(src, static_cast<size_t>(x) * spp, bps);
        break;
    case RowKind::Rgb:
    case RowKind::Rgba: {
        const int out = l.kind == RowKind::Rgba ? 4 : 3;
        for (uint32_t x = 0; x < w; ++x, dest += out) {
            const size_t at = static_cast<size_t>(x) * spp;
            dest[0] = sample8(src, at + 2, bps);
            dest[1] = sample8(src, at + 1, bps);
            dest[2] = sample8(src, at, bps);
            if (out == 4) dest[3] = sample8(src, at + 3, bps);
        }
        break;
    }
    }
}

// Bytes a converted row fills in the DIB.
uint64_t convertedRowBytes(const TiffLayout &l) {
    switch (l.kind) {
    case RowKind::Widen2: return (static_cast<uint64_t>(l.width) + 1) / 2;
    case RowKind::Narrow16:
    case RowKind::GreyAlpha: return l.width;
    case RowKind::Rgb: return static_cast<uint64_t>(l.width) * 3;
    case RowKind::Rgba: return static_cast<uint64_t>(l.width) * 4;
    default: return l.rowBytes;
    }
}

// Puts `count` pixels of plane `plane` (whole bytes a sample) into a row
// whose samples lie side by side, from pixel `x0` on.
void interleave(const TiffLayout &l, const uint8_t *planeRow, uint8_t *row, uint32_t x0, uint32_t count,
                uint16_t plane) {
    const size_t bytes = l.bitsPerSample / 8;
    for (uint32_t i = 0; i < count; ++i)
        std::memcpy(row + ((static_cast<size_t>(x0) + i) * l.samples + plane) * bytes, planeRow + i * bytes,
                    bytes);
}

// Rows [row, row + rows) into `band` (rows of l.rowBytes), through `piece`
// (one strip or tile of libtiff's) where the data needs rearranging.
bool readBand(TIFF *tif, const TiffLayout &l, uint32_t row, uint32_t rows, uint8_t *band, uint8_t *piece,
              uint64_t pieceBytes) {
    const uint16_t planes = l.separate ? l.samples : 1;
    if (!l.tiled && !l.separate)
        return TIFFReadEncodedStrip(tif, TIFFComputeStrip(tif, row, 0), band,
                                    static_cast<tmsize_t>(l.rowBytes * rows)) >= 0;
    if (!l.tiled) {
        const uint64_t planeRow = static_cast<uint64_t>(l.width) * l.bitsPerSample / 8;
        for (uint16_t p = 0; p < planes; ++p) {
            if (TIFFReadEncodedStrip(tif, TIFFComputeStrip(tif, row, p), piece,
                                     static_cast<tmsize_t>(planeRow * rows)) < 0)
                return false;
            for (uint32_t i = 0; i < rows; ++i)
                interleave(l, piece + i * planeRow, band + i * l.rowBytes, 0, l.width, p);
        }
        return true;
    }
    const uint64_t tileRow = static_cast<uint64_t>(TIFFTileRowSize64(tif));
    for (uint32_t x0 = 0; x0 < l.width; x0 += l.tileWidth) {
        const uint32_t count = l.width - x0 < l.tileWidth ? l.width - x0 : l.tileWidth;
        for (uint16_t p = 0; p < planes; ++p) {
            if (TIFFReadEncodedTile(tif, TIFFComputeTile(tif, x0, row, 0, p), piece,
                                    static_cast<tmsize_t>(pieceBytes)) < 0)
                return false;
            for (uint32_t i = 0; i < rows; ++i) {
                uint8_t *dest = band + i * l.rowBytes;
                const uint8_t *src = piece + i * tileRow;
                if (l.separate) {
                    interleave(l, src, dest, x0, count, p);
                } else {
                    // Tiles are 16 pixels wide or a multiple of it, so each starts on a byte.
                    const uint64_t bits = static_cast<uint64_t>(l.samples) * l.bitsPerSample;
                    std::memcpy(dest + x0 * bits / 8, src, (count * bits + 7) / 8);
                }
            }
        }
    }
    return true;
}

// A block of `bytes` from the global heap, locked; null when it cannot be had.
uint8_t *lockedBlock(uint64_t bytes, HGLOBAL *block) {
    *block = bytes <= DIB_MAX_BYTES ? GlobalAlloc(GHND, static_cast<SIZE_T>(bytes ? bytes : 1)) : nullptr;
    auto *p = *block ? static_cast<uint8_t *>(GlobalLock(*block)) : nullptr;
    if (!p && *block) GlobalFree(*block);
    return p;
}

void freeBlock(HGLOBAL block) {
    if (!block) return;
    GlobalUnlock(block);
    GlobalFree(block);
}

// The image band by band: each row, top row first, handed to
// `takeRow(y, row)` as libtiff gives it (l.rowBytes, samples side by side).
template <class TakeRow> bool readRows(TIFF *tif, const TiffLayout &l, TakeRow &&takeRow) {
    const uint64_t pieceBytes =
        static_cast<uint64_t>(l.tiled ? TIFFTileSize64(tif) : (l.separate ? TIFFStripSize64(tif) : 0));
    HGLOBAL bandBlock = nullptr, pieceBlock = nullptr;
    uint8_t *band = lockedBlock(l.rowBytes * l.bandRows, &bandBlock);
    uint8_t *piece = band && pieceBytes ? lockedBlock(pieceBytes, &pieceBlock) : nullptr;
    bool ok = band && (piece || pieceBytes == 0);
    for (uint32_t row = 0; ok && row < l.length; row += l.bandRows) {
        uint32_t n = l.length - row < l.bandRows ? l.length - row : l.bandRows;
        ok = readBand(tif, l, row, n, band, piece, pieceBytes);
        for (uint32_t i = 0; ok && i < n; ++i) takeRow(row + i, band + static_cast<uint64_t>(i) * l.rowBytes);
    }
    freeBlock(pieceBlock);
    freeBlock(bandBlock);
    return ok;
}

// YCbCr without JPEG through libtiff's RGBA reader, which reads the whole
// picture: each row, top row first, handed to `takeRow(y, row)` as 24-bit
// blue-green-red dots.
template <class TakeRow> bool readRowsAsRgba(TIFF *tif, const TiffLayout &l, TakeRow &&takeRow) {
    char message[1024];
    if (!TIFFRGBAImageOK(tif, message)) return false;
    HGLOBAL block = nullptr, rowBlock = nullptr;
    auto *raster =
        reinterpret_cast<uint32_t *>(lockedBlock(static_cast<uint64_t>(l.width) * l.length * 4, &block));
    uint8_t *dots = raster ? lockedBlock(static_cast<uint64_t>(l.width) * 3, &rowBlock) : nullptr;
    // The first damaged strip or tile ends the picture.
    bool ok = dots && TIFFReadRGBAImageOriented(tif, l.width, l.length, raster, ORIENTATION_TOPLEFT, 1);
    for (uint32_t y = 0; ok && y < l.length; ++y) {
        const uint32_t *src = raster + static_cast<uint64_t>(y) * l.width;
        uint8_t *dest = dots;
        for (uint32_t x = 0; x < l.width; ++x, dest += 3) {
            dest[0] = static_cast<uint8_t>(TIFFGetB(src[x]));
            dest[1] = static_cast<uint8_t>(TIFFGetG(src[x]));
            dest[2] = static_cast<uint8_t>(TIFFGetR(src[x]));
        }
        takeRow(y, dots);
    }
    freeBlock(rowBlock);
    freeBlock(block);
    return ok;
}

// The placement the picture is decoded for.
struct TiffPlacement {
    int32_t zoom, dpi, imageDpi, w, h, fit;
};

struct DecodedTiff {
    HGLOBAL dib = nullptr;
    BITMAPINFOHEADER *header = nullptr;
    RGBQUAD *table = nullptr;
    uint8_t *rows = nullptr;
};

// A packed DIB of `bits` locked, with its parts; empty when it cannot be made.
DecodedTiff lockedDib(int32_t width, int32_t height, int bits) {
    DecodedTiff d;
    d.dib = createDib(width, height, bits);
    d.header = d.dib ? static_cast<BITMAPINFOHEADER *>(GlobalLock(d.dib)) : nullptr;
    if (!d.header) {
        if (d.dib) GlobalFree(d.dib);
        return DecodedTiff{};
    }
    d.table = reinterpret_cast<RGBQUAD *>(reinterpret_cast<uint8_t *>(d.header) + d.header->biSize);
    d.rows = dibBits(d.header);
    return d;
}

void release(DecodedTiff &d) {
    if (!d.dib) return;
    GlobalUnlock(d.dib);
    GlobalFree(d.dib);
    d = DecodedTiff{};
}

// The picture at its own size: each row converted straight into its DIB
// row (the top row into the last one).
DecodedTiff wholeTiff(TIFF *tif, const TiffLayout &l) {
    DecodedTiff d = lockedDib(static_cast<int32_t>(l.width), static_cast<int32_t>(l.length), l.dibBits);
    if (!d.dib) return d;
    const uint64_t stride = dibRowStride(l.width, d.header->biBitCount);
    if (convertedRowBytes(l) > stride) {
        release(d);
        return d;
    }
    fillColourTable(tif, l, d.table, dibColorCount(d.header));
    auto rowOf = [&](uint32_t y) { return d.rows + (static_cast<uint64_t>(l.length) - 1 - y) * stride; };
    const bool ok =
        l.viaRgba ? readRowsAsRgba(tif, l,
                                   [&](uint32_t y, const uint8_t *dots) {
                                       std::memcpy(rowOf(y), dots, static_cast<size_t>(l.width) * 3);
                                   })
                  : readRows(tif, l, [&](uint32_t y, const uint8_t *row) { convertRow(l, row, rowOf(y)); });
    if (!ok) release(d);
    return d;
}

// The picture reduced to `kept` as its rows are read: colour-table pictures
// as 8-bit grey when every entry is a grey, else as 24-bit colour; colour
// with alpha as 32 bits.
DecodedTiff reducedTiff(TIFF *tif, const TiffLayout &l, PictureSize kept) {
    RGBQUAD table[BMP_MAX_PALETTE_ENTRIES] = {};
    const bool indexed = l.dibBits <= 8;
    const uint32_t entries = indexed ? 1u << l.dibBits : 0;
    if (indexed) fillColourTable(tif, l, table, entries);
    const int channels = l.kind == RowKind::Rgba ? 4 : indexed && tableIsGrey(table, entries) ? 1 : 3;
    DecodedTiff d = lockedDib(kept.width, kept.height, channels * 8);
    if (!d.dib) return d;
    if (channels == 1) greyTable(d.table);
    std::vector<uint8_t> converted, dots;
    RowReducer reducer;
    try {
        converted.assign(static_cast<size_t>(dibRowStride(l.width, static_cast<uint32_t>(l.dibBits))), 0);
        dots.resize(static_cast<size_t>(l.width) * static_cast<size_t>(channels));
    } catch (const std::bad_alloc &) {
        release(d);
        return d;
    }
    if (convertedRowBytes(l) > converted.size() ||
        !reducer.begin(static_cast<int32_t>(l.width), static_cast<int32_t>(l.length), kept, channels, channels,
                       false, d.rows, static_cast<size_t>(dibRowStride(kept.width, channels * 8)), true)) {
        release(d);
        return d;
    }
    auto take = [&](uint32_t y, const uint8_t *row) {
        if (l.viaRgba) {
            reducer.add(static_cast<int32_t>(y), row);
            return;
        }
        std::fill(converted.begin(), converted.end(), 0);
        convertRow(l, row, converted.data());
        if (channels == 1 && l.dibBits == 1) {
            reducer.addBilevel(static_cast<int32_t>(y), converted.data(), table[0].rgbGreen, table[1].rgbGreen);
            return;
        }
        if (indexed)
            indexedRowToDots(converted.data(), static_cast<uint32_t>(l.dibBits), static_cast<int32_t>(l.width),
                             table, entries, channels, dots.data());
        reducer.add(static_cast<int32_t>(y), indexed ? dots.data() : converted.data());
    };
    const bool ok = l.viaRgba ? readRowsAsRgba(tif, l, take) : readRows(tif, l, take);
    reducer.finish();
    if (!ok) release(d);
    return d;
}

HGLOBAL decodeTiff(TIFF *tif, const TiffPlacement &place, ImageDetail *detail, uint32_t *width,
                   uint32_t *height, BITMAPINFOHEADER **headerOut, RGBQUAD **tableOut, uint8_t **rowsOut) {
    TiffLayout l{};
    if (!readLayout(tif, &l) || !storedDataCanFill(tif)) return nullptr;
    const PictureSize kept = keptSize(detail, static_cast<int32_t>(l.width), static_cast<int32_t>(l.length),
                                      place.zoom, place.dpi, place.imageDpi, place.w, place.h, place.fit);
    // libtiff's RGBA reader holds the whole picture.
    const int64_t held = l.viaRgba ? int64_t{l.width} * l.length : 0;
    if (!chargeDecoding(detail, kept, held)) return nullptr;
    DecodedTiff d = isReduced(detail, kept) ? reducedTiff(tif, l, kept) : wholeTiff(tif, l);
    if (!d.dib) return nullptr;
    *width = l.width;
    *height = l.length;
    if (headerOut) *headerOut = d.header;
    if (tableOut) *tableOut = d.table;
    if (rowsOut) *rowsOut = d.rows;
    // Movable blocks stay where they are here, so the addresses outlive the lock.
    GlobalUnlock(d.dib);
    return d.dib;
}

HGLOBAL toDib(TIFF *tif, const TiffPlacement &place, ImageDetail *detail, int32_t *drawnWidth,
              int32_t *drawnHeight, BITMAPINFOHEADER **header, RGBQUAD **colourTable, uint8_t **rows) {
    if (!tif) return nullptr;
    uint32_t sw = 0, sh = 0;
    HGLOBAL dib = decodeTiff(tif, place, detail, &sw, &sh, header, colourTable, rows);
    TIFFClose(tif);
    if (!dib) return nullptr;
    PlacedImage p = placeImageRect(static_cast<int32_t>(sw), static_cast<int32_t>(sh), 0, 0, place.w, place.h,
                                   place.zoom, place.dpi, place.imageDpi, place.fit);
    if (drawnWidth) *drawnWidth = p.width;
    if (drawnHeight) *drawnHeight = p.height;
    return dib;
}

} // namespace

HGLOBAL tiffFileToDib(const char *path, int32_t zoom, int32_t dpi, int32_t imageDpi, int32_t w, int32_t h,
                      int32_t fit, int32_t *drawnWidth, int32_t *drawnHeight, BITMAPINFOHEADER **header,
                      RGBQUAD **colourTable, uint8_t **rows, ImageDetail *detail) {
    if (!path) return nullptr;
    return toDib(tiffOpenStream(path, nullptr, 0, "r"), TiffPlacement{zoom, dpi, imageDpi, w, h, fit}, detail,
                 drawnWidth, drawnHeight, header, colourTable, rows);
}

HGLOBAL tiffMemoryToDib(int32_t size, const void *data, int32_t zoom, int32_t dpi, int32_t imageDpi, int32_t w,
                        int32_t h, int32_t fit, int32_t *drawnWidth, int32_t *drawnHeight,
                        BITMAPINFOHEADER **header, RGBQUAD **colourTable, uint8_t **rows, ImageDetail *detail) {
    if (!data || size <= 0) return nullptr;
    return toDib(tiffOpenStream(nullptr, data, static_cast<size_t>(size), "r"),
                 TiffPlacement{zoom, dpi, imageDpi, w, h, fit}, detail, drawnWidth, drawnHeight, header,
                 colourTable, rows);
}
