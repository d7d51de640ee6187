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

// The invoice of the example program (examples/sample.frm): the same form
// with its item rows in the GRID SAMPLE_GRID_NAME (item, quantity, price,
// amount; 3 rows, cells separated by ",") instead of the ITEM, QTY, PRICE
// and AMOUNT fields, and the QR Code item SAMPLE_QR_NAME, set by the
// caller, at SAMPLE_QR_X, SAMPLE_QR_Y (twips, 18 mm square).
Form sampleGridForm();
constexpr const char *SAMPLE_GRID_NAME = "ROWS";
constexpr const char *SAMPLE_QR_NAME = "QR";
constexpr int32_t SAMPLE_QR_X = 9752;
constexpr int32_t SAMPLE_QR_Y = 3300;

// The boxes of the sample form's data fields.
const std::vector<FieldBox> &sampleFieldBoxes();

// A UTF-8 text in code page 932, as the form file stores texts and faces.
std::string toCodePage932(const std::string &utf8);

} // namespace fb
