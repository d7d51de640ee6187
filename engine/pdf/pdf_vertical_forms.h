// The vertical forms of a face's glyphs: the single substitutions of its
// 'vert' feature (GSUB), which vertical faces show in place of the glyphs
// of the character map.
#pragma once

#include <cstdint>
#include <map>
#include <string_view>

namespace pdf {

// Glyph to its vertical form, from the lookups every 'vert' feature of the
// table names, applied in lookup order; empty without such a feature.
// Every offset is checked against the table.
std::map<uint16_t, uint16_t> readVerticalForms(std::string_view gsub);

} // namespace pdf
