// Overrides of item properties set for single fields for the page
// (kbSetFieldLong): the store in the job, its lookup for the drawers, the
// background they paint, and grid cell names ("name@R2C3").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/win_types.h"

// The properties kbSetFieldLong sets, with the values each takes.
enum FieldOverrideProperty : int32_t {
    OVERRIDE_SIZE = 1,           // 1 to 2000 (0.1 pt)
    OVERRIDE_BOLD = 2,           // 0, 1
    OVERRIDE_ITALIC = 3,         // 0, 1
    OVERRIDE_ALIGNMENT = 4,      // 0 to 3
    OVERRIDE_RULE1 = 5,          // ruled-line style 0 to 7
    OVERRIDE_RULE2 = 6,          // 0 to 7
    OVERRIDE_TEXT_COLOUR = 7,    // any 0x00BBGGRR
    OVERRIDE_BACKGROUND = 8,     // any: the box is filled before the text
    OVERRIDE_RULE_OFFSET = 9,    // -50 to 50
    OVERRIDE_OUTLINE_COLOUR = 10 // any
};
constexpr int32_t FIELD_OVERRIDE_NAME_MAX = 40;

// True when `value` is one that `property` takes (false for other properties).
bool overrideValueAllowed(int32_t property, int32_t value);

// Drops every override of the job; always 0.
int32_t clearFieldOverrides(int32_t handle);
// Appends an override: 0, or -1 when the list cannot grow (the list is then
// dropped).
int32_t addFieldOverride(int32_t handle, int32_t property, int32_t value, int32_t kind, int32_t column,
                         int32_t row, int32_t index);
// The first override of `property` set for the item (for a grid: for the
// cell's column and row, or for all of either): 0 and the value in `out`,
// -1 when none applies.
int32_t findFieldOverride(int32_t handle, int32_t kind, int32_t property, int32_t index, int32_t column,
                          int32_t row, int32_t *out);
// Fills the box of a field (twips, section coordinates) with its property-8
// colour when one is set; always 0.
int32_t drawOverrideBackground(int32_t handle, win::HDC dc, int32_t kind, int32_t index, int32_t column,
                               int32_t row, int32_t x, int32_t y, int32_t width, int32_t height);

// Splits a grid cell name: `baseName` the text before the first '@' (a byte
// after a lead byte is never one), `row` and `column` the numbers after R
// and C (0: all). 0, or -1 for a malformed suffix.
int32_t parseGridCellName(std::string_view name, std::string &baseName, int32_t &row, int32_t &column);
