/*
 * Forwards settings text to kbSetDevMode, turning a null printer into an empty name.
 */
#include "jobs/printer_settings.h"

#include "kbrapi101.h"

int32_t applyDevModeText(int32_t handle, const char *text, const char *printer) {
    return kbSetDevMode(handle, KB_DEVMODE_JOB_ONLY, printer ? printer : "", text);
}
