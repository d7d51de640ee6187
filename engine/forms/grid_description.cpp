/*
 * Splits a grid's GridSpec text into fields and bounds its counts, so that loops over columns stay
 * within the masks present.
 */
#include "forms/grid_description.h"

#include <algorithm>

#include "core/char_codes.h"
#include "core/grid_format.h"
#include "forms/item_texts.h"
#include "text/text_chars.h"

using namespace form;

std::string GridSpec::mask(int64_t i) const {
    std::string m = at(spec::columnMask(i));
    if (m.size() <= static_cast<size_t>(GRID_MASK_MAX)) return m;
    size_t cut = GRID_MASK_MAX;
    if (isLeadByteAt(m.c_str(), static_cast<int32_t>(cut - 1)) != 0) --cut;
    m.resize(cut);
    return m;
}

GridSpec readGridSpecFields(const FormLayout &layout, int32_t index) {
    GridSpec g;
    g.fields = splitTextFields(readGridSpec(layout, index));
    // Column i's mask is field 5i + 3.
    const int64_t present = g.fields.count() >= 4 ? (g.fields.count() - 4) / 5 + 1 : 0;
    // With 14 fields, (14 - 4) / 5 + 1 gives 3 columns, the last mask being field 13; a stored
    // count of 9 becomes 3.
    g.columns = std::clamp<int64_t>(g.number(spec::COLUMNS), 0, present);
    g.rows = std::max<int64_t>(g.number(spec::ROWS), 0);
    g.drawnRows = std::min(g.rows, GRID_MAX_ROWS);
    return g;
}
