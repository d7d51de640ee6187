// What the public interface reports against what really reaches the outputs:
// documents that could not start, page sizes, images on printer pages, device
// contexts, files that cannot be written, capture files, names in Japanese,
// the texts and the default printer of the print server, the guard at the
// exports and extreme arguments.
#include "core_fixture.h"

#include <climits>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <regex>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/small_tmpfs.h"

#include "../support/form_builder.h"
#include "../support/page_bitmap.h"
#include "../support/picture_files.h"
#include "draw/image_draw.h"
#include "failing_new.h"
#include "platform/codepage_text.h"
#include "support/print_server.h"

using kbtest::PrintServer;
using kbtest::runShell;

namespace {

// The longest wait for a printed file to reach a queue's listener; the wait is counted per
// arrival.
constexpr auto ARRIVAL = std::chrono::seconds(30);

// "日本語", "帳票", "画像" and "出力" in code page 932 and in UTF-8.
const std::string NIHONGO_932 = "\x93\xfa\x96\x7b\x8c\xea";
// A constant ending in _UTF8 must spell the same text as its partner ending in _932: the tests
// pass one to an export and look for the other in the file system or the queue.
const std::string NIHONGO_UTF8 = "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e";
const std::string FORM_932 = "\x92\xa0\x95\x5b";
const std::string FORM_UTF8 = "\xe5\xb8\xb3\xe7\xa5\xa8";
const std::string IMAGE_932 = "\x89\xe6\x91\x9c";
const std::string IMAGE_UTF8 = "\xe7\x94\xbb\xe5\x83\x8f";
const std::string OUTPUT_932 = "\x8f\x6f\x97\xcd";
const std::string OUTPUT_UTF8 = "\xe5\x87\xba\xe5\x8a\x9b";
// "ＭＳ 明朝" and "ＭＳ ゴシック" in code page 932.
const std::string MINCHO_932 = "\x82\x6c\x82\x72\x20\x96\xbe\x92\xa9";
const std::string GOTHIC_932 = "\x82\x6c\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4e";

bool exists(const std::string &p) { return std::filesystem::exists(p); }

// Files in a folder whose names begin with `prefix`.
std::vector<std::string> filesStartingWith(const std::filesystem::path &dir, const std::string &prefix) {
    std::vector<std::string> out;
    // rfind with start 0 can match only at the first character, which makes it a test for a
    // prefix. The iterator gives no fixed order and throws when the folder does not exist, so
    // callers create the folder first.
    for (const auto &e : std::filesystem::directory_iterator(dir))
        if (e.path().filename().string().rfind(prefix, 0) == 0) out.push_back(e.path().string());
    return out;
}

std::vector<uint8_t> solidRgba(int w, int h, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    std::vector<uint8_t> v;
    for (int i = 0; i < w * h; ++i) v.insert(v.end(), {r, g, b, a});
    return v;
}

// A palette PNG with transparency: its left half opaque blue, its right
// half see-through; such a picture is drawn through a mask.
std::vector<uint8_t> maskedPng() {
    std::vector<uint8_t> rgba;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            // The hidden half is red with alpha 0. If the mask were ignored, red would appear
            // where the paper should show, and it could not be mistaken for the blue half.
            if (x < 4) rgba.insert(rgba.end(), {0, 0, 255, 255});
            else rgba.insert(rgba.end(), {255, 0, 0, 0});
        }
    return kbtest::rgbaPng(8, 8, rgba, true);
}

class OutputsAsAsked : public JobTest {
protected:
    void SetUp() override {
        JobTest::SetUp();
        // A fatal failure in JobTest::SetUp only leaves that function, so it must be asked for
        // here before its folder is used.
        if (HasFatalFailure()) return;
        ASSERT_TRUE(kbtest::writeFileBytes(path("red.bmp"), kbtest::solidBmp(20, 10, 255, 0, 0)));
        ASSERT_TRUE(kbtest::writeFileBytes(path("masked.png"), maskedPng()));
        ASSERT_TRUE(kbtest::writeFileBytes(path("red.png"),
                                           kbtest::rgbaPng(20, 10, solidRgba(20, 10, 255, 0, 0, 255), false)));
    }

    // A one-section form of paperWidth x paperHeight twips, in `version`.
    std::string writeForm(const std::string &name, int32_t paperWidth, int32_t paperHeight, int version = 801,
                          std::vector<fb::Item> items = {}) {
        fb::Form f;
        f.version = version;
        fb::Section s;
        s.name = "MAIN";
        // The printable area equals the paper, so the form has no margins that would shift what
        // the tests measure.
        s.paperWidth = s.areaWidth = paperWidth;
        s.paperHeight = s.areaHeight = paperHeight;
        s.height = paperHeight;
        // The items have to be in the section before it is copied into both f.sections and f.page
        // below.
        s.items = std::move(items);
        f.sections = {s};
        f.page = s;
        const std::string file = path(name);
        // EXPECT rather than ASSERT, because ASSERT returns without a value and this function
        // returns the path.
        EXPECT_TRUE(fb::writeForm(f, file));
        return file;
    }

    static KBHDC outputDcOf(int32_t h) {
        // kbGetLong answers a signed 32-bit number. Going through uint32_t keeps a value with its
        // top bit set from being sign-extended when KBHDC is wider.
        return static_cast<KBHDC>(static_cast<uint32_t>(kbGetLong(h, KB_QUERY_OUTPUT_DC)));
    }
};

// Error output is merged in, so a missing or broken file shows its reason in the text of the
// failed test.
std::string pdfInfo(const std::string &file) { return runShell("pdfinfo '" + file + "' 2>&1"); }

// The page size pdfinfo reports, "W x H".
std::string pdfPageSize(const std::string &file) {
    std::smatch m;
    const std::string info = pdfInfo(file);
    // The capture holds just the numbers, such as "595 x 842". Without a size line the result is
    // "?", which equals no expected size.
    if (!std::regex_search(info, m, std::regex("Page size:\\s+([0-9.]+ x [0-9.]+) pts"))) return "?";
    return m[1];
}

// ---- documents that cannot start ----

TEST_F(OutputsAsAsked, AFailedStartLeavesNoDocumentAndEveryLaterCallSaysSo) {
    // The sizes are in 0.01 mm. 10 is 0.1 mm or about 0.28 point, far under the 3 points a PDF
    // page needs, and 600000 is 6 m or about 236 inches.
    struct Case {
        int32_t kind;
        int32_t width, height; // given to kbCreate, 0.01 mm
        const char *file;
    } cases[] = {
        {KB_KIND_BMP, 0, 0, "none.bmp"},             // no form, no size
        {KB_KIND_JPEG, 0, 0, "none.jpg"},            //
        {KB_KIND_TIFF, 0, 0, "none.tif"},            //
        {KB_KIND_PNG, 0, 0, "none.png"},             //
        {KB_KIND_PNG, 1, 1, "dotless.png"},          // less than a dot
        {KB_KIND_PNG, INT_MAX, INT_MAX, "huge.png"}, // no bitmap that big
        {KB_KIND_PDF, 10, 10, "tiny.pdf"},           // below 3 points
        {KB_KIND_PDF, 600000, 29700, "wide.pdf"},    // beyond 200 inches
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        const int32_t h = kbCreate(c.kind, 0, 0, 0, c.width, c.height, path(c.file).c_str());
        // The size is not judged at the open: these jobs get a handle, and kbStartDoc is the first
        // to refuse.
        ASSERT_GT(h, 0) << kbGetOpenError();
        EXPECT_EQ(kbStartDoc(h, "doc", nullptr), KB_ERR_BAD_ARGUMENT);
        // The first failure must not leave the job marked as started, so the second try has to
        // give the same answer.
        EXPECT_EQ(kbStartDoc(h, "doc", nullptr), KB_ERR_BAD_ARGUMENT) << "tried again, not refused as started";
        // Setting a font needs no document, unlike the drawing calls that follow.
        EXPECT_EQ(kbSetFont(h, MINCHO_932.c_str(), 100, 0, 0, KB_FONT_NATURAL_WIDTH, 0), 0)
            << "a font is kept for later";
        EXPECT_EQ(kbDrawText(h, 0, 0, 1000, 1000, 0, 0, KB_ALIGN_START, KB_DIRECTION_HORIZONTAL,
                             KB_LINES_FROM_NEAR_EDGE, KB_KINSOKU_OFF, KB_WORD_WRAP_OFF, "A"),
                  KB_ERR_NO_DOCUMENT);
        // Images go through a different entry than text, and must notice the missing document as
        // well.
        EXPECT_EQ(
            drawDib(h, 0, outputDcOf(h), 100, 96, path("red.bmp").c_str(), 0, 0, 0, 10, 10, win::SRCCOPY, 1),
            KB_ERR_NO_DOCUMENT);
        // Ending a page, ending the document and aborting it each need a started document; with
        // none they change nothing, so the job can still be closed normally.
        EXPECT_EQ(kbEndPage(h), KB_ERR_NO_DOCUMENT);
        EXPECT_EQ(kbEndDoc(h), KB_ERR_NO_DOCUMENT);
        EXPECT_EQ(kbAbortDoc(h), KB_ERR_NO_DOCUMENT);
        EXPECT_EQ(kbClose(h), c.kind == KB_KIND_PDF ? -123 : 0) << "a PDF never started is not written";
        EXPECT_FALSE(exists(path(c.file)));
    }
}

TEST_F(OutputsAsAsked, ACapturePrinterThatIsNotThereLeavesNothingBehind) {
    const int32_t h = kbCreate(KB_KIND_PRINTER_CAPTURE, 0, 0, 0, 0, 0, path("out.pdf").c_str());
    ASSERT_GT(h, 0);
    // Puts the capture files into the test's folder, where a file left behind would be found
    // below.
    ASSERT_EQ(kbSetString(h, KB_STRING_CAPTURE_FOLDER, dir.c_str()), 0);
    // The printer name is accepted unchecked; that no such printer exists comes out when
    // kbStartDoc needs its DC.
    ASSERT_EQ(kbSetString(h, KB_STRING_CAPTURE_PRINTER, "no-such-printer"), 0);
    EXPECT_EQ(kbStartDoc(h, "doc", nullptr), KB_ERR_NO_PRINTER_DC);
    // Names of capture files begin with "KBP", so an empty list means that the failed start left
    // no named capture file.
    EXPECT_TRUE(filesStartingWith(dir, "KBP").empty());
    EXPECT_EQ(kbEndDoc(h), KB_ERR_NO_DOCUMENT);
    EXPECT_EQ(kbClose(h), 0);
    EXPECT_FALSE(exists(path("out.pdf")));
}

// ---- page sizes ----

TEST_F(OutputsAsAsked, PagesWithoutAFormTakeTheSizeGivenToKbCreate) {
    // 50 x 30 mm on the 600-dpi virtual printer, drawn at 96 dpi: the engine
    // steps 5000 * 1000 / 4233 = 1181 dots, then 16 %.
    struct Case {
        int32_t kind;
        const char *file;
    } cases[] = {
        {KB_KIND_BMP, "p.bmp"}, {KB_KIND_JPEG, "p.jpg"}, {KB_KIND_TIFF, "p.tif"}, {KB_KIND_PNG, "p.png"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        const int32_t h = kbCreate(c.kind, 0, 0, 0, 5000, 3000, path(c.file).c_str());
        ASSERT_GT(h, 0);
        ASSERT_EQ(kbStartDoc(h, "doc", nullptr), 0);
        EXPECT_EQ(kbEndPage(h), 0);
        EXPECT_EQ(kbEndDoc(h), 0);
        EXPECT_EQ(kbClose(h), 0);
        kbtest::Picture p;
        // The files are read after kbClose, when no step of the job can still change them.
        const std::vector<uint8_t> bytes = kbtest::readAll(path(c.file));
        if (c.kind == KB_KIND_BMP) p = kbtest::decodeBmp(bytes);
        if (c.kind == KB_KIND_JPEG) p = kbtest::decodeJpeg(bytes);
        if (c.kind == KB_KIND_PNG) p = kbtest::decodePng(bytes);
        // The TIFF decoder takes a path and a page index instead of bytes; 0 is the first page.
        if (c.kind == KB_KIND_TIFF) p = kbtest::decodeTiff(path(c.file), 0);
        // Both steps round down: 1181 * 16 / 100 gives 188. For the height, 3000 * 1000 / 4233
        // gives 708 dots and 708 * 16 / 100 gives 113.
        EXPECT_EQ(p.width, 188);
        EXPECT_EQ(p.height, 113);
    }

    // PDF: the size in points, A4 when none is given.
    const struct {
        int32_t width, height;
        const char *size;
    } pdfs[] = {{10000, 5000, "283 x 142"}, {0, 0, "595 x 842"}, {14800, 0, "420 x 842"}};
    // 5000 is 50 mm or 141.7 points, reported as 142. In the last row the width is given and the
    // height is 0: each side falls back on A4 by itself, so 148 mm becomes 420 points and the
    // height stays 842.
    for (const auto &c : pdfs) {
        const std::string out = path("size.pdf");
        const int32_t h = kbCreate(KB_KIND_PDF, 0, 0, 0, c.width, c.height, out.c_str());
        ASSERT_GT(h, 0);
        ASSERT_EQ(kbStartDoc(h, "doc", nullptr), 0);
        ASSERT_EQ(kbSetFont(h, MINCHO_932.c_str(), 100, 0, 0, KB_FONT_NATURAL_WIDTH, 0), 0);
        EXPECT_EQ(kbDrawText(h, 1000, 1000, 9000, 3000, 0, 0, KB_ALIGN_START, KB_DIRECTION_HORIZONTAL,
                             KB_LINES_FROM_NEAR_EDGE, KB_KINSOKU_OFF, KB_WORD_WRAP_OFF, "size"),
                  0);
        ASSERT_EQ(kbEndPage(h), 0);
        ASSERT_EQ(kbEndDoc(h), 0);
        ASSERT_EQ(kbClose(h), 0);
        EXPECT_EQ(pdfPageSize(out), c.size) << c.width << " x " << c.height;
        // Beyond the page size, the file as a whole must pass qpdf's check of its structure.
        EXPECT_EQ(runCommand("qpdf --check '" + out + "'"), 0);
    }
}

TEST_F(OutputsAsAsked, AFormsPaperStillWinsWhereItShould) {
    // A 100 x 50 mm form: JPEG, PNG, TIFF and PDF pages take it; BMP pages
    // take the size given to kbCreate.
    const std::string form = writeForm("paper.frm", 5669, 2835);
    struct Case {
        int32_t kind;
        const char *file;
        int width, height;
    } cases[] = {{KB_KIND_PNG, "f.png", 377, 188}, {KB_KIND_BMP, "f.bmp", 188, 113}};
    for (const Case &c : cases) {
        const int32_t h = kbCreate(c.kind, 0, 0, 0, 5000, 3000, path(c.file).c_str());
        ASSERT_GT(h, 0);
        ASSERT_EQ(kbSetForm(h, form.c_str(), 1, nullptr, 100, 0, 0), 0);
        ASSERT_EQ(kbStartDoc(h, "doc", nullptr), 0);
        EXPECT_EQ(kbDrawForm(h, KB_DRAW_ALL), 0);
        EXPECT_EQ(kbEndPage(h), 0);
        EXPECT_EQ(kbEndDoc(h), 0);
        EXPECT_EQ(kbClose(h), 0);
        const std::vector<uint8_t> bytes = kbtest::readAll(path(c.file));
        const kbtest::Picture p = c.kind == KB_KIND_BMP ? kbtest::decodeBmp(bytes) : kbtest::decodePng(bytes);
        EXPECT_EQ(p.width, c.width) << c.file;
        EXPECT_EQ(p.height, c.height) << c.file;
    }
    const int32_t h = kbCreate(KB_KIND_PDF, 0, 0, 0, 5000, 3000, path("f.pdf").c_str());
    ASSERT_GT(h, 0);
    ASSERT_EQ(kbSetForm(h, form.c_str(), 1, nullptr, 100, 0, 0), 0);
    ASSERT_EQ(kbStartDoc(h, "doc", nullptr), 0);
    ASSERT_EQ(kbEndPage(h), 0);
    ASSERT_EQ(kbEndDoc(h), 0);
    ASSERT_EQ(kbClose(h), 0);
    // 2835 twips are 141.75 points and appear as 141, while the same 50 mm given to kbCreate came
    // out as 142 in the test before. The 5000 x 3000 given here would be 142 x 85, so the form's
    // paper has clearly won.
    EXPECT_EQ(pdfPageSize(path("f.pdf")), "283 x 141");
}

// ---- images on printer pages ----

// The printer's page as a PNG at 60 dpi (a tenth of the printer's dots).
kbtest::Picture renderAt60Dpi(const std::string &pdf, const std::string &prefix) {
    // With -singlefile pdftoppm renders one page and adds no page number to the name, so the
    // result is prefix.png. When it fails, the empty picture makes the caller's check of the width
    // fail.
    if (runCommand("pdftoppm -r 60 -png -singlefile '" + pdf + "' '" + prefix + "'") != 0) return {};
    return kbtest::decodePng(kbtest::readAll(prefix + ".png"));
}

// Wide limits instead of exact values, as the colours have passed through a PDF and a renderer.
bool isRed(const uint8_t *p) { return p[0] > 200 && p[1] < 60 && p[2] < 60; }
bool isBlue(const uint8_t *p) { return p[0] < 60 && p[1] < 60 && p[2] > 200; }

TEST_F(OutputsAsAsked, ImagesAfterATransparentPictureStillReachThePrinter) {
    // Both kinds end in a PDF of the same name but reach it differently: the printer job is told
    // the file at kbStartDoc, the captured job at kbCreate.
    for (int32_t kind : {KB_KIND_PRINTER, KB_KIND_PRINTER_CAPTURE}) {
        SCOPED_TRACE(kind);
        const std::string out = path("printed.pdf");
        // Otherwise the second round could pass on the file the first one left.
        std::filesystem::remove(out);
        const bool capture = kind == KB_KIND_PRINTER_CAPTURE;
        const int32_t h =
            kbCreate(kind, 0, capture ? 0 : asApi(printerDc), 0, 0, 0, capture ? out.c_str() : nullptr);
        ASSERT_GT(h, 0);
        if (capture) {
            ASSERT_EQ(kbSetString(h, KB_STRING_CAPTURE_FOLDER, dir.c_str()), 0);
        }
        ASSERT_EQ(kbStartDoc(h, "doc", capture ? nullptr : out.c_str()), 0);
        // Asked for after the start, since a printer job opened without a printer DC may have no
        // output DC before that.
        const KBHDC dc = outputDcOf(h);
        // 600-dpi dots: the masked picture at (100, 100), then a BMP and a
        // plain PNG beside it.
        EXPECT_EQ(
            drawDib(h, 0, dc, 100, 600, path("masked.png").c_str(), 0, 100, 100, 200, 200, win::SRCCOPY, 1), 0);
        EXPECT_EQ(drawDib(h, 0, dc, 100, 600, path("red.bmp").c_str(), 0, 400, 100, 200, 200, win::SRCCOPY, 1),
                  0);
        EXPECT_EQ(drawDib(h, 0, dc, 100, 600, path("red.png").c_str(), 0, 700, 100, 200, 200, win::SRCCOPY, 1),
                  0);
        ASSERT_EQ(kbEndPage(h), 0);
        ASSERT_EQ(kbEndDoc(h), 0);
        ASSERT_EQ(kbClose(h), 0);
        const kbtest::Picture page = renderAt60Dpi(out, path("page"));
        // The pixels read below go up to x = 80, so an empty picture must stop the test here.
        ASSERT_GT(page.width, 100);
        // At a tenth of the printer's dots the masked picture covers 10 to 30 both ways and its
        // opaque half 10 to 20, so (15, 20) lies inside that half. The BMP covers x from 40 to 60
        // and the PNG from 70 to 90, and the points below are their centres.
        EXPECT_TRUE(isBlue(page.at(15, 20))) << "the opaque half of the masked picture";
        EXPECT_TRUE(isRed(page.at(50, 20))) << "the BMP drawn after it";
        EXPECT_TRUE(isRed(page.at(80, 20))) << "the PNG drawn after it";
    }
}

// The file a printer job prints and the file a captured job hands over are
// titled with the document's name, as the print server shows it; in either
// string mode.
TEST_F(OutputsAsAsked, PrintedFilesAreTitledWithTheDocumentName) {
    for (const int32_t mode : {0, 2})
        for (int32_t kind : {KB_KIND_PRINTER, KB_KIND_PRINTER_CAPTURE}) {
            SCOPED_TRACE(std::to_string(kind) + ", string mode " + std::to_string(mode));
            const std::string out = path("titled.pdf");
            // Four rounds write the same name; a file from an earlier round would hide one that
            // was not written.
            std::filesystem::remove(out);
            const bool capture = kind == KB_KIND_PRINTER_CAPTURE;
            // -1 as window DC leaves the job without one, which a printer job does not need.
            const int32_t h = kbCreate(kind, 0, capture ? 0 : asApi(printerDc), static_cast<KBHDC>(-1), 0, 0,
                                       capture ? out.c_str() : nullptr);
            ASSERT_GT(h, 0);
            if (capture) {
                ASSERT_EQ(kbSetString(h, KB_STRING_CAPTURE_FOLDER, dir.c_str()), 0);
            }
            ASSERT_EQ(kbSetLong(h, KB_LONG_STRING_MODE, mode), 0);
            // The same title is passed in the encoding of the string mode, so one UTF-8 text can
            // be expected in all four rounds.
            const std::string name = (mode == 2 ? FORM_UTF8 : FORM_932) + " 2026-0042";
            ASSERT_EQ(kbStartDoc(h, name.c_str(), capture ? nullptr : out.c_str()), 0);
            ASSERT_EQ(kbEndPage(h), 0);
            ASSERT_EQ(kbEndDoc(h), 0);
            ASSERT_EQ(kbClose(h), 0);
            const std::string info = runShell("pdfinfo -enc UTF-8 '" + out + "'");
            // The blanks are pdfinfo's column layout and have to match exactly. The line end at
            // the close of the text rules out anything added to the title.
            EXPECT_NE(info.find("Title:           " + FORM_UTF8 + " 2026-0042\n"), std::string::npos) << info;
        }
}

// ---- device contexts ----

TEST_F(OutputsAsAsked, ImagesAreDrawnOnlyOnTheJobsOwnDeviceContexts) {
    const std::string form = writeForm("page.frm", 5669, 2835);
    // The printer DC serves as the reference for this image job; the page itself is a bitmap with
    // a DC of its own, which makes two DCs to tell apart below.
    const int32_t h = kbCreate(KB_KIND_PNG, 0, asApi(printerDc), 0, 0, 0, nullptr);
    ASSERT_GT(h, 0);
    ASSERT_EQ(kbSetForm(h, form.c_str(), 1, nullptr, 100, 0, 0), 0);
    ASSERT_EQ(kbStartDoc(h, "doc", nullptr), 0);
    const std::vector<uint8_t> bmp = kbtest::solidBmp(20, 10, 255, 0, 0);
    const JobContext *job = lookupJobContext(h);
    // One device context and the result both drawing calls must give for it: -2 for a DC that is
    // not the job's output, and 0 for the page.
    struct Case {
        KBHDC dc;
        int32_t result;
        const char *what;
    } cases[] = {
        {0, -2, "no device context"},
        {foreignDc(), -2, "a value no table issued"},
        {asApi(screenDc), -2, "a live device context of another owner"},
        {asApi(printerDc), -2, "the printer behind the page, which is never written"},
        {outputDcOf(h), 0, "the page"},
    };
    // Moves on by 30 dots for each case. The pictures are 20 wide, so a case finds its own spot
    // still white whatever the others did.
    int x = 0;
    for (const Case &c : cases) {
        EXPECT_EQ(drawDib(h, 0, c.dc, 100, 96, path("red.bmp").c_str(), 0, x, 0, 20, 10, win::SRCCOPY, 1),
                  c.result)
            << c.what;
        // The same picture from memory instead of from a file, 20 dots lower; both entries must
        // apply the same rule to the DC.
        EXPECT_EQ(drawDibData(h, nullptr, reinterpret_cast<win::HDC>(c.dc), 100, 96,
                              static_cast<int32_t>(bmp.size()), bmp.data(), 0, x, 20, 20, 10, win::SRCCOPY, 1),
                  c.result)
            << c.what;
        const PageBitmap page = readPageBitmap(*job);
        // Pixels compare as 0xRRGGBB: the red of the picture where drawing was allowed, and
        // untouched white where it was refused.
        const uint32_t expected = c.result == 0 ? 0xFF0000u : 0xFFFFFFu;
        // Row 5 lies in the picture from the file, which covers rows 0 to 9, and row 25 in the one
        // from memory, rows 20 to 29. Checking the page as well as the result catches a call that
        // reports -2 but has drawn already.
        EXPECT_EQ(page.pixels[static_cast<size_t>(5) * page.width + x + 5], expected) << c.what;
        EXPECT_EQ(page.pixels[static_cast<size_t>(25) * page.width + x + 5], expected) << c.what;
        x += 30;
    }
    EXPECT_EQ(kbEndPage(h), 0);
    EXPECT_EQ(kbEndDoc(h), 0);
    EXPECT_EQ(kbClose(h), 0);

    // PDF output draws into its document: no device context is needed.
    const int32_t pdf = kbCreate(KB_KIND_PDF, 0, 0, 0, 10000, 5000, path("dc.pdf").c_str());
    ASSERT_GT(pdf, 0);
    ASSERT_EQ(kbStartDoc(pdf, "doc", nullptr), 0);
    // The DC is 0, which the image job above refused.
    EXPECT_EQ(drawDib(pdf, 0, 0, 100, 96, path("red.bmp").c_str(), 0, 0, 0, 40, 20, win::SRCCOPY, 1), 0);
    EXPECT_EQ(kbEndPage(pdf), 0);
    EXPECT_EQ(kbEndDoc(pdf), 0);
    EXPECT_EQ(kbClose(pdf), 0);
}

// ---- files that cannot be written ----

// Runs `job` in a child process whose files may grow to 256 bytes at most;
// the child's exit status is the job's verdict (0 when all went as said).
int inSmallFileLimit(const std::function<int()> &job) {
    const pid_t pid = fork();
    if (pid == 0) {
        // The default action of this signal would kill the child at the first write past the
        // limit. Ignored, the write fails with an error instead, which is what the exports have to
        // handle.
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{256, 256};
        setrlimit(RLIMIT_FSIZE, &limit);
        // _exit leaves without running the exit handlers or flushing the buffers that the child
        // inherited from the test program.
        _exit(job());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal counts as 100, which is apart from the numbers the job returns.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

TEST_F(OutputsAsAsked, AWriteThatFailsLeavesNoCutFile) {
    struct Case {
        int32_t kind;
        const char *file;
        // The step that reports the failure depends on when the kind writes: BMP, PNG and JPEG at
        // the page's end, TIFF at the document's end and PDF at the close. The other steps must
        // still answer 0.
        int32_t endPage, endDoc, close; // what each step reports
    } cases[] = {
        {KB_KIND_PDF, "cut.pdf", 0, 0, -44},  {KB_KIND_BMP, "cut.bmp", -2, 0, 0},
        {KB_KIND_PNG, "cut.png", -15, 0, 0},  {KB_KIND_JPEG, "cut.jpg", -15, 0, 0},
        {KB_KIND_TIFF, "cut.tif", 0, -15, 0},
    };
    for (const Case &c : cases) {
        const std::string out = path(c.file);
        // Each return value names the step that went wrong, from 1 for the open to 8 for a file
        // left behind, and it appears as the verdict in the failed test.
        const int verdict = inSmallFileLimit([&] {
            const int32_t h = kbCreate(c.kind, 0, 0, 0, 21000, 29700, out.c_str());
            if (h <= 0) return 1;
            if (kbStartDoc(h, "doc", nullptr) != 0) return 2;
            if (kbSetFont(h, MINCHO_932.c_str(), 100, 0, 0, KB_FONT_NATURAL_WIDTH, 0) != 0) return 2;
            // Puts something on the page, so that the document is more than an empty frame.
            if (kbDrawText(h, 1000, 1000, 19000, 5000, 0, 0, KB_ALIGN_START, KB_DIRECTION_HORIZONTAL,
                           KB_LINES_FROM_NEAR_EDGE, KB_KINSOKU_OFF, KB_WORD_WRAP_OFF, "written in part") != 0)
                return 3;
            if (kbEndPage(h) != c.endPage) return 4;
            const int32_t endDoc = kbEndDoc(h);
            if (endDoc != c.endDoc) return 5;
            // A kbEndDoc that failed leaves the document open, as with TIFF here, so the abort
            // must still find it and succeed.
            if (endDoc != 0 && kbAbortDoc(h) != 0) return 6;
            if (kbClose(h) != c.close) return 7;
            // All steps reported as expected; what remains is that no partly written file may
            // stay.
            return exists(out) ? 8 : 0;
        });
        EXPECT_EQ(verdict, 0) << c.file;
        EXPECT_FALSE(exists(out)) << c.file;
    }
}

TEST_F(OutputsAsAsked, ACapturedJobKeepsOnlyTheCaptureOfItsCurrentDocument) {
    const std::string out = path("captured.pdf");
    const int32_t h = kbCreate(KB_KIND_PRINTER_CAPTURE, 0, 0, 0, 0, 0, out.c_str());
    ASSERT_GT(h, 0);
    ASSERT_EQ(kbSetString(h, KB_STRING_CAPTURE_FOLDER, dir.c_str()), 0);
    // Capture files have names only where the file system makes no files
    // without one.
    const size_t named = kbtest::makesUnnamedFiles(dir.string()) ? 0 : 1;
    std::vector<std::string> before;
    for (int document = 0; document < 3; ++document) {
        ASSERT_EQ(kbStartDoc(h, "doc", nullptr), 0);
        ASSERT_EQ(kbEndPage(h), 0);
        ASSERT_EQ(kbEndDoc(h), 0);
        const std::vector<std::string> now = filesStartingWith(dir, "KBP");
        // Still one after the second and third document, so the capture of the document before has
        // been removed by then.
        ASSERT_EQ(now.size(), named) << "document " << document;
        if (named && !before.empty()) {
            // A new name shows that the file was not simply written over, which the count alone
            // would not tell.
            EXPECT_NE(now[0], before[0]) << "a capture file of its own";
        }
        // Kept for the next round; in the first round the list is empty and there is nothing to
        // compare with.
        before = now;
        // Asked between kbEndDoc and kbClose: the capture must outlive its document, because the
        // close still needs it for the output file.
        EXPECT_GT(kbGetLong(h, KB_QUERY_DOCUMENT_SIZE), 0) << "the last document can still be fetched";
    }
    EXPECT_EQ(kbClose(h), 0);
    // The close delivers the output under its own name and clears the capture away.
    EXPECT_TRUE(filesStartingWith(dir, "KBP").empty());
    EXPECT_EQ(runCommand("qpdf --check '" + out + "'"), 0);
}

// ---- names in Japanese ----

TEST_F(OutputsAsAsked, JapaneseFileNamesReachTheFileSystemInUtf8InBothStringModes) {
    // Form and image files as the file system names them.
    const std::string form = writeForm(FORM_UTF8 + ".frm", 5669, 2835);
    ASSERT_TRUE(kbtest::writeFileBytes(path(IMAGE_UTF8 + ".bmp"), kbtest::solidBmp(20, 10, 255, 0, 0)));
    for (const int32_t mode : {0, 2}) {
        SCOPED_TRACE(mode);
        const std::string &formName = mode == 2 ? FORM_UTF8 : FORM_932;
        const std::string &outName = mode == 2 ? OUTPUT_UTF8 : OUTPUT_932;
        // No name is given here, since kbCreate does not follow the string mode, which is set only
        // afterwards. The name goes to kbStartDoc instead.
        const int32_t h = kbCreate(KB_KIND_PNG, 0, 0, 0, 0, 0, nullptr);
        ASSERT_GT(h, 0);
        ASSERT_EQ(kbSetLong(h, KB_LONG_STRING_MODE, mode), 0);
        EXPECT_EQ(kbSetForm(h, path(formName + ".frm").c_str(), 1, nullptr, 100, 0, 0), 0);
        ASSERT_EQ(kbStartDoc(h, "doc", path(outName + ".png").c_str()), 0);
        // drawDib takes its name in code page 932 in either mode.
        EXPECT_EQ(drawDib(h, 0, outputDcOf(h), 100, 96, path(IMAGE_932 + ".bmp").c_str(), 0, 0, 0, 20, 10,
                          win::SRCCOPY, 1),
                  0);
        EXPECT_EQ(kbEndPage(h), 0);
        EXPECT_EQ(kbEndDoc(h), 0);
        EXPECT_EQ(kbClose(h), 0);
        const kbtest::Picture p = kbtest::decodePng(kbtest::readAll(path(OUTPUT_UTF8 + ".png")));
        // 377 dots is the width of the 100 mm form, so the form was really found under its
        // Japanese name and set the page.
        ASSERT_EQ(p.width, 377);
        // The image covers 20 x 10 dots from the corner, and (5, 5) lies inside it.
        EXPECT_TRUE(isRed(p.at(5, 5))) << "the image from the Japanese-named file";
        // The next mode has to write the file itself instead of passing on this one.
        std::filesystem::remove(path(OUTPUT_UTF8 + ".png"));
        EXPECT_FALSE(exists(path(OUTPUT_932 + ".png"))) << "no name of raw code-page bytes";
    }

    // kbCreate's name is always in code page 932: PDF and captured printer
    // output, and a printer job's output file named at kbStartDoc.
    const int32_t pdf = kbCreate(KB_KIND_PDF, 0, 0, 0, 0, 0, path(NIHONGO_932 + ".pdf").c_str());
    ASSERT_GT(pdf, 0);
    ASSERT_EQ(kbStartDoc(pdf, "doc", nullptr), 0);
    ASSERT_EQ(kbEndPage(pdf), 0);
    ASSERT_EQ(kbEndDoc(pdf), 0);
    ASSERT_EQ(kbClose(pdf), 0);
    EXPECT_TRUE(exists(path(NIHONGO_UTF8 + ".pdf")));

    const int32_t cap = kbCreate(KB_KIND_PRINTER_CAPTURE, 0, 0, 0, 0, 0, path(NIHONGO_932 + "2.pdf").c_str());
    ASSERT_GT(cap, 0);
    // The folder does not exist yet at this point and the setting is accepted all the same. It is
    // created next under its UTF-8 name, before kbStartDoc puts the capture file into it.
    ASSERT_EQ(kbSetString(cap, KB_STRING_CAPTURE_FOLDER, (dir.string() + "/" + FORM_932).c_str()), 0);
    std::filesystem::create_directory(path(FORM_UTF8));
    // The capture file goes to the Japanese folder, named only where the
    // file system makes no files without a name.
    ASSERT_EQ(kbStartDoc(cap, "doc", nullptr), 0);
    EXPECT_EQ(filesStartingWith(path(FORM_UTF8), "KBP").size(),
              kbtest::makesUnnamedFiles(path(FORM_UTF8)) ? 0u : 1u)
        << "capture file in a Japanese folder";
    ASSERT_EQ(kbEndPage(cap), 0);
    ASSERT_EQ(kbEndDoc(cap), 0);
    EXPECT_GT(kbGetLong(cap, KB_QUERY_DOCUMENT_SIZE), 0);
    ASSERT_EQ(kbClose(cap), 0);
    EXPECT_TRUE(exists(path(NIHONGO_UTF8 + "2.pdf")));

    const int32_t printer = kbCreate(KB_KIND_PRINTER, 0, asApi(printerDc), 0, 0, 0, nullptr);
    ASSERT_GT(printer, 0);
    // In this mode the name for kbStartDoc is passed in UTF-8, in contrast to the two names given
    // to kbCreate above.
    ASSERT_EQ(kbSetLong(printer, KB_LONG_STRING_MODE, KB_STRINGS_UTF8), 0);
    ASSERT_EQ(kbStartDoc(printer, "doc", path(NIHONGO_UTF8 + "3.pdf").c_str()), 0);
    ASSERT_EQ(kbEndPage(printer), 0);
    ASSERT_EQ(kbEndDoc(printer), 0);
    ASSERT_EQ(kbClose(printer), 0);
    EXPECT_EQ(runCommand("qpdf --check '" + path(NIHONGO_UTF8 + "3.pdf") + "'"), 0);
    // Looks at the names in the test's folder themselves, so a file written under raw code-page
    // bytes is found even where no check above asked for it.
    for (const auto &e : std::filesystem::directory_iterator(dir)) {
        std::string ansi;
        EXPECT_TRUE(win::ansiFromUtf8(e.path().filename().string(), &ansi))
            << "every name made is UTF-8: " << e.path();
    }
}

// ---- forms ----

TEST_F(OutputsAsAsked, OlderFormsMoveByTheOffsetScaledLikeNewerOnes) {
    // A black box at the form's origin; the form is moved 10 mm right and
    // down. On a 96-dpi page that is 37 or 38 dots in every version.
    fb::Item box = fb::box(0, 0, 1440, 1440);
    std::vector<int> lefts;
    for (int version : {101, 501, 701, 801}) {
        const std::string form = writeForm("v" + std::to_string(version) + ".frm", 5669, 5669, version, {box});
        const int32_t h = kbCreate(KB_KIND_PNG, 0, 0, 0, 0, 0, nullptr);
        ASSERT_GT(h, 0);
        // 1000 is 10 mm: 1000 * 96 / 2540 gives 37.8 dots, hence 37 or 38 depending on the
        // rounding.
        ASSERT_EQ(kbSetForm(h, form.c_str(), 1, nullptr, 100, 1000, 1000), 0) << version;
        ASSERT_EQ(kbStartDoc(h, "doc", nullptr), 0);
        ASSERT_EQ(kbDrawForm(h, KB_DRAW_ALL), 0);
        // Read before kbEndPage, while the drawing is still on the page.
        const PageBitmap page = readPageBitmap(*lookupJobContext(h));
        int left = -1, top = -1;
        // Row by row from the top, the first black pixel is the upper left corner of the box. The
        // break leaves the inner loop, and the condition on `top` ends the outer one. On a page
        // without black both stay -1 and the checks below fail.
        for (int y = 0; y < page.height && top < 0; ++y)
            for (int x = 0; x < page.width; ++x)
                if (page.pixels[static_cast<size_t>(y) * page.width + x] == 0) {
                    left = x, top = y;
                    break;
                }
        EXPECT_GE(left, 37) << version;
        EXPECT_LE(left, 38) << version;
        // The offset is the same in both directions, so the corner must lie on the diagonal.
        EXPECT_EQ(top, left) << version;
        lefts.push_back(left);
        EXPECT_EQ(kbEndPage(h), 0);
        EXPECT_EQ(kbEndDoc(h), 0);
        EXPECT_EQ(kbClose(h), 0);
    }
    // 37 and 38 both pass above; here the oldest and the newest version must also agree with each
    // other.
    EXPECT_EQ(lefts.front(), lefts.back());
}

// The fonts pdffonts lists for a file.
std::string pdfFonts(const std::string &file) { return runShell("pdffonts '" + file + "' 2>&1"); }

TEST_F(OutputsAsAsked, TheFontMapTakesEffectOnTheNextText) {
    // The map shows characters of two UTF-16 units (here U+20B9F) in the
    // substitute face: from kbDrawTextW, and from UTF-8 text in string mode 2.
    const uint16_t wide[] = {0x65E5, 0xD842, 0xDF9F, 0x672C, 0};
    // The same text as `wide`, with U+20B9F as the four bytes f0 a0 ae 9f.
    const std::string utf8 = "\xe6\x97\xa5\xf0\xa0\xae\x9f\xe6\x9c\xac";
    std::vector<std::string> lists;
    // Run 0 draws without a map as the comparison, run 1 with the map through kbDrawTextW, and run
    // 2 with the map through UTF-8 text.
    for (int run = 0; run < 3; ++run) {
        const bool mapped = run > 0;
        const std::string out = path("map" + std::to_string(run) + ".pdf");
        const int32_t h = kbCreate(KB_KIND_PDF, 0, 0, 0, 10000, 5000, out.c_str());
        ASSERT_GT(h, 0);
        ASSERT_EQ(kbStartDoc(h, "doc", nullptr), 0);
        ASSERT_EQ(kbSetFont(h, MINCHO_932.c_str(), 200, 0, 0, KB_FONT_NATURAL_WIDTH, 0), 0);
        // The map comes after kbSetFont on purpose: it must act on the font already chosen,
        // without the font being set again.
        if (mapped) {
            // An entry is the font's name and its substitute, separated by a comma.
            ASSERT_EQ(kbSetString(h, KB_STRING_PDF_FONT_MAP, (MINCHO_932 + "," + GOTHIC_932).c_str()), 0);
        }
        if (run < 2) {
            EXPECT_EQ(kbDrawTextW(h, 1000, 1000, 9000, 3000, 0, 0, KB_ALIGN_START, KB_DIRECTION_HORIZONTAL,
                                  KB_LINES_FROM_NEAR_EDGE, KB_KINSOKU_OFF, KB_WORD_WRAP_OFF, wide),
                      0);
        } else {
            ASSERT_EQ(kbSetLong(h, KB_LONG_STRING_MODE, KB_STRINGS_UTF8), 0);
            EXPECT_EQ(kbDrawText(h, 1000, 1000, 9000, 3000, 0, 0, KB_ALIGN_START, KB_DIRECTION_HORIZONTAL,
                                 KB_LINES_FROM_NEAR_EDGE, KB_KINSOKU_OFF, KB_WORD_WRAP_OFF, utf8.c_str()),
                      0);
        }
        ASSERT_EQ(kbEndPage(h), 0);
        ASSERT_EQ(kbEndDoc(h), 0);
        ASSERT_EQ(kbClose(h), 0);
        lists.push_back(pdfFonts(out));
        EXPECT_EQ(runCommand("qpdf --check '" + out + "'"), 0);
    }
    // Without a map no Gothic face may appear, otherwise finding it in the two mapped runs would
    // prove nothing.
    EXPECT_EQ(lists[0].find("Gothic"), std::string::npos) << lists[0];
    EXPECT_NE(lists[1].find("Gothic"), std::string::npos) << lists[1];
    EXPECT_NE(lists[2].find("Gothic"), std::string::npos) << lists[2];
    EXPECT_NE(lists[1].find("Mincho"), std::string::npos) << "one-unit characters keep the face" << lists[1];
}

// ---- the guard at the exports and extreme arguments ----

TEST_F(OutputsAsAsked, MemoryThatRunsOutIsAResultNotTheEndOfTheProcess) {
    const std::string form = writeForm("guard.frm", 5669, 2835);
    const int32_t h = kbCreate(KB_KIND_PNG, 0, 0, 0, 10000, 5000, path("guard.png").c_str());
    ASSERT_GT(h, 0);
    // Built before the failures begin, like the form and the job: joining strings allocates, and
    // would throw in the test itself inside the block.
    const std::string map = MINCHO_932 + "," + GOTHIC_932 + ",*," + GOTHIC_932;
    int32_t started = 0;
    {
        // From here to the end of the block operator new fails on this thread for every size.
        // Calls of malloc made directly are not affected.
        kbtest::FailingAllocations failing;
        EXPECT_EQ(kbSetString(h, KB_STRING_PDF_FONT_MAP, map.c_str()), KB_ERR_OUT_OF_MEMORY);
        EXPECT_EQ(kbSetForm(h, form.c_str(), 1, nullptr, 100, 0, 0), KB_ERR_OUT_OF_MEMORY);
        // An open has no handle to report through, so running out of memory shows as the general
        // failure, with the reason in the open error.
        EXPECT_EQ(kbCreate(KB_KIND_PNG, 0, 0, 0, 1000, 1000, nullptr), KB_ERR_FAILED);
        EXPECT_EQ(kbGetOpenError(), KB_ERR_OPEN_MEMORY);
        started = kbStartDoc(h, "doc", nullptr);
        // Whether the start needs operator new at all is left open: it may succeed or answer -4.
        // The result is kept, because the calls after the block depend on it.
        EXPECT_TRUE(started == 0 || started == -4) << started;
        const int32_t drawn = kbDrawText(h, 0, 0, 5000, 2000, 0, 0, KB_ALIGN_START, KB_DIRECTION_HORIZONTAL,
                                         KB_LINES_FROM_NEAR_EDGE, KB_KINSOKU_OFF, KB_WORD_WRAP_OFF, "text");
        // Drawing may succeed, run out of memory (-4), or find no document (-32) when the start
        // has failed.
        EXPECT_TRUE(drawn == 0 || drawn == -4 || drawn == -32) << drawn;
        // Makes sure that allocations really were refused on this thread; otherwise the tolerant
        // checks above could pass without testing anything.
        EXPECT_GT(kbtest::FailingAllocations::refused(), 0u);
    }
    // The same call as in the block now succeeds, so the failure has not damaged the job.
    EXPECT_EQ(kbSetString(h, KB_STRING_PDF_FONT_MAP, map.c_str()), 0);
    // A start that ran out of memory left no document.
    EXPECT_EQ(kbEndPage(h), started == 0 ? 0 : -32);
    EXPECT_EQ(kbEndDoc(h), started == 0 ? 0 : -32);
    EXPECT_EQ(kbClose(h), 0);
}

TEST_F(OutputsAsAsked, APictureThePdfWriterRefusesIsReported) {
    // The writer's samples of a 101 x 7 picture take 3 * 101 * 7 bytes; a
    // block of that size cannot be had.
    ASSERT_TRUE(kbtest::writeFileBytes(path("odd.png"),
                                       kbtest::rgbaPng(101, 7, solidRgba(101, 7, 0, 0, 255, 255), false)));
    ASSERT_TRUE(kbtest::writeFileBytes(path("odd.bmp"), kbtest::solidBmp(101, 7, 0, 0, 255)));
    const int32_t h = kbCreate(KB_KIND_PDF, 0, 0, 0, 10000, 5000, path("refused.pdf").c_str());
    ASSERT_GT(h, 0);
    ASSERT_EQ(kbStartDoc(h, "doc", nullptr), 0);
    // PNG and BMP files both have to pass a refusal by the writer on to the caller.
    for (const char *file : {"odd.png", "odd.bmp"}) {
        {
            // 3 * 101 * 7 is 2121 bytes. The uneven size of the picture makes it unlikely that
            // another allocation asks for exactly as much, so the failure hits the samples.
            kbtest::FailingAllocations failing(3 * 101 * 7);
            EXPECT_EQ(drawDib(h, 0, 0, 100, 96, path(file).c_str(), 0, 0, 0, 101, 7, win::SRCCOPY, 1),
                      KB_DIB_NOT_DRAWN)
                << file;
        }
        // The same file once more with memory available: the refusal must not be remembered, and
        // the document must still take pictures.
        EXPECT_EQ(drawDib(h, 0, 0, 100, 96, path(file).c_str(), 0, 0, 20, 101, 7, win::SRCCOPY, 1), 0) << file;
    }
    ASSERT_EQ(kbEndPage(h), 0);
    ASSERT_EQ(kbEndDoc(h), 0);
    ASSERT_EQ(kbClose(h), 0);
}

TEST_F(OutputsAsAsked, ExtremeArgumentsGiveResultsWithoutOverflow) {
    const std::string form = writeForm("extreme.frm", 5669, 2835);
    for (int32_t kind : {KB_KIND_PNG, KB_KIND_PDF, KB_KIND_PRINTER}) {
        SCOPED_TRACE(kind);
        const bool printer = kind == KB_KIND_PRINTER;
        const int32_t h = kbCreate(kind, 0, printer ? asApi(printerDc) : 0, 0, 10000, 5000, nullptr);
        ASSERT_GT(h, 0);
        // The printer job runs without a form, so its page comes from the device.
        if (!printer) {
            ASSERT_EQ(kbSetForm(h, form.c_str(), 1, nullptr, 100, 0, 0), 0);
        }
        ASSERT_EQ(kbStartDoc(h, "doc", printer ? path("extreme.pdf").c_str() : nullptr), 0);
        // The two ends of the range and -1, paired in all nine ways. Differences and sums of such
        // values do not fit in 32 bits, so code that computes a far edge has to use a wider type
        // or limit them.
        const int32_t edges[] = {INT_MIN, -1, INT_MAX};
        for (int32_t a : edges)
            for (int32_t b : edges) {
                // The results are not compared, as refusing and drawing nothing are both
                // acceptable. What counts is that the calls return and that the page and the
                // document still end normally below.
                kbDrawText(h, a, b, b, a, a, b, KB_ALIGN_START, KB_DIRECTION_HORIZONTAL,
                           KB_LINES_FROM_NEAR_EDGE, KB_KINSOKU_OFF, KB_WORD_WRAP_OFF, "A");
                kbDrawText(h, 0, 0, a, b, INT_MAX, INT_MIN, KB_ALIGN_END, KB_DIRECTION_VERTICAL,
                           KB_LINES_FROM_FAR_EDGE, KB_KINSOKU_ON, KB_WORD_WRAP_ON, "AB");
                for (const char *image : {"masked.png", "red.png", "red.bmp"}) {
                    drawDib(h, 0, outputDcOf(h), 100, 96, path(image).c_str(), 0, a, b, b, a, win::SRCCOPY, 1);
                    drawDib(h, 0, outputDcOf(h), 100, 96, path(image).c_str(), 0, a, a, b, b, win::SRCCOPY, 0);
                    // Here the position and size are ordinary and the extremes go into two other
                    // arguments, which are 100 and 0 in the calls above.
                    drawDib(h, 0, outputDcOf(h), a, 96, path(image).c_str(), b, 0, 0, 10, 10, win::SRCCOPY, 0);
                }
            }
        EXPECT_EQ(kbEndPage(h), 0);
        EXPECT_EQ(kbEndDoc(h), 0);
        kbClose(h);
    }
}

// ---- the print server: job texts and the default printer ----

class ServerOutputs : public JobTest {
protected:
    void SetUp() override {
        JobTest::SetUp();
        // Skipping leaves SetUp at once and the test body does not run, but TearDown still does;
        // server.stop() therefore also has to cope with a server that was never started.
        if (!PrintServer::installed()) GTEST_SKIP() << "cupsd is not installed";
        ASSERT_TRUE(server.start()) << "private cupsd did not start";
        ASSERT_TRUE(server.addQueue("kbq"));
        ASSERT_TRUE(server.addQueue("kbq2"));
        // Jobs opened without a printer go to this queue unless the environment names another.
        ASSERT_TRUE(server.setDefault("kbq"));
    }
    void TearDown() override {
        // The reverse of the order in SetUp: the server ends before the base fixture is taken
        // down.
        server.stop();
        JobTest::TearDown();
    }
    // A job attribute as the scheduler reports it (ipptool).
    std::string jobAttribute(const char *queue, int id, const std::string &name) {
        const std::string test = path("attr.test");
        // ipptool reads its request from a file. The stream is a temporary, so the file is
        // complete and closed at the end of this statement, before the tool starts.
        std::ofstream(test) << "{\n OPERATION Get-Job-Attributes\n GROUP operation-attributes-tag\n"
                               " ATTR charset attributes-charset utf-8\n"
                               " ATTR naturalLanguage attributes-natural-language en\n"
                               " ATTR uri printer-uri $uri\n ATTR integer job-id "
                            << id << "\n ATTR name requesting-user-name root\n STATUS successful-ok\n DISPLAY "
                            << name << "\n}\n";
        const std::string out = runShell("ipptool -tv '" + server.queueUri(queue) + "' '" + test + "'");
        std::smatch m;
        // The tool prints lines such as "job-name (type) = value"; the expression skips the type
        // and captures the value up to the line's end. A missing attribute gives "?".
        if (!std::regex_search(out, m, std::regex(name + " \\([^)]*\\) = ([^\\n]*)"))) return "?";
        return m[1];
    }
    // Field `n` of kbGetJobInfo's line.
    static std::string jobInfoField(const char *queue, int id, int n) {
        char line[1024] = {};
        if (kbGetJobInfo(queue, id, sizeof line, line) != 0) return "?";
        std::string s = line;
        // Drops one field per step, so n = 0 is the first. With too few commas find gives npos,
        // npos + 1 wraps to 0 and the text stays as it is. A title that contains a comma would be
        // split.
        for (int i = 0; i < n; ++i) s = s.substr(s.find(',') + 1);
        return s.substr(0, s.find(','));
    }
    PrintServer server;
};

TEST_F(ServerOutputs, JapaneseDocumentNamesReachTheQueueAndComeBackInCodePage932) {
    int status = 0;
    // A stopped queue still accepts jobs but does not print them, so they can be inspected after
    // kbClose.
    server.run("cupsdisable -h '" + server.socketPath() + "' kbq", &status);
    ASSERT_EQ(status, 0);
    const std::string title932 = FORM_932 + " 2026";
    const std::string titleUtf8 = FORM_UTF8 + " 2026";
    for (const int32_t mode : {0, 2}) {
        SCOPED_TRACE(mode);
        // No printer DC is given, so the job goes to the default queue kbq, the one stopped above.
        const int32_t h = kbCreate(KB_KIND_PRINTER, 0, 0, static_cast<KBHDC>(-1), 0, 0, nullptr);
        ASSERT_GT(h, 0);
        ASSERT_EQ(kbSetLong(h, KB_LONG_STRING_MODE, mode), 0);
        ASSERT_EQ(kbStartDoc(h, (mode == 2 ? titleUtf8 : title932).c_str(), nullptr), 0);
        // The job number is asked for while the job is open, since the handle is gone after
        // kbClose; the number then serves for the questions to the scheduler.
        const int32_t id = kbGetLong(h, KB_QUERY_SPOOL_JOB_ID);
        ASSERT_GT(id, 0);
        ASSERT_EQ(kbEndPage(h), 0);
        ASSERT_EQ(kbEndDoc(h), 0);
        ASSERT_EQ(kbClose(h), 0);
        // The scheduler holds UTF-8 in both modes, although the title was passed in code page 932
        // in mode 0.
        EXPECT_EQ(jobAttribute("kbq", id, "job-name"), titleUtf8);
        EXPECT_NE(server.run("lpq -P kbq").find(titleUtf8), std::string::npos) << server.run("lpq -P kbq");
        EXPECT_EQ(jobInfoField("kbq", id, 3), title932) << "kbGetJobInfo's texts are in code page 932";
    }
    // A job another program queued: its name comes back converted too.
    const std::string file = path("lp.txt");
    std::ofstream(file) << "hello\n";
    // This job does not come from the library, so its title reaches the queue in UTF-8 without any
    // conversion on the way in.
    const std::string out = server.run("lp -h '" + server.socketPath() + "' -d kbq -o raw -t '" + NIHONGO_UTF8 +
                                       "' '" + file + "'");
    std::smatch m;
    // lp answers with the queue and the number joined, as in kbq-12; the digits are the job's
    // number.
    ASSERT_TRUE(std::regex_search(out, m, std::regex("kbq-([0-9]+)"))) << out;
    EXPECT_EQ(jobInfoField("kbq", std::stoi(m[1]), 3), NIHONGO_932);
}

// Sets or clears an environment variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char *name, const char *value) : name_(name) {
        // The old value is copied before the change, because setenv may invalidate the pointer
        // from getenv. had_ tells a variable that was unset from one that was empty.
        if (const char *old = std::getenv(name)) saved_ = old, had_ = true;
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    // Puts back the old value, or removes a variable that did not exist before, so one case cannot
    // influence the next.
    ~ScopedEnv() {
        if (had_) setenv(name_.c_str(), saved_.c_str(), 1);
        else unsetenv(name_.c_str());
    }
    // A copy would restore the variable a second time, possibly over a value set since.
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;

private:
    std::string name_, saved_;
    bool had_ = false;
};

TEST_F(ServerOutputs, TheDefaultPrinterIsTheOneLpstatShows) {
    const std::string file = path("data.bin");
    std::ofstream(file) << "to the default printer\n";
    // The user's own default: lpoptions in a home of the test's. libcups
    // reads the home once per process, so that case is asked of a program
    // started with it.
    std::filesystem::create_directories(path("home/.cups"));
    std::ofstream(path("home/.cups/lpoptions")) << "Default kbq2\n";
    // The environment and lpoptions of one case, and the name that must come out. A null pointer
    // means that the variable is removed, whatever the caller's environment contains.
    struct Case {
        const char *lpdest, *printer;
        bool lpoptions;
        const char *expected;
    } cases[] = {
        {nullptr, nullptr, false, "kbq"}, // the scheduler's default
        {"kbq2", nullptr, false, "kbq2"},
        {nullptr, "kbq2", false, "kbq2"},
        {"kbq", "kbq2", false, "kbq"}, // LPDEST comes first
        {nullptr, nullptr, true, "kbq2"},
        {"kbq", nullptr, true, "kbq"},
        {"no-such-queue", nullptr, false, win::VIRTUAL_PRINTER_NAME}, // names none: no default
    };
    // Files sent so far to kbq and to kbq2. The counts run through all cases, since the listeners
    // keep counting too.
    size_t arrived[2] = {0, 0};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.lpdest ? c.lpdest : "-") + " " + (c.printer ? c.printer : "-") + " " +
                     (c.lpoptions ? "lpoptions" : "-"));
        const ScopedEnv lpdest("LPDEST", c.lpdest);
        const ScopedEnv printer("PRINTER", c.printer);
        // Sets the home for the started program alone. "nohome" is never created, so no lpoptions
        // of the user running the test can take part.
        const std::string home = "HOME='" + path(c.lpoptions ? "home" : "nohome") + "' ";
        const bool virtualPrinter = std::string(c.expected) == win::VIRTUAL_PRINTER_NAME;
        const std::string lpstat = server.run(home + "lpstat -d");
        // The line end belongs to the search: without it "kbq" would also be found in "kbq2".
        const bool shown = lpstat.find(std::string("destination: ") + c.expected + "\n") != std::string::npos;
        const bool none = lpstat.find("system default destination: ") == std::string::npos;
        // Where the virtual printer is expected, lpstat must show no default at all, as it knows
        // nothing of that printer.
        EXPECT_TRUE(virtualPrinter ? none : shown) << lpstat;
        // The probe is a program of its own and so reads the home given here. Leak detection is
        // off for it, so that just its answer is compared.
        EXPECT_EQ(server.run(home + "ASAN_OPTIONS=detect_leaks=0 '" KB_DEFAULT_PRINTER_PROBE "'"),
                  std::string(c.expected) + "\n");
        // The checks below run in this process, where a changed home has no effect any more.
        if (c.lpoptions) continue;
        char device[256] = {};
        win::GetProfileStringA("windows", "device", "", device, sizeof device);
        // The entry begins with the printer's name, and the part up to the first comma is
        // compared.
        EXPECT_EQ(std::string(device).substr(0, std::string(device).find(',')), c.expected);
        // No queue stands behind the virtual printer, so there is no listener that could receive a
        // file.
        if (virtualPrinter) continue;
        ASSERT_EQ(kbPrintFile(file.c_str(), nullptr), 0);
        const int queue = std::string(c.expected) == "kbq" ? 0 : 1;
        // Waits for the total, not for one more file: the four cases that print expect arrival 1
        // at kbq, 1 and 2 at kbq2, then 2 at kbq. A file sent to the wrong queue leaves its count
        // short.
        ASSERT_TRUE(server.listener(queue == 0 ? "kbq" : "kbq2")->waitFor(++arrived[queue], ARRIVAL));
    }
}

} // namespace
