// FillRect: the brush fills left/top inclusive, right/bottom exclusive,
// whatever the DC's raster operation.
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
    fillDeviceRect(*rec, *rect, *b);
    return 1;
}

} // namespace win
