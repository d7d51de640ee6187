// The texts of DATA and DATA2 items as the field setters read them: the
// whole item text gathered from its records, and its mask (the second
// TAB-separated field).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/form_layout.h"

constexpr int DATA_LINE_MODE = 36;     // u8; 2 to 4 drop CR and LF from texts
constexpr int DATA2_BUTTON_STYLE = 35; // u8; 11 and above: a selection button
constexpr int SELECTION_BUTTON_STYLE = 11;

// Records the item's text spans (at least 1), limited to the records the
// kind's array holds from `index` on; 0 when there is no such record.
int32_t itemTextRecords(const FormLayout &layout, int kind, int32_t index);

// The item's text (its stored length, cut to the records that exist),
// without CR and LF in line modes 2 to 4.
std::string readDataItemText(const FormLayout &layout, int kind, int32_t index);

// The mask of a DATA (kind 8) or DATA2 (kind 20) item: 1, or 0 when the text
// has no TAB (the whole text is then given).
int getDataItemMask(const FormLayout &layout, int32_t index, std::string &mask);
int getData2ItemMask(const FormLayout &layout, int32_t index, std::string &mask);

enum class MaskKind { Ignore, Date, Other };
// '!' first: the value is ignored; no LF, CR, '!', '#', '&', ',', '.', '0'
// or '@' (double-byte characters skipped whole), or empty: a date picture;
// anything else goes to the fill masks and the number picture.
MaskKind maskKind(std::string_view mask);
