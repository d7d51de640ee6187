// Values of the data fields of the loaded section: the value slots, setting
// a field by name through its mask (kbSetFieldText, kbSetFieldTextW) and the
// end of a page's values.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/form_format.h"
#include "core/form_layout.h"

constexpr int32_t FIELD_ERR_MEMORY = -4;
constexpr int32_t FIELD_ERR_NO_FIELD = -70;
constexpr int32_t FIELD_ERR_MASK = -71;
constexpr int32_t FIELD_ERR_DOES_NOT_FIT = -72;

constexpr int FIELD_NAME_MAX = 30;     // bytes (units for the UTF-16 setter)
constexpr int FIELD_VALUE_MAX = 32767; // the length word is 16 bits

struct FormLayout;
struct JobContext;

// The value slots of kind 8 or 20 of a layout (null when it has none).
DataValueSlot *dataValueSlots(FormLayout &layout, int kind);

// The index of the first TAB within the first 32 bytes of `text`; 0 when a
// NUL comes first or there is none.
int findFieldNameEnd(const uint8_t *text);

// The first DATA (form version below 701) or DATA2 record in use whose name
// is `name`; -1 when none. `kind` receives the kind searched.
int32_t findDataField(const JobContext &job, std::string_view name, int &kind);

// The system-code-page value gathered from a field's slots (at most
// `available` slots), without CR and LF in line modes 2 and above.
std::string getDataValueText(int lineMode, const DataValueSlot *slot, int32_t available);

// Format `value` through the mask of record `item` and store it from slot
// `slot` (the field's first). Results as kbSetFieldText after the lookup.
int32_t setDataValue(int32_t handle, int32_t item, int32_t slot, const char *value);
int32_t setData2Value(int32_t handle, int32_t item, int32_t slot, const char *value);
int32_t setDataValueW(int32_t handle, int32_t item, int32_t slot, const char16_t *value);
int32_t setData2ValueW(int32_t handle, int32_t item, int32_t slot, const char16_t *value);

// A number picture's output right-aligned with spaces to the mask's width.
std::string rightAligned(std::string text, size_t width);
// formatNumberMask's result as a field setter returns it: -72 for a value
// that does not fit, -71 for a malformed picture, else 0.
int numberMaskCode(int formatResult);

// Ends the page's values of the loaded section (overrides too); always 0.
int32_t freeFieldValues(int32_t handle);
// Frees what the `count` value slots of `kind` point to.
void releaseValueSlotTexts(int32_t kind, uint8_t *slots, int32_t count);
