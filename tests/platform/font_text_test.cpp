// Text output: pixels on memory bitmaps (turned text, opaque cells,
// vertical faces) and text on printer pages read back with poppler.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>

#include "platform/win.h"
#include "support/shell_command.h"
#include "support/cp932_text.h"
#include "support/memory_surface.h"

using namespace win;
using kbtest::runShell;

namespace {

// A white colour bitmap in a memory DC.
struct Canvas : WhiteSurface {
    using WhiteSurface::WhiteSurface;
    // Box of the pixels not white; empty box when none.
    RECT inkBox(COLORREF *colour = nullptr) {
        // The box starts inside out, so the first ink pixel sets all four sides. On a blank bitmap
        // it stays {w, h, -1, -1}: the width is negative, and callers can recognise "no ink" by
        // right being -1.
        RECT b{w, h, -1, -1};
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                COLORREF c = GetPixel(dc, x, y);
                if (c == RGB(255, 255, 255)) continue;
                // Each ink pixel overwrites the last, so the caller gets the colour of the final
                // one in row order, a sample and not an average.
                if (colour) *colour = c;
                b.left = std::min<LONG>(b.left, x);
                b.top = std::min<LONG>(b.top, y);
                // Right and bottom are exclusive, as RECT sides usually are: a single pixel at x =
                // 5 gives left 5 and right 6, so right - left is the width.
                b.right = std::max<LONG>(b.right, x + 1);
                b.bottom = std::max<LONG>(b.bottom, y + 1);
            }
        return b;
    }
};

// A positive height asks for the cell height, a negative one for the em height. The escapement is
// in tenths of a degree, counter-clockwise, so 900 is a quarter turn. The caller owns the font and
// must select it out of its DC before deleting it.
HFONT font(int height, int escapement, const std::string &face) {
    return CreateFontA(height, 0, escapement, 0, FW_NORMAL, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0, 0, 0,
                       face.c_str());
}

// The face name goes to CreateFontA as CP932 bytes, so the UTF-16 literal is converted first.
const std::string MINCHO = cp932Of(u"ＭＳ 明朝");

TEST(TextOut, UprightTextStaysInItsCells) {
    Canvas c(200, 100);
    HFONT f = font(40, 0, MINCHO);
    HGDIOBJ old = SelectObject(c.dc, f);
    SetBkMode(c.dc, TRANSPARENT);
    SetTextColor(c.dc, RGB(0, 0, 255));
    const std::string text = cp932Of(u"漢字田");
    // TextOutA counts bytes, not characters: these three characters are six bytes in CP932.
    ASSERT_TRUE(TextOutA(c.dc, 20, 30, text.data(), static_cast<int>(text.size())));
    COLORREF ink = 0;
    RECT b = c.inkBox(&ink);
    EXPECT_EQ(ink, RGB(0, 0, 255));
    EXPECT_GE(b.left, 20);
    // Three full-width cells of 40 pixels make 120, so the ink must end by x = 140.
    EXPECT_LE(b.right, 20 + 120);
    EXPECT_GE(b.top, 30);
    EXPECT_LE(b.bottom, 30 + 40);
    // Two characters could cover 80 pixels at most, so more than 100 shows that the third was
    // drawn as well.
    EXPECT_GT(b.right - b.left, 100); // three full-width characters
    SelectObject(c.dc, old);
    DeleteObject(f);
}

TEST(TextOut, TextAtNinetyDegreesOccupiesTheTurnedBox) {
    Canvas c(200, 200);
    HFONT f = font(40, 900, MINCHO);
    HGDIOBJ old = SelectObject(c.dc, f);
    SetBkMode(c.dc, TRANSPARENT);
    const std::string text = cp932Of(u"漢字田");
    ASSERT_TRUE(TextOutA(c.dc, 50, 170, text.data(), static_cast<int>(text.size())));
    // The line runs upward from the reference point; the cells lie to its right.
    RECT b = c.inkBox();
    // The turned line should fill x 50 to 90 and y 50 to 170. The limits leave one pixel on each
    // side for the rounding of turned outlines.
    EXPECT_GE(b.left, 49);
    EXPECT_LE(b.right, 50 + 40 + 1);
    EXPECT_GE(b.top, 170 - 120 - 1);
    EXPECT_LE(b.bottom, 171);
    EXPECT_GT(b.bottom - b.top, 100);
    EXPECT_LT(b.right - b.left, 45);
    SelectObject(c.dc, old);
    DeleteObject(f);
}

TEST(TextOut, OpaqueModePaintsTheTurnedCells) {
    Canvas c(200, 200);
    HFONT f = font(40, 900, MINCHO);
    HGDIOBJ old = SelectObject(c.dc, f);
    SetBkMode(c.dc, OPAQUE);
    SetBkColor(c.dc, RGB(255, 0, 0));
    const std::string text = cp932Of(u"漢字田");
    ASSERT_TRUE(TextOutA(c.dc, 50, 170, text.data(), static_cast<int>(text.size())));
    RECT b = c.inkBox();
    // No slack here, unlike the transparent case: the background fills whole cells, so the box is
    // exactly 40 wide (50 to 90) and 120 tall (170 back to 50), wherever the glyph ink falls.
    EXPECT_EQ(b.left, 50);
    EXPECT_EQ(b.right, 90);
    EXPECT_EQ(b.top, 50);
    EXPECT_EQ(b.bottom, 170);
    // Inside the cells every pixel is text or background.
    int red = 0;
    // The scan stays two pixels inside the box, 36 by 116 or 4176 pixels. The text colour is left
    // at the DC's default, black, so a blended edge pixel or a white gap would fail the check.
    for (int y = 52; y < 168; ++y)
        for (int x = 52; x < 88; ++x) {
            COLORREF p = GetPixel(c.dc, x, y);
            EXPECT_TRUE(p == RGB(255, 0, 0) || p == RGB(0, 0, 0)) << x << "," << y;
            red += p == RGB(255, 0, 0);
        }
    EXPECT_GT(red, 1000);
    SelectObject(c.dc, old);
    DeleteObject(f);
}

TEST(TextOut, VerticalFaceTurnsFullWidthLettersOnly) {
    struct Case {
        std::u16string text;
        bool vertical;
        bool wide; // ink wider than tall
    } cases[] = {
        {u"Ｉ", false, false}, {u"Ｉ", true, true}, {u"I", true, false},
        {u"ー", false, true},  {u"ー", true, true},
    };
    for (const Case &k : cases) {
        Canvas c(120, 120);
        HFONT f = font(-80, 0, (k.vertical ? "@" : "") + MINCHO);
        HGDIOBJ old = SelectObject(c.dc, f);
        SetBkMode(c.dc, TRANSPARENT);
        ASSERT_TRUE(TextOutW(c.dc, 10, 10, k.text.data(), static_cast<int>(k.text.size())));
        RECT b = c.inkBox();
        // Without this check a blank canvas could pass: its box measures -121 both ways, which
        // compares as "not wide" and would satisfy the tall cases.
        ASSERT_GT(b.right, b.left);
        EXPECT_EQ(b.right - b.left > b.bottom - b.top, k.wide) << k.vertical << " " << cp932Of(k.text);
        SelectObject(c.dc, old);
        DeleteObject(f);
    }
}

TEST(TextOut, MonochromeBitmapsTakeTheNearestColour) {
    HDC dc = CreateCompatibleDC(nullptr);
    // The DC still holds its initial monochrome bitmap, so a bitmap compatible with it is
    // monochrome too.
    HBITMAP bmp = CreateCompatibleBitmap(dc, 64, 64);
    HGDIOBJ oldBmp = SelectObject(dc, bmp);
    RECT all{0, 0, 64, 64};
    // A fresh monochrome bitmap is black, so without this fill every pixel would count as ink
    // below.
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    HFONT f = font(40, 0, MINCHO);
    HGDIOBJ old = SelectObject(dc, f);
    SetBkMode(dc, TRANSPARENT);
    ASSERT_TRUE(TextOutW(dc, 4, 4, u"田", 1));
    int black = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) black += GetPixel(dc, x, y) == RGB(0, 0, 0);
    EXPECT_GT(black, 50);
    SelectObject(dc, old);
    SelectObject(dc, oldBmp);
    DeleteObject(f);
    DeleteObject(bmp);
    DeleteDC(dc);
}

TEST(TextOut, RefusesBadArguments) {
    Canvas c(10, 10);
    EXPECT_FALSE(TextOutA(c.dc, 0, 0, nullptr, 3));
    EXPECT_FALSE(TextOutA(c.dc, 0, 0, "abc", -1));
    // This number was never handed out as a DC, so the call has to refuse it by looking it up and
    // not by reading through it.
    EXPECT_FALSE(TextOutA(reinterpret_cast<HDC>(uintptr_t{0x7123456}), 0, 0, "abc", 3));
    SIZE s{};
    EXPECT_FALSE(GetTextExtentPoint32A(c.dc, "abc", 3, nullptr));
    // Zero length is valid input, unlike a null result pointer: the call succeeds and the width is
    // zero.
    EXPECT_TRUE(GetTextExtentPoint32A(c.dc, "", 0, &s));
    EXPECT_EQ(s.cx, 0);
}

TEST(TextOut, PrinterPagesCarryTheTextAndItsFont) {
    std::string dir = testing::TempDir();
    if (!dir.empty() && dir.back() != '/') dir += '/';
    // The process id keeps test processes running at the same time from writing to the same file.
    const std::string pdf = dir + "kb_font_text_" + std::to_string(getpid()) + ".pdf";
    HDC dc = CreateDCA("WINSPOOL", VIRTUAL_PRINTER_NAME, nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    DOCINFOA di{};
    di.cbSize = sizeof di;
    di.lpszDocName = "fonts";
    di.lpszOutput = pdf.c_str();
    ASSERT_GT(StartDocA(dc, &di), 0);
    ASSERT_GT(StartPage(dc), 0);
    HFONT f = font(-100, 0, "Arial");
    HGDIOBJ old = SelectObject(dc, f);
    SetBkMode(dc, TRANSPARENT);
    ASSERT_TRUE(TextOutA(dc, 600, 600, "Invoice 42", 10));
    HFONT j = font(-100, 0, MINCHO);
    // The font this call returns is f, which needs no saving: old still holds the DC's first font,
    // and selecting it later frees both f and j for deletion.
    SelectObject(dc, j);
    const std::string kanji = cp932Of(u"請求書");
    ASSERT_TRUE(TextOutA(dc, 600, 900, kanji.data(), static_cast<int>(kanji.size())));
    SelectObject(dc, old);
    // The page and then the document must be closed before the PDF is read, as the poppler tools
    // need a finished file.
    EndPage(dc);
    EndDoc(dc);
    DeleteDC(dc);
    DeleteObject(f);
    DeleteObject(j);
    const std::string text = runShell("pdftotext " + pdf + " -");
    EXPECT_NE(text.find("Invoice 42"), std::string::npos) << text;
    // The text went in as CP932 and pdftotext writes UTF-8, so the match shows that the characters
    // survived as Unicode in the PDF. The literal relies on this source being compiled as UTF-8.
    EXPECT_NE(text.find("請求書"), std::string::npos) << text;
    const std::string fonts = runShell("pdffonts " + pdf);
    // The PDF names the substitutes, not the requested faces: Arial becomes Liberation Sans and
    // the Mincho face becomes IPAMincho. Both must be installed for this test to pass.
    EXPECT_NE(fonts.find("LiberationSans"), std::string::npos) << fonts;
    EXPECT_NE(fonts.find("IPAMincho"), std::string::npos) << fonts;
    // 600 dpi: the first line's cell starts one inch in.
    const std::string bbox = runShell("pdftotext -bbox " + pdf + " -");
    // PDF units are 1/72 inch, so 600 pixels at 600 dpi become 72.
    EXPECT_NE(bbox.find("xMin=\"72"), std::string::npos) << bbox;
    unlink(pdf.c_str());
}

} // namespace

namespace {

TEST(TextOut, TextInsideAPathAddsOutlinesOnly) {
    Canvas c(120, 80);
    HFONT f = font(-60, 0, MINCHO);
    HGDIOBJ old = SelectObject(c.dc, f);
    // Opaque mode with a red background is chosen on purpose: cells painted during TextOut would
    // show up before the path is filled.
    SetBkMode(c.dc, OPAQUE);
    SetBkColor(c.dc, RGB(255, 0, 0));
    ASSERT_TRUE(BeginPath(c.dc));
    ASSERT_TRUE(TextOutW(c.dc, 10, 10, u"田", 1));
    ASSERT_TRUE(EndPath(c.dc));
    EXPECT_EQ(c.inkBox().right, -1); // nothing drawn yet
    HGDIOBJ oldBrush = SelectObject(c.dc, GetStockObject(BLACK_BRUSH));
    HGDIOBJ oldPen = SelectObject(c.dc, GetStockObject(NULL_PEN));
    ASSERT_TRUE(FillPath(c.dc));
    COLORREF ink = 0;
    RECT b = c.inkBox(&ink);
    EXPECT_EQ(ink, RGB(0, 0, 0));
    EXPECT_GE(b.left, 10);
    EXPECT_LE(b.right, 70);
    EXPECT_GT(b.right - b.left, 40);
    SelectObject(c.dc, oldBrush);
    SelectObject(c.dc, oldPen);
    SelectObject(c.dc, old);
    DeleteObject(f);
}

TEST(TextOut, TextFarDownThePageKeepsItsOutlinesInAPath) {
    // Thirty ems and more from the page's corner, across and down.
    Canvas c(1300, 1300);
    HFONT f = font(-40, 0, MINCHO);
    HGDIOBJ old = SelectObject(c.dc, f);
    HGDIOBJ oldBrush = SelectObject(c.dc, GetStockObject(BLACK_BRUSH));
    HGDIOBJ oldPen = SelectObject(c.dc, GetStockObject(NULL_PEN));
    const POINT places[] = {{20, 1200}, {1200, 20}, {1200, 1200}};
    // The em is 40 pixels, so 1200 is 30 ems. Far across, far down and both together are tried
    // separately, to tell which axis fails.
    for (const POINT &p : places) {
        SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
        // Wipes the previous round's character, which would otherwise stretch the ink box across
        // both places.
        ASSERT_TRUE(PatBlt(c.dc, 0, 0, c.w, c.h, WHITENESS));
        ASSERT_TRUE(BeginPath(c.dc));
        ASSERT_TRUE(TextOutW(c.dc, p.x, p.y, u"田", 1));
        ASSERT_TRUE(EndPath(c.dc));
        ASSERT_TRUE(FillPath(c.dc));
        const RECT b = c.inkBox();
        EXPECT_GE(b.left, p.x);
        EXPECT_GE(b.top, p.y);
        // This is the check that catches a lost outline: a blank box, {1300, 1300, -1, -1}, passes
        // the other four.
        EXPECT_GT(b.right - b.left, 25) << "the character is filled";
        EXPECT_LE(b.right, p.x + 40);
        EXPECT_LE(b.bottom, p.y + 40);
    }
    SelectObject(c.dc, oldBrush);
    SelectObject(c.dc, oldPen);
    SelectObject(c.dc, old);
    DeleteObject(f);
}

} // namespace

namespace {

TEST(TextOut, ExtremeSizesStayBounded) {
    Canvas c(40, 40);
    // Scales of 2^16 and more made cairo leak its scaled fonts (LeakSanitizer
    // reports it at exit): 20 x 40000 and an em of 100000 pixels.
    const int sizes[][2] = {{INT32_MIN, 0}, {INT32_MAX, 0}, {-20, INT32_MAX}, {-20, INT32_MIN},
                            {1, 1},         {0, 0},         {20, 40000},      {100000, 0}};
    for (const auto &s : sizes) {
        // The angle is seven whole turns plus 45 degrees, 25650 tenths, so values beyond one turn
        // are covered as well.
        HFONT f = CreateFontA(s[0], s[1], 3600 * 7 + 450, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
        HGDIOBJ old = SelectObject(c.dc, f);
        TEXTMETRICA tm{};
        ASSERT_TRUE(GetTextMetricsA(c.dc, &tm));
        EXPECT_GT(tm.tmHeight, 0);
        SIZE sz{};
        ASSERT_TRUE(GetTextExtentPoint32A(c.dc, "WWWW", 4, &sz));
        EXPECT_GE(sz.cx, 0);
        SetBkMode(c.dc, OPAQUE);
        // The text starts off the canvas and in opaque mode, so both clipping and the cell
        // background meet the extreme sizes. Success is all that is checked, not pixels.
        EXPECT_TRUE(TextOutA(c.dc, -5, -5, "Wg", 2));
        SelectObject(c.dc, old);
        DeleteObject(f);
    }
}

} // namespace

namespace {

// Ink pixels of one character drawn at 60 pixels.
int inkOf(int weight, bool italic, RECT *box = nullptr) {
    // Each call draws on its own canvas, so counts can be compared. The 60-pixel em at 20,20
    // leaves room on the right for a slant or thicker strokes.
    Canvas c(100, 100);
    HFONT f =
        CreateFontA(-60, 0, 0, 0, weight, italic ? 1 : 0, 0, 0, SHIFTJIS_CHARSET, 0, 0, 0, 0, MINCHO.c_str());
    HGDIOBJ old = SelectObject(c.dc, f);
    SetBkMode(c.dc, TRANSPARENT);
    TextOutW(c.dc, 20, 20, u"田", 1);
    int ink = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) ink += GetPixel(c.dc, x, y) != RGB(255, 255, 255);
    if (box) *box = c.inkBox();
    SelectObject(c.dc, old);
    DeleteObject(f);
    return ink;
}

TEST(TextOut, BoldAndItalicAreSynthesisedForFacesWithoutThem) {
    RECT plainBox{}, italicBox{};
    const int plain = inkOf(FW_NORMAL, false, &plainBox);
    // Bold must add more than a quarter: 1000 plain pixels call for over 1250.
    EXPECT_GT(inkOf(FW_BOLD, false), plain * 5 / 4);
    inkOf(FW_NORMAL, true, &italicBox);
    // Slanted: the top leans right of the upright glyph.
    EXPECT_GT(italicBox.right, plainBox.right);
    char face[64] = {};
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT f = CreateFontA(-60, 0, 0, 0, FW_BOLD, 1, 0, 0, SHIFTJIS_CHARSET, 0, 0, 0, 0, MINCHO.c_str());
    HGDIOBJ old = SelectObject(dc, f);
    // GetTextFaceA reports the face really in use, so the substitute's name comes back, while the
    // metrics below still report the bold and italic that were asked for.
    GetTextFaceA(dc, sizeof face, face);
    EXPECT_STREQ(face, "IPAMincho");
    TEXTMETRICA tm{};
    ASSERT_TRUE(GetTextMetricsA(dc, &tm));
    EXPECT_EQ(tm.tmWeight, FW_BOLD);
    EXPECT_EQ(tm.tmItalic, 1);
    SelectObject(dc, old);
    DeleteObject(f);
    DeleteDC(dc);
}

} // namespace

namespace {

TEST(TextOut, VerticalFaceAtTwoSeventyWritesUprightGlyphsDownward) {
    Canvas c(200, 240);
    // The vertical face turns full-width glyphs 90 degrees and the line adds 270, a full circle,
    // so the letters stand upright while the line runs down.
    HFONT f = font(-60, 2700, "@" + MINCHO);
    HGDIOBJ old = SelectObject(c.dc, f);
    SetBkMode(c.dc, TRANSPARENT);
    // Three upright letters I run down the page; the cells lie left of x.
    ASSERT_TRUE(TextOutW(c.dc, 150, 20, u"ＩＩＩ", 3));
    RECT b = c.inkBox();
    // The cells cover x 90 to 150 and y 20 to 200, three ems of 60, with a pixel of slack. Two
    // letters could span 120 at most, so the height check below needs all three.
    EXPECT_GE(b.left, 150 - 60 - 1);
    EXPECT_LE(b.right, 151);
    EXPECT_GE(b.top, 19);
    EXPECT_LE(b.bottom, 20 + 180 + 1);
    EXPECT_GT(b.bottom - b.top, 120);
    // Each letter is a tall stroke: the column of ink is narrow.
    EXPECT_LT(b.right - b.left, 30);
    SelectObject(c.dc, old);
    DeleteObject(f);
}

} // namespace
