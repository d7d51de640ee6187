// External characters: the file reader (pictures, duplicates, every hostile
// header as "no glyph", never a read past the file, never a write past the
// buffer), rendering, turning and stretching pictures, and texts with user-defined
// characters printing their pictures at the character cells on PNG and PDF
// pages, upright, turned and in vertical faces.
#include <cstring>
#include <fstream>

#include "draw/device_layer.h"
#include "draw/external_glyph_format.h"
#include "draw/external_glyphs.h"
#include "free_drawing_fixture.h"
#include "platform/little_endian.h"
#include "support/cp932_text.h"
#include "support/external_glyph_file.h"
#include "text/external_char.h"

namespace {

using namespace freedraw;
using kbtest::Glyph;

constexpr int SIZE = 24;
// The glyphs: a square with a 2-pixel margin, the top half of the cell, a
// blank cell, and a cross on the last code of the user area.
const Glyph SQUARE{0xF040, [](int x, int y) { return x >= 2 && x < 22 && y >= 2 && y < 22; }};
const Glyph TOP_HALF{0xF041, [](int, int y) { return y < 12; }};
const Glyph BLANK{0xF140, [](int, int) { return false; }};
const Glyph CROSS{0xF9FC, [](int x, int y) { return x == y || x == SIZE - 1 - y; }};
const Glyph SECOND_SQUARE{0xF040, [](int, int) { return true; }}; // listed twice: never used

std::vector<uint8_t> glyphFile() {
    return kbtest::externalGlyphFile(SIZE, {SQUARE, TOP_HALF, BLANK, CROSS, SECOND_SQUARE});
}

// Reads from bytes held in memory, noting whether any read reached past them.
struct MemoryFile {
    std::vector<uint8_t> bytes;
    bool pastTheEnd = false;
    GlyphFileRead reader() {
        return [this](int64_t offset, int64_t count, uint8_t *buffer) {
            if (offset < 0 || count < 0 || offset + count > static_cast<int64_t>(bytes.size())) {
                pastTheEnd = true;
                return false;
            }
            std::memcpy(buffer, bytes.data() + offset, static_cast<size_t>(count));
            return true;
        };
    }
    int64_t length() const { return static_cast<int64_t>(bytes.size()); }
};

// Pixel (x, y from the top) of a bottom-up 24-bit picture file as 0x00BBGGRR.
uint32_t pictureAt(const std::vector<uint8_t> &picture, int x, int y) {
    const int32_t w = readI32(picture.data(), 18), h = readI32(picture.data(), 22);
    const size_t stride = (static_cast<size_t>(w) * 3 + 3) / 4 * 4;
    const uint8_t *p = picture.data() + 54 + static_cast<size_t>(h - 1 - y) * stride +
                       static_cast<size_t>(x) * 3;
    return (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
}

TEST(ExternalGlyphFile, CodesAndPictures) {
    MemoryFile f{glyphFile()};
    // n = 5, s = 24: rows of 4 bytes, glyph 1 starts at 6 + 10 + 96.
    EXPECT_EQ(externalGlyphRowBytes(24), 4);
    EXPECT_EQ(externalGlyphRowBytes(33), 8);
    EXPECT_EQ(externalGlyphOffset(3, 24, 1), 108);
    ExternalGlyph g;
    ASSERT_TRUE(findExternalGlyph(f.reader(), f.length(), 0xF041, &g));
    EXPECT_EQ(g.index, 1);
    EXPECT_EQ(g.size, 24);
    // A 24 x 24 picture has rows of 72 bytes, an image size of 1768 and
    // 1822 bytes with its headers.
    EXPECT_EQ(g.pictureBytes, 1822);
    ASSERT_TRUE(findExternalGlyph(f.reader(), f.length(), 0xF040, &g));
    EXPECT_EQ(g.index, 0); // the first of a code listed twice
    EXPECT_FALSE(findExternalGlyph(f.reader(), f.length(), 0xF042, &g));

    std::vector<uint8_t> picture(static_cast<size_t>(g.pictureBytes) + 16, 0xEE);
    ASSERT_TRUE(buildExternalGlyphPicture(f.reader(), f.length(), g, 0x0000FF, picture.data(), g.pictureBytes));
    EXPECT_EQ(picture[0], 'B');
    EXPECT_EQ(picture[1], 'M');
    EXPECT_EQ(readI32(picture.data(), 2), 1768 + 54);
    EXPECT_EQ(readI32(picture.data(), 10), 54);
    EXPECT_EQ(readI32(picture.data(), 14), 40);
    EXPECT_EQ(readI32(picture.data(), 22), 24); // bottom row first
    EXPECT_EQ(readI16(picture.data(), 28), 24);
    EXPECT_EQ(readI32(picture.data(), 34), 1768);
    EXPECT_EQ(pictureAt(picture, 0, 0), 0xFFFFFFu); // margin: white
    EXPECT_EQ(pictureAt(picture, 2, 2), 0x0000FFu); // ink in the colour
    EXPECT_EQ(pictureAt(picture, 21, 21), 0x0000FFu);
    EXPECT_EQ(pictureAt(picture, 22, 5), 0xFFFFFFu);
    for (size_t i = 1822 - 40; i < 1822; ++i) EXPECT_EQ(picture[i], 0) << i;         // the 40 trailing bytes
    for (size_t i = 1822; i < picture.size(); ++i) EXPECT_EQ(picture[i], 0xEE) << i; // nothing beyond
    // One byte too few: nothing written at all.
    std::vector<uint8_t> small(1821, 0xEE);
    EXPECT_FALSE(buildExternalGlyphPicture(f.reader(), f.length(), g, 0, small.data(), 1821));
    EXPECT_EQ(small, std::vector<uint8_t>(1821, 0xEE));

    ASSERT_TRUE(findExternalGlyph(f.reader(), f.length(), 0xF140, &g));
    ASSERT_TRUE(buildExternalGlyphPicture(f.reader(), f.length(), g, 0, picture.data(), g.pictureBytes));
    for (int y = 0; y < SIZE; ++y)
        for (int x = 0; x < SIZE; ++x) EXPECT_EQ(pictureAt(picture, x, y), 0xFFFFFFu); // all set bits: white
    EXPECT_FALSE(f.pastTheEnd);
}

TEST(ExternalGlyphFile, HostileFilesListNoGlyph) {
    const std::vector<uint8_t> good = glyphFile();
    auto with16 = [&](size_t at, int v) {
        std::vector<uint8_t> b = good;
        kbtest::putU16(b, at, static_cast<uint16_t>(v));
        return b;
    };
    auto cut = [&](size_t n) {
        return std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(n));
    };
    std::vector<uint8_t> bigSize(6, 0);
    kbtest::putU16(bigSize, EXTERNAL_GLYPH_COUNT_AT, 1);
    kbtest::putU16(bigSize, EXTERNAL_GLYPH_SIZE_AT, EXTERNAL_GLYPH_MAX_SIZE + 1);
    const struct {
        const char *what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"five bytes", cut(5)},
        {"count 0", with16(EXTERNAL_GLYPH_COUNT_AT, 0)},
        {"count -1", with16(EXTERNAL_GLYPH_COUNT_AT, -1)},
        {"count -32768", with16(EXTERNAL_GLYPH_COUNT_AT, -32768)},
        {"count above the file", with16(EXTERNAL_GLYPH_COUNT_AT, 6)},
        {"count above the limit", with16(EXTERNAL_GLYPH_COUNT_AT, EXTERNAL_GLYPH_MAX_COUNT + 1)},
        {"size 0", with16(EXTERNAL_GLYPH_SIZE_AT, 0)},
        {"size -24", with16(EXTERNAL_GLYPH_SIZE_AT, -24)},
        {"size above the file", with16(EXTERNAL_GLYPH_SIZE_AT, 25)},
        {"size above the limit", bigSize},
        {"codes cut", cut(10)},
        {"last glyph cut", cut(good.size() - 1)},
        {"glyphs missing", cut(6 + 2 * 5)},
    };
    for (const auto &c : cases) {
        MemoryFile f{c.bytes};
        ExternalGlyph g;
        for (uint16_t code : {0xF040, 0xF041, 0xF9FC, 0x0000})
            EXPECT_FALSE(findExternalGlyph(f.reader(), f.length(), code, &g)) << c.what << " " << code;
        EXPECT_FALSE(f.pastTheEnd) << c.what;
    }
    // A glyph found in one file is not built from another that lacks its rows.
    MemoryFile full{good};
    ExternalGlyph g;
    ASSERT_TRUE(findExternalGlyph(full.reader(), full.length(), 0xF9FC, &g));
    MemoryFile shorter{cut(good.size() - 100)};
    std::vector<uint8_t> picture(static_cast<size_t>(g.pictureBytes));
    EXPECT_FALSE(
        buildExternalGlyphPicture(shorter.reader(), shorter.length(), g, 0, picture.data(), g.pictureBytes));
    EXPECT_FALSE(shorter.pastTheEnd);
}

class ExternalGlyphJob : public FreeDrawingTest {
protected:
    ExternalGlyphJob() : FreeDrawingTest("kbeudc") {}
    void SetUp() override {
        FreeDrawingTest::SetUp();
        glyphs = path("glyphs.bin");
        const std::vector<uint8_t> bytes = glyphFile();
        std::ofstream(glyphs, std::ios::binary)
            .write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    std::string glyphs;
};

TEST_F(ExternalGlyphJob, TheJobsFileThroughStringSetting31) {
    const int32_t h = open(KB_KIND_PNG);
    int32_t size = 0;
    EXPECT_EQ(hasExternalGlyph(h, 0xF040, &size), 0); // no file named yet
    EXPECT_EQ(isStoredExternalChar(h, "\xF0\x40", nullptr), 0);
    ASSERT_EQ(kbSetString(h, KB_STRING_EXTERNAL_CHAR_FILE, path("none.bin").c_str()), 0);
    EXPECT_EQ(hasExternalGlyph(h, 0xF040, &size), 0); // no such file
    ASSERT_EQ(kbSetString(h, KB_STRING_EXTERNAL_CHAR_FILE, glyphs.c_str()), 0);
    ASSERT_EQ(hasExternalGlyph(h, 0xF040, &size), 1);
    EXPECT_EQ(size, 1822);
    EXPECT_EQ(hasExternalGlyph(h, 0xF0FC, &size), 0);
    EXPECT_EQ(isStoredExternalChar(h, "\xF0\x40", nullptr), 1);
    EXPECT_EQ(isStoredExternalChar(h, nullptr, u"\uE000"), 1);
    EXPECT_EQ(isStoredExternalChar(h, nullptr, u"\uE757"), 1); // F9FC, the last user-area code
    EXPECT_EQ(isStoredExternalChar(h, nullptr, u"\uE002"), 0);
    EXPECT_EQ(isStoredExternalChar(h, "A", nullptr), 0);
    std::vector<uint8_t> picture(1822 + 8, 0xEE);
    EXPECT_EQ(loadExternalGlyph(h, 0xF041, picture.data(), 1822, 0x00FF00), 1);
    EXPECT_EQ(pictureAt(picture, 5, 3), 0x00FF00u);
    EXPECT_EQ(pictureAt(picture, 5, 20), 0xFFFFFFu);
    EXPECT_EQ(picture[1822], 0xEE);
    EXPECT_EQ(loadExternalGlyph(h, 0xF041, picture.data(), 1000, 0), 0); // the size given is too small
    EXPECT_EQ(loadExternalGlyph(h, 0xF041, nullptr, 1822, 0), 0);
    EXPECT_EQ(loadExternalGlyph(h, 0x8140, picture.data(), 1822, 0), 0);
    EXPECT_EQ(loadExternalGlyph(987654, 0xF040, picture.data(), 1822, 0), 0);
}

TEST_F(ExternalGlyphJob, RenderingAndTurningPictures) {
    const int32_t size = dibSize24(100, 100);
    std::vector<uint8_t> pixels(static_cast<size_t>(size));
    uint8_t fileHeader[14];
    win::BITMAPINFOHEADER header{};
    // A space has no ink; a private-use character the system has no glyph
    // for looks like the undefined character; a kanji renders.
    EXPECT_EQ(renderGlyphBmp(screenDc, u' ', 100, 100, size, fileHeader, &header, pixels.data()), -11);
    EXPECT_EQ(renderGlyphBmp(screenDc, u'\uE000', 100, 100, size, fileHeader, &header, pixels.data()), -30);
    EXPECT_EQ(renderGlyphBmp(screenDc, u'\u6F22', 100, 100, size, fileHeader, &header, pixels.data()), 0);
    EXPECT_EQ(header.biHeight, -100);
    EXPECT_EQ(readI32(fileHeader, 2), size + 54);
    EXPECT_EQ(renderGlyphBmp(screenDc, u'A', 100, 100, size - 1, fileHeader, &header, pixels.data()), -2);

    // The top-half glyph turned into a 60 x 60 square: angle 0 keeps the ink
    // above the middle, 90 turns it to the left, 180 below, 270 right.
    const int32_t h = open(KB_KIND_PNG);
    ASSERT_EQ(kbSetString(h, KB_STRING_EXTERNAL_CHAR_FILE, glyphs.c_str()), 0);
    std::vector<uint8_t> source(1822 + 2);
    ASSERT_EQ(loadExternalGlyph(h, 0xF041, source.data() + 2, 1822, 0), 1); // info header 4-byte aligned
    const auto *info = reinterpret_cast<const win::BITMAPINFO *>(source.data() + 2 + 14);
    const int32_t outSize = dibSize24(60, 60);
    std::vector<uint8_t> out(static_cast<size_t>(outSize));
    const struct {
        int angle;
        int x, y;   // a point that must be ink
        int wx, wy; // one that must stay white
    } turns[] = {{0, 30, 20, 30, 40}, {90, 20, 30, 40, 30}, {180, 30, 40, 30, 20}, {270, 40, 30, 20, 30}};
    for (const auto &t : turns) {
        ASSERT_EQ(rotateGlyphBmp(h, liveJob(h)->outputDc, t.angle, 0x0000FF, 40, 40, info,
                                 source.data() + 2 + 54, 60, 60, outSize, fileHeader, &header, out.data()),
                  0)
            << t.angle;
        auto at = [&](int x, int y) {
            const uint8_t *p = out.data() + static_cast<size_t>(y) * 180 + static_cast<size_t>(x) * 3;
            return (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
        };
        EXPECT_EQ(at(t.x, t.y), 0x0000FFu) << t.angle;
        EXPECT_EQ(at(t.wx, t.wy), 0xFFFFFFu) << t.angle;
        EXPECT_EQ(at(2, 2), 0xFFFFFFu) << t.angle; // the square's corners stay white
    }
}

TEST_F(ExternalGlyphJob, StretchingPicturesToTheSizeTheyAreDrawnAt) {
    const int32_t h = open(KB_KIND_PNG);
    ASSERT_EQ(kbSetString(h, KB_STRING_EXTERNAL_CHAR_FILE, glyphs.c_str()), 0);
    std::vector<uint8_t> source(1822 + 2);
    ASSERT_EQ(loadExternalGlyph(h, 0xF041, source.data() + 2, 1822, 0x0000FF), 1); // the top half, red
    const auto *info = reinterpret_cast<const win::BITMAPINFO *>(source.data() + 2 + 14);
    const uint8_t *pixels = source.data() + 2 + 54;
    uint8_t fileHeader[14];
    win::BITMAPINFOHEADER header{};
    // Enlarged, shrunk and stretched unevenly: the top half stays the top
    // half, in the picture's colour on white, top row first.
    const struct {
        int32_t w, h;
    } sizes[] = {{48, 48}, {12, 12}, {60, 30}, {1, 1}};
    for (const auto &size : sizes) {
        const int32_t bytes = dibSize24(size.w, size.h);
        std::vector<uint8_t> out(static_cast<size_t>(bytes));
        ASSERT_EQ(stretchGlyphBmp(liveJob(h)->outputDc, info, pixels, size.w, size.h, bytes, fileHeader, &header,
                                  out.data()),
                  0)
            << size.w << "x" << size.h;
        EXPECT_EQ(header.biWidth, size.w);
        EXPECT_EQ(header.biHeight, -size.h);
        EXPECT_EQ(readI32(fileHeader, 2), bytes + 54);
        const size_t stride = (static_cast<size_t>(size.w) * 3 + 3) / 4 * 4;
        auto at = [&](int x, int y) {
            const uint8_t *p = out.data() + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * 3;
            return (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
        };
        EXPECT_EQ(at(size.w / 2, 0), 0x0000FFu) << size.w << "x" << size.h;
        if (size.h > 1) {
            EXPECT_EQ(at(size.w / 2, size.h - 1), 0xFFFFFFu) << size.w << "x" << size.h;
        }
    }
    // Sizes that do not fit the buffer, and no picture.
    std::vector<uint8_t> out(static_cast<size_t>(dibSize24(8, 8)));
    EXPECT_EQ(stretchGlyphBmp(liveJob(h)->outputDc, info, pixels, 8, 8, dibSize24(8, 8) - 1, fileHeader, &header,
                              out.data()),
              -4);
    EXPECT_EQ(stretchGlyphBmp(liveJob(h)->outputDc, info, pixels, 0, 8, dibSize24(0, 8), fileHeader, &header,
                              out.data()),
              -4);
    EXPECT_EQ(stretchGlyphBmp(liveJob(h)->outputDc, nullptr, pixels, 8, 8, dibSize24(8, 8), fileHeader, &header,
                              out.data()),
              -4);
}

// One external character drawn as free text at a place of its own.
class ExternalCharText : public ExternalGlyphJob, public ::testing::WithParamInterface<int32_t> {
protected:
    // The font (angle, face) and one character in its own 30 mm box at
    // (x, y); returns the ink box there.
    int32_t job() {
        const int32_t h = open(GetParam());
        EXPECT_EQ(kbSetString(h, KB_STRING_EXTERNAL_CHAR_FILE, glyphs.c_str()), 0);
        EXPECT_EQ(kbSetLong(h, KB_LONG_TEXT_COLOUR, 0x0000FF), 0);
        return h;
    }
    void text(int32_t h, int32_t x, int32_t y, const std::string &face, int32_t angle, const char *chars,
              int32_t direction = 0) {
        ASSERT_EQ(kbSetFont(h, face.c_str(), 240, 0, 0, KB_FONT_NATURAL_WIDTH, angle), 0);
        ASSERT_EQ(kbDrawText(h, x, y, x + 3000, y + 3000, 0, 0, KB_ALIGN_START, direction,
                             KB_LINES_FROM_NEAR_EDGE, KB_KINSOKU_OFF, KB_WORD_WRAP_OFF, chars),
                  0);
    }
    Box inkAt(const Raster &r, int32_t h, int32_t x, int32_t y) const {
        const int dpi = dpiOf(h);
        return inkIn(r, {static_cast<int>(px(x, dpi)), static_cast<int>(px(y, dpi)),
                         static_cast<int>(px(x + 3000, dpi)), static_cast<int>(px(y + 3000, dpi))});
    }
};

const std::string MINCHO = cp932Of(u"ＭＳ 明朝");
const std::string VERTICAL_MINCHO = "@" + cp932Of(u"ＭＳ 明朝");

TEST_P(ExternalCharText, PicturesAtTheCellsTurnedWithTheText) {
    const int32_t h = job();
    // Row 0: the square, the top half and a kanji at angles 0, 90, 180, 270;
    // row 1: the same in the vertical face.
    const int angles[] = {0, 90, 180, 270};
    for (int a = 0; a < 4; ++a) {
        const int32_t x = 1000 + a * 4500;
        text(h, x, 1000, MINCHO, angles[a], "\xF0\x40");
        text(h, x, 4500, MINCHO, angles[a], "\xF0\x41");
        text(h, x, 8000, VERTICAL_MINCHO, angles[a], "\xF0\x40", 1);
        text(h, x, 11500, VERTICAL_MINCHO, angles[a], "\xF0\x41", 1);
    }
    const Raster r = page(h);
    const double cell = px(240 * 2540 / 720, dpiOf(h)); // 24 pt
    for (int a = 0; a < 4; ++a) {
        const int32_t x = 1000 + a * 4500;
        for (int32_t row : {1000, 8000}) {
            const Box square = inkAt(r, h, x, row);
            const Box half = inkAt(r, h, x, row + 3500);
            ASSERT_FALSE(square.empty()) << a << " " << row;
            ASSERT_FALSE(half.empty()) << a << " " << row;
            // The square fills most of a full-width cell.
            EXPECT_NEAR(square.right - square.left + 1, cell * 20 / 24, cell * 0.2) << show(square);
            EXPECT_NEAR(square.bottom - square.top + 1, cell * 20 / 24, cell * 0.2) << show(square);
            EXPECT_TRUE(
                near(r.at((square.left + square.right) / 2, (square.top + square.bottom) / 2), 0xFF0000, 40));
            // The top half keeps to one side of the square's place: the side
            // the picture's top turned to (counter-clockwise, a further
            // quarter in the vertical face).
            const int turn = (angles[a] + (row == 8000 ? 90 : 0)) % 360;
            const int sw = square.right - square.left, sh = square.bottom - square.top;
            const int hw = half.right - half.left, hh = half.bottom - half.top;
            // Both relative to their own boxes, 35 mm apart.
            const int shift = static_cast<int>(px(row + 3500, dpiOf(h))) - static_cast<int>(px(row, dpiOf(h)));
            const int dy = (half.top + half.bottom) / 2 - shift - (square.top + square.bottom) / 2;
            const int dx = (half.left + half.right) / 2 - (square.left + square.right) / 2;
            if (turn == 0 || turn == 180) {
                EXPECT_NEAR(hw, sw, cell * 0.15) << turn;
                EXPECT_LT(hh, sh * 3 / 4) << turn;
                EXPECT_EQ(dy < 0, turn == 0) << turn << " dy " << dy;
            } else {
                EXPECT_NEAR(hh, sh, cell * 0.15) << turn;
                EXPECT_LT(hw, sw * 3 / 4) << turn;
                EXPECT_EQ(dx < 0, turn == 90) << turn << " dx " << dx;
            }
        }
    }
}

TEST_P(ExternalCharText, CodesOfTheWholeUserAreaInBothTextForms) {
    const int32_t h = job();
    text(h, 1000, 1000, MINCHO, 0, "\xF9\xFC"); // the cross, last code of the area
    text(h, 5000, 1000, MINCHO, 0, "\xF1\x40"); // a blank glyph
    text(h, 9000, 1000, MINCHO, 0, "\xF2\x40"); // not in the file: nothing
    ASSERT_EQ(kbSetFont(h, MINCHO.c_str(), 240, 0, 0, KB_FONT_NATURAL_WIDTH, 0), 0);
    const uint16_t wide[] = {0xE000, 0};
    ASSERT_EQ(kbDrawTextW(h, 13000, 1000, 16000, 4000, 0, 0, KB_ALIGN_START, KB_DIRECTION_HORIZONTAL,
                          KB_LINES_FROM_NEAR_EDGE, KB_KINSOKU_OFF, KB_WORD_WRAP_OFF, wide),
              0);
    text(h, 17000, 1000, MINCHO, 0, cp932Of(u"漢").c_str()); // an ordinary full-width character
    const Raster r = page(h);
    // The picture takes the place of a full-width character of the font.
    const Box kanji = inkAt(r, h, 17000, 1000), picture = inkAt(r, h, 13000, 1000);
    const double cell = px(240 * 2540 / 720, dpiOf(h));
    const int shiftX = static_cast<int>(px(17000, dpiOf(h))) - static_cast<int>(px(13000, dpiOf(h)));
    EXPECT_NEAR((picture.left + picture.right) / 2.0 + shiftX, (kanji.left + kanji.right) / 2.0, cell * 0.2)
        << show(picture) << show(kanji);
    EXPECT_NEAR((picture.top + picture.bottom) / 2.0, (kanji.top + kanji.bottom) / 2.0, cell * 0.2)
        << show(picture) << show(kanji);
    const Box cross = inkAt(r, h, 1000, 1000);
    ASSERT_FALSE(cross.empty());
    // A cross: ink at its middle and corners, none halfway along its sides.
    const int cx = (cross.left + cross.right) / 2, cy = (cross.top + cross.bottom) / 2;
    EXPECT_GT(inkCount(r, {cx - 1, cy - 1, cx + 1, cy + 1}), 0);
    EXPECT_EQ(inkCount(r, {cx - 1, cross.top, cx + 1, cross.top + 2}), 0);
    EXPECT_TRUE(inkAt(r, h, 5000, 1000).empty());
    EXPECT_TRUE(inkAt(r, h, 9000, 1000).empty());
    const Box square = inkAt(r, h, 13000, 1000);
    EXPECT_FALSE(square.empty());
    // The square keeps 20 of the cell's 24 pixels, the cross all of them.
    EXPECT_NEAR((square.right - square.left + 1) * 24.0 / 20, cross.right - cross.left + 1, 3);
}

TEST_P(ExternalCharText, OutsideUnicodeModeThePicturesStayUpright) {
    const int32_t h = job();
    liveJob(h)->multibyteFontMode = 1;
    text(h, 1000, 1000, MINCHO, 0, "\xF0\x41");
    text(h, 5000, 1000, MINCHO, 90, "\xF0\x41");
    text(h, 9000, 1000, MINCHO, 0, "\xF0\x40");
    const Raster r = page(h);
    const Box square = inkAt(r, h, 9000, 1000);
    for (int32_t x : {1000, 5000}) {
        const Box half = inkAt(r, h, x, 1000);
        ASSERT_FALSE(half.empty()) << x;
        // The top half spans the cell's 24 pixels, the square 20 of them.
        EXPECT_NEAR(half.right - half.left + 1, (square.right - square.left + 1) * 24.0 / 20, 3)
            << x << show(half);
        EXPECT_LT(half.bottom - half.top, (square.bottom - square.top) * 3 / 4) << x << " " << show(half);
    }
}

INSTANTIATE_TEST_SUITE_P(PngAndPdf, ExternalCharText, ::testing::Values(KB_KIND_PNG, KB_KIND_PDF),
                         [](const auto &info) { return info.param == KB_KIND_PDF ? "Pdf" : "Png"; });

TEST_F(ExternalGlyphJob, OnPdfPagesThePicturesAreImages) {
    const int32_t h = open(KB_KIND_PDF);
    ASSERT_EQ(kbSetString(h, KB_STRING_EXTERNAL_CHAR_FILE, glyphs.c_str()), 0);
    ASSERT_EQ(kbSetFont(h, MINCHO.c_str(), 240, 0, 0, KB_FONT_NATURAL_WIDTH, 0), 0);
    ASSERT_EQ(kbDrawText(h, 1000, 1000, 20000, 3000, 0, 0, KB_ALIGN_START, KB_DIRECTION_HORIZONTAL,
                         KB_LINES_FROM_NEAR_EDGE, KB_KINSOKU_OFF, KB_WORD_WRAP_OFF, "A\xF0\x40\xF0\x41Z"),
              0);
    const std::string pdf = finish(h);
    int status = 0;
    const std::string list = kbtest::runShell("pdfimages -list '" + pdf + "'", &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(countOf(list, "\n   1 "), 2) << list; // two rows of page 1
    const std::string text = kbtest::runShell("pdftotext '" + pdf + "' -", &status);
    EXPECT_NE(text.find("A"), std::string::npos) << text;
    EXPECT_NE(text.find("Z"), std::string::npos) << text;
}

} // namespace
