// Small drawings that cost far more than their size on printer pages, built
// here for the tests and the benchmark: metafiles whose shapes reach 2^27
// units beyond their frame, and form pages of many page-sized hatched boxes
// or bevelled decorated texts.
#pragma once

#include <cstdint>
#include <vector>

#include "support/form_builder.h"

namespace hostile {

// Units a far shape reaches beyond the metafile's frame.
constexpr int32_t FAR_REACH = 1 << 27;

// Metafiles of a 1000 x 1000-unit frame (100 mm square, MM_TEXT). `count`
// ellipses whose left ends step across the frame, 2^27 units high and wide:
// each crosses the frame as a nearly upright curve. Hatched ones are filled
// with a transparent red diagonal cross hatch under a black one-unit pen;
// hollow ones are drawn with no brush by a blue dashed pen.
std::vector<uint8_t> farEllipsesMetafile(int count, bool hatched);
// One black POLYBEZIER of `points` points (3n + 1): its ends zigzag inside
// the frame, its control points lie 2^27 units off it on every side.
std::vector<uint8_t> farControlBezierMetafile(int points);

// `count` page-sized BOX2 items of hatch 7 (forward diagonal) in red over a
// transparent background, on continuous paper (15 x 11 inches).
fb::Form hatchedBoxesOnContinuousPaper(int count);
// `count` page-sized TEXT2 items "WWWW" at 400 pt on A4, warped (shape 13)
// and bevelled (kind 1, depth 1000).
fb::Form bevelledDecoratedTexts(int count);

} // namespace hostile
