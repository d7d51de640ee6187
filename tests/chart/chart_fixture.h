// Chart jobs of the tests: a PNG page image or a PDF page holding charts,
// read back with libpng (PDF pages rendered by pdftoppm) and, for PDF
// pages, the words pdftotext finds with their boxes.
#pragma once

#include <gtest/gtest.h>

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "core/job_context.h"
#include "core/job_table.h"
#include "kbrapi101.h"
#include "support/form_builder.h"
#include "support/job_devices_fixture.h"
#include "support/pdf_words.h"
#include "support/shell_command.h"

namespace charttest {

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;             // rows of 8-bit RGB, no padding
    uint32_t colour(int x, int y) const { // 0x00RRGGBB; white outside
        if (x < 0 || y < 0 || x >= width || y >= height) return 0xFFFFFF;
        const uint8_t *p = rgb.data() + (static_cast<size_t>(y) * width + x) * 3;
        return (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
    }
    bool ink(int x, int y) const { return colour(x, y) != 0xFFFFFF; }
    // Pixels of exactly this colour inside the box (right, bottom exclusive).
    long count(uint32_t rgb, int x0 = 0, int y0 = 0, int x1 = -1, int y1 = -1) const {
        if (x1 < 0) x1 = width;
        if (y1 < 0) y1 = height;
        long n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += colour(x, y) == rgb;
        return n;
    }
};

inline Picture readPng(const std::string &path) {
    Picture p;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return p;
    image.format = PNG_FORMAT_RGB;
    p.rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, p.rgb.data(), 0, nullptr)) return Picture{};
    p.width = static_cast<int>(image.width);
    p.height = static_cast<int>(image.height);
    return p;
}

// COLORREF (0x00BBGGRR) as the pictures hold it (0x00RRGGBB).
constexpr uint32_t rgbOf(uint32_t colorref) {
    return ((colorref & 0xFF) << 16) | (colorref & 0xFF00) | ((colorref >> 16) & 0xFF);
}

constexpr uint32_t BLACK_RGB = 0x000000;

// The plot as its axes show it: the x axis is the longest black row run,
// from the plot's left edge to one dot short of its right edge; the y axis
// rises from its left end (bars and lines may cover parts of it).
struct Axes {
    int left = 0, top = 0, bottom = 0, right = 0;
};

inline Axes findAxes(const Picture &p, bool threeD = false) {
    std::vector<std::pair<int, int>> longest(static_cast<size_t>(p.height), {0, 0}); // length, end
    int best = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0, run = 0; x < p.width; ++x) {
            run = p.colour(x, y) == BLACK_RGB ? run + 1 : 0;
            if (run > longest[static_cast<size_t>(y)].first) longest[static_cast<size_t>(y)] = {run, x};
            best = std::max(best, run);
        }
    // The lowest of the longest rows: 3D walls have grid lines as long.
    Axes a;
    for (int y = 0; y < p.height; ++y)
        if (longest[static_cast<size_t>(y)].first >= best - 1) a.bottom = y;
    const auto [length, end] = longest[static_cast<size_t>(a.bottom)];
    a.left = end - length + 1;
    // The 3D floor's outline reaches the right edge itself.
    a.right = threeD ? end : end + 1;
    a.top = a.bottom;
    for (int y = 0; y < a.bottom; ++y)
        if (p.colour(a.left, y) == BLACK_RGB) {
            a.top = y;
            break;
        }
    return a;
}

using Word = kbtest::PdfWord;
using kbtest::pdfWords;

class ChartTest : public JobDevicesTest {
protected:
    ChartTest() : JobDevicesTest("kbchart") {}
    void TearDown() override {
        for (int32_t h : handles) kbClose(h);
        // Debugging aid: KB_CHART_DUMP names a folder that keeps the outputs.
        if (const char *keep = std::getenv("KB_CHART_DUMP")) {
            std::error_code ec;
            using std::filesystem::copy_options;
            std::filesystem::copy(dir, keep, copy_options::overwrite_existing | copy_options::recursive, ec);
        }
        JobDevicesTest::TearDown();
    }

    // A PNG job on the virtual printer whose form gives a page of width x
    // height hundredths of a millimetre at the zoom; its page is open.
    int32_t pngJob(const std::string &name, int32_t width, int32_t height, int32_t zoom = 100) {
        const int32_t h = kbCreate(KB_KIND_PNG, 0, reinterpret_cast<KBHDC>(printerDc), 0, 0, 0, nullptr);
        EXPECT_GT(h, 0);
        if (h <= 0) return h;
        handles.push_back(h);
        fb::Form form;
        fb::Section s;
        s.name = "CHART";
        s.paperCode = 256;
        s.paperWidth = s.areaWidth = width * 1440 / 2540;
        s.paperHeight = s.areaHeight = height * 1440 / 2540;
        s.height = s.paperHeight;
        form.sections = {s};
        form.page = s;
        const std::string formPath = path(name + ".frm");
        EXPECT_TRUE(fb::writeForm(form, formPath));
        EXPECT_EQ(kbSetForm(h, formPath.c_str(), 1, nullptr, zoom, 0, 0), 0);
        EXPECT_EQ(kbStartDoc(h, "chart", path(name + ".png").c_str()), 0);
        return h;
    }
    Picture finishPng(int32_t h, const std::string &name) {
        EXPECT_EQ(kbEndPage(h), 0);
        EXPECT_EQ(kbEndDoc(h), 0);
        return readPng(path(name + ".png"));
    }

    // A PDF job in colour on a page of width x height hundredths of a
    // millimetre, writing name.pdf.
    int32_t pdfJob(const std::string &name, int32_t width, int32_t height) {
        const int32_t h = kbCreate(KB_KIND_PDF, 0, 0, 0, width, height, path(name + ".pdf").c_str());
        EXPECT_GT(h, 0) << kbGetOpenError();
        if (h <= 0) return h;
        handles.push_back(h);
        EXPECT_EQ(kbSetLong(h, KB_LONG_COLOR_OUTPUT, 1), 0);
        EXPECT_EQ(kbStartDoc(h, "chart", nullptr), 0);
        return h;
    }
    std::string finishPdf(int32_t h, const std::string &name, bool pageOpen = true) {
        if (pageOpen) {
            EXPECT_EQ(kbEndPage(h), 0);
        }
        EXPECT_EQ(kbEndDoc(h), 0);
        EXPECT_EQ(kbClose(h), 0);
        handles.erase(std::remove(handles.begin(), handles.end(), h), handles.end());
        return path(name + ".pdf");
    }
    // Page 1 at `dpi` without antialiasing.
    Picture renderPdf(const std::string &pdf, int dpi) {
        const std::string stem = pdf.substr(0, pdf.size() - 4) + "-pdf";
        int status = -1;
        kbtest::runShell("pdftoppm -r " + std::to_string(dpi) + " -aa no -aaVector no -singlefile -png '" +
                             pdf + "' '" + stem + "' 2>&1",
                         &status);
        EXPECT_EQ(status, 0);
        return readPng(stem + ".png");
    }

    std::vector<int32_t> handles;
};

} // namespace charttest
