/*
 * Checks the engine's JPEG encoder and decoder against libjpeg itself. Encoder tests turn
 * bottom-up blue-green-red rows into a JPEG, decode it with libjpeg and compare the pixels with
 * the formula that made them, or look for markers in the bytes. Decoder tests feed in JPEGs from
 * either encoder, whole, cut or patched, and look at the header, the rows and the return code: 0
 * for success, -2 for a missing file, -3 for unusable data. Rows from a successful decode belong
 * to the test, which hands them to freeDibRows.
 */
#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// The engine's headers first: libjpeg's TRUE and FALSE macros would clash.
#include "draw/jpeg_adapter.h"
#include "image_fixtures.h"

#include <jpeglib.h>

namespace {

// A smooth picture (JPEG's errors stay small on it), bottom-up 24-bit rows.
void smoothAt(int x, int y, uint8_t *r, uint8_t *g, uint8_t *b) {
    *r = static_cast<uint8_t>(x * 4);
    *g = static_cast<uint8_t>(y * 4);
    *b = static_cast<uint8_t>(128 + x - y);
}

// Row y of the picture goes to memory row h - 1 - y, and each row is padded to a multiple of four
// bytes: 33 pixels take 99 bytes and occupy 100.
std::vector<uint8_t> smoothRows(int w, int h) {
    std::vector<uint8_t> rows(imgtest::stride24(w) * h, 0);
    for (int y = 0; y < h; ++y) {
        uint8_t *row = rows.data() + (h - 1 - y) * imgtest::stride24(w);
        for (int x = 0; x < w; ++x) smoothAt(x, y, &row[x * 3 + 2], &row[x * 3 + 1], &row[x * 3]);
    }
    return rows;
}

// Encoding takes two calls: the first returns the byte count and leaves the result behind enc, the
// second copies that many bytes out. An empty vector means that the first call failed. The check
// is an EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value.
std::vector<uint8_t> encodeJpeg(int w, int h, const std::vector<uint8_t> &rows, int quality, int progressive) {
    void *enc = nullptr;
    int32_t n = jpegEncodeDib(&enc, w, h, rows.data(), quality, progressive);
    if (n <= 0) return {};
    std::vector<uint8_t> out(static_cast<size_t>(n));
    EXPECT_EQ(jpegTakeEncoded(enc, n, out.data()), 0);
    return out;
}

// pub must stay the first member: libjpeg hands its callback a pointer to pub, which is cast back
// to the whole struct to reach jump.
struct OracleError {
    jpeg_error_mgr pub;
    jmp_buf jump;
};

// libjpeg itself as the oracle: RGB rows top first.
std::vector<uint8_t> oracleRgb(const std::vector<uint8_t> &jpg, int *w, int *h) {
    jpeg_decompress_struct c;
    OracleError e;
    c.err = jpeg_std_error(&e.pub);
    // libjpeg expects error_exit not to return, and its default one ends the process. Jumping back
    // to the setjmp below turns a decoding error into an empty result instead.
    e.pub.error_exit = [](j_common_ptr p) { longjmp(reinterpret_cast<OracleError *>(p->err)->jump, 1); };
    if (setjmp(e.jump)) {
        jpeg_destroy_decompress(&c);
        return {};
    }
    jpeg_create_decompress(&c);
    jpeg_mem_src(&c, jpg.data(), jpg.size());
    jpeg_read_header(&c, TRUE);
    // This has to stand between reading the header, which picks a default colour space, and
    // starting the decoder, which fixes the output format.
    c.out_color_space = JCS_RGB;
    jpeg_start_decompress(&c);
    std::vector<uint8_t> px(static_cast<size_t>(c.output_width) * c.output_height * 3);
    while (c.output_scanline < c.output_height) {
        // output_scanline is the index of the next row to be read, so it also gives that row's
        // place in px.
        JSAMPROW r = px.data() + static_cast<size_t>(c.output_scanline) * c.output_width * 3;
        jpeg_read_scanlines(&c, &r, 1);
    }
    *w = static_cast<int>(c.output_width);
    *h = static_cast<int>(c.output_height);
    jpeg_finish_decompress(&c);
    jpeg_destroy_decompress(&c);
    return px;
}

// A JPEG of `components` channels in `space`, written by libjpeg directly.
std::vector<uint8_t> libjpegEncode(int w, int h, int components, J_COLOR_SPACE space, uint8_t densityUnit = 1,
                                   uint16_t density = 72) {
    jpeg_compress_struct c;
    jpeg_error_mgr e;
    c.err = jpeg_std_error(&e);
    jpeg_create_compress(&c);
    unsigned char *buf = nullptr;
    unsigned long size = 0;
    // libjpeg allocates buf and replaces it as the file grows, so buf and size are final only
    // after jpeg_finish_compress, and the caller has to free buf.
    jpeg_mem_dest(&c, &buf, &size);
    c.image_width = w;
    c.image_height = h;
    c.input_components = components;
    c.in_color_space = space;
    // The defaults depend on the input colour space, so that is set first. They also reset the
    // density fields, so those are set afterwards.
    jpeg_set_defaults(&c);
    c.density_unit = densityUnit;
    c.X_density = density;
    c.Y_density = density;
    jpeg_start_compress(&c, TRUE);
    std::vector<uint8_t> row(static_cast<size_t>(w) * components);
    while (c.next_scanline < c.image_height) {
        for (size_t i = 0; i < row.size(); ++i) row[i] = static_cast<uint8_t>(i * 5 + c.next_scanline * 9);
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::vector<uint8_t> out(buf, buf + size);
    free(buf);
    return out;
}

// Finds FF followed by the marker byte anywhere in the file. Compressed scan data carries a zero
// after each FF data byte, so picture content cannot pass for a marker.
bool hasMarker(const std::vector<uint8_t> &j, uint8_t marker) {
    for (size_t i = 0; i + 1 < j.size(); ++i)
        if (j[i] == 0xFF && j[i + 1] == marker) return true;
    return false;
}

// Gives the largest difference in a single channel, measured against the formula and not against
// the encoder's input. The rows must be top first and without pad bytes.
int maxError(const std::vector<uint8_t> &rgbTopFirst, int w, int h) {
    int worst = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t c[3];
            smoothAt(x, y, &c[0], &c[1], &c[2]);
            for (int k = 0; k < 3; ++k)
                worst = std::max(worst, std::abs(rgbTopFirst[(y * w + x) * 3 + k] - c[k]));
        }
    return worst;
}

TEST(JpegEncoder, RoundTripsWithinASmallError) {
    // Each of these widths leaves one pad byte per row (99, 3 and 15 bytes of pixels), and no side
    // is a multiple of the 8 x 8 block, so blocks at the edges are only partly filled.
    for (auto [w, h] : {std::pair{33, 17}, std::pair{1, 1}, std::pair{5, 3}}) {
        std::vector<uint8_t> jpg = encodeJpeg(w, h, smoothRows(w, h), 95, 0);
        ASSERT_FALSE(jpg.empty());
        int ow = 0, oh = 0;
        std::vector<uint8_t> rgb = oracleRgb(jpg, &ow, &oh);
        ASSERT_EQ(ow, w);
        ASSERT_EQ(oh, h);
        EXPECT_LE(maxError(rgb, w, h), 12) << w << "x" << h;
    }
}

TEST(JpegEncoder, ProgressiveAndQualityShowInTheFile) {
    std::vector<uint8_t> rows = imgtest::makeDibRows(64, 48);
    std::vector<uint8_t> baseline = encodeJpeg(64, 48, rows, 100, 0);
    std::vector<uint8_t> progressive = encodeJpeg(64, 48, rows, 100, 1);
    std::vector<uint8_t> low = encodeJpeg(64, 48, rows, 10, 0);
    // C0 starts the frame header of a baseline JPEG and C2 that of a progressive one, so a file
    // should hold one and not the other.
    EXPECT_TRUE(hasMarker(baseline, 0xC0));
    EXPECT_FALSE(hasMarker(baseline, 0xC2));
    EXPECT_TRUE(hasMarker(progressive, 0xC2));
    EXPECT_FALSE(hasMarker(progressive, 0xC0));
    EXPECT_LT(low.size() * 2, baseline.size());
    int w = 0, h = 0;
    EXPECT_EQ(oracleRgb(progressive, &w, &h).size(), 64u * 48 * 3);
}

// A progressive file is coded in several passes over the picture, so libjpeg must hold the
// coefficients of all 1600 x 1200 pixels at once, where a baseline encoder can work in strips.
// encodeJpeg gives an empty vector if that fails.
TEST(JpegEncoder, LargeProgressivePagesNeedNoBackingStore) {
    const int w = 1600, h = 1200;
    std::vector<uint8_t> rows(imgtest::stride24(w) * h, 0xC0);
    EXPECT_FALSE(encodeJpeg(w, h, rows, 90, 1).empty());
}

TEST(JpegDecoder, MemoryAndFileGiveBottomUpBgrRows) {
    const int w = 21, h = 13;
    std::vector<uint8_t> jpg = encodeJpeg(w, h, smoothRows(w, h), 95, 1);
    DibHeaderStorage hd{};
    uint8_t *rows = nullptr;
    int32_t dw = 0, dh = 0;
    // The 21 x 13 picture goes into a 42 x 100 box with its aspect kept. The width allows a factor
    // of 2 and the height more, so the drawn size is 42 x 26, while the header keeps the picture's
    // own size.
    ASSERT_EQ(jpegMemoryToDib(static_cast<int32_t>(jpg.size()), jpg.data(), 100, 600, 0, 42, 100, 0, &dw, &dh,
                              &hd, &rows),
              0);
    EXPECT_EQ(hd.header.biWidth, w);
    EXPECT_EQ(hd.header.biHeight, h);
    EXPECT_EQ(hd.header.biBitCount, 24);
    EXPECT_EQ(dw, 42);
    EXPECT_EQ(dh, 26);
    // Back to RGB top first for the comparison.
    std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t *p = rows + (h - 1 - y) * imgtest::stride24(w) + x * 3;
            uint8_t *q = &rgb[(y * w + x) * 3];
            q[0] = p[2];
            q[1] = p[1];
            q[2] = p[0];
        }
    EXPECT_LE(maxError(rgb, w, h), 12);
    freeDibRows(rows);

    std::string dir = imgtest::tempDir();
    imgtest::writeFile(dir + "/p.jpg", jpg);
    ASSERT_EQ(jpegFileToDib((dir + "/p.jpg").c_str(), 100, 600, 0, 1, 1, 1, &dw, &dh, &hd, &rows), 0);
    freeDibRows(rows);
    EXPECT_EQ(jpegFileToDib((dir + "/none.jpg").c_str(), 100, 600, 0, 1, 1, 1, &dw, &dh, &hd, &rows), -2);
    imgtest::writeFile(dir + "/empty.jpg", {});
    // An empty file can be opened, so it fails as bad data and not as a missing file.
    EXPECT_EQ(jpegFileToDib((dir + "/empty.jpg").c_str(), 100, 600, 0, 1, 1, 1, &dw, &dh, &hd, &rows), -3);
    imgtest::run("rm -rf " + dir);
}

TEST(JpegDecoder, GreyGivesEightBitsWithAGreyTable) {
    std::vector<uint8_t> jpg = libjpegEncode(10, 6, 1, JCS_GRAYSCALE);
    DibHeaderStorage hd{};
    uint8_t *rows = nullptr;
    ASSERT_EQ(jpegMemoryToDib(static_cast<int32_t>(jpg.size()), jpg.data(), 100, 600, 0, 1, 1, 1, nullptr,
                              nullptr, &hd, &rows),
              0);
    EXPECT_EQ(hd.header.biBitCount, 8);
    EXPECT_EQ(hd.header.biClrUsed, 256u);
    // Entry i of the colour table must be grey level i, so that an 8-bit pixel's value is its own
    // index.
    for (int i : {0, 77, 255}) {
        EXPECT_EQ(hd.colors[i].rgbBlue, i);
        EXPECT_EQ(hd.colors[i].rgbRed, i);
        EXPECT_EQ(hd.colors[i].rgbReserved, 0);
    }
    freeDibRows(rows);
}

TEST(JpegDecoder, DensityInDotsPerCentimetreBecomesPixelsPerMetre) {
    DibHeaderStorage hd{};
    uint8_t *rows = nullptr;
    // Density unit 2 means dots per centimetre, and 72 of them make 7200 per metre. With unit 1,
    // dots per inch, the header fields are expected to stay 0, as the 300 further down shows.
    std::vector<uint8_t> perCm = libjpegEncode(8, 8, 3, JCS_RGB, 2, 72);
    ASSERT_EQ(jpegMemoryToDib(static_cast<int32_t>(perCm.size()), perCm.data(), 100, 600, 0, 1, 1, 1, nullptr,
                              nullptr, &hd, &rows),
              0);
    EXPECT_EQ(hd.header.biXPelsPerMeter, 7200);
    EXPECT_EQ(hd.header.biYPelsPerMeter, 7200);
    freeDibRows(rows);
    std::vector<uint8_t> perInch = libjpegEncode(8, 8, 3, JCS_RGB, 1, 300);
    ASSERT_EQ(jpegMemoryToDib(static_cast<int32_t>(perInch.size()), perInch.data(), 100, 600, 0, 1, 1, 1,
                              nullptr, nullptr, &hd, &rows),
              0);
    EXPECT_EQ(hd.header.biXPelsPerMeter, 0);
    freeDibRows(rows);
}

TEST(JpegDecoder, CutOffImagesStillDecode) {
    std::vector<uint8_t> jpg = encodeJpeg(40, 40, imgtest::makeDibRows(40, 40), 90, 0);
    size_t sos = 0;
    while (sos + 1 < jpg.size() && !(jpg[sos] == 0xFF && jpg[sos + 1] == 0xDA)) ++sos;
    // The second cut below must land inside the scan: with more than 100 bytes from the scan
    // marker to the end, the midpoint lies at least 50 bytes past the marker.
    ASSERT_LT(sos + 100, jpg.size());
    // Cut off the end-of-image marker only, and in the middle of the scan.
    for (size_t keep : {jpg.size() - 2, (sos + jpg.size()) / 2}) {
        std::vector<uint8_t> cut(jpg.begin(), jpg.begin() + keep);
        DibHeaderStorage hd{};
        uint8_t *rows = nullptr;
        EXPECT_EQ(jpegMemoryToDib(static_cast<int32_t>(cut.size()), cut.data(), 100, 600, 0, 1, 1, 1, nullptr,
                                  nullptr, &hd, &rows),
                  0)
            << keep;
        freeDibRows(rows);
    }
}

TEST(JpegDecoder, DamagedAndHostileInputsGiveMinusThree) {
    std::vector<uint8_t> good = encodeJpeg(16, 16, smoothRows(16, 16), 90, 0);
    struct Case {
        const char *what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}});
    cases.push_back({"garbage", std::vector<uint8_t>(300, 0x5A)});
    cases.push_back({"header only", std::vector<uint8_t>(good.begin(), good.begin() + 20)});
    // This file is well formed; it is refused for its four CMYK channels.
    cases.push_back({"CMYK", libjpegEncode(8, 8, 4, JCS_CMYK)});
    // SOF0 dimensions patched: zero, and beyond what a DIB can hold.
    for (uint16_t dim : {uint16_t{0}, uint16_t{65000}}) {
        auto patched = good;
        for (size_t i = 0; i + 8 < patched.size(); ++i)
            if (patched[i] == 0xFF && patched[i + 1] == 0xC0) {
                // The frame header is FF C0, a two-byte length, one byte of precision, then height
                // and width, high byte first. Height therefore sits at i + 5 and width at i + 7,
                // and 65000 is written as FD E8 in both.
                patched[i + 5] = patched[i + 7] = static_cast<uint8_t>(dim >> 8);
                patched[i + 6] = patched[i + 8] = static_cast<uint8_t>(dim & 0xFF);
                break;
            }
        cases.push_back({"patched dimensions", patched});
    }
    for (const Case &c : cases) {
        DibHeaderStorage hd{};
        // The non-null start value shows that a failing call itself sets rows to null and does not
        // just leave it alone.
        uint8_t *rows = reinterpret_cast<uint8_t *>(1);
        std::vector<uint8_t> exact = c.bytes;
        // data() of an empty vector may be null, so the empty case passes a real address with size
        // 0 and tests the length alone.
        EXPECT_EQ(jpegMemoryToDib(static_cast<int32_t>(exact.size()),
                                  exact.empty() ? good.data() : exact.data(), 100, 600, 0, 1, 1, 1, nullptr,
                                  nullptr, &hd, &rows),
                  -3)
            << c.what;
        EXPECT_EQ(rows, nullptr) << c.what;
    }
}

TEST(JpegDecoder, TextMarkersAreSkipped) {
    std::vector<uint8_t> good = encodeJpeg(8, 8, smoothRows(8, 8), 90, 0);
    // A COM and an APP12 segment behind SOI, and an APP12 with a length below 2.
    std::vector<uint8_t> withText(good.begin(), good.begin() + 2);
    // A segment's length counts its own two bytes: 2 + 5 letters make 7 here, and 2 + 2 make 4 in
    // the APP12 segment below.
    const uint8_t com[] = {0xFF, 0xFE, 0x00, 0x07, 'h', 'e', 'l', 'l', 'o'};
    const uint8_t app12[] = {0xFF, 0xEC, 0x00, 0x04, 0x01, 0x02};
    withText.insert(withText.end(), com, com + sizeof com);
    withText.insert(withText.end(), app12, app12 + sizeof app12);
    withText.insert(withText.end(), good.begin() + 2, good.end());
    DibHeaderStorage hd{};
    uint8_t *rows = nullptr;
    EXPECT_EQ(jpegMemoryToDib(static_cast<int32_t>(withText.size()), withText.data(), 100, 600, 0, 1, 1, 1,
                              nullptr, nullptr, &hd, &rows),
              0);
    freeDibRows(rows);
    std::vector<uint8_t> shortLen(good.begin(), good.begin() + 2);
    // A length of 0 cannot even cover its own two bytes. The decoder may step over the segment or
    // refuse the file, so both codes pass.
    const uint8_t bad[] = {0xFF, 0xEC, 0x00, 0x00};
    shortLen.insert(shortLen.end(), bad, bad + sizeof bad);
    shortLen.insert(shortLen.end(), good.begin() + 2, good.end());
    int r = jpegMemoryToDib(static_cast<int32_t>(shortLen.size()), shortLen.data(), 100, 600, 0, 1, 1, 1,
                            nullptr, nullptr, &hd, &rows);
    EXPECT_TRUE(r == 0 || r == -3);
    // After -3 rows is null and no longer the pointer freed above, so the earlier rows are not
    // freed twice.
    freeDibRows(rows);
}

} // namespace
