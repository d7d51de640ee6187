/*
 * Reads a BMP from a file or a memory block into a header, a colour table or channel masks, and a
 * global memory block of pixels still in their stored layout. Both entry points set up a byte
 * source and share one parser, which validates the header before it allocates. Separate routines
 * then turn those pixels into plain 24-bit rows, either by widening masked pixels or by expanding
 * run-length codes, or feed them row by row into a reducer for a smaller picture. The pixel block
 * stays with the image until bmpFree, while converted rows come from calloc and are the caller's
 * to free.
 */
#include "draw/bmp_reader.h"

#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "core/image_limits.h"
#include "draw/image_reduce.h"
#include "platform/little_endian.h"

using namespace win;

namespace {

// Where the BMP's bytes come from: a file through the old file calls, or a
// block of known size. Reads never go past `size`.
struct BmpSource {
    // Used only when `data` is null, as readAt prefers the memory block.
    HFILE file = HFILE_ERROR;
    const uint8_t *data = nullptr;
    uint64_t size = 0;

    // Bytes read at `offset`, at most `count`; -1 on a read or seek failure.
    int64_t readAt(uint64_t offset, void *dest, uint32_t count) const {
        // An offset past the end counts as an empty read, not a failure, and the test keeps the
        // unsigned subtraction below from wrapping. Callers detect truncation by comparing the
        // returned count with the one they asked for.
        if (offset > size) return 0;
        uint64_t avail = size - offset;
        if (count > avail) count = static_cast<uint32_t>(avail);
        if (data) {
            std::memcpy(dest, data + offset, count);
            return count;
        }
        // The seek is absolute, so reads may come in any order. The offset fits a LONG because a
        // file's `size` came from one.
        if (_llseek(file, static_cast<LONG>(offset), 0) != static_cast<LONG>(offset)) return -1;
        UINT got = _lread(file, dest, count);
        // The error value has to be caught while it is still a UINT; widened to 64 bits it would
        // look like a count of 4294967295 bytes.
        if (got == static_cast<UINT>(HFILE_ERROR)) return -1;
        return got;
    }
};

// Colours in a full table for the bit count. The 0 for other depths also serves callers as the
// sign that there is no table.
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
    // A negative height is let through here, as it marks rows stored top first; the run-length
    // cases below refuse it.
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
        // Both default sets are three 32-bit values, so the one size fits either.
        std::memcpy(masks, bits == 32 ? BMP_MASKS_32 : BMP_MASKS_16, sizeof BMP_MASKS_16);
        return true;
    }
    return masks[0] != 0 && masks[1] != 0 && masks[2] != 0;
}

// Returns 0, or -3 for a short file header, -4 for a bad header, table or masks, -5 for missing
// pixel data, -8 for pixels too large or no memory, -9 for a failed lock and -11 for a pixel
// offset past the end. `out->pixels` is set only on success, so a failure leaves nothing to free.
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
    // Asks for the long form at once. A small file with the 12-byte header may end sooner, so only
    // the 4-byte size field is required before the form is known.
    int64_t got = src.readAt(BMP_FILE_HEADER_SIZE, ih, sizeof ih);
    if (got < 4) return -4;
    uint32_t headerSize = readU32(ih);
    uint32_t entrySize = 4;
    // The core form has 16-bit unsigned dimensions and no compression field; the cleared header
    // leaves that at BI_RGB. Its table entries have 3 bytes instead of 4.
    if (headerSize == BMP_CORE_HEADER_SIZE) {
        if (got < static_cast<int64_t>(BMP_CORE_HEADER_SIZE)) return -4;
        h.biWidth = readU16(ih + 4);
        h.biHeight = readU16(ih + 6);
        h.biPlanes = readU16(ih + 8);
        h.biBitCount = readU16(ih + 10);
        entrySize = 3;
    } else {
        // Sizes between the core form and 40 bytes are refused, since the copy below needs all 40.
        if (headerSize < BMP_INFO_HEADER_SIZE || got < static_cast<int64_t>(sizeof ih)) return -4;
        std::memcpy(&h, ih, sizeof h);
    }
    // Only the first 40 bytes are kept, so the stored size must say 40 even when the file's header
    // was longer.
    h.biSize = BMP_INFO_HEADER_SIZE;
    // The height is negated in 64 bits because the lowest 32-bit value has no positive
    // counterpart.
    if (!imagePixelsAllowed(h.biWidth, h.biHeight < 0 ? -int64_t{h.biHeight} : h.biHeight)) return -4;
    if (!headerDecodes(h)) return -4;

    // Added in 64 bits so that a huge header size cannot wrap to a small offset; readAt then finds
    // nothing there and the table read fails.
    uint64_t tableOffset = uint64_t{BMP_FILE_HEADER_SIZE} + headerSize;
    if (headerSize == BMP_INFO_HEADER_SIZE && h.biCompression == BI_BITFIELDS) tableOffset += 12;
    // The full table for the bit count, whatever colours-used says.
    uint32_t entries = tableEntries(h.biBitCount);
    if (entries) {
        uint8_t table[BMP_MAX_PALETTE_ENTRIES * 4];
        uint32_t bytes = entries * entrySize;
        // An 8-bit picture needs 256 * 4 = 1024 bytes here, or 256 * 3 = 768 with the core header.
        // A table cut short fails the whole read.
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
        // Written back because takeMasks may have replaced three zero masks with the default
        // layout.
        for (int i = 0; i < 3; ++i) writeI32(bytes, 4 * static_cast<size_t>(i), masks[i]);
        std::memcpy(out->info.colors, bytes, sizeof bytes);
    }
    // Users of the header find the colour count there; never more than held.
    if (h.biClrUsed > entries) h.biClrUsed = entries;
    // Comes after the cap on colours-used, so that it is held to the capped count.
    if (h.biClrImportant > h.biClrUsed) h.biClrImportant = h.biClrUsed;

    // Also guarantees that `end - pixelOffset` below cannot go negative.
    if (pixelOffset > src.size) return -11;
    uint64_t end = src.size;
    // The header's file size is believed only when it lies between the pixel offset and the real
    // end. With 1000 bytes present, an offset of 54 and a stated size of 900, the pixels get 846
    // bytes; a stated size of 0 is ignored.
    if (fileSize > pixelOffset && fileSize < end) end = fileSize;
    uint64_t pixelBytes = end - pixelOffset;
    bool compressed = h.biCompression == BI_RLE8 || h.biCompression == BI_RLE4;
    // Only uncompressed rows have a length that follows from the dimensions; a run-length stream
    // may be short and is bounded while it is decoded.
    if (!compressed) {
        int64_t rows = h.biHeight < 0 ? -static_cast<int64_t>(h.biHeight) : h.biHeight;
        uint64_t needed = dibRowStride(h.biWidth, h.biBitCount) * static_cast<uint64_t>(rows);
        if (needed > pixelBytes) return -5;
    }
    // Keeps the byte count within the 32-bit casts that follow.
    if (pixelBytes > DIB_MAX_BYTES) return -8;
    if (compressed && (h.biSizeImage == 0 || h.biSizeImage > pixelBytes))
        h.biSizeImage = static_cast<DWORD>(pixelBytes);

    // At least one byte is requested, because a movable block of size 0 is created discarded and
    // cannot be locked. Only a run-length picture can get here with no pixel bytes.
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
    // Ownership passes to `out`; bmpFree releases the block.
    out->pixels = block;
    out->pixelBytes = static_cast<uint32_t>(pixelBytes);
    return 0;
}

} // namespace

// Returns -2 when the path is null or cannot be opened and -11 when the size cannot be found;
// other results are those of readBmp.
int bmpReadFile(const char *path, BmpImage *out) {
    *out = BmpImage{};
    if (!path) return -2;
    BmpSource src;
    src.file = _lopen(path, OF_READ);
    if (src.file == HFILE_ERROR) return -2;
    // Seeking to the end yields the size. The position need not be restored, since readAt seeks
    // before each read.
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

// The data is needed only during the call, as the pixels are copied into a block of their own.
// Null data gives -3, the same as a block too short for the file header.
int bmpReadMemory(const uint8_t *data, size_t size, BmpImage *out) {
    *out = BmpImage{};
    if (!data) return -3;
    BmpSource src;
    src.data = data;
    src.size = size;
    return readBmp(src, out);
}

// Clearing the handle makes a repeated call do nothing. The header and colours are left as they
// were.
void bmpFree(BmpImage *image) {
    if (image->pixels) GlobalFree(image->pixels);
    image->pixels = nullptr;
    image->pixelBytes = 0;
}

// Plain 32-bit pixels are left out because their layout is fixed; 16-bit ones count with or
// without masks.
bool bmpNeedsWidening(const BITMAPINFOHEADER &header) {
    return header.biBitCount == 16 || (header.biBitCount == 32 && header.biCompression == BI_BITFIELDS);
}

namespace {

// A channel under `mask` widened to 8 bits as StretchDIBits widens it: its
// top 8 bits, or narrower channels scaled to 0-255 with rounding.
uint8_t maskedChannel(uint32_t v, uint32_t mask) {
    // An empty mask has no lowest bit to shift to and would make the division below one by zero.
    if (mask == 0) return 0;
    const int shift = std::countr_zero(mask);
    const uint32_t m = mask >> shift;
    const int bits = std::popcount(m);
    const uint32_t c = (v & mask) >> shift;
    // A 10-bit channel drops its 2 low bits, so 1023 becomes 255.
    if (bits >= 8) return static_cast<uint8_t>(c >> (bits - 8));
    // For a 5-bit channel `m` is 31: a value of 16 gives (4080 + 15) / 31 = 132, and 31 gives 255.
    return static_cast<uint8_t>((c * 255 + m / 2) / m);
}

} // namespace

// Takes pictures for which bmpNeedsWidening holds: any depth other than 16 is read as 4 bytes a
// pixel. Rows keep their stored order. On failure it returns -1 with `*rows` null and the header
// untouched; on success the header describes the new rows.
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
    // Zeroed memory also gives the padding at the end of each row a fixed value.
    auto *out = static_cast<uint8_t *>(std::calloc(static_cast<size_t>(total), 1));
    if (!out) return -1;
    for (int64_t y = 0; y < height; ++y) {
        const uint8_t *src = pixels + static_cast<uint64_t>(y) * inStride;
        uint8_t *dest = out + static_cast<uint64_t>(y) * outStride;
        for (int64_t x = 0; x < width; ++x, dest += 3) {
            const uint32_t v = bits == 16 ? readU16(src + x * 2) : readU32(src + x * 4);
            // Masks are held red first but 24-bit pixels are stored blue first, hence the reversed
            // index.
            dest[0] = maskedChannel(v, m[2]);
            dest[1] = maskedChannel(v, m[1]);
            dest[2] = maskedChannel(v, m[0]);
        }
    }
    // Same orientation, planes and resolution; plain 24-bit rows now.
    BITMAPINFOHEADER wide = dibInfoHeader(header->biWidth, header->biHeight, 24, static_cast<DWORD>(total));
    // The fresh header lacks these fields of the source, so they are carried over.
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

// Expands into rows in stored order, so no flip is needed. Pixels the stream skips or never
// reaches stay black from calloc. A stream that ends early still succeeds with what it held. Any
// byte can be an index, so `colors` must hold 256 entries.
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
        // Pixels beyond the row are dropped but still advance `x`, so an overlong run cannot spill
        // into the next row and later moves count from the right column.
        if (x < width && y < height) {
            uint8_t *px = out + static_cast<uint64_t>(y) * stride + static_cast<uint64_t>(x) * 3;
            px[0] = colors[index].rgbBlue;
            px[1] = colors[index].rgbGreen;
            px[2] = colors[index].rgbRed;
        }
        ++x;
    };
    size_t i = 0;
    // Every code has at least two bytes, so a lone last byte ends the stream.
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
            // This may step past the last row; the loop condition then ends the walk.
            y += rle[i + 1];
            i += 2;
        } else {
            for (int k = 0; k < value && i < size; ++k) put(rle[i++]);
            // Literal runs are padded to an even length: 3 indices take 4 bytes.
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

namespace {

// The dots of one stored row of an uncompressed picture: grey (`channels`
// 1) or blue-green-red, as StretchDIBits reads them.
void storedRowToDots(const BITMAPINFOHEADER &h, const RGBQUAD *colors, uint32_t entries,
                     const uint32_t masks[3], const uint8_t *row, int channels, uint8_t *out) {
    // Depths above 8 bits write three bytes a pixel whatever `channels` says. bmpReduce picks one
    // channel only for pictures with a colour table, so the two agree.
    const uint32_t bits = h.biBitCount;
    if (bits <= 8) {
        indexedRowToDots(row, bits, h.biWidth, colors, entries, channels, out);
        return;
    }
    for (int32_t x = 0; x < h.biWidth; ++x, out += 3) {
        if (bits == 24) {
            std::memcpy(out, row + static_cast<size_t>(x) * 3, 3);
            continue;
        }
        const uint32_t v = bits == 16 ? readU16(row + static_cast<size_t>(x) * 2)
                                      : readU32(row + static_cast<size_t>(x) * 4);
        out[0] = maskedChannel(v, masks[2]);
        out[1] = maskedChannel(v, masks[1]);
        out[2] = maskedChannel(v, masks[0]);
    }
}

// Walks RLE8 or RLE4 pixels a stored row at a time (bottom row first):
// `row(s, indices, set)` for each row the stream reaches, `empty(s)` for the
// rows it skips or never reaches. Pixels past the width are dropped.
template <class Row, class Empty> void walkRle(const uint8_t *rle, size_t size, bool four, int32_t width,
                                               int32_t height, Row &&row, Empty &&empty) {
    // `set` marks the pixels written in the current row. `indices` is not cleared between rows, so
    // an entry whose flag is 0 may hold an index from an earlier row and must not be used.
    std::vector<uint8_t> indices(static_cast<size_t>(width), 0), set(static_cast<size_t>(width), 0);
    int64_t x = 0, s = 0;
    bool touched = false;
    auto put = [&](uint8_t index) {
        if (x >= 0 && x < width) {
            indices[static_cast<size_t>(x)] = index;
            set[static_cast<size_t>(x)] = 1;
            touched = true;
        }
        ++x;
    };
    // Reports the current row and prepares for the next; the caller advances `s`. As each step of
    // `s` is preceded by this call, every row is reported exactly once and in stored order.
    auto endRow = [&] {
        if (s < height) {
            if (touched) row(static_cast<int32_t>(s), indices.data(), set.data());
            else empty(static_cast<int32_t>(s));
        }
        std::fill(set.begin(), set.end(), 0);
        touched = false;
    };
    size_t i = 0;
    while (i + 1 < size && s < height) {
        const uint8_t count = rle[i], value = rle[i + 1];
        i += 2;
        if (count > 0) {
            // An RLE4 run alternates two colours, high half first: count 5 with value 0x12 gives
            // 1, 2, 1, 2, 1.
            for (int k = 0; k < count; ++k) put(four ? (k % 2 ? value & 15 : value >> 4) : value);
        } else if (value == RLE_END_OF_LINE) {
            endRow();
            ++s;
            x = 0;
        } else if (value == RLE_END_OF_BITMAP) {
            break;
        } else if (value == RLE_DELTA) {
            // Moves right and towards the later stored rows.
            if (i + 1 >= size) break;
            x += rle[i];
            // Rows are ended one at a time so that the skipped ones are reported too. `x` is kept,
            // since the move is relative to the current column.
            for (int k = 0; k < rle[i + 1]; ++k) {
                endRow();
                ++s;
            }
            i += 2;
        } else {
            // Two RLE4 pixels share a byte, and the literal run is padded to an even length: 5
            // pixels take 3 bytes and the stream moves on by 4.
            const size_t bytes = four ? (value + 1u) / 2 : value;
            for (int k = 0; k < value && i + static_cast<size_t>(four ? k / 2 : k) < size; ++k)
                put(four ? (k % 2 ? rle[i + k / 2] & 15 : rle[i + k / 2] >> 4) : rle[i + k]);
            i += (bytes + 1) & ~static_cast<size_t>(1);
        }
        if (s == height - 1 && x >= width) break; // last pixel of the last row written
    }
    // Reports the row in progress first, then the rows never reached as empty.
    for (; s < height; ++s) endRow();
}

} // namespace

// Feeds each source row to the reducer under its position from the top. `unsetIsBlack` decides
// whether pixels a run-length stream skips become black dots or are passed on as unset, to come
// back through `unset`. Returns -1 with `*rows` null on failure; otherwise the caller frees
// `*rows`.
int bmpReduce(const BmpImage &image, const uint8_t *pixels, PictureSize kept, bool unsetIsBlack,
              DibHeaderStorage *reduced, uint8_t **rows, std::vector<uint8_t> *unset) {
    *rows = nullptr;
    unset->clear();
    const BITMAPINFOHEADER &h = image.info.header;
    const int32_t width = h.biWidth;
    const int32_t height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    const bool runs = h.biCompression == BI_RLE8 || h.biCompression == BI_RLE4;
    // Zero colours used means the full table, so a 4-bit picture then has 16 entries. Deeper
    // pictures get 0 and are handled in colour.
    const uint32_t entries = h.biBitCount <= 8 ? (h.biClrUsed ? h.biClrUsed : 1u << h.biBitCount) : 0;
    // Pictures with pixels left unset stay in colour, for the mask they are drawn through.
    const int channels = !runs && entries && tableIsGrey(image.info.colors, entries) ? 1 : 3;
    uint32_t masks[3];
    std::memcpy(masks, h.biBitCount == 32 ? BMP_MASKS_32 : BMP_MASKS_16, sizeof masks);
    if (h.biCompression == BI_BITFIELDS) std::memcpy(masks, image.info.colors, sizeof masks);
    const uint64_t stride = dibRowStride(kept.width, static_cast<uint32_t>(channels) * 8);
    const uint64_t inStride = dibRowStride(width, h.biBitCount);
    // Uncompressed rows are addressed directly below, so all must be present; run-length data is
    // bounded by its byte count in walkRle.
    if (!runs && inStride * static_cast<uint64_t>(height) > image.pixelBytes) return -1;
    const uint64_t total = stride * static_cast<uint64_t>(kept.height);
    if (total == 0 || total > DIB_MAX_BYTES) return -1;
    auto *out = static_cast<uint8_t *>(std::calloc(static_cast<size_t>(total), 1));
    RowReducer reducer;
    std::vector<uint8_t> dots;
    try {
        dots.assign(static_cast<size_t>(width) * static_cast<size_t>(channels), 0);
    } catch (const std::bad_alloc &) {
        std::free(out);
        return -1;
    }
    // A failed calloc is caught here together with a failed begin, as freeing null does nothing.
    if (!out || !reducer.begin(width, height, kept, channels, channels, false, out, static_cast<size_t>(stride),
                               true)) {
        std::free(out);
        return -1;
    }
    if (runs) {
        // Run-length pixels are stored bottom row first.
        walkRle(
            pixels, image.pixelBytes, h.biCompression == BI_RLE4, width, height,
            [&](int32_t s, const uint8_t *indices, const uint8_t *set) {
                // walkRle has already unpacked the indices to one per byte, so the depth is 8 even
                // for RLE4.
                indexedRowToDots(indices, 8, width, image.info.colors, entries, channels, dots.data());
                if (unsetIsBlack)
                    for (int32_t x = 0; x < width; ++x)
                        if (!set[x]) std::memset(dots.data() + static_cast<size_t>(x) * 3, 0, 3);
                // Stored row 0 is the bottom one: with 10 rows it goes in as row 9. Gaps already
                // painted black need no flags.
                reducer.add(height - 1 - s, dots.data(), unsetIsBlack ? nullptr : set);
            },
            [&](int32_t s) {
                if (!unsetIsBlack) {
                    reducer.addUnset(height - 1 - s);
                    return;
                }
                // `dots` still holds the previous row, so it is cleared to make the empty row
                // black.
                std::fill(dots.begin(), dots.end(), 0);
                reducer.add(height - 1 - s, dots.data());
            });
    } else {
        // Used only with one channel, when the table is grey, so green alone gives the level.
        const uint8_t zero = entries > 0 ? image.info.colors[0].rgbGreen : 0;
        const uint8_t one = entries > 1 ? image.info.colors[1].rgbGreen : 0;
        for (int32_t s = 0; s < height; ++s) {
            const uint8_t *row = pixels + inStride * static_cast<uint64_t>(s);
            // A positive height means the bottom row is stored first; a negative one means the
            // rows already run from the top.
            const int32_t y = h.biHeight > 0 ? height - 1 - s : s;
            if (channels == 1 && h.biBitCount == 1) {
                reducer.addBilevel(y, row, zero, one);
                continue;
            }
            storedRowToDots(h, image.info.colors, entries, masks, row, channels, dots.data());
            reducer.add(y, dots.data());
        }
    }
    *unset = reducer.finish();
    BITMAPINFOHEADER &r = reduced->header;
    // The height is positive even for a source stored top first, because rows were added by
    // position, not in stored order.
    r = dibInfoHeader(kept.width, kept.height, static_cast<uint16_t>(channels * 8), static_cast<DWORD>(total));
    r.biXPelsPerMeter = h.biXPelsPerMeter;
    r.biYPelsPerMeter = h.biYPelsPerMeter;
    // One-channel output holds grey levels as 8-bit indices, so it needs a matching table to be
    // drawn.
    if (channels == 1) greyTable(reduced->colors);
    *rows = out;
    return 0;
}
