// Settings by key (kbSetLong, kbSetString) that the engine core keeps for
// the job; the settings a subsystem reads live in that subsystem's part of
// the record.
#pragma once

#include <cstdint>

#include "core/job_field_sizes.h"

struct JobSettings {
    int32_t imageFit = 0;
    char fieldSeparator = 0;
    int16_t offsetRule = 0;
    int32_t stringMode = 0; // 2: strings cross in UTF-8
    int32_t dialogDevModeAsDefault = 0;
    int32_t qrModuleAdjust = 0;
    int32_t microQrModuleAdjust = 0;
    int32_t userCharColor = 0; // colour of user-defined characters
    char formFolder[PATH_FIELD_SIZE] = {};
    char imageFolder[PATH_FIELD_SIZE] = {};
    char headerTexts[5][DOCUMENT_NAME_SIZE] = {}; // string settings 11-15
    char serviceText16[22] = {};
    char serviceText17[22] = {};
    char serviceText18[6] = {};
    char eudcFilePath[PATH_FIELD_SIZE] = {};
};
