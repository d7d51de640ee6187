// Reading a loaded section's fields back: the properties of a field by name
// (kbGetFieldString, kbGetFieldLong, kbGetGridColName), its box
// (kbGetFieldPoint, kbGetFieldPointEx) and the label-sheet numbers
// (kbGetLabelInfo).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct FormLayout;

constexpr int FIELD_FILTER_ALL = 0;  // DATA, DATA2, GRID, then BIG items
constexpr int FIELD_FILTER_GRID = 9; // GRID items only

// Properties: 1 to 3 of kbGetFieldString, 11 and 12 of kbGetFieldLong, 13 a
// grid column's name.
constexpr int PROPERTY_FIRST = 1;
constexpr int PROPERTY_SECOND = 2;
constexpr int PROPERTY_THIRD = 3;
constexpr int PROPERTY_COLUMNS = 11;
constexpr int PROPERTY_ROWS = 12;
constexpr int PROPERTY_COLUMN_NAME = 13;

constexpr int BIG_BARCODE = 11;
constexpr int BIG_IMAGE = 12;
constexpr int BIG_GRAPH = 13;
constexpr int CHART_SCATTER = 6;

// The text of `property` of the field `name` (1 to 30 bytes): 0 and the
// text (empty when the field's kind has no such property), -2 for a name of
// another length, -70 when no field has that name. A DATA2 field wins over
// a DATA field of the same name; GRID items come next, then BIG items.
int32_t readFieldProperty(const FormLayout &layout, int filter, int property, int32_t column,
                          std::string_view name, std::string &text);

// Field k of a chart's parameter text where its series count n stands (13,
// or 37 in the layout marked "V7" in field 13); field k + 7n + 1 holds the
// item count.
int64_t chartSeriesField(std::string_view parameters);
