// Values the TIFF page-image writer puts in its files, shared with the tests.
#pragma once

#include <cstdint>

inline constexpr const char *TIFF_SOFTWARE_NAME = "KobaReport Ver101";
// libtiff's name for an object opened without a file name.
inline constexpr const char *TIFF_MEMORY_NAME = "NotTiffFile1";
// The resolution tags of a page whose density is not known.
inline constexpr float TIFF_PAGE_RESOLUTION = 72.0f;
inline constexpr uint16_t TIFF_DEFLATE_COMPRESSION = 32946;
