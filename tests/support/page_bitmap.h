// The page bitmap of a page-image job, read back through GDI before the
// page ends: top row first, one 0x00RRGGBB value a pixel.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "core/job_context.h"
#include "support/page_raster.h"
#include "platform/win.h"

struct PageBitmap {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
};

inline PageBitmap readPageBitmap(const JobContext &job) {
    PageBitmap b;
    b.width = job.outputBitmapWidth;
    b.height = job.outputBitmapHeight;
    win::BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(win::BITMAPINFOHEADER);
    info.bmiHeader.biWidth = b.width;
    info.bmiHeader.biHeight = -b.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = win::BI_RGB;
    std::vector<uint8_t> bgra(static_cast<size_t>(b.width) * b.height * 4);
    // A bitmap is read while no DC holds it; the page goes back afterwards.
    win::HGDIOBJ page = win::SelectObject(job.outputDc, job.outputBitmapOld);
    const int lines = win::GetDIBits(job.outputDc, job.outputBitmap, 0, static_cast<win::UINT>(b.height),
                                     bgra.data(), &info, win::DIB_RGB_COLORS);
    win::SelectObject(job.outputDc, page ? page : job.outputBitmap);
    EXPECT_EQ(lines, b.height);
    b.pixels.resize(static_cast<size_t>(b.width) * b.height);
    for (size_t i = 0; i < b.pixels.size(); ++i)
        b.pixels[i] = (uint32_t{bgra[i * 4 + 2]} << 16) | (uint32_t{bgra[i * 4 + 1]} << 8) | bgra[i * 4];
    return b;
}

// The same page as a raster of the page tests.
inline kbtest::Raster pageRaster(const JobContext &job) {
    PageBitmap b = readPageBitmap(job);
    kbtest::Raster r;
    r.width = b.width;
    r.height = b.height;
    r.rgb = std::move(b.pixels);
    return r;
}
