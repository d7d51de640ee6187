// FillRect: the brush fills left/top inclusive, right/bottom exclusive,
// whatever the DC's raster operation.
#include "platform/emf_format.h"
#include "platform/gdi_emf_record.h"
#include "platform/gdi_internal.h"

namespace win {

using namespace gdi;

int FillRect(HDC dc, const RECT *rect, HBRUSH brush) {
    DcRecord *rec = findDc(dc);
    BrushRecord *b = brushTable().get(value(brush));
    if (!rec || !rect || !b) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // A metafile keeps the fill as a one-rectangle region filled with the brush.
    if (isMetafileDc(*rec)) {
        const RECT r = *rect;
        if (r.left >= r.right || r.top >= r.bottom) return 1;
        return emfrec::region(*rec, emf::FILLRGN, {r}, value(brush)) ? 1 : 0;
    }
    fillDeviceRect(*rec, *rect, *b);
    return 1;
}

} // namespace win
