// The info header and colour-table entry of the device-independent bitmaps
// the writer converts, as the platform layer lays them out.
#pragma once

#include <cstdint>

#include "platform/win_gdi.h"

namespace pdf {

using DibInfoHeader = win::BITMAPINFOHEADER;
using DibColour = win::RGBQUAD;

constexpr uint32_t kDibRgb = win::BI_RGB;
constexpr uint32_t kDibRle8 = win::BI_RLE8;
constexpr uint32_t kDibRle4 = win::BI_RLE4;

} // namespace pdf
