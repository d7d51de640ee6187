/*
 * Gives access to the values set for GRID and BIG records, kept in arrays that run parallel to the
 * records. Lookups return pointers into those arrays, and the row readers bring either text form
 * to the code page. The release functions empty the slots but leave the arrays themselves to their
 * owner.
 */
#include "forms/item_values.h"

#include <cstdlib>
#include <cstring>

#include "core/form_layout.h"
#include "forms/field_chars.h"
#include "forms/form_fields.h"

using namespace form;

const GridValueSlot *gridValueSlot(const FormLayout &layout, int32_t index) {
    if (layout.values[KIND_GRID] == nullptr || index < 0 || index >= layout.counts[KIND_GRID]) return nullptr;
    return reinterpret_cast<const GridValueSlot *>(layout.values[KIND_GRID]) + index;
}

const BigValueSlot *bigValueSlot(const FormLayout &layout, int32_t index) {
    if (layout.values[KIND_BIG] == nullptr || index < 0 || index >= layout.counts[KIND_BIG]) return nullptr;
    return reinterpret_cast<const BigValueSlot *>(layout.values[KIND_BIG]) + index;
}

bool readGridRowText(const GridValueSlot &slot, int32_t row, std::string &text) {
    text.clear();
    if (row < 1 || row > GRID_VALUE_ROWS) return false;
    // A row set to an empty text has a non-null pointer and returns true; only null counts as not
    // set.
    if (const char *ansi = slot.rowText[row - 1]) {
        text = ansi;
        return true;
    }
    if (const char16_t *wide = slot.rowTextW[row - 1]) {
        text = wideToAnsi(wide);
        return true;
    }
    return false;
}

int readGridCellText(const GridValueSlot &slot, int32_t column, int32_t row, std::string &text) {
    std::string rowText;
    if (!readGridRowText(slot, row, rowText)) {
        text.clear();
        return -1;
    }
    // Columns count from 1 and fields from 0, so column 2 of "a\ab" is field 1, "b".
    text = textField(rowText, int64_t{column} - 1, GRID_CELL_SEPARATOR);
    return 1;
}

void releaseGridValueSlots(uint8_t *slots, int32_t count) {
    if (slots == nullptr) return;
    auto *s = reinterpret_cast<GridValueSlot *>(slots);
    for (int32_t i = 0; i < count; ++i)
        for (int r = 0; r < GRID_VALUE_ROWS; ++r) {
            std::free(s[i].rowText[r]);
            std::free(s[i].rowTextW[r]);
            // Clearing the pointers keeps a second release from freeing the same text twice, as
            // free accepts null.
            s[i].rowText[r] = nullptr;
            s[i].rowTextW[r] = nullptr;
        }
}

void releaseBigValueSlots(uint8_t *slots, int32_t count) {
    if (slots == nullptr) return;
    auto *s = reinterpret_cast<BigValueSlot *>(slots);
    for (int32_t i = 0; i < count; ++i) {
        std::free(s[i].value);
        s[i].value = nullptr;
        s[i].dataSize = 0;
    }
}
