// drawDib and drawDibData: kinds, placement in the box as pixels on a page
// image, PNG transparency, and the failure results.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../platform/emf_builder.h"
#include "../support/form_builder.h"
#include "core/job_context.h"
#include "core/job_table.h"
#include "core/page_start.h"
#include "draw/image_draw.h"
#include "draw/jpeg_adapter.h"
#include "kbrapi101.h"
#include "platform/win.h"
#include "support/job_devices_fixture.h"

// After the platform headers: these define TRUE and FALSE as macros.
#include <png.h>
#include <tiffio.h>

namespace {

using win::RGB;

// The stream is a local, so it is flushed and closed on return, and a test can hand the path
// straight to drawDib.
void writeBytes(const std::string &path, const std::vector<uint8_t> &b) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char *>(b.data()), static_cast<std::streamsize>(b.size()));
}

// Overwrites four bytes in place, least significant first as BMP headers want; the vector must
// already reach at + 4, since nothing is grown here.
void put32(std::vector<uint8_t> &b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// A w x h 24-bit BMP of one colour.
std::vector<uint8_t> solidBmp(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    // BMP rows are padded to a multiple of four bytes: 13 pixels take 39 bytes and a stride of (39
    // + 3) / 4 * 4 = 40, while 20 pixels take exactly 60.
    const size_t stride = (static_cast<size_t>(w) * 3 + 3) / 4 * 4;
    // The zero fill supplies every header field not set below, among them the compression field,
    // where 0 means uncompressed, and also the row padding.
    std::vector<uint8_t> out(54 + stride * h, 0);
    out[0] = 'B', out[1] = 'M';
    put32(out, 2, static_cast<uint32_t>(out.size()));
    put32(out, 10, 54);
    put32(out, 14, 40);
    put32(out, 18, static_cast<uint32_t>(w));
    // A positive height means the rows are stored bottom first; with a single colour the order
    // makes no difference.
    put32(out, 22, static_cast<uint32_t>(h));
    // One plane and 24 bits per pixel. Both are 16-bit fields, and writing the low byte is enough
    // because the high byte is already zero.
    out[26] = 1, out[28] = 24;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Each row starts at a multiple of the stride, not of w * 3, so the padding is stepped
            // over. The pixel bytes go in as blue, green, red.
            uint8_t *p = out.data() + 54 + y * stride + x * 3;
            p[0] = b, p[1] = g, p[2] = r;
        }
    return out;
}

// An RGBA PNG (optionally as a palette image with a tRNS chunk), from
// per-pixel colours and alphas, top row first.
std::vector<uint8_t> rgbaPng(int w, int h, const std::vector<uint8_t> &rgba, bool palette) {
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng hands its output to this callback piece by piece, and the callback finds the vector
    // through the io pointer, so the whole PNG is built in memory.
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, size_t n) {
            auto *o = static_cast<std::vector<uint8_t> *>(png_get_io_ptr(p));
            o->insert(o->end(), data, data + n);
        },
        nullptr);
    std::vector<std::vector<uint8_t>> rows(h);
    if (palette) {
        // Entries in order of first appearance.
        std::vector<png_color> colours;
        // Runs parallel to the colours: entry i of both describes one palette slot. Two pixels of
        // equal colour but different alpha therefore get separate slots.
        std::vector<png_byte> alphas;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint8_t *p = rgba.data() + (y * w + x) * 4;
                size_t i = 0;
                // The bound is tested before the entry is read. The loop stops at the matching
                // slot, or at colours.size() when the colour and alpha are new.
                while (i < colours.size() && !(colours[i].red == p[0] && colours[i].green == p[1] &&
                                               colours[i].blue == p[2] && alphas[i] == p[3]))
                    ++i;
                // Appending to both vectors makes i the index of the new slot, so the push into
                // the row below is right in either case.
                if (i == colours.size()) {
                    colours.push_back({p[0], p[1], p[2]});
                    alphas.push_back(p[3]);
                }
                // Indices are single bytes, so the picture may hold at most 256 different colour
                // and alpha pairs.
                rows[y].push_back(static_cast<uint8_t>(i));
            }
        // The three zeros mean no interlacing and the default compression and filter methods. The
        // header comes before the palette, and the palette before its alphas.
        png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_PALETTE, 0, 0, 0);
        png_set_PLTE(png, info, colours.data(), static_cast<int>(colours.size()));
        // One alpha per palette entry, 255 for the opaque ones; this chunk is what makes the
        // palette picture transparent.
        png_set_tRNS(png, info, alphas.data(), static_cast<int>(alphas.size()), nullptr);
    } else {
        for (int y = 0; y < h; ++y) rows[y].assign(rgba.begin() + y * w * 4, rgba.begin() + (y + 1) * w * 4);
        png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGBA, 0, 0, 0);
    }
    // Writes the header, and for a palette picture its palette and alphas too, so everything above
    // must be set by now; the rows follow from top to bottom.
    png_write_info(png, info);
    for (auto &r : rows) png_write_row(png, r.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::vector<uint8_t> solidRgba(int w, int h, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    std::vector<uint8_t> v;
    for (int i = 0; i < w * h; ++i) v.insert(v.end(), {r, g, b, a});
    return v;
}

// A w x h RGB TIFF of one colour.
void writeSolidTiff(const std::string &path, int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    // Mode "w" writes in the machine's own byte order, and the tags have to be set before the
    // first scanline goes out.
    TIFF *t = TIFFOpen(path.c_str(), "w");
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // As many rows per strip as the picture is high, so all the pixels lie in a single strip.
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, h);
    std::vector<uint8_t> row;
    for (int x = 0; x < w; ++x) row.insert(row.end(), {r, g, b});
    for (int y = 0; y < h; ++y) TIFFWriteScanline(t, row.data(), y, 0);
    // Closing writes out the directory; until then the file cannot be read back as a TIFF.
    TIFFClose(t);
}

// Encodes the pixels of a BMP built on the spot, skipping its 54 header bytes. The encoder handle
// set by the first call is passed to the second, which fills a buffer of exactly the reported
// size. A size of zero or less gives an empty vector, so a failed encoding shows up in the test
// that draws it.
std::vector<uint8_t> solidJpeg(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    const std::vector<uint8_t> bmp = solidBmp(w, h, r, g, b);
    void *encoder = nullptr;
    const int32_t size = jpegEncodeDib(&encoder, w, h, bmp.data() + 54, 100, 0);
    std::vector<uint8_t> out(static_cast<size_t>(size > 0 ? size : 0));
    jpegTakeEncoded(encoder, size, out.data());
    return out;
}

// Fixture for drawing straight onto a job's output. SetUp writes the sample pictures, openPage
// makes a job ready to draw on, and the tests read the pixels back through dc(). Jobs listed in
// handles are closed at the end, so a test that closes one itself must also take it off the list.
class ImageDrawJob : public JobDevicesTest {
protected:
    ImageDrawJob() : JobDevicesTest("kbdib") {}
    void SetUp() override {
        JobDevicesTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be
        // checked for here before the files are written.
        if (HasFatalFailure()) return;
        // The same 20 x 10 picture in every kind, and a bigger one in BMP.
        writeBytes(path("red.bmp"), solidBmp(20, 10, 255, 0, 0));
        writeBytes(path("red.png"), rgbaPng(20, 10, solidRgba(20, 10, 255, 0, 0, 255), false));
        writeSolidTiff(path("red.tif"), 20, 10, 255, 0, 0);
        writeBytes(path("red.jpg"), solidJpeg(20, 10, 255, 0, 0));
    }
    void TearDown() override {
        // Closes what the tests left open, after which no job may remain; a job opened but never
        // listed in handles makes the count fail.
        for (int32_t h : handles) kbClose(h);
        EXPECT_EQ(openJobCount(), 0);
        JobDevicesTest::TearDown();
    }

    // A PNG page-image job on a 100 x 50 mm page, its page open and white.
    int32_t openPage() {
        // Paper sizes are in twips, 1440 to the inch: 5669 / 1440 * 25.4 is about 100 mm and 2835
        // about 50 mm. At 96 dpi that is roughly 378 x 189 pixels, which bounds the boxes the
        // tests may use.
        fb::Form f;
        fb::Section s;
        s.name = "MAIN";
        s.paperWidth = s.areaWidth = 5669;
        s.paperHeight = s.areaHeight = 2835;
        s.height = 2835;
        f.sections = {s};
        f.page = s;
        // The number of open jobs goes into the name, so two pages open at once have separate form
        // files; after a close and pop_back the name is used again.
        const std::string form = path("f" + std::to_string(handles.size()) + ".frm");
        EXPECT_TRUE(fb::writeForm(f, form));
        const int32_t h = kbCreate(KB_KIND_PNG, 0, reinterpret_cast<KBHDC>(printerDc), 0, 0, 0, nullptr);
        EXPECT_GT(h, 0);
        // Listed before the remaining steps, so that TearDown closes the job even when one of them
        // fails.
        handles.push_back(h);
        EXPECT_EQ(kbSetForm(h, form.c_str(), 1, nullptr, 100, 0, 0), 0);
        EXPECT_EQ(kbStartDoc(h, "doc", nullptr), 0);
        // The tests call drawDib directly and read the pixels afterwards, so the page has to be
        // open before this returns.
        EXPECT_EQ(beginPageIfNeeded(h), 0);
        return h;
    }
    // Looks the job up on each call instead of keeping the handle. The win:: type serves GetPixel
    // and drawDibData, while drawDib takes the KBHDC cast below.
    win::HDC dc(int32_t h) { return liveJob(h)->outputDc; }
    KBHDC apiDc(int32_t h) { return reinterpret_cast<KBHDC>(dc(h)); }
    void fill(int32_t h, win::COLORREF c) {
        JobContext *job = liveJob(h);
        // FillRect leaves out the right and bottom edges, so the bitmap's width and height cover
        // it to the last pixel.
        const win::RECT r{0, 0, job->outputBitmapWidth, job->outputBitmapHeight};
        win::HBRUSH brush = win::CreateSolidBrush(c);
        win::FillRect(job->outputDc, &r, brush);
        win::DeleteObject(brush);
    }

    // Jobs that TearDown still has to close.
    std::vector<int32_t> handles;
};

// The largest difference in any one of the three 8-bit channels, not their sum: RGB(250, 3, 0)
// against RGB(255, 0, 0) gives 5.
int channelDistance(win::COLORREF a, win::COLORREF b) {
    int d = 0;
    for (int s = 0; s < 24; s += 8) d = std::max(d, std::abs(int((a >> s) & 0xFF) - int((b >> s) & 0xFF)));
    return d;
}

TEST_F(ImageDrawJob, PlacementInTheBoxForEveryKind) {
    // Without fit and with no image dpi the picture keeps its shape: the 100 x 20 box allows
    // min(100 / 20, 20 / 10) = 2 times, so 40 x 20, and half of the spare 60 moves it from 10 to
    // 40. The 40 x 60 box allows 2 times as well, and half of the spare 40 moves it down from 10
    // to 30.
    struct Box {
        int32_t imageDpi, fit, x, y, w, h;
        int32_t left, top, right, bottom; // drawn rectangle, right and bottom exclusive
    } boxes[] = {
        {48, 0, 10, 10, 200, 100, 10, 10, 50, 30}, // 20 x 10 at 48 dpi on 96: 40 x 20 at the corner
        {0, 1, 10, 10, 60, 30, 10, 10, 70, 40},    // fit: the whole box
        {0, 0, 10, 10, 100, 20, 40, 10, 80, 30},   // wider box: 40 x 20 moved right by 30
        {0, 0, 10, 10, 40, 60, 10, 30, 50, 50},    // taller box: 40 x 20 moved down by 20
    };
    for (const char *file : {"red.bmp", "red.png", "red.tif", "red.jpg"}) {
        for (const Box &b : boxes) {
            // A fresh page for every case, so that white outside the rectangle cannot be spoiled
            // by an earlier drawing.
            const int32_t h = openPage();
            ASSERT_EQ(drawDib(h, 0, apiDc(h), 100, 96, path(file).c_str(), b.imageDpi, b.x, b.y, b.w, b.h,
                              win::SRCCOPY, b.fit),
                      0)
                << file;
            // JPEG is lossy, so its red may be slightly off; the other three kinds must match
            // exactly.
            const int tolerance = std::strcmp(file, "red.jpg") == 0 ? 8 : 0;
            const win::COLORREF red = RGB(255, 0, 0), white = RGB(255, 255, 255);
            auto at = [&](int x, int y) { return win::GetPixel(dc(h), x, y); };
            const std::string where = std::string(file) + " box " + std::to_string(b.x) + "," +
                                      std::to_string(b.w) + "x" + std::to_string(b.h) + " dpi " +
                                      std::to_string(b.imageDpi);
            // The first and last pixels inside the rectangle, then one pixel beyond each of its
            // four edges; together they pin down both its position and its size.
            EXPECT_LE(channelDistance(at(b.left, b.top), red), tolerance) << where;
            EXPECT_LE(channelDistance(at(b.right - 1, b.bottom - 1), red), tolerance) << where;
            EXPECT_EQ(at(b.left - 1, b.top + 2), white) << where;
            EXPECT_EQ(at(b.right, b.bottom - 2), white) << where;
            EXPECT_EQ(at(b.left + 2, b.top - 1), white) << where;
            EXPECT_EQ(at(b.left + 2, b.bottom), white) << where;
            kbClose(h);
            // The job is already closed, so TearDown must not close it a second time.
            handles.pop_back();
        }
    }
}

TEST_F(ImageDrawJob, PngTransparencyMixesWithTheBackgroundOrGoesThroughTheMask) {
    // Half-transparent red: mixed with white from a file, black from memory.
    const std::vector<uint8_t> half = rgbaPng(4, 4, solidRgba(4, 4, 255, 0, 0, 128), false);
    // Alpha 128 over white leaves 255 * 127 / 255 = 127 in green and blue, giving (255, 127, 127);
    // over black only red remains, at 128.
    writeBytes(path("half.png"), half);
    int32_t h = openPage();
    // On a blue page neither expected colour could come from mixing with the page itself, which
    // would leave blue at about 127 and green at 0.
    fill(h, RGB(0, 0, 255));
    ASSERT_EQ(drawDib(h, 0, apiDc(h), 100, 96, path("half.png").c_str(), 0, 0, 0, 4, 4, win::SRCCOPY, 1), 0);
    EXPECT_EQ(win::GetPixel(dc(h), 1, 1), RGB(255, 127, 127));
    ASSERT_EQ(drawDibData(h, nullptr, dc(h), 100, 96, static_cast<int32_t>(half.size()), half.data(), 0, 10, 0,
                          4, 4, win::SRCCOPY, 1),
              0);
    EXPECT_EQ(win::GetPixel(dc(h), 11, 1), RGB(128, 0, 0));

    // A palette PNG with tRNS: only its fully opaque pixels reach the page.
    std::vector<uint8_t> rgba;
    // The two left columns are opaque green, the two right ones red with alpha 100. Drawn at twice
    // the size from x = 20, pixel 21 comes from column 0 and pixel 26 from column 3. Alpha 100 is
    // not mixed in: the blue page shows there unchanged.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            if (x < 2) rgba.insert(rgba.end(), {0, 255, 0, 255});
            else rgba.insert(rgba.end(), {255, 0, 0, 100});
        }
    writeBytes(path("masked.png"), rgbaPng(4, 4, rgba, true));
    ASSERT_EQ(drawDib(h, 0, apiDc(h), 100, 96, path("masked.png").c_str(), 0, 20, 0, 8, 8, win::SRCCOPY, 1), 0);
    EXPECT_EQ(win::GetPixel(dc(h), 21, 1), RGB(0, 255, 0));
    EXPECT_EQ(win::GetPixel(dc(h), 26, 6), RGB(0, 0, 255)) << "the page shows through";
}

// A 13 x 7 palette PNG with two transparent entries, no two rows or columns
// alike: through the mask every row lands in place, the bottom one too, at
// its own size and stretched into a box, with the page around it untouched.
std::vector<uint8_t> asymmetricRgba(int w, int h) {
    std::vector<uint8_t> rgba;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Every row has gaps at a different offset, and row 3 also loses its right end. The
            // clear pixels are 10 or 250 in red by odd or even row, which makes the two
            // transparent palette entries.
            const bool clear = (x + 2 * y) % 5 == 0 || (y == 3 && x > 8);
            if (clear) rgba.insert(rgba.end(), {static_cast<uint8_t>(y % 2 ? 10 : 250), 10, 10, 0});
            else
                rgba.insert(rgba.end(),
                            {static_cast<uint8_t>(x * 19), static_cast<uint8_t>(y * 36 + 20), 200, 255});
        }
    return rgba;
}

// Where the picture lands in (bx, by, bw, bh), sampled at pixel centres;
// elsewhere, and where it is transparent, the page shows.
void expectMasked(win::HDC dc, const std::vector<uint8_t> &rgba, int w, int h, int bx, int by, int bw, int bh,
                  win::COLORREF page, const std::string &where) {
    int bad = 0;
    // Three pixels beyond the box on each side are checked too, so anything drawn outside it is
    // noticed. Boxes on the same page therefore need more than that margin between them.
    for (int y = by - 3; y < by + bh + 3; ++y)
        for (int x = bx - 3; x < bx + bw + 3; ++x) {
            win::COLORREF want = page;
            if (x >= bx && y >= by && x < bx + bw && y < by + bh) {
                // Maps the centre of a page pixel back to a source pixel. With 13 columns
                // stretched to 32, offset 2 gives 2.5 * 13 / 32 = 1.02, column 1, and the last
                // offset 31 gives 12.8, column 12, so the index stays inside the picture.
                const int sx = static_cast<int>((x - bx + 0.5) * w / bw),
                          sy = static_cast<int>((y - by + 0.5) * h / bh);
                const uint8_t *p = rgba.data() + (sy * w + sx) * 4;
                // Anything less than fully opaque keeps the page colour as the expected one.
                if (p[3] == 255) want = RGB(p[0], p[1], p[2]);
            }
            const win::COLORREF got = win::GetPixel(dc, x, y);
            // Every mismatch is counted but only the first three are printed, so a shifted picture
            // does not flood the output; the total is reported at the end.
            if (got != want && ++bad <= 3)
                ADD_FAILURE() << where << ": pixel " << x - bx << "," << y - by << " is " << std::hex << got
                              << " not " << want;
        }
    EXPECT_EQ(bad, 0) << where;
}

TEST_F(ImageDrawJob, MaskedPaletteImageKeepsEveryRowInPlace) {
    const int w = 13, h = 7;
    const std::vector<uint8_t> rgba = asymmetricRgba(w, h);
    writeBytes(path("asym.png"), rgbaPng(w, h, rgba, true));
    // The boxes cover the picture's own size, a whole-number stretch (3 times across, 2 times
    // down) and an uneven one, 32 x 17, where source pixels take differing numbers of page pixels.
    struct Box {
        int x, y, w, h, fit, imageDpi;
    } boxes[] = {{20, 10, w, h, 0, 96}, {60, 10, 39, 14, 1, 0}, {120, 10, 32, 17, 1, 0}};

    const int32_t page = openPage();
    // The picture's opaque pixels have blue 200, so none can be mistaken for this page colour.
    fill(page, RGB(0, 0, 255));
    for (const Box &b : boxes)
        ASSERT_EQ(drawDib(page, 0, apiDc(page), 100, 96, path("asym.png").c_str(), b.imageDpi, b.x, b.y, b.w,
                          b.h, win::SRCCOPY, b.fit),
                  0);
    // Checked only after all three are drawn, so a later drawing that disturbs an earlier box is
    // found as well.
    for (const Box &b : boxes)
        expectMasked(dc(page), rgba, w, h, b.x, b.y, b.w, b.h, RGB(0, 0, 255),
                     "page image, box " + std::to_string(b.w) + "x" + std::to_string(b.h));

    // A printer's page: drawn on the page bitmap through the mask, whose box
    // then goes to the printer.
    const int32_t printer =
        kbCreate(KB_KIND_PRINTER, 0, reinterpret_cast<KBHDC>(printerDc), 0, 2540, 2540, nullptr);
    ASSERT_GT(printer, 0);
    handles.push_back(printer);
    ASSERT_EQ(kbStartDoc(printer, "masked", path("printed.pdf").c_str()), 0);
    ASSERT_EQ(beginPageIfNeeded(printer), 0);
    // The image dpi follows the 600 passed for the output, as 96 did on the page image, so the
    // first box again holds the picture pixel for pixel. Zero stays zero for the stretched boxes.
    for (const Box &b : boxes) {
        ASSERT_EQ(drawDib(printer, 0, apiDc(printer), 100, 600, path("asym.png").c_str(), b.imageDpi ? 600 : 0,
                          b.x, b.y, b.w, b.h, win::SRCCOPY, b.fit),
                  0);
    }
    // Read from the page bitmap, not from the printer's own device context. This page was not
    // filled, so its background is white.
    for (const Box &b : boxes)
        expectMasked(liveJob(printer)->pageBitmapDc, rgba, w, h, b.x, b.y, b.w, b.h, RGB(255, 255, 255),
                     "printer page, box " + std::to_string(b.w) + "x" + std::to_string(b.h));
}

TEST_F(ImageDrawJob, ImagesInMemoryByTheirFirstBytes) {
    const int32_t h = openPage();
    struct Case {
        std::vector<uint8_t> bytes;
        int32_t result;
    } cases[] = {
        {solidBmp(20, 10, 255, 0, 0), 0},
        {rgbaPng(20, 10, solidRgba(20, 10, 255, 0, 0, 255), false), 0},
        {solidJpeg(20, 10, 255, 0, 0), 0},
        {std::vector<uint8_t>(64, 0x55), -2},                                // a metafile: not accepted
        {std::vector<uint8_t>{'M', 'M', 0, 42, 0, 0, 0, 8, 0, 0, 0, 0}, -2}, // big-endian TIFF in memory
    };
    // Each case has its own box, 30 pixels after the last, so red left by one picture cannot pass
    // for the next; x also names the case in a failure.
    int x = 0;
    for (const Case &c : cases) {
        EXPECT_EQ(drawDibData(h, nullptr, dc(h), 100, 96, static_cast<int32_t>(c.bytes.size()), c.bytes.data(),
                              0, x, 0, 20, 10, win::SRCCOPY, 1),
                  c.result)
            << x;
        if (c.result == 0) {
            EXPECT_LE(channelDistance(win::GetPixel(dc(h), x + 10, 5), RGB(255, 0, 0)), 8) << x;
        }
        x += 30;
    }
    // The TIFF helper writes to a path, so the file is read back to get the bytes in memory. Its
    // box at 200 is clear of those used above.
    std::vector<uint8_t> tiff;
    writeSolidTiff(path("mem.tif"), 20, 10, 255, 0, 0);
    {
        std::ifstream f(path("mem.tif"), std::ios::binary);
        tiff.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }
    EXPECT_EQ(drawDibData(h, nullptr, dc(h), 100, 96, static_cast<int32_t>(tiff.size()), tiff.data(), 0, 200, 0,
                          20, 10, win::SRCCOPY, 1),
              0);
    EXPECT_EQ(win::GetPixel(dc(h), 210, 5), RGB(255, 0, 0));
}

TEST_F(ImageDrawJob, CutImagesInMemoryGiveResultsNotFaults) {
    const int32_t h = openPage();
    // The place in this list is the number printed on failure: 0 BMP, 1 PNG, 2 JPEG, 3 TIFF.
    std::vector<std::vector<uint8_t>> images = {solidBmp(20, 10, 255, 0, 0),
                                                rgbaPng(20, 10, solidRgba(20, 10, 255, 0, 0, 255), false),
                                                solidJpeg(20, 10, 255, 0, 0)};
    writeSolidTiff(path("cut.tif"), 20, 10, 255, 0, 0);
    {
        std::ifstream f(path("cut.tif"), std::ios::binary);
        images.emplace_back(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }
    for (size_t kind = 0; kind < images.size(); ++kind) {
        const std::vector<uint8_t> &whole = images[kind];
        // The cuts fall at the first byte, within the headers, further on, halfway and one byte
        // before the end. Each picture must be at least 60 bytes long, as the copy below does not
        // check.
        for (size_t keep : {size_t{1}, size_t{8}, size_t{20}, size_t{60}, whole.size() / 2, whole.size() - 1}) {
            // Exactly `keep` bytes in a block of their own, so reading past
            // them is caught.
            std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(keep));
            cut.shrink_to_fit();
            const int32_t rc = drawDibData(h, nullptr, dc(h), 100, 96, static_cast<int32_t>(cut.size()),
                                           cut.data(), 0, 0, 0, 20, 10, win::SRCCOPY, 1);
            // Zero is allowed, since a decoder may still make a picture of what is left; otherwise
            // the result must be one of the negative codes down to -11. The pixels are not
            // examined.
            EXPECT_LE(rc, 0) << kind << " cut to " << keep;
            EXPECT_GE(rc, -11) << kind << " cut to " << keep;
        }
    }
}

TEST_F(ImageDrawJob, FailureResults) {
    const int32_t h = openPage();
    // Neither of the first two has a file extension, and the third has a metafile's extension but
    // only zero bytes inside.
    writeBytes(path("short"), {1, 2, 3, 4, 5});
    writeBytes(path("unknown"), std::vector<uint8_t>(40, 0x20));
    writeBytes(path("picture.emf"), std::vector<uint8_t>(100, 0));
    // An 8-bit BMP says 20 colours used, yet 256 entries are read: too short.
    std::vector<uint8_t> bmp8(54 + 20 * 4, 0);
    bmp8[0] = 'B', bmp8[1] = 'M';
    // The header claims the full table, 256 * 4 = 1024 bytes, before 4 x 4 pixels of one byte
    // each: 1094 bytes in all. The file really ends after 20 entries, at 134.
    put32(bmp8, 2, 54 + 1024 + 16);
    put32(bmp8, 10, 54 + 1024);
    put32(bmp8, 14, 40);
    put32(bmp8, 18, 4);
    put32(bmp8, 22, 4);
    bmp8[26] = 1, bmp8[28] = 8;
    put32(bmp8, 46, 20);
    writeBytes(path("short8.bmp"), bmp8);
    // The table below keeps only a pointer into this string, so it has to outlive the loop.
    const std::string longPath(300, 'a');
    struct Case {
        const char *path;
        int32_t result;
    } cases[] = {
        {nullptr, KB_DIB_BAD_SOURCE},
        {longPath.c_str(), KB_DIB_BAD_SOURCE},
        {"/no/such/file.bmp", KB_DIB_BAD_SOURCE},
        {"/no/such/file.png", KB_DIB_BAD_SOURCE},
        {"/no/such/file.jpeg", KB_DIB_BAD_SOURCE},
        {"/no/such/file.tif", KB_DIB_BAD_SOURCE},
        {"/no/such/file", KB_DIB_BAD_SOURCE},
    };
    for (const Case &c : cases)
        EXPECT_EQ(drawDib(h, 0, apiDc(h), 100, 96, c.path, 0, 0, 0, 10, 10, win::SRCCOPY, 1), c.result)
            << (c.path ? c.path : "(null)");
    struct FileCase {
        const char *name;
        int32_t result;
    } files[] = {{"short", KB_DIB_NOT_DECODED},
                 {"unknown", KB_DIB_NOT_DECODED},
                 {"picture.emf", KB_DIB_NOT_DECODED},
                 {"short8.bmp", KB_DIB_BMP_HEADER}};
    for (const FileCase &c : files)
        EXPECT_EQ(drawDib(h, 0, apiDc(h), 100, 96, path(c.name).c_str(), 0, 0, 0, 10, 10, win::SRCCOPY, 1),
                  c.result)
            << c.name;
}

TEST_F(ImageDrawJob, MetafilesFillTheBoxWhateverZoomAndResolution) {
    // A red square over the whole frame.
    emftest::EmfBuilder b(0, 0, 1000, 1000);
    // Pen and brush are the same red, so the outline cannot be told from the inside and the corner
    // checks hold on either.
    b.solidBrush(1, RGB(255, 0, 0)).pen(2, 0 /*PS_SOLID*/, 0, RGB(255, 0, 0));
    b.select(1).select(2).rectangle(0, 0, 100, 100);
    const std::vector<uint8_t> emf = b.finish();
    writeBytes(path("square.emf"), emf);
    const int32_t h = openPage();
    // Zoom 200, an image dpi of 300 and no fit are settings that could change the size; the
    // picture must still cover exactly 60 x 30, that is pixels 100 to 159 across and 40 to 69
    // down.
    ASSERT_EQ(
        drawDib(h, 0, apiDc(h), 200, 96, path("square.emf").c_str(), 300, 100, 40, 60, 30, win::SRCCOPY, 0), 0);
    ASSERT_EQ(drawDibData(h, nullptr, dc(h), 200, 96, static_cast<int32_t>(emf.size()), emf.data(), 300, 200,
                          40, 60, 30, win::SRCCOPY, 0),
              0);
    // The same points for the file's box at 100 and the memory one at 200: just inside two
    // opposite corners, then just outside the left and bottom edges.
    for (int x0 : {100, 200}) {
        EXPECT_EQ(win::GetPixel(dc(h), x0 + 1, 41), RGB(255, 0, 0)) << x0;
        EXPECT_EQ(win::GetPixel(dc(h), x0 + 58, 68), RGB(255, 0, 0)) << x0;
        EXPECT_EQ(win::GetPixel(dc(h), x0 - 1, 55), RGB(255, 255, 255)) << x0;
        EXPECT_EQ(win::GetPixel(dc(h), x0 + 30, 71), RGB(255, 255, 255)) << x0;
    }
}

TEST_F(ImageDrawJob, MetafilesCannotGoToAPdfDocument) {
    const int32_t h = kbCreate(KB_KIND_PDF, 0, 0, 0, 10000, 5000, path("out.pdf").c_str());
    ASSERT_GT(h, 0);
    handles.push_back(h);
    ASSERT_EQ(kbStartDoc(h, "doc", nullptr), 0);
    // The same hundred zero bytes give KB_DIB_NOT_DECODED on a page image; the different code here
    // shows that the kind of document decides, not the content.
    writeBytes(path("picture.emf"), std::vector<uint8_t>(100, 0));
    EXPECT_EQ(drawDib(h, 0, 0, 100, 96, path("picture.emf").c_str(), 0, 0, 0, 10, 10, win::SRCCOPY, 1),
              KB_DIB_NOT_FOR_PDF);
    // These bytes give -2 on a page image in the test of images in memory, but -1 on PDF.
    const std::vector<uint8_t> junk(64, 0x55);
    EXPECT_EQ(drawDibData(h, nullptr, nullptr, 100, 96, 64, junk.data(), 0, 0, 0, 10, 10, win::SRCCOPY, 1), -1);
}

TEST_F(ImageDrawJob, PdfEmbedsAFileOncePerPathAndEveryImageFromMemory) {
    const std::string out = path("images.pdf");
    const int32_t h = kbCreate(KB_KIND_PDF, 0, 0, 0, 10000, 5000, out.c_str());
    ASSERT_GT(h, 0);
    handles.push_back(h);
    ASSERT_EQ(kbStartDoc(h, "doc", nullptr), 0);
    ASSERT_EQ(beginPageIfNeeded(h), 0);
    const std::vector<uint8_t> bmp = solidBmp(20, 10, 255, 0, 0);
    // A PDF job has no device context, so 0 is passed for it. The PNG comes twice to try the reuse
    // by path.
    for (const char *file : {"red.png", "red.png", "red.jpg", "red.tif", "red.bmp"})
        EXPECT_EQ(drawDib(h, 0, 0, 100, 96, path(file).c_str(), 0, 0, 0, 40, 20, win::SRCCOPY, 1), 0) << file;
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(drawDibData(h, nullptr, nullptr, 100, 96, static_cast<int32_t>(bmp.size()), bmp.data(), 0, 50,
                              0, 40, 20, win::SRCCOPY, 1),
                  0);
    // Identical bytes, yet each call counts as a new image: memory has no path by which to
    // recognise a repeat.
    EXPECT_EQ(liveJob(h)->dataImageCounter, 2);
    // The document must be ended and the job closed before the file is read by another program.
    ASSERT_EQ(kbEndPage(h), 0);
    ASSERT_EQ(kbEndDoc(h), 0);
    ASSERT_EQ(kbClose(h), 0);
    handles.pop_back();
    // Seven placements of six image objects: the repeated path is reused.
    std::string list;
    // Error output is merged into the list, so if the tool is missing or rejects the file, its
    // message appears in the failures below.
    FILE *p = popen(("pdfimages -list " + out + " 2>&1").c_str(), "r");
    ASSERT_NE(p, nullptr);
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) list.append(buf, n);
    pclose(p);
    std::set<std::string> objects;
    int placements = 0;
    std::istringstream lines(list);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream f(line);
        std::string page, num, type, width, height, color, comp, bpc, enc, interp, object;
        // The line of dashes has too few words and is skipped here; the heading does parse, but
        // its third word is not "image".
        if (!(f >> page >> num >> type >> width >> height >> color >> comp >> bpc >> enc >> interp >> object))
            continue;
        // Other rows, such as the soft masks of transparent pictures, are not counted.
        if (type != "image") continue;
        ++placements;
        objects.insert(object);
    }
    // Five drawings from files and two from memory make seven. The PNG, JPEG, TIFF and BMP files
    // give four objects and the memory images two more, so six.
    EXPECT_EQ(placements, 7) << list;
    EXPECT_EQ(objects.size(), 6u) << list;
}

} // namespace
