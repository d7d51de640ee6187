// Steps of the job and page lifecycle that belong to subsystems not built
// yet. Each has the least body that lets the lifecycle run; the subsystem
// that owns a step removes it from here when it provides the real one.
#pragma once

#include <cstdint>

#include "draw/pattern_bitmaps.h"  // createPatternBitmaps, deletePatternBitmaps
#include "forms/form_sections.h"  // freeFormData, resetPageOffset, paper and margins
#include "platform/win_types.h"

// Device layer: the page bitmap and the effect resolution.
#include "draw/device_layer.h"

// Drawing state carried over pages.
#include "draw/dc_attributes.h"  // saveDcAttributes, restoreDcAttributes

// Forms and fields: freeFieldValues.
#include "forms/field_values.h"

// Page images.
#include "core/page_images.h"

// Metafile collections.
int32_t startCollection(int32_t handle, int32_t pageWidth, int32_t pageHeight, const char *name);
win::HDC beginCollectionPage(int32_t handle);
// Closes the page's metafile (the file stays) and appends it to the collection.
int32_t endCollectionPage(int32_t handle);
int32_t writeCollectionFile(int32_t handle);
void freeCollectionPages(int32_t handle);

// Command recordings.
int32_t recordSetFieldText(int32_t handle, const char *fieldName, const char *text);
int32_t recordSetFieldTextW(int32_t handle, const char16_t *fieldName, const char16_t *text);
int32_t startRecording(int32_t handle, int32_t pageWidth, int32_t pageHeight, const char *name);
int32_t recordStartDoc(int32_t handle, const char *documentName);
int32_t recordEndPage(int32_t handle);
int32_t recordEndDoc(int32_t handle);
int32_t recordAbortDoc(int32_t handle);
int32_t packRecording(int32_t handle);
int32_t freeRecording(int32_t handle);
void freeGlyphRecords(int32_t handle);

// Command recordings: a chart call (box in 0.01 mm, the five texts as the
// call converted them; a null text is recorded as empty).
int32_t recordDrawGraph(int32_t handle, int32_t type, int32_t x, int32_t y, int32_t width, int32_t height,
                        const char *values, const char *fonts, const char *options, const char *series,
                        const char *items);
