// The output device context's drawing attributes around every page: what
// the page found is put aside, known defaults and default fonts are set, and
// everything is put back at the page's end.
#pragma once

#include <cstdint>

int32_t saveDcAttributes(int32_t handle);
int32_t setDefaultAttributes(int32_t handle);
int32_t restoreDcAttributes(int32_t handle);
