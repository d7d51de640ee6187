#include "forms/computed_fields.h"

int32_t computeDataFields(int32_t) { return 0; }
int32_t computeData2Fields(int32_t) { return 0; }
