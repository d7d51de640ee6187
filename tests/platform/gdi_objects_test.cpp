// GDI objects: stock objects, selection, deletion, and handles that do not
// name a live object of the right kind.
#include <gtest/gtest.h>

#include <vector>

#include "platform/win.h"

using namespace win;

namespace {

// Exercises the GDI handle calls from the caller's side: bitmaps, pens, brushes and fonts are
// made, moved in and out of device contexts, queried with GetObjectA and deleted, with the return
// values checked on the way. SelectObject hands back the object it displaced, and the tests keep
// that value to restore a DC before deleting what it held. The fake helper turns a plain integer
// into a handle type, so that the bad-handle test can pass values that came from no create call.
// The tests make their own DCs and objects and share just the stock objects.
template <class H> H fake(uintptr_t v) { return reinterpret_cast<H>(v); }

} // namespace

TEST(GdiObjects, CompatibleBitmapFollowsTheDc) {
    HDC mem = CreateCompatibleDC(nullptr);
    HDC screen = GetDC(nullptr);
    BITMAP bm{};
    // A new memory DC holds a 1x1 monochrome bitmap, so a bitmap made compatible with it has one
    // bit per pixel.
    HBITMAP mono = CreateCompatibleBitmap(mem, 33, 5);
    // GetObjectA returns the number of bytes written. The assert stops the test here on failure,
    // before stale contents of bm are compared.
    ASSERT_EQ(GetObjectA(mono, sizeof bm, &bm), static_cast<int>(sizeof bm));
    EXPECT_EQ(bm.bmBitsPixel, 1);
    EXPECT_EQ(bm.bmWidth, 33);
    EXPECT_EQ(bm.bmHeight, 5);
    // 33 pixels at one bit need 5 bytes, and rounding up to an even count gives 6.
    EXPECT_EQ(bm.bmWidthBytes, 6); // word-aligned rows
    EXPECT_EQ(bm.bmPlanes, 1);

    HBITMAP colour = CreateCompatibleBitmap(screen, 3, 2);
    ASSERT_EQ(GetObjectA(colour, sizeof bm, &bm), static_cast<int>(sizeof bm));
    EXPECT_EQ(bm.bmBitsPixel, 32);
    // 3 pixels of 4 bytes make 12, already even, so there is no padding.
    EXPECT_EQ(bm.bmWidthBytes, 12);

    // A memory DC holding a colour bitmap makes colour bitmaps.
    HGDIOBJ old = SelectObject(mem, colour);
    HBITMAP again = CreateCompatibleBitmap(mem, 4, 4);
    ASSERT_EQ(GetObjectA(again, sizeof bm, &bm), static_cast<int>(sizeof bm));
    EXPECT_EQ(bm.bmBitsPixel, 32);
    // mem must let go of the colour bitmap first, because DeleteObject refuses a bitmap that is
    // still selected.
    SelectObject(mem, old);

    // Zero size gives a 1x1 monochrome bitmap; negative sizes fail.
    HBITMAP tiny = CreateCompatibleBitmap(screen, 0, 10);
    ASSERT_EQ(GetObjectA(tiny, sizeof bm, &bm), static_cast<int>(sizeof bm));
    EXPECT_EQ(bm.bmWidth, 1);
    EXPECT_EQ(bm.bmBitsPixel, 1);
    EXPECT_EQ(CreateCompatibleBitmap(screen, -1, 10), nullptr);
    // A null buffer asks for the size needed; a buffer one byte short gets 0 rather than a cut-off
    // structure.
    EXPECT_EQ(GetObjectA(mono, 0, nullptr), static_cast<int>(sizeof(BITMAP)));
    EXPECT_EQ(GetObjectA(mono, sizeof bm - 1, &bm), 0);

    for (HBITMAP b : {mono, colour, again, tiny}) EXPECT_TRUE(DeleteObject(b));
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
}

// A DC keeps one current object per kind, and SelectObject picks the slot from the type of the
// object passed. Selecting a brush therefore returns the former brush and leaves the pen as it
// was.
TEST(GdiObjects, SelectReturnsReplacedObject) {
    HDC dc = CreateCompatibleDC(nullptr);
    HPEN pen = CreatePen(PS_DASH, 3, RGB(1, 2, 3));
    HBRUSH brush = CreateSolidBrush(RGB(4, 5, 6));
    EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), GetStockObject(BLACK_PEN));
    EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(SelectObject(dc, pen), GetStockObject(BLACK_PEN));
    EXPECT_EQ(SelectObject(dc, brush), GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), pen);
    // Putting stock objects back returns the test's own pen and brush and frees both for outright
    // deletion at the end.
    EXPECT_EQ(SelectObject(dc, GetStockObject(NULL_PEN)), pen);
    EXPECT_EQ(SelectObject(dc, GetStockObject(BLACK_BRUSH)), brush);
    HGDIOBJ font = GetStockObject(DEFAULT_GUI_FONT);
    EXPECT_EQ(GetObjectType(font), OBJ_FONT);
    EXPECT_NE(SelectObject(dc, font), nullptr);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), font);

    LOGPEN lp{};
    ASSERT_EQ(GetObjectA(pen, sizeof lp, &lp), static_cast<int>(sizeof lp));
    EXPECT_EQ(lp.lopnStyle, static_cast<UINT>(PS_DASH));
    // LOGPEN holds the width in the x member of a POINT.
    EXPECT_EQ(lp.lopnWidth.x, 3);
    EXPECT_EQ(lp.lopnColor, RGB(1, 2, 3));
    LOGBRUSH lb{};
    ASSERT_EQ(GetObjectA(brush, sizeof lb, &lb), static_cast<int>(sizeof lb));
    EXPECT_EQ(lb.lbStyle, BS_SOLID);
    EXPECT_EQ(lb.lbColor, RGB(4, 5, 6));
    EXPECT_TRUE(DeleteObject(pen));
    EXPECT_TRUE(DeleteObject(brush));
    DeleteDC(dc);
}

TEST(GdiObjects, BitmapLivesInOneMemoryDcAtATime) {
    HDC a = CreateCompatibleDC(nullptr);
    HDC b = CreateCompatibleDC(nullptr);
    HBITMAP bmp = CreateCompatibleBitmap(a, 8, 8);
    // The displaced bitmap must be kept: a bitmap leaves a DC by having another one selected in
    // its place.
    HGDIOBJ stockA = SelectObject(a, bmp);
    ASSERT_NE(stockA, nullptr);
    EXPECT_EQ(GetCurrentObject(a, OBJ_BITMAP), bmp);
    // The refused call leaves the bitmap in the first DC, which the later restore confirms by
    // returning bmp.
    EXPECT_EQ(SelectObject(b, bmp), nullptr);
    EXPECT_FALSE(DeleteObject(bmp)); // still selected
    // Bitmaps only go into memory DCs.
    HDC screen = GetDC(nullptr);
    EXPECT_EQ(SelectObject(screen, bmp), nullptr);
    ReleaseDC(nullptr, screen);
    // Once out of the first DC it may go into the second.
    EXPECT_EQ(SelectObject(a, stockA), bmp);
    HGDIOBJ stockB = SelectObject(b, bmp);
    EXPECT_EQ(stockB, stockA); // both held the shared 1x1 bitmap
    EXPECT_TRUE(DeleteDC(b));  // deleting the DC frees the bitmap for deletion
    EXPECT_TRUE(DeleteObject(bmp));
    // Type 0 means that the handle names nothing. It tells a finished deletion from one that is
    // still pending.
    EXPECT_EQ(GetObjectType(bmp), 0u);
    DeleteDC(a);
}

TEST(GdiObjects, StockAndSelectedObjectsOnDelete) {
    for (int i : {WHITE_BRUSH, LTGRAY_BRUSH, GRAY_BRUSH, DKGRAY_BRUSH, BLACK_BRUSH, NULL_BRUSH, WHITE_PEN,
                  BLACK_PEN, NULL_PEN, SYSTEM_FONT, DEFAULT_GUI_FONT}) {
        HGDIOBJ o = GetStockObject(i);
        ASSERT_NE(o, nullptr) << i;
        // Deleting a stock object reports success but does nothing, so the type check that follows
        // is what shows it survived.
        EXPECT_TRUE(DeleteObject(o));
        EXPECT_NE(GetObjectType(o), 0u) << "stock object " << i << " was deleted";
    }
    // Index 9 falls in a gap between the stock pens and the stock fonts; the other two lie outside
    // the range at either end.
    EXPECT_EQ(GetStockObject(9), nullptr);
    EXPECT_EQ(GetStockObject(-1), nullptr);
    EXPECT_EQ(GetStockObject(1000), nullptr);
    LOGBRUSH lb{};
    GetObjectA(GetStockObject(GRAY_BRUSH), sizeof lb, &lb);
    EXPECT_EQ(lb.lbColor, RGB(128, 128, 128));

    // A selected pen may be deleted; it goes when it is deselected.
    HDC dc = CreateCompatibleDC(nullptr);
    HPEN pen = CreatePen(PS_SOLID, 1, 0);
    SelectObject(dc, pen);
    // Unlike a selected bitmap, a selected pen accepts deletion. It is just marked, so its handle
    // keeps the type OBJ_PEN while the DC still uses it.
    EXPECT_TRUE(DeleteObject(pen));
    EXPECT_EQ(GetObjectType(pen), OBJ_PEN);
    EXPECT_FALSE(DeleteObject(pen)); // already deleted
    HDC other = CreateCompatibleDC(nullptr);
    // A pen marked for deletion cannot be selected into a second DC, which would keep it alive
    // longer.
    EXPECT_EQ(SelectObject(other, pen), nullptr);
    DeleteDC(other);
    // Replacing the pen ends its last use, so the pending deletion completes and the type drops to
    // 0.
    SelectObject(dc, GetStockObject(BLACK_PEN));
    EXPECT_EQ(GetObjectType(pen), 0u);
    DeleteDC(dc);
}

// Passes the same bad handles to one call after another and expects that call's own failure value.
// dc, brush and bmp stay live throughout, so the other arguments name real objects, and the last
// checks make sure that the failed calls left dc usable.
TEST(GdiObjects, BadHandlesFailEverywhere) {
    HDC dc = CreateCompatibleDC(nullptr);
    HBRUSH brush = CreateSolidBrush(0);
    HBITMAP bmp = CreateCompatibleBitmap(dc, 2, 2);
    HDC deadDc = CreateCompatibleDC(nullptr);
    DeleteDC(deadDc);
    HBRUSH deadBrush = CreateSolidBrush(0);
    DeleteObject(deadBrush);
    HWND desktop = GetDesktopWindow();

    // Null, a stale handle, plain integers, and live handles of other kinds. The last group fails
    // only if a lookup checks the kind of an object as well as whether its value is in use.
    const std::vector<HDC> badDcs = {nullptr,
                                     deadDc,
                                     fake<HDC>(1),
                                     fake<HDC>(0x7FFFFFFF),
                                     fake<HDC>(0x0A000000),
                                     reinterpret_cast<HDC>(brush),
                                     reinterpret_cast<HDC>(bmp),
                                     reinterpret_cast<HDC>(desktop)};
    RECT r{0, 0, 1, 1};
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    uint8_t bits[64] = {};
    DOCINFOA di{static_cast<int>(sizeof(DOCINFOA)), "x", "/tmp/never-written.pdf", nullptr, 0};
    for (HDC bad : badDcs) {
        // The trace adds the handle's value to a failure message, which tells the rounds of the
        // loop apart.
        SCOPED_TRACE(reinterpret_cast<uintptr_t>(bad));
        EXPECT_EQ(GetDeviceCaps(bad, LOGPIXELSX), 0);
        EXPECT_EQ(SelectObject(bad, brush), nullptr);
        EXPECT_EQ(GetCurrentObject(bad, OBJ_BRUSH), nullptr);
        EXPECT_FALSE(DeleteDC(bad));
        EXPECT_EQ(ReleaseDC(nullptr, bad), 0);
        EXPECT_EQ(SaveDC(bad), 0);
        EXPECT_FALSE(RestoreDC(bad, -1));
        // Black is colour 0, a valid result, so the colour calls report failure as CLR_INVALID.
        // The mode calls can use 0, which is no valid mode.
        EXPECT_EQ(SetTextColor(bad, 0), CLR_INVALID);
        EXPECT_EQ(GetTextColor(bad), CLR_INVALID);
        EXPECT_EQ(SetBkColor(bad, 0), CLR_INVALID);
        EXPECT_EQ(GetBkColor(bad), CLR_INVALID);
        EXPECT_EQ(SetBkMode(bad, OPAQUE), 0);
        EXPECT_EQ(GetBkMode(bad), 0);
        EXPECT_EQ(SetROP2(bad, R2_COPYPEN), 0);
        EXPECT_EQ(SetMapMode(bad, MM_TEXT), 0);
        EXPECT_FALSE(SetBrushOrgEx(bad, 0, 0, nullptr));
        EXPECT_EQ(SetStretchBltMode(bad, COLORONCOLOR), 0);
        EXPECT_EQ(FillRect(bad, &r, brush), 0);
        EXPECT_EQ(GetPixel(bad, 0, 0), CLR_INVALID);
        EXPECT_EQ(SetPixel(bad, 0, 0, 0), CLR_INVALID);
        EXPECT_EQ(CreateCompatibleBitmap(bad, 2, 2), nullptr);
        EXPECT_EQ(GetDIBits(bad, bmp, 0, 1, bits, &bi, DIB_RGB_COLORS), 0);
        EXPECT_EQ(StartDocA(bad, &di), SP_ERROR);
        EXPECT_EQ(StartPage(bad), SP_ERROR);
        EXPECT_EQ(EndPage(bad), SP_ERROR);
        EXPECT_EQ(EndDoc(bad), SP_ERROR);
        EXPECT_EQ(AbortDoc(bad), SP_ERROR);
        EXPECT_EQ(ResetDCA(bad, nullptr), nullptr);
        // Null is a valid argument here and asks for a DC compatible with the screen, so it is
        // left out.
        if (bad) {
            EXPECT_EQ(CreateCompatibleDC(bad), nullptr);
        }
    }

    // dc is live but belongs in this list: a DC cannot be selected, deleted with DeleteObject or
    // described by GetObjectA.
    const std::vector<HGDIOBJ> badObjects = {nullptr,
                                             reinterpret_cast<HGDIOBJ>(deadBrush),
                                             fake<HGDIOBJ>(5),
                                             fake<HGDIOBJ>(0x0E7FFFFF),
                                             reinterpret_cast<HGDIOBJ>(dc),
                                             reinterpret_cast<HGDIOBJ>(desktop)};
    for (HGDIOBJ bad : badObjects) {
        SCOPED_TRACE(reinterpret_cast<uintptr_t>(bad));
        EXPECT_EQ(SelectObject(dc, bad), nullptr);
        EXPECT_FALSE(DeleteObject(bad));
        // GetObjectType does recognise DCs, so dc would not give 0 here.
        if (bad != reinterpret_cast<HGDIOBJ>(dc)) {
            EXPECT_EQ(GetObjectType(bad), 0u);
        }
        EXPECT_EQ(GetObjectA(bad, 64, bits), 0);
        EXPECT_FALSE(UnrealizeObject(bad));
        EXPECT_EQ(FillRect(dc, &r, reinterpret_cast<HBRUSH>(bad)), 0);
        EXPECT_EQ(CreatePatternBrush(reinterpret_cast<HBITMAP>(bad)), nullptr);
        EXPECT_EQ(GetDIBits(dc, reinterpret_cast<HBITMAP>(bad), 0, 1, bits, &bi, DIB_RGB_COLORS), 0);
        EXPECT_EQ(SetDIBits(dc, reinterpret_cast<HBITMAP>(bad), 0, 1, bits, &bi, DIB_RGB_COLORS), 0);
    }
    // Objects of the wrong family where a particular kind is expected.
    EXPECT_EQ(FillRect(dc, &r, reinterpret_cast<HBRUSH>(bmp)), 0);
    EXPECT_EQ(CreatePatternBrush(reinterpret_cast<HBITMAP>(brush)), nullptr);
    // A null window stands for the whole screen. A value that is not null but names no window must
    // fail instead of falling back to the screen.
    EXPECT_EQ(GetDC(fake<HWND>(0x0B7FFFFF)), nullptr);
    EXPECT_EQ(GetDC(reinterpret_cast<HWND>(dc)), nullptr);
    // A live handle's value with bits above 31 set is someone else's value.
    if constexpr (sizeof(uintptr_t) > 4) {
        // Setting bit 40, or bit 33 below, leaves the low 32 bits equal to those of a live handle.
        // A lookup that cut the value to 32 bits would find dc or brush and succeed.
        uintptr_t wide = reinterpret_cast<uintptr_t>(dc) | (uintptr_t{1} << 40);
        EXPECT_EQ(GetDeviceCaps(fake<HDC>(wide), BITSPIXEL), 0);
        EXPECT_EQ(SelectObject(fake<HDC>(wide), brush), nullptr);
        EXPECT_EQ(GetObjectType(fake<HGDIOBJ>(reinterpret_cast<uintptr_t>(brush) | (uintptr_t{1} << 33))), 0u);
    }
    // The DC still works.
    EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 1);
    DeleteObject(brush);
    DeleteObject(bmp);
    DeleteDC(dc);
}

TEST(GdiObjects, BrushAndPenParameters) {
    // Hatch styles run from 0 to HS_DIAGCROSS, which is 5, so 6 and -1 lie just outside both ends.
    EXPECT_EQ(CreateHatchBrush(6, 0), nullptr);
    EXPECT_EQ(CreateHatchBrush(-1, 0), nullptr);
    HBRUSH hatch = CreateHatchBrush(HS_DIAGCROSS, RGB(9, 8, 7));
    LOGBRUSH lb{};
    ASSERT_EQ(GetObjectA(hatch, sizeof lb, &lb), static_cast<int>(sizeof lb));
    EXPECT_EQ(lb.lbStyle, BS_HATCHED);
    EXPECT_EQ(lb.lbHatch, static_cast<uintptr_t>(HS_DIAGCROSS));
    EXPECT_TRUE(UnrealizeObject(hatch));

    LOGBRUSH nullBrush{BS_NULL, 0, 0};
    HBRUSH hollow = CreateBrushIndirect(&nullBrush);
    ASSERT_EQ(GetObjectA(hollow, sizeof lb, &lb), static_cast<int>(sizeof lb));
    EXPECT_EQ(lb.lbStyle, BS_NULL);
    LOGBRUSH bogus{99, 0, 0};
    EXPECT_EQ(CreateBrushIndirect(&bogus), nullptr);
    EXPECT_EQ(CreateBrushIndirect(nullptr), nullptr);

    // The pattern is copied: the bitmap may go right after.
    HBITMAP bmp = CreateBitmap(8, 8, 1, 1, nullptr);
    HBRUSH pattern = CreatePatternBrush(bmp);
    ASSERT_NE(pattern, nullptr);
    EXPECT_TRUE(DeleteObject(bmp));
    ASSERT_EQ(GetObjectA(pattern, sizeof lb, &lb), static_cast<int>(sizeof lb));
    EXPECT_EQ(lb.lbStyle, BS_PATTERN);

    EXPECT_EQ(CreatePen(42, 1, 0), nullptr);
    LOGBRUSH solid{BS_SOLID, RGB(1, 1, 1), 0};
    // The lengths alternate between dash and gap: 6 drawn, 2 skipped, 1 drawn, 2 skipped.
    DWORD dashes[] = {6, 2, 1, 2};
    HPEN user =
        ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE | PS_ENDCAP_FLAT | PS_JOIN_MITER, 5, &solid, 4, dashes);
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(GetObjectType(user), OBJ_EXTPEN);
    // The style entries follow the fixed part of EXTLOGPEN, so its size depends on the pen. It is
    // asked for first, and a buffer one byte smaller is refused.
    int need = GetObjectA(user, 0, nullptr);
    ASSERT_GT(need, 0);
    std::vector<uint8_t> buf(static_cast<size_t>(need));
    ASSERT_EQ(GetObjectA(user, need, buf.data()), need);
    EXPECT_EQ(GetObjectA(user, need - 1, buf.data()), 0);
    auto *elp = reinterpret_cast<EXTLOGPEN *>(buf.data());
    EXPECT_EQ(elp->elpWidth, 5u);
    EXPECT_EQ(elp->elpNumEntries, 4u);
    // Index 3 is the last of the four lengths passed in, so a match shows that the list was copied
    // to its end.
    EXPECT_EQ(elp->elpStyleEntry[3], 2u);
    // The style word packs pen type, line style, end cap and join together; the mask leaves just
    // the end cap.
    EXPECT_EQ(elp->elpPenStyle & PS_ENDCAP_MASK, static_cast<DWORD>(PS_ENDCAP_FLAT));
    // Cosmetic pens are one pixel wide; user styles need entries.
    EXPECT_EQ(ExtCreatePen(PS_COSMETIC | PS_SOLID, 3, &solid, 0, nullptr), nullptr);
    EXPECT_EQ(ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE, 3, &solid, 0, nullptr), nullptr);
    // An extended pen takes its colour from the LOGBRUSH, so a null one is refused.
    EXPECT_EQ(ExtCreatePen(PS_GEOMETRIC | PS_SOLID, 3, nullptr, 0, nullptr), nullptr);

    for (HGDIOBJ o : {static_cast<HGDIOBJ>(hatch), static_cast<HGDIOBJ>(hollow), static_cast<HGDIOBJ>(pattern),
                      static_cast<HGDIOBJ>(user)})
        EXPECT_TRUE(DeleteObject(o));
}

TEST(GdiObjects, ModesAndSavedStates) {
    HDC dc = CreateCompatibleDC(nullptr);
    EXPECT_EQ(GetTextColor(dc), RGB(0, 0, 0));
    EXPECT_EQ(GetBkColor(dc), RGB(255, 255, 255));
    EXPECT_EQ(GetBkMode(dc), OPAQUE);
    EXPECT_EQ(GetMapMode(dc), MM_TEXT);
    EXPECT_EQ(GetROP2(dc), R2_COPYPEN);
    // The valid modes are 1 and 2. The refused values 3 and 0 must change nothing, which the next
    // accepted call proves by returning OPAQUE as the former mode.
    EXPECT_EQ(SetBkMode(dc, 3), 0);
    EXPECT_EQ(SetBkMode(dc, 0), 0);
    EXPECT_EQ(SetBkMode(dc, TRANSPARENT), OPAQUE);
    EXPECT_EQ(SetMapMode(dc, 2), 0); // other mapping modes are refused
    EXPECT_EQ(GetMapMode(dc), MM_TEXT);
    EXPECT_EQ(SetMapMode(dc, MM_TEXT), MM_TEXT);
    EXPECT_EQ(SetROP2(dc, 0), 0);
    EXPECT_EQ(SetROP2(dc, R2_XORPEN), R2_COPYPEN);
    EXPECT_EQ(SetStretchBltMode(dc, HALFTONE), BLACKONWHITE);
    EXPECT_EQ(SetStretchBltMode(dc, 5), 0);
    // Starting at -1 makes the 0 read back proof that the call filled in the old origin.
    POINT prev{-1, -1};
    EXPECT_TRUE(SetBrushOrgEx(dc, 3, 4, &prev));
    EXPECT_EQ(prev.x, 0);

    HPEN pen = CreatePen(PS_SOLID, 2, RGB(255, 0, 0));
    EXPECT_EQ(SetTextColor(dc, RGB(1, 2, 3)), RGB(0, 0, 0));
    // SaveDC returns the depth of the stack, starting at 1. Level 1 holds text colour (1, 2, 3),
    // TRANSPARENT, brush origin (3, 4) and the stock black pen.
    int level = SaveDC(dc);
    EXPECT_EQ(level, 1);
    SelectObject(dc, pen);
    SetTextColor(dc, RGB(9, 9, 9));
    SetBkMode(dc, OPAQUE);
    SetBrushOrgEx(dc, 7, 7, nullptr);
    EXPECT_EQ(SaveDC(dc), 2);
    SetTextColor(dc, RGB(7, 7, 7));
    // A negative argument counts back from the newest state, so -1 pops level 2 and the text
    // colour goes from (7, 7, 7) to (9, 9, 9).
    EXPECT_TRUE(RestoreDC(dc, -1));
    EXPECT_EQ(GetTextColor(dc), RGB(9, 9, 9));
    // A positive argument names a level. Restoring level 1 also removes it, which leaves the stack
    // empty for the failing calls below.
    EXPECT_TRUE(RestoreDC(dc, level));
    EXPECT_EQ(GetTextColor(dc), RGB(1, 2, 3));
    EXPECT_EQ(GetBkMode(dc), TRANSPARENT);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), GetStockObject(BLACK_PEN));
    POINT org{};
    EXPECT_TRUE(GetBrushOrgEx(dc, &org));
    EXPECT_EQ(org.x, 3);
    EXPECT_FALSE(RestoreDC(dc, -1)); // nothing saved any more
    EXPECT_FALSE(RestoreDC(dc, 5));
    // The restore deselected the pen, so it can be deleted outright.
    EXPECT_TRUE(DeleteObject(pen));
    EXPECT_EQ(GetObjectType(pen), 0u);
    DeleteDC(dc);
}
