/*
 * Builds small BMP files in memory, changes or cuts chosen bytes, and checks the result code and
 * the image that the reader gives back. makeBmp lays out a file whose fields agree with each
 * other, so a test that patches one field afterwards knows what caused the result. The same reader
 * is driven from memory and from files in a temporary directory. A successful read leaves a pixel
 * block that pixelsOf can copy and that bmpFree must release. RLE8 is covered in two stages,
 * because the reader hands back the compressed stream and bmpExpandRle8 turns such a stream into
 * 24-bit rows.
 */
#include <algorithm>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "draw/bmp_format.h"
#include "draw/bmp_reader.h"
#include "image_fixtures.h"

using namespace win;

namespace {

// Little-endian, as BMP fields are stored, and written bytewise because many of them sit at
// offsets that are not multiples of their size. The vector must already reach past the field;
// nothing here grows it.
void put16(std::vector<uint8_t> &v, size_t at, uint32_t x) {
    v[at] = x & 0xFF;
    v[at + 1] = (x >> 8) & 0xFF;
}
// Signed fields go through a cast to uint32_t, so a height of -2 is stored as FE FF FF FF.
void put32(std::vector<uint8_t> &v, size_t at, uint32_t x) {
    for (int i = 0; i < 4; ++i) v[at + i] = (x >> (8 * i)) & 0xFF;
}

// A BMP file: headers, `tableEntries` 4-byte entries, then `pixels`.
std::vector<uint8_t> makeBmp(int32_t w, int32_t h, uint16_t bits, uint32_t compression, uint32_t tableEntries,
                             const std::vector<uint8_t> &pixels, uint32_t clrUsed = 0) {
    // With 256 entries the pixels start at 54 + 1024 = 1078; without a table they follow the
    // headers directly at 54.
    uint32_t offset = BMP_PIXEL_OFFSET + tableEntries * 4;
    std::vector<uint8_t> f(offset, 0);
    put16(f, 0, BMP_SIGNATURE);
    put32(f, 2, offset + static_cast<uint32_t>(pixels.size()));
    put32(f, 10, offset);
    put32(f, 14, BMP_INFO_HEADER_SIZE);
    put32(f, 18, static_cast<uint32_t>(w));
    put32(f, 22, static_cast<uint32_t>(h));
    put16(f, 26, 1);
    put16(f, 28, bits);
    put32(f, 30, compression);
    put32(f, 34, static_cast<uint32_t>(pixels.size()));
    put32(f, 46, clrUsed);
    // The three channels differ so that a test can tell which entry and which byte was read. Red
    // wraps at 256: entry 200 stores 600 as 88. For BI_BITFIELDS the same 12 bytes are the masks,
    // so those callers must overwrite this pattern at 54, 58 and 62.
    for (uint32_t i = 0; i < tableEntries; ++i) {
        f[54 + i * 4] = static_cast<uint8_t>(i);           // blue
        f[54 + i * 4 + 1] = static_cast<uint8_t>(255 - i); // green
        f[54 + i * 4 + 2] = static_cast<uint8_t>(i * 3);   // red
    }
    f.resize(offset + pixels.size());
    std::copy(pixels.begin(), pixels.end(), f.begin() + offset);
    return f;
}

// Copies the bytes while the block is locked, so the result stays valid after bmpFree. Call it
// after a successful read and before the image is freed.
std::vector<uint8_t> pixelsOf(const BmpImage &img) {
    auto *p = static_cast<const uint8_t *>(GlobalLock(img.pixels));
    std::vector<uint8_t> v(p, p + img.pixelBytes);
    GlobalUnlock(img.pixels);
    return v;
}

TEST(BmpReader, TwentyFourBitFromMemoryAndFile) {
    // Five pixels take 15 bytes, so each row ends in a padding byte; comparing whole rows shows
    // that the padding is kept too.
    const int w = 5, h = 3;
    std::vector<uint8_t> rows = imgtest::makeDibRows(w, h);
    std::vector<uint8_t> bmp = makeBmp(w, h, 24, BI_RGB, 0, rows);

    BmpImage img;
    ASSERT_EQ(bmpReadMemory(bmp.data(), bmp.size(), &img), 0);
    EXPECT_EQ(img.info.header.biWidth, w);
    EXPECT_EQ(img.info.header.biHeight, h);
    EXPECT_EQ(img.info.header.biBitCount, 24);
    EXPECT_EQ(pixelsOf(img), rows);
    bmpFree(&img);

    std::string dir = imgtest::tempDir();
    imgtest::writeFile(dir + "/p.bmp", bmp);
    ASSERT_EQ(bmpReadFile((dir + "/p.bmp").c_str(), &img), 0);
    EXPECT_EQ(pixelsOf(img), rows);
    bmpFree(&img);
    // A file that cannot be opened has its own code, -2, apart from the codes for bad content.
    EXPECT_EQ(bmpReadFile((dir + "/none.bmp").c_str(), &img), -2);
    imgtest::run("rm -rf " + dir);
}

// The table size follows from the bit count: entry 200 is filled although the header claims 20
// colours. The claim itself is passed on unchanged, since it lies within the table.
TEST(BmpReader, EightBitReadsTheWholeTableWhateverColoursUsedSays) {
    std::vector<uint8_t> px(4 * 2, 9);
    std::vector<uint8_t> bmp = makeBmp(4, 2, 8, BI_RGB, 256, px, 20);
    BmpImage img;
    ASSERT_EQ(bmpReadMemory(bmp.data(), bmp.size(), &img), 0);
    EXPECT_EQ(img.info.colors[200].rgbBlue, 200);
    EXPECT_EQ(img.info.colors[200].rgbRed, static_cast<uint8_t>(600));
    EXPECT_EQ(img.info.header.biClrUsed, 20u);
    bmpFree(&img);
    // Only 20 entries stored: too short for the 256 the reader takes.
    std::vector<uint8_t> shortTable = makeBmp(4, 2, 8, BI_RGB, 20, {}, 20);
    // The file ends at 54 + 80 = 134 bytes, while a full table would run to 1078. This is reported
    // as a header failure (-4), not as missing pixels (-5).
    EXPECT_EQ(bmpReadMemory(shortTable.data(), shortTable.size(), &img), -4);
}

TEST(BmpReader, CoreAndLongHeadersAreRead) {
    // 12-byte core header, 1 bit, two 3-byte entries.
    std::vector<uint8_t> core(14 + 12 + 6 + 8, 0);
    // The core header holds width, height, planes and bit count as 16-bit fields at 18, 20, 22 and
    // 24. Three 1-bit pixels still fill a 4-byte row, hence 8 bytes for two rows.
    put16(core, 0, BMP_SIGNATURE);
    put32(core, 2, static_cast<uint32_t>(core.size()));
    put32(core, 10, 14 + 12 + 6);
    put32(core, 14, 12);
    put16(core, 18, 3);
    put16(core, 20, 2);
    put16(core, 22, 1);
    put16(core, 24, 1);
    // Entry 1 starts 3 bytes after entry 0. A reader stepping by 4 would miss it, so the values
    // checked below prove the entries were widened to four bytes.
    core[26 + 3] = 0x10;
    core[26 + 4] = 0x20;
    core[26 + 5] = 0x30; // entry 1
    BmpImage img;
    ASSERT_EQ(bmpReadMemory(core.data(), core.size(), &img), 0);
    // Whatever header was stored, the caller gets the 40-byte form and need not tell the kinds
    // apart.
    EXPECT_EQ(img.info.header.biSize, BMP_INFO_HEADER_SIZE);
    EXPECT_EQ(img.info.header.biWidth, 3);
    EXPECT_EQ(img.info.header.biBitCount, 1);
    EXPECT_EQ(img.info.colors[1].rgbBlue, 0x10);
    EXPECT_EQ(img.info.colors[1].rgbRed, 0x30);
    bmpFree(&img);

    // A 124-byte header: the table follows it, not byte 54.
    std::vector<uint8_t> px(4, 1);
    std::vector<uint8_t> v5(14 + 124 + 8 + 4, 0);
    put16(v5, 0, BMP_SIGNATURE);
    put32(v5, 2, static_cast<uint32_t>(v5.size()));
    put32(v5, 10, 14 + 124 + 8);
    put32(v5, 14, 124);
    put32(v5, 18, 2);
    put32(v5, 22, 1);
    put16(v5, 26, 1);
    put16(v5, 28, 1);
    // The table begins at 14 + 124 = 138, so blue of entry 1 is byte 142. Reading from byte 54
    // would find zeros from the long header instead.
    v5[14 + 124 + 4] = 0x77;
    ASSERT_EQ(bmpReadMemory(v5.data(), v5.size(), &img), 0);
    EXPECT_EQ(img.info.header.biSize, BMP_INFO_HEADER_SIZE);
    EXPECT_EQ(img.info.colors[1].rgbBlue, 0x77);
    bmpFree(&img);
}

// One input with the code bmpReadMemory must return for it; 0 marks an odd field that has to be
// tolerated.
struct Damaged {
    const char *what;
    std::vector<uint8_t> bytes;
    int result;
};

// Most cases copy one good 5 x 3 file and alter a single thing. The codes tell the stages apart:
// -3 for an incomplete file header, -4 for an info header or table that is refused, -5 for too few
// pixel bytes, -11 for a pixel offset outside the data.
std::vector<Damaged> damagedBmps() {
    std::vector<uint8_t> good = makeBmp(5, 3, 24, BI_RGB, 0, imgtest::makeDibRows(5, 3));
    std::vector<Damaged> out;
    out.push_back({"empty", {}, -3});
    out.push_back({"file header cut", std::vector<uint8_t>(good.begin(), good.begin() + 10), -3});
    out.push_back({"info header cut", std::vector<uint8_t>(good.begin(), good.begin() + 30), -4});
    auto lastRowCut = good;
    lastRowCut.resize(good.size() - 3);
    out.push_back({"pixels cut", lastRowCut, -5});
    auto badOffset = good;
    put32(badOffset, 10, 0x7FFFFFF0u);
    out.push_back({"offset beyond the data", badOffset, -11});
    auto huge = good;
    // The rows would need 300,000 x 100,000 bytes, more than 32 bits can count. The expected -4
    // means the dimensions are refused before the pixel bytes are compared with the data.
    put32(huge, 18, 100000);
    put32(huge, 22, 100000);
    out.push_back({"huge dimensions, beyond the pixel limit", huge, -4});
    auto tall = good;
    // 16384 rows of 16 bytes are 262,144 bytes: an acceptable size, so the failure has to come
    // from the missing data.
    put32(tall, 22, 16384);
    out.push_back({"dimensions within the limit, pixels missing", tall, -5});
    auto minHeight = good;
    // This height has no positive counterpart in 32 bits, so it cannot be negated like other
    // top-down heights.
    put32(minHeight, 22, 0x80000000u);
    out.push_back({"most negative height", minHeight, -4});
    auto bigSize = good;
    // The file size field is not relied on: too large or too small, the read succeeds, bounded by
    // the real length.
    put32(bigSize, 2, 0xFFFFFFFFu);
    out.push_back({"file size field beyond the data", bigSize, 0});
    auto smallSize = good;
    put32(smallSize, 2, 3);
    out.push_back({"file size field before the offset", smallSize, 0});
    auto badInfoSize = good;
    put32(badInfoSize, 14, 20);
    out.push_back({"info header size 20", badInfoSize, -4});
    // Headers whose pixels no decoder reads: one field changed.
    const struct {
        const char *what;
        size_t at;
        int bytes;
        uint32_t value;
    } fields[] = {
        {"info header size 12 over a 40-byte header", 14, 4, BMP_CORE_HEADER_SIZE},
        {"7 bits per pixel", 28, 2, 7},
        {"RLE8 on a 24-bit file", 30, 4, BI_RLE8},
        {"a compression BMPs drawn here do not have", 30, 4, 4},
        {"no planes", 26, 2, 0},
        {"no width", 18, 4, 0},
        {"no rows", 22, 4, 0},
    };
    for (const auto &f : fields) {
        auto bytes = good;
        // The field width matters: a 4-byte write of the planes at 26 would also clear the bit
        // count at 28, and the case would fail for another reason.
        if (f.bytes == 2) put16(bytes, f.at, f.value);
        else put32(bytes, f.at, f.value);
        out.push_back({f.what, bytes, -4});
    }
    // Two pixels of index 1, end of line, two more, end of bitmap. The stream is valid for 2 x 2,
    // so the pair below differs in the sign of the height alone.
    std::vector<uint8_t> rle = {2, 1, 0, 0, 2, 1, 0, 1};
    auto topDownRle = makeBmp(2, 2, 8, BI_RLE8, 256, rle);
    put32(topDownRle, 22, static_cast<uint32_t>(-2));
    out.push_back({"RLE8 stored top row first", topDownRle, -4});
    out.push_back({"RLE8 stored bottom row first", makeBmp(2, 2, 8, BI_RLE8, 256, rle), 0});
    auto noBlue = makeBmp(2, 1, 16, BI_BITFIELDS, 3, std::vector<uint8_t>(4, 0xFF));
    put32(noBlue, 54, 0x7C00);
    put32(noBlue, 58, 0x03E0);
    // A single zero mask is refused, whereas three zero masks together select a default layout.
    put32(noBlue, 62, 0);
    out.push_back({"bit fields without a blue mask", noBlue, -4});
    return out;
}

TEST(BmpReader, DamagedInputsGiveTheirResult) {
    for (const Damaged &d : damagedBmps()) {
        BmpImage img;
        // data() of an empty vector may be null. The pointer to an empty literal makes this case
        // about the length of 0, not about a null pointer.
        int r = bmpReadMemory(d.bytes.empty() ? reinterpret_cast<const uint8_t *>("") : d.bytes.data(),
                              d.bytes.size(), &img);
        EXPECT_EQ(r, d.result) << d.what;
        if (r == 0) {
            // The block never claims bytes that were not there.
            EXPECT_LE(img.pixelBytes, d.bytes.size() - BMP_PIXEL_OFFSET) << d.what;
            bmpFree(&img);
        }
    }
}

// Bit-field masks that are all 0 are read as the plain layout of the bit
// count.
TEST(BmpReader, ZeroBitFieldMasksAreThePlainLayout) {
    const struct {
        uint16_t bits;
        uint32_t masks[3];
    } cases[] = {{16, {0x7C00, 0x03E0, 0x001F}}, {32, {0xFF0000, 0x00FF00, 0x0000FF}}};
    for (const auto &c : cases) {
        auto bmp = makeBmp(1, 1, c.bits, BI_BITFIELDS, 3, std::vector<uint8_t>(4, 0x12));
        // Clears the three masks, which makeBmp filled with its palette pattern.
        for (size_t at = 54; at < 66; ++at) bmp[at] = 0;
        BmpImage img;
        ASSERT_EQ(bmpReadMemory(bmp.data(), bmp.size(), &img), 0) << c.bits;
        uint32_t masks[3];
        // The masks come back in the place of the first three colour entries, 12 bytes, and are
        // copied out as 32-bit values.
        std::memcpy(masks, img.info.colors, sizeof masks);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(masks[i], c.masks[i]) << c.bits << " bits, mask " << i;
        bmpFree(&img);
    }
    // Masks given are kept.
    auto bmp = makeBmp(1, 1, 16, BI_BITFIELDS, 3, std::vector<uint8_t>(4, 0x12));
    // A 5-6-5 layout, different from the 5-5-5 default for 16 bits, so a reader that always
    // applied the default would be noticed.
    put32(bmp, 54, 0xF800);
    put32(bmp, 58, 0x07E0);
    put32(bmp, 62, 0x001F);
    BmpImage img;
    ASSERT_EQ(bmpReadMemory(bmp.data(), bmp.size(), &img), 0);
    uint32_t masks[3];
    std::memcpy(masks, img.info.colors, sizeof masks);
    EXPECT_EQ(masks[0], 0xF800u);
    EXPECT_EQ(masks[1], 0x07E0u);
    bmpFree(&img);
}

TEST(BmpReader, DamagedFilesGiveTheirResult) {
    std::string dir = imgtest::tempDir();
    std::vector<uint8_t> good = makeBmp(5, 3, 24, BI_RGB, 0, imgtest::makeDibRows(5, 3));
    // `keep` is the number of leading bytes written to the file; an `offset` of 0 leaves the pixel
    // offset field as it was.
    struct {
        const char *name;
        size_t keep;
        uint32_t offset;
        int result;
    } cases[] = {
        {"header.bmp", 12, 0, -3},
        {"info.bmp", 40, 0, -4},
        {"pixels.bmp", good.size() - 1, 0, -5},
        {"offset.bmp", good.size(), 100000, -11},
    };
    for (const auto &c : cases) {
        std::vector<uint8_t> bytes(good.begin(), good.begin() + c.keep);
        if (c.offset) put32(bytes, 10, c.offset);
        imgtest::writeFile(dir + "/" + c.name, bytes);
        BmpImage img;
        EXPECT_EQ(bmpReadFile((dir + "/" + c.name).c_str(), &img), c.result) << c.name;
        // After a failure no pixel block is handed over, so the loop has nothing to free.
        EXPECT_EQ(img.pixels, nullptr) << c.name;
    }
    imgtest::run("rm -rf " + dir);
}

TEST(BmpReader, ColoursUsedNeverExceedsTheTable) {
    BmpImage img;
    std::vector<uint8_t> px(4 * 2, 0);
    auto bmp = makeBmp(4, 2, 8, BI_RGB, 256, px, 0xFFFFFFFFu);
    ASSERT_EQ(bmpReadMemory(bmp.data(), bmp.size(), &img), 0);
    // Limited to the 256 entries of an 8-bit table, so code that loops over dibColorCount stays
    // within it. A 24-bit image has no table, and its claim of 5000 becomes 0.
    EXPECT_EQ(img.info.header.biClrUsed, 256u);
    EXPECT_EQ(dibColorCount(&img.info.header), 256u);
    bmpFree(&img);
    auto rgb = makeBmp(1, 1, 24, BI_RGB, 0, std::vector<uint8_t>(4, 0), 5000);
    ASSERT_EQ(bmpReadMemory(rgb.data(), rgb.size(), &img), 0);
    EXPECT_EQ(img.info.header.biClrUsed, 0u);
    bmpFree(&img);
}

// ---- RLE8 ----

struct RleCase {
    const char *what;
    int32_t w, h;
    std::vector<uint8_t> rle;
    // Expected palette index per pixel, stored row order; -1 for untouched (0).
    std::vector<int> want;
};

// None of these streams is an error: what falls outside the image is dropped, and what a cut
// stream does not reach stays untouched. In the delta case the first run leaves the position at
// column 1, row 0; the delta of 1,1 moves it to column 2, row 1, so index 2 lands at element 1 * 3
// + 2 = 5.
std::vector<RleCase> rleCases() {
    return {
        {"runs and end of line", 3, 2, {2, 5, 1, 6, 0, 0, 3, 7, 0, 1}, {5, 5, 6, 7, 7, 7}},
        {"absolute run with pad", 3, 1, {0, 3, 1, 2, 3, 0, 0, 1}, {1, 2, 3}},
        {"columns past the width dropped", 2, 2, {5, 4, 0, 0, 1, 9, 0, 1}, {4, 4, 9, -1}},
        {"delta moves right and down",
         3,
         3,
         {1, 1, 0, 2, 1, 1, 1, 2, 0, 1},
         {1, -1, -1, -1, -1, 2, -1, -1, -1}},
        {"rows past the height dropped", 2, 1, {2, 3, 0, 0, 2, 4, 0, 0, 2, 5}, {3, 3}},
        {"delta far beyond the image", 2, 2, {0, 2, 255, 255, 2, 8}, {-1, -1, -1, -1}},
        {"stream cut inside an absolute run", 4, 1, {0, 4, 1, 2}, {1, 2, -1, -1}},
        {"stream cut after an escape", 2, 1, {1, 3, 0}, {3, -1}},
        {"end of bitmap stops", 2, 2, {1, 1, 0, 1, 1, 2}, {1, -1, -1, -1}},
    };
}

TEST(BmpRle8, ExpandsBoundedToTheImage) {
    RGBQUAD table[256];
    for (int i = 0; i < 256; ++i)
        table[i] = RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(i + 1), static_cast<BYTE>(i + 2), 0};
    for (const RleCase &c : rleCases()) {
        // Set up afresh for each case, because the expansion rewrites the header in place to
        // describe the 24-bit rows.
        BITMAPINFOHEADER h{};
        h.biSize = 40;
        h.biWidth = c.w;
        h.biHeight = c.h;
        h.biBitCount = 8;
        h.biCompression = BI_RLE8;
        h.biClrUsed = 256;
        ASSERT_TRUE(bmpIsRle8(h));
        uint8_t *rows = nullptr;
        ASSERT_EQ(bmpExpandRle8(&h, table, c.rle.data(), c.rle.size(), &rows), 0) << c.what;
        EXPECT_EQ(h.biBitCount, 24);
        EXPECT_EQ(h.biCompression, BI_RGB);
        EXPECT_EQ(h.biClrUsed, 0u);
        // Output rows are padded to 4 bytes: 3 pixels take 9 bytes and occupy 12.
        size_t stride = imgtest::stride24(c.w);
        EXPECT_EQ(h.biSizeImage, stride * c.h);
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                int want = c.want[y * c.w + x];
                const uint8_t *px = rows + y * stride + x * 3;
                if (want < 0) {
                    // Untouched pixels are black, not palette entry 0, which in this table has
                    // green 1 and red 2 and would show here.
                    EXPECT_EQ(px[0] | px[1] | px[2], 0) << c.what << " at " << x << "," << y;
                } else {
                    EXPECT_EQ(px[0], want) << c.what << " at " << x << "," << y;
                    EXPECT_EQ(px[2], want + 2) << c.what << " at " << x << "," << y;
                }
            }
        freeDibRows(rows);
    }
}

TEST(BmpRle8, HugeOrEmptyImagesAreRefused) {
    RGBQUAD table[256] = {};
    // Just an end-of-bitmap mark, a valid stream, so the refusals come from the dimensions.
    uint8_t rle[] = {0, 1};
    uint8_t *rows = nullptr;
    BITMAPINFOHEADER h{40, 100000, 100000, 1, 8, BI_RLE8, 0, 0, 0, 0, 0};
    EXPECT_EQ(bmpExpandRle8(&h, table, rle, sizeof rle, &rows), -1);
    EXPECT_EQ(rows, nullptr);
    BITMAPINFOHEADER z{40, 0, 5, 1, 8, BI_RLE8, 0, 0, 0, 0, 0};
    EXPECT_EQ(bmpExpandRle8(&z, table, rle, sizeof rle, &rows), -1);
}

// The stream starts at 1078 in a file of 1082 bytes, which leaves 4 bytes whatever the header
// claims. Both pixelBytes and biSizeImage carry that real length, the bound a later expansion
// needs.
TEST(BmpRle8, ReaderBoundsTheStreamByTheData) {
    // An RLE8 file whose size fields claim far more than it holds.
    std::vector<uint8_t> rle = {2, 1, 0, 1};
    auto bmp = makeBmp(2, 1, 8, BI_RLE8, 256, rle);
    put32(bmp, 2, 0x7FFFFFFFu);
    put32(bmp, 34, 0x7FFFFFFFu);
    BmpImage img;
    ASSERT_EQ(bmpReadMemory(bmp.data(), bmp.size(), &img), 0);
    EXPECT_EQ(img.pixelBytes, rle.size());
    EXPECT_EQ(img.info.header.biSizeImage, rle.size());
    bmpFree(&img);
}

} // namespace
