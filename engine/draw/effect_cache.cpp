/*
 * Keeps finished effect pictures with the job so that the same effect can be put on the page again
 * without being computed. cacheEffectBitmap stores a picture under a kind and three keys together
 * with its content string, and replayEffectBitmap draws it when all of these match. Both work only
 * while effectCacheActive holds. The cache is created by the first store and dropped by
 * clearEffectCache.
 */
#include "draw/effect_cache.h"

#include <utility>

#include "core/job_context.h"
#include "core/job_table.h"
#include "draw/device_layer.h"

namespace {

// Returns null for a dead job, and also when no cache exists and make is false, so lookups never
// create one.
EffectCache *cacheOf(int32_t handle, bool make) {
    JobContext *job = liveJob(handle);
    if (!job) return nullptr;
    if (!job->effectCache && make) job->effectCache = std::make_shared<EffectCache>();
    return job->effectCache.get();
}

// Used both when adding and when removing an entry; the running total in cache->bytes stays right
// only if the pictures are not changed in between.
int64_t bytesOf(const EffectCacheEntry &e) {
    return int64_t{e.colour.height()} * static_cast<int64_t>(e.colour.stride()) +
           int64_t{e.mask.height()} * static_cast<int64_t>(e.mask.stride());
}

EffectCacheEntry *find(EffectCache &cache, int32_t kind, int32_t key1, int32_t key2, int32_t key3) {
    for (EffectCacheEntry &e : cache.entries)
        if (e.kind == kind && e.key1 == key1 && e.key2 == key2 && e.key3 == key3) return &e;
    return nullptr;
}

} // namespace

bool effectCacheActive(int32_t handle) {
    const JobContext *job = liveJob(handle);
    return job && job->pageEnded != 0;
}

void cacheEffectBitmap(int32_t handle, int32_t kind, int32_t key1, int32_t key2, int32_t key3,
                       std::string_view content, EffectPicture &&colour, EffectPicture &&mask, int32_t offsetX,
                       int32_t offsetY, int32_t width, int32_t height) {
    // Kind 0 marks a free slot, so an entry stored under it would be taken for empty.
    if (!effectCacheActive(handle) || kind <= 0) return;
    EffectCache *cache = cacheOf(handle, true);
    if (!cache) return;
    EffectCacheEntry *slot = find(*cache, kind, key1, key2, key3);
    if (!slot)
        for (EffectCacheEntry &e : cache->entries)
            if (e.kind == 0) {
                slot = &e;
                break;
            }
    if (slot) {
        // The replaced entry is given up before the limits are tested, so its bytes do not count
        // against its successor. If the new one is then refused, the old one is gone too.
        cache->bytes -= bytesOf(*slot);
        *slot = EffectCacheEntry{};
    }
    EffectCacheEntry entry;
    entry.kind = kind;
    entry.key1 = key1;
    entry.key2 = key2;
    entry.key3 = key3;
    entry.content.assign(content);
    entry.colour = std::move(colour);
    entry.mask = std::move(mask);
    entry.offsetX = offsetX;
    entry.offsetY = offsetY;
    entry.width = width;
    entry.height = height;
    const int64_t bytes = bytesOf(entry);
    // Nothing is evicted to make room: the new pictures, already moved out of the caller's hands,
    // are simply dropped.
    if (cache->bytes + bytes > EFFECT_CACHE_MAX_BYTES) return;
    if (!slot && cache->entries.size() >= EFFECT_CACHE_MAX_ENTRIES) return;
    cache->bytes += bytes;
    if (slot) *slot = std::move(entry);
    else cache->entries.push_back(std::move(entry));
}

// Returns 1 when the picture was drawn and 0 when the caller has to draw the effect itself.
int32_t replayEffectBitmap(int32_t handle, int32_t x, int32_t y, int32_t kind, int32_t key1, int32_t key2,
                           int32_t key3, std::string_view content) {
    if (!effectCacheActive(handle)) return 0;
    EffectCache *cache = cacheOf(handle, false);
    if (!cache) return 0;
    const EffectCacheEntry *e = find(*cache, kind, key1, key2, key3);
    // Equal keys are not enough: an entry with other content is a miss, and the next store under
    // these keys replaces it.
    if (!e || e->content != content || e->colour.empty() || e->width <= 0 || e->height <= 0) return 0;
    // Added in 64 bits, so an offset that leaves the 32-bit range is refused instead of wrapping.
    const int64_t left = int64_t{x} + e->offsetX, top = int64_t{y} + e->offsetY;
    if (left < INT32_MIN || left > INT32_MAX || top < INT32_MIN || top > INT32_MAX) return 0;
    win::POINT corners[3];
    boxCorners(static_cast<int32_t>(left), static_cast<int32_t>(top), e->width, e->height, corners);
    const win::HDC dc = currentDrawDc(handle);
    if (!e->mask.empty()) {
        if (!compositeEffectImage(handle, dc, corners, e->colour, e->mask, e->width, e->height)) return 0;
    } else {
        win::SetStretchBltMode(dc, win::HALFTONE);
        win::StretchDIBits(dc, corners[0].x, corners[0].y, e->width, e->height, 0, 0, e->colour.width(),
                           e->colour.height(), e->colour.bits(), e->colour.info(), win::DIB_RGB_COLORS,
                           win::SRCCOPY);
    }
    growRasterBox(handle, corners[0].x, corners[0].y, e->width, e->height, 0);
    return 1;
}

// The pointer refers into the cache: a later store may overwrite the entry and clearEffectCache
// may free it, so it should not be kept across either.
EffectCacheEntry *findEffectCacheEntry(int32_t handle, int32_t kind, int32_t key1, int32_t key2, int32_t key3) {
    EffectCache *cache = cacheOf(handle, false);
    return cache ? find(*cache, kind, key1, key2, key3) : nullptr;
}

void clearEffectCache(int32_t handle) {
    if (JobContext *job = liveJob(handle)) job->effectCache.reset();
}
