// Fill brushes painted on a memory bitmap of a job: stock shades, solid,
// hatches, the 28 patterns tiled from the brush origin, and textures at the
// rendering resolution.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "core/byte_packing.h"
#include "core/fill_codes.h"
#include "core/job_context.h"
#include "core/job_table.h"
#include "core/packing_format.h"
#include "draw/brush_item.h"
#include "draw/brush_plain.h"
#include "draw/builtin_textures.h"
#include "draw/pattern_bitmaps.h"
#include "draw/texture_brush.h"
#include "draw/texture_colours.h"
#include "kbrapi101.h"
#include "platform/win.h"

namespace {

// A COLORREF keeps red in its lowest byte, the reverse of the blue, green, red order of the
// bitmap's bytes.
constexpr win::COLORREF RED = 0x0000FF;
constexpr win::COLORREF BLUE = 0xFF0000;
constexpr win::COLORREF GREEN = 0x00FF00; // what was there before the fill

// A 32-bit top-down memory surface beside a BMP page-image job.
class BrushTest : public ::testing::Test {
protected:
    void SetUp() override {
        printerDc = win::CreateDCA("WINSPOOL", win::VIRTUAL_PRINTER_NAME, nullptr, nullptr);
        ASSERT_NE(printerDc, nullptr);
        // The job is made without a file path; the tests paint on their own surface and use the
        // job for its settings and its brush cache.
        handle = kbCreate(KB_KIND_BMP, 0, reinterpret_cast<KBHDC>(printerDc), 0, 0, 0, nullptr);
        ASSERT_GT(handle, 0);
        job = liveJob(handle);
    }
    void TearDown() override {
        // The surface goes first, then the job, and last the printer DC the job was created on.
        release();
        kbClose(handle);
        win::DeleteDC(printerDc);
    }
    void surface(int w, int h) {
        // Frees an earlier surface, so a test may ask for a new size at any time.
        release();
        width = w;
        height = h;
        dc = win::CreateCompatibleDC(nullptr);
        win::BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = w;
        // A negative height puts the top row first in memory. With 32 bits a pixel the rows need
        // no padding, so y x width + x finds a pixel directly.
        info.bmiHeader.biHeight = -h;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        void *p = nullptr;
        bitmap = win::CreateDIBSection(dc, &info, win::DIB_RGB_COLORS, &p, nullptr, 0);
        ASSERT_NE(bitmap, nullptr);
        // This memory belongs to the bitmap and is gone once release deletes it.
        bits = static_cast<uint8_t *>(p);
        old = win::SelectObject(dc, bitmap);
    }
    void release() {
        // Makes a second call harmless: TearDown calls this whether or not a test made a surface.
        if (!dc) return;
        // The bitmap has to leave the DC before it can be deleted.
        win::SelectObject(dc, old);
        win::DeleteObject(bitmap);
        win::DeleteDC(dc);
        dc = nullptr;
    }
    // Green everywhere, then the brush over the whole surface.
    void paint(win::HBRUSH brush) {
        // Green is none of the brush colours in the fill tests, so a green pixel afterwards means
        // the brush left it alone.
        win::HBRUSH green = win::CreateSolidBrush(GREEN);
        const win::RECT all{0, 0, width, height};
        win::FillRect(dc, &all, green);
        win::DeleteObject(green);
        // Ends just this helper; the calling test goes on. The green brush is already freed by
        // then, and the brush under test remains the caller's to delete.
        ASSERT_NE(brush, nullptr);
        win::FillRect(dc, &all, brush);
    }
    win::COLORREF pixel(int x, int y) const {
        const uint8_t *p = bits + (static_cast<size_t>(y) * width + x) * 4;
        // Bytes are stored blue, green, red, so they are read in reverse.
        return win::RGB(p[2], p[1], p[0]);
    }

    win::HDC printerDc = nullptr;
    int32_t handle = 0;
    JobContext *job = nullptr;
    win::HDC dc = nullptr;
    win::HBITMAP bitmap = nullptr;
    win::HGDIOBJ old = nullptr;
    uint8_t *bits = nullptr;
    int width = 0, height = 0;
};

TEST_F(BrushTest, PlainCodesPaintTheirColours) {
    surface(16, 16);
    // Code 0 paints nothing and keeps the green, codes 2 to 4 are fixed greys whatever the colour
    // passed, and code 1 alone uses that colour.
    const std::pair<int32_t, win::COLORREF> cases[] = {{0, GREEN},    {1, RED},      {2, 0x404040},
                                                       {3, 0x808080}, {4, 0xC0C0C0}, {5, 0xFFFFFF}};
    for (const auto &[code, colour] : cases) {
        SCOPED_TRACE(code);
        win::HBRUSH brush = createFillBrush(handle, dc, code, RED);
        paint(brush);
        win::DeleteObject(brush);
        EXPECT_EQ(pixel(3, 5), colour);
        // Making a brush also changes the DC: its text colour becomes the fill colour, or white
        // for code 5.
        EXPECT_EQ(win::GetTextColor(dc), code == 5 ? 0xFFFFFFu : RED);
    }
    // Codes past the plain range get no brush here, though 201 does name a texture.
    EXPECT_EQ(createFillBrush(handle, dc, 40, RED), nullptr);
    EXPECT_EQ(createFillBrush(handle, dc, 201, RED), nullptr);
    EXPECT_EQ(createFillBrush(handle, dc, -1, RED), nullptr);
}

// Hatch lines in the brush colour; the gaps take the background colour when
// opaque and keep what was there when transparent. Each hatch repeats every
// 8 pixels and runs in its own direction.
TEST_F(BrushTest, HatchesRunTheirWayWithGapsByBackgroundMode) {
    surface(32, 32);
    struct Step {
        int dx, dy;
    };
    // Each step leads from a line pixel to the next one along the line: up and right for 6, down
    // and right for 7. The crossed hatches 10 and 11 have no step, since a pixel on one line need
    // not have a neighbour along the other.
    const std::pair<int32_t, std::vector<Step>> cases[] = {{6, {{1, -1}}}, {7, {{1, 1}}}, {8, {{1, 0}}},
                                                           {9, {{0, 1}}},  {10, {}},      {11, {}}};
    for (int mode : {win::OPAQUE, win::TRANSPARENT}) {
        for (const auto &[code, steps] : cases) {
            SCOPED_TRACE("code " + std::to_string(code) + " mode " + std::to_string(mode));
            win::SetBkMode(dc, mode);
            win::SetBkColor(dc, BLUE);
            win::HBRUSH brush = createFillBrush(handle, dc, code, RED);
            paint(brush);
            win::DeleteObject(brush);
            // Colours of the gaps depend on the mode set before painting, not on the brush.
            const win::COLORREF gap = mode == win::OPAQUE ? BLUE : GREEN;
            int lines = 0;
            // The window of 16 stays 8 pixels clear of each border, so a look 8 pixels ahead or
            // one step aside remains on the surface.
            for (int y = 8; y < 24; ++y)
                for (int x = 8; x < 24; ++x) {
                    const win::COLORREF c = pixel(x, y);
                    ASSERT_TRUE(c == RED || c == gap) << x << "," << y << " " << std::hex << c;
                    ASSERT_EQ(c, pixel(x + 8, y)) << x << "," << y;
                    ASSERT_EQ(c, pixel(x, y + 8)) << x << "," << y;
                    if (c != RED) continue;
                    ++lines;
                    for (const Step &s : steps) ASSERT_EQ(pixel(x + s.dx, y + s.dy), RED) << x << "," << y;
                }
            EXPECT_GT(lines, 0);
            // Both bounds are needed: a blank fill or a solid one would pass the repeat checks.
            EXPECT_LT(lines, 16 * 16);
        }
    }
}

// Every pattern: a 0 bit in the text colour, a 1 bit in the background,
// tiled from the brush origin.
TEST_F(BrushTest, PatternsTileFromTheBrushOrigin) {
    surface(24, 24);
    win::SetBkColor(dc, BLUE);
    // The second origin is no multiple of 8 in either direction, so a brush that ignored it would
    // show shifted rows and columns.
    for (const auto &[ox, oy] : {std::pair{0, 0}, std::pair{3, 5}}) {
        win::SetBrushOrgEx(dc, ox, oy, nullptr);
        for (int32_t code = 12; code <= 39; ++code) {
            SCOPED_TRACE("code " + std::to_string(code) + " origin " + std::to_string(ox));
            win::HBRUSH brush = createFillBrush(handle, dc, code, RED);
            paint(brush);
            win::DeleteObject(brush);
            for (int y = 0; y < 24; ++y)
                for (int x = 0; x < 24; ++x) {
                    // x - ox can fall to -3 and y - oy to -5, and % would keep the minus sign;
                    // adding 16, two whole tiles, keeps the index between 0 and 7. Pattern rows
                    // start at code 12.
                    const uint8_t row = PATTERN_ROWS[code - 12][(y - oy + 16) % 8];
                    // The leftmost pixel is the highest bit of the row.
                    const bool one = (row >> (7 - (x - ox + 16) % 8)) & 1;
                    ASSERT_EQ(pixel(x, y), one ? BLUE : RED) << x << "," << y;
                }
        }
    }
    // Two of them by eye: 37 is a one-pixel checkerboard, 32 stripes two
    // pixels of text colour and six of background.
    win::SetBrushOrgEx(dc, 0, 0, nullptr);
    win::HBRUSH brush = createFillBrush(handle, dc, 32, RED);
    paint(brush);
    win::DeleteObject(brush);
    for (int x = 0; x < 8; ++x) EXPECT_EQ(pixel(x, 3), x < 2 ? RED : BLUE) << x;
}

// Codes 0, 40 and 100 stay as they are. From 213 to 218 odd codes fold to 7 and even ones to 6,
// from 219 to 224 to 9 and 8; 236, 238, 243 and 244 fold to 10, and the other codes listed end at
// 11.
TEST(FillCodes, PdfFold) {
    const std::pair<int32_t, int32_t> cases[] = {
        {0, 0},   {40, 40},  {100, 100}, {101, 11}, {150, 11}, {213, 7},  {215, 7},  {217, 7},
        {214, 6}, {216, 6},  {218, 6},   {219, 9},  {221, 9},  {223, 9},  {220, 8},  {222, 8},
        {224, 8}, {236, 10}, {238, 10},  {243, 10}, {244, 10}, {201, 11}, {340, 11}, {1000, 11}};
    for (const auto &[code, fold] : cases) EXPECT_EQ(pdfFillCode(code), fold) << code;
}

// Every built-in texture is a BMP of its kind's size.
TEST(BuiltinTextures, EveryCodeUnpacksToItsPicture) {
    for (int32_t code = 190; code <= 360; ++code) {
        SCOPED_TRACE(code);
        const uint8_t *bytes = nullptr;
        int32_t packed = 0;
        const int32_t length = getTexture(code, &bytes, &packed);
        // The range takes in codes that are no texture; for these the length must be 0 and the
        // pointer stay null.
        if (!isTextureFill(code)) {
            EXPECT_EQ(length, 0);
            EXPECT_EQ(bytes, nullptr);
            continue;
        }
        // Codes up to 248 are two-colour pictures of 32 pixels with one bit each; above that they
        // are 80 pixels wide with 8 bits each.
        const bool two = code <= 248;
        ASSERT_EQ(length, two ? TEXTURE2_FILE_SIZE : TEXTURE256_FILE_SIZE);
        std::vector<uint8_t> file(static_cast<size_t>(length));
        // Packing does not change the length, so one number sizes the buffer and checks the
        // result.
        ASSERT_EQ(unpackBytesWithKey(packed, bytes, length, file.data(), DEFAULT_PACK_KEY), length);
        EXPECT_EQ(file[0], 'B');
        EXPECT_EQ(file[1], 'M');
        win::BITMAPINFOHEADER h;
        // The header follows the 14-byte file header, an offset that is no multiple of four, so it
        // is copied out rather than read through a cast pointer.
        std::memcpy(&h, file.data() + 14, sizeof h);
        EXPECT_EQ(h.biWidth, two ? 32 : 80);
        EXPECT_EQ(h.biBitCount, two ? 1 : 8);
    }
}

// Returns the texture as a whole BMP file and checks nothing itself.
std::vector<uint8_t> unpackedTexture(int32_t code) {
    const uint8_t *bytes = nullptr;
    int32_t packed = 0;
    const int32_t length = getTexture(code, &bytes, &packed);
    std::vector<uint8_t> file(static_cast<size_t>(length));
    unpackBytesWithKey(packed, bytes, length, file.data(), DEFAULT_PACK_KEY);
    return file;
}

// A two-colour texture at 96 dpi and zoom 100 tiles at 32 pixels in the two
// colours, pixel for pixel its picture.
TEST_F(BrushTest, TwoColourTextureTilesAt32AtScreenResolution) {
    // The side is size x dpi x zoom / 9600: 32 x 600 x 100 / 9600 = 200 and 80 x 300 x 50 / 9600 =
    // 125.
    EXPECT_EQ(textureSide(32, 96, 100), 32);
    EXPECT_EQ(textureSide(32, 600, 100), 200);
    EXPECT_EQ(textureSide(80, 300, 50), 125);
    surface(64, 64);
    const int32_t code = 206;
    win::HBRUSH brush = makeTextureBrush(handle, dc, code, RED, BLUE, 50, 50, 50, 32, 0, 0);
    paint(brush);
    win::DeleteObject(brush);
    const std::vector<uint8_t> file = unpackedTexture(code);
    // Pixels start after the 14-byte file header, the 40-byte info header and two colour entries
    // of 4 bytes.
    const uint8_t *rows = file.data() + 14 + 40 + 8;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            // A row of 32 one-bit pixels fills exactly 4 bytes, and row 0 of the picture is the
            // last in the file, hence 31 - y.
            const uint8_t byte = rows[(31 - y % 32) * 4 + (x % 32) / 8]; // bottom-up
            const bool one = (byte >> (7 - x % 8)) & 1;
            ASSERT_EQ(pixel(x, y), one ? BLUE : RED) << x << "," << y;
        }
}

// At 600 dpi the same texture is stretched to 200 pixels: the tile repeats
// every 200 pixels and each source pixel covers about 6 x 6 of them.
TEST_F(BrushTest, TextureScalesToTheRenderingResolution) {
    surface(400, 220);
    const int32_t code = 206;
    // createTextureBrush has no resolution argument and takes it from the job, so both fields must
    // be set before the call.
    job->zoom = 100;
    job->outputDpi = 600;
    win::HBRUSH brush = createTextureBrush(handle, code, RED, BLUE);
    paint(brush);
    win::DeleteObject(brush);
    const std::vector<uint8_t> file = unpackedTexture(code);
    const uint8_t *rows = file.data() + 14 + 40 + 8;
    // Reads one pixel of the unscaled picture, with sx and sy from 0 to 31.
    auto source = [&](int sx, int sy) {
        return ((rows[(31 - sy) * 4 + sx / 8] >> (7 - sx % 8)) & 1) ? BLUE : RED;
    };
    int checked = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x) {
            ASSERT_EQ(pixel(x, y), pixel(x + 200, y)) << x << "," << y;
            // Maps a painted pixel back to its source: x = 199 gives 199 x 32 / 200 = 31, the last
            // column.
            const int sx = x * 32 / 200, sy = y * 32 / 200;
            // Inside a block whose neighbours agree the colour is the source's.
            bool uniform = true;
            // Where two colours meet, the stretch may place the border a pixel away from this
            // mapping, so pixels with a differing neighbour are skipped. The + 32 wraps the look
            // round the tile's edge.
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    uniform = uniform && source((sx + dx + 32) % 32, (sy + dy + 32) % 32) == source(sx, sy);
            if (!uniform) continue;
            ++checked;
            ASSERT_EQ(pixel(x, y), source(sx, sy)) << x << "," << y;
        }
    // A texture without even areas would skip nearly all of its pixels and prove nothing.
    EXPECT_GT(checked, 1000);
}

// A 256-colour texture at its own size shows its colour table unchanged
// when all shifts are 50.
TEST_F(BrushTest, ColourTextureAtItsSizeShowsItsPicture) {
    surface(80, 80);
    const int32_t code = 317;
    // Null effects must act like shifts of 50, or the colours would differ from the file's table.
    // The box is given by its last pixel, 79, not by its width.
    win::HBRUSH brush = selectItemBrush(handle, dc, nullptr, code, RED, BLUE, 0, 0, 79, 79, 0, 96, 100);
    paint(brush);
    win::DeleteObject(brush);
    const std::vector<uint8_t> file = unpackedTexture(code);
    // 54 is both headers together; the table holds 256 entries of 4 bytes, so the pixels begin
    // 1024 bytes later.
    const uint8_t *table = file.data() + 54;
    const uint8_t *rows = table + 1024;
    std::set<win::COLORREF> seen;
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 80; ++x) {
            const uint8_t *e = table + 4 * rows[(79 - y) * 80 + x];
            ASSERT_EQ(pixel(x, y), win::RGB(e[2], e[1], e[0])) << x << "," << y;
            seen.insert(pixel(x, y));
        }
    // A picture of one or two colours would not show that the whole table is in use.
    EXPECT_GT(seen.size(), 3u);
}

TEST(TextureColours, HlsConversions) {
    int h, l, s;
    rgbToHls(128, 128, 128, &h, &l, &s);
    // A grey has no hue of its own and reports 170, with saturation 0.
    EXPECT_EQ((std::vector<int>{h, l, s}), (std::vector<int>{170, 128, 0}));
    rgbToHls(255, 0, 0, &h, &l, &s);
    EXPECT_EQ((std::vector<int>{h, l, s}), (std::vector<int>{0, 128, 255}));
    int r, g, b;
    hlsToRgb(0, 128, 255, &r, &g, &b);
    // The way back is not exact: pure red returns as 255, 1, 1. The tests that follow allow a
    // difference of 2 for this reason.
    EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{255, 1, 1}));
}

TEST(TextureColours, AdjustColorTable) {
    std::vector<win::RGBQUAD> table(256);
    for (int i = 0; i < 256; ++i)
        table[static_cast<size_t>(i)] = {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i),
                                         static_cast<uint8_t>((i * 7) % 256), 0};
    const std::vector<win::RGBQUAD> original = table;
    auto same = [](const std::vector<win::RGBQUAD> &a, const std::vector<win::RGBQUAD> &b) {
        return std::memcmp(a.data(), b.data(), a.size() * sizeof a[0]) == 0;
    };
    adjustColorTable(table.data(), 301, RED, BLUE, 50, 50, 50);
    EXPECT_TRUE(same(table, original));
    // Hue +127 (shift 100): a hue of 200 becomes 72.
    int r, g, b;
    hlsToRgb(200, 120, 200, &r, &g, &b);
    // A colour of medium lightness and strong saturation keeps its hue well defined through both
    // conversions.
    table[0] = {static_cast<uint8_t>(b), static_cast<uint8_t>(g), static_cast<uint8_t>(r), 0};
    int h0, l0, s0;
    // The starting values are read back from the rounded colour, so its rounding does not count
    // against the shift.
    rgbToHls(r, g, b, &h0, &l0, &s0);
    adjustColorTable(table.data(), 301, RED, BLUE, 100, 50, 50);
    int h, l, s;
    rgbToHls(table[0].rgbRed, table[0].rgbGreen, table[0].rgbBlue, &h, &l, &s);
    // The hue wraps at 255: 200 + 127 = 327 comes out as 72.
    EXPECT_NEAR(h, (h0 + 127) % 255, 2);
    EXPECT_NEAR(l, l0, 2);
    // Lightness 0: everything black.
    adjustColorTable(table.data(), 320, RED, BLUE, 50, 0, 50);
    adjustColorTable(table.data(), 320, RED, BLUE, 50, 0, 50);
    for (const win::RGBQUAD &e : table) EXPECT_EQ(e.rgbRed + e.rgbGreen + e.rgbBlue, 0);
    // Two-colour codes take the two colours into entries 0 and 1 only.
    table = original;
    adjustColorTable(table.data(), 201, RED, BLUE, 0, 0, 0);
    // The shifts of 0 passed here would have blackened a colour texture, yet the two colours
    // arrive unchanged.
    EXPECT_EQ(table[0].rgbRed, 255);
    EXPECT_EQ(table[0].rgbBlue, 0);
    EXPECT_EQ(table[1].rgbBlue, 255);
    EXPECT_EQ(table[1].rgbRed, 0);
    EXPECT_EQ(std::memcmp(&table[2], &original[2], 254 * sizeof table[0]), 0);
}

// The cache spares remaking a plain brush while the code, both colours
// and the effects fields stay; printers never use it.
TEST_F(BrushTest, ItemBrushCache) {
    surface(8, 8);
    uint8_t effects[56] = {};
    effects[5] = effects[6] = effects[7] = 50;
    auto select = [&](int32_t code, win::COLORREF c, int flag) {
        // Null has two meanings here: the brush from the last call still holds, or the code names
        // no fill. A caller has to keep its earlier brush in the first case.
        return selectItemBrush(handle, dc, effects, code, c, BLUE, 0, 0, 7, 7, flag, 96, 100);
    };
    win::HBRUSH first = select(37, RED, 1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(select(37, RED, 1), nullptr);   // cache hit
    win::HBRUSH other = select(37, GREEN, 1); // another colour
    EXPECT_NE(other, nullptr);
    win::HBRUSH again = select(37, GREEN, 0); // no cache asked
    EXPECT_NE(again, nullptr);
    // The effects bytes belong to the key, so a change in one of them must bring a new brush
    // although code and colours are the same.
    effects[16] = 9; // gradient colour 1 changes
    win::HBRUSH keyed = select(37, GREEN, 1);
    EXPECT_NE(keyed, nullptr);
    clearItemBrushCache(handle);
    // Same key as the call before, so a new brush shows that the cache was emptied.
    win::HBRUSH cleared = select(37, GREEN, 1);
    EXPECT_NE(cleared, nullptr);
    win::HBRUSH gradient = select(150, RED, 1); // gradients are made anew (150: black)
    EXPECT_NE(gradient, nullptr);
    win::DeleteObject(gradient);
    EXPECT_EQ(select(260, RED, 1), nullptr);    // names no fill
    win::HBRUSH texture1 = select(210, RED, 1); // textures are made anew
    win::HBRUSH texture2 = select(210, RED, 1);
    EXPECT_NE(texture1, nullptr);
    EXPECT_NE(texture2, nullptr);
    // Each brush returned belongs to the caller, cached or not; the cache spares work but frees
    // nothing handed out here.
    for (win::HBRUSH b : {first, other, again, keyed, cleared, texture1, texture2}) win::DeleteObject(b);

    job->deviceKind = DEVICE_PRINTER; // the cache counts as off
    win::HBRUSH p1 = select(12, RED, 1);
    win::HBRUSH p2 = select(12, RED, 1);
    // Put back before the checks, so that the job is closed as the kind it was created as.
    job->deviceKind = DEVICE_BMP;
    EXPECT_NE(p1, nullptr);
    EXPECT_NE(p2, nullptr);
    win::DeleteObject(p1);
    win::DeleteObject(p2);
}

// Monochrome output fills black on white whatever the colours given.
TEST_F(BrushTest, MonochromeItemBrushIsBlackOnWhite) {
    surface(8, 8);
    ASSERT_EQ(kbSetLong(handle, KB_LONG_COLOR_OUTPUT, 0), 0);
    win::HBRUSH brush = selectItemBrush(handle, dc, nullptr, 37, RED, GREEN, 0, 0, 7, 7, 0, 96, 100);
    paint(brush);
    win::DeleteObject(brush);
    // Code 37 alternates pixel by pixel, so two neighbours show both colours: the red and the
    // green passed in have given way to black and white.
    EXPECT_EQ(pixel(0, 0), 0x000000u);
    EXPECT_EQ(pixel(1, 0), 0xFFFFFFu);
}

} // namespace
