#include "forms/item_drawers.h"

int32_t drawBigItem(int32_t, int32_t) { return 0; }
