// PNG page images read into rasters with libpng, apart from the rest of
// page_raster so that tests reading no PNG file link no libpng.
#include <fstream>
#include <iterator>

#include <png.h>

#include "support/page_raster.h"

namespace kbtest {

Raster readPngRaster(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (b.empty() || !png_image_begin_read_from_memory(&image, b.data(), b.size())) return {};
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> bytes(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr)) return {};
    return rasterOfRgbBytes(static_cast<int>(image.width), static_cast<int>(image.height), bytes);
}

} // namespace kbtest
