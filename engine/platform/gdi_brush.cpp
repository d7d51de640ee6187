// Brushes as objects: their parameters and private pattern copies. How they
// paint is in gdi_fill.cpp.
#include <cstring>

#include "platform/gdi_internal.h"
#include "platform/win_pattern_brush.h"

namespace win {

using namespace gdi;

namespace {

// The creators in this file that build a record end here, so a failed insert is reported in one
// way: handle value 0, last error ERROR_NOT_ENOUGH_MEMORY. Ownership of the record passes to the
// table.
HBRUSH addBrush(std::unique_ptr<BrushRecord> b) {
    uint32_t h = brushTable().add(std::move(b));
    if (h == 0) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return handleFromValue<HBRUSH>(h);
}

} // namespace

HBRUSH CreateSolidBrush(COLORREF colour) {
    auto b = std::make_unique<BrushRecord>();
    b->style = BS_SOLID;
    b->colour = colour;
    return addBrush(std::move(b));
}

HBRUSH CreateHatchBrush(int hatch, COLORREF colour) {
    // The hatch constants run without gaps, so two comparisons cover them. A bad value is refused
    // before a record is made.
    if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto b = std::make_unique<BrushRecord>();
    b->style = BS_HATCHED;
    b->colour = colour;
    b->hatch = hatch;
    b->logHatch = static_cast<uintptr_t>(hatch);
    return addBrush(std::move(b));
}

HBRUSH CreatePatternBrush(HBITMAP bitmap) {
    // findBitmap also plays any drawing the bitmap has deferred, so the copy below is taken from
    // finished pixels.
    BitmapRecord *src = findBitmap(bitmap);
    if (!src) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    auto b = std::make_unique<BrushRecord>();
    b->style = BS_PATTERN;
    // The brush owns this copy, so the caller may draw on the bitmap or delete it without changing
    // the brush.
    b->pattern = copyBitmap(*src);
    b->logHatch = value(bitmap);
    return addBrush(std::move(b));
}

HBRUSH CreateDIBPatternBrushPt(const void *packedDib, UINT usage) {
    if (!packedDib) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Null stands for a header that parseDib refuses as well as for a bitmap record that could not
    // be made; both end as ERROR_INVALID_PARAMETER.
    auto pattern = bitmapFromPackedDib(packedDib, usage);
    if (!pattern) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto b = std::make_unique<BrushRecord>();
    b->style = BS_DIBPATTERNPT;
    b->pattern = std::move(pattern);
    // Only the address is kept, as a number. The pixels were already converted into the pattern.
    b->logHatch = reinterpret_cast<uintptr_t>(packedDib);
    return addBrush(std::move(b));
}

HBRUSH CreatePaintedPatternBrush(int width, int height,
                                 const std::function<void(int y, uint32_t *words)> &paintRow) {
    // This first call passes false and so asks for the record without its pixel buffer. It tests
    // the size alone, which lets a bad size be told apart from a lack of memory in the second
    // call.
    if (!makeBitmapRecord(width, height, 32, false)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto pattern = makeBitmapRecord(width, height, 32);
    if (!pattern) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // The callback runs once per row, from the top down, and writes straight into the pattern's
    // 32-bit pixels.
    for (int y = 0; y < height; ++y) paintRow(y, colourRow(*pattern, y));
    auto b = std::make_unique<BrushRecord>();
    b->style = BS_DIBPATTERNPT;
    b->pattern = std::move(pattern);
    return addBrush(std::move(b));
}

HBRUSH CreateBrushIndirect(const LOGBRUSH *lb) {
    if (!lb) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    switch (lb->lbStyle) {
    case BS_SOLID: return CreateSolidBrush(lb->lbColor);
    case BS_NULL: {
        auto b = std::make_unique<BrushRecord>();
        b->style = BS_NULL;
        return addBrush(std::move(b));
    }
    case BS_HATCHED: return CreateHatchBrush(static_cast<int>(lb->lbHatch), lb->lbColor);
    case BS_PATTERN: return CreatePatternBrush(handleFromValue<HBITMAP>(lb->lbHatch));
    case BS_DIBPATTERNPT:
        // For DIB patterns lbColor carries the colour table usage, not a colour.
        return CreateDIBPatternBrushPt(reinterpret_cast<const void *>(lb->lbHatch), lb->lbColor);
    case BS_DIBPATTERN: {
        // lbHatch is a global memory handle holding the packed DIB.
        HGLOBAL mem = handleFromValue<HGLOBAL>(lb->lbHatch);
        const void *packed = GlobalLock(mem);
        if (!packed) {
            SetLastError(ERROR_INVALID_HANDLE);
            return nullptr;
        }
        // The DIB is converted while the memory is locked, so it can be unlocked straight
        // afterwards whether or not a brush was made.
        HBRUSH h = CreateDIBPatternBrushPt(packed, lb->lbColor);
        GlobalUnlock(mem);
        // The callee recorded BS_DIBPATTERNPT and the locked address. Both are replaced by what
        // the caller passed in, because the address means nothing after the unlock.
        if (BrushRecord *r = brushTable().get(value(h))) {
            r->style = BS_DIBPATTERN;
            r->logHatch = lb->lbHatch;
        }
        return h;
    }
    default: SetLastError(ERROR_INVALID_PARAMETER); return nullptr;
    }
}

} // namespace win
