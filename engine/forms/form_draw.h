// Drawing the loaded section: the page dispatcher behind kbDrawForm, GROUP
// items, the item drawer table and what the drawers share.
#pragma once

#include <cstdint>

#include "platform/win_types.h"

struct JobContext;

using ItemDrawer = int32_t (*)(int32_t handle, int32_t index);

// The drawer of each kind (null: nothing to draw). GRID has two drawers, one
// for a common font and one for per-cell fonts.
struct ItemDrawerTable {
    ItemDrawer byKind[21];
    ItemDrawer gridCellFonts;
};
// The table the dispatcher uses; tests may replace entries.
ItemDrawerTable &itemDrawers();

int32_t drawPageItems(int32_t handle);
int32_t drawGroupItem(int32_t handle, int32_t index);

// A shape for the effect passes of drawShape; geometry in twips, points
// already in dots of the effect resolution.
struct ShapeArgs {
    int32_t objectKind;
    const uint8_t *effects; // the item's 56-byte ItemEffects
    int32_t x, y, width, height;
    int32_t penColour, backgroundColour, fillCode, backgroundMode;
    int32_t cornerRadius, cornerBits;
    int32_t arcMode, arcStartX, arcStartY, arcEndX, arcEndY;
    int32_t pointCount;
    const win::POINT *points;
    int32_t polygonClosed, polygonStraight;
    int32_t penWidthCode, penStyle, lineCap, lineJoin;
    int32_t startArrowKind, startArrowSize, endArrowKind, endArrowSize;
    int32_t mainPass; // 1 the rasterised main pass, 0 shadow and frame
};
// Nothing in direct mode (0); the main pass's result, or -1 when neither a
// shadow nor a frame is asked for, else the last pass's result.
int32_t drawShape(int32_t handle, const ShapeArgs &shape);
