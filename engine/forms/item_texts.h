// The stored texts of the items that carry a field name: the item text of
// DATA and DATA2, the GridSpec of GRID and the parameter text of BIG items,
// each gathered from the chunks of the item's record and the records that
// follow it, and the field name the text begins with.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/form_layout.h"

// DATA, GRID, BIG and DATA2 (kinds 8, 9, 10, 20) carry a named text.
bool isNamedKind(int kind);

// In use (1) and a stored text length above 0.
bool hasItemText(const uint8_t *record, int kind);

// The item's stored text bytes as they are (no line-break handling), cut
// to the records the kind's array holds from `index` on.
std::string readItemText(const FormLayout &layout, int kind, int32_t index);
inline std::string readGridSpec(const FormLayout &layout, int32_t index) {
    return readItemText(layout, form::KIND_GRID, index);
}
inline std::string bigParameterText(const FormLayout &layout, int32_t index) {
    return readItemText(layout, form::KIND_BIG, index);
}

// The name before the first TAB of the first chunk when that TAB lies
// within its first 32 bytes; empty when the record has no usable name.
std::string_view storedFieldName(const uint8_t *record, int kind);

// The first record of `kind` with a text whose stored name is `name`
// (byte for byte); -1 when none.
int32_t findNamedItem(const FormLayout &layout, int kind, std::string_view name);
