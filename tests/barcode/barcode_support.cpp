/*
 * Measures and decodes the symbols that tests draw, and opens and closes the jobs that draw them.
 * An image goes through readPng and readingRuns to a list of bar and space widths, which tests
 * compare with modules taken from zint, or it goes to the zxing and zbar command-line readers. A
 * PDF file is rendered to images for the same readers or unpacked so that its rectangles can be
 * listed. The job helpers record open handles in jobs; a job must be finished before its file is
 * read, and TearDown closes those left over.
 */
#include "barcode/barcode_support.h"

#include <cmath>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>

#include "core/job_table.h"
#include "kbrapi101.h"
#include "support/form_builder.h"
#include "support/shell_command.h"

// After the platform headers: libpng defines TRUE and FALSE.
#include <png.h>

namespace bctest {

// Converts hundredths of a millimetre, 2540 to the inch, to dots, rounding once at the end. A
// scale of 100 gives hundredths of a dot: 44 at 48 % and 600 dpi is 4.99 dots, so 5 at scale 1 and
// 499 at scale 100.
int64_t nearestDots(int64_t v, int64_t zoom, int64_t dpi, int64_t scale) {
    const long double inches = static_cast<long double>(v) / 2540.0L;
    return std::llround(inches * scale * zoom / 100.0L * dpi);
}

// A single quote cannot stand inside single quotes, so it closes the string, adds an escaped quote
// and opens it again: it's becomes 'it'\''s'.
std::string shellQuote(const std::string &s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

Grey readPng(const std::string &path) {
    Grey g;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return g;
    // Makes libpng convert to one grey byte per pixel. It must be set before PNG_IMAGE_SIZE, which
    // depends on the format.
    image.format = PNG_FORMAT_GRAY;
    g.width = static_cast<int>(image.width);
    g.height = static_cast<int>(image.height);
    g.px.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, g.px.data(), 0, nullptr)) return Grey{};
    return g;
}

Box inkBox(const Grey &g) {
    // Starts inside out, so the first ink pixel sets all four sides. Right and bottom lie one past
    // the ink: a single pixel at 3, 7 gives 3, 7, 4, 8. Without ink, right stays -1.
    Box b{g.width, g.height, -1, -1};
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x) {
            if (!g.ink(x, y)) continue;
            b.left = std::min(b.left, x);
            b.top = std::min(b.top, y);
            b.right = std::max(b.right, x + 1);
            b.bottom = std::max(b.bottom, y + 1);
        }
    if (b.right < 0) return Box{};
    return b;
}

namespace {

// Skips leading paper, so the first run is a bar. Ink 2, paper 1, ink 3, paper 4 gives 2, 1, 3: an
// even count means that the last run is paper.
template <class Ink> std::vector<int> runsOf(int from, int to, Ink ink) {
    std::vector<int> runs;
    int i = from;
    while (i < to && !ink(i)) ++i;
    while (i < to) {
        const bool state = ink(i);
        int n = 0;
        while (i < to && ink(i) == state) {
            ++n;
            ++i;
        }
        runs.push_back(n);
    }
    // Paper after the last bar is not a run of the symbol.
    if (runs.size() % 2 == 0 && !runs.empty()) runs.pop_back();
    return runs;
}

std::string readAll(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// A row of zint --dump (hexadecimal digits, spaces between bytes) as modules.
std::string dumpRowBits(const std::string &line) {
    std::string bits;
    for (char c : line) {
        if (c == ' ') continue;
        // Expects upper-case digits; A is 10 and becomes 1010.
        const int v = c >= 'A' ? c - 'A' + 10 : c - '0';
        for (int b = 3; b >= 0; --b) bits += (v >> b) & 1 ? '1' : '0';
    }
    return bits;
}

} // namespace

std::vector<int> rowRuns(const Grey &g, int y, int from, int to) {
    return runsOf(from, to, [&](int x) { return g.ink(x, y); });
}

std::vector<int> columnRuns(const Grey &g, int x, int from, int to) {
    return runsOf(from, to, [&](int y) { return g.ink(x, y); });
}

// Scans through the middle of all ink on the page, so the symbol must be alone there. Odd
// directions are scanned downwards, and 2 and 3 are reversed to restore the order from start to
// stop.
std::vector<int> readingRuns(const Grey &g, int direction) {
    const Box b = inkBox(g);
    if (b.empty()) return {};
    std::vector<int> runs = direction % 2 == 0 ? rowRuns(g, (b.top + b.bottom) / 2, b.left, b.right)
                                               : columnRuns(g, (b.left + b.right) / 2, b.top, b.bottom);
    if (direction >= 2) std::reverse(runs.begin(), runs.end());
    return runs;
}

std::string zxingRead(const std::string &png) {
    // "-1": one line per symbol, file "FORMAT" "text". "-noscale": the
    // reader's merging of results found at several scales can stop it on
    // an internal assertion (zxing-cpp 1.4).
    const std::string out = kbtest::runShell("ZXingReader -1 -noscale " + shellQuote(png));
    std::string found;
    // Drops the file name, which must not contain spaces, and the quotes. Other lines are skipped,
    // so an image without a symbol gives an empty string.
    const std::regex line(R"re(^\S+ (\S+) "(.*)"$)re");
    std::istringstream in(out);
    for (std::string l; std::getline(in, l);) {
        std::smatch m;
        if (std::regex_match(l, m, line)) found += m[1].str() + " " + m[2].str() + "\n";
    }
    return found;
}

std::string zbarRead(const std::string &png) {
    // zbarimg's own messages (and its bus warnings) go to standard error.
    return kbtest::runShell("(zbarimg -q -Supca.enable -Supce.enable -Si25.min-length=2 " + shellQuote(png) +
                            " 2>/dev/null)");
}

std::string zintModules(const std::string &arguments) {
    int status = -1;
    const std::string out = kbtest::runShell("zint --dump " + arguments + " 2>/dev/null", &status);
    // This text can never equal a string of ones and zeros, so the caller's comparison fails and
    // shows the reason.
    if (status != 0) return "zint failed: " + out;
    // Only the first row is used. Hexadecimal digits pad it with zeros, removed below since a
    // symbol ends in a bar: the 95 modules of EAN-13 take 24 digits, or 96 bits.
    std::string bits = dumpRowBits(out.substr(0, out.find('\n')));
    while (!bits.empty() && bits.back() == '0') bits.pop_back();
    return bits;
}

std::vector<int> moduleRuns(const std::string &modules) {
    std::vector<int> runs;
    for (size_t i = 0; i < modules.size();) {
        size_t j = i;
        while (j < modules.size() && modules[j] == modules[i]) ++j;
        runs.push_back(static_cast<int>(j - i));
        i = j;
    }
    return runs;
}

std::vector<std::string> zintRows(const std::string &arguments) {
    int status = -1;
    const std::string out = kbtest::runShell("zint --dump " + arguments + " 2>/dev/null", &status);
    std::vector<std::string> rows;
    if (status != 0) return rows;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        // Trailing zeros are kept here, so that columns line up between rows.
        std::string bits = dumpRowBits(line);
        if (!bits.empty()) rows.push_back(bits);
    }
    return rows;
}

std::vector<int> zintJapanPostBars(const std::string &data) {
    // Rows 0 to 2: the upper part, the timing part, the lower part; bars
    // stand on every other module.
    const std::vector<std::string> rows = zintRows("-b 76 -d " + shellQuote(data));
    std::vector<int> bars;
    if (rows.size() != 3) return bars;
    // Each bar has ink in the timing row; the other two rows tell the kinds apart: 1 full height,
    // 2 upper, 3 lower, 4 timing part only.
    for (size_t i = 0; i < rows[1].size() && rows[1][i] == '1'; i += 2) {
        const bool up = rows[0][i] == '1', down = rows[2][i] == '1';
        bars.push_back(up && down ? 1 : up ? 2 : down ? 3 : 4);
    }
    return bars;
}

std::vector<std::string> renderPdf(const std::string &pdf, int dpi, const std::string &prefix, int squareMm) {
    int status = -1;
    // Pixels along the side of the square cut from the top left corner: 90 mm at 300 dpi is 1062.
    const std::string side = std::to_string(squareMm * dpi * 10 / 254);
    kbtest::runShell("pdftoppm -gray -r " + std::to_string(dpi) + " -x 0 -y 0 -W " + side + " -H " + side +
                         " -png " + shellQuote(pdf) + " " + shellQuote(prefix),
                     &status);
    std::vector<std::string> pages;
    if (status != 0) return pages;
    const std::filesystem::path p(prefix);
    for (const auto &e : std::filesystem::directory_iterator(p.parent_path())) {
        const std::string name = e.path().filename().string();
        // The hyphen keeps the prefix ean13 from also matching pages of ean13full. Pages left from
        // an earlier run with the same prefix would be counted.
        if (name.rfind(p.filename().string() + "-", 0) == 0 && e.path().extension() == ".png")
            pages.push_back(e.path().string());
    }
    // pdftoppm numbers pages with as many digits as the last one needs.
    std::sort(pages.begin(), pages.end());
    return pages;
}

std::string pdfContent(const std::string &pdf, const std::string &scratch) {
    int status = -1;
    kbtest::runShell("qpdf --qdf --object-streams=disable " + shellQuote(pdf) + " " + shellQuote(scratch),
                     &status);
    // qpdf exits 3 for warnings; the file is written either way.
    if (status != 0 && status != 3) return {};
    return readAll(scratch);
}

// Returns the operands as written, without applying any transformation matrix.
std::vector<PdfRect> pdfRectangles(const std::string &content) {
    std::vector<PdfRect> rects;
    const std::regex re(R"re((-?[0-9.]+) (-?[0-9.]+) (-?[0-9.]+) (-?[0-9.]+) re)re");
    for (std::sregex_iterator it(content.begin(), content.end(), re), end; it != end; ++it)
        rects.push_back({std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4])});
    return rects;
}

} // namespace bctest

void BarcodeJobTest::TearDown() {
    for (int32_t h : jobs) kbClose(h);
    // Debugging aid: the pages and tool inputs kept in a folder of one's choice.
    if (const char *keep = std::getenv("KB_BARCODE_KEEP")) {
        // With an error code the copy does not throw, so a failure to keep files does not fail the
        // test.
        std::error_code ec;
        std::filesystem::copy(
            dir, keep,
            std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing, ec);
    }
    JobDevicesTest::TearDown();
}

std::string BarcodeJobTest::formPath(int32_t width, int32_t height, int version, bool fineBarcodes) {
    fb::Form f;
    f.version = version;
    f.formFlags = fineBarcodes ? form::FORM_FLAG_FINE_BARCODES : 0;
    fb::Section s;
    s.name = "MAIN";
    // Form sizes are in 1440ths of an inch: 9000 becomes 5102. The 64-bit product avoids overflow
    // for large widths.
    s.paperWidth = s.areaWidth = static_cast<int32_t>(int64_t{width} * 1440 / 2540);
    s.paperHeight = s.areaHeight = static_cast<int32_t>(int64_t{height} * 1440 / 2540);
    s.height = s.paperHeight;
    f.sections = {s};
    f.page = s;
    const std::string p = path("form" + std::to_string(forms++) + ".frm");
    EXPECT_TRUE(fb::writeForm(f, p));
    return p;
}

int32_t BarcodeJobTest::openPng(const std::string &pngName, int32_t zoom, int32_t width, int32_t height) {
    const int32_t h = kbCreate(KB_KIND_PNG, 0, reinterpret_cast<KBHDC>(printerDc), 0, 0, 0, nullptr);
    EXPECT_GT(h, 0) << "open error " << kbGetOpenError();
    // The helper returns a value, so it cannot use ASSERT; callers get the failed handle back.
    if (h <= 0) return h;
    jobs.push_back(h);
    EXPECT_EQ(kbSetForm(h, formPath(width, height, 801, false).c_str(), 1, nullptr, zoom, 0, 0), 0);
    EXPECT_EQ(kbStartDoc(h, "barcode", path(pngName).c_str()), 0);
    return h;
}

int32_t BarcodeJobTest::openPdf(const std::string &pdfName, int32_t width, int32_t height, int formVersion,
                                bool fineBarcodes) {
    const int32_t h = kbCreate(KB_KIND_PDF, 0, 0, 0, width, height, path(pdfName).c_str());
    EXPECT_GT(h, 0) << "open error " << kbGetOpenError();
    if (h <= 0) return h;
    jobs.push_back(h);
    // Version 0 means no form: the page size then comes from kbCreate alone.
    if (formVersion) {
        EXPECT_EQ(
            kbSetForm(h, formPath(width, height, formVersion, fineBarcodes).c_str(), 1, nullptr, 100, 0, 0), 0);
    }
    EXPECT_EQ(kbStartDoc(h, "barcode", nullptr), 0);
    return h;
}

void BarcodeJobTest::finish(int32_t h) {
    EXPECT_EQ(kbEndPage(h), 0);
    finishDocument(h);
}

void BarcodeJobTest::finishDocument(int32_t h) {
    EXPECT_EQ(kbEndDoc(h), 0);
    EXPECT_EQ(kbClose(h), 0);
    // Forgotten here so that TearDown does not close the handle again.
    jobs.erase(std::remove(jobs.begin(), jobs.end(), h), jobs.end());
}
