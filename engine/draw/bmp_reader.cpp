#include "draw/bmp_reader.h"

#include <bit>
#include <cstdlib>
#include <cstring>

#include "core/image_limits.h"
#include "platform/little_endian.h"

using namespace win;

namespace {

// Where the BMP's bytes come from: a file through the old file calls, or a
// block of known size. Reads never go past `size`.
struct BmpSource {
    HFILE file = HFILE_ERROR;
    const uint8_t *data = nullptr;
    uint64_t size = 0;

    // Bytes read at `offset`, at most `count`; -1 on a read or seek failure.
    int64_t readAt(uint64_t offset, void *dest, uint32_t count) const {
        if (offset > size) return 0;
        uint64_t avail = size - offset;
        if (count > avail) count = static_cast<uint32_t>(avail);
        if (data) {
            std::memcpy(dest, data + offset, count);
            return count;
        }
        if (_llseek(file, static_cast<LONG>(offset), 0) != static_cast<LONG>(offset)) return -1;
        UINT got = _lread(file, dest, count);
        if (got == static_cast<UINT>(HFILE_ERROR)) return -1;
        return got;
    }
};

uint32_t tableEntries(uint32_t bits) {
    switch (bits) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
    }
}

// Whether the header describes pixels a decoder can read: a width, rows,
// one plane, a bit count images have, and a compression that goes with it.
// Run-length pixels are stored bottom row first.
bool headerDecodes(const BITMAPINFOHEADER &h) {
    if (h.biWidth <= 0 || h.biHeight == 0 || h.biPlanes != 1) return false;
    switch (h.biCompression) {
    case BI_RGB:
        return tableEntries(h.biBitCount) != 0 || h.biBitCount == 16 || h.biBitCount == 24 ||
               h.biBitCount == 32;
    case BI_RLE8: return h.biBitCount == 8 && h.biHeight > 0;
    case BI_RLE4: return h.biBitCount == 4 && h.biHeight > 0;
    case BI_BITFIELDS: return h.biBitCount == 16 || h.biBitCount == 32;
    default: return false;
    }
}

// Bit-field masks: all three 0 is read as the plain layout of the bit count
// (5-5-5, or 8-8-8 in 32 bits), the same on every output; otherwise every
// channel needs a mask of its own.
bool takeMasks(uint32_t bits, uint32_t masks[3]) {
    if (masks[0] == 0 && masks[1] == 0 && masks[2] == 0) {
        std::memcpy(masks, bits == 32 ? BMP_MASKS_32 : BMP_MASKS_16, sizeof BMP_MASKS_16);
        return true;
    }
    return masks[0] != 0 && masks[1] != 0 && masks[2] != 0;
}

int readBmp(const BmpSource &src, BmpImage *out) {
    *out = BmpImage{};
    uint8_t fh[BMP_FILE_HEADER_SIZE];
    if (src.readAt(0, fh, sizeof fh) != sizeof fh) return -3;
    uint32_t fileSize = readU32(fh + 2);
    uint32_t pixelOffset = readU32(fh + 10);

    // Info header: the 40-byte form and its later extensions share the first
    // 40 bytes; the 12-byte core form is widened to it.
    BITMAPINFOHEADER &h = out->info.header;
    uint8_t ih[BMP_INFO_HEADER_SIZE];
    int64_t got = src.readAt(BMP_FILE_HEADER_SIZE, ih, sizeof ih);
    if (got < 4) return -4;
    uint32_t headerSize = readU32(ih);
    uint32_t entrySize = 4;
    if (headerSize == BMP_CORE_HEADER_SIZE) {
        if (got < static_cast<int64_t>(BMP_CORE_HEADER_SIZE)) return -4;
        h.biWidth = readU16(ih + 4);
        h.biHeight = readU16(ih + 6);
        h.biPlanes = readU16(ih + 8);
        h.biBitCount = readU16(ih + 10);
        entrySize = 3;
    } else {
        if (headerSize < BMP_INFO_HEADER_SIZE || got < static_cast<int64_t>(sizeof ih)) return -4;
        std::memcpy(&h, ih, sizeof h);
    }
    h.biSize = BMP_INFO_HEADER_SIZE;
    if (!imagePixelsAllowed(h.biWidth, h.biHeight < 0 ? -int64_t{h.biHeight} : h.biHeight)) return -4;
    if (!headerDecodes(h)) return -4;

    uint64_t tableOffset = uint64_t{BMP_FILE_HEADER_SIZE} + headerSize;
    if (headerSize == BMP_INFO_HEADER_SIZE && h.biCompression == BI_BITFIELDS) tableOffset += 12;
    // The full table for the bit count, whatever colours-used says.
    uint32_t entries = tableEntries(h.biBitCount);
    if (entries) {
        uint8_t table[BMP_MAX_PALETTE_ENTRIES * 4];
        uint32_t bytes = entries * entrySize;
        if (src.readAt(tableOffset, table, bytes) != bytes) return -4;
        for (uint32_t i = 0; i < entries; ++i) {
            const uint8_t *e = table + i * entrySize;
            out->info.colors[i] = RGBQUAD{e[0], e[1], e[2], 0};
        }
    }
    if (h.biCompression == BI_BITFIELDS) {
        // The masks follow the 40 bytes, behind a 40-byte header as inside a
        // longer one; they go where users of the 40-byte form look for them.
        uint8_t bytes[BMP_MASK_BYTES];
        if (src.readAt(BMP_MASK_OFFSET, bytes, sizeof bytes) != sizeof bytes) return -4;
        uint32_t masks[3] = {readU32(bytes), readU32(bytes + 4), readU32(bytes + 8)};
        if (!takeMasks(h.biBitCount, masks)) return -4;
        for (int i = 0; i < 3; ++i) writeI32(bytes, 4 * static_cast<size_t>(i), masks[i]);
        std::memcpy(out->info.colors, bytes, sizeof bytes);
    }
    // Users of the header find the colour count there; never more than held.
    if (h.biClrUsed > entries) h.biClrUsed = entries;
    if (h.biClrImportant > h.biClrUsed) h.biClrImportant = h.biClrUsed;

    if (pixelOffset > src.size) return -11;
    uint64_t end = src.size;
    if (fileSize > pixelOffset && fileSize < end) end = fileSize;
    uint64_t pixelBytes = end - pixelOffset;
    bool compressed = h.biCompression == BI_RLE8 || h.biCompression == BI_RLE4;
    if (!compressed) {
        int64_t rows = h.biHeight < 0 ? -static_cast<int64_t>(h.biHeight) : h.biHeight;
        uint64_t needed = dibRowStride(h.biWidth, h.biBitCount) * static_cast<uint64_t>(rows);
        if (needed > pixelBytes) return -5;
    }
    if (pixelBytes > DIB_MAX_BYTES) return -8;
    if (compressed && (h.biSizeImage == 0 || h.biSizeImage > pixelBytes))
        h.biSizeImage = static_cast<DWORD>(pixelBytes);

    HGLOBAL block = GlobalAlloc(GHND, pixelBytes ? static_cast<SIZE_T>(pixelBytes) : 1);
    if (!block) return -8;
    void *p = GlobalLock(block);
    if (!p) {
        GlobalFree(block);
        return -9;
    }
    int64_t read = pixelBytes ? src.readAt(pixelOffset, p, static_cast<uint32_t>(pixelBytes)) : 0;
    GlobalUnlock(block);
    if (read != static_cast<int64_t>(pixelBytes)) {
        GlobalFree(block);
        return -5;
    }
    out->pixels = block;
    out->pixelBytes = static_cast<uint32_t>(pixelBytes);
    return 0;
}

} // namespace

int bmpReadFile(const char *path, BmpImage *out) {
    *out = BmpImage{};
    if (!path) return -2;
    BmpSource src;
    src.file = _lopen(path, OF_READ);
    if (src.file == HFILE_ERROR) return -2;
    LONG size = _llseek(src.file, 0, 2);
    if (size < 0) {
        _lclose(src.file);
        return -11;
    }
    src.size = static_cast<uint64_t>(size);
    int r = readBmp(src, out);
    _lclose(src.file);
    return r;
}

int bmpReadMemory(const uint8_t *data, size_t size, BmpImage *out) {
    *out = BmpImage{};
    if (!data) return -3;
    BmpSource src;
    src.data = data;
    src.size = size;
    return readBmp(src, out);
}

void bmpFree(BmpImage *image) {
    if (image->pixels) GlobalFree(image->pixels);
    image->pixels = nullptr;
    image->pixelBytes = 0;
}

bool bmpNeedsWidening(const BITMAPINFOHEADER &header) {
    return header.biBitCount == 16 || (header.biBitCount == 32 && header.biCompression == BI_BITFIELDS);
}

namespace {

// A channel under `mask` widened to 8 bits as StretchDIBits widens it: its
// top 8 bits, or narrower channels scaled to 0-255 with rounding.
uint8_t maskedChannel(uint32_t v, uint32_t mask) {
    if (mask == 0) return 0;
    const int shift = std::countr_zero(mask);
    const uint32_t m = mask >> shift;
    const int bits = std::popcount(m);
    const uint32_t c = (v & mask) >> shift;
    if (bits >= 8) return static_cast<uint8_t>(c >> (bits - 8));
    return static_cast<uint8_t>((c * 255 + m / 2) / m);
}

} // namespace

int bmpWidenToRgb24(BITMAPINFOHEADER *header, const RGBQUAD *masks, const uint8_t *pixels, size_t size,
                    uint8_t **rows) {
    *rows = nullptr;
    const uint32_t bits = header->biBitCount;
    uint32_t m[3];
    std::memcpy(m, bits == 32 ? BMP_MASKS_32 : BMP_MASKS_16, sizeof m);
    if (header->biCompression == BI_BITFIELDS) std::memcpy(m, masks, sizeof m);
    const int64_t width = header->biWidth;
    const int64_t height = header->biHeight < 0 ? -static_cast<int64_t>(header->biHeight) : header->biHeight;
    const uint64_t inStride = dibRowStride(width, bits), outStride = dibRowStride(width, 24);
    const uint64_t total = outStride * static_cast<uint64_t>(height);
    if (width <= 0 || height <= 0 || total > DIB_MAX_BYTES || inStride * static_cast<uint64_t>(height) > size)
        return -1;
    auto *out = static_cast<uint8_t *>(std::calloc(static_cast<size_t>(total), 1));
    if (!out) return -1;
    for (int64_t y = 0; y < height; ++y) {
        const uint8_t *src = pixels + static_cast<uint64_t>(y) * inStride;
        uint8_t *dest = out + static_cast<uint64_t>(y) * outStride;
        for (int64_t x = 0; x < width; ++x, dest += 3) {
            const uint32_t v = bits == 16 ? readU16(src + x * 2) : readU32(src + x * 4);
            dest[0] = maskedChannel(v, m[2]);
            dest[1] = maskedChannel(v, m[1]);
            dest[2] = maskedChannel(v, m[0]);
        }
    }
    // Same orientation, planes and resolution; plain 24-bit rows now.
    BITMAPINFOHEADER wide = dibInfoHeader(header->biWidth, header->biHeight, 24, static_cast<DWORD>(total));
    wide.biPlanes = header->biPlanes;
    wide.biXPelsPerMeter = header->biXPelsPerMeter;
    wide.biYPelsPerMeter = header->biYPelsPerMeter;
    *header = wide;
    *rows = out;
    return 0;
}

bool bmpIsRle8(const BITMAPINFOHEADER &header) {
    return header.biBitCount == 8 && header.biCompression == BI_RLE8;
}

int bmpExpandRle8(BITMAPINFOHEADER *header, const RGBQUAD *colors, const uint8_t *rle, size_t size,
                  uint8_t **rows) {
    *rows = nullptr;
    int64_t width = header->biWidth;
    int64_t height = header->biHeight < 0 ? -static_cast<int64_t>(header->biHeight) : header->biHeight;
    uint64_t stride = dibRowStride(width, 24);
    uint64_t total = stride * static_cast<uint64_t>(height);
    if (width <= 0 || height <= 0 || !imagePixelsAllowed(width, height) || total > DIB_MAX_BYTES) return -1;
    auto *out = static_cast<uint8_t *>(std::calloc(static_cast<size_t>(total), 1));
    if (!out) return -1;

    int64_t x = 0, y = 0;
    auto put = [&](uint8_t index) {
        if (x < width && y < height) {
            uint8_t *px = out + static_cast<uint64_t>(y) * stride + static_cast<uint64_t>(x) * 3;
            px[0] = colors[index].rgbBlue;
            px[1] = colors[index].rgbGreen;
            px[2] = colors[index].rgbRed;
        }
        ++x;
    };
    size_t i = 0;
    while (i + 1 < size && y < height) {
        uint8_t count = rle[i], value = rle[i + 1];
        i += 2;
        if (count > 0) {
            for (int k = 0; k < count; ++k) put(value);
        } else if (value == RLE_END_OF_LINE) {
            x = 0;
            ++y;
        } else if (value == RLE_END_OF_BITMAP) {
            break;
        } else if (value == RLE_DELTA) {
            // Moves right and towards the later stored rows.
            if (i + 1 >= size) break;
            x += rle[i];
            y += rle[i + 1];
            i += 2;
        } else {
            for (int k = 0; k < value && i < size; ++k) put(rle[i++]);
            if (value & 1) ++i;
        }
        if (y == height - 1 && x >= width) break; // last pixel of the last row written
    }

    // The rows are plain 24-bit ones now; planes and resolution stay the file's.
    BITMAPINFOHEADER expanded = dibInfoHeader(header->biWidth, header->biHeight, 24, static_cast<DWORD>(total));
    expanded.biPlanes = header->biPlanes;
    expanded.biXPelsPerMeter = header->biXPelsPerMeter;
    expanded.biYPelsPerMeter = header->biYPelsPerMeter;
    *header = expanded;
    *rows = out;
    return 0;
}
