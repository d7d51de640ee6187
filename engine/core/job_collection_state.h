// The job's metafile collection: the pages recorded so far and what the
// collection file's head will carry.
#pragma once

#include <cstdint>
#include <vector>

#include "core/collection_format.h"
#include "platform/win_types.h"

struct JobCollectionState {
    int32_t collectionPageWidth = 0; // 0.01 mm
    int32_t collectionPageHeight = 0;
    int64_t collectionDataSize = 0; // bytes of page data so far
    int32_t collectionPageCount = 0;
    std::vector<CollectionPageEntry> collectionPages;
    // The page data so far, in a scratch file only this handle reaches; null
    // before the first page.
    win::HANDLE collectionData = nullptr;
    CollectionHeader collectionHeader; // the printer-settings text, set when the collection starts
    int32_t collectionPageLost = 0;    // a page of this document could not be added
};
