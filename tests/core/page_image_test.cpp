// Page images: BMP, JPEG, PNG files per page and the multi-page TIFF, read
// back with the image libraries and the TIFF and PNG tools; kbGetDocument.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../support/form_builder.h"
#include "../support/picture_files.h"
#include "core/job_context.h"
#include "core/job_table.h"
#include "core/page_start.h"
#include "kbrapi101.h"
#include "platform/win.h"
#include "support/job_devices_fixture.h"
#include "support/small_tmpfs.h"

namespace {

using win::RGB;

using kbtest::decodeBmp;
using kbtest::decodeJpeg;
using kbtest::decodePng;
using kbtest::decodeTiff;
using kbtest::Picture;
using kbtest::readAll;
using kbtest::u32;

// Runs a shell command and returns what it writes to stdout. Stderr is not captured, so callers
// that want tool errors in the text append 2>&1. If popen fails the result is empty and *status
// keeps its old value, which is why callers set it to -1 first.
std::string run(const std::string &command, int *status = nullptr) {
    std::string out;
    FILE *f = popen(command.c_str(), "r");
    if (!f) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    const int s = pclose(f);
    // pclose gives a wait status, not an exit code, so it has to be unpacked. A command ended by a
    // signal has no exit code and is reported as -1.
    if (status) *status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
    return out;
}

// Counts occurrences by restarting the search one character after each hit, so overlapping matches
// count too: "aa" is found twice in "aaa".
size_t count(const std::string &text, const std::string &what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Fixture whose jobs are all closed in TearDown, whether or not the test body ran to its end. A
// test that creates a job without open() must push the handle onto handles itself.
class PageImageJob : public JobDevicesTest {
protected:
    PageImageJob() : JobDevicesTest("kbpage") {}
    void TearDown() override {
        for (int32_t h : handles) kbClose(h);
        // Checked after closing the recorded handles and before the base class cleans up, so a job
        // that a test forgot to record shows up here as a failure.
        EXPECT_EQ(openJobCount(), 0);
        JobDevicesTest::TearDown();
    }

    // A job on a 40 x 20 mm form page, in colour or monochrome, at the
    // form's zoom (the 600-dpi printer's page is drawn at 96 dpi at 100 %).
    int32_t open(int32_t kind, bool colour = true, int32_t zoom = 100) {
        fb::Form f;
        fb::Section s;
        s.name = "MAIN";
        // 2268 units stand for 40 mm and 1134 for 20 mm, that is 56.7 units per millimetre or 1440
        // per inch. The section fills the paper, so paper and area sizes are equal.
        s.paperWidth = s.areaWidth = 2268;
        s.paperHeight = s.areaHeight = 1134;
        s.height = 1134;
        f.colorOutput = colour ? 1 : 0;
        f.sections = {s};
        f.page = s;
        // The number of handles so far makes the form name unique within a test: f0.frm for the
        // first job, f1.frm for the second.
        const std::string form = path("f" + std::to_string(handles.size()) + ".frm");
        EXPECT_TRUE(fb::writeForm(f, form));
        const int32_t h = kbCreate(kind, 0, reinterpret_cast<KBHDC>(printerDc), 0, 0, 0, nullptr);
        EXPECT_GT(h, 0);
        // ASSERT macros need a void function, so a failed creation is returned to the caller
        // instead. The bad handle is not recorded, and TearDown does not try to close it.
        if (h <= 0) return h;
        // Recorded before the form is loaded, so the job is closed even when kbSetForm fails.
        handles.push_back(h);
        EXPECT_EQ(kbSetForm(h, form.c_str(), 1, nullptr, zoom, 0, 0), 0);
        return h;
    }
    // Starts the page and paints it: colour quarters and a ramp in the
    // top-left corner, so that row order and channel order both show.
    void paint(int32_t h, win::COLORREF fill = 0) {
        ASSERT_EQ(beginPageIfNeeded(h), 0);
        JobContext *job = liveJob(h);
        ASSERT_NE(job, nullptr);
        const int w = job->outputBitmapWidth, ht = job->outputBitmapHeight;
        // The minimum size keeps the 8 x 8 ramp inside the top-left quarter and clear of the
        // points that expectPainted samples.
        ASSERT_GT(w, 40);
        ASSERT_GT(ht, 20);
        auto rect = [&](int l, int t, int r, int b, win::COLORREF c) {
            // FillRect leaves out the right and bottom edges, so neighbouring quarters share a
            // coordinate without overlapping or leaving a gap. With an odd width the right half is
            // one dot wider.
            const win::RECT rc{l, t, r, b};
            win::HBRUSH brush = win::CreateSolidBrush(c);
            win::FillRect(job->outputDc, &rc, brush);
            win::DeleteObject(brush);
        };
        if (fill) {
            rect(0, 0, w, ht, fill);
            return;
        }
        rect(0, 0, w / 2, ht / 2, RGB(255, 0, 0));
        rect(w / 2, 0, w, ht / 2, RGB(0, 0, 255));
        rect(0, ht / 2, w / 2, ht, RGB(0, 200, 0));
        rect(w / 2, ht / 2, w, ht, RGB(250, 240, 10));
        // Drawn after the quarters, since it replaces part of the red one. Red grows with x and
        // green with y, up to 7 * 30 = 210, so a picture that is flipped, transposed or has its
        // channels swapped gives different values.
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) win::SetPixel(job->outputDc, x, y, RGB(x * 30, y * 30, 128));
    }
    // The handle must belong to an open job, because the result of liveJob is used without a null
    // check. The tests also call this after kbEndDoc, so the job has to keep its bitmap size past
    // the end of a document.
    int32_t pageWidth(int32_t h) { return liveJob(h)->outputBitmapWidth; }
    int32_t pageHeight(int32_t h) { return liveJob(h)->outputBitmapHeight; }

    std::vector<int32_t> handles;
};

// Checks one point in each quarter of the pattern that paint draws with no fill. maxError is the
// difference allowed per channel: 0 for lossless formats, more for JPEG.
void expectPainted(const Picture &p, int maxError) {
    // Stops on a picture with no or few columns before its pixels are addressed.
    ASSERT_GT(p.width, 40);
    auto near = [&](int x, int y, int r, int g, int b) {
        const uint8_t *px = p.at(x, y);
        EXPECT_NEAR(px[0], r, maxError) << x << "," << y;
        EXPECT_NEAR(px[1], g, maxError) << x << "," << y;
        EXPECT_NEAR(px[2], b, maxError) << x << "," << y;
    };
    const int w = p.width, h = p.height;
    // With a width above 40, w / 4 is at least 10, so this point lies to the right of the 8 x 8
    // ramp and reads plain red.
    near(w / 4, h / 4 + 4, 255, 0, 0);
    near(3 * w / 4, h / 4, 0, 0, 255);
    near(w / 4, 3 * h / 4, 0, 200, 0);
    near(3 * w / 4, 3 * h / 4, 250, 240, 10);
}

TEST_F(PageImageJob, TheSamePageDecodesAlikeFromEveryKind) {
    // The order matters: pictures is filled in this order and read by index below, with BMP at 0
    // as the reference, then PNG, TIFF and JPEG.
    struct Case {
        int32_t kind;
        const char *file;
    } cases[] = {
        {KB_KIND_BMP, "p.bmp"}, {KB_KIND_PNG, "p.png"}, {KB_KIND_TIFF, "p.tif"}, {KB_KIND_JPEG, "p.jpg"}};
    std::vector<Picture> pictures;
    for (const Case &c : cases) {
        const int32_t h = open(c.kind);
        ASSERT_EQ(kbStartDoc(h, "doc", path(c.file).c_str()), 0);
        paint(h);
        ASSERT_EQ(kbEndPage(h), 0) << c.kind;
        ASSERT_EQ(kbEndDoc(h), 0);
        const std::vector<uint8_t> file = readAll(path(c.file));
        ASSERT_FALSE(file.empty()) << c.file;
        // The bytes in the job are those of the file.
        ASSERT_EQ(kbGetLong(h, KB_QUERY_DOCUMENT_SIZE), static_cast<int32_t>(file.size()));
        // kbGetDocument is given no buffer length, so the buffer must be sized from
        // KB_QUERY_DOCUMENT_SIZE or the file before the call.
        std::vector<uint8_t> fetched(file.size());
        ASSERT_EQ(kbGetDocument(h, fetched.data()), 0);
        EXPECT_EQ(fetched, file) << c.file;
        switch (c.kind) {
        case KB_KIND_BMP: pictures.push_back(decodeBmp(file)); break;
        case KB_KIND_PNG: pictures.push_back(decodePng(file)); break;
        case KB_KIND_TIFF: pictures.push_back(decodeTiff(path(c.file), 0)); break;
        default: pictures.push_back(decodeJpeg(file)); break;
        }
        EXPECT_EQ(pictures.back().width, pageWidth(h));
        EXPECT_EQ(pictures.back().height, pageHeight(h));
    }
    // The BMP is compared with the painted colours first. PNG and TIFF are then held to it pixel
    // for pixel, which makes them correct as well.
    expectPainted(pictures[0], 0);
    // The ramp: top-left pixel (x, y) holds red x*30, green y*30.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const uint8_t *px = pictures[0].at(x, y);
            ASSERT_EQ(px[0], x * 30);
            ASSERT_EQ(px[1], y * 30);
            ASSERT_EQ(px[2], 128);
        }
    EXPECT_EQ(pictures[1].rgb, pictures[0].rgb) << "PNG";
    EXPECT_EQ(pictures[2].rgb, pictures[0].rgb) << "TIFF";
    // JPEG is lossy, so it is left out of the exact comparison and allowed 6 levels per channel at
    // the four sample points, which lie in flat colour.
    expectPainted(pictures[3], 6);
}

TEST_F(PageImageJob, MonochromeJobsWriteGreyPixels) {
    for (int32_t kind : {KB_KIND_PNG, KB_KIND_BMP, KB_KIND_TIFF}) {
        // The name has no extension, so the format written has to come from the job's kind.
        const std::string out = path("grey" + std::to_string(kind));
        const int32_t h = open(kind, false);
        ASSERT_EQ(kbStartDoc(h, "doc", out.c_str()), 0);
        paint(h, RGB(255, 0, 0));
        ASSERT_EQ(kbEndPage(h), 0);
        ASSERT_EQ(kbEndDoc(h), 0);
        // Filled in by decodeTiff alone, and therefore checked only for the TIFF kind.
        int samples = 0;
        const Picture p = kind == KB_KIND_PNG   ? decodePng(readAll(out))
                          : kind == KB_KIND_BMP ? decodeBmp(readAll(out))
                                                : decodeTiff(out, 0, &samples);
        ASSERT_GT(p.width, 0) << kind;
        const uint8_t *px = p.at(p.width / 2, p.height / 2);
        // Pure red becomes its luma: 255 * 0.299 = 76.2, stored as 76. All three decoded channels
        // must agree for the pixel to be grey.
        EXPECT_EQ(px[0], 76) << kind;
        EXPECT_EQ(px[1], 76) << kind;
        EXPECT_EQ(px[2], 76) << kind;
        if (kind == KB_KIND_TIFF) {
            // Equal channels would also come from a grey picture stored as RGB. One sample per
            // pixel shows that the file itself is greyscale, and min-is-black that 0 means black.
            EXPECT_EQ(samples, 1);
            EXPECT_NE(run("tiffinfo " + out).find("Photometric Interpretation: min-is-black"),
                      std::string::npos);
        }
    }
}

TEST_F(PageImageJob, TiffHasOneDirectoryPerPageAndTheSoftwareTagOnce) {
    for (int uncompressed : {0, 1}) {
        const std::string out = path("pages" + std::to_string(uncompressed) + ".tif");
        const int32_t h = open(KB_KIND_TIFF);
        // Set before kbStartDoc, so that it is in force for both pages of the document.
        ASSERT_EQ(kbSetLong(h, KB_LONG_TIFF_UNCOMPRESSED, uncompressed), 0);
        ASSERT_EQ(kbStartDoc(h, "doc", out.c_str()), 0);
        paint(h);
        ASSERT_EQ(kbEndPage(h), 0);
        // A solid blue second page differs from the first, so a file that repeated page one would
        // fail the pixel checks below.
        paint(h, RGB(0, 0, 255));
        ASSERT_EQ(kbEndPage(h), 0);
        ASSERT_EQ(kbEndDoc(h), 0);
        int status = -1;
        const std::string info = run("tiffinfo " + out + " 2>&1", &status);
        EXPECT_EQ(status, 0) << info;
        EXPECT_EQ(count(info, "TIFF Directory at offset"), 2u) << info;
        EXPECT_EQ(count(info, "Software: KobaReport Ver101"), 1u) << info;
        const size_t secondDir =
            info.find("TIFF Directory at offset", info.find("TIFF Directory at offset") + 1);
        // The tag must come before the second directory heading in the tiffinfo text. The count of
        // 2 above matters here: with one directory secondDir would be npos and this comparison
        // would prove nothing.
        EXPECT_LT(info.find("Software:"), secondDir) << "on the first page";
        // tiffinfo prints the page number and then the total. Pages count from 1, and a total of 0
        // means that the number of pages is not stated.
        EXPECT_NE(info.find("Page Number: 1-0"), std::string::npos) << info;
        EXPECT_NE(info.find("Page Number: 2-0"), std::string::npos) << info;
        // Two hits, one per directory, show that the setting reached both pages and not just the
        // first.
        EXPECT_EQ(count(info, uncompressed ? "Compression Scheme: None" : "Compression Scheme: Deflate"), 2u)
            << info;
        EXPECT_EQ(count(info, "Samples/Pixel: 3"), 2u);
        expectPainted(decodeTiff(out, 0), 0);
        const Picture second = decodeTiff(out, 1);
        ASSERT_GT(second.width, 0);
        EXPECT_EQ(second.at(1, 1)[2], 255);
        EXPECT_EQ(second.at(1, 1)[0], 0);
    }
}

// The dots per inch each file states, as Pillow reads it ("x y").
std::string statedDpi(const std::string &file) {
    // The result ends with the newline that print adds, so expected strings need one too. A file
    // without a resolution gives "none", and Python errors arrive in the same text through 2>&1.
    // The path stands in single quotes and must not contain one.
    return run(
        "/usr/bin/python3 -c \"import sys; from PIL import Image; d = Image.open(sys.argv[1]).info.get('dpi'); "
        "print('%.1f %.1f' % (float(d[0]), float(d[1])) if d else 'none')\" '" +
        file + "' 2>&1");
}

// Every page image states the resolution its dots have: the output's at
// the form's zoom, so that the page shows and prints at its paper's size.
TEST_F(PageImageJob, EveryKindStatesTheResolutionOfItsDots) {
    struct Case {
        int32_t kind;
        const char *extension;
    } kinds[] = {{KB_KIND_PNG, ".png"}, {KB_KIND_JPEG, ".jpg"}, {KB_KIND_BMP, ".bmp"}, {KB_KIND_TIFF, ".tif"}};
    for (const Case &c : kinds) {
        for (const int32_t zoom : {100, 150, 250}) {
            const std::string out = path("dpi" + std::to_string(zoom) + c.extension);
            SCOPED_TRACE(out);
            const int32_t h = open(c.kind, true, zoom);
            ASSERT_EQ(kbStartDoc(h, "doc", out.c_str()), 0);
            paint(h);
            const int32_t width = pageWidth(h);
            ASSERT_EQ(kbEndPage(h), 0);
            // The TIFF is read after kbEndDoc, while the other kinds are complete once kbEndPage
            // returns and are read with the document still open.
            if (c.kind == KB_KIND_TIFF) {
                ASSERT_EQ(kbEndDoc(h), 0);
            }
            // Zoom 150 gives 144 dpi and zoom 250 gives 240. The width check below allows 0.3 mm,
            // a little more than the 0.26 mm of one dot at 96 dpi, to cover rounding to whole
            // dots.
            const double dpi = 96.0 * zoom / 100;
            char expected[64];
            // One decimal hides the rounding of formats that store whole dots per metre: 96 dpi
            // becomes 3780 per metre, which reads back as 96.01 and prints as 96.0.
            std::snprintf(expected, sizeof expected, "%.1f %.1f\n", dpi, dpi);
            EXPECT_EQ(statedDpi(out), expected);
            // The 40 mm page is 40 mm wide at that resolution.
            EXPECT_NEAR(width * 25.4 / dpi, 40.0, 0.3);
            if (c.kind == KB_KIND_TIFF) {
                // %g drops trailing zeros, giving "144" where the Pillow line has "144.0".
                std::snprintf(expected, sizeof expected, "Resolution: %g, %g pixels/inch", dpi, dpi);
                EXPECT_NE(run("tiffinfo " + out + " 2>&1").find(expected), std::string::npos);
            }
        }
    }
    // On a window the screen's 96 dpi at the form's zoom.
    fb::Form f = fb::onePage(801);
    ASSERT_TRUE(fb::writeForm(f, path("window.frm")));
    const int32_t h = kbCreate(KB_KIND_PNG, KB_DESKTOP_WINDOW, 0, 0, 0, 0, nullptr);
    ASSERT_GT(h, 0);
    handles.push_back(h);
    // Zoom 50 halves the screen's 96 dpi, hence the 48.0 expected below. Nothing is painted, as
    // kbEndPage alone is enough to produce the file.
    ASSERT_EQ(kbSetForm(h, path("window.frm").c_str(), 1, nullptr, 50, 0, 0), 0);
    ASSERT_EQ(kbStartDoc(h, "doc", path("window.png").c_str()), 0);
    ASSERT_EQ(kbEndPage(h), 0);
    EXPECT_EQ(statedDpi(path("window.png")), "48.0 48.0\n");
}

// A page after a painted one starts white all over, on the same page
// bitmap or a new one, in one document and the next.
TEST_F(PageImageJob, EveryPageStartsWhite) {
    // One job serves both documents, so paint left on its bitmap by an earlier page or document
    // would be seen.
    const int32_t h = open(KB_KIND_TIFF);
    for (int doc = 0; doc < 2; ++doc) {
        const std::string out = path("white" + std::to_string(doc) + ".tif");
        ASSERT_EQ(kbStartDoc(h, "doc", out.c_str()), 0);
        paint(h);
        ASSERT_EQ(kbEndPage(h), 0);
        // The page is started directly because paint would cover it. The single dot then proves
        // that the second picture is this page and not some blank one.
        ASSERT_EQ(beginPageIfNeeded(h), 0);
        // The dot lies where the previous page had its ramp, which held (60, 90, 128) there.
        win::SetPixel(liveJob(h)->outputDc, 2, 3, RGB(10, 20, 30));
        ASSERT_EQ(kbEndPage(h), 0);
        ASSERT_EQ(kbEndDoc(h), 0);
        expectPainted(decodeTiff(out, 0), 0);
        const Picture second = decodeTiff(out, 1);
        ASSERT_GT(second.width, 40);
        // Stray dots are counted and reported once per document, not with one failure for each
        // dot.
        int notWhite = 0;
        for (int y = 0; y < second.height; ++y)
            for (int x = 0; x < second.width; ++x) {
                const uint8_t *px = second.at(x, y);
                if (x == 2 && y == 3) {
                    EXPECT_EQ(px[0], 10);
                    EXPECT_EQ(px[1], 20);
                    EXPECT_EQ(px[2], 30);
                } else if (px[0] != 255 || px[1] != 255 || px[2] != 255) {
                    ++notWhite;
                }
            }
        EXPECT_EQ(notWhite, 0) << "document " << doc;
    }
}

TEST_F(PageImageJob, PngPassesPngcheckAndJpegFollowsItsSettings) {
    const int32_t png = open(KB_KIND_PNG);
    ASSERT_EQ(kbStartDoc(png, "doc", path("c.png").c_str()), 0);
    paint(png);
    ASSERT_EQ(kbEndPage(png), 0);
    int status = -1;
    const std::string check = run("pngcheck -v " + path("c.png") + " 2>&1", &status);
    EXPECT_EQ(status, 0) << check;
    // pngcheck accepts a PNG without an sBIT chunk, so its presence is tested separately.
    EXPECT_NE(check.find("sBIT"), std::string::npos) << check;

    // Progressive JPEG has an SOF2 frame, baseline SOF0; quality 100 gives
    // quantisation steps of 1, quality 50 the standard table (16 first).
    struct Case {
        int quality, progressive;
        // frame is the marker byte expected for the frame header, and firstStep the first entry of
        // the first quantisation table.
        uint8_t frame, firstStep;
    } cases[] = {{100, 0, 0xC0, 1}, {50, 1, 0xC2, 16}, {50, 0, 0xC0, 16}};
    for (const Case &c : cases) {
        const int32_t h = open(KB_KIND_JPEG);
        // Both settings are made before kbStartDoc, so they are in place when the page is encoded.
        ASSERT_EQ(kbSetLong(h, KB_LONG_JPEG_QUALITY, c.quality), 0);
        ASSERT_EQ(kbSetLong(h, KB_LONG_JPEG_PROGRESSIVE, c.progressive), 0);
        const std::string out = path("q" + std::to_string(c.quality) + std::to_string(c.progressive) + ".jpg");
        ASSERT_EQ(kbStartDoc(h, "doc", out.c_str()), 0);
        paint(h);
        ASSERT_EQ(kbEndPage(h), 0);
        const std::vector<uint8_t> b = readAll(out);
        bool sawFrame = false;
        int step = -1;
        // Walks the segments from offset 2, just past the two-byte start marker. A segment is
        // 0xFF, a marker byte and a big-endian length that counts its own two bytes but not the
        // marker. With a length of 67 the next segment starts 69 bytes on.
        for (size_t i = 2; i + 4 < b.size() && b[i] == 0xFF;) {
            const uint8_t marker = b[i + 1];
            const size_t length = static_cast<size_t>(b[i + 2]) << 8 | b[i + 3];
            // The byte at i + 4 holds the table's precision and number, so its first step is at i
            // + 5. The test on step keeps the first table and ignores later ones.
            if (marker == 0xDB && step < 0) step = b[i + 5];
            if (marker == 0xC0 || marker == 0xC2) sawFrame = marker == c.frame;
            // Compressed data follows the scan header and is not divided into segments, so the
            // walk must end here. The first table and the frame header come before it.
            if (marker == 0xDA) break;
            i += 2 + length;
        }
        EXPECT_TRUE(sawFrame) << c.quality << "/" << c.progressive;
        // Quality 50 leaves the standard first step of 16 as it is. Quality 100 scales it down to
        // 0, which is raised to the smallest legal step, 1.
        EXPECT_EQ(step, c.firstStep) << c.quality;
        // Twice the tolerance used for default settings, because quality 50 loses more.
        expectPainted(decodeJpeg(b), 12);
    }
}

TEST_F(PageImageJob, BmpSizesAndNamesFollowThePage) {
    // A one-character output name writes no file but keeps the bytes.
    const int32_t h = open(KB_KIND_BMP);
    ASSERT_EQ(kbSetString(h, KB_STRING_OUTPUT_NAME, "x"), 0);
    ASSERT_EQ(kbStartDoc(h, "doc", "x"), 0);
    paint(h);
    const int32_t w = pageWidth(h), ht = pageHeight(h);
    ASSERT_EQ(kbEndPage(h), 0);
    // A relative name, so this looks in the working directory of the test.
    EXPECT_FALSE(std::filesystem::exists("x"));
    // BMP rows are padded to a multiple of 4 bytes: a width of 151 needs 453 bytes and takes 456.
    const int32_t stride = (w * 3 + 3) / 4 * 4;
    // 54 is the 14-byte file header plus the 40-byte info header. The size is available after
    // kbEndPage, with no kbEndDoc.
    ASSERT_EQ(kbGetLong(h, KB_QUERY_DOCUMENT_SIZE), 54 + stride * ht);
    std::vector<uint8_t> b(static_cast<size_t>(54 + stride * ht));
    ASSERT_EQ(kbGetDocument(h, b.data()), 0);
    // Offset 2 holds the size of the whole file, and offset 34 the size of the pixel data without
    // the headers.
    EXPECT_EQ(u32(b.data() + 2), static_cast<uint32_t>(b.size()));
    EXPECT_EQ(u32(b.data() + 34), static_cast<uint32_t>(stride * ht));
    expectPainted(decodeBmp(b), 0);
}

TEST_F(PageImageJob, AnA4BmpPageAt96Dpi) {
    // 210 x 297 mm on the 600-dpi printer at zoom 16: 793 x 1122 dots.
    const std::string out = path("a4.bmp");
    // The paper size is passed in hundredths of a millimetre and no form is loaded. The output
    // name is given here too, which is why kbStartDoc gets a null one.
    const int32_t h =
        kbCreate(KB_KIND_BMP, 0, reinterpret_cast<KBHDC>(printerDc), 0, 21000, 29700, out.c_str());
    ASSERT_GT(h, 0);
    handles.push_back(h);
    ASSERT_EQ(kbStartDoc(h, "doc", nullptr), 0);
    ASSERT_EQ(kbEndPage(h), 0);
    // A row of 793 * 3 = 2379 bytes is padded to 2380, and 2380 * 1122 + 54 = 2670414.
    EXPECT_EQ(kbGetLong(h, KB_QUERY_DOCUMENT_SIZE), 2670414);
    const std::vector<uint8_t> b = readAll(out);
    ASSERT_EQ(b.size(), 2670414u);
    EXPECT_EQ(u32(b.data() + 34), 2380u * 1122u);
    const Picture p = decodeBmp(b);
    ASSERT_EQ(p.width, 793);
    // The last dot of the last row. The page was not painted, so it must be white, which also
    // shows that the blank page reaches the far corner.
    EXPECT_EQ(p.at(792, 1121)[0], 255);
}

TEST_F(PageImageJob, GetDocumentOfACapturedPrinterJob) {
    const std::string temp = path("temp");
    std::filesystem::create_directory(temp);
    const int32_t h = kbCreate(KB_KIND_PRINTER_CAPTURE, 0, 0, 0, 0, 0, path("captured.pdf").c_str());
    ASSERT_GT(h, 0);
    handles.push_back(h);
    JobContext *job = liveJob(h);
    // Set on the job itself before kbStartDoc, so the capture lands in a folder that the test can
    // inspect.
    std::snprintf(job->captureFolder, sizeof job->captureFolder, "%s", temp.c_str());
    ASSERT_EQ(kbStartDoc(h, "doc", nullptr), 0);
    // Nothing is captured before the document ends.
    std::vector<uint8_t> early(64);
    // The size query returns the error code in place of a size, so a caller must check the value
    // before allocating with it.
    EXPECT_EQ(kbGetLong(h, KB_QUERY_DOCUMENT_SIZE), KB_ERR_OUTPUT_MISSING);
    EXPECT_EQ(kbGetDocument(h, early.data()), KB_ERR_OUTPUT_MISSING);
    ASSERT_EQ(kbEndPage(h), 0);
    ASSERT_EQ(kbEndDoc(h), 0);
    // What was captured, as copied onto the output name.
    const std::vector<uint8_t> capture = readAll(path("captured.pdf"));
    ASSERT_FALSE(capture.empty());
    ASSERT_EQ(kbGetLong(h, KB_QUERY_DOCUMENT_SIZE), static_cast<int32_t>(capture.size()));
    std::vector<uint8_t> b(capture.size());
    ASSERT_EQ(kbGetDocument(h, b.data()), 0);
    EXPECT_EQ(b, capture);
    // A null buffer is refused even though there is a document to fetch.
    EXPECT_EQ(kbGetDocument(h, nullptr), KB_ERR_OUT_OF_MEMORY);
    // The document comes from the file the printer wrote, which has a name
    // only where the file system makes no files without one, whatever
    // becomes of that name.
    EXPECT_EQ(std::filesystem::exists(job->captureFileName), !kbtest::makesUnnamedFiles(temp));
    // Removing a name that does not exist merely returns false, so this step suits both kinds of
    // file system.
    std::filesystem::remove(job->captureFileName);
    // Cleared so that the comparison below cannot pass on bytes left from the first fetch.
    std::fill(b.begin(), b.end(), 0);
    EXPECT_EQ(kbGetDocument(h, b.data()), 0);
    EXPECT_EQ(b, capture);
    // A document given up leaves none to fetch.
    ASSERT_EQ(kbStartDoc(h, "doc", nullptr), 0);
    ASSERT_EQ(kbAbortDoc(h), 0);
    // Starting and aborting a second document also drops the first, which could be fetched until
    // then.
    EXPECT_EQ(kbGetDocument(h, b.data()), KB_ERR_OUTPUT_MISSING);
}

TEST_F(PageImageJob, AFailedPageWriteIsReportedByEndPage) {
    const std::string missing = path("no/such/folder/page");
    // The code that kbEndPage returns for an unwritable file depends on the kind: -2 for BMP, -15
    // for PNG and JPEG.
    struct Case {
        int32_t kind, result;
    } cases[] = {{KB_KIND_BMP, -2}, {KB_KIND_PNG, -15}, {KB_KIND_JPEG, -15}};
    for (const Case &c : cases) {
        const int32_t h = open(c.kind);
        // Starting the document succeeds although the folder does not exist. The failure appears
        // when the page is written.
        ASSERT_EQ(kbStartDoc(h, "doc", missing.c_str()), 0);
        paint(h);
        EXPECT_EQ(kbEndPage(h), c.result) << c.kind;
        // A BMP keeps its bytes; JPEG and PNG keep none for the page.
        EXPECT_EQ(kbGetLong(h, KB_QUERY_DOCUMENT_SIZE) > 0, c.kind == KB_KIND_BMP) << c.kind;
        // The failed page was already reported, so ending the document still returns 0.
        EXPECT_EQ(kbEndDoc(h), 0);
    }
}

TEST_F(PageImageJob, GetDocumentByKind) {
    // A TIFF document survives a form loaded between kbEndDoc and kbGetDocument.
    const int32_t h = open(KB_KIND_TIFF);
    ASSERT_EQ(kbStartDoc(h, "doc", path("keep.tif").c_str()), 0);
    paint(h);
    ASSERT_EQ(kbEndPage(h), 0);
    ASSERT_EQ(kbEndDoc(h), 0);
    const int32_t size = kbGetLong(h, KB_QUERY_DOCUMENT_SIZE);
    ASSERT_GT(size, 0);
    // A different form from the one open() built, with no sizes set, so that loading it gives the
    // job a real change of page.
    fb::Form f;
    fb::Section s;
    s.name = "MAIN";
    f.sections = {s};
    f.page = s;
    ASSERT_TRUE(fb::writeForm(f, path("other.frm")));
    ASSERT_EQ(kbSetForm(h, path("other.frm").c_str(), 1, nullptr, 100, 0, 0), 0);
    ASSERT_EQ(kbGetLong(h, KB_QUERY_DOCUMENT_SIZE), size);
    std::vector<uint8_t> b(static_cast<size_t>(size));
    ASSERT_EQ(kbGetDocument(h, b.data()), 0);
    EXPECT_EQ(b, readAll(path("keep.tif")));
    EXPECT_EQ(kbGetDocument(h, nullptr), KB_ERR_OUT_OF_MEMORY);

    // A window job has no document (nor has a recording not kept: the
    // recording tests, which own the machine's job store, check it); a dead
    // handle -3.
    win::HDC screen = win::GetDC(nullptr);
    const int32_t window = kbOpen(KB_KIND_WINDOW, 0, reinterpret_cast<KBHDC>(screen), 0);
    // The check is skipped where no window job can be opened on the screen's device context.
    if (window > 0) {
        handles.push_back(window);
        // b is a valid buffer from the fetch above, so the error can come only from the job and
        // not from the argument.
        EXPECT_EQ(kbGetDocument(window, b.data()), KB_ERR_BAD_ARGUMENT);
    }
    win::ReleaseDC(nullptr, screen);
    EXPECT_EQ(kbGetDocument(0x7FFF0000, b.data()), KB_ERR_BAD_HANDLE);
}

} // namespace
