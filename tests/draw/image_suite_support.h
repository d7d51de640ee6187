// The image suites of tests/draw/image_suites: images of every kind written
// at test time by Pillow, ImageMagick, tiffcp and cjpeg, with the pixels the
// engine must draw for them, and the pictures the tests compare.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace suite {

// A picture, top row first, four bytes a pixel (red, green, blue, alpha).
struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    const uint8_t *at(int x, int y) const { return rgba.data() + (static_cast<size_t>(y) * width + x) * 4; }
    uint8_t *at(int x, int y) { return rgba.data() + (static_cast<size_t>(y) * width + x) * 4; }
};

// One row of the manifest.
struct Image {
    std::string kind, file;
    int32_t result = 0, memoryResult = 0, tolerance = 0;
    std::string expectFile, expectMemory; // PAM files, "-" for none
    std::set<std::string> flags;
    bool has(const std::string &flag) const { return flags.count(flag) != 0; }
};

// Flags of the manifest (tests/draw/image_suites/suite_common.py).
inline const char *const TRANSPARENT = "transparent";
inline const char *const PDF_GREY_1BIT = "pdf-grey-1bit";

// Writes the suite of one kind ("png", "tiff", "jpeg", "bmp") into a fresh
// folder and reads its manifest; false (with `error`) when a tool fails.
bool makeSuite(const std::string &kind, std::string *folder, std::vector<Image> *images, std::string *error);

// A PAM (RGB_ALPHA), binary PPM / PGM or PNG file; empty when it cannot be
// read.
Picture readPicture(const std::string &path);

// A page of one colour, as `place` and `countMismatches` take it.
Picture plainPage(int width, int height, uint32_t rgb);
// Puts `image` on `page` at (x, y), each pixel repeated `scale` times each
// way; where the image leaves the page (alpha 0) the page stays.
void place(Picture *page, const Picture &image, int x, int y, int scale = 1);
// Pixels of `drawn` further than `tolerance` (per channel) from `expected`;
// the first few are described in `report`.
long long countMismatches(const Picture &drawn, const Picture &expected, int tolerance, std::string *report);

} // namespace suite
