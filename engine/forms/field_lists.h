// The two texts that list a loaded section's fields: the name list of
// kbGetFieldName (sized by kbGetFieldLength) and the field-list text of
// kbGetFormString kind 6; with kind 5, the section's own text.
#pragma once

#include <cstdint>
#include <string>

struct FormLayout;

// The name list: for each calculation order from the smallest to the
// largest, the DATA, DATA2, GRID and variable BIG fields of that order, each
// as its kind's mark and its name (at most 30 bytes) ended by a TAB. `count`
// receives the number of entries.
std::string buildFieldNameList(const FormLayout &layout, int32_t &count);

// The size kbGetFieldLength gives: 2 x S + 1 over the listed fields (S the
// names' lengths plus 2 for DATA and DATA2, plus 11 for the others), and
// never less than the list and its terminating zero; 0 without fields.
int32_t fieldNameListSize(const FormLayout &layout, int32_t &count);

// Sets calculation orders below 1 or above 3000 of the listed fields to 0.
void normaliseCalcOrders(FormLayout &layout);

// The field-list text: one line per field ("TEXT", "GRID", "BARCODE",
// "IMAGE" or "GRAPH", its name and its details, TAB-separated), each ended
// by CR LF.
std::string buildFormFieldList(const FormLayout &layout);
