// The texts of the objects a TrueType subset is written as: its simple
// font dictionary with the widths, its font descriptor and its ToUnicode map.
#pragma once

#include <cstdint>
#include <string>

#include "pdf/pdf_truetype.h"

namespace pdf {

// ⌊(weight / 65)²⌋ + 50: 87 for regular faces, 165 for bold ones.
int32_t stemWidth(int32_t weightClass);

std::string subsetFontDictionary(const EmbeddedFace &face, const TrueTypeSubset &subset,
                                 const SubsetFont &font);
std::string subsetFontDescriptor(const EmbeddedFace &face, const TrueTypeSubset &subset);
// Each code to the character it copies as (copiedUnit), a surrogate pair as
// both units.
std::string subsetToUnicodeMap(const EmbeddedFace &face, const TrueTypeSubset &subset);

// The vertical form of a vertical face's subset: glyph k + 1 as CID k + 1
// through Identity-V. The Type0 font; its CIDFont up to and after its
// CIDSystemInfo (whose strings the writer encrypts); the 2-byte map.
std::string subsetVerticalFont(const EmbeddedFace &face, const TrueTypeSubset &subset);
std::string subsetVerticalCidFontHead(const EmbeddedFace &face);
std::string subsetVerticalCidFontTail(const EmbeddedFace &face, const TrueTypeSubset &subset,
                                      const SubsetFont &font);
std::string subsetVerticalToUnicodeMap(const EmbeddedFace &face, const TrueTypeSubset &subset);

} // namespace pdf
