// Drawers of the first-generation item kinds: LINE, BOX, CIRCLE, ARC,
// POLYGON, TEXT and DATA. Each takes the job handle and the index of the
// record in its kind's array of the loaded section, and returns 0 when done
// or when there is nothing to draw; the shapes give -1 when the pen cannot be
// made (POLYGON also when it has no point) and POLYGON -2 without memory for
// its device points. The dispatcher does not look at the result.
#pragma once

#include <cstdint>

int32_t drawLineItem(int32_t handle, int32_t index);
int32_t drawBoxItem(int32_t handle, int32_t index);
int32_t drawCircleItem(int32_t handle, int32_t index);
int32_t drawArcItem(int32_t handle, int32_t index);
int32_t drawPolygonItem(int32_t handle, int32_t index);
int32_t drawTextItem(int32_t handle, int32_t index);
int32_t drawDataItem(int32_t handle, int32_t index);
