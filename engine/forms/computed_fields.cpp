/*
 * Computes the formulas written in the texts of DATA and DATA2 items and stores the results as
 * field values. An item text is split into target name, mask and formula; the references in the
 * formula are replaced by the current values of fields and grid cells; the resulting plain
 * expression is evaluated and its result stored under the target name. Each result is stored
 * before the next formula is read, so formulas with a higher order can build on those with a lower
 * one.
 */
#include "forms/computed_fields.h"

#include <algorithm>
#include <new>
#include <utility>
#include <vector>

#include "core/job_context.h"
#include "core/job_table.h"
#include "forms/decimal_expression.h"
#include "forms/field_chars.h"
#include "forms/field_item_mask.h"
#include "forms/field_values.h"
#include "forms/form_fields.h"
#include "forms/item_texts.h"
#include "forms/item_values.h"
#include "platform/win.h"

using namespace form;

namespace {

// Marks a negative operand in the expression, which leaves '-' to mean subtraction alone.
constexpr char NEGATIVE_SIGN = '#';

// For a text of spaces only, the search returns npos and the minimum turns that into the full
// length, so everything is erased.
void dropLeadingSpaces(std::string &text) { text.erase(0, std::min(text.find_first_not_of(' '), text.size())); }

// The value of a DATA or DATA2 slot in the system code page; false when the
// field has no value.
bool readValueSlotText(const FormLayout &layout, int kind, int32_t index, std::string &text) {
    text.clear();
    const auto *slots = reinterpret_cast<const DataValueSlot *>(layout.values[kind]);
    if (slots == nullptr || index < 0 || index >= layout.counts[kind]) return false;
    const DataValueSlot &slot = slots[index];
    if (slot.length <= 0) return false;
    // A slot holding a piece has its text put together by getDataValueText, which is told how many
    // slots remain from this one to the end of the array. Otherwise the value is UTF-16 text with
    // an explicit length.
    if (slot.piece[0] != 0) {
        const uint8_t *record = layoutRecord(layout, kind, index);
        text = getDataValueText(record[DATA_LINE_MODE], &slot, layout.counts[kind] - index);
        return true;
    }
    if (slot.textW == nullptr) return false;
    text = wideToAnsi(std::u16string_view(slot.textW, static_cast<size_t>(slot.length)));
    return true;
}

// The item text the formula reader sees: line breaks dropped in line modes
// 2 to 4, up to a NUL.
std::string formulaItemText(const FormLayout &layout, int kind, int32_t index) {
    std::string text = readDataItemText(layout, kind, index);
    text.resize(std::min(text.find('\0'), text.size()));
    return text;
}

// Runs the same split as the evaluation, so whatever is collected for computing also splits there;
// the three parts are thrown away.
bool hasFormula(const FormLayout &layout, int kind, int32_t index) {
    std::string name, mask, formula;
    return splitFormulaText(formulaItemText(layout, kind, index), name, mask, formula);
}

// Stores a result as kbSetFieldText stores a system-code-page value, from
// the lookup by name on.
void storeResult(int32_t handle, const JobContext &job, const std::string &name, const std::string &value) {
    if (name.empty() || name.size() > FIELD_NAME_MAX) return;
    int kind = 0;
    // The lookup sets `kind`, so the target may be a DATA or a DATA2 field whatever kind of item
    // holds the formula.
    const int32_t item = findDataField(job, name, kind);
    if (item < 0) return;
    if (kind == KIND_DATA2) setData2Value(handle, item, item, value.c_str());
    else setDataValue(handle, item, item, value.c_str());
}

// Every failure simply returns, which leaves the target field with the value it had.
void evalFormula(int32_t handle, int kind, int32_t index) {
    JobContext *job = liveJob(handle);
    if (job == nullptr) return;
    const FormLayout &layout = job->formLayouts[0];
    std::string name, mask, formula;
    if (!splitFormulaText(formulaItemText(layout, kind, index), name, mask, formula)) return;

    FormulaValues values;
    values.field = [&](std::string_view field) {
        std::string text;
        // The return code is not needed: an unknown field leaves the text empty, and an empty
        // value counts as 0 in the expression.
        getDataFieldValue(layout, kind, field, text);
        return text;
    };
    values.cell = [&](std::string_view grid, int32_t column, int32_t row) {
        std::string text;
        getGridCellValue(layout, grid, column, row, text);
        return text;
    };
    std::string expression;
    if (readFormulaExpression(formula, values, expression) != 0) return;
    // Values may carry thousands separators: "1,200-300" becomes "1200-300" before it is
    // evaluated.
    std::erase_if(expression, [](char c) { return c == ' ' || c == ','; });
    std::string result;
    if (evalDecimalExpression(expression, mask, result) != 0) return;
    // A '%' in the evaluator's result stands for the minus sign and is turned into one for
    // display.
    std::replace(result.begin(), result.end(), '%', '-');
    // A result of exactly "0" blanks the field; a masked zero such as "0.00" is kept.
    if (result == "0") result.clear();
    storeResult(handle, *job, name, result);
}

// Works in two passes: first it collects the records with a formula, then it computes them by
// order. The result is 0 in every case, so the caller does not learn of formulas that failed.
int32_t computeFields(int32_t handle, int kind) {
    JobContext *job = liveJob(handle);
    if (job == nullptr) return 0;
    FormLayout &layout = job->formLayouts[0];
    if (layout.items[kind] == nullptr) return 0;
    const int size = itemRecordSize(kind);
    // (order, record) of the records with a formula, orders normalised.
    std::vector<std::pair<int32_t, int32_t>> formulas;
    try {
        for (int32_t i = 0; i < layout.counts[kind]; ++i) {
            uint8_t *record = layout.items[kind] + static_cast<size_t>(i) * size;
            if (!hasItemText(record, kind)) continue;
            int32_t order = readI16(record, DATA_ORDER);
            // Orders out of range become 0 in the record itself, not just in the list. They all
            // share that one order and come before the valid ones.
            if (order < 1 || order > CALC_ORDER_MAX) {
                order = 0;
                writeI16(record, DATA_ORDER, 0);
            }
            if (hasFormula(layout, kind, i)) formulas.emplace_back(order, i);
        }
    } catch (const std::bad_alloc &) {
        return 0;
    }
    // Of each order only the first record with a formula is computed, the
    // smaller orders first.
    std::stable_sort(formulas.begin(), formulas.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    for (size_t i = 0; i < formulas.size(); ++i) {
        // Equal orders are neighbours after the sort, and its stability keeps them in record
        // order. Records 0 to 3 with orders 3, 0, 3 and 1 are computed as 1, 3, 0, and record 2 is
        // skipped.
        if (i > 0 && formulas[i].first == formulas[i - 1].first) continue;
        try {
            evalFormula(handle, kind, formulas[i].second);
        } catch (const std::bad_alloc &) {
            // A formula without memory leaves its field; the others go on.
        }
    }
    return 0;
}

// Takes a copy because it edits the value: "-12" goes in as "#12" and an empty value as "0", so
// that no operand is missing. False means a length limit was passed and ends the reading.
bool appendValue(std::string value, std::string &expression) {
    if (value.size() > FORMULA_VALUE_MAX) return false;
    if (value.empty()) value.push_back('0');
    std::replace(value.begin(), value.end(), '-', NEGATIVE_SIGN);
    expression += value;
    return expression.size() <= EXPRESSION_TEXT_MAX;
}

// False for the last byte, so a step of two never runs past the end of the text.
bool isLeadByte(std::string_view text, size_t i) {
    return i + 1 < text.size() && win::IsDBCSLeadByte(static_cast<unsigned char>(text[i]));
}

// The reference after '[' at `open`: column and row, and the index after ']'.
bool readGridReference(std::string_view formula, size_t open, int32_t &column, int32_t &row, size_t &next) {
    // The search for ']' steps over double-byte characters, since in code page 932 that byte can
    // also be a trail byte.
    size_t close = open + 1;
    while (close < formula.size() && formula[close] != ']') close += isLeadByte(formula, close) ? 2 : 1;
    if (close >= formula.size()) return false;
    // For "[3:5]" this is "3:5", column 3 and row 5. Without a colon the whole text is the column
    // and the row text is empty.
    const std::string_view inside = formula.substr(open + 1, close - open - 1);
    const size_t colon = inside.find(':');
    const std::string_view columnText = inside.substr(0, colon);
    const std::string_view rowText = colon == std::string_view::npos ? std::string_view()
                                                                     : inside.substr(colon + 1);
    if (columnText.size() > GRID_COORDINATE_MAX || rowText.size() > GRID_COORDINATE_MAX) return false;
    column = leadingInteger(columnText);
    row = leadingInteger(rowText);
    next = close + 1;
    return true;
}

} // namespace

int32_t computeDataFields(int32_t handle) { return computeFields(handle, KIND_DATA); }
int32_t computeData2Fields(int32_t handle) { return computeFields(handle, KIND_DATA2); }

// Computes a single item directly, without regard to its order or to others that share it.
void evalDataFormula(int32_t handle, int32_t index) { evalFormula(handle, KIND_DATA, index); }
void evalData2Formula(int32_t handle, int32_t index) { evalFormula(handle, KIND_DATA2, index); }

// The layout is name, tab, mask, tab, formula, tab. The third tab is required and the formula must
// not be empty, which tells formula items from ordinary ones; whatever follows the third tab is
// ignored.
bool splitFormulaText(std::string_view text, std::string &name, std::string &mask, std::string &formula) {
    const size_t first = text.find('\t');
    if (first == std::string_view::npos) return false;
    const size_t second = text.find('\t', first + 1);
    if (second == std::string_view::npos) return false;
    const size_t third = text.find('\t', second + 1);
    if (third == std::string_view::npos || third == second + 1) return false;
    name = text.substr(0, first);
    mask = text.substr(first + 1, second - first - 1);
    formula = text.substr(second + 1, third - second - 1);
    return true;
}

int32_t getDataFieldValue(const FormLayout &layout, int kind, std::string_view name, std::string &text) {
    text.clear();
    if (name.empty() || name.size() > FIELD_NAME_MAX) return -2;
    const int32_t index = findNamedItem(layout, kind, name);
    if (index < 0) return FIELD_ERR_NO_FIELD;
    // A field that exists but has no value still returns 0, with an empty text.
    readValueSlotText(layout, kind, index, text);
    dropLeadingSpaces(text);
    return 0;
}

int32_t getGridCellValue(const FormLayout &layout, std::string_view name, int32_t column, int32_t row,
                         std::string &text) {
    text.clear();
    if (name.empty() || name.size() > FIELD_NAME_MAX) return FIELD_ERR_NO_FIELD;
    const int32_t index = findNamedItem(layout, KIND_GRID, name);
    if (index < 0) return FIELD_ERR_NO_FIELD;
    const std::string spec = readGridSpec(layout, index);
    const int32_t columns = leadingInteger(textField(spec, 1)), rows = leadingInteger(textField(spec, 2));
    // Columns and rows count from 1 and are checked against the size in the grid's own
    // specification before the cell is read.
    if (column < 1 || column > columns || row < 1 || row > rows) return -1;
    if (const GridValueSlot *slot = gridValueSlot(layout, index)) readGridCellText(*slot, column, row, text);
    dropLeadingSpaces(text);
    return 0;
}

// Reads the formula once from left to right, copying operators and numbers and replacing names by
// values. With A = 5 and B = -3, "-A*(B+2)" becomes "#5*(#3+2)".
int readFormulaExpression(std::string_view formula, const FormulaValues &values, std::string &expression) {
    expression.clear();
    bool sign = true; // a '-' here begins an operand
    bool inName = false;
    std::string name;
    auto endName = [&] {
        // Called wherever a name can end. With no name open it does nothing and succeeds.
        if (!inName) return true;
        inName = false;
        return appendValue(values.field(name), expression);
    };
    for (size_t i = 0; i < formula.size();) {
        const char c = formula[i];
        if (isLeadByte(formula, i)) {
            if (!inName) name.clear();
            name.append(formula.substr(i, 2));
            inName = true;
            sign = false;
            i += 2;
        } else if (c == ' ' || c == ',') {
            if (!endName()) return -1;
            sign = false;
            ++i;
        } else if (c == '-' && sign) {
            // No name can be open here, because starting one clears `sign`, so there is none to
            // finish first.
            expression += NEGATIVE_SIGN;
            ++i;
        } else if (c == '(' || c == ')' || c == '*' || c == '+' || c == '-' || c == '/') {
            if (!endName()) return -1;
            expression += c;
            // After an opening bracket or an operator a '-' begins an operand; after ')' it
            // subtracts.
            sign = c != ')';
            ++i;
        } else if (c == '[') {
            // A bracket with no name before it is skipped, and what follows is read as ordinary
            // formula text.
            if (!inName) {
                ++i;
                continue;
            }
            int32_t column = 0, row = 0;
            size_t next = 0;
            if (!readGridReference(formula, i, column, row, next)) return -1;
            // The name belonged to the grid and is used up by the reference; left open, it would
            // be looked up again as a field.
            inName = false;
            if (!appendValue(values.cell(name, column, row), expression)) return -1;
            sign = false;
            i = next;
        } else {
            // Digits and points inside a name belong to it, so "A1" is one name, while "12"
            // outside a name is copied as a number.
            if (inName) {
                name.push_back(c);
            } else if ((c >= '0' && c <= '9') || c == '.') {
                expression += c;
            } else {
                name.assign(1, c);
                inName = true;
            }
            sign = false;
            ++i;
        }
        // Signs, operators and digits are added without passing through appendValue, so the limit
        // is checked here as well.
        if (expression.size() > EXPRESSION_TEXT_MAX) return -1;
    }
    // A name that runs to the end of the formula has met no operator yet and gets its value here.
    return endName() ? 0 : -1;
}
