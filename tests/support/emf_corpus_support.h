// Support for the metafile corpus tests: pictures read and written as PNG,
// the ink of a picture compared with another's, metafile headers, and the
// two independent readers (LibreOffice, emf2svg-conv with rsvg-convert).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace emfcorpus {

// Top row first, red, green, blue.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    const uint8_t *at(int x, int y) const { return rgb.data() + (static_cast<size_t>(y) * width + x) * 3; }
};

// A PNG file composited on white; an empty picture when it cannot be read.
Picture readPng(const std::string &path);
bool writePng(const std::string &path, const Picture &p);
// Pictures next to each other, for looking at.
Picture sideBySide(const std::vector<const Picture *> &pictures);

// How well the ink of two pictures agrees. Ink is any pixel darker than
// light grey in some channel; a pixel of one picture agrees when the other
// has ink within `tolerance` pixels of it.
struct Agreement {
    double overlap = 1;    // agreeing ink of both over all ink of both
    double cells = 1;      // cells (of the grid) whose own overlap is at least CELL_OVERLAP
    int cellsCounted = 0;  // cells with ink in either picture
    int missing = 0;       // cells with the reader's ink where ours has almost none
    std::string missingAt; // their top-left corners
};
constexpr double CELL_OVERLAP = 0.5;
// The reader's pixel (x, y) lies at (x + dx, y + dy) in ours.
Agreement compareInk(const Picture &ours, const Picture &reader, int dx = 0, int dy = 0, int tolerance = 2,
                     int cell = 40);

// The frame and the bounds of a metafile, with its reference device.
struct Header {
    double frameLeftMm = 0, frameTopMm = 0, frameRightMm = 0, frameBottomMm = 0;
    int boundsLeft = 0, boundsTop = 0, boundsRight = 0, boundsBottom = 0;
    double pixelsPerMmX = 0, pixelsPerMmY = 0;
    double widthMm() const { return frameRightMm - frameLeftMm; }
    double heightMm() const { return frameBottomMm - frameTopMm; }
};
bool readHeader(const std::vector<uint8_t> &emf, Header *out);

std::vector<uint8_t> readFile(const std::string &path);
bool writeFile(const std::string &path, const std::string &bytes);
std::string base64(const std::vector<uint8_t> &bytes);
// Runs a shell command; its standard output and error.
std::string run(const std::string &command, int *status);

// A LibreOffice Draw document (flat XML) whose page of widthPx x heightPx
// at 96 dpi is filled by the metafile, so that the page rendered to PNG is
// LibreOffice's picture of the metafile.
std::string wrapperDocument(const std::vector<uint8_t> &emf, int widthPx, int heightPx);
// One soffice call converting every file to `format` into `outDir`, with a
// private profile; the command's output, and false when it failed.
bool convertWithLibreOffice(const std::string &profileDir, const std::vector<std::string> &files,
                            const std::string &format, const std::string &outDir, std::string *log);
// emf2svg-conv and rsvg-convert: the metafile's picture of its bounds,
// zoomed; false when either tool fails.
bool renderWithEmf2svg(const std::string &emfPath, const std::string &pngPath, double zoomX, double zoomY,
                       std::string *log);

// The mean and the quartiles of a list of values.
struct Spread {
    double mean = 0, lower = 0, median = 0, upper = 0, least = 0;
};
Spread spreadOf(std::vector<double> values);

} // namespace emfcorpus
