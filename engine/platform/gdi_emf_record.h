// Recording enhanced metafiles: the recorder behind a metafile DC and the
// calls through which the GDI functions hand it their work. Nothing outside
// engine/platform includes this.
//
// A metafile DC keeps its attributes, selections, clip and current position
// in its DcRecord like any other DC, so the getters answer as usual; every
// call that changes them also appends its record here. Drawing calls append
// their records instead of drawing; while a path is open their figures join
// the DC's path as well. The only mapping mode is MM_TEXT, so the
// coordinates recorded are the reference device's pixels, which is also what
// the header's bounds are measured in.
//
// Objects: the metafile's object table holds one entry per pen, brush and
// font selected (created when it is selected, deleted when neither the DC nor
// a saved state holds it any more), so a handle value the platform issues
// again later never meets a stale entry. Brushes that fill without being
// selected (FillRect, FillRgn) get an entry for that one record.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/gdi_internal.h"

namespace win::gdi {

struct EmfRecorder {
    std::vector<uint8_t> records; // everything between the header and the end record
    uint32_t count = 0;           // records in `records`
    bool failed = false;          // grew too large or ran out of memory: nothing is written
    // Object table: for every index the number of holders (the DC's current
    // selection and saved states); index 0 is the metafile's own.
    std::vector<int> holders = std::vector<int>(1, 1);
    struct Selected {
        uint32_t handle = 0; // the GDI object
        uint32_t index = 0;  // its table entry, 0 for a stock object
    };
    enum { PEN, BRUSH, FONT };
    std::array<Selected, 3> selected{};
    std::vector<std::array<Selected, 3>> saved;
    // What has been drawn, device pixels, inclusive; paths gather theirs
    // until they are painted.
    bool hasBounds = false;
    RECT bounds{};
    bool hasPathBounds = false;
    RECT pathBounds{};
    bool hasFrame = false;
    RECT frame{}; // 0.01 mm
    std::u16string description;
    // The output file made with the DC, written and put in place when it
    // closes (CreateOutputFileA).
    HANDLE file = INVALID_HANDLE_VALUE;
    ~EmfRecorder();
};

// The record of a metafile DC; null for any other handle.
DcRecord *metafileDc(HDC dc);
inline bool isMetafileDc(const DcRecord &dc) { return dc.kind == DcKind::EnhMetaFile && dc.metafile; }

namespace emfrec {

// ---- state, appended once the DC's own state has changed ----
void mode(DcRecord &dc, uint32_t type, uint32_t value);
void point(DcRecord &dc, uint32_t type, int x, int y);
void miterLimit(DcRecord &dc, double limit);
void saveDc(DcRecord &dc);
// `relative` is negative: the number of saved states given back.
void restoreDc(DcRecord &dc, int relative);
// A pen, brush or font was selected into the DC.
void selected(DcRecord &dc, uint32_t object);
void clipRect(DcRecord &dc, uint32_t type, int left, int top, int right, int bottom);
// The region's rectangles (device pixels, in bands), or none with RGN_COPY.
void clipRegion(DcRecord &dc, const std::vector<RECT> *rects, int mode);
// Records that are only their type (paths, SAVEDC).
void bare(DcRecord &dc, uint32_t type);

// ---- drawing, recorded instead of drawn ----

// A drawing call on a metafile DC: `record` is run and its result returned;
// none for any other DC, and none while a path is open, when the call goes on
// as on any DC so that its figure also joins the DC's path (PathToRegion,
// SelectClipPath and WidenPath need the points), from the position the call
// began at.
template <class Record> std::optional<BOOL> recorded(DcRecord &dc, Record &&record) {
    if (!isMetafileDc(dc)) return std::nullopt;
    const POINT at = dc.state.position;
    const BOOL ok = record();
    if (!ok || !dc.path.recording) return ok;
    dc.state.position = at;
    return std::nullopt;
}

BOOL paintPath(DcRecord &dc, uint32_t type);
BOOL lineTo(DcRecord &dc, int x, int y);
// RECTANGLE, ELLIPSE, ROUNDRECT (with the corner's width and height).
BOOL box(DcRecord &dc, uint32_t type, int left, int top, int right, int bottom, int cornerW = 0,
         int cornerH = 0);
// ARC, ARCTO, PIE, CHORD.
BOOL arc(DcRecord &dc, uint32_t type, int left, int top, int right, int bottom, int xs, int ys, int xe, int ye);
// POLYGON, POLYLINE, POLYBEZIER, POLYBEZIERTO, POLYLINETO (the 32-bit
// types; the 16-bit form is written where every point fits it).
BOOL poly(DcRecord &dc, uint32_t type, const POINT *points, size_t count);
// POLYPOLYGON, POLYPOLYLINE.
BOOL polyPoly(DcRecord &dc, uint32_t type, const POINT *points, const std::vector<DWORD> &counts);
BOOL polyDraw(DcRecord &dc, const POINT *points, const BYTE *types, size_t count);
BOOL angleArc(DcRecord &dc, int x, int y, DWORD radius, float startAngle, float sweepAngle);
BOOL pixel(DcRecord &dc, int x, int y, COLORREF colour);
// Text as UTF-16 units; dx one advance a unit (pairs with ETO_PDY) or none.
BOOL text(DcRecord &dc, int x, int y, UINT options, const RECT *rect, const char16_t *units, size_t count,
          const INT *dx);
// BITBLT (stretch false) or STRETCHBLT; source null for a pattern operation.
BOOL blt(DcRecord &dest, int x, int y, int w, int h, DcRecord *source, int sx, int sy, int sw, int sh,
         DWORD rop, bool stretch);
int stretchDib(DcRecord &dest, int x, int y, int w, int h, int sx, int sy, int sw, int sh, const void *bits,
               const BITMAPINFO *info, UINT usage, DWORD rop);
BOOL plgBlt(DcRecord &dest, const POINT *points, DcRecord &source, int sx, int sy, int w, int h,
            const BitmapRecord *mask, int mx, int my);
// FILLRGN (also FillRect), PAINTRGN, FRAMERGN, INVERTRGN: the region's
// rectangles, the brush (FILLRGN, FRAMERGN) and the frame's size.
BOOL region(DcRecord &dc, uint32_t type, const std::vector<RECT> &rects, uint32_t brush, int frameW = 0,
            int frameH = 0);

// ---- shared by the two recorder files ----

// One record being put together: zero-filled fields at their offsets, and
// data appended after them.
struct RecordBytes {
    std::vector<uint8_t> bytes;
    RecordBytes(uint32_t type, uint32_t fixedSize);
    void u32(uint32_t at, uint32_t v);
    void i32(uint32_t at, int64_t v) { u32(at, static_cast<uint32_t>(v)); }
    void f32(uint32_t at, float v);
    void rect(uint32_t at, const RECT &r);
    // Appends data (padded to 4 bytes); its offset in the record.
    uint32_t append(const void *data, size_t size);
    uint32_t size() const { return static_cast<uint32_t>(bytes.size()); }
};
// Adds the record to the metafile (its size word set); a metafile that
// would grow beyond what a reader takes is marked failed.
void appendRecord(EmfRecorder &m, RecordBytes &&r);
// Widens the bounds (or the open path's) by an inclusive box of device
// pixels; the pen's reach is added for outlines.
void includeBox(DcRecord &dc, double left, double top, double right, double bottom, bool outlined);
// Pixels a stroke of the DC's pen reaches beyond its line.
double penReach(const DcState &s);
// An entry of the object table for one record: a brush that fills without
// being selected. 0 when it cannot be made; release it with releaseObject.
uint32_t temporaryBrush(EmfRecorder &m, uint32_t brush);
void releaseObject(EmfRecorder &m, uint32_t index);

// A bottom-up DIB (header, colour table and bits) of a bitmap's pixels
// (x, y, w, h): 24 bits a pixel from a colour bitmap; from a monochrome one
// 1 bit, its 0 and 1 bits taking the colours given. Pixels outside the
// bitmap come out as white (1 bits).
struct DibBytes {
    std::vector<uint8_t> info;
    std::vector<uint8_t> bits;
};
bool dibOfBitmap(const BitmapRecord &b, int x, int y, int w, int h, COLORREF zero, COLORREF one, DibBytes *out);

} // namespace emfrec

} // namespace win::gdi
