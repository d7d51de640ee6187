// Selection buttons of DATA2 items.
#include "forms/item_drawers.h"

int32_t drawSelectionButton(int32_t, int32_t) { return 0; }
