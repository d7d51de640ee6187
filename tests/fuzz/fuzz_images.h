// Images held in memory drawn onto pages as kbDrawImageData and the image
// items of forms draw them: onto a page-image job and onto a PDF page, in a
// box of the page, with the placement, raster operation and image
// resolution the input picks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/job_context.h"
#include "core/job_table.h"
#include "draw/image_draw.h"
#include "fuzz_support.h"

namespace fuzz {

inline void drawOnPage(int32_t handle, const uint8_t *data, size_t size, uint32_t seed) {
    Job job(handle);
    if (!job.open()) __builtin_trap(); // the job itself must open
    kbStartDoc(handle, "fuzz", nullptr);
    const JobContext *j = liveJob(handle);
    if (!j) return;
    const int32_t fit = static_cast<int32_t>(seed & 1);
    const win::DWORD rop = (seed & 2) ? win::SRCAND : win::SRCCOPY;
    const int32_t imageDpi = (seed & 4) ? 0 : 24 + static_cast<int32_t>((seed >> 8) % 600);
    const int32_t side = 40 + static_cast<int32_t>((seed >> 16) % 200);
    drawDibData(handle, nullptr, isPdf(*j) ? nullptr : j->outputDc, 100, j->outputDpi,
                static_cast<int32_t>(size), data, imageDpi, 5, 5, side, side * 3 / 4, rop, fit);
    kbEndPage(handle);
    kbEndDoc(handle);
}

// Pictures up to this many pixels are drawn: their decoding (at any size)
// is what the targets try first, and drawing a large one only repeats its
// pixel loops.
constexpr int64_t DRAWN_PIXELS_MAX = int64_t{1} << 20;

// Pictures claiming more than this many pixels are not decoded: a large
// picture takes time in proportion to its size, however small its file, and
// the refusal of oversized ones is a unit test's. The fuzzer explores the
// readers on pictures of up to this size instead.
constexpr int64_t DECODED_PIXELS_MAX = int64_t{4} << 20;

inline bool claimDecodable(int64_t width, int64_t height) {
    if (width < 0) width = -width;
    if (height < 0) height = -height;
    return width <= DECODED_PIXELS_MAX && height <= DECODED_PIXELS_MAX && width * height <= DECODED_PIXELS_MAX;
}

inline void drawOnPages(const uint8_t *data, size_t size, int64_t width, int64_t height) {
    if (size > 0x7FFFFFFF || width * height > DRAWN_PIXELS_MAX) return;
    const uint32_t seed = mix(data, size < 64 ? size : 64);
    drawOnPage(openImageJob(), data, size, seed);
    drawOnPage(openPdfJob(), data, size, seed);
}

} // namespace fuzz
