#include "forms/item_drawers.h"

int32_t drawLine2Item(int32_t, int32_t) { return 0; }
int32_t drawBox2Item(int32_t, int32_t) { return 0; }
int32_t drawCircle2Item(int32_t, int32_t) { return 0; }
int32_t drawArc2Item(int32_t, int32_t) { return 0; }
int32_t drawPolygon2Item(int32_t, int32_t) { return 0; }
