// The value slots of GRID and BIG records and their readers: every part of
// the engine that reads a grid row or a BIG value goes through here.
#pragma once

#include <cstdint>
#include <string>

#include "core/form_format.h"

struct FormLayout;

constexpr int GRID_VALUE_ROWS = 100;
constexpr char GRID_CELL_SEPARATOR = '\a'; // BEL between the cells of a row

// One per GRID record: row k (from 1) at index k - 1, as a heap text in the
// system code page or in UTF-16 (malloc'd, NUL-terminated); null: not set.
struct GridValueSlot {
    char *rowText[GRID_VALUE_ROWS];
    char16_t *rowTextW[GRID_VALUE_ROWS];
};
static_assert(sizeof(GridValueSlot) == form::VALUE_SLOT_GRID, "grid value slot layout");

// One per BIG record: a malloc'd copy of the value (barcode data, image file
// name or chart text, NUL-terminated; or image bytes, dataSize of them).
struct BigValueSlot {
    int32_t dataSize;
    void *value;
};
static_assert(sizeof(BigValueSlot) == form::VALUE_SLOT_BIG, "BIG value slot layout");

// The value slot of GRID record `index`; null when the section has none.
const GridValueSlot *gridValueSlot(const FormLayout &layout, int32_t index);
const BigValueSlot *bigValueSlot(const FormLayout &layout, int32_t index);

// The text of row `row` (from 1) in the system code page: its own text, else
// its UTF-16 text converted. False when the row has neither.
bool readGridRowText(const GridValueSlot &slot, int32_t row, std::string &text);

// Cell `column` (from 1) of row `row`: 1 and the cell's text (empty when the
// row has fewer cells), -1 when the row has no text.
int readGridCellText(const GridValueSlot &slot, int32_t column, int32_t row, std::string &text);

// Frees what `count` slots of kind 9 or 10 point to and clears them.
void releaseGridValueSlots(uint8_t *slots, int32_t count);
void releaseBigValueSlots(uint8_t *slots, int32_t count);
