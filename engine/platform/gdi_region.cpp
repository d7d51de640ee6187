// Rectangle regions and clipping by them. A DC keeps its own copy of the
// region it clips to, so the region may be deleted after SelectClipRgn.
#include "platform/gdi_internal.h"

namespace win {

using namespace gdi;

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
    auto r = std::make_unique<RegionRecord>();
    RECT rc{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
    if (rc.left < rc.right && rc.top < rc.bottom) r->rects.push_back(rc);
    const uint32_t h = regionTable().add(std::move(r));
    if (h == 0) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return handleFromValue<HRGN>(h);
}

int SelectClipRgn(HDC dc, HRGN region) {
    DcRecord *rec = findDc(dc);
    if (!rec) return ERROR;
    if (!region) {
        rec->state.clipped = false;
        rec->state.clip.clear();
        return SIMPLEREGION;
    }
    RegionRecord *r = regionTable().get(value(region));
    if (!r) return ERROR;
    rec->state.clipped = true;
    rec->state.clip = r->rects;
    if (r->rects.empty()) return NULLREGION;
    return r->rects.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

int GetClipBox(HDC dc, RECT *out) {
    DcRecord *rec = findDc(dc);
    if (!rec || !out) return ERROR;
    if (!rec->state.clipped) {
        int w = rec->device.horzRes, h = rec->device.vertRes;
        if (BitmapRecord *b = surfaceOf(*rec)) {
            w = b->width;
            h = b->height;
        }
        *out = RECT{0, 0, w, h};
        return SIMPLEREGION;
    }
    if (rec->state.clip.empty()) {
        *out = RECT{0, 0, 0, 0};
        return NULLREGION;
    }
    RECT box = rec->state.clip[0];
    for (const RECT &c : rec->state.clip) {
        box.left = std::min(box.left, c.left);
        box.top = std::min(box.top, c.top);
        box.right = std::max(box.right, c.right);
        box.bottom = std::max(box.bottom, c.bottom);
    }
    *out = box;
    return rec->state.clip.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

} // namespace win
