#include "forms/field_overrides.h"

int32_t clearFieldOverrides(int32_t) { return 0; }
int32_t findFieldOverride(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t *) { return -1; }
int32_t drawOverrideBackground(int32_t, win::HDC, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                               int32_t) {
    return 0;
}
