/*
 * Builds packed bitmaps in global memory and finds the parts of existing ones. createDib rounds
 * the bit depth, sizes header, colour table and padded rows in 64 bits, then allocates and fills
 * in the header. For reading, dibBits relies on dibPaletteSize, which relies on dibColorCount, so
 * all three must agree on the header form.
 */
#include "draw/dib_image.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

using namespace win;

// The negated comparison also turns NaN into 0. 96 dpi gives 3779.5, stored as 3780.
int32_t pixelsPerMetre(double dpi) {
    // An inch is 0.0254 m; beyond 32 bits no page is drawn.
    if (!(dpi > 0) || dpi > 1e6) return 0;
    return static_cast<int32_t>(std::lround(dpi * 10000 / 254));
}

uint64_t dibRowStride(int64_t width, uint32_t bits) {
    if (width <= 0) return 0;
    // Rounds up to whole 32-bit words: 5 pixels at 24 bits are 120 bits, so 4 words or 16 bytes.
    return (static_cast<uint64_t>(width) * bits + 31) / 32 * 4;
}

static uint32_t roundDibBits(int32_t bits) {
    if (bits <= 1) return 1;
    if (bits <= 4) return 4;
    if (bits <= 8) return 8;
    if (bits <= 24) return 24;
    if (bits == 32) return 32;
    return 4;
}

static uint32_t tableEntriesForBits(uint32_t bits) {
    switch (bits) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
    }
}

BITMAPINFOHEADER dibInfoHeader(int32_t width, int32_t height, uint16_t bits, uint32_t imageBytes) {
    BITMAPINFOHEADER h{};
    h.biSize = BMP_INFO_HEADER_SIZE;
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = bits;
    h.biCompression = BI_RGB;
    h.biSizeImage = imageBytes;
    return h;
}

HGLOBAL createDib(int32_t width, int32_t height, int32_t bits) {
    if (width <= 0 || height <= 0) return nullptr;
    uint32_t b = roundDibBits(bits);
    // Cannot wrap: even the largest 32-bit width and height at 32 bits stay below 2^64, so the
    // limit check sees the true size.
    uint64_t rows = dibRowStride(width, b) * static_cast<uint64_t>(height);
    uint64_t table = tableEntriesForBits(b) * sizeof(RGBQUAD);
    uint64_t total = sizeof(BITMAPINFOHEADER) + table + rows;
    if (total > DIB_MAX_BYTES) return nullptr;
    // GHND zeroes the block, so colour table and rows start as 0; the caller owns the returned
    // handle.
    HGLOBAL block = GlobalAlloc(GHND, static_cast<SIZE_T>(total));
    if (!block) return nullptr;
    auto *h = static_cast<BITMAPINFOHEADER *>(GlobalLock(block));
    if (!h) {
        GlobalFree(block);
        return nullptr;
    }
    // Unpadded image size, as the format's writers of old did; fits since
    // total does.
    *h = dibInfoHeader(width, height, static_cast<WORD>(b),
                       static_cast<DWORD>(static_cast<uint64_t>(width) * b * height / 8));
    h->biXPelsPerMeter = DIB_DEFAULT_PELS_PER_METER;
    h->biYPelsPerMeter = DIB_DEFAULT_PELS_PER_METER;
    GlobalUnlock(block);
    return block;
}

uint32_t dibColorCount(const void *header) {
    DWORD size;
    std::memcpy(&size, header, sizeof size);
    if (size != BMP_INFO_HEADER_SIZE) {
        WORD bits; // the core header's bit count sits at byte 10
        std::memcpy(&bits, static_cast<const uint8_t *>(header) + 10, sizeof bits);
        return tableEntriesForBits(bits);
    }
    const auto *h = static_cast<const BITMAPINFOHEADER *>(header);
    // A stated count wins over the bit depth: an 8-bit bitmap stating 16 colours has 16 entries,
    // not 256.
    if (h->biClrUsed != 0) return h->biClrUsed;
    return tableEntriesForBits(h->biBitCount);
}

uint32_t dibPaletteSize(const void *header) {
    DWORD size;
    std::memcpy(&size, header, sizeof size);
    return dibColorCount(header) * (size == BMP_INFO_HEADER_SIZE ? 4u : 3u);
}

uint8_t *dibBits(void *header) {
    DWORD size;
    std::memcpy(&size, header, sizeof size);
    // With a 40-byte header, 8 bits and no stated count, rows start at 40 + 256 * 4 = 1064. The
    // pointer lies inside the caller's block, so it lasts only as long as that stays locked.
    return static_cast<uint8_t *>(header) + size + dibPaletteSize(header);
}

// Only for rows from malloc; a createDib block needs GlobalFree.
void freeDibRows(uint8_t *rows) { std::free(rows); }
