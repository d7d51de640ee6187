/*
 * Sizes item records and value slots by kind, finds a record inside the loaded section's arrays
 * and releases those arrays; a kind without values has slot size 0.
 */
#include "core/form_layout.h"

#include <cstdlib>
#include <cstring>

int itemRecordSize(int kind) {
    if (kind < 0 || kind >= form::FORM_KIND_COUNT) return 0;
    return form::ITEM_RECORD_SIZES[kind];
}

int valueSlotSize(int kind) {
    switch (kind) {
    case form::KIND_DATA:
    case form::KIND_DATA2: return form::VALUE_SLOT_DATA;
    case form::KIND_GRID: return form::VALUE_SLOT_GRID;
    case form::KIND_BIG: return form::VALUE_SLOT_BIG;
    default: return 0;
    }
}

const uint8_t *layoutRecord(const FormLayout &layout, int kind, int64_t index) {
    if (kind < 0 || kind >= form::FORM_KIND_COUNT) return nullptr;
    if (layout.items[kind] == nullptr || index < 0 || index >= layout.counts[kind]) return nullptr;
    return layout.items[kind] + index * itemRecordSize(kind);
}

void freeLayoutArrays(FormLayout &layout) {
    for (int k = 0; k < form::FORM_KIND_COUNT; ++k) {
        std::free(layout.items[k]);
        std::free(layout.values[k]);
    }
    // Clearing the pointers makes a second call free only nulls; memory the value slots own must
    // be released before this.
    std::memset(&layout, 0, sizeof layout);
}
