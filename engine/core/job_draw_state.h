// The drawing part of the job record: the device layer's page bitmap and
// raster box, the effect resolution, the free-drawing pen, brush, colours and
// font, and the brushes made for the job.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/win_types.h"

// Box of the item being rasterised, device dots of the page bitmap.
// What saveDcAttributes put aside (kept in the JobContext).
struct SavedDcAttributes {
    int32_t bkMode = 0;
    win::COLORREF textColour = 0;
    win::COLORREF bkColour = 0;
    int32_t saved = 0; // 1 between save and restore
    // Pens and brushes replaced by the defaults, both surfaces of the pair.
    win::HGDIOBJ penOld[2] = {};
    win::HGDIOBJ brushOld[2] = {};
    int32_t penSaved = 0;
    int32_t brushSaved = 0;
};

struct RasterBox {
    int32_t left, top, width, height;
};
constexpr RasterBox RASTER_BOX_EMPTY{100000, 100000, -200000, -200000};

// Gradient fills (draw/gradient_brush.h): what the last gradient item asked
// for; kept until the next one.
struct GradientSettings {
    int32_t on = 0;   // 1 once an item set a gradient
    int32_t mode = 0; // 1 colour 2 from colour 1 by the brightness, 2 both colours
    int32_t colour1 = 0, colour2 = 0;
    int32_t brightness = 0; // percent, 50 unchanged
    int32_t variation = 0;  // 1-4
    int32_t style = 0;      // the gradient fill code, 101-107
};

constexpr int32_t ANGLE_TABLE_SIZE = 361;
constexpr size_t FONT_FACE_SIZE = 34;
// The face of the page's default fonts, which is also the free-text face
// until kbSetFont chooses one: "ＭＳ 明朝" in code page 932.
inline constexpr char DEFAULT_FONT_FACE[] = "\x82\x6c\x82\x72\x20\x96\xbe\x92\xa9";
// The free-text size until kbSetFont chooses one: 10.5 pt, in 0.1 pt.
constexpr int32_t DEFAULT_FONT_SIZE = 105;
static_assert(sizeof DEFAULT_FONT_FACE <= FONT_FACE_SIZE);

struct EffectCache;

struct DrawJobState {
    // The device layer (draw/device_layer.h): the page bitmap kept beside a
    // printer or PDF page, the item being rasterised and the PDF images it names.
    win::HDC pageBitmapDc = nullptr;
    win::HBITMAP pageBitmap = nullptr;
    win::HGDIOBJ pageBitmapOld = nullptr;
    int32_t pageBitmapWidth = 0;
    int32_t pageBitmapHeight = 0;
    // The bitmap of the last page, kept for the next page of the same size.
    win::HBITMAP spareBitmap = nullptr;
    win::HDC spareBitmapDevice = nullptr; // the output DC it was made for
    int32_t spareBitmapWidth = 0;
    int32_t spareBitmapHeight = 0;
    int32_t pageEnded = 0;
    int32_t directMode = 0;
    int32_t drawOnBoth = 0;
    int32_t pdfCaptureActive = 0;
    RasterBox rasterBox = RASTER_BOX_EMPTY;
    // Printer pages (draw/device_layer): the part of the page bitmap whose
    // copy to the printer waits (the boxes of raster items drawn one after
    // the other, merged while that costs no more), the pixels the printer
    // holds copies of, and, once those come to a page bitmap's pixels, the
    // part copied only as the page ends. Width 0: none.
    RasterBox printerCopyWaiting = {0, 0, 0, 0};
    int64_t printerCopiedPixels = 0;
    RasterBox printerCopyAtEnd = {0, 0, 0, 0};
    int32_t imageNameCounter = 0;
    int32_t dataImageCounter = 0;

    // Effects: their resolution and zoom, and the angle tables.
    int32_t effectResolution = 0;
    int32_t effectZoomPercent = 0;
    double cosTable[ANGLE_TABLE_SIZE] = {};
    double sinTable[ANGLE_TABLE_SIZE] = {};
    // What a work bitmap held before a drawing object's pen and brush
    // (draw/draw_object), and the stroke weight of the bevelled text's font
    // (draw/bevel), dots of the effect resolution.
    win::HGDIOBJ savedObjectPen = nullptr;
    win::HGDIOBJ savedObjectBrush = nullptr;
    int32_t strokeWeight = 0;
    // Effect work spent on the current page, and what had been spent when
    // the form drawing call in progress (if any) began (draw/effect_pictures).
    int64_t effectWorkSpent = 0;
    int64_t effectCallStart = 0;
    int32_t effectCallOpen = 0;
    // 1 once an effect, gradient or bevel of the drawing call was left out:
    // its pictures did not fit in memory or in the effect work (the form
    // drawing call reports it).
    int32_t effectLeftOut = 0;
    // Effect pictures kept for reuse (draw/effect_cache).
    std::shared_ptr<EffectCache> effectCache;

    // Free drawing: pen, brush and colours (kbSetLong).
    int32_t currentPenWidth = 0; // 0.01 mm
    int32_t currentPenStyle = 0;
    int32_t currentLineCap = 0;
    int32_t currentLineJoin = 0;
    int32_t brushCode = 0; // fill code of the free-drawing brush
    int32_t fillShapes = 0;
    int32_t bkMode = 0;    // 0 until set
    int32_t textColor = 0; // COLORREF
    int32_t backgroundColor = 0;
    // The colours the free-drawing pen and brush were made with (long
    // settings 1 to 3, with the text and background colours of that moment):
    // the shapes show them on every output, whatever colour was set later.
    int32_t penColour = 0;
    int32_t brushColour = 0;
    int32_t brushBackground = 0xFFFFFF;

    // Fill brushes: the pattern bitmaps and the item brush cache.
    win::HBITMAP patternBitmaps[28] = {}; // fill codes 12-39
    uint8_t brushCacheKeys[16] = {};      // ItemEffects bytes 0-2, 5-7, 16-23 of the cached call
    int32_t brushCacheTextColour = -1;    // DC text colour the cached plain brush left
    GradientSettings gradient;

    // Free-text font and the attributes kept over a page (draw/font_export,
    // draw/dc_attributes). The GDI fonts live in the text context's slots.
    // A size of 0 is no font chosen yet: free text then takes the default
    // face and size.
    char fontFace[FONT_FACE_SIZE] = {}; // at most 33 bytes, code page 932
    int32_t fontSize = 0;               // 0.1 pt
    int32_t fontItalic = 0;
    int32_t fontBold = 0;
    int32_t fontWidth = 0; // percent
    int32_t fontAngle = 0; // degrees counter-clockwise
    SavedDcAttributes savedDcAttributes;
};
