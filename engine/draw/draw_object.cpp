#include "draw/draw_object.h"

int32_t drawObjectFilled(int32_t, DrawObject &, const uint8_t *) { return 0; }
int32_t drawObjectShadow(int32_t, DrawObject &, const uint8_t *) { return 0; }
int32_t drawObjectFrame(int32_t, DrawObject &, const uint8_t *) { return 0; }
