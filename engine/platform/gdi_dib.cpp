// Device-independent bitmap rows: reading DIB headers and pixels, and
// GetDIBits / SetDIBits between DIB rows and our bitmaps.
#include <bit>
#include <cstring>

#include "platform/gdi_internal.h"
#include "platform/little_endian.h"

namespace win::gdi {

// Larger DIBs than any page the engine makes are refused, not guessed at.
constexpr int MAX_DIB_SIDE = 1 << 18;

namespace {

// Extracts one channel and brings it to the range 0 to 255. With mask 0x7C00 the shift is 10 and m
// is 31, so a stored 16 becomes (16 * 255 + 15) / 31 = 132 and a stored 31 becomes 255.
BYTE maskedChannel(DWORD v, DWORD mask) {
    // An empty mask has no lowest set bit: countr_zero would give 32, and shifting a 32-bit value
    // by that much is undefined.
    if (mask == 0) return 0;
    int shift = std::countr_zero(mask);
    DWORD m = mask >> shift;
    int bits = std::popcount(m);
    DWORD c = (v & mask) >> shift;
    // Channels of 8 bits or more keep their top 8 bits; a 10-bit channel is shifted right by 2.
    if (bits >= 8) return static_cast<BYTE>(c >> (bits - 8));
    return static_cast<BYTE>((c * 255 + m / 2) / m);
}

} // namespace

// Checks a DIB header and works out where its parts lie. *out is written only on success. Its
// colours pointer refers into the caller's memory, so info has to outlive the layout.
bool parseDib(const BITMAPINFO *info, UINT usage, DibLayout *out) {
    if (!info || !out) return false;
    const BITMAPINFOHEADER &h = info->bmiHeader;
    // Longer headers are accepted because they begin with the same fields; biSize then says where
    // the header ends.
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biSize > 4096) return false;
    if (h.biWidth <= 0 || h.biWidth > MAX_DIB_SIDE) return false;
    // The lower bound also makes the negation below valid, since the most negative LONG has no
    // positive counterpart.
    if (h.biHeight == 0 || h.biHeight > MAX_DIB_SIDE || h.biHeight < -MAX_DIB_SIDE) return false;
    if (h.biPlanes != 1) return false;
    const int bpp = h.biBitCount;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return false;
    const auto *base = reinterpret_cast<const uint8_t *>(info);
    DibLayout d;
    d.width = h.biWidth;
    d.height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    d.topDown = h.biHeight < 0;
    d.bitsPerPixel = bpp;
    d.compression = h.biCompression;
    // Rows are padded to whole 4-byte units. Ten pixels at 24 bits are 240 bits, (240 + 31) / 32 =
    // 8 units, so 32 bytes for 30 bytes of colour.
    d.stride = (static_cast<size_t>(d.width) * static_cast<size_t>(bpp) + 31) / 32 * 4;
    size_t tableOffset = h.biSize;
    if (h.biCompression == BI_BITFIELDS) {
        if (bpp != 16 && bpp != 32) return false;
        // The masks sit at the same offset in both cases: behind a plain header, or as fields
        // inside a longer one. Only in the first case do they push the colour table back, by 12
        // bytes.
        for (int i = 0; i < 3; ++i) d.masks[i] = readU32(base + sizeof(BITMAPINFOHEADER) + 4 * i);
        if (d.masks[0] == 0 || d.masks[1] == 0 || d.masks[2] == 0) return false;
        if (h.biSize == sizeof(BITMAPINFOHEADER)) tableOffset += 12; // masks follow the header
    } else if (h.biCompression == BI_RGB) {
        if (bpp == 16) {
            // 16-bit pixels without masks of their own are 5-5-5, with red in the high bits.
            d.masks[0] = 0x7C00;
            d.masks[1] = 0x03E0;
            d.masks[2] = 0x001F;
        }
        if (bpp == 32) {
            d.masks[0] = 0x00FF0000u;
            d.masks[1] = 0x0000FF00u;
            d.masks[2] = 0x000000FFu;
        }
    } else {
        return false;
    }
    size_t tableEntries = 0;
    if (bpp <= 8) {
        if (usage != DIB_RGB_COLORS) return false; // no palettes here
        DWORD full = 1u << bpp;
        // Two counts are kept apart: colourCount is what a pixel index may reach, tableEntries is
        // what lies before the bits. At 4 bits per pixel, a biClrUsed of 0 gives 16 for both, 5
        // gives 5 for both, and 20 gives 16 usable colours but 20 entries to skip.
        DWORD used = h.biClrUsed == 0 ? full : (h.biClrUsed < full ? h.biClrUsed : full);
        d.colourCount = static_cast<int>(used);
        d.colours = reinterpret_cast<const RGBQUAD *>(base + tableOffset);
        tableEntries = h.biClrUsed == 0 ? full : (h.biClrUsed > full ? h.biClrUsed : used);
        if (tableEntries > 256) return false;
    } else {
        if (h.biClrUsed > 256) return false;
        tableEntries = h.biClrUsed; // an optional palette hint before the bits
    }
    // Offset of the first pixel row in a packed DIB. A 40-byte header with 16 colours gives 40 +
    // 64 = 104.
    d.headerBytes = tableOffset + tableEntries * sizeof(RGBQUAD);
    *out = d;
    return true;
}

// Reads one pixel of a row described by parseDib. The 16, 24 and 32-bit cases return their colour
// directly; the smaller depths only set an index and go on to the table lookup at the end.
COLORREF dibPixel(const DibLayout &dib, const uint8_t *row, int x) {
    int index = -1;
    switch (dib.bitsPerPixel) {
    // The leftmost pixel is the highest bit. For x = 10 this takes byte 1 and shifts it by 5.
    case 1: index = (row[x >> 3] >> (7 - (x & 7))) & 1; break;
    // Two pixels share a byte, the even x in the high half. For x = 5 this is the low half of byte
    // 2.
    case 4: index = (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0F; break;
    case 8: index = row[x]; break;
    case 16: {
        DWORD v = readU16(row, 2 * static_cast<size_t>(x));
        return RGB(maskedChannel(v, dib.masks[0]), maskedChannel(v, dib.masks[1]),
                   maskedChannel(v, dib.masks[2]));
    }
    case 24: {
        const uint8_t *p = row + 3 * static_cast<size_t>(x);
        return RGB(p[2], p[1], p[0]);
    }
    case 32: {
        DWORD v = readU32(row + 4 * static_cast<size_t>(x));
        return RGB(maskedChannel(v, dib.masks[0]), maskedChannel(v, dib.masks[1]),
                   maskedChannel(v, dib.masks[2]));
    }
    default: return 0;
    }
    // A table may be shorter than the pixel depth allows. With 5 colours at 4 bits, index 7 comes
    // out black instead of reading beyond the table.
    if (index >= dib.colourCount) return RGB(0, 0, 0);
    const RGBQUAD &q = dib.colours[index];
    return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
}

// The block carries no length of its own, so the caller must supply the header, the colour table
// and stride * height bytes of rows in one piece.
std::unique_ptr<BitmapRecord> bitmapFromPackedDib(const void *packed, UINT usage) {
    DibLayout dib;
    const auto *info = static_cast<const BITMAPINFO *>(packed);
    if (!parseDib(info, usage, &dib)) return nullptr;
    // The result has 32 bits per pixel whatever the depth of the DIB, so a monochrome DIB becomes
    // a colour bitmap.
    auto b = makeBitmapRecord(dib.width, dib.height, 32);
    if (!b) return nullptr;
    const uint8_t *bits = static_cast<const uint8_t *>(packed) + dib.headerBytes;
    for (int y = 0; y < dib.height; ++y) {
        // Our rows run from the top down. In a bottom-up DIB of height 3, our row 0 is stored row
        // 2.
        const uint8_t *row = bits + dib.stride * static_cast<size_t>(dib.topDown ? y : dib.height - 1 - y);
        uint32_t *dst = colourRow(*b, y);
        for (int x = 0; x < dib.width; ++x) dst[x] = pixelFromColour(dibPixel(dib, row, x));
    }
    return b;
}

} // namespace win::gdi

namespace win {

using namespace gdi;

namespace {

RGBQUAD quad(COLORREF c) { return RGBQUAD{GetBValue(c), GetGValue(c), GetRValue(c), 0}; }

// A colour row as DIB pixels of 3 or 4 bytes (blue, green, red; the fourth
// byte is left as it is).
void colourRowToDib(const uint32_t *pixels, int width, int bytesPerPixel, uint8_t *out) {
    for (int x = 0; x < width; ++x, out += bytesPerPixel) {
        const uint32_t p = pixels[x];
        // Blue is in the low byte of a pixel word. Taking the bytes out by shifts gives the DIB
        // order on any machine.
        out[0] = static_cast<uint8_t>(p);
        out[1] = static_cast<uint8_t>(p >> 8);
        out[2] = static_cast<uint8_t>(p >> 16);
    }
}

} // namespace

// Serves three requests: bits null and biBitCount 0 describes the bitmap, bits null with a format
// completes the header for that format, and otherwise rows are copied. The usage argument is
// ignored.
int GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, void *bits, BITMAPINFO *info, UINT) {
    DcRecord *rec = findDc(dc);
    BitmapRecord *b = findBitmap(bitmap);
    if (!rec || !b || !info || info->bmiHeader.biSize < sizeof(BITMAPINFOHEADER)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    BITMAPINFOHEADER &h = info->bmiHeader;
    if (!bits && h.biBitCount == 0) {
        // Header query: describe the bitmap as it is held.
        h.biWidth = b->width;
        // A positive height, so the description is that of a bottom-up DIB.
        h.biHeight = b->height;
        h.biPlanes = 1;
        h.biBitCount = static_cast<WORD>(b->bitsPerPixel);
        h.biCompression = BI_RGB;
        h.biSizeImage =
            static_cast<DWORD>((static_cast<size_t>(b->width) * b->bitsPerPixel + 31) / 32 * 4 * b->height);
        h.biXPelsPerMeter = h.biYPelsPerMeter = 0;
        h.biClrUsed = h.biClrImportant = 0;
        return b->height;
    }
    const int outBits = h.biBitCount;
    if ((outBits != 1 && outBits != 24 && outBits != 32) || h.biCompression != BI_RGB || h.biWidth <= 0 ||
        h.biWidth > MAX_DIB_SIDE || h.biHeight == 0 || h.biHeight > MAX_DIB_SIDE ||
        h.biHeight < -MAX_DIB_SIDE || h.biPlanes != 1) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const COLORREF text = plainColour(rec->state.textColour);
    const COLORREF bk = plainColour(rec->state.bkColour);
    const bool mono = b->bitsPerPixel == 1;
    const int dibHeight = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    const bool topDown = h.biHeight < 0;
    const size_t stride = (static_cast<size_t>(h.biWidth) * outBits + 31) / 32 * 4;
    // The size covers the whole DIB, even when only some of its rows are asked for.
    h.biSizeImage = static_cast<DWORD>(stride * static_cast<size_t>(dibHeight));
    if (outBits == 1) {
        // A monochrome bitmap keeps its bits; the table says what they mean.
        auto *table = reinterpret_cast<RGBQUAD *>(reinterpret_cast<uint8_t *>(info) + h.biSize);
        // Bit 0 stands for the text colour and bit 1 for the background. The two entries are
        // written right behind the header, so the caller's block must have room for them.
        table[0] = quad(mono ? text : RGB(0, 0, 0));
        table[1] = quad(mono ? bk : RGB(255, 255, 255));
        h.biClrUsed = 0;
    }
    if (!bits) return dibHeight;
    if (start >= static_cast<UINT>(dibHeight)) return 0;
    // start is below the height here, so the subtraction cannot wrap. With height 100, start 90
    // and 20 lines asked for, 10 are copied.
    const int count = static_cast<int>(std::min<UINT>(lines, static_cast<UINT>(dibHeight) - start));
    auto *out = static_cast<uint8_t *>(bits);
    for (int i = 0; i < count; ++i) {
        const int scan = static_cast<int>(start) + i;
        const int y = topDown ? scan : dibHeight - 1 - scan;
        uint8_t *row = out + stride * static_cast<size_t>(i);
        // Clearing the row first settles the padding, the fourth byte of 32-bit pixels and the
        // parts of the DIB outside the bitmap. The 1-bit case needs it too, because it only sets
        // bits.
        std::memset(row, 0, stride);
        if (y < 0 || y >= b->height) continue;
        const int w = std::min(h.biWidth, b->width);
        // Colour to colour needs no conversion by pixel, so the row is copied as a whole.
        if (!mono && outBits != 1) {
            colourRowToDib(colourRow(*b, y), w, outBits / 8, row);
            continue;
        }
        for (int x = 0; x < w; ++x) {
            if (outBits == 1) {
                bool bit = mono ? monoBit(monoRow(*b, y), x)
                                : monoFromColour(colourFromPixel(colourRow(*b, y)[x]), bk);
                if (bit) row[x >> 3] |= static_cast<uint8_t>(0x80u >> (x & 7));
                continue;
            }
            COLORREF c = mono ? colourFromMono(monoBit(monoRow(*b, y), x), text, bk)
                              : colourFromPixel(colourRow(*b, y)[x]);
            uint8_t *p = row + static_cast<size_t>(x) * (outBits / 8);
            p[0] = GetBValue(c);
            p[1] = GetGValue(c);
            p[2] = GetRValue(c);
        }
    }
    return count;
}

int SetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, const void *bits, const BITMAPINFO *info,
              UINT usage) {
    // The DC is optional, as it supplies only the background colour. A handle that is given but
    // names no DC is still an error.
    DcRecord *rec = dc ? findDc(dc) : nullptr;
    BitmapRecord *b = findBitmap(bitmap);
    DibLayout dib;
    if ((dc && !rec) || !b || !bits || !parseDib(info, usage, &dib)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Colour to monochrome by the DC's background colour (white without a DC).
    const COLORREF bk = rec ? plainColour(rec->state.bkColour) : RGB(255, 255, 255);
    if (start >= static_cast<UINT>(dib.height)) return 0;
    const int count = static_cast<int>(std::min<UINT>(lines, static_cast<UINT>(dib.height) - start));
    const auto *in = static_cast<const uint8_t *>(bits);
    const int w = std::min(dib.width, b->width);
    for (int i = 0; i < count; ++i) {
        const int scan = static_cast<int>(start) + i;
        const int y = dib.topDown ? scan : dib.height - 1 - scan;
        // Rows outside the bitmap are passed over but still count in the result.
        if (y < 0 || y >= b->height) continue;
        const uint8_t *row = in + dib.stride * static_cast<size_t>(i);
        if (b->bitsPerPixel == 1) {
            uint8_t *dst = monoRow(*b, y);
            // Monochrome has no table to match against: the DC's background colour alone decides
            // which bit a pixel gets.
            for (int x = 0; x < w; ++x) setMonoBit(dst, x, monoFromColour(dibPixel(dib, row, x), bk));
        } else {
            uint32_t *dst = colourRow(*b, y);
            for (int x = 0; x < w; ++x) dst[x] = pixelFromColour(dibPixel(dib, row, x));
        }
    }
    return count;
}

} // namespace win
