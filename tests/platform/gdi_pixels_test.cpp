// Pixels of memory bitmaps: FillRect edges, DIB rows both ways, and the
// monochrome conversions.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/win.h"
#include "support/memory_surface.h"

using namespace win;

namespace {

// Checks the pixels of memory bitmaps by writing them one way and reading them another: FillRect,
// SetPixel, SetDIBits, CreateBitmap or a DIB section's own memory on one side, GetPixel and
// GetDIBits on the other. Info1 and Info8 place a colour table right behind the header, the layout
// BITMAPINFO describes, so their addresses can be cast to it. The header and stride helpers give
// the layout of a DIB, and readRows24 builds on them to return a whole bitmap as colours. A
// Surface supplies a DC together with the bitmap the test draws on.
struct Info1 {
    BITMAPINFOHEADER h;
    RGBQUAD colours[2];
};
// The table has room for all 256 values of an 8-bit index, even when biClrUsed announces fewer
// entries.
struct Info8 {
    BITMAPINFOHEADER h;
    RGBQUAD colours[256];
};

// A positive height describes rows stored bottom-up, a negative one top-down; callers choose by
// the sign. The remaining fields stay zero, which for biClrUsed means a full table for the bit
// depth.
BITMAPINFOHEADER header(int width, int height, int bits) {
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = static_cast<WORD>(bits);
    h.biCompression = BI_RGB;
    return h;
}

// DIB rows are padded to 4 bytes. 7 pixels at 24 bits are 168 bits; (168 + 31) / 32 is 6 words, so
// 24 bytes, of which 21 hold pixels.
size_t stride(int width, int bits) { return (static_cast<size_t>(width) * bits + 31) / 32 * 4; }

using Surface = MemorySurface;

// 24-bit rows of a bitmap as (r, g, b) per pixel, top row first.
std::vector<COLORREF> readRows24(HDC dc, HBITMAP bmp, int w, int h, bool topDown) {
    Info1 info{};
    info.h = header(w, topDown ? -h : h, 24);
    // The 0xCD fill makes bytes that GetDIBits leaves unwritten show up, above all in the padding
    // checked below.
    std::vector<uint8_t> bits(stride(w, 24) * h, 0xCD);
    // This has to be an EXPECT: the ASSERT macros return without a value and do not compile in a
    // function that returns one.
    EXPECT_EQ(GetDIBits(dc, bmp, 0, static_cast<UINT>(h), bits.data(), reinterpret_cast<BITMAPINFO *>(&info),
                        DIB_RGB_COLORS),
              h);
    std::vector<COLORREF> out;
    for (int y = 0; y < h; ++y) {
        // In a bottom-up DIB the top row comes last in memory: with h = 5, y = 0 reads row 4.
        int row = topDown ? y : h - 1 - y;
        const uint8_t *p = bits.data() + stride(w, 24) * row;
        // Pixels are stored blue, green, red, while RGB takes red first, hence the reversed
        // offsets.
        for (int x = 0; x < w; ++x) out.push_back(RGB(p[3 * x + 2], p[3 * x + 1], p[3 * x]));
        // Row padding is zeroed, not left as garbage.
        for (size_t pad = static_cast<size_t>(w) * 3; pad < stride(w, 24); ++pad) EXPECT_EQ(p[pad], 0);
    }
    return out;
}

} // namespace

TEST(GdiPixels, FillRectExcludesRightAndBottom) {
    const int w = 7, h = 5;
    Surface s(w, h, true);
    ASSERT_NE(s.old, nullptr);
    RECT all{0, 0, w, h};
    EXPECT_EQ(FillRect(s.dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH))), 1);
    HBRUSH red = CreateSolidBrush(RGB(200, 10, 20));
    // Right and bottom are exclusive, so this covers columns 1 to 3 and rows 1 to 2, six pixels.
    RECT r{1, 1, 4, 3};
    SetROP2(s.dc, R2_XORPEN); // FillRect ignores the mix mode
    EXPECT_EQ(FillRect(s.dc, &r, red), 1);
    for (bool topDown : {true, false}) {
        SCOPED_TRACE(topDown ? "top-down" : "bottom-up");
        std::vector<COLORREF> px = readRows24(s.dc, s.bmp, w, h, topDown);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                bool inside = x >= 1 && x < 4 && y >= 1 && y < 3;
                EXPECT_EQ(px[static_cast<size_t>(y * w + x)], inside ? RGB(200, 10, 20) : RGB(255, 255, 255))
                    << x << "," << y;
                // GetPixel checks the same picture without going through a DIB, so a mistake in
                // the row order would show as a difference between the two.
                EXPECT_EQ(GetPixel(s.dc, x, y), inside ? RGB(200, 10, 20) : RGB(255, 255, 255));
            }
    }
    // Columns run from 0 to w - 1, so w and -1 are the nearest ones outside.
    EXPECT_EQ(GetPixel(s.dc, w, 0), CLR_INVALID);
    EXPECT_EQ(GetPixel(s.dc, -1, 0), CLR_INVALID);
    // Rectangles past the edges are clipped; empty and inverted ones paint nothing.
    RECT huge{-100, -100, 100000, 100000};
    EXPECT_EQ(FillRect(s.dc, &huge, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))), 1);
    EXPECT_EQ(GetPixel(s.dc, w - 1, h - 1), RGB(0, 0, 0));
    // With its edges swapped this rectangle would cover (3, 2). That pixel staying black shows
    // that nothing was painted, although FillRect still returns 1.
    RECT inverted{5, 4, 2, 1};
    EXPECT_EQ(FillRect(s.dc, &inverted, red), 1);
    EXPECT_EQ(GetPixel(s.dc, 3, 2), RGB(0, 0, 0));
    EXPECT_EQ(FillRect(s.dc, &all, static_cast<HBRUSH>(GetStockObject(NULL_BRUSH))), 1);
    EXPECT_EQ(GetPixel(s.dc, 3, 2), RGB(0, 0, 0));
    DeleteObject(red);
}

TEST(GdiPixels, MonochromeBitmapConversions) {
    const int w = 10, h = 3;
    Surface s(w, h, false);
    RECT all{0, 0, w, h};
    FillRect(s.dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    RECT left{0, 0, 4, h};
    // Columns 0 to 3 become 0 bits and columns 4 to 9 stay 1. Row 1 keeps this pattern until the
    // 1-bit check at the end.
    FillRect(s.dc, &left, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(GetPixel(s.dc, 3, 1), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(s.dc, 4, 1), RGB(255, 255, 255));

    // Mono to colour: 0 bits take the text colour, 1 bits the background colour.
    SetTextColor(s.dc, RGB(10, 20, 30));
    SetBkColor(s.dc, RGB(40, 50, 60));
    // The bitmap stores bits without colours, so the conversion uses the DC's colours at the time
    // of the call, not those set when it was painted.
    std::vector<COLORREF> px = readRows24(s.dc, s.bmp, w, h, true);
    EXPECT_EQ(px[0], RGB(10, 20, 30));
    EXPECT_EQ(px[5], RGB(40, 50, 60));

    // Colour to mono: pixels equal to the background colour become 1 (white).
    Info1 info{};
    info.h = header(3, -1, 24);
    // In blue, green, red order the first pixel is RGB(40, 50, 60), exactly the background. The
    // third differs by 1 in blue, which is enough to make it a 0 bit. Three pixels take 9 bytes,
    // and the rest pads the row to 12.
    uint8_t row[12] = {60, 50, 40, /**/ 255, 255, 255, /**/ 61, 50, 40};
    EXPECT_EQ(SetDIBits(s.dc, s.bmp, 0, 1, row, reinterpret_cast<BITMAPINFO *>(&info), DIB_RGB_COLORS), 1);
    EXPECT_EQ(GetPixel(s.dc, 0, 0), RGB(255, 255, 255));
    // White is not the background colour here, so it turns into a 0 bit. GetPixel reports the bits
    // of a monochrome bitmap as plain black and white, whatever the DC's colours are.
    EXPECT_EQ(GetPixel(s.dc, 1, 0), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(s.dc, 2, 0), RGB(0, 0, 0));

    // 1-bit rows out of a mono bitmap keep the bits; the table names the colours.
    Info1 out{};
    out.h = header(w, -h, 1);
    std::vector<uint8_t> bits(stride(w, 1) * h);
    EXPECT_EQ(GetDIBits(s.dc, s.bmp, 0, h, bits.data(), reinterpret_cast<BITMAPINFO *>(&out), DIB_RGB_COLORS),
              h);
    // The leftmost pixel is the highest bit: four 0 bits and four 1 bits make 0x0F.
    EXPECT_EQ(bits[stride(w, 1) * 1], 0x0F); // row 1: four black, then white
    // Pixels 8 and 9 sit in the top two bits of the second byte; the mask drops the unused rest.
    EXPECT_EQ(bits[stride(w, 1) * 1 + 1] & 0xC0, 0xC0);
    // Row 0 now starts with the bits 1, 0, 0 written by SetDIBits above, and the mask keeps just
    // these three.
    EXPECT_EQ(bits[0] & 0xE0, 0x80); // row 0: white, black, black
    // GetDIBits fills the table itself: entry 0 gets the text colour and entry 1 the background
    // colour.
    EXPECT_EQ(out.colours[0].rgbRed, 10);
    EXPECT_EQ(out.colours[1].rgbRed, 40);
}

TEST(GdiPixels, SetDibitsSources) {
    const int w = 3, h = 2;
    Surface s(w, h, true);
    // 24-bit bottom-up: the first row in memory is the bottom row.
    {
        Info1 info{};
        info.h = header(w, h, 24);
        std::vector<uint8_t> bits(stride(w, 24) * h, 0);
        bits[0] = 255;                 // bottom-left blue
        // The second row in memory is the top one, and offset 2 is the red byte of its first
        // pixel.
        bits[stride(w, 24) + 2] = 255; // top-left red
        EXPECT_EQ(
            SetDIBits(s.dc, s.bmp, 0, h, bits.data(), reinterpret_cast<BITMAPINFO *>(&info), DIB_RGB_COLORS),
            h);
        EXPECT_EQ(GetPixel(s.dc, 0, 1), RGB(0, 0, 255));
        EXPECT_EQ(GetPixel(s.dc, 0, 0), RGB(255, 0, 0));
    }
    // 32-bit top-down.
    {
        Info1 info{};
        info.h = header(w, -h, 32);
        // Each word reads as 0x00RRGGBB. Index 5 is row 1 times 3 plus column 2, so it lands at
        // (2, 1).
        uint32_t bits[6] = {0x00112233, 0, 0, 0, 0, 0x00ABCDEF};
        EXPECT_EQ(SetDIBits(s.dc, s.bmp, 0, h, bits, reinterpret_cast<BITMAPINFO *>(&info), DIB_RGB_COLORS), h);
        EXPECT_EQ(GetPixel(s.dc, 0, 0), RGB(0x11, 0x22, 0x33));
        EXPECT_EQ(GetPixel(s.dc, 2, 1), RGB(0xAB, 0xCD, 0xEF));
    }
    // 8-bit with a colour table.
    {
        Info8 info{};
        info.h = header(w, -h, 8);
        info.h.biClrUsed = 3;
        // RGBQUAD lists blue, green, red, so {1, 2, 3} comes back as RGB(3, 2, 1).
        info.colours[1] = RGBQUAD{1, 2, 3, 0};
        info.colours[2] = RGBQUAD{30, 20, 10, 0};
        // Three indices and one padding byte make a row. The second row starts at bits[4], which
        // puts 200 at (2, 1).
        uint8_t bits[8] = {1, 2, 0, 0, 2, 1, 200, 0}; // 200 is past the table: black
        EXPECT_EQ(SetDIBits(s.dc, s.bmp, 0, h, bits, reinterpret_cast<BITMAPINFO *>(&info), DIB_RGB_COLORS), h);
        EXPECT_EQ(GetPixel(s.dc, 0, 0), RGB(3, 2, 1));
        EXPECT_EQ(GetPixel(s.dc, 1, 0), RGB(10, 20, 30));
        EXPECT_EQ(GetPixel(s.dc, 2, 1), RGB(0, 0, 0));
    }
    // 1-bit with its own table, onto a colour bitmap.
    {
        Info1 info{};
        info.h = header(w, -1, 1);
        info.colours[0] = RGBQUAD{0, 0, 255, 0};
        info.colours[1] = RGBQUAD{0, 255, 0, 0};
        // 0x40 is binary 0100 0000, so column 0 uses entry 0, red, and column 1 uses entry 1,
        // green.
        uint8_t bits[4] = {0x40, 0, 0, 0};
        // A null DC will do here, because the colours come from the DIB's own table and the target
        // is a colour bitmap.
        EXPECT_EQ(SetDIBits(nullptr, s.bmp, 0, 1, bits, reinterpret_cast<BITMAPINFO *>(&info), DIB_RGB_COLORS),
                  1);
        EXPECT_EQ(GetPixel(s.dc, 0, 0), RGB(255, 0, 0));
        EXPECT_EQ(GetPixel(s.dc, 1, 0), RGB(0, 255, 0));
    }
    // Headers that are not DIBs are refused.
    {
        Info1 info{};
        // Starts from a valid header. The cases below spoil one field and restore it before the
        // next, so each refusal has a single cause.
        info.h = header(w, h, 24);
        uint8_t bits[64] = {};
        info.h.biBitCount = 7;
        EXPECT_EQ(SetDIBits(s.dc, s.bmp, 0, h, bits, reinterpret_cast<BITMAPINFO *>(&info), DIB_RGB_COLORS), 0);
        info.h.biBitCount = 24;
        info.h.biCompression = BI_RLE8;
        EXPECT_EQ(SetDIBits(s.dc, s.bmp, 0, h, bits, reinterpret_cast<BITMAPINFO *>(&info), DIB_RGB_COLORS), 0);
        info.h.biCompression = BI_RGB;
        info.h.biWidth = 0;
        EXPECT_EQ(SetDIBits(s.dc, s.bmp, 0, h, bits, reinterpret_cast<BITMAPINFO *>(&info), DIB_RGB_COLORS), 0);
        info.h.biWidth = w;
        info.h.biSize = 12;
        EXPECT_EQ(SetDIBits(s.dc, s.bmp, 0, h, bits, reinterpret_cast<BITMAPINFO *>(&info), DIB_RGB_COLORS), 0);
        info.h.biSize = sizeof(BITMAPINFOHEADER);
        // This is the lowest 32-bit integer. Its positive counterpart does not fit, so a height
        // like this cannot simply be negated to get the row count.
        info.h.biHeight = -0x7FFFFFFF - 1;
        EXPECT_EQ(SetDIBits(s.dc, s.bmp, 0, h, bits, reinterpret_cast<BITMAPINFO *>(&info), DIB_RGB_COLORS), 0);
    }
}

TEST(GdiPixels, DibHeaderQueryAndPartialRows) {
    Surface s(5, 4, true);
    Info1 info{};
    info.h.biSize = sizeof(BITMAPINFOHEADER);
    // With no buffer and biBitCount left at 0, the call just describes the bitmap in the header
    // and copies no pixels.
    EXPECT_NE(GetDIBits(s.dc, s.bmp, 0, 0, nullptr, reinterpret_cast<BITMAPINFO *>(&info), DIB_RGB_COLORS), 0);
    EXPECT_EQ(info.h.biWidth, 5);
    EXPECT_EQ(info.h.biHeight, 4);
    EXPECT_EQ(info.h.biBitCount, 32);
    EXPECT_EQ(info.h.biPlanes, 1);
    // 5 pixels of 4 bytes in 4 rows make 80 bytes.
    EXPECT_EQ(info.h.biSizeImage, 80u);

    // Bottom-up scan lines are counted from the bottom.
    for (int y = 0; y < 4; ++y) SetPixel(s.dc, 0, y, RGB(0, 0, static_cast<BYTE>(y + 1)));
    info.h = header(5, 4, 24);
    std::vector<uint8_t> bits(stride(5, 24) * 2);
    EXPECT_EQ(GetDIBits(s.dc, s.bmp, 1, 2, bits.data(), reinterpret_cast<BITMAPINFO *>(&info), DIB_RGB_COLORS),
              2);
    EXPECT_EQ(bits[0], 3);             // scan 1 = row 2
    EXPECT_EQ(bits[stride(5, 24)], 2); // scan 2 = row 1
    // Scans run from 0 to 3, so starting at 4 leaves nothing to copy.
    EXPECT_EQ(GetDIBits(s.dc, s.bmp, 4, 2, bits.data(), reinterpret_cast<BITMAPINFO *>(&info), DIB_RGB_COLORS),
              0);
    // The count is cut to the scans that remain: from scan 3 there is one, so the two-row buffer
    // is large enough despite the 100.
    EXPECT_EQ(
        GetDIBits(s.dc, s.bmp, 3, 100, bits.data(), reinterpret_cast<BITMAPINFO *>(&info), DIB_RGB_COLORS), 1);

    // 32-bit rows, top-down.
    info.h = header(5, -4, 32);
    std::vector<uint32_t> words(5 * 4, 0xFFFFFFFFu);
    EXPECT_EQ(GetDIBits(s.dc, s.bmp, 0, 4, words.data(), reinterpret_cast<BITMAPINFO *>(&info), DIB_RGB_COLORS),
              4);
    // Word 10 starts row 2, whose blue value is 3. The mask leaves out the top byte, which is not
    // part of the colour.
    EXPECT_EQ(words[5 * 2] & 0x00FFFFFFu, 0x000003u);
    EXPECT_EQ(words[1] & 0x00FFFFFFu, 0u);
    // Formats not offered are refused rather than half written.
    info.h = header(5, -0x7FFFFFFF - 1, 24);
    EXPECT_EQ(GetDIBits(s.dc, s.bmp, 0, 4, words.data(), reinterpret_cast<BITMAPINFO *>(&info), DIB_RGB_COLORS),
              0);
    info.h = header(5, 4, 16);
    EXPECT_EQ(GetDIBits(s.dc, s.bmp, 0, 4, words.data(), reinterpret_cast<BITMAPINFO *>(&info), DIB_RGB_COLORS),
              0);
}

TEST(GdiPixels, CreateBitmapRowsAreWordAligned) {
    // 12 pixels wide: two bytes of bits per word-aligned row.
    const uint8_t bits[] = {0xF0, 0x0F, 0x00, 0xFF};
    HBITMAP bmp = CreateBitmap(12, 2, 1, 1, bits);
    ASSERT_NE(bmp, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bmp);
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(dc, 4, 0), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(dc, 8, 0), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(dc, 7, 1), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(dc, 8, 1), RGB(255, 255, 255));
    // The bitmap has to leave the DC before DeleteObject will accept it.
    SelectObject(dc, old);
    DeleteObject(bmp);
    const uint32_t colour[] = {0x00FF0000, 0x000000FF};
    bmp = CreateBitmap(2, 1, 1, 32, colour);
    old = SelectObject(dc, bmp);
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(dc, 1, 0), RGB(0, 0, 255));
    SelectObject(dc, old);
    DeleteObject(bmp);
    // Two planes and a depth of 7 bits are both refused.
    EXPECT_EQ(CreateBitmap(2, 2, 2, 1, nullptr), nullptr);
    EXPECT_EQ(CreateBitmap(2, 2, 1, 7, nullptr), nullptr);
    // 2^20 by 2^20 pixels at 4 bytes need 2^42 bytes, a size that overflows 32-bit arithmetic.
    EXPECT_EQ(CreateBitmap(1 << 20, 1 << 20, 1, 32, nullptr), nullptr); // too large, not a crash
    DeleteDC(dc);
}

TEST(GdiPixels, PatternAndHatchBrushesPaint) {
    Surface s(16, 8, true);
    RECT all{0, 0, 16, 8};
    FillRect(s.dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    // A 2x1 monochrome pattern: 0 bits take the text colour, 1 bits the background.
    const uint8_t bits[] = {0x40, 0x00};
    HBITMAP pat = CreateBitmap(2, 1, 1, 1, bits);
    HBRUSH brush = CreatePatternBrush(pat);
    DeleteObject(pat);
    // The brush keeps bits, not colours, so colours set after it was made still decide what it
    // paints.
    SetTextColor(s.dc, RGB(255, 0, 0));
    SetBkColor(s.dc, RGB(0, 0, 255));
    RECT r{0, 0, 4, 1};
    FillRect(s.dc, &r, brush);
    EXPECT_EQ(GetPixel(s.dc, 0, 0), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(s.dc, 1, 0), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(s.dc, 2, 0), RGB(255, 0, 0));
    // The brush origin shifts the pattern.
    SetBrushOrgEx(s.dc, 1, 0, nullptr);
    FillRect(s.dc, &r, brush);
    EXPECT_EQ(GetPixel(s.dc, 0, 0), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(s.dc, 1, 0), RGB(255, 0, 0));
    DeleteObject(brush);

    // Transparent hatches leave the gaps alone; opaque ones fill them.
    SetBrushOrgEx(s.dc, 0, 0, nullptr);
    HBRUSH hatch = CreateHatchBrush(HS_CROSS, RGB(0, 128, 0));
    SetBkMode(s.dc, TRANSPARENT);
    RECT box{0, 0, 8, 8};
    FillRect(s.dc, &box, hatch);
    // HS_CROSS draws one horizontal and one vertical line in each 8x8 cell. They share a pixel, so
    // 8 + 8 - 1 = 15 are on a line and 64 - 15 = 49 are gaps. A gap may be white, or red or blue
    // from the pattern fills in row 0.
    int line = 0, gap = 0;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            COLORREF c = GetPixel(s.dc, x, y);
            if (c == RGB(0, 128, 0)) ++line;
            else if (c == RGB(255, 255, 255) || c == RGB(255, 0, 0) || c == RGB(0, 0, 255)) ++gap;
        }
    EXPECT_EQ(line, 15);
    EXPECT_EQ(gap, 49);
    SetBkMode(s.dc, OPAQUE);
    FillRect(s.dc, &box, hatch);
    int bk = 0;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) bk += GetPixel(s.dc, x, y) == RGB(0, 0, 255);
    EXPECT_EQ(bk, 49);
    DeleteObject(hatch);

    // A DIB pattern brush uses its own colour table.
    struct {
        BITMAPINFOHEADER h;
        RGBQUAD colours[2];
        uint32_t rows[2];
    } packed{};
    packed.h = header(2, 2, 1);
    packed.colours[0] = RGBQUAD{0, 0, 0, 0};
    packed.colours[1] = RGBQUAD{0, 200, 0, 0};
    // On a little-endian machine the low byte comes first in memory, and its highest bit is the
    // leftmost pixel.
    packed.rows[0] = 0x80; // bottom row: 1 0
    packed.rows[1] = 0x40; // top row: 0 1
    HBRUSH dib = CreateDIBPatternBrushPt(&packed, DIB_RGB_COLORS);
    ASSERT_NE(dib, nullptr);
    // The origin is (0, 0) and the pattern is 2 wide, so x = 8 falls on pattern column 0.
    RECT sq{8, 0, 10, 2};
    FillRect(s.dc, &sq, dib);
    EXPECT_EQ(GetPixel(s.dc, 8, 0), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(s.dc, 9, 0), RGB(0, 200, 0));
    EXPECT_EQ(GetPixel(s.dc, 8, 1), RGB(0, 200, 0));
    DeleteObject(dib);
    // The same data is refused when its table is declared to hold palette indices instead of
    // colours.
    EXPECT_EQ(CreateDIBPatternBrushPt(&packed, DIB_PAL_COLORS), nullptr);
}

TEST(GdiPixels, DibSectionSharesItsBits) {
    Info1 info{};
    info.h = header(4, -2, 32);
    void *bits = nullptr;
    HBITMAP bmp =
        CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO *>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(bmp, nullptr);
    ASSERT_NE(bits, nullptr);
    // Index 5 is row 1 times 4 plus column 1. The write goes straight to the bitmap's memory, and
    // GetPixel must see it at (1, 1) with no SetDIBits call in between.
    static_cast<uint32_t *>(bits)[5] = 0x00123456;
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bmp);
    EXPECT_EQ(GetPixel(dc, 1, 1), RGB(0x12, 0x34, 0x56));
    BITMAP bm{};
    GetObjectA(bmp, sizeof bm, &bm);
    EXPECT_EQ(bm.bmBits, bits);
    SelectObject(dc, old);
    // The memory behind bits belongs to the bitmap and goes with it, so the pointer must not be
    // used after this.
    DeleteObject(bmp);
    DeleteDC(dc);
}
