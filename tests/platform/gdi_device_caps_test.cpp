// Device capabilities of the screen, memory DCs and the virtual printer.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/win.h"

using namespace win;

namespace {

// Everything not set here is zero. dmSize tells the reader how many bytes are valid and dmFields
// which members count, so a test that fills in a member must also pass its flag.
DEVMODEA devMode(DWORD fields) {
    DEVMODEA dm{};
    dm.dmSize = sizeof(DEVMODEA);
    dm.dmSpecVersion = DM_SPECVERSION;
    dm.dmFields = fields;
    return dm;
}

} // namespace

TEST(GdiDeviceCaps, ScreenIsA96DpiDisplay) {
    HDC screen = GetDC(nullptr);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSX), 96);
    EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSY), 96);
    EXPECT_EQ(GetDeviceCaps(screen, HORZRES), 1920);
    EXPECT_EQ(GetDeviceCaps(screen, VERTRES), 1080);
    // The millimetres follow from the pixels at 96 dpi: 1920 / 96 * 25.4 is 508, and 1080 gives
    // 285.75, rounded to 286.
    EXPECT_EQ(GetDeviceCaps(screen, HORZSIZE), 508);
    EXPECT_EQ(GetDeviceCaps(screen, VERTSIZE), 286);
    EXPECT_EQ(GetDeviceCaps(screen, TECHNOLOGY), DT_RASDISPLAY);
    EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), 32);
    EXPECT_EQ(GetDeviceCaps(screen, PLANES), 1);
    // The physical page size belongs to printers, so a display answers zero.
    EXPECT_EQ(GetDeviceCaps(screen, PHYSICALWIDTH), 0);
    EXPECT_NE(GetDeviceCaps(screen, RASTERCAPS) & RC_BITBLT, 0);
    EXPECT_EQ(GetObjectType(reinterpret_cast<HGDIOBJ>(screen)), OBJ_DC);
    EXPECT_EQ(ReleaseDC(nullptr, screen), 1);
    // The handle is dead once released, so the query gives 0 and not the old 96.
    EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSX), 0); // released
}

TEST(GdiDeviceCaps, DesktopWindowDc) {
    HWND desktop = GetDesktopWindow();
    ASSERT_NE(desktop, nullptr);
    EXPECT_EQ(GetDesktopWindow(), desktop);
    EXPECT_TRUE(IsWindow(desktop));
    EXPECT_FALSE(IsWindow(nullptr));
    // A value one past a real handle must not pass as that window.
    EXPECT_FALSE(IsWindow(reinterpret_cast<HWND>(reinterpret_cast<uintptr_t>(desktop) + 1)));
    HDC dc = GetDC(desktop);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 96);
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 1920);
    EXPECT_EQ(ReleaseDC(desktop, dc), 1);
    // The first release ended the DC, so a second one reports failure.
    EXPECT_EQ(ReleaseDC(desktop, dc), 0);
    // A memory DC is not released, it is deleted.
    HDC mem = CreateCompatibleDC(nullptr);
    EXPECT_EQ(ReleaseDC(nullptr, mem), 0);
    EXPECT_TRUE(DeleteDC(mem));
}

TEST(GdiDeviceCaps, MemoryDcAnswersAsItsBitmap) {
    HDC mem = CreateCompatibleDC(nullptr);
    ASSERT_NE(mem, nullptr);
    EXPECT_EQ(GetObjectType(reinterpret_cast<HGDIOBJ>(mem)), OBJ_MEMDC);
    // Fresh: the 1x1 monochrome bitmap.
    EXPECT_EQ(GetDeviceCaps(mem, BITSPIXEL), 1);
    EXPECT_EQ(GetDeviceCaps(mem, PLANES), 1);
    // A one-bit bitmap has two colours; NUMCOLORS gives -1 once the depth exceeds 8 bits, as with
    // the 32-bit bitmap below.
    EXPECT_EQ(GetDeviceCaps(mem, NUMCOLORS), 2);
    EXPECT_EQ(GetDeviceCaps(mem, LOGPIXELSX), 96);

    HDC screen = GetDC(nullptr);
    HBITMAP colour = CreateCompatibleBitmap(screen, 10, 10);
    // The answers follow whichever bitmap is selected. The original one is kept in old because it
    // has to go back before the colour bitmap can be deleted, and the depth then drops back to 1.
    HGDIOBJ old = SelectObject(mem, colour);
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(GetDeviceCaps(mem, BITSPIXEL), 32);
    EXPECT_EQ(GetDeviceCaps(mem, NUMCOLORS), -1);
    EXPECT_EQ(SelectObject(mem, old), colour);
    EXPECT_EQ(GetDeviceCaps(mem, BITSPIXEL), 1);
    EXPECT_TRUE(DeleteObject(colour));
    EXPECT_TRUE(DeleteDC(mem));
    ReleaseDC(nullptr, screen);
}

TEST(GdiDeviceCaps, VirtualPrinterA4Portrait) {
    // The driver name may be "WINSPOOL" or null, with the same result. The casts give both entries
    // one type, which the braced list needs.
    for (LPCSTR driver : {static_cast<LPCSTR>("WINSPOOL"), static_cast<LPCSTR>(nullptr)}) {
        HDC dc = CreateDCA(driver, VIRTUAL_PRINTER_NAME, nullptr, nullptr);
        ASSERT_NE(dc, nullptr);
        EXPECT_EQ(GetObjectType(reinterpret_cast<HGDIOBJ>(dc)), OBJ_DC);
        EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 600);
        EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 600);
        // A4 is 210 by 297 mm: 210 / 25.4 * 600 is 4960.6 and 297 gives 7015.7, both rounded to
        // the nearest pixel. The physical size is equal and the offsets are zero, so the page has
        // no unprintable margin.
        EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 4961);
        EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 7016);
        EXPECT_EQ(GetDeviceCaps(dc, PHYSICALWIDTH), 4961);
        EXPECT_EQ(GetDeviceCaps(dc, PHYSICALHEIGHT), 7016);
        EXPECT_EQ(GetDeviceCaps(dc, PHYSICALOFFSETX), 0);
        EXPECT_EQ(GetDeviceCaps(dc, PHYSICALOFFSETY), 0);
        EXPECT_EQ(GetDeviceCaps(dc, HORZSIZE), 210);
        EXPECT_EQ(GetDeviceCaps(dc, VERTSIZE), 297);
        EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 24);
        EXPECT_EQ(GetDeviceCaps(dc, PLANES), 1);
        EXPECT_EQ(GetDeviceCaps(dc, TECHNOLOGY), DT_RASPRINTER);

        // A memory DC made from the printer keeps its resolution.
        HDC mem = CreateCompatibleDC(dc);
        EXPECT_EQ(GetDeviceCaps(mem, LOGPIXELSX), 600);
        EXPECT_EQ(GetDeviceCaps(mem, TECHNOLOGY), DT_RASPRINTER);
        // The printer reports 24 bits per pixel, yet a bitmap made compatible with it has 32, so
        // code that sizes buffers must ask the bitmap and not the DC.
        HBITMAP page = CreateCompatibleBitmap(dc, 20, 20);
        BITMAP bm{};
        ASSERT_EQ(GetObjectA(page, sizeof bm, &bm), static_cast<int>(sizeof bm));
        EXPECT_EQ(bm.bmBitsPixel, 32);
        DeleteObject(page);
        DeleteDC(mem);
        EXPECT_TRUE(DeleteDC(dc));
    }
}

TEST(GdiDeviceCaps, VirtualPrinterHonoursDevMode) {
    struct Case {
        DWORD fields;
        SHORT orientation, paper, width, length;
        int horz, vert;
    };
    // Sizes come out at 600 dpi. dmPaperWidth and dmPaperLength are in tenths of a millimetre:
    // 1000 is 100 mm, or 2362 pixels, and 1500 is 3543. Landscape swaps the two sides, also for a
    // custom size, and a custom size works without DM_PAPERSIZE.
    const Case cases[] = {
        {DM_ORIENTATION, DMORIENT_LANDSCAPE, 0, 0, 0, 7016, 4961},
        {DM_ORIENTATION | DM_PAPERSIZE, DMORIENT_PORTRAIT, DMPAPER_A3, 0, 0, 7016, 9921},
        {DM_ORIENTATION | DM_PAPERSIZE, DMORIENT_LANDSCAPE, DMPAPER_A3, 0, 0, 9921, 7016},
        {DM_PAPERSIZE, 0, DMPAPER_A5, 0, 0, 3496, 4961},
        {DM_PAPERSIZE, 0, DMPAPER_B4, 0, 0, 6071, 8598},
        {DM_PAPERSIZE, 0, DMPAPER_B5, 0, 0, 4299, 6071},
        {DM_PAPERSIZE, 0, DMPAPER_LETTER, 0, 0, 5100, 6600},
        {DM_PAPERSIZE, 0, DMPAPER_LEGAL, 0, 0, 5100, 8400},
        {DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH, 0, DMPAPER_USER, 1000, 1500, 2362, 3543},
        {DM_PAPERWIDTH | DM_PAPERLENGTH | DM_ORIENTATION, DMORIENT_LANDSCAPE, 0, 1000, 1500, 3543, 2362},
        // Fields not flagged are ignored.
        {0, DMORIENT_LANDSCAPE, DMPAPER_A3, 0, 0, 4961, 7016},
    };
    for (const Case &c : cases) {
        // Every member is filled in whether flagged or not. That is what gives the last row its
        // meaning: it carries landscape A3 with no flags and must still come out as portrait A4.
        DEVMODEA dm = devMode(c.fields);
        dm.dmOrientation = c.orientation;
        dm.dmPaperSize = c.paper;
        dm.dmPaperWidth = c.width;
        dm.dmPaperLength = c.length;
        HDC dc = CreateDCA("WINSPOOL", VIRTUAL_PRINTER_NAME, nullptr, &dm);
        ASSERT_NE(dc, nullptr);
        SCOPED_TRACE(testing::Message() << "fields " << c.fields << " paper " << c.paper);
        EXPECT_EQ(GetDeviceCaps(dc, HORZRES), c.horz);
        EXPECT_EQ(GetDeviceCaps(dc, VERTRES), c.vert);
        EXPECT_EQ(GetDeviceCaps(dc, PHYSICALWIDTH), c.horz);
        EXPECT_EQ(GetDeviceCaps(dc, PHYSICALHEIGHT), c.vert);
        DeleteDC(dc);
    }
}

TEST(GdiDeviceCaps, ShortDevModeIsReadOnlyAsFarAsItGoes) {
    DEVMODEA dm = devMode(DM_ORIENTATION);
    dm.dmOrientation = DMORIENT_LANDSCAPE;
    // dmFields ends at byte 44, so the orientation flag can be read but its value cannot. The page
    // must stay portrait, 4961 wide, although landscape is set in memory beyond the stated size.
    dm.dmSize = 44; // ends before dmOrientation
    HDC dc = CreateDCA("WINSPOOL", VIRTUAL_PRINTER_NAME, nullptr, &dm);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 4961);
    DeleteDC(dc);
}

TEST(GdiDeviceCaps, UnknownPrinterRefused) {
    SetLastError(0);
    EXPECT_EQ(CreateDCA("WINSPOOL", "No Such Printer", nullptr, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PRINTER_NAME);
    // Clearing the error again keeps the first refusal's code from satisfying the second check.
    SetLastError(0);
    EXPECT_EQ(CreateDCA("WINSPOOL", nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PRINTER_NAME);
    // A known printer name does not help when the driver name is wrong.
    EXPECT_EQ(CreateDCA("SOMEDRIVER", VIRTUAL_PRINTER_NAME, nullptr, nullptr), nullptr);
}

TEST(GdiDeviceCaps, ResetDcAppliesNewPaper) {
    HDC dc = CreateDCA("WINSPOOL", VIRTUAL_PRINTER_NAME, nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    DEVMODEA dm = devMode(DM_ORIENTATION);
    dm.dmOrientation = DMORIENT_LANDSCAPE;
    // ResetDCA changes the DC in place and returns the same handle, so the caller keeps using dc
    // and has one DC to delete.
    EXPECT_EQ(ResetDCA(dc, &dm), dc);
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 7016);
    EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 4961);
    // A null DEVMODE is refused, and so is a memory DC, even with a valid DEVMODE.
    EXPECT_EQ(ResetDCA(dc, nullptr), nullptr);
    HDC mem = CreateCompatibleDC(nullptr);
    EXPECT_EQ(ResetDCA(mem, &dm), nullptr);
    DeleteDC(mem);
    DeleteDC(dc);
}

TEST(GdiDeviceCaps, DevModeLayout) {
    // The public layout is stored in files: spot-check the offsets.
    EXPECT_EQ(offsetof(DEVMODEA, dmPaperSize), 46u);
    EXPECT_EQ(offsetof(DEVMODEA, dmCopies), 54u);
    EXPECT_EQ(offsetof(DEVMODEA, dmCollate), 68u);
    EXPECT_EQ(offsetof(DEVMODEA, dmICMMethod), 124u);
    EXPECT_EQ(offsetof(DEVMODEA, dmDitherType), 136u);
    // This is also the value devMode stores in dmSize.
    EXPECT_EQ(sizeof(DEVMODEA), 156u);
}
