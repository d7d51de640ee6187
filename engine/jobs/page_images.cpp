#include "jobs/page_images.h"

#include <cstring>
#include <new>
#include <unordered_map>
#include <vector>

#include "core/device_kind.h"
#include "core/job_context.h"
#include "core/job_table.h"
#include "core/output_file.h"
#include "core/result_codes.h"
#include "draw/bmp_format.h"
#include "draw/dib_image.h"
#include "draw/jpeg_adapter.h"
#include "draw/png_adapter.h"
#include "draw/tiff_adapter.h"
#include "jobs/page_setup.h"
#include "platform/win.h"

namespace {

constexpr int32_t PAGE_NOT_WRITTEN = -2;
constexpr int32_t PAGE_NO_MEMORY = ERR_END_PAGE_MEMORY;
constexpr int32_t PAGE_FILE_FAILED = -15;

// The TIFF document of each job, from its first page end to kbEndDoc, and
// whether one of its pages could not be written (the document is then not
// handed out).
struct TiffDocument {
    TIFF *tif = nullptr;
    bool pageLost = false;
};

std::unordered_map<const JobContext *, TiffDocument> &tiffWriters() {
    static std::unordered_map<const JobContext *, TiffDocument> writers;
    return writers;
}

void closeTiffWriter(const JobContext *job) {
    auto &writers = tiffWriters();
    auto it = writers.find(job);
    if (it == writers.end()) return;
    if (it->second.tif) tiffClose(it->second.tif);
    writers.erase(it);
}

// The page bitmap as a bottom-up 24-bit DIB in a movable block, read with
// the page bitmap deselected as GetDIBits needs.
struct PagePixels {
    win::HGLOBAL block = nullptr;
    uint8_t *rows = nullptr;
    ~PagePixels() {
        if (block) {
            win::GlobalUnlock(block);
            win::GlobalFree(block);
        }
    }
};

bool readPage(JobContext &job, int32_t w, int32_t h, uint32_t bytes, PagePixels *out) {
    out->block = win::GlobalAlloc(win::GMEM_MOVEABLE, bytes);
    if (!out->block) return false;
    out->rows = static_cast<uint8_t *>(win::GlobalLock(out->block));
    if (!out->rows) return false;
    win::BITMAPINFO info{};
    info.bmiHeader = dibInfoHeader(w, h, 24, bytes);
    win::HGDIOBJ page = win::SelectObject(job.outputDc, job.outputBitmapOld);
    const int lines = win::GetDIBits(job.outputDc, job.outputBitmap, 0, static_cast<win::UINT>(h), out->rows,
                                     &info, win::DIB_RGB_COLORS);
    win::SelectObject(job.outputDc, page ? page : job.outputBitmap);
    // A page that cannot be read is written white rather than from stale memory.
    if (lines != h) std::memset(out->rows, 0xFF, bytes);
    return true;
}

void toGrey(uint8_t *rows, int32_t w, int32_t h, size_t stride) {
    for (int32_t y = 0; y < h; ++y) {
        uint8_t *p = rows + static_cast<size_t>(y) * stride;
        for (int32_t x = 0; x < w; ++x, p += 3) {
            const uint8_t g = static_cast<uint8_t>((p[2] * 299 + p[1] * 587 + p[0] * 114) / 1000);
            p[0] = p[1] = p[2] = g;
        }
    }
}

int32_t writeBmp(JobContext &job, int32_t w, int32_t h, const uint8_t *rows, uint32_t bytes,
                 PixelDensity density) {
    win::BITMAPFILEHEADER file{};
    file.bfType = BMP_SIGNATURE;
    file.bfSize = bytes + BMP_PIXEL_OFFSET;
    file.bfOffBits = BMP_PIXEL_OFFSET;
    win::BITMAPINFOHEADER info = dibInfoHeader(w, h, 24, bytes);
    info.biXPelsPerMeter = pixelsPerMetre(density.x);
    info.biYPelsPerMeter = pixelsPerMetre(density.y);
    job.outputBytes.resize(BMP_PIXEL_OFFSET + static_cast<size_t>(bytes));
    std::memcpy(job.outputBytes.data(), &file, BMP_FILE_HEADER_SIZE);
    std::memcpy(job.outputBytes.data() + BMP_FILE_HEADER_SIZE, &info, BMP_INFO_HEADER_SIZE);
    std::memcpy(job.outputBytes.data() + BMP_PIXEL_OFFSET, rows, bytes);
    if (std::strlen(job.outputName) < 2) return 0;
    const bool written = writeWholeFile(job.outputName, job.outputBytes.data(), job.outputBytes.size()) == 0;
    return written ? 0 : PAGE_NOT_WRITTEN;
}

// JPEG and PNG: the encoder's bytes become the page's output.
template <typename Take> int32_t keepEncoded(JobContext &job, int32_t size, Take take) {
    if (size <= 0) return PAGE_FILE_FAILED;
    job.outputBytes.resize(static_cast<size_t>(size));
    if (take(job.outputBytes.data()) != 0) {
        job.outputBytes.clear();
        return PAGE_FILE_FAILED;
    }
    if (job.outputName[0] &&
        writeWholeFile(job.outputName, job.outputBytes.data(), job.outputBytes.size()) != 0) {
        job.outputBytes.clear();
        job.outputBytes.shrink_to_fit();
        return PAGE_FILE_FAILED;
    }
    return 0;
}

// The page bitmap read a band of rows at a time, top row first, with the
// page bitmap deselected for as long as the page is read.
struct PageBands {
    JobContext &job;
    int32_t width;
    int32_t height;
    win::HGDIOBJ page;

    PageBands(JobContext &j, int32_t w, int32_t h) : job(j), width(w), height(h) {
        page = win::SelectObject(job.outputDc, job.outputBitmapOld);
    }
    ~PageBands() { win::SelectObject(job.outputDc, page ? page : job.outputBitmap); }

    static bool read(void *context, int32_t top, int32_t count, uint8_t *rows) {
        auto *self = static_cast<PageBands *>(context);
        const uint32_t bytes =
            static_cast<uint32_t>(dibRowStride(self->width, 24) * static_cast<uint64_t>(count));
        win::BITMAPINFO info{};
        // Scan lines count from the top of the whole page, a top-down DIB.
        info.bmiHeader = dibInfoHeader(self->width, -self->height, 24, bytes);
        const int lines = win::GetDIBits(self->job.outputDc, self->job.outputBitmap,
                                         static_cast<win::UINT>(top), static_cast<win::UINT>(count), rows,
                                         &info, win::DIB_RGB_COLORS);
        // Rows that cannot be read are written white rather than from stale memory.
        if (lines != count) std::memset(rows, 0xFF, bytes);
        return true;
    }
};

// A page the writer refuses is memory it could not have (its output grows
// in memory); the document then counts as damaged.
int32_t writeTiffPage(JobContext &job, int32_t w, int32_t h, bool colour, PixelDensity density) {
    auto &writers = tiffWriters();
    if (job.pageCount == 1) {
        closeTiffWriter(&job);
        writers[&job] = TiffDocument{tiffOpenStream(nullptr, nullptr, 0, "w"), false};
    }
    TiffDocument &doc = writers[&job];
    if (!doc.tif) {
        doc.pageLost = true;
        return PAGE_NO_MEMORY;
    }
    PageBands bands(job, w, h);
    if (tiffWritePageBands(doc.tif, job.pageCount, w, h, colour, job.tiffUncompressed == 1, PageBands::read,
                           &bands, density) != 0) {
        doc.pageLost = true;
        return PAGE_NO_MEMORY;
    }
    return 0;
}

// A TIFF page that was never begun (no pixels to read) still damages the
// document.
int32_t loseTiffPage(JobContext &job, int32_t code) {
    tiffWriters()[&job].pageLost = true;
    return code;
}

} // namespace

int32_t writePageImage(int32_t handle) {
    JobContext *job = liveJob(handle);
    if (!job) return ERR_BAD_HANDLE;
    const int32_t w = job->outputBitmapWidth;
    const int32_t h = job->outputBitmapHeight;
    if (!isPageImage(*job) || w <= 0 || h <= 0) return 0;
    // The page's bitmap could not be made: a TIFF document is short of it.
    if (!job->outputBitmap) return isTiff(*job) ? loseTiffPage(*job, PAGE_NO_MEMORY) : 0;
    const uint64_t stride = dibRowStride(w, 24);
    const uint64_t total = stride * static_cast<uint64_t>(h);
    const bool colour = colorOutput(*job) != 0;
    // Every kind states the resolution of its dots.
    const PixelDensity density = imagePageDensity(handle);
    // TIFF strips are made from the page bitmap's rows as they are read.
    if (isTiff(*job)) {
        try {
            return writeTiffPage(*job, w, h, colour, density);
        } catch (const std::bad_alloc &) {
            return loseTiffPage(*job, PAGE_NO_MEMORY);
        }
    }
    if (total + BMP_PIXEL_OFFSET > DIB_MAX_BYTES) return PAGE_NO_MEMORY;
    const auto bytes = static_cast<uint32_t>(total);

    PagePixels page;
    if (!readPage(*job, w, h, bytes, &page)) return PAGE_NO_MEMORY;
    if (!colour) toGrey(page.rows, w, h, stride);

    try {
        switch (job->deviceKind) {
        case DEVICE_BMP: return writeBmp(*job, w, h, page.rows, bytes, density);
        case DEVICE_JPEG: {
            void *encoder = nullptr;
            const int32_t size =
                jpegEncodeDib(&encoder, w, h, page.rows, job->jpegQuality, job->jpegProgressive == 1, density);
            if (size <= 0) {
                if (encoder) jpegTakeEncoded(encoder, -1, nullptr);
                job->outputBytes.clear();
                return PAGE_FILE_FAILED;
            }
            return keepEncoded(*job, size, [&](uint8_t *dest) { return jpegTakeEncoded(encoder, size, dest); });
        }
        case DEVICE_PNG: {
            void *writer = nullptr, *info = nullptr;
            const int32_t size = pngEncodeDib(&writer, &info, w, h, page.rows, density);
            if (size <= 0) {
                job->outputBytes.clear();
                return PAGE_FILE_FAILED;
            }
            return keepEncoded(*job, size,
                               [&](uint8_t *dest) { return pngTakeEncoded(writer, info, size, dest); });
        }
        default: return 0;
        }
    } catch (const std::bad_alloc &) {
        job->outputBytes.clear();
        return PAGE_NO_MEMORY;
    }
}

int32_t finishPageImageDocument(int32_t handle) {
    JobContext *job = liveJob(handle);
    if (!job) return ERR_BAD_HANDLE;
    // An earlier document's bytes never stand in for this one.
    job->outputBytes.clear();
    job->outputBytes.shrink_to_fit();
    auto &writers = tiffWriters();
    auto it = writers.find(job);
    // A page lost, or none written: there is no whole TIFF to hand out.
    if (it != writers.end() && it->second.pageLost) {
        closeTiffWriter(job);
        return ERR_OUT_OF_MEMORY;
    }
    if (it == writers.end() || !it->second.tif) {
        closeTiffWriter(job);
        return ERR_END_DOC;
    }
    tiffTakeOutput(it->second.tif, &job->outputBytes);
    closeTiffWriter(job);
    return 0;
}

void releasePageImageDocument(int32_t handle) {
    if (JobContext *job = liveJob(handle)) closeTiffWriter(job);
}
