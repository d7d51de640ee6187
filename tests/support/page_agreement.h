// One job drawn twice, to a PNG page image and to a PDF file, and the PDF
// page rendered by poppler and by Ghostscript at the page image's resolution:
// the ink of the renderings is compared with the page image dot by dot and
// cell by cell, and the text poppler reads back with the text drawn.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "support/form_builder.h"
#include "support/pdf_words.h"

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
// Lines one under the other from `top`, `pitch` apart (0.01 mm): the band of
// line i across a page `width` dots wide at `dpi`, from half a millimetre
// above the line's top to as far above the next one's.
Box lineBand(size_t i, int dpi, int width, int32_t top, int32_t pitch);

// What a scene draws, on either output: settings before the form is loaded,
// the form (its page geometry and items), then the drawing on the open page.
struct Scene {
    std::string name;
    fb::Form form;
    std::function<void(int32_t handle)> settings;
    std::function<void(int32_t handle)> draw;
    // The form's zoom (percent): page images are drawn at 96 dpi times it,
    // PDF pages always at 100. At 150 both lay out in the same 1/144 inch.
    int32_t zoom = 100;
};

// A scene named `name` on a form with one empty section "MAIN", for
// drawing calls on the open page.
Scene pageScene(const std::string &name);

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
// pdftoppm and Ghostscript, both without antialiasing; Ghostscript is
// given a CID font map of its own naming the document's installed faces.
const std::vector<Reader> &readers();
// Ghostscript as this machine's print filters run it, with the CID font map
// installed here.
Raster renderInstalledGhostscript(const std::string &pdf, int dpi);

// Where a rendering and the page image disagree. The two rasters come from
// different rasterizers on different grids (the page image sets text on
// whole dots at its resolution, the PDF on 1/144 inch), so the ink of one
// glyph may lie a dot further on one edge and a dot less on the other:
// agreement is judged on what does not depend on that.
struct Disagreement {
    // Cells of 16 x 16 dots holding more than two dots of ink of one raster
    // farther than two dots from any ink of the other: ink where the page
    // image has none, or ink the rendering lacks.
    struct Cell {
        Box cell;
        int strayDots = 0;   // rendered ink far from the page image's ink
        int missingDots = 0; // page image ink far from the rendered ink
    };
    std::vector<Cell> cells;
    // Glyphs (ink of both rasters, strokes less than three dots apart
    // joined) whose rendered ink has its centre two and a half dots and both
    // edges two dots from the page image's, or is less than a third or more
    // than three times as much.
    struct Glyph {
        Box box;
        double dx = 0, dy = 0; // rendered centre minus page image centre
        int imageDots = 0, renderDots = 0;
    };
    std::vector<Glyph> glyphs;
    // The mean move of all glyphs' centres: no more than `meanShift` dots
    // (one unless the caller allows more) either way, so that the text as a
    // whole sits where the page image has it.
    int glyphCount = 0;
    double meanDx = 0, meanDy = 0, meanShift = 1;
    bool shifted() const { return std::abs(meanDx) > meanShift || std::abs(meanDy) > meanShift; }
    bool empty() const { return cells.empty() && glyphs.empty() && !shifted(); }
};
// Compared inside `area` only (the whole page when empty), in cells of
// `cell` x `cell` dots.
Disagreement disagreement(const Raster &image, const Raster &render, Box area = {}, int cell = 16);
// The cells (as above) where the dots of one colour disagree: dots within
// 32 of `rgb` (0x00RRGGBB) in every channel on one raster farther than two
// dots from dots of that colour on the other. Shows a shape's parts where
// their outline alone hides them, such as the slices of a pie.
std::vector<Disagreement::Cell> colourDisagreement(const Raster &image, const Raster &render, uint32_t rgb,
                                                   Box area = {}, int cell = 16);
std::string describe(const Disagreement &d, size_t upTo = 8);

// The two rasters cell by cell, `size` dots square from the area's top left
// (the last row and column cut by the area; the whole page when empty):
// how much ink each has, the ink of each more than two dots from any ink of
// the other, and the mean colours of the cell and of its ink.
struct CellComparison {
    Box cell;
    int imageInk = 0, renderInk = 0;
    int strayDots = 0;                            // rendered ink far from the page image's
    int missingDots = 0;                          // page image ink far from the rendered ink
    uint32_t imageMean = 0, renderMean = 0;       // 0x00RRGGBB of every dot
    uint32_t imageInkMean = 0, renderInkMean = 0; // of the ink dots, white without ink
};
std::vector<CellComparison> compareCells(const Raster &image, const Raster &render, int size, Box area = {});
// The largest difference of two colours' channels.
int colourGap(uint32_t a, uint32_t b);
std::string describe(const CellComparison &c);

// Saves the three pictures side by side (image, render, differences in
// colour) as a PPM file for a person to look at.
void writeComparison(const Raster &image, const Raster &render, const std::string &path);

// One word of `pdftotext -bbox`: points from the page's top left.
using Word = kbtest::PdfWord;
inline std::vector<Word> pdfWords(const std::string &pdf) { return kbtest::pdfWords(pdf, 1); }
// A tool's standard output and error; its exit code in `status`.
std::string runTool(const std::string &command, int *status = nullptr);

// The face the page image draws a face name (code page 932) with, under a
// logical font of that pitch and family and the default character set.
std::string pageImageFace(const std::string &face, uint8_t pitchAndFamily = 0);

// The plain text of page 1 as `pdftotext -raw` gives it (UTF-8), or with
// `raw` false as pdftotext lays it out by itself.
std::string pdfText(const std::string &pdf, bool raw = true);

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
