/*
 * Reads neither argument, so a null text succeeds too.
 */
#include "core/printer_settings.h"

int32_t applyDevModeText(int32_t, const char *) { return 0; }
