// The page geometry of the loaded form that the drawing layer, the recorder
// and the page lifecycle read from the job record: paper size, margins and
// the section offset of the page in progress.
#pragma once

#include <cstdint>

// The loaded form's paper size and left/top margins in twips; 0 without a form.
void currentPaperTwips(int32_t handle, int32_t *width, int32_t *height);
void currentMarginTwips(int32_t handle, int32_t *left, int32_t *top);
// Moves the section offset back to the page top. 0, or -3 for a dead handle.
int32_t resetPageOffset(int32_t handle);
