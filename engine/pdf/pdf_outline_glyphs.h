// TrueType glyphs made from a face's outlines as the font layer hands them
// out, for faces whose outlines are not TrueType glyphs of their own (CFF):
// cubic curves become quadratic ones close enough to draw the same.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "pdf/pdf_truetype.h"

namespace win {
struct HDC__;
} // namespace win

namespace pdf {

// One glyph's outline records (contour headers and their line, quadratic
// and cubic records, in font units) as a simple TrueType glyph without
// instructions; empty for a glyph without contours. Points and contours
// counts are added to the ones given.
std::string glyphFromOutline(std::string_view records, uint32_t *points, uint32_t *contours);

// The glyf, loca (long offsets) and maxp (version 1.0) tables of the face,
// built glyph by glyph from its outlines, and head set to long offsets;
// false when the face has no outlines to read.
bool outlineGlyphTables(win::HDC__ *dc, const char *face, int32_t style, FaceTableBytes &t);

} // namespace pdf
