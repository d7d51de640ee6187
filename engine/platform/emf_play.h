// The enhanced-metafile player's state and the pieces of it that the
// gdi_emf_play*.cpp files share. Nothing outside engine/platform includes this.
//
// Mapping: every logical coordinate goes through the metafile's world
// transform, then its window and viewport (the map mode) to its reference
// device, then the frame-to-rectangle mapping onto the target DC, which
// draws in device units. The three compose into one affine transform,
// recomputed whenever one of them changes. While that transform keeps the
// axes (scales and moves only) shapes go to the DC's own primitives; when it
// turns or shears them they are drawn as the figures they become.
//
// Objects: pens and fonts are kept as the metafile describes them, in
// logical units, and made for the target when something is drawn with them
// under the transform of that moment (so a pen made before the mapping was
// set still gets the right width). Brushes do not depend on the mapping and
// are made when created.
//
// Checks: a record's fields are read only after the record was found to hold
// them; counts, offsets and object indexes are checked against the record
// and the object table; bitmaps must hold the bits their headers announce.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/emf_format.h"
#include "platform/gdi_emf.h"
#include "platform/gdi_font.h"
#include "platform/gdi_region.h"

namespace win::gdi::emfplay {

struct Record {
    const uint8_t *p;
    uint32_t size;
    bool has(uint64_t bytes) const { return bytes <= size; }
    uint32_t u32(uint32_t at) const { return readU32(p + at); }
    int32_t i32(uint32_t at) const { return readI32(p + at); }
    int16_t i16(uint32_t at) const { return static_cast<int16_t>(readU16(p + at)); }
    float f32(uint32_t at) const;
};

// x' = m11 x + m21 y + dx, y' = m12 x + m22 y + dy (the XFORM layout).
struct Affine {
    double m11 = 1, m12 = 0, m21 = 0, m22 = 1, dx = 0, dy = 0;
    DPoint apply(double x, double y) const { return DPoint{m11 * x + m21 * y + dx, m12 * x + m22 * y + dy}; }
    // The length a logical vector gets.
    double lengthOf(double x, double y) const;
    double det() const { return m11 * m22 - m12 * m21; }
};
// `first` applied, then `second`.
Affine compose(const Affine &first, const Affine &second);

// Window and viewport as SETMAPMODE and the extent records leave them.
struct Mapping {
    uint32_t mode = emf::MM_TEXT;
    double windowOrgX = 0, windowOrgY = 0;
    double windowExtX = 1, windowExtY = 1;
    double viewportOrgX = 0, viewportOrgY = 0;
    double viewportExtX = 1, viewportExtY = 1;
};

// A pen as the metafile describes it.
struct LogicalPen {
    bool extended = false;
    DWORD style = PS_SOLID;
    double width = 0; // logical units (cosmetic pens: ignored)
    COLORREF colour = 0;
    LOGBRUSH brush{BS_SOLID, 0, 0};
    std::vector<DWORD> styles; // user dash lengths, logical for geometric pens
};

// The pen or font selected: a stock object, or one of the metafile's.
struct PenChoice {
    HGDIOBJ stock = nullptr;
    LogicalPen pen;
};
struct FontChoice {
    HGDIOBJ stock = nullptr;
    LOGFONTA font{}; // logical sizes, escapement as recorded
};

// What SAVEDC keeps besides the DC's own state.
struct SavedState {
    Mapping map;
    Affine world;
    PenChoice pen;
    FontChoice font;
    std::optional<Bands> clip; // the metafile's clip; none: the caller's alone
};

struct Object {
    enum Kind { None, Pen, Font, Brush } kind = None;
    LogicalPen pen;
    LOGFONTA font{};
    HGDIOBJ brush = nullptr;
};

struct Player {
    HDC dc = nullptr;
    double pixelsPerMmX = 96 / 25.4, pixelsPerMmY = 96 / 25.4; // reference device
    double deviceMmX = 0, deviceMmY = 0;                       // reference device size, millimetres
    double devicePxX = 0, devicePxY = 0;                       // and pixels
    Affine base;                                               // reference device pixel -> target device
    Affine toDevice;                                           // logical -> target device
    SavedState state;
    std::vector<SavedState> saved;
    std::vector<Object> objects; // the metafile's object table
    // The target's clip when playback began; the metafile clips inside it.
    bool callerClipped = false;
    Bands callerClip;
    // Pens and fonts made for the target, by what they were made from.
    std::map<std::string, HGDIOBJ> madePens, madeFonts;
    bool penDirty = true, fontDirty = true;
    double textAngle = 0; // radians, counter-clockwise on the target
    double textScale = 1; // target pixels a logical unit along the baseline
    RECT figureLimit{};   // where regions of figures are worked out
};

// ---- mapping (gdi_emf_play_map.cpp) ----
void updateTransform(Player &pl);
void setMapMode(Player &pl, uint32_t mode);
void setWindowExt(Player &pl, double x, double y);
void setViewportExt(Player &pl, double x, double y);
void setWorldTransform(Player &pl, const Record &r);
void modifyWorldTransform(Player &pl, const Record &r);
LONG toDevice(double v);
POINT devicePoint(const Player &pl, double x, double y);
DPoint exactPoint(const Player &pl, double x, double y);
// True while the transform keeps the axes: shapes stay rectangles.
bool keepsAxes(const Player &pl);
bool mirrored(const Player &pl);
// A logical length (pen widths) on the target: the transform's mean scale.
double deviceLength(const Player &pl, double v);
// A point of the reference device on the target.
DPoint fromReference(const Player &pl, double x, double y);

// ---- objects (gdi_emf_play_objects.cpp) ----
void createPen(Player &pl, const Record &r);
void createExtPen(Player &pl, const Record &r);
void createBrush(Player &pl, const Record &r);
void createDibBrush(Player &pl, const Record &r, bool mono);
void createFont(Player &pl, const Record &r);
void selectObject(Player &pl, const Record &r);
void deleteObject(Player &pl, const Record &r);
// The metafile's brush in slot `index`, or null.
HGDIOBJ brushAt(Player &pl, uint32_t index);
// Selects the current pen / font into the target, made for the transform.
void ensurePen(Player &pl);
void ensureFont(Player &pl);
void releaseObjects(Player &pl);

// ---- shapes, paths and clipping (gdi_emf_play_draw.cpp) ----
void playPoly(Player &pl, const Record &r, uint32_t type);
void playPolyPoly(Player &pl, const Record &r, uint32_t type);
void playPolyDraw(Player &pl, const Record &r, bool small);
void playBox(Player &pl, const Record &r, uint32_t type);
void playArc(Player &pl, const Record &r, uint32_t type);
void playAngleArc(Player &pl, const Record &r);
void playLine(Player &pl, const Record &r, bool move);
void playPixel(Player &pl, const Record &r);
void playPathRecord(Player &pl, uint32_t type);
void clipRect(Player &pl, const Record &r, bool exclude);
void selectClipRegion(Player &pl, const Record &r);
void selectClipPath(Player &pl, const Record &r);
void offsetClip(Player &pl, const Record &r);
void applyClip(Player &pl);
void playRegion(Player &pl, const Record &r, uint32_t type);
// Fills a figure on the target with the current brush and no outline.
void fillDeviceFigure(Player &pl, const std::vector<DPoint> &corners, HGDIOBJ brush);
// The pixels inside a figure on the target.
Bands bandsOfCorners(const Player &pl, const std::vector<DPoint> &corners);

// ---- bitmaps and gradients (gdi_emf_play_bitmaps.cpp) ----
void playStretchDibits(Player &pl, const Record &r);
void playSetDibitsToDevice(Player &pl, const Record &r);
void playBitBlt(Player &pl, const Record &r, uint32_t type);
void playMaskBlt(Player &pl, const Record &r);
void playPlgBlt(Player &pl, const Record &r);
void playGradientFill(Player &pl, const Record &r);

// A packed DIB copied out of a record into aligned memory, checked so that
// the header, its colour table and every row of bits lie inside the record.
struct PackedDib {
    std::vector<uint32_t> words;
    size_t bitsAt = 0; // bytes
    const BITMAPINFO *info() const { return reinterpret_cast<const BITMAPINFO *>(words.data()); }
    const void *bits() const { return reinterpret_cast<const uint8_t *>(words.data()) + bitsAt; }
    int width() const { return info()->bmiHeader.biWidth; }
    int height() const {
        const LONG h = info()->bmiHeader.biHeight;
        return h < 0 ? -h : h;
    }
};
// packed: the bits follow the colour table directly, as pattern brushes
// read them; otherwise they start on the next 32-bit boundary. rows, when
// given, is how many rows the bits hold (the copy's header says so too).
bool copyDib(const Record &r, uint32_t bmiAt, uint32_t bmiSize, uint32_t bitsAt, uint32_t bitsSize,
             bool allowRle, bool packed, PackedDib &out, uint32_t rows = 0);
// A monochrome bitmap of a 1-bit DIB's bits (index 1 = a set bit).
HBITMAP monoBitmapOf(const PackedDib &dib);

// ---- text (gdi_emf_play_text.cpp) ----
void playExtTextOut(Player &pl, const Record &r, bool wide);
void playPolyTextOut(Player &pl, const Record &r, bool wide);

} // namespace win::gdi::emfplay
