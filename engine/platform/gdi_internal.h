// Records behind the GDI handles, shared by the gdi_*, user_* and printer_dc*
// files of the platform layer. Nothing outside engine/platform includes this.
//
// The DC model
// ------------
// A DC record holds the attributes the engine sets (colours, modes, brush
// origin, current position, clip rectangles) and the objects selected into
// it. What it draws on depends on its kind:
//  - Memory: the selected bitmap's own pixel buffer. A fresh memory DC holds
//    the shared 1x1 monochrome stock bitmap, so CreateCompatibleBitmap on it
//    gives a monochrome bitmap. It answers GetDeviceCaps as the device it was
//    made compatible with (resolution, sizes, technology) and as its bitmap
//    for the colour questions (planes, bits, colours).
//  - Screen / Window: a 96-dpi virtual display with no pixels behind it;
//    drawing there is accepted and discarded, and nothing can be read back.
//  - Printer: a printer description (resolution, paper, offsets) made from
//    the printer's defaults and the DEVMODE; between StartPage and EndPage
//    drawing goes to a cairo PDF surface in device units (see printer_dc.h).
//  - EnhMetaFile: records calls as metafile records (gdi_emf_record.h) and
//    answers metrics as its reference DC, which it keeps in `device` like a
//    memory DC does. Its attributes and selections are kept here as on any
//    DC; its drawing calls reach the recorder instead of a surface.
//
// Pixel buffers are top-down. Colour rows are 32-bit BGRX words (0x00RRGGBB
// in native order), exactly cairo's CAIRO_FORMAT_RGB24 with a stride of
// width * 4, so raster drawing can wrap the buffer in a cairo image surface
// (antialiasing off) without copying. Monochrome rows are 1 bit per pixel,
// most significant bit first, 1 = white, rows padded to 32 bits like a DIB;
// CreateBitmap/GetObjectA speak the word-aligned rows of the home system and
// convert at the boundary.
//
// Objects keep a count of the DCs they are selected into. Deleting a selected
// pen, brush or font is accepted and takes effect once it is deselected;
// deleting a selected bitmap is refused. Stock objects are never deleted.
// A saved DC state (SaveDC) names objects by handle; RestoreDC puts back only
// those that are still alive. Region records exist for clipping; making and
// selecting regions comes with the drawing primitives.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/handle_table.h"
#include "platform/win_gdi.h"
#include "platform/win_kernel.h"
#include "platform/win_spool.h"
#include "platform/printer_dc.h"
#include "platform/gdi_font_record.h"

namespace win::gdi {

// ---- bitmaps ----
// Drawing kept for a bitmap whose pixels nobody has read yet (gdi_deferred.cpp).
struct DeferredDraws;
struct DeferredDrawsDelete {
    void operator()(DeferredDraws *draws) const;
};

struct BitmapRecord {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 32; // 1 or 32
    int stride = 0;        // bytes per row of `pixels`
    std::vector<uint8_t> pixels;
    bool stock = false;
    bool dibSection = false;   // bits handed out by CreateDIBSection
    uint32_t selectedInto = 0; // memory DC holding it, 0 when none (stock: unused)
    int selectCount = 0;
    // Set: the drawing since the bitmap was made or re-armed is kept here and
    // played onto `pixels` (made then when empty) by the first read.
    std::unique_ptr<DeferredDraws, DeferredDrawsDelete> deferred;
};

// Row stride of the internal buffer for a width and depth; 0 on overflow.
int bufferStride(int width, int bitsPerPixel);
// Makes a record with a zeroed buffer (black, for mono: 0 bits); null when
// the size is refused or too large. Without `allocate` the buffer stays empty
// for a deferred bitmap to make when it is first read.
std::unique_ptr<BitmapRecord> makeBitmapRecord(int width, int height, int bitsPerPixel, bool allocate = true);

// A private copy of a bitmap's size and pixels (pattern brushes, blits
// within one bitmap).
std::unique_ptr<BitmapRecord> copyBitmap(const BitmapRecord &src);

inline uint32_t *colourRow(BitmapRecord &b, int y) {
    return reinterpret_cast<uint32_t *>(b.pixels.data() + static_cast<size_t>(y) * b.stride);
}
inline uint8_t *monoRow(BitmapRecord &b, int y) { return b.pixels.data() + static_cast<size_t>(y) * b.stride; }
inline bool monoBit(const uint8_t *row, int x) { return (row[x >> 3] >> (7 - (x & 7))) & 1; }
inline void setMonoBit(uint8_t *row, int x, bool on) {
    uint8_t m = static_cast<uint8_t>(0x80u >> (x & 7));
    if (on) row[x >> 3] |= m;
    else row[x >> 3] &= static_cast<uint8_t>(~m);
}
// COLORREF (0x00BBGGRR) and buffer word (0x00RRGGBB) conversions.
inline uint32_t pixelFromColour(COLORREF c) {
    return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
}
inline COLORREF colourFromPixel(uint32_t p) {
    return RGB(static_cast<BYTE>(p >> 16), static_cast<BYTE>(p >> 8), static_cast<BYTE>(p));
}
// Palette-relative and palette-index flags in the top byte mean nothing here.
inline COLORREF plainColour(COLORREF c) { return c & 0x00FFFFFFu; }

// The home rules for monochrome conversion in blits: a colour pixel equal to
// the background colour becomes 1 (white), others 0; a 0 bit takes the text
// colour and a 1 bit the background colour.
inline bool monoFromColour(COLORREF c, COLORREF background) {
    return plainColour(c) == plainColour(background);
}
inline COLORREF colourFromMono(bool bit, COLORREF text, COLORREF background) {
    return bit ? plainColour(background) : plainColour(text);
}
// A solid colour painted on a monochrome surface: nearest of black and white.
inline bool monoNearest(COLORREF c) {
    return GetRValue(c) * 30 + GetGValue(c) * 59 + GetBValue(c) * 11 >= 12800;
}

// ---- DIB rows (gdi_dib.cpp) ----
struct DibLayout {
    int width = 0;
    int height = 0;       // rows, always positive
    bool topDown = false; // negative biHeight
    int bitsPerPixel = 0;
    DWORD compression = BI_RGB;
    size_t stride = 0; // bytes per row, 32-bit aligned
    const RGBQUAD *colours = nullptr;
    int colourCount = 0;
    DWORD masks[3] = {0, 0, 0}; // 16/32-bit BI_BITFIELDS (or the BI_RGB defaults)
    size_t headerBytes = 0;     // header, masks and colour table of a packed DIB
};
// Reads an uncompressed DIB header (1/4/8/16/24/32 bits; bit fields for 16
// and 32); false for anything else. Colour tables must be RGB colours.
bool parseDib(const BITMAPINFO *info, UINT usage, DibLayout *out);
// The colour of pixel x of a DIB row.
COLORREF dibPixel(const DibLayout &dib, const uint8_t *row, int x);
// A colour copy of a packed DIB (header, colour table, bits); null if refused.
std::unique_ptr<BitmapRecord> bitmapFromPackedDib(const void *packed, UINT usage);

// ---- pens, brushes, fonts, regions ----
struct PenRecord {
    bool extended = false;  // made by ExtCreatePen
    DWORD style = PS_SOLID; // full style word (type, caps, joins, dash style)
    int width = 0;
    COLORREF colour = 0;
    LOGBRUSH brush{}; // extended pens: the brush they were made with
    std::vector<DWORD> userStyle;
    bool stock = false;
    bool deletePending = false;
    int selectCount = 0;
};

struct BrushRecord {
    UINT style = BS_SOLID;
    COLORREF colour = 0;
    int hatch = 0;
    uintptr_t logHatch = 0; // lbHatch as GetObjectA reports it
    // Pattern brushes: a private copy of the pattern. Monochrome patterns
    // take the DC's text and background colours where they are drawn; DIB
    // patterns are converted to colour when the brush is made.
    std::unique_ptr<BitmapRecord> pattern;
    bool stock = false;
    bool deletePending = false;
    int selectCount = 0;
};

// FontRecord: see gdi_font_record.h.

struct RegionRecord {
    std::vector<RECT> rects; // disjoint rectangles, right/bottom exclusive
    int selectCount = 0;
};

// ---- windows ----
struct WindowRecord {
    int width = 0;
    int height = 0;
};

// ---- device contexts ----
enum class DcKind { Memory, Screen, Window, Printer, EnhMetaFile };

// What GetDeviceCaps answers for a device.
struct DeviceCaps {
    int technology = DT_RASDISPLAY;
    int dpiX = 96;
    int dpiY = 96;
    int horzRes = 1920; // printable area, dots
    int vertRes = 1080;
    int physicalWidth = 0; // whole paper, dots (printers only)
    int physicalHeight = 0;
    int offsetX = 0; // printable area's offset on the paper
    int offsetY = 0;
    int bitsPixel = 32;
    int planes = 1;
    int numColors = -1;
    int rasterCaps = 0;
};

// Attributes that SaveDC keeps.
struct DcState {
    uint32_t pen = 0;
    uint32_t brush = 0;
    uint32_t font = 0;
    uint32_t bitmap = 0; // memory DCs only
    COLORREF textColour = RGB(0, 0, 0);
    COLORREF bkColour = RGB(255, 255, 255);
    int bkMode = OPAQUE;
    int rop2 = R2_COPYPEN;
    int mapMode = MM_TEXT;
    int stretchMode = BLACKONWHITE;
    int arcDirection = AD_COUNTERCLOCKWISE;
    POINT brushOrigin{0, 0};
    POINT position{0, 0};
    bool clipped = false;   // false: the whole surface
    std::vector<RECT> clip; // device rectangles when clipped, in bands (gdi_region.h)
    int polyFillMode = 1;   // ALTERNATE
    UINT textAlign = 0;     // TA_TOP | TA_LEFT
    double miterLimit = 10;
};

// A path being recorded between BeginPath and EndPath (gdi_path.cpp), in
// device coordinates of pixel centres.
struct PathPoint {
    enum Kind : uint8_t { Move, Line, Curve, Close } kind = Move;
    double x = 0, y = 0;
};
struct PathRecord {
    bool recording = false; // between BeginPath and EndPath
    bool closed = false;    // EndPath was called; ready to be painted
    bool winding = false;   // widened: filled by the winding rule whatever the DC's mode
    std::vector<PathPoint> points;
};

// The recorder of a metafile DC (gdi_emf_record.cpp).
struct EmfRecorder;
struct EmfRecorderDelete {
    void operator()(EmfRecorder *recorder) const;
};

struct DcRecord {
    DcKind kind = DcKind::Memory;
    PathRecord path;
    DeviceCaps device;   // the device (memory DCs: the one they copy)
    uint32_t window = 0; // Window kind: the window it belongs to
    DcState state;
    std::vector<DcState> saved;          // SaveDC stack
    std::unique_ptr<PrinterJob> printer; // Printer kind
    // EnhMetaFile kind: what the DC has recorded.
    std::unique_ptr<EmfRecorder, EmfRecorderDelete> metafile;
};

// ---- tables ----
HandleTable<DcRecord> &dcTable();
HandleTable<BitmapRecord> &bitmapTable();
HandleTable<PenRecord> &penTable();
HandleTable<BrushRecord> &brushTable();
HandleTable<FontRecord> &fontTable();
HandleTable<RegionRecord> &regionTable();
HandleTable<WindowRecord> &windowTable();

DcRecord *findDc(HDC dc);
// A bitmap whose pixels are about to be used: kept drawing is played first;
// null when the handle names none or its pixels cannot be made.
BitmapRecord *findBitmap(HGDIOBJ h);
// A handle's table value; anything beyond 31 bits names no object.
inline uint32_t value(const void *h) {
    uintptr_t v = reinterpret_cast<uintptr_t>(h);
    return v > 0x7FFFFFFFu ? 0 : static_cast<uint32_t>(v);
}

// The shared 1x1 monochrome bitmap of fresh memory DCs.
uint32_t stockBitmap();
// Default objects of a new DC.
void initDcState(DcState &s);
// The bitmap a memory DC draws on (null for other kinds), its kept drawing
// played so its pixels can be used.
BitmapRecord *surfaceOf(DcRecord &dc);
// The same bitmap for its size and depth only: kept drawing stays kept.
const BitmapRecord *surfaceShapeOf(const DcRecord &dc);

// Selects an object into a DC record by handle value; returns the replaced
// handle value or 0 when refused. Keeps the selection counts.
uint32_t selectInto(uint32_t dcHandle, DcRecord &dc, uint32_t object);
// Deselects everything (before a DC is deleted).
void releaseSelections(uint32_t dcHandle, DcRecord &dc);

// New DC records.
uint32_t addDc(std::unique_ptr<DcRecord> dc);
DeviceCaps screenCaps();

// Paints a device rectangle (already ordered) with a brush on any DC kind,
// clipped to the surface and the DC's clip rectangles.
void fillDeviceRect(DcRecord &dc, RECT r, const BrushRecord &brush);
// Clips a rectangle to the DC's clip rectangles; calls f for every piece.
template <class F> void forEachClipPiece(const DcState &s, RECT r, F &&f) {
    if (!s.clipped) {
        if (r.left < r.right && r.top < r.bottom) f(r);
        return;
    }
    for (const RECT &c : s.clip) {
        RECT p{std::max(r.left, c.left), std::max(r.top, c.top), std::min(r.right, c.right),
               std::min(r.bottom, c.bottom)};
        if (p.left < p.right && p.top < p.bottom) f(p);
    }
}

} // namespace win::gdi
