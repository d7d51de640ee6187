// The enhanced-metafile player: metafiles written record by record here,
// played into memory bitmaps; where the pixels land under the frame mapping,
// objects and saved states, and damaged metafiles from elsewhere.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <unistd.h>
#include <string>
#include <vector>

#include "platform/emf_format.h"
#include "platform/win.h"
#include "platform/emf_builder.h"
#include "support/memory_surface.h"

using namespace win;
using emftest::EmfBuilder;

namespace {

constexpr COLORREF WHITE = RGB(255, 255, 255);
constexpr COLORREF BLACK = RGB(0, 0, 0);
constexpr COLORREF RED = RGB(255, 0, 0);
constexpr COLORREF GREEN = RGB(0, 255, 0);
constexpr COLORREF BLUE = RGB(0, 0, 255);

// Inherits the base's constructors and adds a pixel reader. at() takes device pixels of the target
// bitmap, so a test must apply the frame mapping itself before it samples a logical point.
struct Surface : WhiteSurface {
    using WhiteSurface::WhiteSurface;
    COLORREF at(int x, int y) const { return GetPixel(dc, x, y); }
};

// Ties a metafile handle to a scope, so an ASSERT that returns early still frees it. The handle is
// null when the bits are refused. The tests read that as a result, and the destructor then skips
// the delete.
struct Emf {
    HENHMETAFILE h;
    explicit Emf(const std::vector<uint8_t> &b)
        : h(SetEnhMetaFileBits(static_cast<UINT>(b.size()), b.data())) {}
    ~Emf() {
        if (h) DeleteEnhMetaFile(h);
    }
};

// The process id keeps test processes that run at the same time apart. Within one process the same
// name gives the same path, so the callers tell their files apart by the extension they append.
std::string tempPath(const std::string &name) {
    std::string dir = testing::TempDir();
    if (!dir.empty() && dir.back() != '/') dir += '/';
    return dir + name + "_" + std::to_string(getpid());
}

// Reference device of 10 pixels per millimetre; the frame 10 x 10 mm is 100
// x 100 logical units in MM_TEXT.
EmfBuilder frame100() { return EmfBuilder(0, 0, 1000, 1000); }

// A red rectangle with a blue outline, a green ellipse and a blue polyline.
std::vector<uint8_t> sampleShapes() {
    EmfBuilder b = frame100();
    // The pen has width 0, which stays one pixel wide at any scale. The frame mapping test depends
    // on this when it plays the shapes at double size.
    b.solidBrush(1, RED).pen(2, PS_SOLID, 0, BLUE).solidBrush(3, GREEN);
    b.select(1).select(2).rectangle(10, 10, 40, 40);
    // Only the brush changes here. Pen 2 stays selected, so the ellipse gets a blue outline as
    // well, and the polyline below is drawn with the same pen.
    b.select(3).rec(emf::ELLIPSE, {60, 10, 90, 40});
    b.poly16(emf::POLYLINE16, {10, 70, 90, 70});
    return b.finish();
}

TEST(EmfPlayer, FrameMapsOntoTheTargetRectangle) {
    Emf emf(sampleShapes());
    ASSERT_NE(emf.h, nullptr);
    struct Case {
        RECT target;
        int scale;
        int dx, dy;
    };
    // One handle is played at both scales, which also shows that playing does not use it up. In
    // the second case a 200 pixel target for 100 logical units gives scale 2, so logical (25, 25)
    // lands at (20 + 50, 30 + 50) = (70, 80).
    for (const Case &c : {Case{{0, 0, 100, 100}, 1, 0, 0}, Case{{20, 30, 220, 230}, 2, 20, 30}}) {
        SCOPED_TRACE(c.scale);
        Surface s(240, 240);
        ASSERT_TRUE(PlayEnhMetaFile(s.dc, emf.h, &c.target));
        // Gives the top left device pixel of a logical unit. At scale 2 a unit is two pixels wide,
        // so checks one pixel further on have to call s.at directly.
        auto px = [&](int x, int y) { return s.at(c.dx + x * c.scale, c.dy + y * c.scale); };
        EXPECT_EQ(px(25, 25), RED);
        EXPECT_EQ(px(10, 25), BLUE); // the outline's left edge
        EXPECT_EQ(px(9, 25), WHITE);
        EXPECT_EQ(s.at(c.dx + 40 * c.scale, c.dy + 25 * c.scale), WHITE); // right edge excluded
        EXPECT_EQ(px(75, 25), GREEN);
        EXPECT_EQ(px(61, 11), WHITE); // outside the ellipse's curve
        EXPECT_EQ(px(50, 70), BLUE);
        // At scale 2 the line lies at y = 30 + 140 = 170, and 171 still belongs to the same
        // logical unit. It must be white, since a pen that grew with the frame would cover it too.
        EXPECT_EQ(s.at(c.dx + 50 * c.scale, c.dy + 70 * c.scale + 1), WHITE); // width-0 pen: one pixel
        EXPECT_EQ(px(50, 90), WHITE);
    }
}

TEST(EmfPlayer, ReferenceDeviceAndMappingModes) {
    // 20 pixels per millimetre: the 10 mm frame is 200 reference pixels; an
    // anisotropic window of 1000 units over a 200-pixel viewport.
    EmfBuilder b(0, 0, 1000, 1000, 2000, 2000, 100, 100);
    // The mode has to come before the extents, because GDI ignores window and viewport extents
    // while a fixed mode such as MM_TEXT is set.
    b.rec(emf::SETMAPMODE, {emf::MM_ANISOTROPIC});
    b.rec(emf::SETWINDOWEXTEX, {1000, 1000}).rec(emf::SETVIEWPORTEXTEX, {200, 200});
    b.rec(emf::SETWINDOWORGEX, {100, 0});
    // Left edge: (200 - 100) * 200 / 1000 = 20 reference pixels, and 100 target pixels for 200
    // reference pixels make that 10. Right edge: (500 - 100) * 200 / 1000 = 80, which becomes 40.
    // The vertical origin is 0, so 100..400 also gives 10..40.
    b.solidBrush(1, RED).select(1).selectStock(NULL_PEN).rectangle(200, 100, 500, 400);
    Emf emf(b.finish());
    Surface s(120, 120);
    const RECT target{0, 0, 100, 100};
    ASSERT_TRUE(PlayEnhMetaFile(s.dc, emf.h, &target));
    // Logical 200..500 - origin 100 -> 100..400 units -> 10..40 target pixels.
    EXPECT_EQ(s.at(11, 11), RED);
    // Sampled at 38 rather than 39, as the null pen and the excluded right and bottom edges take
    // away the last pixels.
    EXPECT_EQ(s.at(38, 38), RED);
    EXPECT_EQ(s.at(9, 20), WHITE);
    EXPECT_EQ(s.at(41, 20), WHITE);
}

TEST(EmfPlayer, StockObjectsAndTheCallersStateComesBack) {
    EmfBuilder b = frame100();
    b.selectStock(BLACK_BRUSH).selectStock(NULL_PEN).rectangle(10, 10, 40, 40);
    b.rec(emf::SETTEXTCOLOR, {RED}).rec(emf::SETBKMODE, {TRANSPARENT});
    Emf emf(b.finish());
    Surface s(100, 100);
    // A brush of the caller's own is selected before playback, so the checks below can tell a
    // restored selection from one reset to the DC's default.
    HBRUSH mine = CreateSolidBrush(GREEN);
    SelectObject(s.dc, mine);
    HGDIOBJ penBefore = GetCurrentObject(s.dc, OBJ_PEN);
    const RECT target{0, 0, 100, 100};
    ASSERT_TRUE(PlayEnhMetaFile(s.dc, emf.h, &target));
    EXPECT_EQ(s.at(10, 10), BLACK); // null pen: no outline, fill from the corner
    EXPECT_EQ(s.at(38, 38), BLACK);
    EXPECT_EQ(s.at(39, 39), WHITE); // ... one pixel smaller
    EXPECT_EQ(GetCurrentObject(s.dc, OBJ_BRUSH), mine);
    EXPECT_EQ(GetCurrentObject(s.dc, OBJ_PEN), penBefore);
    // The metafile set red text and a transparent background mode. Black and opaque are the DC's
    // defaults, which the caller never changed.
    EXPECT_EQ(GetTextColor(s.dc), BLACK);
    EXPECT_EQ(GetBkMode(s.dc), OPAQUE);
    // The brush must leave the DC before it is deleted, since GDI objects are not to be deleted
    // while selected.
    SelectObject(s.dc, GetStockObject(WHITE_BRUSH));
    EXPECT_TRUE(DeleteObject(mine));
}

TEST(EmfPlayer, SaveDcAndRestoreDc) {
    EmfBuilder b = frame100();
    b.solidBrush(1, RED).solidBrush(2, GREEN).select(1).selectStock(NULL_PEN);
    // Everything changed between here and the restore has to come back: the green brush and the
    // moved window origin. The rectangle after the restore checks both at once, by its colour and
    // by its place.
    b.rec(emf::SAVEDC, {});
    // A window origin of -50 moves drawing to the right: logical x 0 lands at 0 - (-50) = 50.
    b.select(2).rec(emf::SETWINDOWORGEX, {-50, 0});
    b.rectangle(0, 50, 10, 60); // green, at x 50..60
    b.rec(emf::RESTOREDC, {-1});
    b.rectangle(10, 10, 40, 40); // red again, origin back
    // The metafile's one save has already been popped. Going deeper would reach states that belong
    // to the caller or the player, so the record must change nothing, and the next rectangle must
    // still be red and unshifted.
    b.rec(emf::RESTOREDC, {-5}); // deeper than the metafile's saves: ignored
    b.rectangle(10, 70, 20, 80);
    Emf emf(b.finish());
    Surface s(100, 100);
    const RECT target{0, 0, 100, 100};
    ASSERT_TRUE(PlayEnhMetaFile(s.dc, emf.h, &target));
    EXPECT_EQ(s.at(55, 55), GREEN);
    // This is where the green rectangle would land if the window origin had been ignored.
    EXPECT_EQ(s.at(5, 55), WHITE);
    EXPECT_EQ(s.at(25, 25), RED);
    EXPECT_EQ(s.at(15, 75), RED);
}

TEST(EmfPlayer, ClippingAndItsReset) {
    EmfBuilder b = frame100();
    b.solidBrush(1, RED).select(1).selectStock(NULL_PEN);
    b.rec(emf::INTERSECTCLIPRECT, {0, 0, 20, 100});
    b.rectangle(10, 10, 40, 40);
    // A region size of 0 with RGN_COPY removes the clip instead of setting an empty one. The
    // second rectangle would otherwise be cut at x = 20 or be lost altogether.
    b.rec(emf::EXTSELECTCLIPRGN, {0, emf::RGN_COPY});
    b.rectangle(10, 60, 40, 90);
    Emf emf(b.finish());
    Surface s(100, 100);
    const RECT target{0, 0, 100, 100};
    ASSERT_TRUE(PlayEnhMetaFile(s.dc, emf.h, &target));
    EXPECT_EQ(s.at(15, 25), RED);
    EXPECT_EQ(s.at(25, 25), WHITE);
    EXPECT_EQ(s.at(35, 75), RED);
    RECT box{};
    EXPECT_EQ(GetClipBox(s.dc, &box), SIMPLEREGION);
    EXPECT_EQ(box.right, 100); // the caller's DC is not left clipped
}

// A 2 x 2 24-bit bottom-up DIB: bottom row blue, green; top row red, white.
std::vector<uint8_t> dibHeaderAndBits() {
    std::vector<uint8_t> v;
    auto w32 = [&](uint32_t x) { EmfBuilder::appendWord(v, x); };
    w32(40);
    w32(2);
    w32(2);
    // Two 16-bit fields share this word: one plane in the low half and 24 bits per pixel in the
    // high half.
    w32(1 | (24 << 16));
    w32(0);
    // A row of two pixels takes 6 bytes and is padded to a multiple of 4, so 8. Two rows make 16.
    w32(16);
    w32(0);
    w32(0);
    w32(0);
    w32(0);
    // The bytes of a pixel run blue, green, red, so 255, 0, 0 is blue and 0, 0, 255 is red. The
    // two zeros that end each row are padding.
    const uint8_t rows[16] = {255, 0, 0, 0, 255, 0, 0, 0, /* top: */ 0, 0, 255, 255, 255, 255, 0, 0};
    v.insert(v.end(), rows, rows + 16);
    return v;
}

TEST(EmfPlayer, StretchDibitsAndBitBltDrawTheirBitmaps) {
    const std::vector<uint8_t> dib = dibHeaderAndBits();
    EmfBuilder b = frame100();
    { // STRETCHDIBITS into (0,0)-(40,40)
        // The vector holds the record without its 8 bytes of type and size, which the builder
        // adds. The offset constants count from the start of the record, hence the at - 8 in set.
        // The destination origin is left at zero.
        std::vector<uint8_t> p(72, 0);
        auto set = [&](uint32_t at, uint32_t v) {
            for (int i = 0; i < 4; ++i) p[at - 8 + i] = static_cast<uint8_t>(v >> (8 * i));
        };
        set(emf::sdib::CX_SRC, 2);
        set(emf::sdib::CY_SRC, 2);
        set(emf::sdib::BMI_OFFSET, emf::sdib::RECORD_SIZE);
        set(emf::sdib::BMI_SIZE, 40);
        set(emf::sdib::BITS_OFFSET, emf::sdib::RECORD_SIZE + 40);
        set(emf::sdib::BITS_SIZE, 16);
        set(emf::sdib::ROP, SRCCOPY);
        set(emf::sdib::CX, 40);
        set(emf::sdib::CY, 40);
        // The bitmap must follow the fixed part directly, because the offsets set above expect its
        // 40 byte header at RECORD_SIZE and the bits right behind it.
        p.insert(p.end(), dib.begin(), dib.end());
        b.raw(emf::STRETCHDIBITS, p);
    }
    { // BITBLT of the same bitmap, 1:1, at (60, 60)
        // The same layout rule as above with a longer fixed part: 92 bytes here plus 8 of type and
        // size. This record has no source size, so the bitmap is drawn pixel for pixel.
        std::vector<uint8_t> p(92, 0);
        auto set = [&](uint32_t at, uint32_t v) {
            for (int i = 0; i < 4; ++i) p[at - 8 + i] = static_cast<uint8_t>(v >> (8 * i));
        };
        set(emf::blt::X, 60);
        set(emf::blt::Y, 60);
        set(emf::blt::CX, 2);
        set(emf::blt::CY, 2);
        set(emf::blt::ROP, SRCCOPY);
        set(emf::blt::BMI_OFFSET, emf::blt::RECORD_SIZE);
        set(emf::blt::BMI_SIZE, 40);
        set(emf::blt::BITS_OFFSET, emf::blt::RECORD_SIZE + 40);
        set(emf::blt::BITS_SIZE, 16);
        p.insert(p.end(), dib.begin(), dib.end());
        b.raw(emf::BITBLT, p);
    }
    Emf emf(b.finish());
    Surface s(100, 100);
    const RECT target{0, 0, 100, 100};
    ASSERT_TRUE(PlayEnhMetaFile(s.dc, emf.h, &target));
    // Stretched 20 times, each source pixel fills a 20 x 20 quadrant. The bits are stored bottom
    // row first, so red and white must appear at the top, and a flipped image would show blue
    // here.
    EXPECT_EQ(s.at(10, 10), RED);
    EXPECT_EQ(s.at(30, 10), WHITE);
    EXPECT_EQ(s.at(10, 30), BLUE);
    EXPECT_EQ(s.at(30, 30), GREEN);
    EXPECT_EQ(s.at(45, 45), WHITE);
    EXPECT_EQ(s.at(60, 60), RED);
    EXPECT_EQ(s.at(61, 61), GREEN);
}

TEST(EmfPlayer, ExtTextOutWDrawsWithTheMetafilesFont) {
    EmfBuilder b = frame100();
    // A 4 byte object index followed by a LOGFONTW of 92 bytes. Fields left at zero ask for the
    // defaults.
    std::vector<uint8_t> font(4 + 92, 0);
    font[0] = 1; // object index
    // A negative height asks for a character height of 30 units, where a positive one would mean
    // the cell including internal leading.
    const int32_t height = -30;
    for (int i = 0; i < 4; ++i) font[4 + i] = static_cast<uint8_t>(height >> (8 * i));
    const char16_t face[] = u"Arial";
    // The face name starts 28 bytes into the LOGFONTW as UTF-16. Its letters are ASCII, so only
    // the low bytes are written, and the zero fill supplies the high bytes and the terminator.
    for (int i = 0; face[i]; ++i) font[4 + 28 + 2 * i] = static_cast<uint8_t>(face[i]);
    b.raw(emf::EXTCREATEFONTINDIRECTW, font).select(1).rec(emf::SETBKMODE, {TRANSPARENT});
    std::vector<uint8_t> t(68, 0);
    auto set = [&](uint32_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) t[at - 8 + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    set(emf::text::REFERENCE, 20);
    set(emf::text::REFERENCE + 4, 20);
    set(emf::text::CHARS, 2);
    set(emf::text::STRING_OFFSET, emf::text::RECORD_SIZE);
    // Two UTF-16 characters, low byte first. They begin exactly at RECORD_SIZE, where
    // STRING_OFFSET points.
    t.push_back('H');
    t.push_back(0);
    t.push_back('H');
    t.push_back(0);
    b.raw(emf::EXTTEXTOUTW, t);
    Emf emf(b.finish());
    Surface s(100, 100);
    const RECT target{0, 0, 100, 100};
    ASSERT_TRUE(PlayEnhMetaFile(s.dc, emf.h, &target));
    int inside = 0, outside = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) {
            const bool dark = s.at(x, y) != WHITE;
            // Pixels are counted rather than compared one by one, because the glyph shapes depend
            // on the font installed. The box starts at the reference point, is as high as the font
            // and leaves 50 pixels for the two letters.
            if (x >= 20 && x < 70 && y >= 20 && y < 50) inside += dark;
            else outside += dark;
        }
    EXPECT_GT(inside, 30);
    EXPECT_EQ(outside, 0);
}

// Printer pages are vector output: poppler renders the page back.
TEST(EmfPlayer, PlaysOntoAPrinterPage) {
    EmfBuilder b = frame100();
    b.selectStock(BLACK_BRUSH).selectStock(NULL_PEN).rectangle(10, 10, 40, 40);
    Emf emf(b.finish());
    const std::string pdf = tempPath("emf_player") + ".pdf";
    HDC dc = CreateDCA("WINSPOOL", VIRTUAL_PRINTER_NAME, nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    DOCINFOA di{};
    di.cbSize = sizeof di;
    di.lpszDocName = "metafile";
    di.lpszOutput = pdf.c_str();
    ASSERT_GT(StartDocA(dc, &di), 0);
    ASSERT_GT(StartPage(dc), 0);
    // 600 dpi: the frame covers one inch from (1, 1) inch; the square is
    // 0.1 .. 0.4 of it.
    const RECT target{600, 600, 1200, 1200};
    EXPECT_TRUE(PlayEnhMetaFile(dc, emf.h, &target));
    EXPECT_GT(EndPage(dc), 0);
    EXPECT_GT(EndDoc(dc), 0);
    DeleteDC(dc);
    const std::string base = pdf + ".render";
    // With -singlefile the output is named base.pgm without a page number, which is the name
    // opened below. The command has to be on the PATH, or the test fails here.
    ASSERT_EQ(std::system(("pdftoppm -gray -r 20 -singlefile " + pdf + " " + base).c_str()), 0);
    std::ifstream in(base + ".pgm", std::ios::binary);
    std::string magic;
    int w = 0, h = 0, maxv = 0;
    in >> magic >> w >> h >> maxv;
    // Exactly one whitespace byte separates the PGM header from the pixels. Left unread, it would
    // shift every sample by one.
    in.get();
    const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(magic, "P5");
    ASSERT_GE(data.size(), static_cast<size_t>(w) * h);
    // The cast matters where char is signed: a white pixel of 255 would otherwise read as -1 and
    // count as dark.
    auto grey = [&](int x, int y) { return static_cast<unsigned char>(data[static_cast<size_t>(y) * w + x]); };
    // The limits 64 and 192 leave room for the renderer's smoothing. The other samples lie just
    // outside the square, on its left, right and bottom.
    EXPECT_LT(grey(25, 25), 64); // 660..840 dots -> 22..28 at 20 dpi
    EXPECT_GT(grey(19, 25), 192);
    EXPECT_GT(grey(31, 25), 192);
    EXPECT_GT(grey(25, 31), 192);
    std::remove((base + ".pgm").c_str());
    std::remove(pdf.c_str());
}

TEST(EmfPlayer, HeaderChecksAndCopies) {
    const std::vector<uint8_t> good = sampleShapes();
    Emf emf(good);
    ASSERT_NE(emf.h, nullptr);
    // A null buffer only asks for the size. With a buffer the copy is all or nothing, so the 10
    // byte request further down returns 0 instead of a part.
    EXPECT_EQ(GetEnhMetaFileBits(emf.h, 0, nullptr), good.size());
    std::vector<uint8_t> back(good.size());
    EXPECT_EQ(GetEnhMetaFileBits(emf.h, static_cast<UINT>(back.size()), back.data()), good.size());
    EXPECT_EQ(back, good);
    EXPECT_EQ(GetEnhMetaFileBits(emf.h, 10, back.data()), 0u);
    ENHMETAHEADER h{};
    // The return value is the size of the header the metafile carries, 88 bytes here, and not the
    // size of the caller's structure.
    EXPECT_EQ(GetEnhMetaFileHeader(emf.h, sizeof h, &h), 88u);
    EXPECT_EQ(h.rclFrame.right, 1000);
    // The count is the size of the handle table in the header, not the number of objects created,
    // which is three for these shapes.
    EXPECT_EQ(h.nHandles, 8);

    // Files: a missing one fails; a written one loads the same bytes.
    EXPECT_EQ(GetEnhMetaFileA("/nonexistent/dir/picture.emf"), nullptr);
    EXPECT_EQ(GetEnhMetaFileA(nullptr), nullptr);
    const std::string path = tempPath("emf_player") + ".emf";
    FILE *f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(good.data(), 1, good.size(), f);
    std::fclose(f);
    HENHMETAFILE fromFile = GetEnhMetaFileA(path.c_str());
    ASSERT_NE(fromFile, nullptr);
    EXPECT_EQ(GetEnhMetaFileBits(fromFile, 0, nullptr), good.size());
    EXPECT_TRUE(DeleteEnhMetaFile(fromFile));
    // A second delete has to be recognised as a dead handle and reported as a failure.
    EXPECT_FALSE(DeleteEnhMetaFile(fromFile));
    EXPECT_FALSE(PlayEnhMetaFile(nullptr, emf.h, nullptr));
    std::remove(path.c_str());
}

// Damaged metafiles: refused at load, or played as far as they are sound.
// Each starts with a red rectangle at 10..40 that must be drawn when the
// metafile loads, then the damage, then (where playback can go on) a red
// rectangle at 60..90.
struct Damage {
    const char *name;
    // Appends the broken records between the two sound rectangles.
    std::function<void(EmfBuilder &)> add;
    bool loads;
    // False in two situations: a record size from which the next record cannot be found, so
    // playback ends there, and a path left open, where the closing rectangle joins the path
    // instead of being painted.
    bool goesOn; // the rectangle after the damage is drawn
};

// Both rectangles share one brush, pen and mapping, set once before the damage. A bad record that
// disturbs the DC's state therefore shows in the second rectangle, even if playback carries on.
std::vector<uint8_t> damaged(const Damage &d) {
    EmfBuilder b = frame100();
    b.solidBrush(1, RED).select(1).selectStock(NULL_PEN).rectangle(10, 10, 40, 40);
    d.add(b);
    b.rectangle(60, 60, 90, 90);
    return b.finish();
}

// Writes a little-endian word at a plain index into v, and at + 4 must not exceed its size.
// Callers that fill a record body subtract 8 from the record offsets, while those that spoil a
// whole metafile use its offsets directly.
void poke(std::vector<uint8_t> &v, size_t at, uint32_t w) {
    for (int i = 0; i < 4; ++i) v[at + i] = static_cast<uint8_t>(w >> (8 * i));
}

TEST(EmfPlayer, DamagedMetafiles) {
    const std::vector<Damage> cases = {
        {"record size 0", [](EmfBuilder &b) { b.rawSized(emf::RECTANGLE, 0, {}); }, true, false},
        {"record size odd",
         [](EmfBuilder &b) {
             b.rawSized(emf::RECTANGLE, 10, {0, 0});
         },
         true, false},
        {"record size below 8", [](EmfBuilder &b) { b.rawSized(emf::RECTANGLE, 4, {}); }, true, false},
        {"record past the end", [](EmfBuilder &b) { b.rawSized(emf::RECTANGLE, 0x7FFFFFF0u, {}); }, true,
         false},
        {"short rectangle",
         [](EmfBuilder &b) {
             b.rec(emf::RECTANGLE, {0, 0});
         },
         true, true},
        {"unknown record",
         [](EmfBuilder &b) {
             b.rec(0x7777, {1, 2, 3});
         },
         true, true},
        {"object index out of range",
         [](EmfBuilder &b) { b.solidBrush(5000, GREEN).select(5000).rec(emf::DELETEOBJECT, {5000}); }, true,
         true},
        {"object index 0", [](EmfBuilder &b) { b.solidBrush(0, GREEN).select(0); }, true, true},
        {"empty slot", [](EmfBuilder &b) { b.select(6).rec(emf::DELETEOBJECT, {6}); }, true, true},
        {"bad stock index", [](EmfBuilder &b) { b.selectStock(0x7FFFFFFF).selectStock(9); }, true, true},
        {"huge point count",
         [](EmfBuilder &b) {
             // The two words after the count hold two points. At 4 bytes a point the announced
             // count needs 0x1FFFFFFFC bytes, which 32-bit arithmetic would cut to 0xFFFFFFFC.
             b.rec(emf::POLYGON16, {0, 0, 0, 0, 0x7FFFFFFF, 5, 5});
         },
         true, true},
        {"huge polygon count",
         [](EmfBuilder &b) {
             // 0x40000000 counts of 4 bytes come to 0x100000000, which wraps to 0 in 32 bits and
             // would pass a careless size check.
             b.rec(emf::POLYPOLYGON16, {0, 0, 0, 0, 0x40000000, 3, 3, 0, 0});
         },
         true, true},
        {"poly counts disagree",
         [](EmfBuilder &b) {
             // The total says 3 points while the single polygon claims 0x7FFFFFFF, so checking the
             // total alone is not enough.
             b.rec(emf::POLYPOLYGON16, {0, 0, 0, 0, 1, 3, 0x7FFFFFFF, 0, 0});
         },
         true, true},
        {"bezier count not 3n+1",
         [](EmfBuilder &b) {
             b.poly16(emf::POLYBEZIER16, {0, 0, 5, 5, 9, 9});
         },
         true, true},
        {"text past the record",
         [](EmfBuilder &b) {
             // 1000 characters take 2000 bytes, and 0x7FFFFFF0 + 2000 = 0x800007C0 no longer fits
             // a signed 32-bit sum.
             b.rec(emf::EXTTEXTOUTW, {0, 0, 0, 0, 1, 0, 0, 5, 5, 1000, 0x7FFFFFF0, 0, 0, 0, 0, 0, 0});
         },
         true, true},
        {"bitmap bits missing",
         [](EmfBuilder &b) {
             // 1000 x 1000 at 24 bits announced, 16 bytes of bits given.
             std::vector<uint8_t> p(72, 0);
             poke(p, emf::sdib::BMI_OFFSET - 8, 80);
             poke(p, emf::sdib::BMI_SIZE - 8, 40);
             poke(p, emf::sdib::BITS_OFFSET - 8, 120);
             poke(p, emf::sdib::BITS_SIZE - 8, 16);
             poke(p, emf::sdib::CX_SRC - 8, 1000);
             poke(p, emf::sdib::CY_SRC - 8, 1000);
             // The destination 0..50 covers the sample at (25, 25), so the test also fails if a
             // bitmap without enough bits paints over the first rectangle.
             poke(p, emf::sdib::CX - 8, 50);
             poke(p, emf::sdib::CY - 8, 50);
             poke(p, emf::sdib::ROP - 8, SRCCOPY);
             std::vector<uint8_t> dib = dibHeaderAndBits();
             // The header now announces rows of 3000 bytes, 3,000,000 in all, against the 16 that
             // follow.
             poke(dib, 4, 1000);
             poke(dib, 8, 1000);
             p.insert(p.end(), dib.begin(), dib.end());
             b.raw(emf::STRETCHDIBITS, p);
         },
         true, true},
        {"bitmap source outside the bitmap",
         [](EmfBuilder &b) {
             std::vector<uint8_t> p(72, 0);
             poke(p, emf::sdib::BMI_OFFSET - 8, 80);
             poke(p, emf::sdib::BMI_SIZE - 8, 40);
             poke(p, emf::sdib::BITS_OFFSET - 8, 120);
             poke(p, emf::sdib::BITS_SIZE - 8, 16);
             poke(p, emf::sdib::CX_SRC - 8, 0x7FFFFFF0);
             // Read as signed, this height is negative, so both source extents lie far outside the
             // 2 x 2 bitmap in opposite directions.
             poke(p, emf::sdib::CY_SRC - 8, 0x80000010);
             poke(p, emf::sdib::CX - 8, 50);
             poke(p, emf::sdib::CY - 8, 50);
             poke(p, emf::sdib::ROP - 8, SRCCOPY);
             std::vector<uint8_t> dib = dibHeaderAndBits();
             p.insert(p.end(), dib.begin(), dib.end());
             b.raw(emf::STRETCHDIBITS, p);
         },
         true, true},
        {"bitmap offset past the record",
         [](EmfBuilder &b) {
             b.rec(emf::BITBLT, {0, 0, 0, 0, 0, 0, 50, 50,         SRCCOPY, 0,          0, 1,
                                 0, 0, 0, 0, 0, 0, 0,  0x7FFFFFF0, 40,      0x7FFFFFF0, 16});
         },
         true, true},
        {"user pen styles beyond the record",
         [](EmfBuilder &b) {
             // The last word is the number of dash lengths, and none follow it. The pen is then
             // selected to show that this does no harm whether or not it was created.
             b.rec(emf::EXTCREATEPEN, {2, 0, 0, 0, 0, PS_GEOMETRIC | PS_USERSTYLE, 3, 0, 0, 0, 0x7FFFFFFF});
             b.select(2);
         },
         true, true},
        {"restore without save", [](EmfBuilder &b) { b.rec(emf::RESTOREDC, {-1}).rec(emf::RESTOREDC, {3}); },
         true, true},
        {"end path without begin",
         [](EmfBuilder &b) {
             b.rec(emf::ENDPATH, {}).rec(emf::FILLPATH, {0, 0, 0, 0}).rec(emf::STROKEPATH, {0, 0, 0, 0});
         },
         true, true},
        {"path left open", [](EmfBuilder &b) { b.rec(emf::BEGINPATH, {}); }, true, false},
        {"zero window extent",
         [](EmfBuilder &b) {
             b.rec(emf::SETMAPMODE, {emf::MM_ANISOTROPIC}).rec(emf::SETWINDOWEXTEX, {0, 0});
             b.rec(emf::SETVIEWPORTEXTEX, {0x7FFFFFFF, 0x7FFFFFFF}).rectangle(-5, -5, 5, 5);
             // Back to MM_TEXT, so that the closing rectangle is mapped one to one again and lands
             // on its sample.
             b.rec(emf::SETMAPMODE, {emf::MM_TEXT});
         },
         true, true},
        {"huge coordinates",
         [](EmfBuilder &b) {
             // The width is 0xFFFFFFFE, too large for a signed 32-bit difference. The ellipse ends
             // at y = 5 and so stays clear of both samples.
             b.rec(emf::ELLIPSE, {-0x7FFFFFFF, -0x7FFFFFFF, 0x7FFFFFFF, 5});
         },
         true, true},
        {"clip data past the record",
         [](EmfBuilder &b) {
             b.rec(emf::EXTSELECTCLIPRGN, {0x7FFFFFF0, emf::RGN_COPY});
         },
         true, true},
    };
    for (const Damage &d : cases) {
        SCOPED_TRACE(d.name);
        const std::vector<uint8_t> bytes = damaged(d);
        Emf emf(bytes);
        ASSERT_EQ(emf.h != nullptr, d.loads);
        Surface s(100, 100);
        const RECT target{0, 0, 100, 100};
        // Playback reports success even where it stops early at a bad record. Only the pixels tell
        // how far it came.
        EXPECT_TRUE(PlayEnhMetaFile(s.dc, emf.h, &target));
        EXPECT_EQ(s.at(25, 25), RED);
        EXPECT_EQ(s.at(75, 75) == RED, d.goesOn);
        // EndPath fails when no path is open in the DC, so FALSE is the good result. This matters
        // most for the case that never ends its path.
        EXPECT_TRUE(EndPath(s.dc) == FALSE); // no path of the metafile's is left behind
    }
}

TEST(EmfPlayer, DamagedHeadersAreRefused) {
    const std::vector<uint8_t> good = sampleShapes();
    struct Case {
        const char *name;
        std::function<void(std::vector<uint8_t> &)> spoil;
    };
    const std::vector<Case> cases = {
        {"signature", [](std::vector<uint8_t> &v) { v[40] = 'X'; }},
        {"type", [](std::vector<uint8_t> &v) { poke(v, 0, 2); }},
        {"header size past the data", [](std::vector<uint8_t> &v) { poke(v, 4, 0x10000); }},
        {"header size too small", [](std::vector<uint8_t> &v) { poke(v, 4, 40); }},
        {"header size odd", [](std::vector<uint8_t> &v) { poke(v, 4, 90); }},
        {"too short", [](std::vector<uint8_t> &v) { v.resize(60); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case keeps the refusal down to one spoiled field.
        std::vector<uint8_t> v = good;
        c.spoil(v);
        EXPECT_EQ(SetEnhMetaFileBits(static_cast<UINT>(v.size()), v.data()), nullptr);
    }
    EXPECT_EQ(SetEnhMetaFileBits(0, nullptr), nullptr);
    // A byte count beyond the data plays what is there; the handle table
    // may be empty.
    std::vector<uint8_t> v = good;
    poke(v, emf::header::BYTES, 0x7FFFFFFF);
    // The handle count is a 16-bit field holding 8, so clearing its low byte makes it 0.
    v[emf::header::HANDLES] = 0;
    Emf emf(v);
    ASSERT_NE(emf.h, nullptr);
    Surface s(100, 100);
    const RECT target{0, 0, 100, 100};
    EXPECT_TRUE(PlayEnhMetaFile(s.dc, emf.h, &target));
    EXPECT_EQ(s.at(25, 25), WHITE); // the brush had no slot to live in
    EXPECT_EQ(s.at(10, 25), BLACK); // the outline in the DC's own pen
}

} // namespace
