// A grid's GridSpec read once into its fields, with the column and row
// counts held to what the text and the drawers can carry.
#pragma once

#include <cstdint>
#include <string>

#include "core/form_layout.h"
#include "forms/form_fields.h"

// Rows a grid is drawn with at most: far beyond any designed form (only 100
// rows take values), and it keeps a damaged count from drawing lines without end.
constexpr int64_t GRID_MAX_ROWS = 10000;

struct GridSpec {
    TextFields fields;
    // The stored column count, held to the columns whose mask field the text
    // holds (0 when the count is below 1).
    int64_t columns = 0;
    // The stored row count (0 when below 1), and the same held to GRID_MAX_ROWS.
    int64_t rows = 0;
    int64_t drawnRows = 0;

    const std::string &at(int64_t n) const { return fields.at(n); }
    int32_t number(int64_t n) const { return fields.number(n); }
    bool has(int64_t n) const { return n >= 0 && n < fields.count(); }
    // Column i's mask, cut to GRID_MASK_MAX bytes (a double-byte character is not split).
    std::string mask(int64_t i) const;
};

// The GridSpec of GRID record `index` (empty when there is none).
GridSpec readGridSpecFields(const FormLayout &layout, int32_t index);
