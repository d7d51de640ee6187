// Metafile collections: the pages of a collection job recorded as enhanced
// metafiles, each appended to the page data as it ends, and packed into one
// collection file (core/collection_format.h) when the document ends.
// kbPrintCMF plays such files (jobs/collection_player.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win_types.h"

// Sets a job of the collection kind up: the reference printer becomes its
// output, the output name is kept and the page data starts empty. 0; -2 for
// a page size of 0 or less, no name, or a name longer than 260 bytes less
// cmf::SUFFIX_LENGTH; -3.
int32_t startCollection(int32_t handle, int32_t pageWidth, int32_t pageHeight, const char *name);
// A document begins: a collection ended or given up before starts afresh.
void beginCollectionDocument(int32_t handle);
// The metafile DC of a new page, recorded in memory, or null (also when the
// output's folder takes no scratch file for the page data: it is gone).
win::HDC beginCollectionPage(int32_t handle);
// Closes the page's metafile, gives the output back to the reference
// printer and appends the page: 0, or -96 when the page could not be added
// (it is then left out of the table, whose offsets stay true).
int32_t endCollectionPage(int32_t handle);
// 1 when the closed page's metafile was appended to the page data (a
// scratch file only the job reaches, made as the first page begins), else 0.
int32_t appendCollectionPage(int32_t handle, win::HENHMETAFILE page);
// Writes the collection file, which takes its name only once whole: 1 when
// it was written, else 0 (the earlier file stays).
int32_t writeCollectionFile(int32_t handle);
// Gives up the collection of the document: an open page's metafile, the
// table and the page data.
void freeCollectionPages(int32_t handle);
// The printer-settings text the collection carries for its reference device:
// orientation, paper and resolution in the 13 comma-separated fields.
void collectionSettingsText(win::HDC reference, char *out, size_t size);
