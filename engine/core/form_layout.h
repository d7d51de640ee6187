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

constexpr int FIELD_PIECE_SIZE = 32;

// One per DATA or DATA2 record. A system-code-page value of n bytes lies in
// the pieces of ceil(n / 32) slots from the field's first slot, `length` in
// the first slot only; a UTF-16 value lies whole in the first slot's textW
// (owned), with length its units and the first piece byte 0.
struct DataValueSlot {
    int16_t length;
    char piece[FIELD_PIECE_SIZE];
    char16_t *textW;
};
static_assert(sizeof(DataValueSlot) == form::VALUE_SLOT_DATA, "value slot layout");
