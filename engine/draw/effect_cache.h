// The effect cache: pictures of effects already worked out for an item,
// kept by the job and put on the page again in place of working them out
// anew. It is active only while the job's page-ended flag is set; an entry
// is found by its kind, the item's keys and the description of what was
// drawn (`content`), so a changed text or item never replays an old picture.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "draw/effect_pictures.h"

// Cache kinds.
constexpr int32_t EFFECT_CACHE_SHADOW = 2;
constexpr int32_t EFFECT_CACHE_FRAME = 3;
constexpr int32_t EFFECT_CACHE_BEVEL = 4;
constexpr int32_t EFFECT_CACHE_SOFT_SHADOW = 5;
constexpr int32_t EFFECT_CACHE_TEXT = 6;
// The cache holds at most this many entries and picture bytes; past them
// nothing more is kept.
constexpr size_t EFFECT_CACHE_MAX_ENTRIES = 256;
constexpr int64_t EFFECT_CACHE_MAX_BYTES = int64_t{1} << 28;

struct EffectCacheEntry {
    int32_t kind = 0; // 0: an empty entry
    int32_t key1 = 0, key2 = 0, key3 = 0;
    std::string content;
    EffectPicture colour, mask;
    // From the item's device position to the picture's box, and the box's
    // size in output dots.
    int32_t offsetX = 0, offsetY = 0, width = 0, height = 0;
};

struct EffectCache {
    std::vector<EffectCacheEntry> entries;
    int64_t bytes = 0;
};

bool effectCacheActive(int32_t handle);
// Keeps the pictures (moved in) under the kind and keys while the cache is
// active, reusing an empty entry or the entry of the same kind and keys;
// otherwise, or when the cache is full, they are dropped.
void cacheEffectBitmap(int32_t handle, int32_t kind, int32_t key1, int32_t key2, int32_t key3,
                       std::string_view content, EffectPicture &&colour, EffectPicture &&mask, int32_t offsetX,
                       int32_t offsetY, int32_t width, int32_t height);
// 1 when an entry of the kind, keys and content exists and has been put
// on the page again at (x, y) plus its offset (inside its mask when it has
// one, else copied) and joined the raster box; 0 otherwise and always while
// the cache is not active.
int32_t replayEffectBitmap(int32_t handle, int32_t x, int32_t y, int32_t kind, int32_t key1, int32_t key2,
                           int32_t key3, std::string_view content);
// The entry of the kind and keys, or null.
EffectCacheEntry *findEffectCacheEntry(int32_t handle, int32_t kind, int32_t key1, int32_t key2, int32_t key3);
// Empties the job's cache.
void clearEffectCache(int32_t handle);
