// Combining marks that stay with the character before them when UTF-16
// text is split into clusters.
#pragma once

#include <cstdint>

// 1 when the code unit is in the combining-mark table.
int32_t isCombiningMark(char16_t unit);
