// Shadows, frames and extrusions of drawing objects, and the rasterised main
// pass of shapes whose fill GDI cannot draw directly. The passes are
// declared with DrawObject (draw/draw_object.h); this header holds the
// appearance block they read and their pictures.
#pragma once

#include <cstdint>

#include "draw/draw_object.h"

// The 56-byte appearance block at the end of every version-2 item record.
struct ItemEffects {
    uint8_t gradientMode, gradientBrightness, gradientCurve;
    uint8_t shadowOn, frameOn;
    uint8_t textureHue, textureLightness, textureSaturation;
    uint8_t decoShape, warpPercent;
    uint8_t bevelStrength, bevelKind;
    int16_t bevelDepth, bevelBand;
    int32_t gradientColour1, gradientColour2;
    uint8_t shadowKind, shadowScale, shadowSlant, shadowFade;
    int32_t shadowColour;
    int16_t shadowX, shadowY, shadowSoftness;
    uint8_t frameKind, frameSingleColour;
    int16_t frameX, frameY;
    int32_t frameColour, frameEndColour;
    int16_t frameWidth;
};
// The block as stored (little-endian); null reads as all zero.
ItemEffects readItemEffects(const uint8_t *block);

constexpr int32_t EFFECT_SHADOW_UPPER_LEFT = 1;
constexpr int32_t EFFECT_SHADOW_SLANT_RIGHT = 6;
constexpr int32_t EFFECT_INNER_SHADOW_FIRST = 7;
constexpr int32_t EFFECT_INNER_SHADOW_LAST = 10;
constexpr int32_t EFFECT_EXTRUSION_FIRST = 21;
constexpr int32_t EFFECT_EXTRUSION_LAST = 24;
constexpr int32_t EFFECT_SHADED_FRAME = 25;

// The effect fields of a pass from the block: the shadow's, or the frame's
// (a shaded frame takes `itemColour`, the item's pen or text colour).
void setShadowPass(DrawObject &object, const ItemEffects &effects);
void setFramePass(DrawObject &object, const ItemEffects &effects, int32_t itemColour);

// Inner shadows (kinds 7-10); 0, or -1 when a picture cannot be made.
int32_t drawObjectSoftShadow(int32_t handle, DrawObject &object, const uint8_t *effects);

// The extrusion picture of a mask: near colour on the object, ramping to the
// far colour over the steps. False when the work would be too large.
bool drawExtrusionDib(int32_t handle, const DrawObject &object, const uint8_t *mask, int32_t w, int32_t h,
                      uint8_t *picture, int32_t dpi, int32_t zoom);
// The extrusion's steps (dx, dy); their number.
struct ExtrusionStep {
    int32_t dx, dy;
};
int32_t extrusionSteps(const DrawObject &object, int32_t stepsX, int32_t stepsY, ExtrusionStep *steps);
// The extrusion value of pixel (x, y): the step count on the mask, count - i
// for the first step i reaching it, 0 when none does.
int32_t extrusionStepLookup(int32_t x, int32_t y, int32_t w, int32_t h, const uint8_t *mask, int32_t count,
                            int32_t stepsX, int32_t stepsY, const ExtrusionStep *steps);
