// Drawers of the item kinds. Each takes the job handle and the index of the
// record in its kind's array of the loaded section, and returns 0 when done
// or when there is nothing to draw; LINE, BOX, CIRCLE, ARC and POLYGON give
// -1 when the pen cannot be made (POLYGON also when it has no point) and
// POLYGON -2 without memory for its device points. The dispatcher does not
// look at the result.
#pragma once

#include <cstdint>

int32_t drawLineItem(int32_t handle, int32_t index);
int32_t drawBoxItem(int32_t handle, int32_t index);
int32_t drawCircleItem(int32_t handle, int32_t index);
int32_t drawArcItem(int32_t handle, int32_t index);
int32_t drawPolygonItem(int32_t handle, int32_t index);
int32_t drawTextItem(int32_t handle, int32_t index);
int32_t drawDataItem(int32_t handle, int32_t index);

// GRID items, with one font for all cells or a font per column; 0.
int32_t drawGridFixedFont(int32_t handle, int32_t index);
int32_t drawGridCellFonts(int32_t handle, int32_t index);
// BIG items: barcodes and images, fixed or set for the page; 0.
int32_t drawBigItem(int32_t handle, int32_t index);

// The version-2 shapes with their effects: 0 when done (also when an effect
// replaced the figure), -1 when the pen cannot be made or a POLYGON2 has no
// point (or more than its records hold), -2 when POLYGON2 gets no memory
// for its points.
int32_t drawLine2Item(int32_t handle, int32_t index);
int32_t drawBox2Item(int32_t handle, int32_t index);
int32_t drawCircle2Item(int32_t handle, int32_t index);
int32_t drawArc2Item(int32_t handle, int32_t index);
int32_t drawPolygon2Item(int32_t handle, int32_t index);
// The version-2 texts with their effects; 0. A DATA2 item with a button
// style goes to drawSelectionButton.
int32_t drawText2Item(int32_t handle, int32_t index);
int32_t drawData2Item(int32_t handle, int32_t index);
// A DATA2 item of a button style (11 and above) as a selection button; 0.
int32_t drawSelectionButton(int32_t handle, int32_t index);
// True on a monochrome printer of the Windows 95 family when the item's
// extrusion frame (21-24) or offset shadow (1-6) has no bevel to go with
// it: the drawer then gives its working copy the smallest bevel.
bool needsBevelSubstitute(int32_t handle, const uint8_t *effects);
