// A printer job's page bitmap and the page it prints carry the same ink: the
// shapes go through the device layer to the virtual printer (a PDF file) and
// to the page bitmap, and poppler renders the printed page at the printer's
// resolution for comparison. An item rasterised on the page bitmap alone
// is copied to the printer as a picture of its box.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/job_context.h"
#include "core/job_table.h"
#include "core/page_start.h"
#include "draw/device_layer.h"
#include "kbrapi101.h"
#include "platform/win.h"

using namespace win;

namespace {

constexpr int W = 600, H = 300; // the top-left inch by half an inch of the page at 600 dpi

// Reads a binary PGM; empty when it cannot.
std::vector<uint8_t> readPgm(const std::string &path, int *w, int *h) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxval = 0;
    in >> magic >> *w >> *h >> maxval;
    in.get();
    if (magic != "P5" || maxval != 255 || *w <= 0 || *h <= 0) return {};
    std::vector<uint8_t> px(static_cast<size_t>(*w) * *h);
    in.read(reinterpret_cast<char *>(px.data()), static_cast<std::streamsize>(px.size()));
    return in ? px : std::vector<uint8_t>{};
}

} // namespace

TEST(DevicePage, PageBitmapAndPrintedPageCarryTheSameInk) {
    char tmpl[] = "/tmp/kbpageXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::filesystem::path dir = tmpl;
    const std::string out = (dir / "page.pdf").string();
    HDC printer = CreateDCA("WINSPOOL", VIRTUAL_PRINTER_NAME, nullptr, nullptr);
    ASSERT_NE(printer, nullptr);
    const int offX = GetDeviceCaps(printer, PHYSICALOFFSETX), offY = GetDeviceCaps(printer, PHYSICALOFFSETY);
    ASSERT_EQ(GetDeviceCaps(printer, LOGPIXELSX), 600);
    const int32_t h = kbCreate(KB_KIND_PRINTER, 0, reinterpret_cast<KBHDC>(printer), 0, 2540, 1270, nullptr);
    ASSERT_GT(h, 0);
    ASSERT_EQ(kbStartDoc(h, "ink", out.c_str()), 0);
    ASSERT_EQ(beginPageIfNeeded(h), 0);
    JobContext *job = lookupJobContext(h);
    // The page bitmap is the printer's paper, not kbCreate's page size.
    ASSERT_EQ(job->pageBitmapWidth, GetDeviceCaps(printer, PHYSICALWIDTH));
    ASSERT_EQ(job->pageBitmapHeight, GetDeviceCaps(printer, PHYSICALHEIGHT));
    HDC dc = job->outputDc;

    // Mixed shapes, all through the layer onto both surfaces.
    devSetBkMode(h, dc, OPAQUE);
    devSetBkColor(h, dc, RGB(255, 255, 255));
    devReplaceObject(h, dc, CreateHatchBrush(HS_DIAGCROSS, RGB(0, 0, 0)));
    devRectangle(h, dc, 10, 10, 150, 120);
    devReplaceObject(h, dc, CreateSolidBrush(RGB(0, 0, 0)));
    devEllipse(h, dc, 170, 20, 300, 140);
    devReplaceObject(h, dc, CreatePen(PS_SOLID, 9, RGB(0, 0, 0)));
    devMoveToEx(h, dc, 320, 20);
    devLineTo(h, dc, 580, 130);
    devReplaceObject(h, dc, CreatePen(PS_DOT, 0, RGB(0, 0, 0)));
    devMoveToEx(h, dc, 10, 150);
    devLineTo(h, dc, 590, 150);
    devReplaceObject(h, dc, CreateSolidBrush(RGB(60, 60, 60)));
    const POINT star[5] = {{100, 160}, {160, 290}, {20, 200}, {180, 200}, {40, 290}};
    devPolygon(h, dc, star, 5);
    devPie(h, dc, 200, 160, 330, 290, 330, 225, 265, 160);
    // A 4x4 checker picture stretched over 120 x 120 dots.
    struct {
        BITMAPINFOHEADER h;
        RGBQUAD c[2];
    } info{};
    info.h = BITMAPINFOHEADER{40, 4, 4, 1, 1, BI_RGB, 0, 0, 0, 2, 0};
    info.c[1] = RGBQUAD{255, 255, 255, 0};
    const uint8_t bits[16] = {0xA0, 0, 0, 0, 0x50, 0, 0, 0, 0xA0, 0, 0, 0, 0x50, 0, 0, 0};
    devStretchDIBits(h, dc, 400, 165, 120, 120, 0, 0, 4, 4, bits, reinterpret_cast<BITMAPINFO *>(&info),
                     DIB_RGB_COLORS, SRCCOPY);
    // An item rasterised on the page bitmap alone reaches the printer as
    // one picture of its box.
    beginRasterItem(h, RASTER_ITEM_CHART, 0, 0, nullptr);
    ASSERT_EQ(job->drawOnBoth, 0);
    devReplaceObject(h, dc, CreateHatchBrush(HS_CROSS, RGB(0, 0, 0)));
    devRectangle(h, dc, 540, 170, 590, 290);
    growRasterBox(h, 540, 170, 50, 120, 2);
    endRasterItem(h);
    job->drawOnBoth = 1;

    // The page bitmap's ink, before the page ends.
    std::vector<uint8_t> mine(static_cast<size_t>(W) * H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const COLORREF c = GetPixel(job->pageBitmapDc, x, y);
            mine[static_cast<size_t>(y) * W + x] = GetGValue(c) < 128 ? 1 : 0;
        }
    ASSERT_EQ(kbEndPage(h), 0);
    ASSERT_EQ(kbEndDoc(h), 0);
    ASSERT_EQ(kbClose(h), 0);
    DeleteDC(printer);

    const std::string prefix = (dir / "page").string();
    const std::string cmd = "pdftoppm -r 600 -gray -aa no -aaVector no -singlefile -x " + std::to_string(offX) +
                            " -y " + std::to_string(offY) + " -W " + std::to_string(W) + " -H " +
                            std::to_string(H) + " '" + out + "' '" + prefix + "' 2>/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    int pw = 0, ph = 0;
    const std::vector<uint8_t> printed = readPgm(prefix + ".pgm", &pw, &ph);
    ASSERT_EQ(pw, W);
    ASSERT_EQ(ph, H);

    // Ink per 50 x 50 cell agrees within 4% of the cell; the whole page within 1%.
    long long totalMine = 0, totalPrinted = 0;
    for (int cy = 0; cy < H; cy += 50)
        for (int cx = 0; cx < W; cx += 50) {
            int a = 0, b = 0;
            for (int y = cy; y < cy + 50; ++y)
                for (int x = cx; x < cx + 50; ++x) {
                    a += mine[static_cast<size_t>(y) * W + x];
                    b += printed[static_cast<size_t>(y) * W + x] < 128 ? 1 : 0;
                }
            EXPECT_NEAR(a, b, 100) << "cell " << cx << "," << cy;
            totalMine += a;
            totalPrinted += b;
        }
    EXPECT_GT(totalMine, W * H / 10);
    EXPECT_NEAR(static_cast<double>(totalMine), static_cast<double>(totalPrinted), W * H * 0.01);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

TEST(DevicePage, PdfCaptureBecomesOnePictureAtItsBox) {
    char tmpl[] = "/tmp/kbpdfcapXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::filesystem::path dir = tmpl;
    const std::string out = (dir / "capture.pdf").string();
    HDC printer = CreateDCA("WINSPOOL", VIRTUAL_PRINTER_NAME, nullptr, nullptr);
    ASSERT_NE(printer, nullptr);
    const int32_t h = kbCreate(KB_KIND_PDF, reinterpret_cast<KBHWND>(GetDesktopWindow()),
                               reinterpret_cast<KBHDC>(printer), 0, 5080, 5080, out.c_str());
    ASSERT_GT(h, 0);
    ASSERT_EQ(kbStartDoc(h, "capture", nullptr), 0);
    ASSERT_EQ(beginPageIfNeeded(h), 0);
    JobContext *job = lookupJobContext(h);
    HDC dc = job->outputDc;
    // An item drawn for capture: a black box of 40 x 30 units at (50, 60),
    // on a white margin of 5.
    job->pdfCaptureActive = 1;
    beginRasterItem(h, 17, 150, 0, nullptr);
    devReplaceObject(h, dc, CreateSolidBrush(RGB(0, 0, 0)));
    devReplaceObject(h, dc, GetStockObject(NULL_PEN));
    devRectangle(h, dc, 50, 60, 91, 91);
    growRasterBox(h, 50, 60, 40, 30, 5);
    endRasterItem(h);
    job->pdfCaptureActive = 0;
    EXPECT_EQ(job->imageNameCounter, 1);
    ASSERT_EQ(kbEndPage(h), 0);
    ASSERT_EQ(kbEndDoc(h), 0);
    ASSERT_EQ(kbClose(h), 0);
    DeleteDC(printer);

    // One 50 x 40 RGB picture, and at 144 dpi (a unit a pixel) the box is
    // black inside and white in its margin.
    const std::string list = (dir / "list.txt").string();
    ASSERT_EQ(std::system(("pdfimages -list '" + out + "' > '" + list + "' 2>/dev/null").c_str()), 0);
    std::ifstream in(list);
    std::string line;
    std::vector<std::string> images;
    while (std::getline(in, line))
        if (line.find(" image ") != std::string::npos) images.push_back(line);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_NE(images[0].find("   50    40 "), std::string::npos) << images[0];
    const std::string prefix = (dir / "cap").string();
    ASSERT_EQ(std::system(("pdftoppm -r 144 -gray -singlefile -x 0 -y 0 -W 200 -H 200 '" + out + "' '" +
                           prefix + "' 2>/dev/null")
                              .c_str()),
              0);
    int pw = 0, ph = 0;
    const std::vector<uint8_t> page = readPgm(prefix + ".pgm", &pw, &ph);
    ASSERT_EQ(pw, 200);
    auto at = [&](int x, int y) { return page[static_cast<size_t>(y) * pw + x]; };
    EXPECT_LT(at(52, 62), 64);
    EXPECT_LT(at(88, 88), 64);
    EXPECT_GT(at(47, 57), 192);
    EXPECT_GT(at(93, 93), 192);
    EXPECT_GT(at(20, 20), 192);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}
