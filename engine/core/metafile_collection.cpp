/*
 * No step reads its arguments or keeps state, so a dead handle succeeds too.
 */
#include "core/metafile_collection.h"

int32_t startCollection(int32_t, int32_t, int32_t, const char *) { return 0; }
win::HDC beginCollectionPage(int32_t) { return nullptr; }
int32_t endCollectionPage(int32_t) { return 0; }
int32_t writeCollectionFile(int32_t) { return 0; }
void freeCollectionPages(int32_t) {}
