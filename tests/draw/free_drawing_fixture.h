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
#include "support/page_raster.h"
#include "support/shell_command.h"

namespace freedraw {

using kbtest::Box;
using kbtest::inkCount;
using kbtest::inkIn;
using kbtest::Raster;
using kbtest::rgbOf;
using kbtest::show;

// Page 1 (or `page`) of a PDF file without antialiasing.
inline Raster renderPdf(const std::string &pdf, int dpi, int page = 1) {
    return kbtest::renderPdfPage(pdf, dpi, page);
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

inline Raster pageOf(int32_t handle) { return pageRaster(*liveJob(handle)); }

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
