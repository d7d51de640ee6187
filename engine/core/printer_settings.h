// Printer settings given as text ("orientation,paper,..."), applied to a
// job's printer. The job's printer keeps the settings it was opened with:
// applying a text changes nothing and reports success (0).
#pragma once

#include <cstdint>

int32_t applyDevModeText(int32_t handle, const char *text);
