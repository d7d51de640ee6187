// Metafile collections: a job's pages as enhanced metafiles in one file.
// kbCreate refuses the collection kind, so no job ever starts one: each step
// below keeps and writes nothing and reports success (0), and no page DC is
// made (null).
#pragma once

#include <cstdint>

#include "platform/win_types.h"

int32_t startCollection(int32_t handle, int32_t pageWidth, int32_t pageHeight, const char *name);
win::HDC beginCollectionPage(int32_t handle);
// Closes the page's metafile (the file stays) and appends it to the collection.
int32_t endCollectionPage(int32_t handle);
int32_t writeCollectionFile(int32_t handle);
void freeCollectionPages(int32_t handle);
