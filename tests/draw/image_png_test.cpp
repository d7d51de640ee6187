/*
 * Checks the PNG encoder, the decoder and the step-by-step loader, with libpng and the pngcheck
 * tool as independent judges. The encoder takes bottom-up DIB rows while the decoder returns its
 * rows top first, so a round trip turns the row order over. Pictures with a palette, transparency
 * or interlacing are written here through libpng directly. Damaged inputs are made by cutting or
 * patching a good file and must give -3 and null rows. Rows from a successful decode go back
 * through freeDibRows.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <png.h>
#include <zlib.h>

#include "draw/png_adapter.h"
#include "draw/png_loader.h"
#include "image_fixtures.h"

namespace {

// pngEncodeDib returns the byte count and leaves the data behind two handles, writer and info;
// pngTakeEncoded must then be given that same count. An empty vector stands for a failed encode.
std::vector<uint8_t> encodePng(int w, int h, const std::vector<uint8_t> &rows) {
    void *writer = nullptr, *info = nullptr;
    int32_t n = pngEncodeDib(&writer, &info, w, h, rows.data());
    if (n <= 0) return {};
    std::vector<uint8_t> out(static_cast<size_t>(n));
    EXPECT_EQ(pngTakeEncoded(writer, info, n, out.data()), 0);
    return out;
}

// libpng's own simplified reader as the oracle: RGB bytes, top row first.
std::vector<uint8_t> oracleRgb(const std::vector<uint8_t> &png, int *w, int *h) {
    png_image img{};
    // libpng checks this field before anything else and refuses the image if it does not match.
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&img, png.data(), png.size())) return {};
    img.format = PNG_FORMAT_RGB;
    // The size macro uses the format as well as the dimensions, so it comes after both are known.
    // RGB gives width * height * 3 bytes, without pad bytes.
    std::vector<uint8_t> px(PNG_IMAGE_SIZE(img));
    if (!png_image_finish_read(&img, nullptr, px.data(), 0, nullptr)) return {};
    *w = static_cast<int>(img.width);
    *h = static_cast<int>(img.height);
    return px;
}

TEST(PngEncoder, RoundTripsThroughLibpngAndPasses_pngcheck) {
    const int w = 7, h = 5;
    // Seven pixels take 21 bytes, so each row ends in three pad bytes that must not turn up in the
    // PNG.
    std::vector<uint8_t> rows = imgtest::makeDibRows(w, h);
    void *writer = nullptr, *info = nullptr;
    int32_t n = pngEncodeDib(&writer, &info, w, h, rows.data());
    ASSERT_GT(n, 0);
    std::vector<uint8_t> png(static_cast<size_t>(n));
    EXPECT_EQ(pngTakeEncoded(writer, info, n + 1, png.data()), -1); // bytes stay
    ASSERT_EQ(pngTakeEncoded(writer, info, n, png.data()), 0);

    int ow = 0, oh = 0;
    std::vector<uint8_t> rgb = oracleRgb(png, &ow, &oh);
    ASSERT_EQ(ow, w);
    ASSERT_EQ(oh, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t r, g, b;
            imgtest::pixelAt(x, y, &r, &g, &b);
            const uint8_t *p = &rgb[(y * w + x) * 3];
            ASSERT_EQ(p[0], r);
            ASSERT_EQ(p[1], g);
            ASSERT_EQ(p[2], b);
        }

    std::string dir = imgtest::tempDir();
    imgtest::writeFile(dir + "/page.png", png);
    int status = -1;
    // The tool has to be installed and on the path. Its error output is merged in, so that a
    // failed check prints the reason, and status is what pclose returns: 0 when the tool exits
    // with 0.
    std::string out = imgtest::run("pngcheck -v " + dir + "/page.png 2>&1", &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("sBIT"), std::string::npos) << out;
    EXPECT_NE(out.find("RGB"), std::string::npos) << out;
    EXPECT_NE(out.find("No errors"), std::string::npos) << out;
    imgtest::run("rm -rf " + dir);
}

TEST(PngLoader, ReadsThroughAFileHandle) {
    std::vector<uint8_t> png = encodePng(6, 2, imgtest::makeDibRows(6, 2));
    std::string dir = imgtest::tempDir();
    imgtest::writeFile(dir + "/h.png", png);
    win::HANDLE f = win::CreateFileA((dir + "/h.png").c_str(), win::GENERIC_READ, win::FILE_SHARE_READ, nullptr,
                                     win::OPEN_EXISTING, win::FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(f, win::INVALID_HANDLE_VALUE);
    uint32_t w = 0, h = 0;
    // The loader works in steps: open reads the dimensions, pngLoadImage decodes, pngLoadClose
    // ends the job. No loader object is passed between the calls, so the loader keeps its state
    // itself and the order matters.
    ASSERT_EQ(pngLoadOpen(nullptr, f, nullptr, 0, &w, &h), 0);
    EXPECT_EQ(w, 6u);
    EXPECT_EQ(h, 2u);
    size_t rowBytes = 0;
    int channels = 0;
    uint8_t *px = pngLoadImage(PNG_DISPLAY_EXPONENT, &rowBytes, &channels);
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(channels, 3);
    uint8_t r, g, b;
    imgtest::pixelAt(5, 1, &r, &g, &b);
    // Pixel (5, 1) lies in the second row, 5 * 3 = 15 bytes in, with red at 15 and blue at 17. The
    // loader gives red first and the top row first, unlike the DIB rows that went into the
    // encoder.
    EXPECT_EQ(px[rowBytes + 15], r);
    EXPECT_EQ(px[rowBytes + 17], b);
    pngLoadClose(1);
    // The test opened the handle and closes it itself, once the loader no longer reads from it.
    win::CloseHandle(f);
    imgtest::run("rm -rf " + dir);
}

TEST(PngEncoder, RefusesEmptyPictures) {
    void *writer = nullptr, *info = nullptr;
    uint8_t px[4] = {};
    // A width of 0 yields 0 bytes and leaves writer null. There is then nothing to take, and
    // asking for it with null handles gives -1.
    EXPECT_EQ(pngEncodeDib(&writer, &info, 0, 1, px), 0);
    EXPECT_EQ(writer, nullptr);
    EXPECT_EQ(pngTakeEncoded(nullptr, nullptr, 0, px), -1);
}

// A failing ASSERT leaves only this helper, and the calling test goes on. It still ends the
// comparison at the first wrong pixel, which spares a message for each one after it.
void expectPicture(const DibHeaderStorage &hd, const uint8_t *rows, int w, int h) {
    EXPECT_EQ(hd.header.biSize, 40u);
    EXPECT_EQ(hd.header.biWidth, w);
    EXPECT_EQ(hd.header.biHeight, h); // positive, rows nonetheless top row first
    EXPECT_EQ(hd.header.biBitCount, 24);
    size_t stride = imgtest::stride24(w);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t r, g, b;
            imgtest::pixelAt(x, y, &r, &g, &b);
            const uint8_t *p = rows + y * stride + x * 3;
            ASSERT_EQ(p[0], b) << x << "," << y;
            ASSERT_EQ(p[1], g) << x << "," << y;
            ASSERT_EQ(p[2], r) << x << "," << y;
        }
}

TEST(PngDecoder, MemoryAndFileGiveTheEncodedPicture) {
    const int w = 9, h = 4;
    std::vector<uint8_t> png = encodePng(w, h, imgtest::makeDibRows(w, h));
    ASSERT_FALSE(png.empty());
    DibHeaderStorage hd{};
    uint8_t *rows = nullptr;
    int32_t dw = 0, dh = 0;
    // The 90 x 40 box has the same ratio as the 9 x 4 picture, so the fit that keeps the aspect
    // fills it.
    ASSERT_EQ(pngMemoryToDib(png.data(), png.size(), 100, 600, 0, 90, 40, 0, &dw, &dh, &hd, &rows), 0);
    expectPicture(hd, rows, w, h);
    EXPECT_EQ(dw, 90); // aspect kept, not moved
    EXPECT_EQ(dh, 40);
    freeDibRows(rows);

    std::string dir = imgtest::tempDir();
    imgtest::writeFile(dir + "/p.png", png);
    // An image resolution of 300 at 600 dpi doubles each side, so 9 x 4 is drawn as 18 x 8. The 0
    // x 0 box has no part in the size.
    ASSERT_EQ(pngFileToDib((dir + "/p.png").c_str(), 100, 600, 300, 0, 0, 1, &dw, &dh, &hd, &rows), 0);
    expectPicture(hd, rows, w, h);
    EXPECT_EQ(dw, 18);
    EXPECT_EQ(dh, 8);
    freeDibRows(rows);
    EXPECT_EQ(pngFileToDib((dir + "/none.png").c_str(), 100, 600, 0, 1, 1, 1, &dw, &dh, &hd, &rows), -2);
    imgtest::run("rm -rf " + dir);
}

// A PNG written with libpng's full interface, for chunks the encoder never makes.
std::vector<uint8_t> craftPng(int w, int h, int depth, int colorType,
                              const std::vector<std::vector<uint8_t>> &packedRows,
                              const png_color_16 *background, const png_color_16 *transColor,
                              const png_byte *trans = nullptr, int numTrans = 0,
                              const png_color *palette = nullptr, int numPalette = 0) {
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // No error handler was given above, so libpng's default one jumps back here. The structs are
    // then released and the caller sees an empty vector.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep d, size_t n) {
            // libpng hands back the pointer registered as &out. The file arrives in pieces, so
            // each one is appended.
            auto *v = static_cast<std::vector<uint8_t> *>(png_get_io_ptr(p));
            v->insert(v->end(), d, d + n);
        },
        nullptr);
    png_set_IHDR(png, info, w, h, depth, colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // Palette, background and transparency stand before the pixel data in a PNG, so they must be
    // set before png_write_info writes the leading chunks.
    if (palette) png_set_PLTE(png, info, palette, numPalette);
    if (background) png_set_bKGD(png, info, background);
    if (transColor || trans) png_set_tRNS(png, info, trans, numTrans, transColor);
    png_write_info(png, info);
    // Each row is written once and must already be packed to the bit depth, for instance four
    // 2-bit pixels in one byte.
    for (const auto &r : packedRows) png_write_row(png, r.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

TEST(PngDecoder, TransparencyMixesWithTheBackground) {
    // RGBA: transparent, half, opaque pixels; no bKGD, so black.
    std::vector<std::vector<uint8_t>> rgba = {{200, 100, 50, 0, 200, 100, 50, 128, 200, 100, 50, 255}};
    std::vector<uint8_t> png = craftPng(3, 1, 8, PNG_COLOR_TYPE_RGBA, rgba, nullptr, nullptr);
    ASSERT_FALSE(png.empty());
    DibHeaderStorage hd{};
    uint8_t *rows = nullptr;
    ASSERT_EQ(pngMemoryToDib(png.data(), png.size(), 100, 600, 0, 3, 1, 1, nullptr, nullptr, &hd, &rows), 0);
    // Alpha 128 over black keeps 128 / 255 of each channel: 200 becomes 100, 100 becomes 50 and 50
    // becomes 25.
    const uint8_t want[] = {0, 0, 0, 25, 50, 100, 50, 100, 200}; // blue, green, red
    EXPECT_EQ(std::vector<uint8_t>(rows, rows + 9), std::vector<uint8_t>(want, want + 9));
    freeDibRows(rows);

    // Grey 2 bits, grey 0 transparent, bKGD grey 2: the background is 170.
    png_color_16 bg{};
    // The background is given on the image's own 2-bit scale, where one level is worth 255 / 3 =
    // 85, so level 2 becomes 170.
    bg.gray = 2;
    png_color_16 tc{};
    tc.gray = 0;
    std::vector<std::vector<uint8_t>> grey = {{0x1B}}; // 0, 1, 2, 3
    png = craftPng(4, 1, 2, PNG_COLOR_TYPE_GRAY, grey, &bg, &tc);
    ASSERT_FALSE(png.empty());
    ASSERT_EQ(pngMemoryToDib(png.data(), png.size(), 100, 600, 0, 4, 1, 1, nullptr, nullptr, &hd, &rows), 0);
    // Only the first pixel is transparent and shows the background. The third is 170 by its own
    // value, 2 * 85.
    const uint8_t greyWant[] = {170, 170, 170, 85, 85, 85, 170, 170, 170, 255, 255, 255};
    EXPECT_EQ(std::vector<uint8_t>(rows, rows + 12), std::vector<uint8_t>(greyWant, greyWant + 12));
    freeDibRows(rows);

    // A palette image with tRNS expands to the palette's colours.
    png_color pal[2] = {{10, 20, 30}, {40, 50, 60}};
    // Only entry 0 has an alpha value; entries beyond the end of a tRNS list are opaque. The first
    // pixel therefore turns into the black background, and the second keeps 40, 50, 60, stored
    // blue first.
    png_byte alpha[1] = {0};
    std::vector<std::vector<uint8_t>> idx = {{0x40}}; // 0, 1
    png = craftPng(2, 1, 1, PNG_COLOR_TYPE_PALETTE, idx, nullptr, nullptr, alpha, 1, pal, 2);
    ASSERT_FALSE(png.empty());
    ASSERT_EQ(pngMemoryToDib(png.data(), png.size(), 100, 600, 0, 2, 1, 1, nullptr, nullptr, &hd, &rows), 0);
    const uint8_t palWant[] = {0, 0, 0, 60, 50, 40};
    EXPECT_EQ(std::vector<uint8_t>(rows, rows + 6), std::vector<uint8_t>(palWant, palWant + 6));
    freeDibRows(rows);
}

// Nine by seven pixels give data to all seven Adam7 passes. craftPng does not fit here, since it
// asks for no interlacing and writes each row once.
TEST(PngDecoder, InterlacedImagesDecodeWhole) {
    const int w = 9, h = 7;
    std::vector<std::vector<uint8_t>> rgb(h, std::vector<uint8_t>(w * 3));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            imgtest::pixelAt(x, y, &rgb[y][x * 3], &rgb[y][x * 3 + 1], &rgb[y][x * 3 + 2]);
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // A libpng error in a call below comes back here with a non-zero value and fails the test.
    ASSERT_EQ(setjmp(png_jmpbuf(png)), 0);
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep d, size_t n) {
            auto *v = static_cast<std::vector<uint8_t> *>(png_get_io_ptr(p));
            v->insert(v->end(), d, d + n);
        },
        nullptr);
    png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_ADAM7, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_bytep> table;
    for (auto &r : rgb) table.push_back(r.data());
    // png_write_image goes over the picture once per pass, so it needs pointers to all rows at the
    // same time.
    png_write_image(png, table.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);

    DibHeaderStorage hd{};
    uint8_t *rows = nullptr;
    ASSERT_EQ(pngMemoryToDib(out.data(), out.size(), 100, 600, 0, 1, 1, 1, nullptr, nullptr, &hd, &rows), 0);
    expectPicture(hd, rows, w, h);
    freeDibRows(rows);
}

// A chunk is a four-byte length, a four-byte type, the data and a checksum, high byte first. The
// checksum covers type and data but not the length: for IHDR at 8 with 13 data bytes it runs over
// 17 bytes from offset 12 and is stored at 29.
void setChunkCrc(std::vector<uint8_t> &png, size_t chunkStart, size_t dataLength) {
    uLong crc = crc32(0, png.data() + chunkStart + 4, static_cast<uInt>(dataLength + 4));
    size_t at = chunkStart + 8 + dataLength;
    for (int i = 0; i < 4; ++i) png[at + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
}

TEST(PngDecoder, DamagedAndHostileInputsFailCleanly) {
    std::vector<uint8_t> good = encodePng(16, 16, imgtest::makeDibRows(16, 16));
    ASSERT_GT(good.size(), 40u);
    struct Case {
        const char *what;
        std::vector<uint8_t> bytes;
        size_t length; // given to the decoder; may be less than the bytes
    };
    std::vector<Case> cases;
    cases.push_back({"signature only", std::vector<uint8_t>(good.begin(), good.begin() + 8), 8});
    cases.push_back({"cut in the middle", std::vector<uint8_t>(good.begin(), good.begin() + good.size() / 2),
                     good.size() / 2});
    // Twenty bytes are more than the 12 of the closing IEND chunk, so the chunk before it is cut
    // as well.
    cases.push_back({"length shorter than the data", good, good.size() - 20});
    cases.push_back({"length 3", good, 3});
    auto notPng = good;
    notPng[1] = 'X';
    cases.push_back({"not a PNG", notPng, notPng.size()});
    auto badCrc = good;
    // Offset 19 is the low byte of the width, which turns from 16 into 69 while the stored
    // checksum stays as it was.
    badCrc[8 + 8 + 3] ^= 0x55; // a byte of IHDR's data
    cases.push_back({"IHDR checksum wrong", badCrc, badCrc.size()});
    for (uint32_t dim : {1000000u, 0x7FFFFFFFu, 0u, 60000u}) {
        auto huge = good;
        for (int i = 0; i < 4; ++i) {
            // After the 8 signature bytes and IHDR's length and type, the width starts at 16 and
            // the height at 20, both high byte first.
            huge[16 + i] = static_cast<uint8_t>(dim >> (24 - 8 * i));
            huge[20 + i] = static_cast<uint8_t>(dim >> (24 - 8 * i));
        }
        // With a stale checksum the file would be refused for that alone, and the dimensions would
        // never be put to the test.
        setChunkCrc(huge, 8, 13);
        cases.push_back({"huge or zero dimensions", huge, huge.size()});
    }
    for (const Case &c : cases) {
        DibHeaderStorage hd{};
        // Starting from a non-null value, the check below proves that a failed decode sets rows to
        // null.
        uint8_t *rows = reinterpret_cast<uint8_t *>(1);
        // A copy of exactly `length` bytes, so that reading past it is caught.
        std::vector<uint8_t> exact(c.bytes.begin(), c.bytes.begin() + c.length);
        EXPECT_EQ(
            pngMemoryToDib(exact.data(), exact.size(), 100, 600, 0, 1, 1, 1, nullptr, nullptr, &hd, &rows), -3)
            << c.what;
        EXPECT_EQ(rows, nullptr) << c.what;
    }
    DibHeaderStorage hd{};
    uint8_t *rows = nullptr;
    // A null pointer is refused with the same code as bad data, even when the length claims ten
    // bytes.
    EXPECT_EQ(pngMemoryToDib(nullptr, 10, 100, 600, 0, 1, 1, 1, nullptr, nullptr, &hd, &rows), -3);
}

} // namespace
