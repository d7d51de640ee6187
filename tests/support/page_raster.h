// Pages as pixels for the page tests: a PNG page image or a PDF page
// rendered by pdftoppm, read into one 0x00RRGGBB value a dot, and boxes of
// the ink found in them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kbtest {

// Top row first; white outside.
struct Raster {
    int width = 0, height = 0;
    std::vector<uint32_t> rgb; // 0x00RRGGBB
    // A dot is ink when one of its channels is below this (255: anything not
    // white). Renderers leave a few near-white dots around pictures.
    int inkBelow = 255;

    uint32_t at(int x, int y) const {
        if (x < 0 || y < 0 || x >= width || y >= height) return 0xFFFFFF;
        return rgb[static_cast<size_t>(y) * width + x];
    }
    // The mean of the three channels.
    int light(int x, int y) const {
        const uint32_t c = at(x, y);
        return static_cast<int>(((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF)) / 3;
    }
    bool inked(int x, int y) const {
        const uint32_t c = at(x, y);
        return int(c & 0xFF) < inkBelow || int((c >> 8) & 0xFF) < inkBelow || int((c >> 16) & 0xFF) < inkBelow;
    }
};

// Dots, both edges inclusive; empty when right < left.
struct Box {
    int left = 0, top = 0, right = -1, bottom = -1;
    bool empty() const { return right < left; }
    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
    int cx() const { return (left + right) / 2; }
    int cy() const { return (top + bottom) / 2; }
};

std::string show(const Box &b);
Box grown(Box b, int by);

// The box of the dots inside `window` that `wanted` picks.
Box boxWhere(const Raster &r, Box window, const std::function<bool(int x, int y)> &wanted);
// The box of the ink inside `window`, and how many dots of ink it holds.
Box inkIn(const Raster &r, Box window);
int inkCount(const Raster &r, Box window);

// 0x00BBGGRR as the rasters give it (0x00RRGGBB).
inline uint32_t rgbOf(uint32_t colorref) {
    return ((colorref & 0xFF) << 16) | (colorref & 0xFF00) | ((colorref >> 16) & 0xFF);
}

// Top-down rows of red, green and blue bytes as a raster.
Raster rasterOfRgbBytes(int width, int height, const std::vector<uint8_t> &bytes);
// A PNG file read with libpng; empty when it cannot be read.
Raster readPngRaster(const std::string &path);
// Page `page` of a PDF file rendered by pdftoppm at `dpi` without
// antialiasing (a failed command is a test failure and gives an empty raster).
Raster renderPdfPage(const std::string &pdf, int dpi, int page = 1);
// The part `area` of it (dots at `dpi`), rendered alone.
Raster renderPdfArea(const std::string &pdf, int dpi, const Box &area, int page = 1);

} // namespace kbtest
