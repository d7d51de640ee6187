// Jobs for the free-drawing tests: a PNG page-image job and a PDF job on a
// page without a form, the page read back (the page bitmap before the page
// ends; the PDF rendered by pdftoppm and its content as qpdf writes it out),
// and boxes of ink in what was read.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/job_context.h"
#include "core/job_table.h"
#include "kbrapi101.h"
#include "support/job_devices_fixture.h"
#include "support/page_bitmap.h"
#include "support/shell_command.h"

namespace freedraw {

// A page as pixels, top row first; white outside.
struct Raster {
    int width = 0, height = 0;
    std::vector<uint32_t> rgb; // 0x00RRGGBB
    uint32_t at(int x, int y) const {
        if (x < 0 || y < 0 || x >= width || y >= height) return 0xFFFFFF;
        return rgb[static_cast<size_t>(y) * width + x];
    }
    bool inked(int x, int y) const { return at(x, y) != 0xFFFFFF; }
};

struct Box {
    int left = 0, top = 0, right = -1, bottom = -1; // inclusive; empty when right < left
    bool empty() const { return right < left; }
};

inline std::string show(const Box &b) {
    std::ostringstream s;
    s << "(" << b.left << "," << b.top << ")-(" << b.right << "," << b.bottom << ")";
    return s.str();
}

// The box of the inked pixels inside a window.
inline Box inkIn(const Raster &r, Box window) {
    Box b{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (int y = window.top; y <= window.bottom; ++y)
        for (int x = window.left; x <= window.right; ++x)
            if (r.inked(x, y)) {
                b.left = std::min(b.left, x);
                b.top = std::min(b.top, y);
                b.right = std::max(b.right, x);
                b.bottom = std::max(b.bottom, y);
            }
    if (b.left == INT32_MAX) return Box{};
    return b;
}

inline int inkCount(const Raster &r, Box window) {
    int n = 0;
    for (int y = window.top; y <= window.bottom; ++y)
        for (int x = window.left; x <= window.right; ++x) n += r.inked(x, y) ? 1 : 0;
    return n;
}

// A length in 0.01 mm as pixels at `dpi` (not rounded).
inline double px(int32_t v, int dpi) { return v * dpi / 2540.0; }

// Colours within a few steps per channel.
inline bool near(uint32_t got, uint32_t want, int tolerance = 6) {
    for (int s : {0, 8, 16})
        if (std::abs(static_cast<int>((got >> s) & 0xFF) - static_cast<int>((want >> s) & 0xFF)) > tolerance)
            return false;
    return true;
}

// 0x00BBGGRR as the rasters give it (0x00RRGGBB).
inline uint32_t rgbOf(uint32_t colorref) {
    return ((colorref & 0xFF) << 16) | (colorref & 0xFF00) | ((colorref >> 16) & 0xFF);
}

inline Raster pageOf(int32_t handle) {
    const PageBitmap b = readPageBitmap(*liveJob(handle));
    Raster r;
    r.width = b.width;
    r.height = b.height;
    r.rgb = b.pixels;
    return r;
}

// Page 1 (or `page`) of a PDF file without antialiasing.
inline Raster renderPdf(const std::string &pdf, int dpi, int page = 1) {
    Raster r;
    const std::string prefix = pdf + ".p" + std::to_string(page);
    const std::string command = "pdftoppm -r " + std::to_string(dpi) + " -aa no -aaVector no -singlefile -f " +
                                std::to_string(page) + " -l " + std::to_string(page) + " '" + pdf + "' '" +
                                prefix + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream in(prefix + ".ppm", std::ios::binary);
    std::string magic;
    int maxValue = 0;
    in >> magic >> r.width >> r.height >> maxValue;
    in.get();
    std::vector<uint8_t> bytes(static_cast<size_t>(r.width) * r.height * 3);
    in.read(reinterpret_cast<char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    r.rgb.resize(static_cast<size_t>(r.width) * r.height);
    for (size_t i = 0; i < r.rgb.size(); ++i)
        r.rgb[i] = (uint32_t{bytes[i * 3]} << 16) | (uint32_t{bytes[i * 3 + 1]} << 8) | bytes[i * 3 + 2];
    return r;
}

// The decoded page content streams of a PDF file, as qpdf --qdf writes them.
inline std::string pdfContent(const std::string &pdf) {
    const std::string qdf = pdf + ".qdf";
    int status = 0;
    kbtest::runShell("qpdf --qdf --object-streams=disable '" + pdf + "' '" + qdf + "'", &status);
    EXPECT_EQ(status, 0);
    std::ifstream in(qdf, std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string content;
    for (size_t at = all.find("%% Contents for page"); at != std::string::npos;
         at = all.find("%% Contents for page", at + 1)) {
        const size_t start = all.find("stream\n", at);
        const size_t end = all.find("endstream", start);
        if (start == std::string::npos || end == std::string::npos) break;
        content += all.substr(start + 7, end - start - 7);
    }
    return content;
}

inline int countOf(const std::string &text, const std::string &what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

class FreeDrawingTest : public JobDevicesTest {
protected:
    explicit FreeDrawingTest(const char *prefix = "kbfree") : JobDevicesTest(prefix) {}
    void TearDown() override {
        for (int32_t h : handles_) kbClose(h);
        EXPECT_EQ(openJobCount(), 0);
        JobDevicesTest::TearDown();
    }

    // A colour job of `kind` (PNG pages or PDF) on a page of width x height
    // (0.01 mm) without a form, its first page open.
    int32_t open(int32_t kind, int32_t width = 21000, int32_t height = 14800) {
        const std::string out =
            path("out" + std::to_string(handles_.size()) + (kind == KB_KIND_PDF ? ".pdf" : ".png"));
        const int32_t h = kbCreate(kind, 0, 0, 0, width, height, out.c_str());
        EXPECT_GT(h, 0);
        if (h <= 0) return h;
        handles_.push_back(h);
        outputs_.push_back(out);
        EXPECT_EQ(kbSetLong(h, KB_LONG_COLOR_OUTPUT, 1), 0); // colour
        EXPECT_EQ(kbStartDoc(h, "free drawing", nullptr), 0);
        // Page images and PDF pages are drawn at the output resolution
        // scaled by the job's zoom (96 and 144 dots per inch).
        const JobContext *job = liveJob(h);
        dpis_[h] = job->outputDpi * job->zoom / 100;
        return h;
    }
    // Dots per inch of the page as it is read back.
    int dpiOf(int32_t h) const { return dpis_.at(h); }

    // The page as pixels: the page bitmap of a PNG job (the page stays
    // open), the rendered first page of a PDF job (the job is finished).
    Raster page(int32_t h) {
        if (!isPdf(*liveJob(h))) return pageOf(h);
        return renderPdf(finish(h), 144);
    }
    // Ends the document of a PDF job and closes it; the file's name.
    std::string finish(int32_t h) {
        EXPECT_EQ(kbEndPage(h), 0);
        EXPECT_EQ(kbEndDoc(h), 0);
        const auto at = std::find(handles_.begin(), handles_.end(), h) - handles_.begin();
        EXPECT_EQ(kbClose(h), 0);
        handles_.erase(handles_.begin() + at);
        const std::string out = outputs_[static_cast<size_t>(at)];
        outputs_.erase(outputs_.begin() + at);
        return out;
    }

    std::vector<int32_t> handles_;
    std::vector<std::string> outputs_;
    std::map<int32_t, int> dpis_;
};

} // namespace freedraw
