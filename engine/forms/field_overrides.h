// Overrides of item properties set for single fields. No export sets one, so
// none is ever found: clearing has nothing to clear, a lookup finds nothing
// (-1) and no override background is drawn (0).
#pragma once

#include <cstdint>

#include "platform/win_types.h"

int32_t clearFieldOverrides(int32_t handle);
// The override of `property` for an item (0 and the value in `out`, -1
// when none is set); the property-8 background of a field's box (twips).
int32_t findFieldOverride(int32_t handle, int32_t kind, int32_t property, int32_t index, int32_t column,
                          int32_t row, int32_t *out);
int32_t drawOverrideBackground(int32_t handle, win::HDC dc, int32_t kind, int32_t index, int32_t column,
                               int32_t row, int32_t x, int32_t y, int32_t width, int32_t height);
