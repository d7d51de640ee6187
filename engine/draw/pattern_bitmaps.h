// The 28 monochrome 8 x 8 bitmaps of fill codes 12-39, one set per job.
#pragma once

#include <cstdint>

#include "core/fill_codes.h"

// Rows from the top, most significant bit leftmost; a 0 bit shows the DC's
// text colour, a 1 bit its background colour.
extern const uint8_t PATTERN_ROWS[PATTERN_COUNT][8];

int32_t createPatternBitmaps(int32_t handle);
int32_t deletePatternBitmaps(int32_t handle);
