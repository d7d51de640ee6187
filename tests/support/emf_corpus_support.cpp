/*
 * Turns metafiles into pictures through outside command-line tools and scores how far the ink of
 * two such pictures agrees. A PNG read into a Picture is reduced to a mask of ink pixels, the
 * masks are widened by a tolerance, and the overlap is counted over the whole picture and again
 * over a grid of cells. The metafile header supplies the frame and the device resolution, and the
 * converters all go through one shell helper that gathers their output and exit status. The
 * remaining helpers move bytes to and from files, encode them for embedding, and summarise a list
 * of values by its quartiles.
 */
#include "support/emf_corpus_support.h"

#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include <png.h>

namespace emfcorpus {

namespace {

// Assembled byte by byte in little-endian order, so the pointer needs no alignment. The top byte
// is widened to unsigned before the shift to keep it out of the sign bit of an int.
uint32_t u32(const uint8_t *p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
int32_t i32(const uint8_t *p) { return static_cast<int32_t>(u32(p)); }

// Light grey and lighter is paper; anything darker in a channel is ink.
constexpr int INK_BELOW = 224;

// One byte a pixel, row by row, holding exactly 0 or 1; compareInk adds these values up as counts.
std::vector<uint8_t> inkOf(const Picture &p) {
    std::vector<uint8_t> ink(static_cast<size_t>(p.width) * p.height, 0);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const uint8_t *c = p.at(x, y);
            // The darkest channel decides: pure yellow (255, 255, 0) is ink because its blue is 0,
            // while grey (230, 230, 230) is paper.
            ink[static_cast<size_t>(y) * p.width + x] = std::min({c[0], c[1], c[2]}) < INK_BELOW;
        }
    return ink;
}

// Set where any pixel within r (both ways) is set.
std::vector<uint8_t> grow(const std::vector<uint8_t> &m, int w, int h, int r) {
    // The square neighbourhood is done as a horizontal pass into `across` and a vertical pass into
    // `out`. With r = 2 and only x = 5 set in a row, the sweep to the right marks 6 and 7, the
    // next loop 5 itself, and the sweep to the left 4 and 3.
    std::vector<uint8_t> across(m.size(), 0), out(m.size(), 0);
    for (int y = 0; y < h; ++y) {
        // Far enough left that nothing counts as near before the first set pixel, yet small enough
        // that x - last cannot overflow.
        int last = -1000000;
        for (int x = 0; x < w; ++x)
            if (m[static_cast<size_t>(y) * w + x]) last = x;
            else if (x - last <= r) across[static_cast<size_t>(y) * w + x] = 1;
        for (int x = 0; x < w; ++x)
            if (m[static_cast<size_t>(y) * w + x]) across[static_cast<size_t>(y) * w + x] = 1;
        int next = 1000000;
        for (int x = w - 1; x >= 0; --x)
            if (m[static_cast<size_t>(y) * w + x]) next = x;
            else if (next - x <= r) across[static_cast<size_t>(y) * w + x] = 1;
    }
    // Reads `across` and writes `out`, so a pixel set by this pass cannot spread again.
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y) {
            bool any = false;
            for (int k = std::max(0, y - r); k <= std::min(h - 1, y + r) && !any; ++k)
                any = across[static_cast<size_t>(k) * w + x];
            out[static_cast<size_t>(y) * w + x] = any;
        }
    return out;
}

} // namespace

Picture readPng(const std::string &path) {
    Picture p;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return p;
    // Must be set before the size is computed, since PNG_IMAGE_SIZE depends on the format as well
    // as on the width and height.
    image.format = PNG_FORMAT_RGB;
    p.width = static_cast<int>(image.width);
    p.height = static_cast<int>(image.height);
    p.rgb.resize(PNG_IMAGE_SIZE(image));
    // The chosen format has no alpha channel, so libpng needs a background colour to blend
    // transparent pixels onto.
    png_color white{255, 255, 255};
    // A failed decode drops the size and the buffer already set in `p`, so the caller gets an
    // empty picture and not a half-filled one.
    if (!png_image_finish_read(&image, &white, p.rgb.data(), 0, nullptr)) return Picture{};
    return p;
}

bool writePng(const std::string &path, const Picture &p) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(p.width);
    image.height = static_cast<png_uint_32>(p.height);
    image.format = PNG_FORMAT_RGB;
    // A row stride of 0 tells libpng that the rows are tightly packed, which is how Picture keeps
    // them.
    return png_image_write_to_file(&image, path.c_str(), 0, p.rgb.data(), 0, nullptr) != 0;
}

// Each picture is followed by a gap, the last one too: widths of 100 and 50 give 166.
Picture sideBySide(const std::vector<const Picture *> &pictures) {
    Picture out;
    constexpr int GAP = 8;
    for (const Picture *p : pictures) {
        out.width += p->width + GAP;
        out.height = std::max(out.height, p->height);
    }
    // Grey fills the gaps and the space under shorter pictures, so that white paper stands out
    // from it.
    out.rgb.assign(static_cast<size_t>(out.width) * out.height * 3, 160);
    int x0 = 0;
    for (const Picture *p : pictures) {
        // Copied row by row because the rows of the source and of the result differ in length.
        for (int y = 0; y < p->height; ++y)
            std::memcpy(out.rgb.data() + (static_cast<size_t>(y) * out.width + x0) * 3, p->at(0, y),
                        static_cast<size_t>(p->width) * 3);
        x0 += p->width + GAP;
    }
    return out;
}

// The overlap treats both pictures alike, but `missing` looks one way only: it reports the
// reader's ink that ours lacks, not extra ink of ours.
Agreement compareInk(const Picture &ours, const Picture &reader, int dx, int dy, int tolerance, int cell) {
    const int w = ours.width, h = ours.height;
    const std::vector<uint8_t> a = inkOf(ours);
    // The reader's ink moved into our frame; what lies outside it is lost
    // to both.
    std::vector<uint8_t> b(a.size(), 0);
    const std::vector<uint8_t> readerInk = inkOf(reader);
    for (int y = 0; y < reader.height; ++y)
        for (int x = 0; x < reader.width; ++x) {
            // With dx = 3, the reader's column 0 lands in our column 3; with dx = -3, its columns
            // 0 to 2 fall off the left edge.
            const int ox = x + dx, oy = y + dy;
            if (ox >= 0 && oy >= 0 && ox < w && oy < h && readerInk[static_cast<size_t>(y) * reader.width + x])
                b[static_cast<size_t>(oy) * w + ox] = 1;
        }
    // A lookup in the grown mask answers "is there ink within the tolerance" for a pixel of the
    // other picture.
    const std::vector<uint8_t> ga = grow(a, w, h, tolerance), gb = grow(b, w, h, tolerance);
    // Ink of each picture in a rectangle, and the reader's ink with ours near it.
    long long nearOurs = 0;
    // Each call starts `nearOurs` again from zero, so the cell loop must read it before measuring
    // the next cell.
    auto overlapIn = [&](int x0, int y0, int x1, int y1, long long *inkA, long long *inkB) {
        long long na = 0, nb = 0, agree = 0;
        nearOurs = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const size_t i = static_cast<size_t>(y) * w + x;
                na += a[i];
                nb += b[i];
                nearOurs += b[i] && ga[i];
                // A pixel inked in both pictures counts twice here, and twice in na + nb as well.
                // If 8 of our 10 ink pixels and 6 of the reader's 10 have a partner, the overlap
                // is 14 / 20 = 0.7.
                agree += (a[i] && gb[i]) + (b[i] && ga[i]);
            }
        *inkA = na;
        *inkB = nb;
        // Two blank areas agree fully; this also avoids dividing zero by zero.
        return na + nb == 0 ? 1.0 : static_cast<double>(agree) / static_cast<double>(na + nb);
    };
    Agreement r;
    long long na = 0, nb = 0;
    r.overlap = overlapIn(0, 0, w, h, &na, &nb);
    int good = 0;
    // A cell counts when either picture has a few strokes of ink in it; it
    // misses the reader's ink when that is more than a hair's breadth and
    // hardly any of it has ours near.
    const long long enough = std::max(12, cell * cell / 100), visible = std::max(40, cell * cell / 40);
    // With the default cell of 40, a cell needs 16 ink pixels in one picture to count and 40 of
    // the reader's to be reported missing. Cells at the right and bottom edges are cut to the
    // picture, but the thresholds stay the same.
    for (int y = 0; y < h; y += cell)
        for (int x = 0; x < w; x += cell) {
            long long ca = 0, cb = 0;
            const double o = overlapIn(x, y, std::min(w, x + cell), std::min(h, y + cell), &ca, &cb);
            if (ca < enough && cb < enough) continue;
            ++r.cellsCounted;
            good += o >= CELL_OVERLAP;
            // Missing means that less than a quarter of the reader's ink has ours near it: of 40
            // pixels, 9 near ones report the cell and 10 do not.
            if (cb >= visible && nearOurs * 4 < cb) {
                ++r.missing;
                r.missingAt += " (" + std::to_string(x) + "," + std::to_string(y) + ")";
            }
        }
    // Without a counted cell there is nothing to disagree on, so the share is 1.
    r.cells = r.cellsCounted ? static_cast<double>(good) / r.cellsCounted : 1;
    return r;
}

bool readHeader(const std::vector<uint8_t> &emf, Header *out) {
    // The length is tested first; 88 bytes cover every field read below, the last of which starts
    // at offset 84.
    if (emf.size() < 88 || u32(emf.data()) != 1 || u32(emf.data() + 40) != 0x464D4520) return false;
    const uint8_t *p = emf.data();
    out->boundsLeft = i32(p + 8);
    out->boundsTop = i32(p + 12);
    out->boundsRight = i32(p + 16);
    out->boundsBottom = i32(p + 20);
    // The frame is stored in hundredths of a millimetre, so 2100 becomes 21 mm. The fields are
    // filled before the later checks, so `out` may have changed even when the result is false.
    out->frameLeftMm = i32(p + 24) / 100.0;
    out->frameTopMm = i32(p + 28) / 100.0;
    out->frameRightMm = i32(p + 32) / 100.0;
    out->frameBottomMm = i32(p + 36) / 100.0;
    const int32_t devX = i32(p + 72), devY = i32(p + 76), mmX = i32(p + 80), mmY = i32(p + 84);
    // Both sizes of the reference device are divided or divided by next, so zero and negative ones
    // are refused.
    if (devX <= 0 || devY <= 0 || mmX <= 0 || mmY <= 0) return false;
    out->pixelsPerMmX = static_cast<double>(devX) / mmX;
    out->pixelsPerMmY = static_cast<double>(devY) / mmY;
    // An empty or inverted frame makes the header unusable.
    return out->widthMm() > 0 && out->heightMm() > 0;
}

// A file that cannot be opened gives an empty vector, the same as an empty file.
std::vector<uint8_t> readFile(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

bool writeFile(const std::string &path, const std::string &bytes) {
    std::ofstream f(path, std::ios::binary);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(f);
}

std::string base64(const std::vector<uint8_t> &b) {
    static const char *digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < b.size(); i += 3) {
        // Three bytes form a 24-bit number cut into four 6-bit digits, with absent bytes taken as
        // zero. The single byte 0x4D gives "TQ==", where padding replaces the digits that hold no
        // data.
        const uint32_t v = (uint32_t{b[i]} << 16) | (i + 1 < b.size() ? uint32_t{b[i + 1]} << 8 : 0) |
                           (i + 2 < b.size() ? b[i + 2] : 0);
        out += digits[(v >> 18) & 63];
        out += digits[(v >> 12) & 63];
        out += i + 1 < b.size() ? digits[(v >> 6) & 63] : '=';
        out += i + 2 < b.size() ? digits[v & 63] : '=';
    }
    return out;
}

std::string run(const std::string &command, int *status) {
    std::string out;
    FILE *f = popen((command + " 2>&1").c_str(), "r");
    if (!f) {
        *status = -1;
        return out;
    }
    // The output is read to its end before pclose waits, so a command that prints more than the
    // pipe holds can still finish.
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    const int s = pclose(f);
    *status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
    return out;
}

std::string wrapperDocument(const std::vector<uint8_t> &emf, int widthPx, int heightPx) {
    std::ostringstream w, h;
    w.precision(6);
    h.precision(6);
    // Pixels at 96 dpi become millimetres: 960 px gives 254.000000mm. The same strings size both
    // the page and the frame, so the picture fills the page exactly.
    w << std::fixed << widthPx * 25.4 / 96 << "mm";
    h << std::fixed << heightPx * 25.4 / 96 << "mm";
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.graphics">
<office:styles/>
<office:automatic-styles><style:page-layout style:name="PM0"><style:page-layout-properties fo:margin-top="0mm" fo:margin-bottom="0mm" fo:margin-left="0mm" fo:margin-right="0mm" fo:page-width=")" +
           w.str() + R"(" fo:page-height=")" + h.str() + R"("/></style:page-layout>
<style:style style:name="dp1" style:family="drawing-page"><style:drawing-page-properties draw:fill="none"/></style:style>
<style:style style:name="gr1" style:family="graphic"><style:graphic-properties draw:stroke="none" draw:fill="none"/></style:style></office:automatic-styles>
<office:master-styles><style:master-page style:name="Default" style:page-layout-name="PM0" draw:style-name="dp1"/></office:master-styles>
<office:body><office:drawing><draw:page draw:name="page1" draw:master-page-name="Default">
<draw:frame draw:style-name="gr1" svg:x="0mm" svg:y="0mm" svg:width=")" +
           w.str() + R"(" svg:height=")" + h.str() +
           R"("><draw:image draw:mime-type="image/x-emf"><office:binary-data>)" + base64(emf) +
           R"(</office:binary-data></draw:image></draw:frame>
</draw:page></office:drawing></office:body></office:document>
)";
}

bool convertWithLibreOffice(const std::string &profileDir, const std::vector<std::string> &files,
                            const std::string &format, const std::string &outDir, std::string *log) {
    // The timeout ends a hung conversion with a nonzero status, which is reported as a failure
    // like any other.
    std::string cmd = "timeout 600 soffice -env:UserInstallation=file://" + profileDir +
                      " --headless --norestore --convert-to " + format + " --outdir " + outDir;
    for (const std::string &f : files) cmd += " " + f;
    int status = -1;
    *log = run(cmd, &status);
    return status == 0;
}

bool renderWithEmf2svg(const std::string &emfPath, const std::string &pngPath, double zoomX, double zoomY,
                       std::string *log) {
    int status = -1;
    // The intermediate SVG stays beside the PNG, under the PNG's name with ".svg" added.
    const std::string svg = pngPath + ".svg";
    *log = run("timeout 120 emf2svg-conv -i " + emfPath + " -o " + svg, &status);
    if (status != 0) return false;
    std::ostringstream cmd;
    cmd << "timeout 120 rsvg-convert -b white -x " << zoomX << " -y " << zoomY << " -o " << pngPath << " "
        << svg;
    *log += run(cmd.str(), &status);
    return status == 0;
}

// Taken by value because the quantiles need the list sorted; the caller's order is kept. An empty
// list gives all zeros.
Spread spreadOf(std::vector<double> v) {
    Spread s;
    if (v.empty()) return s;
    std::sort(v.begin(), v.end());
    double sum = 0;
    for (double x : v) sum += x;
    s.mean = sum / static_cast<double>(v.size());
    // Interpolates between the two neighbouring ranks: for 1, 2, 3, 4 the lower quartile sits at
    // position 0.75 and is 1.75. The last value has no right neighbour and is returned as it is.
    auto quantile = [&](double q) {
        const double at = q * static_cast<double>(v.size() - 1);
        const size_t i = static_cast<size_t>(at);
        const double f = at - static_cast<double>(i);
        return i + 1 < v.size() ? v[i] * (1 - f) + v[i + 1] * f : v[i];
    };
    s.lower = quantile(0.25);
    s.median = quantile(0.5);
    s.upper = quantile(0.75);
    s.least = v.front();
    return s;
}

} // namespace emfcorpus
