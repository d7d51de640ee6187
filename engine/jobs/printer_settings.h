// Printer settings given as text ("orientation,paper,..."), applied to the
// job's printer as kbSetDevMode in mode 1 applies them: before a document
// the job gets a printer DC with them, during one they apply from the next
// page on. An empty printer name keeps the job's choice. kbSetDevMode's
// result.
#pragma once

#include <cstdint>

int32_t applyDevModeText(int32_t handle, const char *text, const char *printer = "");
