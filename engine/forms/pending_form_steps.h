// Steps the form loader and the item dispatcher call that belong to parts of
// the engine not built yet: the device layer's wrappers, units and folders of
// the free drawing exports, the recorder, the field values and overrides,
// computed fields, two settings exports and the item drawers. Each has the
// least body: a drawer that is not built draws nothing. The part that owns
// a step removes it from here when it provides the real one.
#pragma once

#include <cstdint>

#include "draw/brush_item.h"  // clearItemBrushCache
#include "platform/win_types.h"

// Units and folders; the default drawing attributes.
#include "draw/dc_attributes.h"  // setDefaultAttributes
#include "draw/units.h"          // twipsToTenthMm, twipsToHundredthMm, twipsToDots, makePathInFolder

// Device layer.
#include "draw/device_layer.h"

// Field values (releaseValueSlotTexts) and overrides.
#include "forms/field_values.h"
int32_t clearFieldOverrides(int32_t handle);
// The override of `property` for an item (0 and the value in `out`, -1
// when none is set); the property-8 background of a field's box (twips).
int32_t findFieldOverride(int32_t handle, int32_t kind, int32_t property, int32_t index, int32_t column,
                          int32_t row, int32_t *out);
int32_t drawOverrideBackground(int32_t handle, win::HDC dc, int32_t kind, int32_t index, int32_t column,
                               int32_t row, int32_t x, int32_t y, int32_t width, int32_t height);

// Text steps of TEXT and DATA items.
#include "text/item_text.h"  // drawTextItemText, drawDataItemText
#include "forms/computed_fields.h"  // computeDataFields, computeData2Fields

// Settings exports.
int32_t formOrientationAndPaper(int32_t handle, int32_t *orientation, int32_t *paper);
int32_t applyDevModeText(int32_t handle, const char *text);

// Recorder.
int32_t recordSelectForm(int32_t handle, const char *fileName, int32_t sectionNumber,
                         const char *sectionName, int32_t zoom, int32_t offsetX, int32_t offsetY);
int32_t recordSetForm(int32_t handle, const char *fileName, int32_t sectionNumber,
                      const char *sectionName, int32_t zoom, int32_t offsetX, int32_t offsetY);
int32_t recordSelectSection(int32_t handle, const char *sectionName);
int32_t recordDrawSection(int32_t handle, int32_t mode);
int32_t recordDrawForm(int32_t handle, int32_t mode);

// Drawing objects and their effect passes: the shape fields of the drawing
// object that drawShape fills.
struct DrawObject {
    win::HDC dc;
    int32_t kind;
    int32_t left, top, right, bottom;            // 0.01 mm
    int32_t arcStartX, arcStartY, arcEndX, arcEndY;
    int32_t arcMode;
    int32_t polygonClosed, polygonStraight;
    int32_t pointCount;
    const win::POINT *points;                    // dots of the effect resolution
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
int32_t drawObjectFilled(int32_t handle, DrawObject &object, const uint8_t *effects);
int32_t drawObjectShadow(int32_t handle, DrawObject &object, const uint8_t *effects);
int32_t drawObjectFrame(int32_t handle, DrawObject &object, const uint8_t *effects);

// Item drawers, each (handle, index in its kind's array).
int32_t drawGridFixedFont(int32_t handle, int32_t index);
int32_t drawGridCellFonts(int32_t handle, int32_t index);
int32_t drawBigItem(int32_t handle, int32_t index);
int32_t drawLine2Item(int32_t handle, int32_t index);
int32_t drawBox2Item(int32_t handle, int32_t index);
int32_t drawCircle2Item(int32_t handle, int32_t index);
int32_t drawArc2Item(int32_t handle, int32_t index);
int32_t drawPolygon2Item(int32_t handle, int32_t index);
int32_t drawText2Item(int32_t handle, int32_t index);
int32_t drawData2Item(int32_t handle, int32_t index);
