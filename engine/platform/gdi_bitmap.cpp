// Bitmaps with their own pixel buffers, and single pixels.
#include <cstring>
#include <new>

#include "platform/gdi_emf_record.h"
#include "platform/gdi_internal.h"
#include "platform/gdi_raster.h"
#include "platform/printer_dc.h"

namespace win::gdi {

namespace {
// Sides stop at 262144, which keeps the row arithmetic of bufferStride inside int: the widest
// 32-bit row takes 1048576 bytes. Two sides at that limit would still ask for 2^38 bytes, hence
// the separate cap on the whole buffer.
constexpr int MAX_BITMAP_SIDE = 1 << 18;
constexpr size_t MAX_BITMAP_BYTES = size_t{1} << 31;
} // namespace

// Monochrome rows are padded to whole 32-bit words, so a width of 33 takes 8 bytes. A result of 0
// means a width out of range or a depth other than 1 or 32; makeBitmapRecord turns it into null.
int bufferStride(int width, int bitsPerPixel) {
    if (width <= 0 || width > MAX_BITMAP_SIDE) return 0;
    if (bitsPerPixel == 1) return (width + 31) / 32 * 4;
    if (bitsPerPixel == 32) return width * 4;
    return 0;
}

// Null stands for a refused size as well as for failed memory. A caller that must tell them apart
// asks first with `allocate` false, which runs the same size checks but returns a record without
// pixels.
std::unique_ptr<BitmapRecord> makeBitmapRecord(int width, int height, int bitsPerPixel, bool allocate) {
    int stride = bufferStride(width, bitsPerPixel);
    if (stride == 0 || height <= 0 || height > MAX_BITMAP_SIDE) return nullptr;
    size_t bytes = static_cast<size_t>(stride) * static_cast<size_t>(height);
    if (bytes > MAX_BITMAP_BYTES) return nullptr;
    auto b = std::make_unique<BitmapRecord>();
    b->width = width;
    b->height = height;
    b->bitsPerPixel = bitsPerPixel;
    b->stride = stride;
    if (!allocate) return b;
    try {
        // The buffer starts zeroed, so a new monochrome bitmap reads as black: GetPixel reports a
        // clear bit as RGB(0, 0, 0).
        b->pixels.assign(bytes, 0);
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
    return b;
}

// Size, layout and pixels are carried over, but not the dibSection mark, which keeps its default
// in the copy.
std::unique_ptr<BitmapRecord> copyBitmap(const BitmapRecord &src) {
    auto copy = std::make_unique<BitmapRecord>();
    copy->width = src.width;
    copy->height = src.height;
    copy->bitsPerPixel = src.bitsPerPixel;
    copy->stride = src.stride;
    copy->pixels = src.pixels;
    return copy;
}

} // namespace win::gdi

namespace win {

using namespace gdi;

namespace {

// Takes over the record. A null record is reported as lack of memory, so a caller with another
// reason for failing must set its own error and return before coming here.
HBITMAP addBitmap(std::unique_ptr<BitmapRecord> b) {
    if (!b) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    uint32_t h = bitmapTable().add(std::move(b));
    if (h == 0) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return handleFromValue<HBITMAP>(h);
}

bool insideClip(const DcState &s, int x, int y) { return insideClipRects(s, x, y); }

} // namespace

HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height) {
    DcRecord *rec = findDc(dc);
    if (!rec) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (width < 0 || height < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // An empty size is no error: it yields a 1 by 1 monochrome bitmap.
    if (width == 0 || height == 0) return addBitmap(makeBitmapRecord(1, 1, 1));
    int bits = 32;
    // The depth follows the DC's surface, so a DC holding a monochrome bitmap gets a monochrome
    // one; 32 bits serve where there is no surface shape.
    if (const BitmapRecord *surface = surfaceShapeOf(*rec)) bits = surface->bitsPerPixel;
    // A size no bitmap may have is a bad parameter; a size that may be had
    // but is not is memory.
    if (!makeBitmapRecord(width, height, bits, false)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return addBitmap(makeBitmapRecord(width, height, bits));
}

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void *bits) {
    if (width < 0 || height < 0 || planes != 1 || (bitsPerPixel != 1 && bitsPerPixel != 32)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (width == 0 || height == 0) return addBitmap(makeBitmapRecord(1, 1, 1));
    auto b = makeBitmapRecord(width, height, static_cast<int>(bitsPerPixel));
    if (b && bits) {
        // The caller's rows are word aligned, ours 32-bit aligned for mono.
        const size_t srcStride = bitsPerPixel == 1 ? static_cast<size_t>((width + 15) / 16 * 2)
                                                   : static_cast<size_t>(width) * 4;
        // Only the bytes that hold pixels are copied, since the row paddings differ. At 40
        // monochrome pixels the caller's rows are 6 bytes apart, ours 8, and 5 are copied.
        const size_t rowBytes = bitsPerPixel == 1 ? static_cast<size_t>((width + 7) / 8)
                                                  : static_cast<size_t>(width) * 4;
        const auto *src = static_cast<const uint8_t *>(bits);
        for (int y = 0; y < height; ++y)
            std::memcpy(b->pixels.data() + static_cast<size_t>(y) * b->stride,
                        src + static_cast<size_t>(y) * srcStride, rowBytes);
    }
    return addBitmap(std::move(b));
}

HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO *info, UINT usage, void **bits, HANDLE section, DWORD) {
    // Cleared before any check, so every failing path leaves the caller with a null pointer.
    if (bits) *bits = nullptr;
    // A null DC is accepted; one that is given is only checked for being valid.
    if (dc && !findDc(dc)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    DibLayout dib;
    if (!info || !parseDib(info, usage, &dib)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Only layouts identical to our own buffers can be handed out directly:
    // top-down 32-bit BGRX, and top-down 1-bit with a black/white table.
    bool mono = dib.bitsPerPixel == 1 && dib.colourCount == 2 && dib.colours[0].rgbRed == 0 &&
                dib.colours[0].rgbGreen == 0 && dib.colours[0].rgbBlue == 0 && dib.colours[1].rgbRed == 255 &&
                dib.colours[1].rgbGreen == 255 && dib.colours[1].rgbBlue == 255;
    bool colour = dib.bitsPerPixel == 32 && dib.masks[0] == 0x00FF0000u && dib.masks[1] == 0x0000FF00u &&
                  dib.masks[2] == 0x000000FFu;
    if (section || !dib.topDown || !(mono || colour)) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    auto b = makeBitmapRecord(dib.width, dib.height, mono ? 1 : 32);
    if (!b) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    b->dibSection = true;
    // Taken before the record is handed over. The move passes on the pointer to the record, not
    // the record itself, so the buffer keeps its address.
    void *pixels = b->pixels.data();
    HBITMAP h = addBitmap(std::move(b));
    if (h && bits) *bits = pixels;
    return h;
}

COLORREF GetPixel(HDC dc, int x, int y) {
    DcRecord *rec = findDc(dc);
    if (!rec) return CLR_INVALID;
    BitmapRecord *b = surfaceOf(*rec); // printers and displays cannot be read back
    if (!b || x < 0 || y < 0 || x >= b->width || y >= b->height) return CLR_INVALID;
    if (!insideClip(rec->state, x, y)) return CLR_INVALID;
    if (b->bitsPerPixel == 1) return monoBit(monoRow(*b, y), x) ? RGB(255, 255, 255) : RGB(0, 0, 0);
    return colourFromPixel(colourRow(*b, y)[x]);
}

COLORREF SetPixel(HDC dc, int x, int y, COLORREF colour) {
    DcRecord *rec = findDc(dc);
    if (!rec) return CLR_INVALID;
    const COLORREF plain = plainColour(colour);
    if (rec->kind == DcKind::Memory) {
        BitmapRecord *b = surfaceOf(*rec);
        if (!b || x < 0 || y < 0 || x >= b->width || y >= b->height) return CLR_INVALID;
        if (!insideClip(rec->state, x, y)) return CLR_INVALID;
        if (b->bitsPerPixel == 1) {
            // Monochrome surfaces store black or white only, and the return value is the colour
            // that was stored, not the one asked for.
            bool white = monoNearest(plain);
            setMonoBit(monoRow(*b, y), x, white);
            return white ? RGB(255, 255, 255) : RGB(0, 0, 0);
        }
        colourRow(*b, y)[x] = pixelFromColour(plain);
        return plain;
    }
    if (isMetafileDc(*rec)) {
        emfrec::pixel(*rec, x, y, plain);
        return plain;
    }
    if (rec->kind == DcKind::Printer) {
        // Dots reach a printer only while a page is open.
        if (!rec->printer || rec->printer->doc != DocState::PageOpen) return CLR_INVALID;
        // The dot is painted as a filled rectangle one device unit wide and high, through the same
        // fill that larger areas use.
        BrushRecord dot;
        dot.colour = plain;
        fillDeviceRect(*rec, RECT{x, y, x + 1, y + 1}, dot);
        return plain;
    }
    return plain; // displays keep no pixels
}

} // namespace win
