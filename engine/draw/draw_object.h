// Drawing objects: the shape or character that shape and text drawers hand
// to the effect drawers, with its pen, fill and effect settings. The filled
// drawing and the shadow and frame passes of an object draw nothing and
// report success (0).
#pragma once

#include <cstdint>

#include "platform/win_types.h"

struct DrawObject {
    win::HDC dc;
    int32_t kind;
    int32_t left, top, right, bottom; // 0.01 mm
    int32_t arcStartX, arcStartY, arcEndX, arcEndY;
    int32_t arcMode;
    int32_t polygonClosed, polygonStraight;
    int32_t pointCount;
    const win::POINT *points; // dots of the effect resolution
    int32_t cornerRadius, cornerBits;
    int32_t effectKind, effectX, effectY, shadowScale, slantAngle, effectFade, effectWidth;
    int32_t frameSingleColour, effectColour, effectEndColour;
    int32_t fillCode, penColour, fillColour, backgroundMode;
    int32_t penWidth, penStyle, lineCap, lineJoin;
    int32_t startArrowKind, startArrowSize, endArrowKind, endArrowSize;
    int32_t penOn;
    uint8_t bevelStrength, bevelKind;
    int16_t bevelDepth;
    int16_t bevelBand;
};

// `effects`: the item's 56-byte appearance block.
int32_t drawObjectFilled(int32_t handle, DrawObject &object, const uint8_t *effects);
int32_t drawObjectShadow(int32_t handle, DrawObject &object, const uint8_t *effects);
int32_t drawObjectFrame(int32_t handle, DrawObject &object, const uint8_t *effects);
