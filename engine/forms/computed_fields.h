// Computed fields of the loaded section, evaluated before its items are
// drawn: DATA and DATA2 fields keep the values they were set to (0).
#pragma once

#include <cstdint>

int32_t computeDataFields(int32_t handle);
int32_t computeData2Fields(int32_t handle);
