/*
 * Runs pdftoppm on one page of a PDF, or on a rectangle of it, reads back the PPM file left beside
 * the PDF and packs its bytes into one value a dot. Both public render calls go through one
 * helper, which tells a whole page from a part by a null area pointer. The box searches then walk
 * such rasters by coordinates; box edges are inclusive, so their loops run up to and including
 * right and bottom.
 */
#include "support/page_raster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace kbtest {

std::string show(const Box &b) {
    std::ostringstream s;
    s << "(" << b.left << "," << b.top << ")-(" << b.right << "," << b.bottom << ")";
    return s.str();
}

Box grown(Box b, int by) { return {b.left - by, b.top - by, b.right + by, b.bottom + by}; }

Box boxWhere(const Raster &r, Box window, const std::function<bool(int x, int y)> &wanted) {
    // The box starts inside out, so the first picked dot sets all four edges: dots (3,5) and (7,2)
    // give (3,2)-(7,5). If left is still INT_MAX nothing was picked, and the empty default box is
    // returned.
    Box b{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    for (int y = window.top; y <= window.bottom; ++y)
        for (int x = window.left; x <= window.right; ++x)
            if (wanted(x, y)) {
                b.left = std::min(b.left, x);
                b.top = std::min(b.top, y);
                b.right = std::max(b.right, x);
                b.bottom = std::max(b.bottom, y);
            }
    return b.left == INT_MAX ? Box{} : b;
}

// The window may reach past the raster: dots outside read as white, which is not ink.
Box inkIn(const Raster &r, Box window) {
    return boxWhere(r, window, [&](int x, int y) { return r.inked(x, y); });
}

int inkCount(const Raster &r, Box window) {
    int n = 0;
    for (int y = window.top; y <= window.bottom; ++y)
        for (int x = window.left; x <= window.right; ++x) n += r.inked(x, y) ? 1 : 0;
    return n;
}

Raster rasterOfRgbBytes(int width, int height, const std::vector<uint8_t> &bytes) {
    Raster r;
    r.width = width;
    r.height = height;
    r.rgb.resize(static_cast<size_t>(width) * height);
    // Needs three bytes for each dot, without padding between rows.
    for (size_t i = 0; i < r.rgb.size(); ++i)
        r.rgb[i] = (uint32_t{bytes[i * 3]} << 16) | (uint32_t{bytes[i * 3 + 1]} << 8) | bytes[i * 3 + 2];
    return r;
}

namespace {

// pdftoppm's options for the part of the page, or for all of it.
std::string areaOptions(const Box *area) {
    if (!area) return "";
    return " -x " + std::to_string(area->left) + " -y " + std::to_string(area->top) + " -W " +
           std::to_string(area->width()) + " -H " + std::to_string(area->height());
}

Raster renderPdf(const std::string &pdf, int dpi, int page, const Box *area) {
    // With -singlefile the tool adds only .ppm to this prefix, so rendering the same page again
    // replaces the earlier picture.
    const std::string prefix = pdf + ".p" + std::to_string(page);
    const std::string command = "pdftoppm -r " + std::to_string(dpi) + areaOptions(area) +
                                " -aa no -aaVector no -singlefile -f " + std::to_string(page) + " -l " +
                                std::to_string(page) + " '" + pdf + "' '" + prefix + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream in(prefix + ".ppm", std::ios::binary);
    std::string magic;
    int width = 0, height = 0, maxValue = 0;
    in >> magic >> width >> height >> maxValue;
    // A single whitespace byte ends the PPM header; left unread, it would shift every sample by
    // one.
    in.get();
    EXPECT_EQ(magic, "P6") << prefix;
    if (magic != "P6" || width <= 0 || height <= 0) return {};
    std::vector<uint8_t> bytes(static_cast<size_t>(width) * height * 3);
    in.read(reinterpret_cast<char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    EXPECT_TRUE(in.good()) << prefix;
    return rasterOfRgbBytes(width, height, bytes);
}

} // namespace

Raster renderPdfPage(const std::string &pdf, int dpi, int page) { return renderPdf(pdf, dpi, page, nullptr); }

Raster renderPdfArea(const std::string &pdf, int dpi, const Box &area, int page) {
    return renderPdf(pdf, dpi, page, &area);
}

} // namespace kbtest
