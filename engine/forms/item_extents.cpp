#include "forms/item_extents.h"

#include <algorithm>
#include <cstdint>

using namespace form;

namespace {

struct Extent {
    int kind;
    int offset;    // of the length or count in the item's first record
    bool wide;     // i32, else i16
    int perRecord; // bytes or entries each record carries
};

constexpr Extent EXTENTS[] = {
    {KIND_TEXT, TEXT_LENGTH, false, TEXT_CHUNK_SIZE},
    {KIND_DATA, TEXT_LENGTH, false, TEXT_CHUNK_SIZE},
    {KIND_TEXT2, TEXT_LENGTH, false, TEXT_CHUNK_SIZE},
    {KIND_DATA2, TEXT_LENGTH, false, TEXT_CHUNK_SIZE},
    {KIND_GRID, GRID_SPEC_LENGTH, false, GRID_SPEC_CHUNK_SIZE},
    {KIND_BIG, BIG_PARAM_LENGTH, false, BIG_PARAM_CHUNK_SIZE},
    {KIND_POLYGON, POLYGON_POINT_COUNT, true, POLYGON_POINTS_PER_RECORD},
    {KIND_POLYGON2, POLYGON_POINT_COUNT, true, POLYGON_POINTS_PER_RECORD},
    {KIND_GROUP, GROUP_MEMBER_COUNT, true, GROUP_MEMBERS_PER_RECORD},
};

void clampKind(FormLayout &layout, const Extent &e) {
    uint8_t *records = layout.items[e.kind];
    const int32_t count = layout.counts[e.kind];
    if (records == nullptr || count < 1) return;
    const int size = itemRecordSize(e.kind);
    const int64_t limit = e.wide ? INT32_MAX : INT16_MAX;
    // Continuation records hold other bytes at the length's offset; they are
    // held the same way, which leaves their pieces and points untouched.
    for (int32_t i = 0; i < count; ++i) {
        uint8_t *record = records + static_cast<int64_t>(i) * size;
        const int64_t held = std::min<int64_t>(int64_t{count - i} * e.perRecord, limit);
        const int64_t stored = e.wide ? readI32(record, e.offset) : readI16(record, e.offset);
        if (stored <= held) continue;
        if (e.wide) writeI32(record, e.offset, static_cast<int32_t>(held));
        else writeI16(record, e.offset, static_cast<int32_t>(held));
    }
}

} // namespace

void clampItemExtents(FormLayout &layout) {
    for (const Extent &e : EXTENTS) clampKind(layout, e);
}
