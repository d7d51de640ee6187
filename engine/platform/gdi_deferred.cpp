#include "platform/gdi_deferred.h"

#include <new>
#include <utility>
#include <vector>

#include "platform/win_deferred.h"

namespace win::gdi {

namespace {

// A bitmap keeps at most this many pieces; the next one plays them and is
// drawn at once, so a page of endless drawing holds no more than its pixels.
constexpr size_t MAX_KEPT_DRAWS = 1 << 16;

// One piece of kept drawing: the DC's attributes and device when it was
// drawn, and the raster work to run on a DC that has them.
struct KeptDraw {
    DcState state;
    DeviceCaps device;
    std::function<void(DcRecord &)> draw;
};

} // namespace

struct DeferredDraws {
    uint32_t bitmap = 0; // the bitmap's own handle
    std::vector<KeptDraw> draws;
    ~DeferredDraws() {
        for (const KeptDraw &k : draws) unpinDrawingObjects(k.state);
    }
};

void DeferredDrawsDelete::operator()(DeferredDraws *draws) const { delete draws; }

namespace {

// Makes the bitmap's zeroed buffer when it has none; false when it cannot.
bool makePixels(BitmapRecord &b) {
    if (!b.pixels.empty()) return true;
    try {
        b.pixels.assign(static_cast<size_t>(b.stride) * static_cast<size_t>(b.height), 0);
    } catch (const std::bad_alloc &) {
        return false;
    }
    return true;
}

// Runs one kept piece on a memory DC holding the bitmap with the attributes
// it was drawn with.
void play(uint32_t bitmap, KeptDraw &k) {
    DcRecord dc;
    dc.kind = DcKind::Memory;
    dc.device = k.device;
    dc.state = k.state;
    dc.state.bitmap = bitmap;
    k.draw(dc);
}

bool arm(BitmapRecord &b, uint32_t handle) {
    if (b.stock || b.dibSection) return false;
    auto *draws = new (std::nothrow) DeferredDraws;
    if (!draws) return false;
    draws->bitmap = handle;
    b.deferred.reset(draws);
    return true;
}

} // namespace

bool deferDraw(DcRecord &dc, std::function<void(DcRecord &)> draw) {
    if (dc.kind != DcKind::Memory) return false;
    BitmapRecord *b = bitmapTable().get(dc.state.bitmap);
    if (!b || !b->deferred) return false;
    // Drawn at once after playing what is kept; when the pixels cannot be
    // made, there is nothing to draw on.
    if (b->deferred->draws.size() >= MAX_KEPT_DRAWS) return playDeferred(b) == nullptr;
    try {
        b->deferred->draws.push_back(KeptDraw{dc.state, dc.device, std::move(draw)});
    } catch (const std::bad_alloc &) {
        return playDeferred(b) == nullptr;
    }
    pinDrawingObjects(dc.state);
    return true;
}

BitmapRecord *playDeferred(BitmapRecord *bitmap) {
    if (!bitmap || !bitmap->deferred) return bitmap;
    // Taken off first: the pieces draw on the bitmap directly.
    if (!makePixels(*bitmap)) return nullptr; // still kept: the bitmap has no pixels to give
    std::unique_ptr<DeferredDraws, DeferredDrawsDelete> kept = std::move(bitmap->deferred);
    for (KeptDraw &k : kept->draws) play(kept->bitmap, k);
    return bitmap;
}

} // namespace win::gdi

namespace win {

using namespace gdi;

HBITMAP CreateDeferredBitmap(HDC dc, int width, int height) {
    DcRecord *rec = findDc(dc);
    if (!rec || width <= 0 || height <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    int bits = 32;
    if (const BitmapRecord *surface = surfaceShapeOf(*rec)) bits = surface->bitsPerPixel;
    std::unique_ptr<BitmapRecord> b = makeBitmapRecord(width, height, bits, false);
    if (!b) return nullptr;
    BitmapRecord *record = b.get();
    const uint32_t h = bitmapTable().add(std::move(b));
    if (!h) return nullptr;
    if (!arm(*record, h)) {
        bitmapTable().remove(h);
        return nullptr;
    }
    return handleFromValue<HBITMAP>(h);
}

BOOL DeferBitmapDrawing(HBITMAP bitmap) {
    const uint32_t h = value(bitmap);
    if (familyOfHandle(h) != HandleFamily::Bitmap) return FALSE;
    BitmapRecord *b = bitmapTable().get(h);
    return b && arm(*b, h) ? TRUE : FALSE;
}

BOOL IsBitmapDeferred(HBITMAP bitmap) {
    const uint32_t h = value(bitmap);
    if (familyOfHandle(h) != HandleFamily::Bitmap) return FALSE;
    const BitmapRecord *b = bitmapTable().get(h);
    return b && b->deferred ? TRUE : FALSE;
}

} // namespace win
