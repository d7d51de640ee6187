// Device contexts: creation, saved states, device capabilities, colours
// and modes.
#include <utility>

#include "platform/emf_format.h"
#include "platform/gdi_emf_record.h"
#include "platform/gdi_internal.h"
#include "platform/printer_dc.h"

namespace win::gdi {

// Returns the raw table value, not an HDC; 0 means the DC was not stored, and the last error is
// then already set.
uint32_t addDc(std::unique_ptr<DcRecord> dc) {
    uint32_t h = dcTable().add(std::move(dc));
    if (h == 0) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return h;
}

// A fixed description of a 1920 by 1080 screen at 96 dots per inch. Page fields such as
// physicalWidth and offsetX are not set here and keep the defaults of DeviceCaps.
DeviceCaps screenCaps() {
    DeviceCaps c;
    c.technology = DT_RASDISPLAY;
    c.dpiX = c.dpiY = 96;
    c.horzRes = 1920;
    c.vertRes = 1080;
    c.bitsPixel = 32;
    // -1 is what GetDeviceCaps reports for a device with more than 8 bits per pixel.
    c.numColors = -1;
    c.rasterCaps = RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB;
    return c;
}

} // namespace win::gdi

namespace win {

using namespace gdi;

namespace {

int millimetres(int dots, int dpi) {
    if (dpi <= 0) return 0;
    // This is dots * 25.4 / dpi, with both sides scaled by 10 to stay in integers and half the
    // divisor added to round. 1080 dots at 96 dpi give (274320 + 480) / 960 = 286. The long long
    // product keeps large dot counts from overflowing.
    return static_cast<int>((static_cast<long long>(dots) * 254 + dpi * 5) / (dpi * 10LL));
}

// Puts a saved object back only if it still exists; otherwise the current
// one stays.
void reselect(uint32_t dcHandle, DcRecord &dc, uint32_t object) {
    // 0 means that the saved state had no such object, so there is nothing to select.
    if (object != 0) selectInto(dcHandle, dc, object);
}

// The setters and getters of one DC field; a setter returns the old value
// (a metafile DC also records the new one). A mode out of range, like a
// handle that names no DC, fails with ERROR_INVALID_PARAMETER.
int setMode(HDC dc, int DcState::*field, int mode, bool valid, uint32_t record) {
    DcRecord *rec = findDc(dc);
    if (!rec || !valid) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Reached only after the checks above, so a refused mode leaves no record in the metafile.
    if (isMetafileDc(*rec)) emfrec::mode(*rec, record, static_cast<uint32_t>(mode));
    return std::exchange(rec->state.*field, mode);
}

// Any colour value is accepted. A handle that names no DC gives CLR_INVALID and, unlike in
// setMode, this function sets no last error itself.
COLORREF setColour(HDC dc, COLORREF DcState::*field, COLORREF colour, uint32_t record) {
    DcRecord *rec = findDc(dc);
    if (!rec) return CLR_INVALID;
    if (isMetafileDc(*rec)) emfrec::mode(*rec, record, colour);
    return std::exchange(rec->state.*field, colour);
}

// The caller picks the failure value. The mode getters use 0, which is free because the valid
// modes start at 1; the colour getters use CLR_INVALID.
template <typename T> T fieldOf(HDC dc, T DcState::*field, T failed) {
    DcRecord *rec = findDc(dc);
    return rec ? rec->state.*field : failed;
}

BOOL movePoint(HDC dc, POINT DcState::*field, int x, int y, POINT *previous, uint32_t record) {
    DcRecord *rec = findDc(dc);
    if (!rec) return FALSE;
    if (isMetafileDc(*rec)) emfrec::point(*rec, record, x, y);
    // The old point has to be handed out before the field is overwritten. A null previous just
    // means the caller does not want it.
    if (previous) *previous = rec->state.*field;
    rec->state.*field = POINT{x, y};
    return TRUE;
}

BOOL pointOf(HDC dc, POINT DcState::*field, POINT *out) {
    DcRecord *rec = findDc(dc);
    // On failure *out is left as it was.
    if (!rec || !out) return FALSE;
    *out = rec->state.*field;
    return TRUE;
}

} // namespace

HDC CreateCompatibleDC(HDC dc) {
    // A null DC means the screen. With a source DC only its device description is taken over;
    // colours, modes and selected objects start afresh from initDcState.
    DeviceCaps caps = screenCaps();
    if (dc) {
        DcRecord *src = findDc(dc);
        if (!src) {
            SetLastError(ERROR_INVALID_HANDLE);
            return nullptr;
        }
        caps = src->device;
    }
    auto rec = std::make_unique<DcRecord>();
    rec->kind = DcKind::Memory;
    rec->device = caps;
    initDcState(rec->state);
    // A new memory DC starts with the stock bitmap selected, until the caller selects one of its
    // own.
    rec->state.bitmap = stockBitmap();
    return handleFromValue<HDC>(addDc(std::move(rec)));
}

BOOL DeleteDC(HDC dc) {
    uint32_t h = value(dc);
    DcRecord *rec = dcTable().get(h);
    if (!rec) return FALSE;
    // This has to come before the remove below, since it works on the record; rec must not be used
    // once the table has dropped it.
    releaseSelections(h, *rec);
    // A printer DC deleted in the middle of a document drops that document.
    dcTable().remove(h);
    return TRUE;
}

int SaveDC(HDC dc) {
    DcRecord *rec = findDc(dc);
    if (!rec) return 0;
    rec->saved.push_back(rec->state);
    if (isMetafileDc(*rec)) emfrec::saveDc(*rec);
    // The result is the new depth, so the first save returns 1. RestoreDC takes the same number as
    // a positive argument.
    return static_cast<int>(rec->saved.size());
}

BOOL RestoreDC(HDC dc, int saved) {
    uint32_t h = value(dc);
    DcRecord *rec = dcTable().get(h);
    if (!rec || saved == 0) return FALSE;
    const int depth = static_cast<int>(rec->saved.size());
    // A positive number names a level counted from 1, a negative one counts back from the newest.
    // With three saved states, 1 gives index 0, -1 gives index 2 and -3 gives index 0, while 4 and
    // -4 give 3 and -1 and are refused below.
    const int index = saved > 0 ? saved - 1 : depth + saved;
    if (index < 0 || index >= depth) return FALSE;
    // Copied out first, because the resize drops this level together with the ones saved after it.
    DcState st = rec->saved[static_cast<size_t>(index)];
    rec->saved.resize(static_cast<size_t>(index));
    // The objects go back through selectInto and not by copying handles, as an object may have
    // been deleted since the save.
    reselect(h, *rec, st.pen);
    reselect(h, *rec, st.brush);
    reselect(h, *rec, st.font);
    // Only a memory DC gets its bitmap back; other kinds keep what they have.
    if (rec->kind == DcKind::Memory) reselect(h, *rec, st.bitmap);
    // The current state now holds the objects that are really selected. They are carried into st
    // so that the assignment of the whole state below cannot bring back the handle of an object
    // that no longer exists.
    st.pen = rec->state.pen;
    st.brush = rec->state.brush;
    st.font = rec->state.font;
    st.bitmap = rec->state.bitmap;
    rec->state = std::move(st);
    // The metafile gets the relative form even if the caller gave an absolute level. With depth 3
    // and index 1 it records -2. depth still holds the count from before the resize.
    if (isMetafileDc(*rec)) emfrec::restoreDc(*rec, index - depth);
    return TRUE;
}

int GetDeviceCaps(HDC dc, int index) {
    DcRecord *rec = findDc(dc);
    if (!rec) return 0;
    const DeviceCaps &c = rec->device;
    int bits = c.bitsPixel, numColors = c.numColors;
    if (const BitmapRecord *b = surfaceShapeOf(*rec)) {
        // A memory DC has the colours of its bitmap.
        bits = b->bitsPerPixel;
        numColors = bits == 1 ? 2 : -1;
    }
    switch (index) {
    case DRIVERVERSION: return 0x4000;
    case TECHNOLOGY: return c.technology;
    case HORZSIZE: return millimetres(c.horzRes, c.dpiX);
    case VERTSIZE: return millimetres(c.vertRes, c.dpiY);
    case HORZRES: return c.horzRes;
    case VERTRES: return c.vertRes;
    case BITSPIXEL: return bits;
    case PLANES: return 1;
    case NUMCOLORS: return numColors;
    case RASTERCAPS: return c.rasterCaps;
    case LOGPIXELSX: return c.dpiX;
    case LOGPIXELSY: return c.dpiY;
    case PHYSICALWIDTH: return c.physicalWidth;
    case PHYSICALHEIGHT: return c.physicalHeight;
    case PHYSICALOFFSETX: return c.offsetX;
    case PHYSICALOFFSETY: return c.offsetY;
    // An unknown index gives 0, the same answer as a handle that names no DC.
    default: return 0;
    }
}

COLORREF SetTextColor(HDC dc, COLORREF colour) {
    return setColour(dc, &DcState::textColour, colour, emf::SETTEXTCOLOR);
}

COLORREF GetTextColor(HDC dc) { return fieldOf(dc, &DcState::textColour, CLR_INVALID); }

COLORREF SetBkColor(HDC dc, COLORREF colour) {
    return setColour(dc, &DcState::bkColour, colour, emf::SETBKCOLOR);
}

COLORREF GetBkColor(HDC dc) { return fieldOf(dc, &DcState::bkColour, CLR_INVALID); }

int SetBkMode(HDC dc, int mode) {
    return setMode(dc, &DcState::bkMode, mode, mode == TRANSPARENT || mode == OPAQUE, emf::SETBKMODE);
}

int GetBkMode(HDC dc) { return fieldOf(dc, &DcState::bkMode, 0); }

int SetROP2(HDC dc, int mode) {
    // The raster operation codes are consecutive, so the two ends are enough for the check.
    return setMode(dc, &DcState::rop2, mode, mode >= R2_BLACK && mode <= R2_WHITE, emf::SETROP2);
}

int GetROP2(HDC dc) { return fieldOf(dc, &DcState::rop2, 0); }

int SetMapMode(HDC dc, int mode) {
    // Device units are the only units the engine draws in.
    return setMode(dc, &DcState::mapMode, mode, mode == MM_TEXT, emf::SETMAPMODE);
}

int GetMapMode(HDC dc) { return fieldOf(dc, &DcState::mapMode, 0); }

BOOL SetBrushOrgEx(HDC dc, int x, int y, POINT *previous) {
    return movePoint(dc, &DcState::brushOrigin, x, y, previous, emf::SETBRUSHORGEX);
}

BOOL GetBrushOrgEx(HDC dc, POINT *out) { return pointOf(dc, &DcState::brushOrigin, out); }

int SetStretchBltMode(HDC dc, int mode) {
    // The stretch modes are consecutive from BLACKONWHITE to HALFTONE.
    return setMode(dc, &DcState::stretchMode, mode, mode >= BLACKONWHITE && mode <= HALFTONE,
                   emf::SETSTRETCHBLTMODE);
}

int GetStretchBltMode(HDC dc) { return fieldOf(dc, &DcState::stretchMode, 0); }

BOOL MoveToEx(HDC dc, int x, int y, POINT *previous) {
    return movePoint(dc, &DcState::position, x, y, previous, emf::MOVETOEX);
}

BOOL GetCurrentPositionEx(HDC dc, POINT *out) { return pointOf(dc, &DcState::position, out); }

} // namespace win
