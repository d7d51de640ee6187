// Decompression bombs: tiny files whose headers claim enormous pictures or
// pages are refused quickly with their codes, before anything large is
// allocated. Each case runs in a child process whose peak memory and largest
// allocation are read back.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "kbrapi101.h"
#include "support/child_peak.h"
#include "support/form_builder.h"
#include "support/job_devices_fixture.h"
#include "support/picture_files.h"

// After the platform headers: these define TRUE and FALSE as macros.
#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

namespace {

// Far below any of the bombs' claims, far above what refusing them takes.
constexpr int64_t PEAK_LIMIT_KB = 64 * 1024;
constexpr uint64_t BLOCK_LIMIT = 64u << 20;
constexpr double SECONDS_LIMIT = 10;

void put16be(std::vector<uint8_t> &b, size_t at, uint32_t v) {
    b[at] = static_cast<uint8_t>(v >> 8);
    b[at + 1] = static_cast<uint8_t>(v);
}
void put32be(std::vector<uint8_t> &b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}
void put16(std::vector<uint8_t> &b, uint32_t v) {
    for (int i = 0; i < 2; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void put32(std::vector<uint8_t> &b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A real 16 x 16 JPEG (written by libjpeg) whose frame header then claims
// width x height.
std::vector<uint8_t> jpegClaiming(uint32_t width, uint32_t height) {
    std::vector<uint8_t> b = kbtest::encodeJpeg(16, 16, 3, std::vector<uint8_t>(16 * 16 * 3, 0x80), 20, false);
    for (size_t i = 0; i + 9 < b.size(); ++i) {
        if (b[i] == 0xFF && b[i + 1] == 0xC0) { // SOF0: length, precision, height, width
            put16be(b, i + 5, height);
            put16be(b, i + 7, width);
            break;
        }
    }
    return b;
}

// A 1 x 1 PNG (written by libpng) whose IHDR then claims width x height,
// its checksum made again.
std::vector<uint8_t> pngClaiming(uint32_t width, uint32_t height) {
    std::vector<uint8_t> out;
    png_structp p = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(p);
    png_set_write_fn(
        p, &out,
        [](png_structp s, png_bytep data, size_t n) {
            auto *o = static_cast<std::vector<uint8_t> *>(png_get_io_ptr(s));
            o->insert(o->end(), data, data + n);
        },
        nullptr);
    png_set_IHDR(p, info, 1, 1, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(p, info);
    png_byte pixel[3] = {1, 2, 3};
    png_write_row(p, pixel);
    png_write_end(p, info);
    png_destroy_write_struct(&p, &info);
    // Signature 8, IHDR length 4 and type 4: width at 16, height at 20, CRC at 29.
    put32be(out, 16, width);
    put32be(out, 20, height);
    put32be(out, 29, static_cast<uint32_t>(crc32(0, out.data() + 12, 17)));
    return out;
}

// A little-endian TIFF of one 8-bit RGB (or other `photometric`) strip whose
// directory claims width x height; the strip holds a few bytes.
std::vector<uint8_t> tiffClaiming(uint32_t width, uint32_t height, uint32_t photometric = 2) {
    std::vector<uint8_t> b = {'I', 'I', 42, 0};
    put32(b, 8);
    struct Entry {
        uint16_t tag, type;
        uint32_t value;
    };
    const uint32_t entries = 9, dataAt = 8 + 2 + entries * 12 + 4;
    const Entry list[entries] = {{256, 4, width}, {257, 4, height},      {258, 3, 8},
                                 {259, 3, 1},     {262, 3, photometric}, {273, 4, dataAt},
                                 {277, 3, 3},     {278, 4, height},      {279, 4, 16}};
    put16(b, entries);
    for (const Entry &e : list) {
        put16(b, e.tag);
        put16(b, e.type);
        put32(b, 1);
        if (e.type == 3) {
            put16(b, e.value);
            put16(b, 0);
        } else {
            put32(b, e.value);
        }
    }
    put32(b, 0);
    b.resize(b.size() + 16, 0x55);
    return b;
}

// An RLE8 BMP of 1101 bytes claiming 4 x 117,506,307 pixels.
std::vector<uint8_t> rle8Claiming() {
    std::vector<uint8_t> b = {'B', 'M'};
    const uint32_t table = 256 * 4, offset = 14 + 40 + table, rle = 23;
    put32(b, offset + rle);
    put32(b, 0);
    put32(b, offset);
    put32(b, 40);
    put32(b, 4);
    put32(b, 117506307);
    put16(b, 1);
    put16(b, 8);
    put32(b, 1); // BI_RLE8
    put32(b, rle);
    for (int i = 0; i < 4; ++i) put32(b, 0);
    for (uint32_t i = 0; i < table; ++i) b.push_back(static_cast<uint8_t>(i));
    const uint8_t runs[rle] = {4, 1, 0, 0, 4, 2, 0, 0, 4, 3, 0, 0, 0, 2, 0, 255, 4, 4, 0, 0, 0, 0, 0};
    b.insert(b.end(), runs, runs + rle);
    return b;
}

class ImageBombs : public JobDevicesTest {
protected:
    ImageBombs() : JobDevicesTest("kbbombs") {}

    std::string save(const std::vector<uint8_t> &bytes, const std::string &name) {
        const std::string p = path(name);
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return p;
    }
    // Pages of 10 cm square unless the form or the caller says otherwise.
    int32_t pngPageJob() {
        return kbCreate(KB_KIND_PNG, 0, reinterpret_cast<KBHDC>(printerDc), 0, 10000, 10000,
                        path("page.png").c_str());
    }
    int32_t pdfJob(int32_t width = 10000, int32_t height = 10000) {
        return kbCreate(KB_KIND_PDF, 0, 0, 0, width, height, path("out.pdf").c_str());
    }
    // drawDib of the file onto a fresh job's first page, in the child.
    static int32_t drawOn(int32_t job, const std::string &file) {
        if (job <= 0) return 1000;
        kbStartDoc(job, "bomb", nullptr);
        const KBHDC dc = static_cast<KBHDC>(static_cast<uint32_t>(kbGetLong(job, KB_QUERY_OUTPUT_DC)));
        const int32_t rc = drawDib(job, 0, dc, 100, 600, file.c_str(), 0, 0, 0, 2000, 2000, KB_ROP_SRCCOPY, 1);
        kbAbortDoc(job);
        kbClose(job);
        return rc;
    }
    static void expectCheap(const childpeak::Cost &c, int32_t result, const std::string &what) {
        SCOPED_TRACE(what);
        ASSERT_TRUE(c.exited);
        EXPECT_EQ(c.result, result);
        EXPECT_LT(c.peakGrowthKb, PEAK_LIMIT_KB);
        EXPECT_LT(c.largestBlock, BLOCK_LIMIT);
        EXPECT_LT(c.seconds, SECONDS_LIMIT);
    }
};

TEST_F(ImageBombs, HeadersClaimingTooManyPixelsAreRefusedBeforeAllocating) {
    struct Bomb {
        const char *what;
        std::vector<uint8_t> bytes;
        const char *name;
        int32_t onPage, onPdf; // drawDib's results on a page image and on PDF
    };
    const Bomb bombs[] = {
        {"JPEG 20000 x 20000", jpegClaiming(20000, 20000), "bomb.jpg", KB_DIB_NOT_DECODED, KB_DIB_NOT_DECODED},
        {"PNG 20000 x 20000", pngClaiming(20000, 20000), "bomb.png", KB_DIB_NOT_DECODED, KB_DIB_BAD_SOURCE},
        {"TIFF 26000 x 26000", tiffClaiming(26000, 26000), "bomb.tif", KB_DIB_NOT_DECODED, KB_DIB_BAD_SOURCE},
        {"RLE8 BMP 4 x 117506307", rle8Claiming(), "bomb.bmp", KB_DIB_BMP_HEADER, KB_DIB_BMP_HEADER},
        {"PNG 16385 x 16384", pngClaiming(16385, 16384), "wide.png", KB_DIB_NOT_DECODED, KB_DIB_BAD_SOURCE},
    };
    for (const Bomb &b : bombs) {
        const std::string file = save(b.bytes, b.name);
        if (std::string(b.what).rfind("RLE8", 0) == 0) {
            EXPECT_EQ(b.bytes.size(), 1101u);
        }
        expectCheap(childpeak::run([&] { return drawOn(pngPageJob(), file); }), b.onPage,
                    std::string(b.what) + " on a page image");
        expectCheap(childpeak::run([&] { return drawOn(pdfJob(), file); }), b.onPdf,
                    std::string(b.what) + " on PDF");
    }
}

TEST_F(ImageBombs, PicturesWithinTheLimitTheirDataCannotFillAreRefusedQuickly) {
    // 16000 x 16000 passes the pixel limit; a few hundred bytes cannot make it.
    struct Bomb {
        const char *what;
        std::vector<uint8_t> bytes;
        const char *name;
        int32_t onPage, onPdf;
    };
    const Bomb bombs[] = {
        {"JPEG whose scan ends at its first block", jpegClaiming(16000, 16000), "short.jpg", KB_DIB_NOT_DECODED,
         KB_DIB_NOT_DECODED},
        {"PNG of one pixel's data", pngClaiming(16000, 16000), "short.png", KB_DIB_NOT_DECODED,
         KB_DIB_BAD_SOURCE},
        {"uncompressed RGB TIFF", tiffClaiming(16000, 16000), "short-rgb.tif", KB_DIB_NOT_DECODED,
         KB_DIB_BAD_SOURCE},
        {"uncompressed YCbCr TIFF", tiffClaiming(16000, 16000, 6), "short-ycbcr.tif", KB_DIB_NOT_DECODED,
         KB_DIB_BAD_SOURCE},
    };
    for (const Bomb &b : bombs) {
        const std::string file = save(b.bytes, b.name);
        expectCheap(childpeak::run([&] { return drawOn(pngPageJob(), file); }), b.onPage,
                    std::string(b.what) + " on a page image");
        expectCheap(childpeak::run([&] { return drawOn(pdfJob(), file); }), b.onPdf,
                    std::string(b.what) + " on PDF");
    }
}

TEST_F(ImageBombs, LongPicturesWithinTheLimitStillDraw) {
    // The limit counts pixels: a genuine picture 20000 pixels wide and one
    // high is drawn.
    std::vector<uint8_t> out;
    png_structp p = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(p);
    png_set_write_fn(
        p, &out,
        [](png_structp s, png_bytep data, size_t n) {
            auto *o = static_cast<std::vector<uint8_t> *>(png_get_io_ptr(s));
            o->insert(o->end(), data, data + n);
        },
        nullptr);
    png_set_IHDR(p, info, 20000, 1, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(p, info);
    std::vector<png_byte> row(20000 * 3, 0x40);
    png_write_row(p, row.data());
    png_write_end(p, info);
    png_destroy_write_struct(&p, &info);
    const std::string file = save(out, "long.png");
    const childpeak::Cost c = childpeak::run([&] { return drawOn(pngPageJob(), file); });
    EXPECT_EQ(c.result, 0);
#ifdef KB_CHILD_PEAK_HOOKS
    EXPECT_GE(c.largestBlock, 20000u * 3); // the measure sees the decoder's rows
#endif
    EXPECT_EQ(drawOn(pdfJob(), file), 0);
}

TEST_F(ImageBombs, PaperNeedingAGiantPageBitmapIsRefused) {
    // A version-101 form of 400000 x 400000 twips (seven metres square):
    // its page bitmap would pass the limit on every output that keeps one.
    fb::Form f;
    f.version = 101;
    fb::Section s;
    s.name = "HUGE";
    s.paperWidth = s.areaWidth = 400000;
    s.paperHeight = s.areaHeight = 400000;
    s.items = {fb::line(0, 0, 1000, 0)};
    f.sections = {s};
    const std::string form = path("huge.frm");
    ASSERT_TRUE(fb::writeForm(f, form));
    auto load = [&](int32_t job) {
        if (job <= 0) return 1000;
        const int32_t set = kbSetForm(job, form.c_str(), 1, "", 100, 0, 0);
        // Refused, the form is gone and a document starts on a plain page.
        const int32_t started = kbStartDoc(job, "doc", nullptr);
        kbAbortDoc(job);
        kbClose(job);
        return set * 100 + started;
    };
    expectCheap(childpeak::run([&] { return load(pdfJob()); }), -200, "PDF");
    expectCheap(childpeak::run([&] { return load(pngPageJob()); }), -200, "page image");
}

TEST_F(ImageBombs, AGiantPageSizeIsRefusedAtStartDoc) {
    // No form: the PDF page takes the size given to kbCreate, here a
    // kilometre square.
    auto start = [&] {
        const int32_t job = pdfJob(100000000, 100000000);
        if (job <= 0) return 1000;
        const int32_t rc = kbStartDoc(job, "doc", nullptr);
        kbClose(job);
        return rc;
    };
    expectCheap(childpeak::run(start), -2, "PDF");
}

} // namespace
