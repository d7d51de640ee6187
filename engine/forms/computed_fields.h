// Formula fields: before a section is drawn, every DATA and DATA2 field whose
// item text carries a formula (its third TAB field) is computed from the
// values of other fields and grid cells, in calculation order, and its
// result stored as kbSetFieldText stores a value in the system code page.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

struct FormLayout;

constexpr int CALC_ORDER_MAX = 3000;      // 1 to 3000; any other order counts as 0
constexpr size_t FORMULA_VALUE_MAX = 299; // bytes of a value a formula takes in
constexpr int GRID_COORDINATE_MAX = 5;    // characters of a column or row in name[col:row]

// Evaluate the formulas of the loaded section's DATA (kind 8), respectively
// DATA2 (kind 20), records in calculation order; always 0.
int32_t computeDataFields(int32_t handle);
int32_t computeData2Fields(int32_t handle);

// Evaluate the formula of one record and store its result; a formula that
// cannot be evaluated leaves the field as it was.
void evalDataFormula(int32_t handle, int32_t index);
void evalData2Formula(int32_t handle, int32_t index);

// The value a formula reads for a field of DATA (kind 8) or DATA2 (kind 20)
// items: its text in the system code page without leading spaces (empty
// without a value). -2 for a name not of 1 to 30 bytes, -70 for no field.
int32_t getDataFieldValue(const FormLayout &layout, int kind, std::string_view name, std::string &text);
// A grid cell's value, column and row from 1: 0 and its text without leading
// spaces; -1 outside the grid's columns and rows (text empty); -70 for no
// grid of that name.
int32_t getGridCellValue(const FormLayout &layout, std::string_view name, int32_t column, int32_t row,
                         std::string &text);

// Where a formula's names take their values from.
struct FormulaValues {
    std::function<std::string(std::string_view name)> field;
    std::function<std::string(std::string_view name, int32_t column, int32_t row)> cell;
};

// Reads a formula into an expression text: names replaced by their values
// ("0" for an empty one, '-' in values turned into '#'), a '-' where an
// operand must begin turned into '#', spaces and commas ending names.
// 0, or -1 for a grid reference without ']' or with a coordinate of more than
// 5 characters, a value over 299 bytes or an expression over its limit.
int readFormulaExpression(std::string_view formula, const FormulaValues &values, std::string &expression);

// The item text's name (before the first TAB), mask (field 1) and formula
// (field 2); false when the text has no formula (no third TAB, or an empty
// field 2).
bool splitFormulaText(std::string_view text, std::string &name, std::string &mask, std::string &formula);
