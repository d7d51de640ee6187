/*
 * Runs the Python generator for one image kind, reads its manifest into records, and supplies the
 * pixel tools for checking drawings against the listed pictures. Files are decoded into packed
 * RGBA, whether they hold grey, colour or alpha samples. An expected page is then built by filling
 * it with one colour and placing decoded pictures on it, and the drawn page is counted against it.
 * A picture that cannot be read comes back 0 x 0, so comparing it with a real page fails on size.
 */
#include "image_suite_support.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include <png.h>

namespace suite {

namespace {

// Reads to end of file before pclose, which waits for the command: a command blocked on a full
// pipe would otherwise never finish. The status is pclose's wait status, so zero means a normal
// exit with code 0.
std::string shellOutput(const std::string &command, int *status) {
    std::string out;
    FILE *p = popen(command.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    *status = pclose(p);
    return out;
}

// getline yields no field after a final tab, so "a\tb\t" gives two fields, not three. A row whose
// last column is empty therefore comes up one short.
std::vector<std::string> splitTabs(const std::string &line) {
    std::vector<std::string> out;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, '\t')) out.push_back(field);
    return out;
}

bool parseRow(const std::string &line, Image *image) {
    const std::vector<std::string> f = splitTabs(line);
    if (f.size() != 8) return false;
    image->kind = f[0];
    image->file = f[1];
    image->result = std::atoi(f[2].c_str());
    image->memoryResult = std::atoi(f[3].c_str());
    image->tolerance = std::atoi(f[4].c_str());
    image->expectFile = f[5];
    image->expectMemory = f[6];
    std::istringstream flags(f[7]);
    // A lone "-" stands for no flags and leaves the set empty.
    std::string flag;
    while (std::getline(flags, flag, ','))
        if (flag != "-") image->flags.insert(flag);
    return true;
}

// The header of a netpbm file: its words up to the pixel data.
bool readPnmHeader(std::istream &in, std::string *magic, int *w, int *h, int *depth) {
    in >> *magic;
    if (*magic == "P7") {
        std::string key;
        // Starts at 0 so that a header without MAXVAL is refused, as is any sample range other
        // than 0 to 255.
        int maxval = 0;
        while (in >> key && key != "ENDHDR") {
            if (key == "WIDTH") in >> *w;
            else if (key == "HEIGHT") in >> *h;
            else if (key == "DEPTH") in >> *depth;
            else if (key == "MAXVAL") in >> maxval;
            else in.ignore(1 << 20, '\n');
        }
        // Takes just the newline after ENDHDR. Skipping whitespace in general would swallow pixel
        // bytes such as 0x0A or 0x20.
        in.get();
        return maxval == 255;
    }
    int maxval = 0;
    in >> *w >> *h >> maxval;
    in.get();
    *depth = *magic == "P6" ? 3 : 1;
    return (*magic == "P6" || *magic == "P5") && maxval == 255;
}

Picture readPng(const std::string &path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    Picture p;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return p;
    // The format must be set between the two read calls: PNG_IMAGE_SIZE depends on it, and libpng
    // converts grey, palette and RGB files to it.
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return p;
    }
    p.width = static_cast<int>(image.width);
    p.height = static_cast<int>(image.height);
    p.rgba = std::move(pixels);
    return p;
}

} // namespace

bool makeSuite(const std::string &kind, std::string *folder, std::vector<Image> *images, std::string *error) {
    // A writable array, because mkdtemp replaces the X's in place.
    char tmpl[] = "/tmp/kbsuiteXXXXXX";
    if (!mkdtemp(tmpl)) {
        *error = "no temporary folder";
        return false;
    }
    *folder = tmpl;
    const std::string script = std::string(KB_SOURCE_DIR) + "/tests/draw/image_suites/make_suites.py";
    int status = 0;
    const std::string out =
        shellOutput("/usr/bin/python3 '" + script + "' '" + *folder + "' " + kind + " 2>&1", &status);
    if (status != 0) {
        *error = out;
        return false;
    }
    std::ifstream manifest(*folder + "/manifest.tsv");
    std::string line;
    while (std::getline(manifest, line)) {
        if (line.empty()) continue;
        Image image;
        if (!parseRow(line, &image)) {
            *error = "bad manifest row: " + line;
            return false;
        }
        images->push_back(image);
    }
    if (images->empty()) *error = "empty manifest";
    return !images->empty();
}

Picture readPicture(const std::string &path) {
    if (path.size() > 4 && path.compare(path.size() - 4, 4, ".png") == 0) return readPng(path);
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int w = 0, h = 0, depth = 0;
    Picture p;
    // Two samples a pixel (grey with alpha) are refused, since the expansion below handles 1, 3
    // and 4.
    if (!readPnmHeader(in, &magic, &w, &h, &depth) || w <= 0 || h <= 0 ||
        (depth != 1 && depth != 3 && depth != 4))
        return p;
    std::vector<uint8_t> raw(static_cast<size_t>(w) * h * depth);
    in.read(reinterpret_cast<char *>(raw.data()), static_cast<std::streamsize>(raw.size()));
    // A short read sets the fail bit, so a truncated file gives an empty picture instead of one
    // padded with zeros.
    if (!in) return p;
    p.width = w;
    p.height = h;
    p.rgba.resize(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < static_cast<size_t>(w) * h; ++i) {
        const uint8_t *s = raw.data() + i * depth;
        uint8_t *d = p.rgba.data() + i * 4;
        d[0] = s[0];
        // Grey is repeated in all three channels: a sample of 0x80 becomes 80 80 80 with alpha
        // 255.
        d[1] = depth >= 3 ? s[1] : s[0];
        d[2] = depth >= 3 ? s[2] : s[0];
        d[3] = depth == 4 ? s[3] : 255;
    }
    return p;
}

Picture plainPage(int width, int height, uint32_t rgb) {
    Picture p;
    p.width = width;
    p.height = height;
    p.rgba.resize(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < p.rgba.size(); i += 4) {
        p.rgba[i] = static_cast<uint8_t>(rgb >> 16);
        p.rgba[i + 1] = static_cast<uint8_t>(rgb >> 8);
        p.rgba[i + 2] = static_cast<uint8_t>(rgb);
        p.rgba[i + 3] = 255;
    }
    return p;
}

// Walks the enlarged area and divides back to find the source pixel. At scale 2 and x0 8, source
// column 3 covers x 6 and 7, page columns 14 and 15. Nothing is blended: any alpha but 0
// overwrites the page pixel.
void place(Picture *page, const Picture &image, int x0, int y0, int scale) {
    for (int y = 0; y < image.height * scale; ++y)
        for (int x = 0; x < image.width * scale; ++x) {
            const int px = x0 + x, py = y0 + y;
            const uint8_t *s = image.at(x / scale, y / scale);
            if (px < 0 || py < 0 || px >= page->width || py >= page->height || s[3] == 0) continue;
            std::memcpy(page->at(px, py), s, 4);
        }
}

long long countMismatches(const Picture &drawn, const Picture &expected, int tolerance, std::string *report) {
    if (drawn.width != expected.width || drawn.height != expected.height) {
        if (report) *report += " picture of another size";
        return -1;
    }
    long long bad = 0;
    for (int y = 0; y < drawn.height; ++y)
        for (int x = 0; x < drawn.width; ++x) {
            const uint8_t *d = drawn.at(x, y), *e = expected.at(x, y);
            int diff = 0;
            // The worst channel decides, and alpha is not compared. With tolerance 2, a red of 12
            // against 10 passes and 13 counts as one bad pixel.
            for (int c = 0; c < 3; ++c) diff = std::max(diff, std::abs(int(d[c]) - int(e[c])));
            if (diff <= tolerance) continue;
            if (++bad <= 5 && report) {
                char text[96];
                std::snprintf(text, sizeof text, " (%d,%d) drawn %02x%02x%02x want %02x%02x%02x;", x, y, d[0],
                              d[1], d[2], e[0], e[1], e[2]);
                *report += text;
            }
        }
    return bad;
}

} // namespace suite
