// The path a DC records between BeginPath and EndPath.
#pragma once

#include "platform/gdi_raster.h"

namespace win::gdi {

// Adds a figure to the DC's path; an open figure that starts where the last
// one ended continues it.
void addToPath(DcRecord &dc, const Figure &figure);

// The figures of a path, in device coordinates.
std::vector<Figure> pathFigures(const PathRecord &path);

// The outline of what a pen of `width` pixels paints along the figures, as
// closed figures to be filled by the winding rule. With `paintable` given,
// pieces overlapping more than their fill can afford come back as the
// rectangles of the pixels they cover inside it; with `reach` given, the
// pieces that do not meet it are left out.
std::vector<Figure> widenFigures(const std::vector<Figure> &figures, double width, int cap, int join,
                                 double miterLimit, const RECT *paintable = nullptr,
                                 const RECT *reach = nullptr);

} // namespace win::gdi
