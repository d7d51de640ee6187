// One job drawn twice, to a PNG page image and to a PDF file, and the PDF
// page rendered by poppler and by Ghostscript at the page image's resolution:
// the ink of the renderings is compared with the page image dot by dot and
// cell by cell, and the text poppler reads back with the text drawn.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "support/form_builder.h"

namespace agreement {

// Top row first, one 0x00RRGGBB value a dot.
struct Raster {
    int width = 0, height = 0;
    std::vector<uint32_t> rgb;

    uint32_t at(int x, int y) const;
    // Dark enough to be drawn: a channel below 160 (white outside).
    bool ink(int x, int y) const;
};

// A box of dots, right and bottom exclusive.
struct Box {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool empty() const { return right <= left || bottom <= top; }
};
std::string describe(const Box &box);
// The box of the ink inside `within` (the whole raster when empty).
Box inkBox(const Raster &raster, Box within = {});

// What a scene draws, on either output: settings before the form is loaded,
// the form (its page geometry and items), then the drawing on the open page.
struct Scene {
    std::string name;
    fb::Form form;
    std::function<void(int32_t handle)> settings;
    std::function<void(int32_t handle)> draw;
};

struct Outputs {
    Raster image;    // the page bitmap of the PNG job
    std::string pdf; // the finished file of the PDF job
    int dpi = 0;     // the page image's resolution
};

// Draws the scene on a PNG job and on a PDF job, files in `folder`; the
// results of the drawing calls are the scene's own to check.
Outputs drawScene(const Scene &scene, const std::string &folder);

struct Reader {
    const char *name;
    Raster (*render)(const std::string &pdf, int dpi);
};
// pdftoppm and Ghostscript, both without antialiasing.
const std::vector<Reader> &readers();

// The cells of 16 x 16 dots whose ink disagrees: an ink dot with no ink of
// the other raster within `tolerance` dots, or boxes of the ink inside the
// cell whose edges differ by more than `tolerance`.
struct CellFault {
    Box cell;
    Box imageInk, renderInk;
    int strayDots = 0;   // render ink far from the page image's ink
    int missingDots = 0; // page image ink far from the render's
};
std::vector<CellFault> disagreeingCells(const Raster &image, const Raster &render, int tolerance = 1);
std::string describe(const std::vector<CellFault> &faults, size_t upTo = 8);

// Saves the three pictures side by side (image, render, differences in
// colour) as a PPM file for a person to look at.
void writeComparison(const Raster &image, const Raster &render, const std::string &path);

// One word of `pdftotext -bbox`: points from the page's top left.
struct Word {
    double xMin, yMin, xMax, yMax;
    std::string text; // UTF-8
};
std::vector<Word> pdfWords(const std::string &pdf);
// The plain text of page 1 as `pdftotext -raw` gives it (UTF-8).
std::string pdfText(const std::string &pdf);

// A folder that is removed with the object unless KB_AGREEMENT_KEEP names
// a folder to keep the files in.
class Folder {
public:
    explicit Folder(const std::string &prefix);
    ~Folder();
    Folder(const Folder &) = delete;
    Folder &operator=(const Folder &) = delete;
    const std::string &path() const { return path_; }
    std::string file(const std::string &name) const { return path_ + "/" + name; }

private:
    std::string path_;
    bool keep_ = false;
};

} // namespace agreement
