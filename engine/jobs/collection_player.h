// Playing metafile collections onto a printer job: kbPrintCMF opens the job,
// plays every page of every listed file into one document and closes it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win_types.h"

// Plays one collection file onto the printer job: the file that finds no
// document started starts it (printer, settings of the file, document name),
// later files reset the printer to their settings. Each page is scaled by
// zoom (percent) and shifted by x and y (0.01 mm). 0, -42 (file not opened),
// -43 (short or damaged), -116 (not a collection or no page), -4, -35 (a
// page not ended), -2 (a placement beyond the device's coordinates), or the
// failure of the printer, its settings or the document start.
int32_t playCollectionFile(int32_t job, const char *printer, const char *documentName, const char *fileName,
                           int32_t zoom, int32_t x, int32_t y);
// Where a page of pageWidth x pageHeight (0.01 mm) lands on a device of
// `dpi` dots an inch at zoom percent, shifted by x and y (0.01 mm); false
// when that lies beyond the device's coordinates.
bool collectionPlacement(int32_t dpi, int32_t pageWidth, int32_t pageHeight, int32_t zoom, int32_t x, int32_t y,
                         win::RECT *out);
// kbPrintCMF's work on a job it opened: the list played `copies` times;
// failedIndex (may be null) gets the 1-based position of a failing file.
// The result of the last file played, 0 when none was.
int32_t playCollectionList(int32_t job, int32_t zoom, int32_t x, int32_t y, int32_t copies, const char *printer,
                           const char *documentName, const char *fileList, int32_t *failedIndex);
// The item of `text` (length bytes) at *position up to the separator or the
// end, copied into item (itemSize bytes, cut to fit and always terminated);
// *position moves past the separator. The item's whole length.
int32_t nextListItem(int32_t *position, int32_t length, const char *text, char *item, size_t itemSize,
                     char separator);
