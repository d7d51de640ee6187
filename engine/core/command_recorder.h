// Command recordings: a job's calls packed into one byte stream, with the
// forms, images and glyph pictures they use. kbCreate refuses the recording
// kinds, so no job ever records: each step below keeps nothing and reports
// success (0).
#pragma once

#include <cstdint>

// The recording's life.
int32_t startRecording(int32_t handle, int32_t pageWidth, int32_t pageHeight, const char *name);
int32_t recordStartDoc(int32_t handle, const char *documentName);
int32_t recordEndPage(int32_t handle);
int32_t recordEndDoc(int32_t handle);
int32_t recordAbortDoc(int32_t handle);
int32_t packRecording(int32_t handle);
int32_t freeRecording(int32_t handle);

// Recorded calls, each with the arguments of its export.
int32_t recordSetFieldText(int32_t handle, const char *fieldName, const char *text);
int32_t recordSetFieldTextW(int32_t handle, const char16_t *fieldName, const char16_t *text);
int32_t recordSelectForm(int32_t handle, const char *fileName, int32_t sectionNumber, const char *sectionName,
                         int32_t zoom, int32_t offsetX, int32_t offsetY);
int32_t recordSetForm(int32_t handle, const char *fileName, int32_t sectionNumber, const char *sectionName,
                      int32_t zoom, int32_t offsetX, int32_t offsetY);
int32_t recordSelectSection(int32_t handle, const char *sectionName);
int32_t recordDrawSection(int32_t handle, int32_t mode);
int32_t recordDrawForm(int32_t handle, int32_t mode);
// A kbDrawBarcode call as a recording record (lengths in 0.01 mm).
int32_t recordDrawBarcode(int32_t handle, int32_t x, int32_t y, int32_t height, const char *paramText,
                          int32_t gap, int32_t type, int32_t checkFlag, int32_t direction, const char *data);

// A chart call (box in 0.01 mm, the five texts as the call converted them;
// a null text is recorded as empty).
int32_t recordDrawGraph(int32_t handle, int32_t type, int32_t x, int32_t y, int32_t width, int32_t height,
                        const char *values, const char *fonts, const char *options, const char *series,
                        const char *items);

// The field setters of grids, barcodes, images, charts and overrides, each
// with the arguments of its export (texts as converted to the system code
// page, or UTF-16).
int32_t recordSetFieldGrid(int32_t handle, const char *fieldName, int32_t row, const char *text);
int32_t recordSetFieldGridW(int32_t handle, const char16_t *fieldName, int32_t row, const char16_t *text);
int32_t recordSetFieldBarcode(int32_t handle, const char *fieldName, const char *data);
// The file is embedded in the recording with the call.
int32_t recordSetFieldImage(int32_t handle, const char *fieldName, const char *fileName);
int32_t recordSetFieldImageData(int32_t handle, const char *fieldName, int32_t size, const void *data);
int32_t recordSetFieldGraph(int32_t handle, const char *fieldName, const char *text);
int32_t recordSetFieldLong(int32_t handle, const char *fieldName, int32_t property, int32_t value);
// Images of a form's items carried in the recording: a file by its name,
// bytes under a name of their own.
int32_t embedImageFile(int32_t handle, const char *fileName);
int32_t embedImageData(int32_t handle, const char *name, int32_t size, const void *data);
// The user-defined characters of a text drawn from a recording (grid cells).
int32_t embedUserCharsA(int32_t handle, const char *text);
int32_t embedUserCharsW(int32_t handle, const char16_t *text);

// The glyph pictures of user-defined characters a recording embeds.
void freeGlyphRecords(int32_t handle);
