// Setting the rows of GRID items: kbSetFieldGrid and kbSetFieldGridW (see
// the public header) and the row formatter behind them.
#pragma once

#include <cstdint>
#include <string>

// A formatted cell is at most this many bytes (date pictures that would be
// longer give -72 and an empty cell).
constexpr size_t GRID_CELL_OUTPUT_MAX = 271;

// Formats `text` (cells separated by the job's field separator) through the
// column masks of GRID record `item` and stores it as row `row` (1 to 100,
// at most the grid's row count) of value slot `slot`, replacing the row's
// text of the other form. 0, or the last cell's -71 / -72 with the row
// stored; -2 for a row outside the grid, -4 without memory, -70 when the
// record has no slot.
int32_t setGridRow(int32_t handle, int32_t item, int32_t slot, int32_t row, const char *text);
int32_t setGridRowW(int32_t handle, int32_t item, int32_t slot, int32_t row, const char16_t *text);

// Cell i (from 0) of a row text split at `separator` (double-byte aware for
// the code page); empty when the row has fewer cells.
std::string cellOfText(const std::string &text, int64_t i, char separator);
std::u16string cellOfText(const std::u16string &text, int64_t i, char16_t separator);
