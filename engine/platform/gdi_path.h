// The path a DC records between BeginPath and EndPath.
#pragma once

#include "platform/gdi_raster.h"

namespace win::gdi {

// Adds a figure to the DC's path; an open figure that starts where the last
// one ended continues it.
void addToPath(DcRecord &dc, const Figure &figure);

} // namespace win::gdi
