// libFuzzer target over what reads a loaded section's fields back: the name
// list and its size, the field-list text, the properties and boxes of every
// named item, and the formulas of the data fields read into expressions and
// evaluated in packed decimals. Any input must give texts or result codes
// without reading outside the section's arrays.
#include <cstddef>
#include <cstdint>
#include <string>

#include "forms/computed_fields.h"
#include "forms/decimal_expression.h"
#include "forms/field_getters.h"
#include "forms/field_item_mask.h"
#include "forms/field_lists.h"
#include "forms/form_loader.h"
#include "forms/item_texts.h"

using namespace form;

namespace {

void readBack(FormLayout &layout) {
    int32_t count = 0;
    const int32_t size = fieldNameListSize(layout, count);
    normaliseCalcOrders(layout);
    const std::string list = buildFieldNameList(layout, count);
    if (count > 0 && list.size() + 1 > static_cast<size_t>(size)) __builtin_trap();
    buildFormFieldList(layout);
    for (int kind : {KIND_DATA, KIND_GRID, KIND_BIG, KIND_DATA2}) {
        for (int32_t i = 0; i < layout.counts[kind] && i < 64; ++i) {
            const uint8_t *record = layoutRecord(layout, kind, i);
            const std::string name(storedFieldName(record, kind));
            std::string text;
            for (int property : {1, 2, 3, 11, 12})
                readFieldProperty(layout, FIELD_FILTER_ALL, property, 0, name, text);
            for (int32_t column : {0, 1, 2, 1000})
                readFieldProperty(layout, FIELD_FILTER_ALL, 13, column, name, text);
        }
    }
}

void computeFormulas(const FormLayout &layout) {
    for (int kind : {KIND_DATA, KIND_DATA2}) {
        FormulaValues values;
        values.field = [&](std::string_view name) {
            std::string text;
            getDataFieldValue(layout, kind, name, text);
            return text;
        };
        values.cell = [&](std::string_view name, int32_t column, int32_t row) {
            std::string text;
            getGridCellValue(layout, name, column, row, text);
            return text;
        };
        for (int32_t i = 0; i < layout.counts[kind] && i < 64; ++i) {
            std::string name, mask, formula, expression, result;
            if (!splitFormulaText(readDataItemText(layout, kind, i), name, mask, formula)) continue;
            if (readFormulaExpression(formula, values, expression) == 0)
                evalDecimalExpression(expression, mask, result);
            evalDecimalExpression(formula, mask, result);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    MemoryFormSource source{data, size, 0};
    FormReader reader = memoryFormReader(source);
    uint8_t header[FORM_HEADER_SIZE];
    FormTables tables{};
    FormLayout layout{};
    if (loadForm(reader, 1, nullptr, header, tables, layout) == 0) {
        readBack(layout);
        computeFormulas(layout);
    }
    freeFormTables(tables);
    freeLayoutArrays(layout);
    return 0;
}
