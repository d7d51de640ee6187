// Deferred bitmaps: the same drawing on a bitmap painted at once and on one
// that keeps its drawing until it is read gives the same bits, in colour and
// monochrome, whatever reads it first, blits from sources changed after the
// blit included; kept drawing holds the pens and brushes
// it needs after the caller deletes them, and frees them with the bitmap.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "platform/win.h"
#include "platform/win_deferred.h"

using namespace win;

namespace {

constexpr int W = 97, H = 61;

enum class Read { Dib, Pixel, Blit, DirectDraw };

struct Surface {
    HDC dc = nullptr;
    HBITMAP bmp = nullptr;
    HGDIOBJ old = nullptr;
    Surface(bool colour, bool deferred) {
        dc = CreateCompatibleDC(nullptr);
        HDC like = colour ? GetDC(nullptr) : dc;
        bmp = deferred ? CreateDeferredBitmap(like, W, H) : CreateCompatibleBitmap(like, W, H);
        if (colour) ReleaseDC(nullptr, like);
        old = SelectObject(dc, bmp);
    }
    ~Surface() {
        SelectObject(dc, old);
        DeleteObject(bmp);
        DeleteDC(dc);
    }
};

// Selects a new object, draws, restores and deletes it at once, as the
// engine's drawing code does.
template <class F> void with(HDC dc, HGDIOBJ object, F &&draw) {
    HGDIOBJ before = SelectObject(dc, object);
    draw();
    SelectObject(dc, before);
    DeleteObject(object);
}

// A picture blitted from a bitmap that changes after the blit, and an
// 8-bit DIB stretched both ways.
void blitPictures(HDC dc) {
    HDC screen = GetDC(nullptr);
    HDC source = CreateCompatibleDC(screen);
    HBITMAP picture = CreateCompatibleBitmap(screen, 20, 16);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(source, picture);
    const RECT all{0, 0, 20, 16};
    FillRect(source, &all, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
    Ellipse(source, 2, 2, 18, 14);
    BitBlt(dc, 70, 2, 20, 16, source, 0, 0, SRCCOPY);
    FillRect(source, &all, static_cast<HBRUSH>(GetStockObject(DKGRAY_BRUSH)));
    StretchBlt(dc, 60, 40, 30, 12, source, 0, 0, 20, 16, SRCAND);
    SelectObject(source, old);
    DeleteObject(picture);
    DeleteDC(source);

    struct {
        BITMAPINFOHEADER h;
        RGBQUAD colours[4];
    } info{};
    info.h.biSize = sizeof info.h;
    info.h.biWidth = 6;
    info.h.biHeight = 4;
    info.h.biPlanes = 1;
    info.h.biBitCount = 8;
    info.h.biClrUsed = 4;
    info.colours[1] = RGBQUAD{0, 0, 255, 0};
    info.colours[2] = RGBQUAD{0, 255, 0, 0};
    info.colours[3] = RGBQUAD{255, 0, 0, 0};
    uint8_t bits[4][8];
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) bits[y][x] = static_cast<uint8_t>((x + y) % 4);
    const auto *bmi = reinterpret_cast<const BITMAPINFO *>(&info);
    StretchDIBits(dc, 2, 45, 24, 12, 0, 0, 6, 4, bits, bmi, DIB_RGB_COLORS, SRCCOPY);
    SetStretchBltMode(dc, HALFTONE);
    StretchDIBits(dc, 40, 2, -5, 3, 0, 0, 6, 4, bits, bmi, DIB_RGB_COLORS, SRCCOPY);
    SetStretchBltMode(dc, BLACKONWHITE);
}

// Shapes, styled and wide pens, hatched, pattern and solid brushes, clipped
// and opaque text, and rectangles filled by brush.
void drawScene(HDC dc) {
    with(dc, CreatePen(PS_SOLID, 0, RGB(255, 255, 255)),
         [&] { with(dc, CreateSolidBrush(RGB(255, 255, 255)), [&] { Rectangle(dc, 0, 0, W, H); }); });
    with(dc, CreatePen(PS_DASH, 0, RGB(0, 0, 200)), [&] {
        SetBkMode(dc, OPAQUE);
        SetBkColor(dc, RGB(250, 200, 0));
        MoveToEx(dc, 2, 3, nullptr);
        LineTo(dc, 90, 50);
        SetBkMode(dc, TRANSPARENT);
    });
    with(dc, CreatePen(PS_SOLID, 5, RGB(200, 0, 0)), [&] {
        with(dc, CreateHatchBrush(HS_DIAGCROSS, RGB(0, 120, 0)), [&] { Ellipse(dc, 10, 5, 60, 40); });
    });
    const WORD pattern[8] = {0xAA, 0x55, 0xAA, 0x55, 0xF0, 0x0F, 0xF0, 0x0F};
    HBITMAP patternBits = CreateBitmap(8, 8, 1, 1, pattern);
    with(dc, CreatePatternBrush(patternBits), [&] {
        const POINT points[] = {{50, 10}, {95, 20}, {70, 58}, {40, 45}};
        Polygon(dc, points, 4);
    });
    DeleteObject(patternBits);
    blitPictures(dc);
    HRGN clip = CreateRectRgn(5, 30, 80, 55);
    SelectClipRgn(dc, clip);
    with(dc, CreateFontA(-18, 0, 0, 0, 700, 0, 1, 0, 0, 0, 0, 0, 0, "Liberation Sans"), [&] {
        SetTextColor(dc, RGB(20, 20, 160));
        TextOutA(dc, 0, 28, "Deferred", 8);
        const RECT box{30, 40, 70, 52};
        SetBkColor(dc, RGB(0, 220, 220));
        ExtTextOutA(dc, 28, 38, ETO_OPAQUE | ETO_CLIPPED, &box, "ink", 3, nullptr);
    });
    SelectClipRgn(dc, nullptr);
    DeleteObject(clip);
    const RECT band{0, 56, W, 60};
    with(dc, CreateSolidBrush(RGB(90, 90, 90)),
         [&] { FillRect(dc, &band, static_cast<HBRUSH>(GetCurrentObject(dc, OBJ_BRUSH))); });
}

// Drawing after the first read goes straight to the pixels.
void drawMore(HDC dc) {
    with(dc, CreatePen(PS_DOT, 0, RGB(0, 0, 0)), [&] { Arc(dc, 20, 10, 80, 50, 80, 30, 20, 30); });
}

std::vector<uint8_t> bitsOf(HDC dc, HBITMAP bmp) {
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = W;
    h.biHeight = -H;
    h.biPlanes = 1;
    h.biBitCount = 32;
    h.biCompression = BI_RGB;
    std::vector<uint8_t> bits(static_cast<size_t>(W) * H * 4, 0xCD);
    EXPECT_EQ(GetDIBits(dc, bmp, 0, H, bits.data(), reinterpret_cast<BITMAPINFO *>(&h), DIB_RGB_COLORS), H);
    return bits;
}

// The first read of the bitmap's pixels.
void firstRead(Surface &s, Read read) {
    switch (read) {
    case Read::Dib: bitsOf(s.dc, s.bmp); break;
    case Read::Pixel: GetPixel(s.dc, 40, 30); break;
    case Read::Blit: {
        Surface copy(true, false);
        BitBlt(copy.dc, 0, 0, W, H, s.dc, 0, 0, SRCCOPY);
        break;
    }
    case Read::DirectDraw: SetPixel(s.dc, 3, 3, RGB(1, 2, 3)); break;
    }
}

// A picture of what the pixels hold, read back after every step.
std::vector<uint8_t> picture(bool colour, bool deferred, Read read) {
    Surface s(colour, deferred);
    drawScene(s.dc);
    EXPECT_EQ(IsBitmapDeferred(s.bmp), deferred ? TRUE : FALSE);
    firstRead(s, read);
    EXPECT_EQ(IsBitmapDeferred(s.bmp), FALSE);
    if (read != Read::DirectDraw) SetPixel(s.dc, 3, 3, RGB(1, 2, 3));
    drawMore(s.dc);
    return bitsOf(s.dc, s.bmp);
}

struct Case {
    const char *name;
    bool colour;
    Read read;
};

const Case kCases[] = {
    {"colour, GetDIBits", true, Read::Dib},      {"colour, GetPixel", true, Read::Pixel},
    {"colour, BitBlt source", true, Read::Blit}, {"colour, SetPixel", true, Read::DirectDraw},
    {"mono, GetDIBits", false, Read::Dib},       {"mono, BitBlt source", false, Read::Blit},
    {"mono, GetPixel", false, Read::Pixel},
};

} // namespace

TEST(GdiDeferredBitmap, SameBitsAsDrawingAtOnce) {
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> eager = picture(c.colour, false, c.read);
        const std::vector<uint8_t> deferred = picture(c.colour, true, c.read);
        EXPECT_TRUE(eager == deferred);
        // The scene left ink and paper: more than one value, none of them
        // on most of the page.
        std::map<uint32_t, size_t> values;
        for (size_t i = 0; i < eager.size(); i += 4) {
            uint32_t v = 0;
            std::memcpy(&v, &eager[i], 4);
            ++values[v];
        }
        EXPECT_GT(values.size(), 1u);
        for (const auto &[v, n] : values) EXPECT_LT(n, eager.size() / 4 * 9 / 10) << std::hex << v;
    }
}

TEST(GdiDeferredBitmap, DeletedPensLiveWhileKeptAndGoWithTheBitmap) {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bmp = CreateDeferredBitmap(dc, W, H);
    ASSERT_NE(bmp, nullptr);
    HGDIOBJ old = SelectObject(dc, bmp);
    HPEN pen = CreatePen(PS_SOLID, 3, RGB(0, 0, 0));
    HGDIOBJ before = SelectObject(dc, pen);
    MoveToEx(dc, 0, 10, nullptr);
    LineTo(dc, W, 10);
    SelectObject(dc, before);
    EXPECT_EQ(DeleteObject(pen), TRUE);
    // Still kept: the line is drawn with the pen when the bitmap is read.
    EXPECT_EQ(IsBitmapDeferred(bmp), TRUE);
    EXPECT_EQ(GetPixel(dc, 40, 10), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(dc, 40, 20), RGB(0, 0, 0)); // a fresh monochrome bitmap is black
    EXPECT_EQ(GetObjectType(pen), 0u);             // played: the pen is gone

    // Kept drawing dropped with the bitmap frees its pen too.
    EXPECT_EQ(DeferBitmapDrawing(bmp), TRUE);
    pen = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
    before = SelectObject(dc, pen);
    Rectangle(dc, 0, 0, W, H);
    SelectObject(dc, before);
    DeleteObject(pen);
    EXPECT_NE(GetObjectType(pen), 0u);
    SelectObject(dc, old);
    EXPECT_EQ(DeleteObject(bmp), TRUE);
    EXPECT_EQ(GetObjectType(pen), 0u);
    DeleteDC(dc);
}

TEST(GdiDeferredBitmap, ReArmingKeepsThePixelsAndDropsKeptDrawing) {
    Surface s(true, true);
    const RECT all{0, 0, W, H};
    FillRect(s.dc, &all, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
    const COLORREF grey = GetPixel(s.dc, 5, 5);
    EXPECT_EQ(DeferBitmapDrawing(s.bmp), TRUE);
    FillRect(s.dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(DeferBitmapDrawing(s.bmp), TRUE); // the black fill is dropped
    EXPECT_EQ(GetPixel(s.dc, 5, 5), grey);
}

TEST(GdiDeferredBitmap, EndlessDrawingIsPlayedOnceItPassesTheKeptLimit) {
    constexpr int PIECES = (1 << 16) + 500;
    std::vector<uint8_t> pictures[2];
    for (bool deferred : {false, true}) {
        Surface s(true, deferred);
        HBRUSH brush = CreateSolidBrush(RGB(10, 20, 30));
        for (int i = 0; i < PIECES; ++i) {
            const RECT dot{i % W, (i / W) % H, i % W + 1, (i / W) % H + 1};
            FillRect(s.dc, &dot, brush);
        }
        DeleteObject(brush);
        EXPECT_EQ(IsBitmapDeferred(s.bmp), FALSE) << "played at the limit";
        pictures[deferred] = bitsOf(s.dc, s.bmp);
    }
    EXPECT_TRUE(pictures[0] == pictures[1]);
}

TEST(GdiDeferredBitmap, RefusesWhatCannotDefer) {
    HDC dc = CreateCompatibleDC(nullptr);
    EXPECT_EQ(CreateDeferredBitmap(dc, 0, 5), nullptr);
    EXPECT_EQ(CreateDeferredBitmap(dc, 5, -1), nullptr);
    EXPECT_EQ(CreateDeferredBitmap(nullptr, 5, 5), nullptr);
    EXPECT_EQ(DeferBitmapDrawing(static_cast<HBITMAP>(GetStockObject(WHITE_BRUSH))), FALSE);
    EXPECT_EQ(DeferBitmapDrawing(static_cast<HBITMAP>(GetCurrentObject(dc, OBJ_BITMAP))), FALSE);
    EXPECT_EQ(DeferBitmapDrawing(nullptr), FALSE);
    DeleteDC(dc);
}
