// Regions as sets of device pixels, shared by the clipping calls, the
// region objects, paths turned into clips and the metafile player.
//
// A region is kept as rectangles in horizontal bands (right and bottom
// exclusive): sorted by top, then left; the rectangles of one band share
// their top and bottom and neither overlap nor touch; bands never overlap,
// and two bands that touch hold different rectangles. Every region record
// and every DC clip is in this form, so point tests can search it.
#pragma once

#include <vector>

#include "platform/gdi_raster.h"

namespace win::gdi {

using Bands = std::vector<RECT>;

// Rows and columns a region made from figures may cover; far beyond any page.
constexpr LONG REGION_LIMIT = 1 << 17;
inline constexpr RECT REGION_BOUNDS{-REGION_LIMIT, -REGION_LIMIT, REGION_LIMIT, REGION_LIMIT};

// The union of any rectangles (empty ones ignored), in bands. Rectangles
// already in bands (as region data lists them) are taken as they are.
Bands bandsOf(std::vector<RECT> rects);
bool inBands(const std::vector<RECT> &rects);
// a op b for RGN_AND, RGN_OR, RGN_XOR, RGN_DIFF; RGN_COPY gives a.
Bands combineBands(const Bands &a, const Bands &b, int mode);
Bands offsetBands(const Bands &r, long long dx, long long dy);
// The pixels whose top-left corner lies inside the closed figures, by the
// winding or the alternate rule, within `limit`.
Bands bandsOfFigures(const std::vector<Figure> &figures, bool winding, const RECT &limit);
RECT boxOfBands(const Bands &r);
int regionKind(const Bands &r); // NULLREGION, SIMPLEREGION or COMPLEXREGION
bool bandsContain(const Bands &r, int x, int y);

// The pixels a DC can draw on: its bitmap, its page or its display.
RECT surfaceExtent(DcRecord &dc);
// Where regions made from figures for a DC are worth working out: its
// surface and a margin.
RECT figureLimit(DcRecord &dc);
// The part of the DC that can take paint (its surface, within its clip),
// grown by `margin` pixels; figures are kept PAINTABLE_MARGIN pixels beyond
// it, so that their edges on the surface stay as they were.
RECT paintableBox(DcRecord &dc, LONG margin);
inline constexpr LONG PAINTABLE_MARGIN = 4;
// The DC's clip as a region: the surface's extent when it is not clipped.
Bands clipBandsOf(DcRecord &dc);
void setClipBands(DcState &s, Bands r);

} // namespace win::gdi
