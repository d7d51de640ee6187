// Command recordings: the calls of a recording job (kinds 5 and 7) as one
// byte stream, with the form files, images and image data they use, so the
// finished recording stands alone. Every step returns 0, or -111 when its
// record or an embedding it needs cannot be written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct JobContext;

// The recording's life.
int32_t startRecording(int32_t handle, int32_t pageWidth, int32_t pageHeight, const char *name);
int32_t recordStartDoc(int32_t handle, const char *documentName);
int32_t recordEndPage(int32_t handle);
int32_t recordEndDoc(int32_t handle);
int32_t recordAbortDoc(int32_t handle);
int32_t freeRecording(int32_t handle);
// Ends the recording and packs it: a kept recording becomes the job's packed
// bytes (0); any other is left in `packed` for the print service
// (RECORDING_FOR_PRINT_SERVICE). -111 when a record or the packing fails.
constexpr int32_t RECORDING_FOR_PRINT_SERVICE = 1;
int32_t packFinishedRecording(JobContext &job, std::vector<uint8_t> &packed);

// At every page opening: the page size of the form, and the form again when
// it was selected while the document was started.
int32_t beginRecordingPage(int32_t handle);
// The kept packed recording: its size, or -111 when there is none.
int32_t keptRecordingSize(int32_t handle);
int32_t copyKeptRecording(int32_t handle, uint8_t *buffer);

// Embedding into the recording; the index (from 1) or -1.
int16_t embedFormFile(int32_t handle, const char *fileName);
int16_t embedImageFile(int32_t handle, const char *fileName);
int16_t embedImageData(int32_t handle, const char *name, int32_t size, const uint8_t *bytes);
// A glyph picture under its name: an image of that name already embedded
// gives its index, else the bytes are embedded as image data.
int16_t embedGlyphImage(int32_t handle, const char *name, int32_t size, const uint8_t *bytes);
// Image data under the recording's next generated name "@$n".
int16_t embedNumberedImageData(int32_t handle, int32_t size, const uint8_t *bytes);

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
int32_t recordSetLong(int32_t handle, int32_t key, int32_t value);
// Settings naming an existing printer-settings file embed it; any other text
// is recorded, and its first four fields become the page entries' printer
// values.
int32_t recordSetDevMode(int32_t handle, int32_t mode, const char *printerName, const char *settings);
int32_t recordSetString(int32_t handle, int32_t key, const char *text);
int32_t recordSetStringW(int32_t handle, int32_t key, const char16_t *text);
int32_t recordSetFont(int32_t handle, const char *face, int32_t size, int32_t italic, int32_t bold,
                      int32_t width, int32_t angle);
// kbDrawText and kbDrawTextW: the box (0.01 mm), then charPitch, linePitch,
// align, direction, lineMode, kinsoku and wordWrap as the call gave them.
struct RecordedTextBox {
    int32_t x1, y1, x2, y2;
    int32_t settings[7];
};
int32_t recordDrawText(int32_t handle, const RecordedTextBox &box, const char *text);
int32_t recordDrawTextW(int32_t handle, const RecordedTextBox &box, const char16_t *text);
int32_t recordSetFieldImage(int32_t handle, const char *fieldName, const char *fileName);
int32_t recordDrawImage(int32_t handle, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t imageDpi,
                        int32_t mode, const char *fileName);
int32_t recordSetFieldImageData(int32_t handle, const char *fieldName, int32_t size, const uint8_t *bytes);
int32_t recordDrawImageData(int32_t handle, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t imageDpi,
                            int32_t mode, int32_t size, const uint8_t *bytes);
// A kbDrawBarcode call as a recording record (lengths in 0.01 mm).
int32_t recordDrawBarcode(int32_t handle, int32_t x, int32_t y, int32_t height, const char *paramText,
                          int32_t gap, int32_t type, int32_t checkFlag, int32_t direction, const char *data);

// A chart call (box in 0.01 mm, the five texts as the call converted them;
// a null text is recorded as empty).
int32_t recordDrawGraph(int32_t handle, int32_t type, int32_t x, int32_t y, int32_t width, int32_t height,
                        const char *values, const char *fonts, const char *options, const char *series,
                        const char *items);

// The field setters of grids, barcodes, charts and overrides, each with the
// arguments of its export (texts as converted to the system code page, or
// UTF-16).
int32_t recordSetFieldGrid(int32_t handle, const char *fieldName, int32_t row, const char *text);
int32_t recordSetFieldGridW(int32_t handle, const char16_t *fieldName, int32_t row, const char16_t *text);
int32_t recordSetFieldBarcode(int32_t handle, const char *fieldName, const char *data);
int32_t recordSetFieldGraph(int32_t handle, const char *fieldName, const char *text);
int32_t recordSetFieldLong(int32_t handle, const char *fieldName, int32_t property, int32_t value);

// The free-drawing shapes, with the arguments as the exports checked and
// ordered them (0.01 mm); the box keeps the low 16 bits of the radius.
int32_t recordDrawLine(int32_t handle, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
int32_t recordDrawBox(int32_t handle, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t cornerRadius,
                      int32_t cornerBits);
int32_t recordDrawEllipse(int32_t handle, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
int32_t recordDrawArc(int32_t handle, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t startX,
                      int32_t startY, int32_t endX, int32_t endY, int32_t type);
int32_t recordDrawPolygon(int32_t handle, int32_t closed, int32_t straight, const char *points);

// The glyph pictures of user-defined characters a recording embeds.
void freeGlyphRecords(int32_t handle);
