// The metafile player's bitmaps: the DIBs records carry, drawn by
// StretchDIBits where the transform keeps the axes and as parallelograms
// where it turns them; masked, blended and transparent transfers; gradients.
#include <cmath>
#include <cstring>

#include "platform/emf_play.h"

namespace win::gdi::emfplay {

namespace {

// Compressed data can be tiny and still claim a huge bitmap, so the size of the record does not
// limit the pixels as it does for uncompressed rows. 4096 by 4096 is exactly the limit and passes;
// one more column does not.
constexpr long long MAX_RLE_PIXELS = 1LL << 24;
// Scaled copies of a source made for masked transfers stay below this.
constexpr long long MAX_SCALED_PIXELS = 1LL << 26;

// A memory DC holding a 32-bit copy of a DIB (its alpha kept when asked).
struct SourceDc {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    // The bitmap the DC was created with. It has to be selected back before the DC goes, so that
    // `bitmap` is free to be deleted.
    HGDIOBJ old = nullptr;
    // Points into the memory of the DIB section; it is valid as long as `bitmap` lives and is not
    // freed separately.
    uint32_t *pixels = nullptr;
    int width = 0, height = 0;
    // Failure leaves null members instead of throwing, so callers test ok() before using the DC or
    // the pixels.
    SourceDc(int w, int h) : width(w), height(h) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = w;
        // A negative height stores the top row first. Rows of 32-bit pixels have no padding
        // either, so row y begins at pixels + y * width.
        info.bmiHeader.biHeight = -h;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void *bits = nullptr;
        bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (!bitmap) return;
        pixels = static_cast<uint32_t *>(bits);
        dc = CreateCompatibleDC(nullptr);
        if (dc) old = SelectObject(dc, bitmap);
    }
    // The order matters: a bitmap still selected into a DC cannot be deleted, so the old one goes
    // back first. Each step copes with a constructor that stopped halfway.
    ~SourceDc() {
        if (dc) {
            SelectObject(dc, old);
            DeleteDC(dc);
        }
        if (bitmap) DeleteObject(bitmap);
    }
    // The handles have a single owner; a copy would delete them a second time.
    SourceDc(const SourceDc &) = delete;
    SourceDc &operator=(const SourceDc &) = delete;
    bool ok() const { return dc && pixels; }
};

// Returns null when the DC or its pixels could not be made. The result is top-down whichever way
// the DIB stores its rows, so rows in it are counted from the top.
std::unique_ptr<SourceDc> sourceOf(const PackedDib &dib, UINT usage, bool keepAlpha) {
    auto s = std::make_unique<SourceDc>(dib.width(), dib.height());
    if (!s->ok()) return nullptr;
    const BITMAPINFOHEADER &h = dib.info()->bmiHeader;
    // The fourth byte of each pixel matters here, so the words are copied as they are, without a
    // colour conversion. Other formats take the StretchDIBits path below, even when alpha was
    // asked for.
    if (keepAlpha && h.biBitCount == 32 && h.biCompression == BI_RGB) {
        const auto *bits = static_cast<const uint32_t *>(dib.bits());
        for (int y = 0; y < s->height; ++y) {
            // Bottom-up rows are turned over: with a height of 3, row 0 of the copy comes from
            // stored row 2.
            const int from = h.biHeight < 0 ? y : s->height - 1 - y;
            std::memcpy(s->pixels + static_cast<size_t>(y) * s->width,
                        bits + static_cast<size_t>(from) * s->width, static_cast<size_t>(s->width) * 4);
        }
        return s;
    }
    StretchDIBits(s->dc, 0, 0, s->width, s->height, 0, 0, s->width, s->height, dib.bits(), dib.info(), usage,
                  SRCCOPY);
    return s;
}

// The source rectangle must lie inside the bitmap: the blit walks every
// source pixel it names.
bool sourceInside(const PackedDib &dib, int64_t x, int64_t y, int64_t w, int64_t h) {
    // Extents may be negative: x = 10 with w = -4 covers 6 to 10. The 64-bit parameters keep the
    // sum of two 32-bit fields from overflowing.
    const int64_t x0 = std::min(x, x + w), x1 = std::max(x, x + w);
    const int64_t y0 = std::min(y, y + h), y1 = std::max(y, y + h);
    return x0 >= 0 && y0 >= 0 && x1 <= dib.width() && y1 <= dib.height();
}

// A source rectangle's first row counted the other way: from the top for a
// rectangle counted from the DIB's first stored row (the bottom one when it
// is stored bottom-up), and back.
int64_t topDownY(const PackedDib &dib, int64_t y, int64_t h) {
    // For 10 bottom-up rows, y = 2 and h = 3 give 10 - 5 = 5, and 5 gives 2 again, so one formula
    // serves both directions. A negative h works too: y = 5, h = -3 becomes 8, still running down
    // to 5. Top-down DIBs count the same either way.
    return dib.info()->bmiHeader.biHeight < 0 ? y : dib.height() - (y + h);
}

// Where the three corners of a logical rectangle land: upper-left,
// upper-right, lower-left.
void corners(const Player &pl, double x, double y, double w, double h, POINT out[3]) {
    // The fourth corner is left out because PlgBlt works it out from these three, which it expects
    // in this order.
    out[0] = devicePoint(pl, x, y);
    out[1] = devicePoint(pl, x + w, y);
    out[2] = devicePoint(pl, x, y + h);
}

// A DIB drawn into a logical rectangle: StretchDIBits while the axes stay,
// a parallelogram otherwise. sy counts from the DIB's first stored row.
void drawDib(Player &pl, const PackedDib &dib, UINT usage, double x, double y, double w, double h, int sx,
             int sy, int sw, int sh, DWORD rop) {
    if (keepsAxes(pl)) {
        // Both corners are converted and then subtracted, instead of scaling the width, so
        // rectangles that share a logical edge share the device edge after rounding. A mirroring
        // transform gives negative extents, which StretchDIBits takes as a flip.
        const POINT a = devicePoint(pl, x, y), c = devicePoint(pl, x + w, y + h);
        StretchDIBits(pl.dc, a.x, a.y, c.x - a.x, c.y - a.y, sx, sy, sw, sh, dib.bits(), dib.info(), usage,
                      rop);
        return;
    }
    auto src = sourceOf(dib, usage, false);
    if (!src) return;
    POINT pts[3];
    corners(pl, x, y, w, h, pts);
    // The copy in `src` is top-down while sy counts from the first stored row, so the row is
    // converted. min and abs first turn a negative extent into an upper-left corner with a
    // positive size.
    PlgBlt(pl.dc, pts, src->dc, std::min(sx, sx + sw),
           static_cast<int>(topDownY(dib, std::min(sy, sy + sh), std::abs(sh))), std::abs(sw), std::abs(sh),
           nullptr, 0, 0);
}

// A patterned fill with no source: PatBlt, or the figure it becomes.
void patternFill(Player &pl, double x, double y, double w, double h, DWORD rop) {
    if (keepsAxes(pl)) {
        const POINT a = devicePoint(pl, x, y), c = devicePoint(pl, x + w, y + h);
        PatBlt(pl.dc, a.x, a.y, c.x - a.x, c.y - a.y, rop);
        return;
    }
    // Blackness and whiteness do not depend on the selected brush, so a stock brush is named for
    // them, and stock brushes need no deleting. PATCOPY leaves the brush null.
    HGDIOBJ brush = nullptr;
    if (rop == BLACKNESS) brush = GetStockObject(BLACK_BRUSH);
    else if (rop == WHITENESS) brush = GetStockObject(WHITE_BRUSH);
    else if (rop != PATCOPY) return; // other operations keep to the axes
    // The corners go round the outline in order; swapping two neighbours would make the sides
    // cross.
    fillDeviceFigure(pl,
                     {exactPoint(pl, x, y), exactPoint(pl, x + w, y), exactPoint(pl, x + w, y + h),
                      exactPoint(pl, x, y + h)},
                     brush);
}

// A source and a mask scaled to the destination's size in pixels, then
// MaskBlt 1:1.
void maskedTransfer(Player &pl, const PackedDib *dib, UINT usage, const PackedDib &maskDib, int w, int h,
                    int sx, int sy, int mx, int my, const POINT &a, const POINT &c, DWORD rop4) {
    // MaskBlt does not stretch, so source and mask are first brought to the size dw by dh. That
    // size comes from the transform, not from the record's data, hence the limit before two
    // bitmaps are allocated. The product is made in 64 bits because two large ints could overflow
    // it.
    const int dw = std::abs(c.x - a.x), dh = std::abs(c.y - a.y);
    if (dw == 0 || dh == 0 || static_cast<long long>(dw) * dh > MAX_SCALED_PIXELS) return;
    std::unique_ptr<SourceDc> scaled;
    // Without a DIB `scaled` stays null and MaskBlt gets no source DC, which suits operations that
    // use just the brush and the destination.
    if (dib) {
        auto src = sourceOf(*dib, usage, false);
        scaled = std::make_unique<SourceDc>(dw, dh);
        if (!src || !scaled->ok()) return;
        // COLORONCOLOR drops surplus pixels when shrinking. The default mode of a DC would combine
        // them and change the colours, or the shape of the mask below.
        SetStretchBltMode(scaled->dc, COLORONCOLOR);
        StretchBlt(scaled->dc, 0, 0, dw, dh, src->dc, sx, static_cast<int>(topDownY(*dib, sy, h)), w, h,
                   SRCCOPY);
    }
    // A mask that is not 1-bit and uncompressed gives null here, and the transfer is dropped.
    HBITMAP mask = monoBitmapOf(maskDib);
    if (!mask) return;
    HBITMAP scaledMask = CreateBitmap(dw, dh, 1, 1, nullptr);
    HDC maskDc = CreateCompatibleDC(nullptr), scaledMaskDc = CreateCompatibleDC(nullptr);
    HGDIOBJ oldMask = SelectObject(maskDc, mask), oldScaled = SelectObject(scaledMaskDc, scaledMask);
    SetStretchBltMode(scaledMaskDc, COLORONCOLOR);
    StretchBlt(scaledMaskDc, 0, 0, dw, dh, maskDc, mx, static_cast<int>(topDownY(maskDib, my, h)), w, h,
               SRCCOPY);
    // MaskBlt takes the mask as a bitmap handle, not a DC, so both masks are deselected and their
    // DCs deleted first; the bitmaps themselves live until after the call.
    SelectObject(maskDc, oldMask);
    SelectObject(scaledMaskDc, oldScaled);
    DeleteDC(maskDc);
    DeleteDC(scaledMaskDc);
    // The scaled copies match the destination pixel for pixel, so their origins are 0, 0.
    MaskBlt(pl.dc, std::min(a.x, c.x), std::min(a.y, c.y), dw, dh, scaled ? scaled->dc : nullptr, 0, 0,
            scaledMask, 0, 0, rop4);
    DeleteObject(mask);
    DeleteObject(scaledMask);
}

} // namespace

// Checks a DIB inside a record and copies it to `out`, which is not written until the last check
// has passed. A nonzero `rows` means the record holds that many rows instead of the header's full
// height; 0 means the full height.
bool copyDib(const Record &r, uint32_t bmiAt, uint32_t bmiSize, uint32_t bitsAt, uint32_t bitsSize,
             bool allowRle, bool packed, PackedDib &out, uint32_t rows) {
    // The sums are made in 64 bits: in 32 bits an offset of 0xFFFFFFF0 plus a size of 0x40 would
    // wrap to 0x30 and look as if it fitted.
    if (bmiSize < sizeof(BITMAPINFOHEADER) || !r.has(uint64_t{bmiAt} + bmiSize) ||
        !r.has(uint64_t{bitsAt} + bitsSize))
        return false;
    BITMAPINFOHEADER h;
    // The offset comes from the record and need not be aligned, so the header is copied out rather
    // than read through a cast pointer.
    std::memcpy(&h, r.p + bmiAt, sizeof h);
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biSize > 4096 || h.biPlanes != 1) return false;
    // A negative height means top-down rows and is limited like a positive one. With both sides at
    // most 262144, the 64-bit size calculations below cannot overflow.
    if (h.biWidth <= 0 || h.biWidth > (1 << 18) || h.biHeight == 0 || h.biHeight > (1 << 18) ||
        h.biHeight < -(1 << 18))
        return false;
    const int bpp = h.biBitCount;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return false;
    const uint64_t width = static_cast<uint64_t>(h.biWidth);
    uint64_t height = static_cast<uint64_t>(h.biHeight < 0 ? -static_cast<int64_t>(h.biHeight) : h.biHeight);
    if (rows != 0) {
        if (rows > height) return false;
        height = rows;
    }
    uint64_t table = 0, bitsNeeded = 0, headerEnd = h.biSize;
    if (h.biCompression == BI_RLE8 || h.biCompression == BI_RLE4) {
        // Compressed rows have no fixed length, so a partial set of rows cannot be measured and is
        // refused.
        if (!allowRle || rows != 0 || bpp != (h.biCompression == BI_RLE8 ? 8 : 4)) return false;
        // For compressed data biSizeImage is the length of the stream; it cannot be worked out
        // from width and height, so zero is refused.
        if (h.biSizeImage == 0 || h.biSizeImage > bitsSize) return false;
        if (width * height > static_cast<uint64_t>(MAX_RLE_PIXELS)) return false;
        // Zero colours used stands for the full table: 256 entries at 8 bits, 16 at 4 bits.
        table = h.biClrUsed ? h.biClrUsed : (1u << bpp);
        if (table > (1u << bpp)) return false;
        bitsNeeded = h.biSizeImage;
    } else if (h.biCompression == BI_RGB || h.biCompression == BI_BITFIELDS) {
        if (h.biCompression == BI_BITFIELDS) {
            if (bpp != 16 && bpp != 32) return false;
            // A plain 40-byte header is followed by three 4-byte colour masks, so it ends at 52.
            // Longer header versions hold the masks inside; the max below keeps the end at 52 or
            // later for sizes in between.
            if (h.biSize == sizeof(BITMAPINFOHEADER)) headerEnd += 12;
            headerEnd = std::max<uint64_t>(headerEnd, sizeof(BITMAPINFOHEADER) + 12);
        }
        // Above 8 bits the table is optional, but entries that are declared still sit before the
        // pixels and must be counted.
        table = bpp <= 8 ? (h.biClrUsed ? h.biClrUsed : (1u << bpp)) : h.biClrUsed;
        if (table > 256) return false;
        // Rows are padded to 4 bytes: 10 pixels at 24 bits are 240 bits, (240 + 31) / 32 = 8
        // words, so 32 bytes a row.
        bitsNeeded = (width * static_cast<uint64_t>(bpp) + 31) / 32 * 4 * height;
    } else {
        return false;
    }
    const uint64_t infoBytes = headerEnd + table * 4;
    if (infoBytes > bmiSize || bitsNeeded > bitsSize) return false;
    // Packed output keeps the pixels right behind the colour table; otherwise they start on a
    // 4-byte boundary, so a header and table of 42 bytes put them at 44.
    out.bitsAt = static_cast<size_t>(packed ? infoBytes : (infoBytes + 3) / 4 * 4);
    // Rounded up to whole 32-bit words, which also aligns the header for the casts below: 48 bytes
    // of header and 10 of data take 15 words.
    out.words.assign(static_cast<size_t>((out.bitsAt + bitsNeeded + 3) / 4), 0);
    auto *bytes = reinterpret_cast<uint8_t *>(out.words.data());
    std::memcpy(bytes, r.p + bmiAt, static_cast<size_t>(infoBytes));
    std::memcpy(bytes + out.bitsAt, r.p + bitsAt, static_cast<size_t>(bitsNeeded));
    if (rows != 0) {
        // The header must describe the rows really copied, or a reader would run past them. The
        // sign keeps the row order, and a biSizeImage of 0 is valid because compressed data was
        // refused for partial rows. The record itself stays unchanged.
        BITMAPINFOHEADER &copy = reinterpret_cast<BITMAPINFO *>(bytes)->bmiHeader;
        copy.biHeight = h.biHeight < 0 ? -static_cast<LONG>(rows) : static_cast<LONG>(rows);
        copy.biSizeImage = 0;
    }
    return true;
}

// The caller owns the bitmap returned. The bits are taken as they are; the DIB's colour table is
// not looked at.
HBITMAP monoBitmapOf(const PackedDib &dib) {
    const BITMAPINFOHEADER &h = dib.info()->bmiHeader;
    if (h.biBitCount != 1 || h.biCompression != BI_RGB) return nullptr;
    const int w = dib.width(), ht = dib.height();
    // DIB rows are padded to 4 bytes, CreateBitmap's to 2. A width of 40 gives strides of 8 and 6,
    // with 5 bytes of pixels copied per row.
    const size_t dibStride = (static_cast<size_t>(w) + 31) / 32 * 4,
                 rowBytes = (static_cast<size_t>(w) + 15) / 16 * 2;
    std::vector<uint8_t> rows(rowBytes * static_cast<size_t>(ht), 0);
    const auto *bits = static_cast<const uint8_t *>(dib.bits());
    for (int y = 0; y < ht; ++y) {
        const int from = h.biHeight < 0 ? y : ht - 1 - y;
        std::memcpy(rows.data() + rowBytes * static_cast<size_t>(y),
                    bits + dibStride * static_cast<size_t>(from), (static_cast<size_t>(w) + 7) / 8);
    }
    return CreateBitmap(w, ht, 1, 1, rows.data());
}

void playStretchDibits(Player &pl, const Record &r) {
    using namespace emf::sdib;
    if (!r.has(RECORD_SIZE)) return;
    PackedDib dib;
    // Compressed DIBs are accepted here, unlike in the other records of this file.
    if (!copyDib(r, r.u32(BMI_OFFSET), r.u32(BMI_SIZE), r.u32(BITS_OFFSET), r.u32(BITS_SIZE), true, false, dib))
        return;
    // Y_SRC counts from the first stored row, which is what drawDib expects, so it is passed on
    // without conversion.
    if (!sourceInside(dib, r.i32(X_SRC), r.i32(Y_SRC), r.i32(CX_SRC), r.i32(CY_SRC))) return;
    drawDib(pl, dib, r.u32(USAGE), r.i32(X), r.i32(Y), r.i32(CX), r.i32(CY), r.i32(X_SRC), r.i32(Y_SRC),
            r.i32(CX_SRC), r.i32(CY_SRC), r.u32(ROP));
}

void playSetDibitsToDevice(Player &pl, const Record &r) {
    using namespace emf::dibdev;
    if (!r.has(RECORD_SIZE)) return;
    const uint32_t first = r.u32(START_SCAN), scans = r.u32(SCANS);
    PackedDib dib;
    // Zero scans must be caught before the call, since copyDib would take 0 rows to mean the full
    // height.
    if (scans == 0 || !copyDib(r, r.u32(BMI_OFFSET), r.u32(BMI_SIZE), r.u32(BITS_OFFSET), r.u32(BITS_SIZE),
                               false, false, dib, scans))
        return;
    // The rows held start at `first`: source rows count from there.
    const int64_t sy = static_cast<int64_t>(r.i32(Y_SRC)) - first;
    const int32_t cw = r.i32(CX_SRC), ch = r.i32(CY_SRC);
    // With first = 100 and 20 scans, a Y_SRC of 105 becomes row 5, while 90 becomes -10 and the
    // record is skipped.
    if (!sourceInside(dib, r.i32(X_SRC), sy, cw, ch)) return;
    drawDib(pl, dib, r.u32(USAGE), r.i32(X), r.i32(Y), cw, ch, r.i32(X_SRC), static_cast<int>(sy), cw, ch,
            SRCCOPY);
}

void playBitBlt(Player &pl, const Record &r, uint32_t type) {
    using namespace emf::blt;
    // Blend and transparent records count as stretching too: they carry a source size of their own
    // and need the longer record.
    const bool stretch = type != emf::BITBLT;
    if (!r.has(stretch ? STRETCH_RECORD_SIZE : RECORD_SIZE)) return;
    const int32_t x = r.i32(X), y = r.i32(Y), cx = r.i32(CX), cy = r.i32(CY);
    const DWORD rop = r.u32(ROP);
    // Blend and transparent records without a source draw nothing.
    if (r.u32(BMI_SIZE) == 0) { // no source: a pattern fill
        if (type == emf::BITBLT || type == emf::STRETCHBLT) patternFill(pl, x, y, cx, cy, rop);
        return;
    }
    const bool alpha = type == emf::ALPHABLEND;
    PackedDib dib;
    if (!copyDib(r, r.u32(BMI_OFFSET), r.u32(BMI_SIZE), r.u32(BITS_OFFSET), r.u32(BITS_SIZE), false, false,
                 dib))
        return;
    // A plain BITBLT has no source size; it takes the destination's, in logical units, as source
    // pixels.
    const int32_t sw = stretch ? r.i32(CX_SRC) : cx, sh = stretch ? r.i32(CY_SRC) : cy;
    const int32_t sx = r.i32(X_SRC), sy = r.i32(Y_SRC);
    if (!sourceInside(dib, sx, sy, sw, sh)) return;
    // The source rectangle is in the source bitmap's own terms, top row first.
    if (type == emf::BITBLT || type == emf::STRETCHBLT) {
        // drawDib counts from the first stored row, so the row is converted: the top 3 rows of a
        // 10-row bottom-up DIB start at 7.
        drawDib(pl, dib, r.u32(USAGE), x, y, cx, cy, sx, static_cast<int>(topDownY(dib, sy, sh)), sw, sh, rop);
        return;
    }
    auto src = sourceOf(dib, r.u32(USAGE), alpha);
    if (!src) return;
    // Added as doubles, since x + cx could overflow 32 bits.
    const POINT a = devicePoint(pl, x, y),
                c = devicePoint(pl, static_cast<double>(x) + cx, static_cast<double>(y) + cy);
    const int dx = std::min(a.x, c.x), dy = std::min(a.y, c.y), dw = std::abs(c.x - a.x),
              dh = std::abs(c.y - a.y);
    if (dw == 0 || dh == 0 || sw <= 0 || sh <= 0) return;
    if (alpha) {
        BLENDFUNCTION blend{};
        // The field that holds the raster operation in other transfers holds the four bytes of the
        // BLENDFUNCTION here.
        std::memcpy(&blend, r.p + ROP, sizeof blend);
        AlphaBlend(pl.dc, dx, dy, dw, dh, src->dc, sx, sy, sw, sh, blend);
    } else {
        // In this record the `rop` field is the colour to leave out, not an operation.
        TransparentBlt(pl.dc, dx, dy, dw, dh, src->dc, sx, sy, sw, sh, rop);
    }
}

void playMaskBlt(Player &pl, const Record &r) {
    namespace blt = emf::blt;
    namespace mask = emf::mask;
    if (!r.has(mask::RECORD_SIZE)) return;
    const int32_t x = r.i32(blt::X), y = r.i32(blt::Y), cx = r.i32(blt::CX), cy = r.i32(blt::CY);
    const int32_t sx = r.i32(blt::X_SRC), sy = r.i32(blt::Y_SRC);
    if (cx <= 0 || cy <= 0) return;
    PackedDib dib, maskDib;
    const bool hasSource = r.u32(blt::BMI_SIZE) != 0;
    // A bad source drops the whole record, whereas a mask that fails its checks below counts as no
    // mask.
    if (hasSource && (!copyDib(r, r.u32(blt::BMI_OFFSET), r.u32(blt::BMI_SIZE), r.u32(blt::BITS_OFFSET),
                               r.u32(blt::BITS_SIZE), false, false, dib) ||
                      !sourceInside(dib, sx, sy, cx, cy)))
        return;
    // The low 24 bits are the operation where the mask is set, the top byte the one where it is
    // clear: 0xAACC0020 copies the source under the mask and leaves the rest alone.
    const DWORD rop4 = r.u32(blt::ROP), fore = rop4 & 0x00FFFFFFu;
    const bool hasMask = r.u32(mask::BMI_SIZE) != 0 &&
                         copyDib(r, r.u32(mask::BMI_OFFSET), r.u32(mask::BMI_SIZE), r.u32(mask::BITS_OFFSET),
                                 r.u32(mask::BITS_SIZE), false, false, maskDib) &&
                         sourceInside(maskDib, r.i32(mask::X_MASK), r.i32(mask::Y_MASK), cx, cy);
    if (!hasMask) {
        // No mask: the foreground operation over the whole rectangle.
        if (hasSource)
            drawDib(pl, dib, r.u32(blt::USAGE), x, y, cx, cy, sx, static_cast<int>(topDownY(dib, sy, cy)), cx,
                    cy, fore);
        else patternFill(pl, x, y, cx, cy, fore);
        return;
    }
    const POINT a = devicePoint(pl, x, y),
                c = devicePoint(pl, static_cast<double>(x) + cx, static_cast<double>(y) + cy);
    maskedTransfer(pl, hasSource ? &dib : nullptr, r.u32(blt::USAGE), maskDib, cx, cy, sx, sy,
                   r.i32(mask::X_MASK), r.i32(mask::Y_MASK), a, c, rop4);
}

void playPlgBlt(Player &pl, const Record &r) {
    using namespace emf::plg;
    if (!r.has(RECORD_SIZE)) return;
    const int32_t sx = r.i32(X_SRC), sy = r.i32(Y_SRC), sw = r.i32(CX_SRC), sh = r.i32(CY_SRC);
    PackedDib dib, maskDib;
    if (sw <= 0 || sh <= 0 ||
        !copyDib(r, r.u32(BMI_OFFSET), r.u32(BMI_SIZE), r.u32(BITS_OFFSET), r.u32(BITS_SIZE), false, false,
                 dib) ||
        !sourceInside(dib, sx, sy, sw, sh))
        return;
    auto src = sourceOf(dib, r.u32(USAGE), false);
    if (!src) return;
    // Three corners of 8 bytes each, x then y. They go through the transform one by one, so turned
    // axes need no separate path here.
    POINT pts[3];
    for (int i = 0; i < 3; ++i)
        pts[i] = devicePoint(pl, r.i32(emf::plg::POINTS + 8 * i), r.i32(emf::plg::POINTS + 8 * i + 4));
    HBITMAP mask = nullptr;
    int mx = 0, my = 0;
    if (r.u32(MASK_BMI_SIZE) != 0 &&
        copyDib(r, r.u32(MASK_BMI_OFFSET), r.u32(MASK_BMI_SIZE), r.u32(MASK_BITS_OFFSET), r.u32(MASK_BITS_SIZE),
                false, false, maskDib) &&
        sourceInside(maskDib, r.i32(X_MASK), r.i32(Y_MASK), sw, sh)) {
        // A mask that is not 1-bit gives null, and the bitmap is then drawn unmasked.
        mask = monoBitmapOf(maskDib);
        mx = r.i32(X_MASK);
        my = static_cast<int>(topDownY(maskDib, r.i32(Y_MASK), sh));
    }
    PlgBlt(pl.dc, pts, src->dc, sx, static_cast<int>(topDownY(dib, sy, sh)), sw, sh, mask, mx, my);
    if (mask) DeleteObject(mask);
}

void playGradientFill(Player &pl, const Record &r) {
    using namespace emf::gradient;
    if (!r.has(DATA)) return;
    // Widened to 64 bits so that the counts times the entry sizes cannot wrap before they are
    // compared with the record's size.
    const uint64_t vertices = r.u32(VERTICES), meshes = r.u32(MESHES);
    const uint32_t mode = r.u32(MODE);
    if (mode > GRADIENT_FILL_TRIANGLE || vertices == 0 || meshes == 0) return;
    const uint64_t meshAt = DATA + vertices * VERTEX_SIZE;
    const uint64_t meshSize = mode == GRADIENT_FILL_TRIANGLE ? TRIANGLE_SIZE : RECT_SIZE;
    // Checked before the vectors are made, so their sizes are bounded by the record and not by the
    // counts it claims.
    if (!r.has(meshAt + meshes * meshSize)) return;
    std::vector<TRIVERTEX> v(static_cast<size_t>(vertices));
    // The unrounded logical positions are kept for turned rectangles, whose other two corners must
    // be formed before the transform.
    std::vector<DPoint> logical(v.size());
    for (size_t i = 0; i < v.size(); ++i) {
        const uint32_t at = static_cast<uint32_t>(DATA + i * VERTEX_SIZE);
        logical[i] = DPoint{static_cast<double>(r.i32(at)), static_cast<double>(r.i32(at + 4))};
        const POINT p = devicePoint(pl, logical[i].x, logical[i].y);
        v[i] = TRIVERTEX{p.x,
                         p.y,
                         readU16(r.p + at + 8),
                         readU16(r.p + at + 10),
                         readU16(r.p + at + 12),
                         readU16(r.p + at + 14)};
    }
    auto index = [&](uint64_t m, int k) { return r.u32(static_cast<uint32_t>(meshAt + m * meshSize + 4 * k)); };
    // Moving its corners is enough to turn a triangle, so this mode works under any transform.
    if (mode == GRADIENT_FILL_TRIANGLE) {
        std::vector<GRADIENT_TRIANGLE> tri;
        for (uint64_t m = 0; m < meshes; ++m)
            tri.push_back(GRADIENT_TRIANGLE{index(m, 0), index(m, 1), index(m, 2)});
        GradientFill(pl.dc, v.data(), static_cast<ULONG>(v.size()), tri.data(), static_cast<ULONG>(tri.size()),
                     mode);
        return;
    }
    if (keepsAxes(pl)) {
        std::vector<GRADIENT_RECT> rects;
        for (uint64_t m = 0; m < meshes; ++m) rects.push_back(GRADIENT_RECT{index(m, 0), index(m, 1)});
        GradientFill(pl.dc, v.data(), static_cast<ULONG>(v.size()), rects.data(),
                     static_cast<ULONG>(rects.size()), mode);
        return;
    }
    // Turned rectangles: each as two triangles, colours along the gradient.
    std::vector<TRIVERTEX> corners;
    std::vector<GRADIENT_TRIANGLE> tri;
    for (uint64_t m = 0; m < meshes; ++m) {
        const uint32_t ul = index(m, 0), lr = index(m, 1);
        // An index past the vertices would read outside `v` and `logical`; that rectangle is
        // skipped and the others are still drawn.
        if (ul >= v.size() || lr >= v.size()) continue;
        const DPoint a = logical[ul], b = logical[lr];
        const bool across = mode == GRADIENT_FILL_RECT_H;
        // Round the outline from the first vertex: with a = (0, 0) and b = (10, 5) the corners are
        // (0, 0), (10, 0), (10, 5), (0, 5).
        const DPoint quad[4] = {{a.x, a.y}, {b.x, a.y}, {b.x, b.y}, {a.x, b.y}};
        // Taken from the corners already stored rather than from m, because skipped rectangles add
        // none. The second one kept starts at 4 and uses triangles 4, 5, 6 and 4, 6, 7.
        const ULONG base = static_cast<ULONG>(corners.size());
        for (int k = 0; k < 4; ++k) {
            // A horizontal gradient changes with x, so the two corners at b.x take the second
            // colour; a vertical one changes with y, so the two at b.y do.
            const bool second = across ? (k == 1 || k == 2) : (k >= 2);
            // Copied for its colour; the position is replaced below.
            TRIVERTEX t = second ? v[lr] : v[ul];
            const POINT p = devicePoint(pl, quad[k].x, quad[k].y);
            t.x = p.x;
            t.y = p.y;
            corners.push_back(t);
        }
        // Both triangles share the diagonal from corner 0 to corner 2, so together they cover the
        // rectangle.
        tri.push_back(GRADIENT_TRIANGLE{base, base + 1, base + 2});
        tri.push_back(GRADIENT_TRIANGLE{base, base + 2, base + 3});
    }
    // Empty when each rectangle was skipped for a bad index.
    if (!tri.empty())
        GradientFill(pl.dc, corners.data(), static_cast<ULONG>(corners.size()), tri.data(),
                     static_cast<ULONG>(tri.size()), GRADIENT_FILL_TRIANGLE);
}

} // namespace win::gdi::emfplay
