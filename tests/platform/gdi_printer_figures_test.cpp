// Figures on printer pages reaching far beyond them: an ellipse hatched
// over a transparent background and a dashed hollow one, both 2^27 dots
// wide and high, and a Bezier curve whose control points lie 2^27 dots off,
// printed on the virtual printer (600 dpi, a postcard) and drawn alike on a
// memory bitmap of the page's size: the printed page (rendered by poppler
// at 600 dpi without antialiasing) shows them where the bitmap does, in a
// file that holds no more than their part on the page; a dashed line cut
// at the page's edge goes on with its dashes as the line drawn from there.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "platform/win.h"
#include "support/page_raster.h"

using namespace win;

namespace {

constexpr int FAR = 1 << 27;
constexpr COLORREF RED = RGB(255, 0, 0), BLUE = RGB(0, 0, 255), BLACK = 0;

std::string tempPdf(const char *tag) {
    std::string dir = testing::TempDir();
    if (!dir.empty() && dir.back() != '/') dir += '/';
    return dir + "kb_figures_" + tag + "_" + std::to_string(getpid()) + ".pdf";
}

DEVMODEA postcard() {
    DEVMODEA dm{};
    dm.dmSize = sizeof dm;
    dm.dmFields = DM_PAPERSIZE;
    dm.dmPaperSize = DMPAPER_JAPANESE_POSTCARD;
    return dm;
}

// `draw` on a printer page of the virtual printer, printed into `pdf`; the
// page's size in dots.
void printPage(const std::string &pdf, const std::function<void(HDC)> &draw, int *width, int *height) {
    const DEVMODEA dm = postcard();
    HDC dc = CreateDCA("WINSPOOL", VIRTUAL_PRINTER_NAME, nullptr, &dm);
    ASSERT_NE(dc, nullptr);
    *width = GetDeviceCaps(dc, PHYSICALWIDTH);
    *height = GetDeviceCaps(dc, PHYSICALHEIGHT);
    DOCINFOA di{};
    di.cbSize = sizeof di;
    di.lpszDocName = "figures";
    di.lpszOutput = pdf.c_str();
    ASSERT_GT(StartDocA(dc, &di), 0);
    ASSERT_GT(StartPage(dc), 0);
    draw(dc);
    EXPECT_GT(EndPage(dc), 0);
    EXPECT_GT(EndDoc(dc), 0);
    DeleteDC(dc);
}

// `draw` on a white memory bitmap of width x height, read back.
kbtest::Raster drawOnBitmap(int width, int height, const std::function<void(HDC)> &draw) {
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT all{0, 0, width, height};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    draw(dc);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    const size_t stride = (static_cast<size_t>(width) * 3 + 3) / 4 * 4;
    std::vector<uint8_t> rows(stride * height);
    EXPECT_EQ(GetDIBits(dc, bitmap, 0, height, rows.data(), &info, DIB_RGB_COLORS), height);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    kbtest::Raster r;
    r.width = width;
    r.height = height;
    r.rgb.resize(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint8_t *p = rows.data() + stride * y + 3 * x;
            r.rgb[static_cast<size_t>(y) * width + x] = (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
        }
    return r;
}

bool near(uint32_t a, uint32_t b) {
    for (int shift : {0, 8, 16})
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 48) return false;
    return true;
}

// The first column of rows top..bottom near `rgb` (0x00RRGGBB), -1 when none.
int firstColumnNear(const kbtest::Raster &r, int top, int bottom, uint32_t rgb) {
    int first = -1;
    for (int y = top; y <= bottom; ++y)
        for (int x = 0; x < r.width && (first < 0 || x < first); ++x)
            if (near(r.at(x, y), rgb)) {
                first = x;
                break;
            }
    return first;
}

double shareNear(const kbtest::Raster &r, const kbtest::Box &w, uint32_t rgb) {
    int n = 0, all = 0;
    for (int y = w.top; y <= w.bottom; ++y)
        for (int x = w.left; x <= w.right; ++x, ++all) n += near(r.at(x, y), rgb) ? 1 : 0;
    return all ? double(n) / all : 0;
}

TEST(PrinterFigures, FarShapesReachThePageAsTheirPartOnIt) {
    auto draw = [](HDC dc) {
        SetBkMode(dc, TRANSPARENT);
        HBRUSH hatch = CreateHatchBrush(HS_DIAGCROSS, RED);
        HPEN black = CreatePen(PS_SOLID, 1, BLACK);
        HGDIOBJ oldBrush = SelectObject(dc, hatch);
        HGDIOBJ oldPen = SelectObject(dc, black);
        Ellipse(dc, 300, -FAR, FAR, FAR + 3000);
        HPEN blue = CreatePen(PS_DASH, 1, BLUE);
        SelectObject(dc, blue);
        SelectObject(dc, GetStockObject(NULL_BRUSH));
        Ellipse(dc, 1500, -FAR, FAR, FAR + 3000);
        SelectObject(dc, black);
        const POINT curve[] = {{100, 3300}, {-FAR, FAR}, {FAR, FAR}, {2200, 3400}};
        PolyBezier(dc, curve, 4);
        SelectObject(dc, oldBrush);
        SelectObject(dc, oldPen);
        DeleteObject(hatch);
        DeleteObject(black);
        DeleteObject(blue);
    };
    const std::string pdf = tempPdf("far");
    int w = 0, h = 0;
    printPage(pdf, draw, &w, &h);
    ASSERT_GT(w, 2000);
    const kbtest::Raster printed = kbtest::renderPdfPage(pdf, 600);
    const kbtest::Raster bitmap = drawOnBitmap(w, h, draw);
    ASSERT_NEAR(printed.width, w, 1);
    ASSERT_NEAR(printed.height, h, 1);
    // The outlines cross the page where they do on the bitmap, band by band
    // (each band longer than a dash and its gap).
    for (const uint32_t outline : {0x000000u, 0x0000FFu})
        for (int y = 100; y + 40 < 3000; y += 200) {
            const int want = firstColumnNear(bitmap, y, y + 39, outline);
            ASSERT_GT(want, 0) << std::hex << outline << std::dec << " at " << y;
            EXPECT_NEAR(firstColumnNear(printed, y, y + 39, outline), want, 2)
                << std::hex << outline << std::dec << " at " << y;
        }
    // The hatch between them, and the curve's ends near its end points.
    const kbtest::Box between{500, 200, 1300, 2800};
    EXPECT_NEAR(shareNear(printed, between, 0xFF0000), shareNear(bitmap, between, 0xFF0000), 0.01);
    EXPECT_GT(shareNear(bitmap, between, 0xFF0000), 0.2);
    const kbtest::Box ends{0, 3250, w - 1, h - 1};
    EXPECT_GT(kbtest::inkCount(bitmap, ends), 100);
    EXPECT_NEAR(kbtest::inkCount(printed, ends), kbtest::inkCount(bitmap, ends),
                kbtest::inkCount(bitmap, ends) / 10);
    // The file holds the shapes' part on the page: not the 2^27-dot figures'
    // points, nor a page-sized picture of the hatch.
    EXPECT_LT(std::filesystem::file_size(pdf), 64u * 1024);
    std::remove(pdf.c_str());
}

// The runs of ink of row y from x = 0 to `width`, as first and last dots.
std::vector<std::pair<int, int>> inkRuns(const kbtest::Raster &r, int y, int width) {
    std::vector<std::pair<int, int>> runs;
    for (int x = 0; x < width; ++x) {
        if (!r.inked(x, y)) continue;
        if (runs.empty() || runs.back().second != x - 1) runs.push_back({x, x});
        else runs.back().second = x;
    }
    return runs;
}

TEST(PrinterFigures, ADashedLineCutAtThePageGoesOnWithItsDashes) {
    const std::string pdf = tempPdf("dashes");
    int w = 0, h = 0;
    printPage(
        pdf,
        [](HDC dc) {
            HPEN pen = CreatePen(PS_DASH, 1, BLACK);
            HGDIOBJ old = SelectObject(dc, pen);
            // Whole periods of the dashes (24 dots) before the page: the
            // same dashes on the page as the line drawn from 0; five dots
            // more: the same as the line drawn from -5 (the page's edge
            // and the pen's reach).
            const POINT lines[][2] = {{{-24 * 10000, 500}, {2000, 500}},
                                      {{0, 600}, {2000, 600}},
                                      {{-24 * 10000 - 5, 700}, {2000, 700}},
                                      {{-5, 800}, {2000, 800}}};
            for (const auto &line : lines) Polyline(dc, line, 2);
            SelectObject(dc, old);
            DeleteObject(pen);
        },
        &w, &h);
    const kbtest::Raster printed = kbtest::renderPdfPage(pdf, 600);
    ASSERT_GT(printed.width, 2000);
    for (const auto &[cut, whole] : {std::pair{500, 600}, std::pair{700, 800}}) {
        const auto got = inkRuns(printed, cut, 2000), want = inkRuns(printed, whole, 2000);
        EXPECT_GT(want.size(), 80u);
        ASSERT_EQ(got.size(), want.size()) << "row " << cut;
        // A dash may end a dot sooner or later where its end falls on a
        // dot's middle.
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i].first, want[i].first, 1) << "row " << cut << ", dash " << i;
            EXPECT_NEAR(got[i].second, want[i].second, 1) << "row " << cut << ", dash " << i;
        }
    }
    std::remove(pdf.c_str());
}

} // namespace
