#include "forms/item_drawers.h"

int32_t drawGridFixedFont(int32_t, int32_t) { return 0; }
int32_t drawGridCellFonts(int32_t, int32_t) { return 0; }
