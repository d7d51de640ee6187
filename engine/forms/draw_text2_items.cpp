#include "forms/item_drawers.h"

int32_t drawText2Item(int32_t, int32_t) { return 0; }
int32_t drawData2Item(int32_t, int32_t) { return 0; }
