// Drawing objects: the figure (line, rectangle, ellipse, arc, polygon or
// curve, a run of text, a picture) that shape and text drawers hand to the
// effect drawers, with its pen, fill and the effect being drawn for it. The
// effect drawers draw an object several times into work bitmaps through
// drawObjectShape, each time with other pass flags, and composite what they
// compute from the pictures onto the page.
#pragma once

#include <cstdint>

#include "platform/win_types.h"

namespace win {
struct BITMAPINFO;
}

// Object kinds.
constexpr int32_t OBJECT_LINE = 2;
constexpr int32_t OBJECT_RECT = 3;
constexpr int32_t OBJECT_ELLIPSE = 4;
constexpr int32_t OBJECT_ARC = 5;
constexpr int32_t OBJECT_POLYGON = 6;
constexpr int32_t OBJECT_TEXT = 7;
constexpr int32_t OBJECT_PICTURE = 8;

// Zero-filled by its producer before the fields are set.
struct DrawObject {
    win::HDC dc; // the job's output DC; effects composite onto it
    int32_t kind;
    // Shapes and pictures: the box in 0.01 mm (a line: start in left/top,
    // end in right/bottom); text: the text origin in output dots.
    int32_t left, top, right, bottom;
    int32_t arcStartX, arcStartY, arcEndX, arcEndY; // 0.01 mm
    int32_t arcMode;                                // 1 arc, 2 pie, 3 chord
    int32_t polygonClosed, polygonStraight;
    int32_t pointCount;
    const win::POINT *points; // dots of the effect resolution, form coordinates
    int32_t cornerRadius;     // 0.01 mm
    int32_t cornerBits;       // 1 top-left, 2 top-right, 4 bottom-left, 8 bottom-right
    const char *textA;
    const char16_t *textW;    // used instead of textA when set
    int32_t textLength;       // characters
    int32_t charSize;         // 0.1 pt
    int32_t charScale;        // percent
    int32_t effectKind;       // 1-10 shadows, 21-24 extrusions, 25 shaded frame
    int32_t effectX, effectY; // offsets or depths, 0.01 mm
    int32_t shadowScale;      // percent of the object
    int32_t slantAngle;       // degrees
    int32_t effectFade;       // percent toward white; darkening weight of hard shadows
    int32_t effectWidth;      // soft edge, 0.01 mm
    int32_t frameSingleColour;
    int32_t effectColour, effectEndColour; // 0x00BBGGRR
    int32_t fillCode, penColour, fillColour, backgroundMode;
    int32_t textMarginX, textMarginY; // dots of the effect resolution
    int32_t hasFont;
    win::HFONT font;
    int32_t imageWidth, imageHeight;
    const win::BITMAPINFO *imageInfo;
    const void *imageBits, *imageShadowBits, *imageMaskBits;
    // Shapes: the item pen width code; text: the outline width, 0.01 mm.
    int32_t penWidth;
    int32_t penStyle; // 0-4, 5 no pen
    int32_t lineCap, lineJoin;
    int32_t outlineColour;
    int32_t startArrowKind, startArrowSize, endArrowKind, endArrowSize;
    int32_t penOn;
    // Pass flags, set by the effect drawers around their renders.
    int32_t maskPass;     // black silhouette, mask picture variant
    int32_t shadowPass;   // black pen and text, shadow picture variant; brush the caller's
    int32_t monoMaskPass; // as maskPass with the shadow picture variant
    int32_t brushPass;    // the caller selected the brush; text as a filled path
    int32_t fontSelected; // the caller selected the font
    uint8_t bevelStrength, bevelKind;
    int16_t bevelDepth;
    int16_t bevelBand;
    int32_t textFrameMargin; // 0.01 mm, set by objectBounds for text
};

// Draws the object into dc (a work bitmap) with its box's top-left corner at
// (marginX, marginY) (0.01 mm), at dpi and zoom percent. `effects` is the
// item's 56-byte appearance block (texture tones of the fill), or null.
int32_t drawObjectShape(int32_t handle, win::HDC dc, DrawObject &object, const uint8_t *effects,
                        int32_t marginX, int32_t marginY, int32_t dpi, int32_t zoom);

// The object's box in 0.01 mm, with the extension of extrusions.
void objectBounds(int32_t handle, DrawObject &object, int32_t *x, int32_t *y, int32_t *width, int32_t *height);
// Grows width and height (0.01 mm) by what the effect and the pen need and
// gives the margins at which the object sits in the grown box.
void objectMargins(int32_t handle, const DrawObject &object, int32_t *width, int32_t *height, int32_t *marginX,
                   int32_t *marginY, int32_t dpi, int32_t zoom);

// The object's pen or brush for a pass, and the previous one put back (the
// object's deleted). Passes do not nest: the job keeps one of each.
void selectObjectPen(int32_t handle, win::HDC dc, const DrawObject &object, int32_t dpi, int32_t zoom);
void restoreObjectPen(int32_t handle, win::HDC dc);
void selectObjectBrush(int32_t handle, win::HDC dc, const DrawObject &object, const uint8_t *effects,
                       int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t dpi, int32_t zoom);
void restoreObjectBrush(int32_t handle, win::HDC dc, const DrawObject &object);

// The effect passes (draw/object_shadows.cpp): 0 when done or nothing to
// draw, -1 when a picture cannot be made. `effects` is the item's 56-byte
// appearance block.
int32_t drawObjectFilled(int32_t handle, DrawObject &object, const uint8_t *effects);
int32_t drawObjectShadow(int32_t handle, DrawObject &object, const uint8_t *effects);
int32_t drawObjectFrame(int32_t handle, DrawObject &object, const uint8_t *effects);
