#include "support/page_agreement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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

constexpr int kCell = 16;
constexpr int kInkLevel = 160;

std::string quoted(const std::string &path) { return "'" + path + "'"; }

// The next header field of a PPM file, past white space and comment lines.
std::string ppmField(std::istream &in) {
    std::string field;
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
    in.get();
    if (magic != "P6" || maxValue != 255 || r.width <= 0 || r.height <= 0) {
        ADD_FAILURE() << "no picture in " << path;
        return {};
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(r.width) * r.height * 3);
    in.read(reinterpret_cast<char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    EXPECT_TRUE(in.good()) << path;
    r.rgb.resize(static_cast<size_t>(r.width) * r.height);
    for (size_t i = 0; i < r.rgb.size(); ++i)
        r.rgb[i] = (uint32_t{bytes[i * 3]} << 16) | (uint32_t{bytes[i * 3 + 1]} << 8) | bytes[i * 3 + 2];
    return r;
}

void writePpm(const Raster &r, const std::string &path) {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << r.width << " " << r.height << "\n255\n";
    for (uint32_t v : r.rgb) {
        const char rgb[3] = {static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
        out.write(rgb, 3);
    }
}

Raster renderPoppler(const std::string &pdf, int dpi) {
    const std::string stem = pdf + ".poppler";
    int status = -1;
    const std::string said = kbtest::runShell("pdftoppm -r " + std::to_string(dpi) +
                                                  " -aa no -aaVector no -singlefile -f 1 -l 1 " + quoted(pdf) +
                                                  " " + quoted(stem),
                                              &status);
    EXPECT_EQ(status, 0) << said;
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
        if (kind != "CID" || format != "TrueType" || row.find(" no ") == std::string::npos) continue;
        if (!named.insert(name).second) continue;
        const std::string found =
            kbtest::runShell("fc-match -f '%{postscriptname}|%{file}' ':postscriptname=" + name + "'");
        const size_t bar = found.find('|');
        if (bar == std::string::npos || found.substr(0, bar) != name) continue;
        map += "/" + name + " << /FileType /TrueType /Path (" + found.substr(bar + 1) +
               ") /SubfontID 0 /CSI [(Japan1) 4] >> ;\n";
    }
    std::ofstream(folder + "/cidfmap") << map;
    return folder;
}

Raster renderGhostscript(const std::string &pdf, int dpi) {
    const std::string out = pdf + ".gs.ppm";
    int status = -1;
    const std::string said = kbtest::runShell(
        "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=ppmraw -dTextAlphaBits=1 -dGraphicsAlphaBits=1 "
        "-dFirstPage=1 -dLastPage=1 -I" +
            quoted(cidFontMap(pdf)) + " -r" + std::to_string(dpi) + " -sOutputFile=" + quoted(out) + " " +
            quoted(pdf),
        &status);
    EXPECT_EQ(status, 0) << said;
    EXPECT_EQ(said, "") << "Ghostscript on " << pdf;
    return readPpm(out);
}

// Ink dots of a raster grown by `by` dots in every direction, over the
// area both rasters cover.
std::vector<uint8_t> grownInk(const Raster &r, int width, int height, int by) {
    std::vector<uint8_t> rows(static_cast<size_t>(width) * height, 0), out(rows.size(), 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            if (!r.ink(x, y)) continue;
            for (int dx = std::max(0, x - by); dx <= std::min(width - 1, x + by); ++dx)
                rows[static_cast<size_t>(y) * width + dx] = 1;
        }
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            if (!rows[static_cast<size_t>(y) * width + x]) continue;
            for (int dy = std::max(0, y - by); dy <= std::min(height - 1, y + by); ++dy)
                out[static_cast<size_t>(dy) * width + x] = 1;
        }
    return out;
}

bool edgesAgree(const Box &a, const Box &b, int tolerance) {
    if (a.empty() || b.empty()) return true; // left to the dot counts
    return std::abs(a.left - b.left) <= tolerance && std::abs(a.top - b.top) <= tolerance &&
           std::abs(a.right - b.right) <= tolerance && std::abs(a.bottom - b.bottom) <= tolerance;
}

} // namespace

uint32_t Raster::at(int x, int y) const {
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
    if (within.empty()) within = {0, 0, raster.width, raster.height};
    Box b{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (int y = std::max(0, within.top); y < std::min(raster.height, within.bottom); ++y)
        for (int x = std::max(0, within.left); x < std::min(raster.width, within.right); ++x) {
            if (!raster.ink(x, y)) continue;
            b.left = std::min(b.left, x);
            b.top = std::min(b.top, y);
            b.right = std::max(b.right, x + 1);
            b.bottom = std::max(b.bottom, y + 1);
        }
    return b.left == INT32_MAX ? Box{} : b;
}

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
        const int32_t h = kbCreate(kind, 0, dc, 0, 0, 0, pdf ? out.pdf.c_str() : nullptr);
        EXPECT_GT(h, 0) << scene.name << ": open error " << kbGetOpenError();
        if (h <= 0) continue;
        if (scene.settings) scene.settings(h);
        EXPECT_EQ(kbSetForm(h, form.c_str(), 1, nullptr, 100, 0, 0), 0) << scene.name;
        const std::string png = folder + "/" + scene.name + ".png";
        EXPECT_EQ(kbStartDoc(h, scene.name.c_str(), pdf ? nullptr : png.c_str()), 0) << scene.name;
        if (scene.draw) scene.draw(h);
        if (!pdf) {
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
    const int32_t paperWidth = scene.form.sections.empty() ? 11906 : scene.form.sections.front().paperWidth;
    out.dpi = static_cast<int>(std::lround(out.image.width * 1440.0 / paperWidth));
    return out;
}

const std::vector<Reader> &readers() {
    static const std::vector<Reader> all = {{"poppler", renderPoppler}, {"Ghostscript", renderGhostscript}};
    return all;
}

std::vector<CellFault> disagreeingCells(const Raster &image, const Raster &render, int tolerance) {
    const int width = std::min(image.width, render.width), height = std::min(image.height, render.height);
    const std::vector<uint8_t> nearImage = grownInk(image, width, height, tolerance);
    const std::vector<uint8_t> nearRender = grownInk(render, width, height, tolerance);
    std::vector<CellFault> faults;
    for (int top = 0; top < height; top += kCell)
        for (int left = 0; left < width; left += kCell) {
            CellFault f;
            f.cell = {left, top, std::min(left + kCell, width), std::min(top + kCell, height)};
            for (int y = f.cell.top; y < f.cell.bottom; ++y)
                for (int x = f.cell.left; x < f.cell.right; ++x) {
                    const size_t at = static_cast<size_t>(y) * width + x;
                    if (render.ink(x, y) && !nearImage[at]) ++f.strayDots;
                    if (image.ink(x, y) && !nearRender[at]) ++f.missingDots;
                }
            f.imageInk = inkBox(image, f.cell);
            f.renderInk = inkBox(render, f.cell);
            if (f.strayDots || f.missingDots || !edgesAgree(f.imageInk, f.renderInk, tolerance))
                faults.push_back(f);
        }
    return faults;
}

std::string describe(const std::vector<CellFault> &faults, size_t upTo) {
    std::ostringstream s;
    s << faults.size() << " cells disagree";
    for (size_t i = 0; i < faults.size() && i < upTo; ++i) {
        const CellFault &f = faults[i];
        s << "\n  cell " << describe(f.cell) << ": image ink " << describe(f.imageInk) << ", rendered "
          << describe(f.renderInk) << ", " << f.strayDots << " stray and " << f.missingDots << " missing dots";
    }
    return s.str();
}

void writeComparison(const Raster &image, const Raster &render, const std::string &path) {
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
            side.rgb[row + 2 * width + x] = a && b ? 0x000000 : a ? 0x2040FF : b ? 0xFF2020 : 0xFFFFFF;
        }
    writePpm(side, path);
}

std::vector<Word> pdfWords(const std::string &pdf) {
    const std::string html = pdf + ".words.html";
    int status = -1;
    const std::string said =
        kbtest::runShell("pdftotext -bbox -enc UTF-8 -f 1 -l 1 " + quoted(pdf) + " " + quoted(html), &status);
    EXPECT_EQ(status, 0) << said;
    std::ifstream in(html);
    const std::string doc{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::regex word(
        R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re");
    std::vector<Word> words;
    for (auto it = std::sregex_iterator(doc.begin(), doc.end(), word); it != std::sregex_iterator(); ++it)
        words.push_back(
            {std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4]), (*it)[5]});
    return words;
}

std::string pdfText(const std::string &pdf) {
    const std::string text = pdf + ".txt";
    int status = -1;
    const std::string said =
        kbtest::runShell("pdftotext -raw -enc UTF-8 -f 1 -l 1 " + quoted(pdf) + " " + quoted(text), &status);
    EXPECT_EQ(status, 0) << said;
    std::ifstream in(text);
    return std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Folder::Folder(const std::string &prefix) {
    if (const char *keep = std::getenv("KB_AGREEMENT_KEEP"); keep && *keep) {
        path_ = std::string(keep) + "/" + prefix;
        std::error_code ec;
        std::filesystem::create_directories(path_, ec);
        keep_ = true;
        return;
    }
    std::string pattern = "/tmp/" + prefix + "XXXXXX";
    const char *made = mkdtemp(pattern.data());
    EXPECT_NE(made, nullptr);
    path_ = made ? made : "/tmp";
}

Folder::~Folder() {
    if (keep_ || path_ == "/tmp") return;
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

} // namespace agreement
