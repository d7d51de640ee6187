/*
 * Chooses between eager and deferred page bitmaps: a value forced at run time wins, otherwise the
 * environment's answer is used, worked out on the first call that needs it and kept from then on.
 */
#include "draw/page_bitmap_mode.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int MODE_UNSET = -1;
std::atomic<int> forcedMode{MODE_UNSET};

bool eagerFromEnvironment() {
    static const bool eager = [] {
        const char *v = std::getenv("KBRAPI101_EAGER_PAGE_BITMAP");
        return v && v[0] && std::strcmp(v, "0") != 0;
    }();
    return eager;
}

} // namespace

bool eagerPageBitmap() {
    const int forced = forcedMode.load(std::memory_order_relaxed);
    return forced == MODE_UNSET ? eagerFromEnvironment() : forced != 0;
}

void setEagerPageBitmap(bool eager) { forcedMode.store(eager ? 1 : 0, std::memory_order_relaxed); }

void resetPageBitmapMode() { forcedMode.store(MODE_UNSET, std::memory_order_relaxed); }
