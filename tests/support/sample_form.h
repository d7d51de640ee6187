// The sample form of the example program (examples/sample.frm): a one-page
// invoice, made with the form builder so that the committed file can be
// made again.
#pragma once

#include <string>

#include "support/form_builder.h"

namespace fb {

// Twips of a field's box on the form (relative to the section origin).
struct FieldBox {
    const char *name; // field name (ASCII)
    int32_t x, y, w, h;
};

// The section's margins: the form origin on the page in twips.
constexpr int32_t SAMPLE_MARGIN_LEFT = 567;
constexpr int32_t SAMPLE_MARGIN_TOP = 567;

// A version-501 A4 invoice in Japanese: the title, fixed texts in two faces,
// ruled lines and boxes, and the data fields CUSTOMER, DATE (a Japanese-era
// date picture), NO, ITEM1-3, QTY1-3, PRICE1-3, AMOUNT1-3 and TOTAL (number
// pictures with grouping).
Form sampleForm();

// The boxes of the sample form's data fields.
const std::vector<FieldBox> &sampleFieldBoxes();

// A UTF-8 text in code page 932, as the form file stores texts and faces.
std::string toCodePage932(const std::string &utf8);

} // namespace fb
