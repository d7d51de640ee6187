/*
 * Checks that a page drawn as an image and the same page written as a PDF look alike. drawScene
 * runs a scene once for each output and returns the image, the PDF's path and the image's
 * resolution; a reader from readers() then turns the PDF into a second Raster through an outside
 * program. The comparing functions clip both rasters to their common area and report differences
 * by cell, by glyph or by colour, allowing for small shifts between rasterizers. Failures of the
 * programs and of the job calls are recorded as test failures, and the work goes on with whatever
 * result there is.
 */
#include "support/page_agreement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <regex>
#include <set>
#include <sstream>

#include "core/job_table.h"
#include "kbrapi101.h"
#include "platform/win.h"
#include "support/page_bitmap.h"
#include "support/shell_command.h"

namespace agreement {
namespace {

// A dot is ink when any one channel is below this level, so pure yellow counts through its blue of
// 0, while a light grey of 192 in each channel does not.
constexpr int kInkLevel = 160;

// Single quotes keep the shell from splitting a path at spaces or expanding a dollar sign in it.
std::string quoted(const std::string &path) { return "'" + path + "'"; }

// The next header field of a PPM file, past white space and comment lines.
std::string ppmField(std::istream &in) {
    std::string field;
    // A word starting with # opens a comment, so the rest of its line is dropped and the next word
    // is tried.
    while (in >> field && field[0] == '#') {
        std::string rest;
        std::getline(in, rest);
    }
    return field;
}

Raster readPpm(const std::string &path) {
    Raster r;
    std::ifstream in(path, std::ios::binary);
    const std::string magic = ppmField(in);
    r.width = std::atoi(ppmField(in).c_str());
    r.height = std::atoi(ppmField(in).c_str());
    const int maxValue = std::atoi(ppmField(in).c_str());
    // Exactly one white-space byte parts the header from the dots. Skipping more could swallow a
    // first sample whose value happens to be that of a space or a line break.
    in.get();
    // A file that could not be opened ends here too: its fields come back empty and atoi makes 0
    // of them.
    if (magic != "P6" || maxValue != 255 || r.width <= 0 || r.height <= 0) {
        ADD_FAILURE() << "no picture in " << path;
        return {};
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(r.width) * r.height * 3);
    in.read(reinterpret_cast<char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Reading exactly the expected number of bytes leaves the stream good; a file that is too
    // short does not.
    EXPECT_TRUE(in.good()) << path;
    // Dots are packed as 0x00RRGGBB, red highest, which is the reverse of the form's own colours
    // (0x00BBGGRR).
    r.rgb.resize(static_cast<size_t>(r.width) * r.height);
    for (size_t i = 0; i < r.rgb.size(); ++i)
        r.rgb[i] = (uint32_t{bytes[i * 3]} << 16) | (uint32_t{bytes[i * 3 + 1]} << 8) | bytes[i * 3 + 2];
    return r;
}

void writePpm(const Raster &r, const std::string &path) {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << r.width << " " << r.height << "\n255\n";
    for (uint32_t v : r.rgb) {
        // Each cast keeps the low eight bits, which yields red, green and blue in the order the
        // file wants.
        const char rgb[3] = {static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
        out.write(rgb, 3);
    }
}

Raster renderPoppler(const std::string &pdf, int dpi) {
    // With -singlefile the program adds only .ppm to this stem and no page number, so the name to
    // read back is known. Antialiasing is off for text and lines because grey edge dots would blur
    // the ink test.
    const std::string stem = pdf + ".poppler";
    int status = -1;
    const std::string said = kbtest::runShell("pdftoppm -r " + std::to_string(dpi) +
                                                  " -aa no -aaVector no -singlefile -f 1 -l 1 " + quoted(pdf) +
                                                  " " + quoted(stem),
                                              &status);
    EXPECT_EQ(status, 0) << said;
    // A message fails the test even when the exit status is 0.
    EXPECT_EQ(said, "") << "pdftoppm on " << pdf;
    return readPpm(stem + ".ppm");
}

// Ghostscript finds CID fonts through its cidfmap, which names a few
// Japanese faces only and stands in a Mincho face for every other one. The
// map given it here names each non-embedded CID font of the document that is
// installed, as a reader that has the document's faces draws them.
std::string cidFontMap(const std::string &pdf) {
    const std::string folder = pdf + ".cidfmap";
    std::filesystem::create_directories(folder);
    std::string map;
    std::set<std::string> named;
    std::istringstream rows(kbtest::runShell("pdffonts " + quoted(pdf)));
    std::string row;
    while (std::getline(rows, row)) {
        std::istringstream fields(row);
        std::string name, kind, format;
        fields >> name >> kind >> format;
        // The font type "CID TrueType" is printed as two words, so the second and third words of
        // the row are tested. The heading rows fail this test and drop out.
        if (kind != "CID" || format != "TrueType" || row.find(" no ") == std::string::npos) continue;
        // A font listed more than once gets a single entry in the map.
        if (!named.insert(name).second) continue;
        const std::string found =
            kbtest::runShell("fc-match -f '%{postscriptname}|%{file}' ':postscriptname=" + name + "'");
        const size_t bar = found.find('|');
        // fc-match answers with the closest font when the wanted one is not installed, so the name
        // it returns must equal the one asked for before its file is used.
        if (bar == std::string::npos || found.substr(0, bar) != name) continue;
        map += "/" + name + " << /FileType /TrueType /Path (" + found.substr(bar + 1) +
               ") /SubfontID 0 /CSI [(Japan1) 4] >> ;\n";
    }
    // The temporary stream is closed at the end of this statement, so the map is complete on disk
    // before Ghostscript starts. It is written even when no font qualified.
    std::ofstream(folder + "/cidfmap") << map;
    return folder;
}

// Page 1 by Ghostscript without antialiasing, with the options given.
Raster ghostscriptPage(const std::string &pdf, int dpi, const std::string &options, const std::string &out) {
    int status = -1;
    // The options stand before the file name because Ghostscript handles its arguments in order.
    // One alpha bit for text and one for graphics turn antialiasing off.
    const std::string said = kbtest::runShell(
        "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=ppmraw -dTextAlphaBits=1 -dGraphicsAlphaBits=1 "
        "-dFirstPage=1 -dLastPage=1 " +
            options + " -r" + std::to_string(dpi) + " -sOutputFile=" + quoted(out) + " " + quoted(pdf),
        &status);
    EXPECT_EQ(status, 0) << said;
    EXPECT_EQ(said, "") << "Ghostscript on " << pdf;
    return readPpm(out);
}

Raster renderGhostscript(const std::string &pdf, int dpi) {
    // Folders given with -I are searched before Ghostscript's own, so the cidfmap written there is
    // the one found.
    return ghostscriptPage(pdf, dpi, "-I" + quoted(cidFontMap(pdf)), pdf + ".gs.ppm");
}

using DotTest = std::function<bool(const Raster &, int x, int y)>;

// The dots of a raster that `picked` takes, grown by `by` dots in every
// direction, over the area both rasters cover (`width` x `height`); only
// what reaches into `within` is worked out.
std::vector<uint8_t> grownDots(const Raster &r, int width, int height, int by, const DotTest &picked,
                               const Box &within) {
    // Growing runs in two passes, first along the rows and then down the columns, which gives a
    // full square at much less cost than marking the square around each dot. With by = 2 a dot at
    // (10, 10) first marks x 8 to 12 in row 10, then rows 8 to 12 below those. The result is
    // indexed over the whole width, not relative to within, and is complete only inside within.
    std::vector<uint8_t> rows(static_cast<size_t>(width) * height, 0), out(rows.size(), 0);
    // Dots up to by outside the wanted area are read as well, since they can reach into it.
    const int left = std::max(0, within.left - by), right = std::min(width, within.right + by);
    const int top = std::max(0, within.top - by), bottom = std::min(height, within.bottom + by);
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            if (!picked(r, x, y)) continue;
            // The limits keep a mark in its own row; without them one near the edge would run into
            // the neighbouring row.
            for (int dx = std::max(0, x - by); dx <= std::min(width - 1, x + by); ++dx)
                rows[static_cast<size_t>(y) * width + dx] = 1;
        }
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            if (!rows[static_cast<size_t>(y) * width + x]) continue;
            for (int dy = std::max(0, y - by); dy <= std::min(height - 1, y + by); ++dy)
                out[static_cast<size_t>(dy) * width + x] = 1;
        }
    return out;
}

// Gives the ink test the form of a DotTest, for grownDots and farCells.
bool inked(const Raster &r, int x, int y) { return r.ink(x, y); }

} // namespace

uint32_t Raster::at(int x, int y) const {
    // Everything outside the raster reads as white paper, which lets writeComparison walk over two
    // rasters of unequal size.
    if (x < 0 || y < 0 || x >= width || y >= height) return 0xFFFFFF;
    return rgb[static_cast<size_t>(y) * width + x];
}

bool Raster::ink(int x, int y) const {
    const uint32_t v = at(x, y);
    return ((v >> 16) & 0xFF) < kInkLevel || ((v >> 8) & 0xFF) < kInkLevel || (v & 0xFF) < kInkLevel;
}

std::string describe(const Box &b) {
    if (b.empty()) return "(none)";
    std::ostringstream s;
    s << "(" << b.left << "," << b.top << ")-(" << b.right << "," << b.bottom << ")";
    return s.str();
}

Box inkBox(const Raster &raster, Box within) {
    // An empty box stands for the whole raster.
    if (within.empty()) within = {0, 0, raster.width, raster.height};
    // The box starts inside out, so the first ink dot sets all four edges. Right and bottom lie
    // one past the last dot: a single dot at (5, 7) gives (5,7)-(6,8).
    Box b{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (int y = std::max(0, within.top); y < std::min(raster.height, within.bottom); ++y)
        for (int x = std::max(0, within.left); x < std::min(raster.width, within.right); ++x) {
            if (!raster.ink(x, y)) continue;
            b.left = std::min(b.left, x);
            b.top = std::min(b.top, y);
            b.right = std::max(b.right, x + 1);
            b.bottom = std::max(b.bottom, y + 1);
        }
    // An untouched left edge means no ink was found, and the inverted box must not reach the
    // caller.
    return b.left == INT32_MAX ? Box{} : b;
}

Box lineBand(size_t i, int dpi, int width, int32_t top, int32_t pitch) {
    const int32_t lineTop = top + static_cast<int32_t>(i) * pitch;
    return {0, static_cast<int>((lineTop - 50) * dpi / 2540.0), width,
            static_cast<int>((lineTop + pitch - 50) * dpi / 2540.0)};
}

Scene pageScene(const std::string &name) {
    Scene scene;
    scene.name = name;
    scene.form = fb::onePage(501);
    return scene;
}

// The same form, settings and drawing calls go through two jobs, first the image on the printer DC
// and then the PDF without a DC, so a difference between the results comes from the output kind.
Outputs drawScene(const Scene &scene, const std::string &folder) {
    Outputs out;
    const std::string form = folder + "/" + scene.name + ".frm";
    EXPECT_TRUE(fb::writeForm(scene.form, form)) << form;
    win::HDC printer = win::CreateDCA("WINSPOOL", win::VIRTUAL_PRINTER_NAME, nullptr, nullptr);
    EXPECT_NE(printer, nullptr);
    out.pdf = folder + "/" + scene.name + ".pdf";
    for (const int32_t kind : {KB_KIND_PNG, KB_KIND_PDF}) {
        const bool pdf = kind == KB_KIND_PDF;
        const KBHDC dc = pdf ? 0 : reinterpret_cast<KBHDC>(printer);
        // A PDF job gets its path here, while an image job is given its path at kbStartDoc; the
        // call that does not take it receives null.
        const int32_t h = kbCreate(kind, 0, dc, 0, 0, 0, pdf ? out.pdf.c_str() : nullptr);
        EXPECT_GT(h, 0) << scene.name << ": open error " << kbGetOpenError();
        // After a failed open there is no job to use. The failure is already recorded, and the
        // other output is still tried.
        if (h <= 0) continue;
        if (scene.settings) scene.settings(h);
        EXPECT_EQ(kbSetForm(h, form.c_str(), 1, nullptr, scene.zoom, 0, 0), 0) << scene.name;
        const std::string png = folder + "/" + scene.name + ".png";
        EXPECT_EQ(kbStartDoc(h, scene.name.c_str(), pdf ? nullptr : png.c_str()), 0) << scene.name;
        if (scene.draw) scene.draw(h);
        if (!pdf) {
            // The dots are read from the running job's page rather than from the PNG file, so this
            // has to happen after the drawing and before kbEndPage.
            const PageBitmap page = readPageBitmap(*liveJob(h));
            out.image.width = page.width;
            out.image.height = page.height;
            out.image.rgb = page.pixels;
        }
        EXPECT_EQ(kbEndPage(h), 0) << scene.name;
        EXPECT_EQ(kbEndDoc(h), 0) << scene.name;
        EXPECT_EQ(kbClose(h), 0) << scene.name;
    }
    win::DeleteDC(printer);
    // A form without sections is taken as A4 upright, 11906 twips wide.
    const int32_t paperWidth = scene.form.sections.empty() ? 11906 : scene.form.sections.front().paperWidth;
    // There are 1440 twips to the inch, so an A4 page 4961 dots wide gives 600.02, rounded to 600
    // dpi. If the image job failed, the width and with it the result are 0.
    out.dpi = static_cast<int>(std::lround(out.image.width * 1440.0 / paperWidth));
    return out;
}

Raster renderInstalledGhostscript(const std::string &pdf, int dpi) {
    // No font map is passed, so this shows what the installed Ghostscript makes of the page with
    // its own settings. The output name differs from renderGhostscript's, and both pictures can
    // stay side by side.
    return ghostscriptPage(pdf, dpi, "", pdf + ".installed-gs.ppm");
}

const std::vector<Reader> &readers() {
    // The list is static because callers receive a reference to it.
    static const std::vector<Reader> all = {{"poppler", renderPoppler}, {"Ghostscript", renderGhostscript}};
    return all;
}

namespace {

// One glyph of either raster: ink dots of both less than three dots apart,
// so that a stroke one rasterizer sets apart from its glyph stays with it.
// Each raster's share has its own box, centre and dots.
struct Share {
    // Starts inside out and stays so while dots is 0, so the box may be used only once a dot has
    // been added.
    Box box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    double sumX = 0, sumY = 0;
    int dots = 0;

    void add(int x, int y) {
        box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
               std::max(box.bottom, y + 1)};
        // Sums of positions, to be divided by dots for the centre. Both shares sum the same corner
        // of a dot, so the difference of two centres needs no half-dot correction.
        sumX += x;
        sumY += y;
        ++dots;
    }
};

struct Cluster {
    // Covers the ink of both rasters together. A dot inked in both is added to both shares, and
    // either share may stay empty.
    Box box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    Share image, render;
};

// Collects connected ink by a flood fill over the union of both rasters. The area must not be
// empty and should lie within them, which disagreement sees to through commonArea. The label array
// is indexed relative to the area's corner.
std::vector<Cluster> inkClusters(const Raster &image, const Raster &render, const Box &area) {
    const int width = area.right - area.left, height = area.bottom - area.top;
    std::vector<int> label(static_cast<size_t>(width) * height, -1);
    auto ink = [&](int x, int y) { return image.ink(x, y) || render.ink(x, y); };
    std::vector<Cluster> clusters;
    // An explicit stack instead of recursion, since a large inked area could exhaust the call
    // stack.
    std::vector<std::pair<int, int>> stack;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x) {
            const size_t at = static_cast<size_t>(y - area.top) * width + (x - area.left);
            if (label[at] >= 0 || !ink(x, y)) continue;
            Cluster c;
            const int id = static_cast<int>(clusters.size());
            // A dot is labelled when it is pushed, not when it is popped, so no dot enters the
            // stack twice or is counted twice.
            label[at] = id;
            stack.push_back({x, y});
            while (!stack.empty()) {
                const auto [cx, cy] = stack.back();
                stack.pop_back();
                c.box = {std::min(c.box.left, cx), std::min(c.box.top, cy), std::max(c.box.right, cx + 1),
                         std::max(c.box.bottom, cy + 1)};
                if (image.ink(cx, cy)) c.image.add(cx, cy);
                if (render.ink(cx, cy)) c.render.add(cx, cy);
                // Neighbours up to two dots away in either direction join the cluster: ink at x =
                // 10 and x = 12 belongs together, while x = 10 and x = 13 need a dot between them.
                for (int ny = std::max(area.top, cy - 2); ny <= std::min(area.bottom - 1, cy + 2); ++ny)
                    for (int nx = std::max(area.left, cx - 2); nx <= std::min(area.right - 1, cx + 2); ++nx) {
                        const size_t n = static_cast<size_t>(ny - area.top) * width + (nx - area.left);
                        if (label[n] >= 0 || !ink(nx, ny)) continue;
                        label[n] = id;
                        stack.push_back({nx, ny});
                    }
            }
            clusters.push_back(c);
        }
    return clusters;
}

constexpr int kFar = 2;           // dots between ink that no longer counts as the same stroke
constexpr double kCentre = 2.5;   // dots a glyph's centre may move
constexpr int kLargestGlyph = 96; // clusters larger than this are rules and frames, not glyphs
constexpr int kWeighedGlyph = 20; // dots a glyph needs for its weight to be compared
constexpr int kStrayDots = 2;     // single dots that two rasterizers set apart

} // namespace

namespace {

// The area both rasters cover, within `area` (all of it when empty).
Box commonArea(const Raster &image, const Raster &render, Box area) {
    // Clipping an area that lies beyond the rasters leaves its right edge left of its left edge or
    // its bottom above its top, so callers test the result with empty() before using it.
    const int width = std::min(image.width, render.width), height = std::min(image.height, render.height);
    if (area.empty()) area = {0, 0, width, height};
    return {std::max(area.left, 0), std::max(area.top, 0), std::min(area.right, width),
            std::min(area.bottom, height)};
}

// Cells holding more than kStrayDots dots that `picked` takes on one raster
// farther than kFar dots from any it takes on the other.
std::vector<Disagreement::Cell> farCells(const Raster &image, const Raster &render, const Box &area, int cell,
                                         const DotTest &picked) {
    std::vector<Disagreement::Cell> cells;
    // A cell size of 0 would keep the loops below from ever advancing.
    if (area.empty() || cell <= 0) return cells;
    const int width = std::min(image.width, render.width), height = std::min(image.height, render.height);
    // Each raster is grown by the tolerance and the other one's dots are looked up in it. For a
    // one-dot upright rule, a shift of two dots still falls inside the grown ink and counts
    // nothing; a shift of three makes all its dots stray on one side and missing on the other.
    const std::vector<uint8_t> nearImage = grownDots(image, width, height, kFar, picked, area);
    const std::vector<uint8_t> nearRender = grownDots(render, width, height, kFar, picked, area);
    for (int top = area.top; top < area.bottom; top += cell)
        for (int left = area.left; left < area.right; left += cell) {
            Disagreement::Cell c;
            // Cells at the right and bottom are cut to the area: a width of 250 with cells of 100
            // ends in one from 200 to 250.
            c.cell = {left, top, std::min(left + cell, area.right), std::min(top + cell, area.bottom)};
            for (int y = c.cell.top; y < c.cell.bottom; ++y)
                for (int x = c.cell.left; x < c.cell.right; ++x) {
                    const size_t at = static_cast<size_t>(y) * width + x;
                    // Stray dots are the render's with nothing near them in the image; missing
                    // dots are the image's with nothing near them in the render.
                    if (picked(render, x, y) && !nearImage[at]) ++c.strayDots;
                    if (picked(image, x, y) && !nearRender[at]) ++c.missingDots;
                }
            // The two counts are held against the limit separately, so two stray and two missing
            // dots together still pass.
            if (c.strayDots > kStrayDots || c.missingDots > kStrayDots) cells.push_back(c);
        }
    return cells;
}

} // namespace

std::vector<Disagreement::Cell> colourDisagreement(const Raster &image, const Raster &render, uint32_t rgb,
                                                   Box area, int cell) {
    // Largest difference allowed in each channel. For 0xFF0000 the dot 0xDF2020 is still taken,
    // each channel being 32 off, but 0xDE0000 is not.
    constexpr int kNear = 32;
    const DotTest ofColour = [rgb](const Raster &r, int x, int y) {
        const uint32_t v = r.at(x, y);
        for (int shift : {16, 8, 0})
            if (std::abs(static_cast<int>((v >> shift) & 0xFF) - static_cast<int>((rgb >> shift) & 0xFF)) >
                kNear)
                return false;
        return true;
    };
    return farCells(image, render, commonArea(image, render, area), cell, ofColour);
}

// Judges the page in two ways: farCells finds ink with no counterpart nearby, and the clusters
// show whether single glyphs moved or changed weight. The means run over all glyphs found in both
// rasters, moved or not, so they reveal a common drift too small to mark any one glyph.
Disagreement disagreement(const Raster &image, const Raster &render, Box area, int cell) {
    area = commonArea(image, render, area);
    Disagreement d;
    if (area.empty()) return d;
    d.cells = farCells(image, render, area, cell, inked);
    for (const Cluster &c : inkClusters(image, render, area)) {
        // Being too large in one direction is enough to be left out, so a long thin rule is not
        // measured as a glyph.
        if (c.box.right - c.box.left > kLargestGlyph || c.box.bottom - c.box.top > kLargestGlyph) continue;
        if (c.image.dots == 0) continue; // left to the far ink of the cells
        Disagreement::Glyph g;
        g.box = c.image.box;
        g.imageDots = c.image.dots;
        g.renderDots = c.render.dots;
        const Share &a = c.image, &r = c.render;
        // Without render dots there is no centre to compare. Such a glyph is reported as moved
        // below, but it does not enter the means or glyphCount.
        if (r.dots > 0) {
            g.dx = r.sumX / r.dots - a.sumX / a.dots;
            g.dy = r.sumY / r.dots - a.sumY / a.dots;
            d.meanDx += g.dx;
            d.meanDy += g.dy;
            ++d.glyphCount;
        }
        // A stroke a dot and a half wide falls on one or two dots, so a
        // glyph's centre may move with no edge moving: a glyph has moved
        // when its centre and both its edges moved the same way.
        auto movedAlong = [](double centre, int lowEdge, int highEdge) {
            // With the centre 3 dots to the right, a left edge moved by 3 and a right edge moved
            // by 1 do not count as a move; both edges need at least 2.
            if (centre > kCentre) return lowEdge >= kFar && highEdge >= kFar;
            if (centre < -kCentre) return lowEdge <= -kFar && highEdge <= -kFar;
            return false;
        };
        // Testing for an empty render share first also keeps its inverted box out of the
        // subtractions, where INT32_MIN less an edge would overflow.
        const bool moved = r.dots == 0 ||
                           movedAlong(g.dx, r.box.left - a.box.left, r.box.right - a.box.right) ||
                           movedAlong(g.dy, r.box.top - a.box.top, r.box.bottom - a.box.bottom);
        // Small glyphs are spared because a few dots change their weight greatly. For 30 image
        // dots, fewer than 10 or more than 90 in the render are reported.
        const bool weight = a.dots >= kWeighedGlyph && (r.dots * 3 < a.dots || r.dots > 3 * a.dots);
        if (moved || weight) d.glyphs.push_back(g);
    }
    // Up to here the means hold sums; with no glyph counted they are left alone, which avoids
    // dividing by zero.
    if (d.glyphCount > 0) {
        d.meanDx /= d.glyphCount;
        d.meanDy /= d.glyphCount;
    }
    return d;
}

namespace {

// Sums of channels, for a mean colour.
struct ColourSum {
    uint64_t r = 0, g = 0, b = 0;
    int dots = 0;
    void add(uint32_t v) {
        r += (v >> 16) & 0xFF;
        g += (v >> 8) & 0xFF;
        b += v & 0xFF;
        ++dots;
    }
    uint32_t mean() const {
        // No dots give white, so a cell without ink in either raster shows equal ink means.
        if (dots == 0) return 0xFFFFFF;
        // Adding half the count rounds to the nearest value: channels of 1 and 2 sum to 3, and (3
        // + 1) / 2 gives 2.
        auto m = [&](uint64_t c) { return static_cast<uint32_t>((c + dots / 2) / dots); };
        return (m(r) << 16) | (m(g) << 8) | m(b);
    }
};

} // namespace

// Unlike farCells, this returns a result for each cell of the area whether or not the rasters
// agree there, and leaves the judgement to the caller.
std::vector<CellComparison> compareCells(const Raster &image, const Raster &render, int size, Box area) {
    const int width = std::min(image.width, render.width), height = std::min(image.height, render.height);
    area = commonArea(image, render, area);
    std::vector<CellComparison> cells;
    if (area.empty() || size <= 0) return cells;
    const std::vector<uint8_t> nearImage = grownDots(image, width, height, kFar, inked, area);
    const std::vector<uint8_t> nearRender = grownDots(render, width, height, kFar, inked, area);
    for (int top = area.top; top < area.bottom; top += size)
        for (int left = area.left; left < area.right; left += size) {
            CellComparison c;
            c.cell = {left, top, std::min(left + size, area.right), std::min(top + size, area.bottom)};
            // Two kinds of mean are kept: over all dots, which also changes with how much paper
            // shows, and over ink dots alone, which tells the colour of the drawing.
            ColourSum imageAll, renderAll, imageInk, renderInk;
            for (int y = c.cell.top; y < c.cell.bottom; ++y)
                for (int x = c.cell.left; x < c.cell.right; ++x) {
                    const size_t at = static_cast<size_t>(y) * width + x;
                    imageAll.add(image.at(x, y));
                    renderAll.add(render.at(x, y));
                    if (image.ink(x, y)) {
                        imageInk.add(image.at(x, y));
                        if (!nearRender[at]) ++c.missingDots;
                    }
                    if (render.ink(x, y)) {
                        renderInk.add(render.at(x, y));
                        if (!nearImage[at]) ++c.strayDots;
                    }
                }
            c.imageInk = imageInk.dots;
            c.renderInk = renderInk.dots;
            c.imageMean = imageAll.mean();
            c.renderMean = renderAll.mean();
            c.imageInkMean = imageInk.mean();
            c.renderInkMean = renderInk.mean();
            cells.push_back(c);
        }
    return cells;
}

int colourGap(uint32_t a, uint32_t b) {
    // The result is the largest difference in any one channel, not a sum: 0xFF8000 against
    // 0xF08010 differs by 15, 0 and 16, which gives 16.
    int gap = 0;
    for (int shift : {0, 8, 16})
        gap = std::max(gap,
                       std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
    return gap;
}

std::string describe(const CellComparison &c) {
    std::ostringstream s;
    // The counts are written before std::hex switches the stream, so they stay decimal. The fill
    // character lasts, but setw holds for one value only and is repeated for each colour.
    s << "cell " << describe(c.cell) << ": ink " << c.imageInk << " / " << c.renderInk << " dots, "
      << c.strayDots << " stray and " << c.missingDots << " missing, mean " << std::hex << std::setfill('0')
      << std::setw(6) << c.imageMean << " / " << std::setw(6) << c.renderMean << ", ink " << std::setw(6)
      << c.imageInkMean << " / " << std::setw(6) << c.renderInkMean;
    return s.str();
}

std::string describe(const Disagreement &d, size_t upTo) {
    std::ostringstream s;
    s << d.cells.size() << " cells with ink far from the other's, " << d.glyphs.size() << " of " << d.glyphCount
      << " glyphs moved, glyphs moved by (" << d.meanDx << ", " << d.meanDy << ") on average";
    // upTo limits the cells and the glyphs separately; the totals above still count those not
    // listed.
    for (size_t i = 0; i < d.cells.size() && i < upTo; ++i)
        s << "\n  cell " << describe(d.cells[i].cell) << ": " << d.cells[i].strayDots << " stray and "
          << d.cells[i].missingDots << " missing dots";
    for (size_t i = 0; i < d.glyphs.size() && i < upTo; ++i) {
        const Disagreement::Glyph &g = d.glyphs[i];
        s << "\n  glyph " << describe(g.box) << ": centre moved by (" << g.dx << ", " << g.dy << "), "
          << g.renderDots << " dots for " << g.imageDots;
    }
    return s.str();
}

void writeComparison(const Raster &image, const Raster &render, const std::string &path) {
    // The larger extent of either raster is used, and the smaller one is filled up with white by
    // at().
    const int width = std::max(image.width, render.width), height = std::max(image.height, render.height);
    Raster side;
    side.width = width * 3;
    side.height = height;
    side.rgb.assign(static_cast<size_t>(side.width) * height, 0xFFFFFF);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const size_t row = static_cast<size_t>(y) * side.width;
            side.rgb[row + x] = image.at(x, y);
            side.rgb[row + width + x] = render.at(x, y);
            const bool a = image.ink(x, y), b = render.ink(x, y);
            // The third panel lays both over each other: black where both have ink, blue where
            // only the image has, red where only the render has.
            side.rgb[row + 2 * width + x] = a && b ? 0x000000 : a ? 0x2040FF : b ? 0xFF2020 : 0xFFFFFF;
        }
    writePpm(side, path);
}

// Lets tests that include only this header run a shell command.
std::string runTool(const std::string &command, int *status) { return kbtest::runShell(command, status); }

std::string pageImageFace(const std::string &face, uint8_t pitchAndFamily) {
    win::HDC dc = win::CreateCompatibleDC(nullptr);
    // GDI settles on an actual face only when the font is selected into a DC, so the name read
    // back afterwards may differ from the one asked for.
    win::HFONT font = win::CreateFontA(-100, 0, 0, 0, win::FW_NORMAL, 0, 0, 0, win::DEFAULT_CHARSET, 0, 0, 0,
                                       pitchAndFamily, face.c_str());
    win::HGDIOBJ previous = win::SelectObject(dc, font);
    char name[64] = {};
    win::GetTextFaceA(dc, sizeof name, name);
    // The font has to leave the DC before it is deleted, as a selected GDI object must not be.
    win::SelectObject(dc, previous);
    win::DeleteObject(font);
    win::DeleteDC(dc);
    return name;
}

std::string pdfText(const std::string &pdf, bool raw) {
    // The raw text, in the order of the page's content, and the plain text, in reading order, get
    // names of their own, so one call does not overwrite the other's file.
    const std::string text = pdf + (raw ? ".txt" : ".plain.txt");
    int status = -1;
    const std::string said = kbtest::runShell(std::string("pdftotext ") + (raw ? "-raw " : "") +
                                                  "-enc UTF-8 -f 1 -l 1 " + quoted(pdf) + " " + quoted(text),
                                              &status);
    EXPECT_EQ(status, 0) << said;
    std::ifstream in(text);
    return std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Folder::Folder(const std::string &prefix) {
    // With the variable set to a folder, results go under a fixed name there and outlive the test.
    // Files of an earlier run are not cleared first.
    if (const char *keep = std::getenv("KB_AGREEMENT_KEEP"); keep && *keep) {
        path_ = std::string(keep) + "/" + prefix;
        std::error_code ec;
        std::filesystem::create_directories(path_, ec);
        keep_ = true;
        return;
    }
    std::string pattern = "/tmp/" + prefix + "XXXXXX";
    // mkdtemp writes the chosen name into the pattern's own buffer, so the path is copied into
    // path_ before the string goes away.
    const char *made = mkdtemp(pattern.data());
    EXPECT_NE(made, nullptr);
    path_ = made ? made : "/tmp";
}

Folder::~Folder() {
    // /tmp itself is the path when no folder could be made, and it must not be removed with
    // everything in it.
    if (keep_ || path_ == "/tmp") return;
    std::error_code ec;
    // The form with an error code does not throw on a failed removal, which matters in a
    // destructor.
    std::filesystem::remove_all(path_, ec);
}

} // namespace agreement
