// Loading form sections into a job: kbSetForm, the stacked sections of
// version-901 forms (kbSetSection, kbDrawSection) and the steps behind them.
#pragma once

#include <cstdint>

#include "forms/form_loader.h"

// Reads one section body into layout slot `slot` (always 0) at `fileOffset`
// (negative: the current position). 0, -2, -4, -43.
int32_t readSectionBody(int32_t handle, int32_t slot, int64_t fileOffset, FormReader &file, int32_t offsetX,
                        int32_t offsetY);
// Height in 0.1 mm of the named section of a version-901 form file, or -2,
// -4, -21, -42, -43.
int32_t findFormSection(int32_t handle, const char *fileName, const char *sectionName);
// Page images: the page in progress becomes a fresh page of the form's paper.
int32_t beginFormImagePage(int32_t handle);
// Releases the loaded form; the finished document bytes stay for kbGetDocument.
int32_t freeFormData(int32_t handle);
void freeLayoutItems(int32_t handle);
// Releases the value arrays of slot 0 with what their slots point to.
void releaseValueArrays(int32_t handle);

// A FormReader over an open file of the platform.
FormReader fileFormReader(void *file);
