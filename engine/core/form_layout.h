// The loaded section of a form: record counts, SectionInfo, the item arrays
// as read from the file and the value arrays of the kinds that have values.
#pragma once

#include <cstdint>

#include "core/form_format.h"

struct FormLayout {
    int32_t counts[form::FORM_KIND_COUNT];
    uint8_t sectionInfo[form::SECTION_INFO_SIZE];
    uint8_t *items[form::FORM_KIND_COUNT];  // count x itemRecordSize(kind) bytes, owned
    uint8_t *values[form::FORM_KIND_COUNT]; // kinds 8, 9, 10, 20: count x valueSlotSize(kind)
};

int itemRecordSize(int kind);
int valueSlotSize(int kind);

// Record `index` of `kind`, or null when the kind has no such record.
const uint8_t *layoutRecord(const FormLayout &layout, int kind, int64_t index);

// Frees the item and value arrays (not what value slots point to) and
// zero-fills the layout.
void freeLayoutArrays(FormLayout &layout);

inline int32_t sectionInfoValue(const FormLayout &layout, int offset) {
    return form::readI32(layout.sectionInfo, offset);
}
