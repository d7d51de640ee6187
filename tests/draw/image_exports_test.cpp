// kbDrawImage and kbDrawImageData on PNG and PDF pages: every image kind by
// path and from memory, SRCAND and SRCCOPY, placement with and without an
// image resolution, the image folder and UTF-8 names, Exif JPEGs in memory,
// and every failure as its result.
#include <cstring>

#include "free_drawing_fixture.h"
#include "image_samples.h"

namespace {

using namespace freedraw;

constexpr uint32_t RED_RGB = 0xFF0000, GREEN_RGB = 0x00FF00, WHITE_RGB = 0xFFFFFF;

struct Sample {
    const char *name;
    std::vector<uint8_t> bytes;
    bool onPdf; // metafiles cannot go to PDF pages
};

class ImageExports : public FreeDrawingTest, public ::testing::WithParamInterface<int32_t> {
protected:
    ImageExports() : FreeDrawingTest("kbimgx") {}
    void SetUp() override {
        FreeDrawingTest::SetUp();
        // 20 x 10 pixels of pure red in every kind.
        samples = {{"red.bmp", imagesample::bmp(20, 10, 255, 0, 0), true},
                   {"red.jpg", imagesample::jpeg(20, 10, 255, 0, 0), true},
                   {"red.png", imagesample::png(20, 10, 255, 0, 0), true},
                   {"red.tif", imagesample::tiff(path("scratch.tif"), 20, 10, 255, 0, 0), true},
                   {"red.emf", imagesample::emf(255, 0, 0), false}};
        for (const Sample &s : samples) imagesample::write(path(s.name), s.bytes);
    }
    int at(int32_t h, int32_t v) const { return static_cast<int>(px(v, dpiOf(h))); }
    std::vector<Sample> samples;
};

TEST_P(ImageExports, EveryKindByPathAndFromMemoryInBothModes) {
    const bool pdf = GetParam() == KB_KIND_PDF;
    const int32_t h = open(GetParam());
    ASSERT_EQ(kbSetLong(h, KB_LONG_TEXT_COLOUR, 0x00FF00), 0); // green fills under the images
    ASSERT_EQ(kbSetLong(h, KB_LONG_FILL, 1), 0);
    // Row 0 by path, row 1 from memory; columns: each kind with SRCCOPY and
    // with SRCAND over a green box (red AND green is black).
    struct Placed {
        int32_t x, y;
        int32_t mode;
        bool drawn;
    };
    std::vector<Placed> placed;
    for (int row = 0; row < 2; ++row)
        for (size_t k = 0; k < samples.size(); ++k)
            for (int32_t mode : {KB_IMAGE_OPAQUE, KB_IMAGE_TRANSPARENT_WHITE}) {
                const int32_t x = 1000 + static_cast<int32_t>(k) * 3500 + (mode == KB_IMAGE_OPAQUE ? 0 : 1600);
                const int32_t y = 1000 + row * 2500;
                ASSERT_EQ(kbDrawBox(h, x, y, x + 1400, y + 700, 0, 0), 0);
                const Sample &s = samples[k];
                const int32_t rc =
                    row == 0
                        ? kbDrawImage(h, x, y, x + 1400, y + 700, KB_IMAGE_DPI_FIT, mode, path(s.name).c_str())
                        : kbDrawImageData(h, x, y, x + 1400, y + 700, KB_IMAGE_DPI_FIT, mode,
                                          static_cast<int32_t>(s.bytes.size()), s.bytes.data());
                EXPECT_EQ(rc, pdf && !s.onPdf ? KB_ERR_IMAGE_DRAW : KB_OK) << s.name << " row " << row;
                placed.push_back({x, y, mode, !pdf || s.onPdf});
            }
    // White under SRCAND lets the green through, on both outputs.
    const std::vector<uint8_t> white = imagesample::bmp(20, 10, 255, 255, 255);
    ASSERT_EQ(kbDrawBox(h, 1000, 6000, 2400, 6700, 0, 0), 0);
    ASSERT_EQ(kbDrawImageData(h, 1000, 6000, 2400, 6700, KB_IMAGE_DPI_FIT, KB_IMAGE_TRANSPARENT_WHITE,
                              static_cast<int32_t>(white.size()), white.data()),
              0);
    ASSERT_EQ(kbDrawBox(h, 3000, 6000, 4400, 6700, 0, 0), 0);
    ASSERT_EQ(kbDrawImageData(h, 3000, 6000, 4400, 6700, KB_IMAGE_DPI_FIT, KB_IMAGE_OPAQUE,
                              static_cast<int32_t>(white.size()), white.data()),
              0);
    const Raster r = page(h);
    EXPECT_TRUE(near(r.at(at(h, 1700), at(h, 6350)), GREEN_RGB, 12));
    EXPECT_TRUE(near(r.at(at(h, 3700), at(h, 6350)), WHITE_RGB, 12));
    for (size_t i = 0; i < placed.size(); ++i) {
        const Placed &p = placed[i];
        const bool metafile = std::strcmp(samples[(i / 2) % samples.size()].name, "red.emf") == 0;
        const uint32_t got = r.at(at(h, p.x + 700), at(h, p.y + 350));
        // Red AND green is black on a page image; a PDF page shows what is
        // not white of an SRCAND picture over what lies under it; metafiles
        // play as they were recorded.
        const uint32_t anded = pdf || metafile ? RED_RGB : 0;
        const uint32_t want = !p.drawn ? GREEN_RGB : p.mode == KB_IMAGE_OPAQUE ? RED_RGB : anded;
        EXPECT_TRUE(near(got, want, 12)) << samples[(i / 2) % samples.size()].name << " #" << i << " "
                                         << std::hex << got << " want " << want;
    }
}

TEST_P(ImageExports, ResolutionOrBox) {
    const int32_t h = open(GetParam());
    const int dpi = dpiOf(h);
    // At the page's own resolution the image keeps its 20 x 10 pixels,
    // whatever the box; without a resolution it fills the box (fit 1), or
    // keeps its aspect ratio in the middle of it (fit 0).
    ASSERT_EQ(kbDrawImage(h, 1000, 1000, 1000, 1000, static_cast<uint32_t>(dpi), KB_IMAGE_OPAQUE,
                          path("red.bmp").c_str()),
              0);
    ASSERT_EQ(
        kbDrawImage(h, 5000, 1000, 9000, 3000, KB_IMAGE_DPI_FIT, KB_IMAGE_OPAQUE, path("red.bmp").c_str()), 0);
    ASSERT_EQ(kbSetLong(h, KB_LONG_IMAGE_FIT, 0), 0);
    ASSERT_EQ(
        kbDrawImage(h, 10000, 1000, 14000, 5000, KB_IMAGE_DPI_FIT, KB_IMAGE_OPAQUE, path("red.bmp").c_str()),
        0);
    const Raster r = page(h);
    const Box own = inkIn(r, {at(h, 500), at(h, 500), at(h, 4500), at(h, 4500)});
    EXPECT_NEAR(own.left, px(1000, dpi), 1.5) << show(own);
    EXPECT_NEAR(own.right - own.left + 1, 20, 1) << show(own);
    EXPECT_NEAR(own.bottom - own.top + 1, 10, 1) << show(own);
    const Box filled = inkIn(r, {at(h, 4800), at(h, 800), at(h, 9200), at(h, 3200)});
    EXPECT_NEAR(filled.left, px(5000, dpi), 1.5) << show(filled);
    EXPECT_NEAR(filled.right, px(9000, dpi), 2) << show(filled);
    EXPECT_NEAR(filled.bottom, px(3000, dpi), 2) << show(filled);
    // 2:1 in a square box: the full width, half the height, centred.
    const Box kept = inkIn(r, {at(h, 9800), at(h, 800), at(h, 14200), at(h, 5200)});
    EXPECT_NEAR(kept.left, px(10000, dpi), 1.5) << show(kept);
    EXPECT_NEAR(kept.right, px(14000, dpi), 2) << show(kept);
    EXPECT_NEAR(kept.top, px(2000, dpi), 3) << show(kept);
    EXPECT_NEAR(kept.bottom, px(4000, dpi), 3) << show(kept);
}

INSTANTIATE_TEST_SUITE_P(PngAndPdf, ImageExports, ::testing::Values(KB_KIND_PNG, KB_KIND_PDF),
                         [](const auto &info) { return info.param == KB_KIND_PDF ? "Pdf" : "Png"; });

// Every output a picture is drawn on: a page image, a PDF page, a
// printer's page.
struct Output {
    const char *name;
    int32_t kind;
};
constexpr Output EVERY_OUTPUT[] = {{"png", KB_KIND_PNG}, {"pdf", KB_KIND_PDF}, {"printer", KB_KIND_PRINTER}};

class ImageExportsPng : public ImageExports {
protected:
    // A job of `kind` with its page open: PNG or PDF as open() makes them, or
    // a printer job on the virtual printer printing to the file `printed`.
    int32_t openOutput(int32_t kind, const std::string &printed) {
        if (kind != KB_KIND_PRINTER) return open(kind);
        const int32_t h = kbCreate(KB_KIND_PRINTER, 0, reinterpret_cast<KBHDC>(printerDc), 0, 0, 0, nullptr);
        EXPECT_GT(h, 0);
        if (h <= 0) return h;
        handles_.push_back(h);
        EXPECT_EQ(kbStartDoc(h, "printer", printed.c_str()), 0);
        return h;
    }
};

TEST_F(ImageExportsPng, FailuresAsResults) {
    const int32_t h = open(KB_KIND_PNG);
    imagesample::write(path("broken.png"), {0x89, 'P', 'N', 'G', 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    imagesample::write(path("short.bmp"), {'B', 'M', 1, 2});
    imagesample::write(path("noise"), std::vector<uint8_t>(64, 0x55));
    const std::vector<uint8_t> png = samples[2].bytes;
    const std::vector<uint8_t> cut(png.begin(), png.begin() + 40);
    const std::vector<uint8_t> noise(64, 0x55);
    const std::vector<uint8_t> exif = imagesample::exifJpeg(20, 10, 255, 0, 0);
    ASSERT_FALSE(exif.empty());
    imagesample::write(path("camera"), exif);
    const struct {
        const char *what;
        int32_t got, want;
    } cases[] = {
        {"missing file",
         kbDrawImage(h, 0, 0, 500, 500, KB_IMAGE_DPI_FIT, KB_IMAGE_OPAQUE, path("none.png").c_str()),
         KB_ERR_IMAGE_FILE},
        {"undecodable png",
         kbDrawImage(h, 0, 0, 500, 500, KB_IMAGE_DPI_FIT, KB_IMAGE_OPAQUE, path("broken.png").c_str()),
         KB_ERR_IMAGE_FORMAT},
        {"short bmp",
         kbDrawImage(h, 0, 0, 500, 500, KB_IMAGE_DPI_FIT, KB_IMAGE_OPAQUE, path("short.bmp").c_str()),
         KB_ERR_IMAGE_FORMAT},
        {"no known kind",
         kbDrawImage(h, 0, 0, 500, 500, KB_IMAGE_DPI_FIT, KB_IMAGE_OPAQUE, path("noise").c_str()),
         KB_ERR_IMAGE_FORMAT},
        {"path too long",
         kbDrawImage(h, 0, 0, 500, 500, KB_IMAGE_DPI_FIT, KB_IMAGE_OPAQUE, std::string(300, 'a').c_str()),
         KB_ERR_IMAGE_FILE},
        // A file is told by its name or its JFIF mark: an Exif file without
        // an ending is not taken for a JPEG.
        {"exif file without ending",
         kbDrawImage(h, 0, 0, 500, 500, KB_IMAGE_DPI_FIT, KB_IMAGE_OPAQUE, path("camera").c_str()),
         KB_ERR_IMAGE_FORMAT},
        {"cut png in memory",
         kbDrawImageData(h, 0, 0, 500, 500, KB_IMAGE_DPI_FIT, KB_IMAGE_OPAQUE, static_cast<int32_t>(cut.size()),
                         cut.data()),
         KB_ERR_IMAGE_FORMAT},
        {"noise in memory",
         kbDrawImageData(h, 0, 0, 500, 500, KB_IMAGE_DPI_FIT, KB_IMAGE_OPAQUE,
                         static_cast<int32_t>(noise.size()), noise.data()),
         KB_ERR_IMAGE_FORMAT},
        {"exif in memory",
         kbDrawImageData(h, 0, 0, 500, 500, KB_IMAGE_DPI_FIT, KB_IMAGE_OPAQUE,
                         static_cast<int32_t>(exif.size()), exif.data()),
         KB_OK},
        {"image at 300 dpi in a box of no width",
         kbDrawImage(h, 600, 0, 600, 0, 300, KB_IMAGE_OPAQUE, path("red.bmp").c_str()), KB_OK},
    };
    for (const auto &c : cases) EXPECT_EQ(c.got, c.want) << c.what;
    const Raster r = pageOf(h);
    EXPECT_TRUE(near(r.at(at(h, 250), at(h, 100)), RED_RGB, 12)); // the Exif picture
    EXPECT_TRUE(r.inked(at(h, 600) + 1, 1));                      // the 300 dpi picture
}

TEST_F(ImageExportsPng, TheImageFolderFirstAndUtf8Names) {
    const int32_t h = open(KB_KIND_PNG);
    std::filesystem::create_directory(dir / "images");
    imagesample::write((dir / "images" / "logo.bmp").string(), imagesample::bmp(8, 8, 0, 0, 255));
    imagesample::write((dir / "images" / "red.png").string(), imagesample::png(8, 8, 0, 0, 255));
    ASSERT_EQ(kbSetString(h, KB_STRING_IMAGE_FOLDER, (dir / "images").string().c_str()), 0);
    // The base name is looked up in the folder first; a name not there is
    // tried as given.
    EXPECT_EQ(
        kbDrawImage(h, 1000, 1000, 2000, 2000, KB_IMAGE_DPI_FIT, KB_IMAGE_OPAQUE, "C:\\elsewhere\\logo.bmp"),
        KB_OK);
    EXPECT_EQ(
        kbDrawImage(h, 3000, 1000, 4000, 2000, KB_IMAGE_DPI_FIT, KB_IMAGE_OPAQUE, "D:\\pictures\\red.png"),
        KB_OK);
    EXPECT_EQ(
        kbDrawImage(h, 5000, 1000, 6000, 2000, KB_IMAGE_DPI_FIT, KB_IMAGE_OPAQUE, path("red.jpg").c_str()),
        KB_OK);
    imagesample::write(path("\xE8\xB5\xA4.tif"), samples[3].bytes);   // 赤.tif
    ASSERT_EQ(kbSetLong(h, KB_LONG_STRING_MODE, KB_STRINGS_UTF8), 0); // UTF-8 strings
    EXPECT_EQ(kbDrawImage(h, 7000, 1000, 8000, 2000, KB_IMAGE_DPI_FIT, KB_IMAGE_OPAQUE,
                          path("\xE8\xB5\xA4.tif").c_str()),
              KB_OK);
    EXPECT_EQ(
        kbDrawImage(h, 9000, 1000, 9900, 2000, KB_IMAGE_DPI_FIT, KB_IMAGE_OPAQUE, "C:\\elsewhere\\none.bmp"),
        KB_ERR_IMAGE_FILE);
    const Raster r = pageOf(h);
    EXPECT_TRUE(near(r.at(at(h, 1500), at(h, 1500)), 0x0000FF, 12));
    EXPECT_TRUE(near(r.at(at(h, 3500), at(h, 1500)), 0x0000FF, 12)); // the folder's red.png is blue
    EXPECT_TRUE(near(r.at(at(h, 5500), at(h, 1500)), RED_RGB, 12));
    EXPECT_TRUE(near(r.at(at(h, 7500), at(h, 1500)), RED_RGB, 12));
    EXPECT_EQ(r.at(at(h, 9500), at(h, 1500)), WHITE_RGB);
}

// Bytes that are no picture are one failure on every output: the PDF page,
// which takes no metafile, tells them from a metafile as the page image and
// the printer do when they try to play them.
TEST_F(ImageExportsPng, NotAPictureIsTheFormatFailureOnEveryOutput) {
    const std::vector<uint8_t> noise(64, 0x55);
    const std::string text = "this is not a picture";
    const std::vector<uint8_t> png = samples[2].bytes;
    const std::vector<uint8_t> cut(png.begin(), png.begin() + 40);
    imagesample::write(path("noise"), noise);
    imagesample::write(path("noise.emf"), noise);
    imagesample::write(path("broken.png"), {0x89, 'P', 'N', 'G', 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    imagesample::write(path("noise.jpg"), noise);
    imagesample::write(path("noise.tif"), noise);
    imagesample::write(path("noise.bmp"), noise);
    const std::vector<uint8_t> emf = samples[4].bytes;
    for (const Output &o : EVERY_OUTPUT) {
        SCOPED_TRACE(o.name);
        const int32_t h = openOutput(o.kind, path("printer.pdf"));
        ASSERT_GT(h, 0);
        auto fromMemory = [&](const void *bytes, size_t size) {
            return kbDrawImageData(h, 0, 0, 500, 500, KB_IMAGE_DPI_FIT, KB_IMAGE_OPAQUE,
                                   static_cast<int32_t>(size), bytes);
        };
        auto fromFile = [&](const char *name) {
            return kbDrawImage(h, 0, 0, 500, 500, KB_IMAGE_DPI_FIT, KB_IMAGE_OPAQUE, path(name).c_str());
        };
        EXPECT_EQ(fromMemory(noise.data(), noise.size()), KB_ERR_IMAGE_FORMAT) << "noise in memory";
        EXPECT_EQ(fromMemory(text.data(), text.size()), KB_ERR_IMAGE_FORMAT) << "text in memory";
        EXPECT_EQ(fromMemory(cut.data(), cut.size()), KB_ERR_IMAGE_FORMAT) << "cut png in memory";
        EXPECT_EQ(fromFile("noise"), KB_ERR_IMAGE_FORMAT) << "noise file without ending";
        EXPECT_EQ(fromFile("noise.emf"), KB_ERR_IMAGE_FORMAT) << "noise named as a metafile";
        for (const char *file : {"broken.png", "noise.jpg", "noise.tif", "noise.bmp"})
            EXPECT_EQ(fromFile(file), KB_ERR_IMAGE_FORMAT) << file;
        for (const char *file : {"none.png", "none.jpg", "none.tif", "none.bmp"})
            EXPECT_EQ(fromFile(file), KB_ERR_IMAGE_FILE) << file;
        EXPECT_EQ(fromFile("none.emf"), KB_ERR_IMAGE_FILE) << "missing metafile";
        // A real metafile is a picture: drawn, except on a PDF page.
        const int32_t metafile = o.kind == KB_KIND_PDF ? KB_ERR_IMAGE_DRAW : KB_OK;
        EXPECT_EQ(fromMemory(emf.data(), emf.size()), metafile) << "metafile in memory";
        EXPECT_EQ(fromFile("red.emf"), metafile) << "metafile file";
    }
}

// A w x h 16-bit BMP under BI_BITFIELDS with all three masks 0, every
// pixel `pixel`.
std::vector<uint8_t> zeroMaskBmp(int w, int h, uint16_t pixel) {
    const size_t stride = (static_cast<size_t>(w) * 2 + 3) / 4 * 4, offset = 54 + 12;
    std::vector<uint8_t> out(offset + stride * static_cast<size_t>(h), 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    out[0] = 'B', out[1] = 'M';
    put32(2, static_cast<uint32_t>(out.size()));
    put32(10, static_cast<uint32_t>(offset));
    put32(14, 40);
    put32(18, static_cast<uint32_t>(w));
    put32(22, static_cast<uint32_t>(h));
    out[26] = 1, out[28] = 16;
    put32(30, 3); // BI_BITFIELDS
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            out[offset + y * stride + x * 2] = static_cast<uint8_t>(pixel);
            out[offset + y * stride + x * 2 + 1] = static_cast<uint8_t>(pixel >> 8);
        }
    return out;
}

// One BMP gets one answer on every output: zero bit-field masks are read
// as 5-5-5 (and the picture drawn in its colour), and headers that do not
// decode are the format failure, from memory and from a file alike.
TEST_F(ImageExportsPng, EveryOutputGivesABmpTheSameAnswer) {
    const std::vector<uint8_t> good = samples[0].bytes; // 20 x 10, 24 bits
    auto patched = [&](size_t at, std::vector<uint8_t> bytes) {
        std::vector<uint8_t> b = good;
        std::copy(bytes.begin(), bytes.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
        return b;
    };
    const struct {
        const char *name;
        std::vector<uint8_t> bytes;
    } damaged[] = {
        {"core_size.bmp", patched(14, {12, 0, 0, 0})}, // a 12-byte header size over 40 bytes
        {"bits7.bmp", patched(28, {7, 0})},
        {"rle8_on_24.bmp", patched(30, {1, 0, 0, 0})},
    };
    for (const auto &d : damaged) imagesample::write(path(d.name), d.bytes);
    const std::vector<uint8_t> red555 = zeroMaskBmp(20, 10, 0x7C00);
    imagesample::write(path("red555.bmp"), red555);

    for (const Output &o : EVERY_OUTPUT) {
        SCOPED_TRACE(o.name);
        const std::string printed = path(std::string("bmp-") + o.name + ".pdf");
        const int32_t h = openOutput(o.kind, printed);
        ASSERT_GT(h, 0);
        for (const auto &d : damaged) {
            EXPECT_EQ(kbDrawImageData(h, 0, 0, 500, 500, KB_IMAGE_DPI_FIT, KB_IMAGE_OPAQUE,
                                      static_cast<int32_t>(d.bytes.size()), d.bytes.data()),
                      KB_ERR_IMAGE_FORMAT)
                << d.name << " in memory";
            EXPECT_EQ(kbDrawImage(h, 0, 0, 500, 500, KB_IMAGE_DPI_FIT, KB_IMAGE_OPAQUE, path(d.name).c_str()),
                      KB_ERR_IMAGE_FORMAT)
                << d.name;
        }
        EXPECT_EQ(kbDrawImageData(h, 1000, 1000, 3000, 2000, KB_IMAGE_DPI_FIT, KB_IMAGE_OPAQUE,
                                  static_cast<int32_t>(red555.size()), red555.data()),
                  KB_OK);
        EXPECT_EQ(kbDrawImage(h, 4000, 1000, 6000, 2000, KB_IMAGE_DPI_FIT, KB_IMAGE_OPAQUE,
                              path("red555.bmp").c_str()),
                  KB_OK);
        Raster r;
        int dpi = 96;
        if (o.kind == KB_KIND_PRINTER) {
            EXPECT_EQ(kbEndPage(h), 0);
            EXPECT_EQ(kbEndDoc(h), 0);
            r = renderPdf(printed, dpi);
        } else {
            dpi = dpiOf(h);
            r = page(h);
        }
        for (const int32_t x : {2000, 5000})
            EXPECT_TRUE(near(r.at(static_cast<int>(px(x, dpi)), static_cast<int>(px(1500, dpi))), RED_RGB, 12))
                << "the zero-mask picture at " << x << ": " << std::hex
                << r.at(static_cast<int>(px(x, dpi)), static_cast<int>(px(1500, dpi)));
    }
}

} // namespace

// A metafile whose one shaded triangle reaches 2^27 units below its frame
// (red at its right corner, green at its top-left one, blue far below):
// the part inside the box is drawn in the colours of its corners.
TEST_F(ImageExportsPng, AMetafileTriangleReachingFarOffDrawsItsPartInTheBox) {
    const int32_t h = open(KB_KIND_PNG);
    const std::string emf = std::string(KB_SOURCE_DIR) +
                            "/tests/fuzz/seeds/emf_player_fuzz/hostile-gradient-triangle.emf";
    const int32_t x = 1000, y = 1000, w = 6000, hgt = 4000;
    ASSERT_EQ(kbDrawImage(h, x, y, x + w, y + hgt, KB_IMAGE_DPI_FIT, KB_IMAGE_OPAQUE, emf.c_str()), KB_OK);
    const Raster r = page(h);
    // Places as shares of the box: under the diagonal from the top-left
    // corner near the green corner, near the red one, and above it.
    auto inBox = [&](double fx, double fy) {
        return r.at(at(h, x + int32_t(fx * w)), at(h, y + int32_t(fy * hgt)));
    };
    const uint32_t nearGreen = inBox(0.03, 0.3), nearRed = inBox(0.9, 0.8), above = inBox(0.8, 0.1);
    EXPECT_GT((nearGreen >> 8) & 0xFF, 200u) << std::hex << nearGreen;
    EXPECT_LT((nearGreen >> 16) & 0xFF, 60u) << std::hex << nearGreen;
    EXPECT_GT((nearRed >> 16) & 0xFF, 180u) << std::hex << nearRed;
    EXPECT_LT((nearRed >> 8) & 0xFF, 80u) << std::hex << nearRed;
    EXPECT_LT(nearRed & 0xFF, 20u) << std::hex << nearRed;
    EXPECT_EQ(above, WHITE_RGB);
}
