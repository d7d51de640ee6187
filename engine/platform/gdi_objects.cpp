// GDI object tables, stock objects, selection and deletion.
#include <array>
#include <cstring>
#include <mutex>

#include "platform/gdi_deferred.h"
#include "platform/gdi_emf_record.h"
#include "platform/gdi_internal.h"
#include "platform/printer_dc.h"

namespace win::gdi {

// Each table is a static inside its function, built at the first call, so it can be used during
// start-up whatever order the source files are initialised in.
HandleTable<DcRecord> &dcTable() {
    static HandleTable<DcRecord> t(HandleFamily::Dc);
    return t;
}
HandleTable<BitmapRecord> &bitmapTable() {
    static HandleTable<BitmapRecord> t(HandleFamily::Bitmap);
    return t;
}
HandleTable<PenRecord> &penTable() {
    static HandleTable<PenRecord> t(HandleFamily::Pen);
    return t;
}
HandleTable<BrushRecord> &brushTable() {
    static HandleTable<BrushRecord> t(HandleFamily::Brush);
    return t;
}
HandleTable<FontRecord> &fontTable() {
    static HandleTable<FontRecord> t(HandleFamily::Font);
    return t;
}
HandleTable<RegionRecord> &regionTable() {
    static HandleTable<RegionRecord> t(HandleFamily::Region);
    return t;
}
HandleTable<WindowRecord> &windowTable() {
    static HandleTable<WindowRecord> t(HandleFamily::Window);
    return t;
}

DcRecord *findDc(HDC dc) { return dcTable().get(value(dc)); }
BitmapRecord *findBitmap(HGDIOBJ h) { return playDeferred(bitmapTable().get(value(h))); }

namespace {

// One past DEFAULT_GUI_FONT (17), the highest index filled. Indexes in between that have no
// object, such as 15, keep the value 0.
constexpr int STOCK_COUNT = 18;

struct StockObjects {
    std::array<uint32_t, STOCK_COUNT> byIndex{};
    // Held apart from byIndex because no stock index names it; GetStockObject cannot return it,
    // and stockBitmap hands it out instead.
    uint32_t bitmap = 0;
};

// The stock flag exempts the record from selection counting and makes DeleteObject leave it in the
// table.
uint32_t addStockBrush(UINT style, COLORREF colour) {
    auto b = std::make_unique<BrushRecord>();
    b->style = style;
    b->colour = colour;
    b->stock = true;
    return brushTable().add(std::move(b));
}

uint32_t addStockPen(int style, COLORREF colour) {
    auto p = std::make_unique<PenRecord>();
    p->style = static_cast<DWORD>(style);
    p->width = 1;
    p->colour = colour;
    p->stock = true;
    return penTable().add(std::move(p));
}

uint32_t addStockFont(const char *face, int height, int weight) {
    auto f = std::make_unique<FontRecord>();
    f->face = face;
    f->height = height;
    f->weight = weight;
    f->stock = true;
    return fontTable().add(std::move(f));
}

// Builds all stock objects at the first call. Threads arriving meanwhile wait in call_once, so
// none sees a half-filled array. Nothing run inside the lambda may call stock() again, since that
// would wait on itself.
const StockObjects &stock() {
    static StockObjects s;
    static std::once_flag once;
    std::call_once(once, [] {
        s.byIndex[WHITE_BRUSH] = addStockBrush(BS_SOLID, RGB(255, 255, 255));
        s.byIndex[LTGRAY_BRUSH] = addStockBrush(BS_SOLID, RGB(192, 192, 192));
        s.byIndex[GRAY_BRUSH] = addStockBrush(BS_SOLID, RGB(128, 128, 128));
        s.byIndex[DKGRAY_BRUSH] = addStockBrush(BS_SOLID, RGB(64, 64, 64));
        s.byIndex[BLACK_BRUSH] = addStockBrush(BS_SOLID, RGB(0, 0, 0));
        s.byIndex[NULL_BRUSH] = addStockBrush(BS_NULL, 0);
        s.byIndex[WHITE_PEN] = addStockPen(PS_SOLID, RGB(255, 255, 255));
        s.byIndex[BLACK_PEN] = addStockPen(PS_SOLID, RGB(0, 0, 0));
        s.byIndex[NULL_PEN] = addStockPen(PS_NULL, 0);
        s.byIndex[OEM_FIXED_FONT] = addStockFont("Terminal", 12, 400);
        s.byIndex[ANSI_FIXED_FONT] = addStockFont("Courier", 13, 400);
        s.byIndex[ANSI_VAR_FONT] = addStockFont("MS Sans Serif", 13, 400);
        s.byIndex[SYSTEM_FONT] = addStockFont("System", 16, 700);
        s.byIndex[DEVICE_DEFAULT_FONT] = addStockFont("System", 16, 700);
        s.byIndex[SYSTEM_FIXED_FONT] = addStockFont("Fixedsys", 15, 400);
        s.byIndex[DEFAULT_GUI_FONT] = addStockFont("MS UI Gothic", -12, 400);
        auto bm = makeBitmapRecord(1, 1, 1);
        bm->stock = true;
        s.bitmap = bitmapTable().add(std::move(bm));
    });
    return s;
}

// The handle's family picks the table to look in. A handle whose record is gone counts as not
// stock, so DeleteObject goes on to report failure for it.
bool isStockObject(uint32_t h) {
    switch (familyOfHandle(h)) {
    case HandleFamily::Pen: {
        auto *p = penTable().get(h);
        return p && p->stock;
    }
    case HandleFamily::Brush: {
        auto *b = brushTable().get(h);
        return b && b->stock;
    }
    case HandleFamily::Font: {
        auto *f = fontTable().get(h);
        return f && f->stock;
    }
    case HandleFamily::Bitmap: {
        auto *b = bitmapTable().get(h);
        return b && b->stock;
    }
    default: return false;
    }
}

// Takes back one selection and carries out a delayed deletion when the last one goes. A pen
// selected into two DCs and then deleted has count 2 and deletePending; the first drop leaves 1,
// the second reaches 0 and removes the record. Handles without a record are ignored, as an old
// slot may name nothing.
template <class R> void dropSelection(HandleTable<R> &table, uint32_t h) {
    R *r = table.get(h);
    if (!r || r->stock) return;
    if (r->selectCount > 0) --r->selectCount;
    if (r->selectCount == 0 && r->deletePending) table.remove(h);
}

// Puts h into the slot and returns the handle it replaces, or 0 when h is refused. The slot must
// already hold a handle, as initDcState arranges, or a successful swap would return 0 too and look
// like a refusal.
template <class R> uint32_t swapSelection(HandleTable<R> &table, uint32_t &slot, uint32_t h) {
    R *r = table.get(h);
    if (!r || r->deletePending) return 0; // deleted, only waiting to be deselected
    uint32_t old = slot;
    // Reselecting the current object changes no count.
    if (old == h) return old;
    if (!r->stock) ++r->selectCount;
    slot = h;
    dropSelection(table, old);
    // The drop may just have freed the old object if its deletion was pending; the value returned
    // then names nothing, and selecting it again is refused.
    return old;
}

} // namespace

uint32_t stockBitmap() { return stock().bitmap; }

// Overwrites the handles without lowering any selection count, so the state passed in must not
// hold counted objects. The stock objects put in need no counting. The bitmap stays 0, and a
// memory DC has to be given one separately.
void initDcState(DcState &s) {
    const StockObjects &so = stock();
    s = DcState{};
    s.pen = so.byIndex[BLACK_PEN];
    s.brush = so.byIndex[WHITE_BRUSH];
    s.font = so.byIndex[SYSTEM_FONT];
    s.bitmap = 0;
}

BitmapRecord *surfaceOf(DcRecord &dc) {
    if (dc.kind != DcKind::Memory) return nullptr;
    return playDeferred(bitmapTable().get(dc.state.bitmap));
}

const BitmapRecord *surfaceShapeOf(const DcRecord &dc) {
    if (dc.kind != DcKind::Memory) return nullptr;
    return bitmapTable().get(dc.state.bitmap);
}

// Adds a selection to the pen and brush of a state, so that DeleteObject in the meantime only
// marks them and their records stay alive. Fonts and bitmaps are not held. Each call needs a
// matching unpinDrawingObjects.
void pinDrawingObjects(const DcState &s) {
    if (PenRecord *p = penTable().get(s.pen); p && !p->stock) ++p->selectCount;
    if (BrushRecord *b = brushTable().get(s.brush); b && !b->stock) ++b->selectCount;
}

// Must get the same pen and brush handles that were pinned, or the counts of other objects would
// drop. Frees a pen or brush that was deleted while only the pin held it.
void unpinDrawingObjects(const DcState &s) {
    dropSelection(penTable(), s.pen);
    dropSelection(brushTable(), s.brush);
}

// Pens, brushes and fonts can be in many DCs at once and are counted by swapSelection. A bitmap
// records its one owner in selectedInto instead. Other families, regions among them, give 0.
uint32_t selectInto(uint32_t dcHandle, DcRecord &dc, uint32_t object) {
    switch (familyOfHandle(object)) {
    case HandleFamily::Pen: return swapSelection(penTable(), dc.state.pen, object);
    case HandleFamily::Brush: return swapSelection(brushTable(), dc.state.brush, object);
    case HandleFamily::Font: return swapSelection(fontTable(), dc.state.font, object);
    case HandleFamily::Bitmap: {
        if (dc.kind != DcKind::Memory) return 0;
        BitmapRecord *b = bitmapTable().get(object);
        if (!b) return 0;
        uint32_t old = dc.state.bitmap;
        if (old == object) return old;
        // A bitmap lives in one memory DC at a time; the stock one is shared.
        if (!b->stock && b->selectedInto != 0 && b->selectedInto != dcHandle) return 0;
        // With a bitmap held by DC A, selecting it into B gives 0. Once A takes the stock bitmap,
        // the step below clears selectedInto and B can have it.
        if (!b->stock) b->selectedInto = dcHandle;
        dc.state.bitmap = object;
        // The old handle may be 0 or name no record, hence the null check.
        if (BitmapRecord *o = bitmapTable().get(old); o && !o->stock) o->selectedInto = 0;
        return old;
    }
    default: return 0;
    }
}

// Only the current state is released; the states in dc.saved hold handles without counts and are
// left alone.
void releaseSelections(uint32_t, DcRecord &dc) {
    dropSelection(penTable(), dc.state.pen);
    dropSelection(brushTable(), dc.state.brush);
    dropSelection(fontTable(), dc.state.font);
    if (BitmapRecord *b = bitmapTable().get(dc.state.bitmap); b && !b->stock) b->selectedInto = 0;
    // Clearing the slots keeps a second call from lowering the same counts again.
    dc.state.pen = dc.state.brush = dc.state.font = dc.state.bitmap = 0;
}

} // namespace win::gdi

namespace win {

using namespace gdi;

HGDIOBJ GetStockObject(int index) {
    // The index is checked while still signed, before the cast to size_t would turn a negative one
    // into a huge value.
    if (index < 0 || index >= STOCK_COUNT) return nullptr;
    return handleFromValue<HGDIOBJ>(stock().byIndex[static_cast<size_t>(index)]);
}

// Returns the replaced object so that the caller can put it back later. A metafile DC's recorder
// is told only after the selection has succeeded, so refused objects are not recorded.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ obj) {
    uint32_t dcHandle = value(dc);
    DcRecord *rec = dcTable().get(dcHandle);
    if (!rec) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    uint32_t old = selectInto(dcHandle, *rec, value(obj));
    // Covers an unknown object, one waiting for deletion, a bitmap held by another DC and a bitmap
    // offered to a DC that is not a memory DC.
    if (old == 0) SetLastError(ERROR_INVALID_HANDLE);
    else if (isMetafileDc(*rec)) emfrec::selected(*rec, value(obj));
    return handleFromValue<HGDIOBJ>(old);
}

BOOL DeleteObject(HGDIOBJ obj) {
    uint32_t h = value(obj);
    if (isStockObject(h)) return TRUE; // stock objects stay
    // Shared by pens, brushes and fonts. A selected object is only marked and dropSelection
    // removes it later; deleting it a second time before then fails.
    auto deleteSelectable = [](auto &table, uint32_t handle) -> BOOL {
        auto *r = table.get(handle);
        if (!r || r->deletePending) return FALSE;
        if (r->selectCount > 0) r->deletePending = true; // freed when deselected
        else table.remove(handle);
        return TRUE;
    };
    switch (familyOfHandle(h)) {
    case HandleFamily::Pen: return deleteSelectable(penTable(), h);
    case HandleFamily::Brush: return deleteSelectable(brushTable(), h);
    case HandleFamily::Font: return deleteSelectable(fontTable(), h);
    case HandleFamily::Bitmap: {
        BitmapRecord *b = bitmapTable().get(h);
        // There is no delayed deletion for bitmaps: the caller must select another one into the DC
        // first.
        if (!b || b->selectedInto != 0) return FALSE;
        bitmapTable().remove(h);
        return TRUE;
    }
    case HandleFamily::Region: return regionTable().remove(h) ? TRUE : FALSE;
    default: return FALSE;
    }
}

// The family bits alone are not enough: the record must still exist, so a freed handle gives 0. An
// object waiting for deletion still has its record and reports its type.
DWORD GetObjectType(HGDIOBJ obj) {
    uint32_t h = value(obj);
    switch (familyOfHandle(h)) {
    case HandleFamily::Pen: {
        PenRecord *p = penTable().get(h);
        return p ? (p->extended ? OBJ_EXTPEN : OBJ_PEN) : 0;
    }
    case HandleFamily::Brush: return brushTable().get(h) ? OBJ_BRUSH : 0;
    case HandleFamily::Font: return fontTable().get(h) ? OBJ_FONT : 0;
    case HandleFamily::Bitmap: return bitmapTable().get(h) ? OBJ_BITMAP : 0;
    case HandleFamily::Region: return regionTable().get(h) ? OBJ_REGION : 0;
    case HandleFamily::Dc: {
        DcRecord *d = dcTable().get(h);
        if (!d) return 0;
        if (d->kind == DcKind::Memory) return OBJ_MEMDC;
        if (d->kind == DcKind::EnhMetaFile) return OBJ_ENHMETADC;
        // Screen, window and printer DCs all answer the same.
        return OBJ_DC;
    }
    default: return 0;
    }
}

// Returns the handle without counting a selection, so the DC may later let go of the object while
// the caller still holds the value. Both pen types read the one pen slot, whichever kind of pen is
// in it.
HGDIOBJ GetCurrentObject(HDC dc, UINT type) {
    DcRecord *rec = findDc(dc);
    if (!rec) return nullptr;
    uint32_t h = 0;
    switch (type) {
    case OBJ_PEN:
    case OBJ_EXTPEN: h = rec->state.pen; break;
    case OBJ_BRUSH: h = rec->state.brush; break;
    case OBJ_FONT: h = rec->state.font; break;
    case OBJ_BITMAP: h = rec->kind == DcKind::Memory ? rec->state.bitmap : 0; break;
    default: h = 0;
    }
    return handleFromValue<HGDIOBJ>(h);
}

// A null out asks for the size needed. For bitmaps, pens and brushes a buffer smaller than that
// gives 0 and is left untouched; otherwise the structure is copied and its size returned. Fonts
// leave these rules to fontObject.
int GetObjectA(HGDIOBJ obj, int size, void *out) {
    uint32_t h = value(obj);
    switch (familyOfHandle(h)) {
    case HandleFamily::Bitmap: {
        BitmapRecord *b = bitmapTable().get(h);
        if (!b) return 0;
        constexpr int need = sizeof(BITMAP);
        if (!out) return need;
        if (size < need) return 0;
        // The row size reported can differ from the internal stride: a 10-pixel monochrome bitmap
        // gives (10 + 15) / 16 * 2 = 2 bytes, while its buffer rows are padded to 4.
        BITMAP bm{};
        bm.bmType = 0;
        bm.bmWidth = b->width;
        bm.bmHeight = b->height;
        // Device-dependent rows are word aligned.
        bm.bmWidthBytes = b->dibSection          ? b->stride
                          : b->bitsPerPixel == 1 ? (b->width + 15) / 16 * 2
                                                 : b->width * 4;
        bm.bmPlanes = 1;
        bm.bmBitsPixel = static_cast<WORD>(b->bitsPerPixel);
        // For a DIB section this points into the record's own buffer, so it is valid only while
        // the bitmap exists and its pixels are not reallocated.
        bm.bmBits = b->dibSection ? b->pixels.data() : nullptr;
        std::memcpy(out, &bm, sizeof bm);
        return need;
    }
    case HandleFamily::Pen: {
        PenRecord *p = penTable().get(h);
        if (!p) return 0;
        if (!p->extended) {
            constexpr int need = sizeof(LOGPEN);
            if (!out) return need;
            if (size < need) return 0;
            LOGPEN lp{};
            lp.lopnStyle = p->style;
            lp.lopnWidth = POINT{p->width, 0};
            lp.lopnColor = p->colour;
            std::memcpy(out, &lp, sizeof lp);
            return need;
        }
        const int entries = static_cast<int>(p->userStyle.size());
        // Counted from the start of the style array, since the structure itself declares room for
        // an entry even when the pen has none. Three entries add 12 bytes to that offset.
        const int need = static_cast<int>(offsetof(EXTLOGPEN, elpStyleEntry)) +
                         static_cast<int>(sizeof(DWORD)) * entries;
        if (!out) return need;
        if (size < need) return 0;
        EXTLOGPEN head{};
        head.elpPenStyle = p->style;
        head.elpWidth = static_cast<DWORD>(p->width);
        head.elpBrushStyle = p->brush.lbStyle;
        head.elpColor = p->brush.lbColor;
        head.elpHatch = p->brush.lbHatch;
        head.elpNumEntries = static_cast<DWORD>(entries);
        auto *bytes = static_cast<unsigned char *>(out);
        std::memcpy(bytes, &head, offsetof(EXTLOGPEN, elpStyleEntry));
        // An empty vector may return a null pointer, which memcpy must not be given.
        if (entries > 0)
            std::memcpy(bytes + offsetof(EXTLOGPEN, elpStyleEntry), p->userStyle.data(),
                        sizeof(DWORD) * p->userStyle.size());
        return need;
    }
    case HandleFamily::Brush: {
        BrushRecord *b = brushTable().get(h);
        if (!b) return 0;
        constexpr int need = sizeof(LOGBRUSH);
        if (!out) return need;
        if (size < need) return 0;
        LOGBRUSH lb{b->style, b->colour, b->logHatch};
        std::memcpy(out, &lb, sizeof lb);
        return need;
    }
    case HandleFamily::Font: {
        FontRecord *f = fontTable().get(h);
        return f ? fontObject(*f, size, out) : 0;
    }
    default: return 0;
    }
}

BOOL UnrealizeObject(HGDIOBJ obj) {
    // Brushes are realised afresh at every use, so there is nothing to undo.
    return brushTable().get(value(obj)) ? TRUE : FALSE;
}

} // namespace win
