// Image files as the standard tools write them: every PNG, TIFF, JPEG and BMP
// kind of tests/draw/image_suites, drawn with drawDib and drawDibData at its
// own size on a page image and compared pixel for pixel with the tool's
// decode under the engine's drawing rules; damaged copies are refused and
// leave the page as it was. The same files on a printer page (the virtual
// printer's PDF, rendered by poppler) and on a PDF page agree with it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "../support/form_builder.h"
#include "core/job_context.h"
#include "core/job_table.h"
#include "core/page_start.h"
#include "draw/image_draw.h"
#include "image_suite_support.h"
#include "kbrapi101.h"
#include "platform/win.h"
#include "support/job_devices_fixture.h"
#include "support/page_bitmap.h"

namespace {

using suite::Image;
using suite::Picture;

// The page shows this colour where an image leaves it alone.
constexpr win::COLORREF PAGE_COLOUR = win::RGB(0x5A, 0x3C, 0x96);
constexpr uint32_t PAGE_RGB = 0x5A3C96;
constexpr uint32_t WHITE_RGB = 0xFFFFFF;
constexpr int MARGIN = 8; // dots between the page's corner and the image

struct LoadedSuite {
    std::string folder, error;
    std::vector<Image> images;
    std::map<std::string, Picture> pictures;
};

// Each kind's suite is written once per test process, and removed at its end.
struct LoadedSuites {
    std::map<std::string, LoadedSuite> byKind;
    ~LoadedSuites() {
        std::error_code ec;
        for (auto &entry : byKind)
            if (!entry.second.folder.empty()) std::filesystem::remove_all(entry.second.folder, ec);
    }
};

LoadedSuite &loadSuite(const std::string &kind) {
    static LoadedSuites suites;
    auto found = suites.byKind.find(kind);
    if (found != suites.byKind.end()) return found->second;
    LoadedSuite &s = suites.byKind[kind];
    if (!suite::makeSuite(kind, &s.folder, &s.images, &s.error)) return s;
    for (const Image &image : s.images)
        for (const std::string &pam : {image.expectFile, image.expectMemory})
            if (pam != "-" && !s.pictures.count(pam))
                s.pictures[pam] = suite::readPicture(s.folder + "/" + pam);
    return s;
}

std::vector<uint8_t> fileBytes(const std::string &path) {
    FILE *f = std::fopen(path.c_str(), "rb");
    std::vector<uint8_t> out;
    if (!f) return out;
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
    std::fclose(f);
    return out;
}

Picture fromPageBitmap(const PageBitmap &b) {
    Picture p;
    p.width = b.width;
    p.height = b.height;
    p.rgba.resize(b.pixels.size() * 4);
    for (size_t i = 0; i < b.pixels.size(); ++i) {
        p.rgba[i * 4] = static_cast<uint8_t>(b.pixels[i] >> 16);
        p.rgba[i * 4 + 1] = static_cast<uint8_t>(b.pixels[i] >> 8);
        p.rgba[i * 4 + 2] = static_cast<uint8_t>(b.pixels[i]);
        p.rgba[i * 4 + 3] = 255;
    }
    return p;
}

class ImageSuite : public JobDevicesTest, public ::testing::WithParamInterface<const char *> {
protected:
    ImageSuite() : JobDevicesTest("kbsuite") {}

    void SetUp() override {
        JobDevicesTest::SetUp();
        if (HasFatalFailure()) return;
        LoadedSuite &s = loadSuite(GetParam());
        ASSERT_TRUE(s.error.empty()) << s.error;
        suite_ = &s;
    }
    void TearDown() override {
        for (int32_t h : handles_) kbClose(h);
        JobDevicesTest::TearDown();
    }

    std::string imagePath(const Image &image) const { return suite_->folder + "/" + image.file; }
    const Picture &expected(const std::string &pam) const { return suite_->pictures.at(pam); }

    // A PNG page-image job on a 60 x 40 mm page with its page open.
    int32_t openPageImage() {
        fb::Form f;
        fb::Section s;
        s.name = "MAIN";
        s.paperWidth = s.areaWidth = 3402;
        s.paperHeight = s.areaHeight = 2268;
        s.height = 2268;
        f.sections = {s};
        f.page = s;
        const std::string form = path("page.frm");
        EXPECT_TRUE(fb::writeForm(f, form));
        const int32_t h = kbCreate(KB_KIND_PNG, 0, reinterpret_cast<KBHDC>(printerDc), 0, 0, 0, nullptr);
        EXPECT_GT(h, 0);
        handles_.push_back(h);
        EXPECT_EQ(kbSetForm(h, form.c_str(), 1, nullptr, 100, 0, 0), 0);
        EXPECT_EQ(kbStartDoc(h, "suite", nullptr), 0);
        EXPECT_EQ(beginPageIfNeeded(h), 0);
        return h;
    }
    void fillPage(int32_t h, win::COLORREF c) {
        JobContext *job = liveJob(h);
        const win::RECT r{0, 0, job->outputBitmapWidth, job->outputBitmapHeight};
        win::HBRUSH brush = win::CreateSolidBrush(c);
        win::FillRect(job->outputDc, &r, brush);
        win::DeleteObject(brush);
    }

    LoadedSuite *suite_ = nullptr;
    std::vector<int32_t> handles_;
};

// Every image, from its file and from memory, on a page image; damaged
// copies refused with the page left as it was.
TEST_P(ImageSuite, DrawnOnPageImagesAsTheToolsDecodeThem) {
    const int32_t h = openPageImage();
    JobContext *job = liveJob(h);
    const int32_t dpi = job->outputDpi;
    const KBHDC dc = reinterpret_cast<KBHDC>(job->outputDc);
    int drawn = 0, refused = 0;
    for (const Image &image : suite_->images) {
        SCOPED_TRACE(image.file);
        const std::string file = imagePath(image);
        const std::vector<uint8_t> bytes = fileBytes(file);
        for (const bool memory : {false, true}) {
            fillPage(h, PAGE_COLOUR);
            const int32_t rc =
                memory
                    ? drawDibData(h, nullptr, job->outputDc, 100, dpi, static_cast<int32_t>(bytes.size()),
                                  bytes.data(), dpi, MARGIN, MARGIN, 10, 10, win::SRCCOPY, 0)
                    : drawDib(h, 0, dc, 100, dpi, file.c_str(), dpi, MARGIN, MARGIN, 10, 10, win::SRCCOPY, 0);
            const int32_t want = memory ? image.memoryResult : image.result;
            EXPECT_EQ(rc, want) << (memory ? "from memory" : "from the file");
            const Picture page = fromPageBitmap(readPageBitmap(*job));
            Picture expect = suite::plainPage(page.width, page.height, PAGE_RGB);
            if (want == 0 && rc == 0)
                place(&expect, expected(memory ? image.expectMemory : image.expectFile), MARGIN, MARGIN);
            std::string report;
            EXPECT_EQ(countMismatches(page, expect, image.tolerance, &report), 0)
                << (memory ? "from memory:" : "from the file:") << report;
            (want == 0 ? drawn : refused) += 1;
        }
    }
    EXPECT_GT(drawn, 20);
    EXPECT_GT(refused, 4);
}

// Twice their size: every pixel becomes a square of four, in place.
TEST_P(ImageSuite, EnlargedOnPageImagesEveryPixelIsRepeated) {
    const int32_t h = openPageImage();
    JobContext *job = liveJob(h);
    const int32_t dpi = job->outputDpi;
    const KBHDC dc = reinterpret_cast<KBHDC>(job->outputDc);
    for (const Image &image : suite_->images) {
        if (image.result != 0) continue;
        SCOPED_TRACE(image.file);
        fillPage(h, PAGE_COLOUR);
        ASSERT_EQ(drawDib(h, 0, dc, 100, dpi, imagePath(image).c_str(), dpi / 2, MARGIN, MARGIN, 10, 10,
                          win::SRCCOPY, 0),
                  0);
        const Picture page = fromPageBitmap(readPageBitmap(*job));
        Picture expect = suite::plainPage(page.width, page.height, PAGE_RGB);
        place(&expect, expected(image.expectFile), MARGIN, MARGIN, 2);
        std::string report;
        EXPECT_EQ(countMismatches(page, expect, image.tolerance, &report), 0) << report;
    }
}

// Where the images of a suite go on printer and PDF pages: at their own
// size and enlarged `scale` times, side by side in a cell of their own.
struct Cells {
    int scale = 1, imageWidth = 0, imageHeight = 0;
    Cells(const LoadedSuite &s, int enlarged) : scale(enlarged) {
        for (const Image &image : s.images) {
            if (image.result != 0) continue;
            const Picture &e = s.pictures.at(image.expectFile);
            imageWidth = std::max(imageWidth, e.width);
            imageHeight = std::max(imageHeight, e.height);
        }
    }
    int width() const { return (scale + 1) * imageWidth + 3 * MARGIN; }
    int height() const { return scale * imageHeight + 2 * MARGIN; }
    int enlargedX() const { return 2 * MARGIN + imageWidth; }
};

// Draws `image` in the cell at (x, y) of the job's page: 0 when both
// placements gave the image's result.
void drawInCell(int32_t h, KBHDC dc, int32_t dpi, const std::string &file, const Cells &cells, int x, int y,
                int32_t *once, int32_t *enlarged) {
    *once = drawDib(h, 0, dc, 100, dpi, file.c_str(), dpi, x + MARGIN, y + MARGIN, 10, 10, win::SRCCOPY, 0);
    *enlarged = drawDib(h, 0, dc, 100, dpi, file.c_str(), dpi / cells.scale, x + cells.enlargedX(), y + MARGIN,
                        10, 10, win::SRCCOPY, 0);
}

Picture expectedCell(const Cells &cells, const Picture *image) {
    Picture cell = suite::plainPage(cells.width(), cells.height(), WHITE_RGB);
    if (image) {
        place(&cell, *image, MARGIN, MARGIN);
        place(&cell, *image, cells.enlargedX(), MARGIN, cells.scale);
    }
    return cell;
}

Picture cropped(const Picture &page, int x0, int y0, int w, int h) {
    Picture out = suite::plainPage(w, h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (x0 + x < page.width && y0 + y < page.height)
                std::memcpy(out.at(x, y), page.at(x0 + x, y0 + y), 4);
    return out;
}

// Each image on a page of its own on the virtual printer, whose PDF poppler
// renders at the printer's resolution: the printed pixels are the page
// image's, with white paper where the page shows through. Refused images
// leave their page blank. Enlarged four times, as poppler smooths smaller
// enlargements on its own.
TEST_P(ImageSuite, PrintedPagesAgreeWithThePageImage) {
    const std::string out = path("printed.pdf");
    const int offX = win::GetDeviceCaps(printerDc, win::PHYSICALOFFSETX);
    const int offY = win::GetDeviceCaps(printerDc, win::PHYSICALOFFSETY);
    const int32_t dpi = win::GetDeviceCaps(printerDc, win::LOGPIXELSX);
    const int32_t h = kbCreate(KB_KIND_PRINTER, 0, reinterpret_cast<KBHDC>(printerDc), 0, 2540, 2540, nullptr);
    ASSERT_GT(h, 0);
    handles_.push_back(h);
    ASSERT_EQ(kbStartDoc(h, "suite", out.c_str()), 0);
    const Cells cells(*suite_, 4);
    for (const Image &image : suite_->images) {
        SCOPED_TRACE(image.file);
        ASSERT_EQ(beginPageIfNeeded(h), 0);
        int32_t once = 0, enlarged = 0;
        drawInCell(h, reinterpret_cast<KBHDC>(liveJob(h)->outputDc), dpi, imagePath(image), cells, 0, 0, &once,
                   &enlarged);
        EXPECT_EQ(once, image.result);
        EXPECT_EQ(enlarged, image.result);
        ASSERT_EQ(kbEndPage(h), 0);
    }
    ASSERT_EQ(kbEndDoc(h), 0);
    ASSERT_EQ(kbClose(h), 0);
    handles_.clear();

    // poppler's cairo renderer: its splash renderer moves the edges of
    // pictures whose size in points has no exact binary form.
    const std::string prefix = path("printed");
    const std::string render = "pdftocairo -png -antialias none -r " + std::to_string(dpi) + " -x " +
                               std::to_string(offX) + " -y " + std::to_string(offY) + " -W " +
                               std::to_string(cells.width()) + " -H " + std::to_string(cells.height()) + " '" +
                               out + "' '" + prefix + "' 2>&1";
    ASSERT_EQ(std::system(render.c_str()), 0);
    const int digits = static_cast<int>(std::to_string(suite_->images.size()).size());
    for (size_t i = 0; i < suite_->images.size(); ++i) {
        const Image &image = suite_->images[i];
        SCOPED_TRACE(image.file);
        char number[16];
        std::snprintf(number, sizeof number, "-%0*zu.png", digits, i + 1);
        const Picture printed = suite::readPicture(prefix + number);
        std::string report;
        EXPECT_EQ(countMismatches(
                      printed, expectedCell(cells, image.result == 0 ? &expected(image.expectFile) : nullptr),
                      image.tolerance, &report),
                  0)
            << report;
    }
}

// The PDF writer keeps a coloured 1-bit picture as two greys: black unless
// every channel is above the middle.
Picture asPdfGreys(const Picture &p) {
    Picture out = p;
    for (size_t i = 0; i < out.rgba.size(); i += 4) {
        const bool white = out.rgba[i] >= 129 && out.rgba[i + 1] >= 129 && out.rgba[i + 2] >= 129;
        out.rgba[i] = out.rgba[i + 1] = out.rgba[i + 2] = white ? 255 : 0;
    }
    return out;
}

// On PDF pages any failure of the PNG and TIFF decoders gives -2; JPEG and
// BMP failures keep their codes.
int32_t pdfResult(const Image &image) {
    if (image.result == 0) return 0;
    return image.kind == "png" || image.kind == "tiff" ? -2 : image.result;
}

// The images on PDF pages, in cells (at 144 dpi a device unit is a pixel),
// rendered by poppler and compared cell by cell with the page image's
// pixels; `transparent` picks the images whose pixels mix with a
// background or leave the page.
void checkPdfPages(win::HDC printer, const LoadedSuite &s, const std::string &out, bool transparent) {
    constexpr int32_t PDF_DPI = 144;
    constexpr int PAGE_W = 1190, PAGE_H = 1684; // A4
    bool any = false;
    for (const Image &image : s.images) any = any || image.has(suite::TRANSPARENT) == transparent;
    if (!any) return;
    const Cells cells(s, 4);
    const int columns = PAGE_W / cells.width(), rows = PAGE_H / cells.height();
    const int32_t h = kbCreate(KB_KIND_PDF, reinterpret_cast<KBHWND>(win::GetDesktopWindow()),
                               reinterpret_cast<KBHDC>(printer), 0, 21000, 29700, out.c_str());
    ASSERT_GT(h, 0);
    ASSERT_EQ(kbStartDoc(h, "suite", nullptr), 0);
    std::vector<const Image *> placed;
    for (const Image &image : s.images) {
        if (image.has(suite::TRANSPARENT) != transparent) continue;
        const int n = static_cast<int>(placed.size());
        if (n > 0 && n % (columns * rows) == 0) {
            ASSERT_EQ(kbEndPage(h), 0);
        }
        ASSERT_EQ(beginPageIfNeeded(h), 0);
        const int cell = n % (columns * rows);
        int32_t once = 0, enlarged = 0;
        drawInCell(h, 0, PDF_DPI, s.folder + "/" + image.file, cells, cell % columns * cells.width(),
                   cell / columns * cells.height(), &once, &enlarged);
        EXPECT_EQ(once, pdfResult(image)) << image.file;
        EXPECT_EQ(enlarged, once) << image.file;
        placed.push_back(&image);
    }
    ASSERT_EQ(kbEndPage(h), 0);
    ASSERT_EQ(kbEndDoc(h), 0);
    ASSERT_EQ(kbClose(h), 0);
    // poppler's cairo renderer; its splash renderer smooths pictures placed
    // upside down, as the writer places them.
    const std::string prefix = out + ".page";
    ASSERT_EQ(
        std::system(("pdftocairo -png -antialias none -r 144 '" + out + "' '" + prefix + "' 2>&1").c_str()), 0);
    const int pages = (static_cast<int>(placed.size()) + columns * rows - 1) / (columns * rows);
    const int digits = static_cast<int>(std::to_string(pages).size());
    std::vector<Picture> rendered;
    for (int p = 1; p <= pages; ++p) {
        char number[16];
        std::snprintf(number, sizeof number, "-%0*d.png", digits, p);
        rendered.push_back(suite::readPicture(prefix + number));
        ASSERT_EQ(rendered.back().width, PAGE_W);
    }
    for (size_t n = 0; n < placed.size(); ++n) {
        const Image &image = *placed[n];
        SCOPED_TRACE(image.file);
        const int cell = static_cast<int>(n) % (columns * rows);
        const Picture drawn = cropped(rendered[n / static_cast<size_t>(columns * rows)],
                                      cell % columns * cells.width(), cell / columns * cells.height(),
                                      cells.width(), cells.height());
        Picture e;
        if (image.result == 0)
            e = image.has(suite::PDF_GREY_1BIT) ? asPdfGreys(s.pictures.at(image.expectFile))
                                                : s.pictures.at(image.expectFile);
        std::string report;
        EXPECT_EQ(countMismatches(drawn, expectedCell(cells, image.result == 0 ? &e : nullptr), image.tolerance,
                                  &report),
                  0)
            << report;
    }
}

TEST_P(ImageSuite, PdfPagesAgreeWithThePageImage) {
    checkPdfPages(printerDc, *suite_, path("suite.pdf"), false);
}

// Transparent pixels reach PDF pages as the page image shows them.
TEST_P(ImageSuite, TransparentPixelsOnPdfPagesAsOnThePageImage) {
    checkPdfPages(printerDc, *suite_, path("transparent.pdf"), true);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ImageSuite, ::testing::Values("png", "tiff", "jpeg", "bmp"),
                         [](const ::testing::TestParamInfo<const char *> &i) { return std::string(i.param); });

} // namespace
