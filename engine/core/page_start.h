// The page that drawing goes on, opened on demand by every drawing, form and
// field call of a started document.
#pragma once

#include <cstdint>

// -3, -32 without a document, 0 when a page is open, else opens one through
// the job's openNextPage step and gives its result.
int32_t beginPageIfNeeded(int32_t handle);
