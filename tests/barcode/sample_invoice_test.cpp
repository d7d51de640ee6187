// The example program's invoice (examples/sample.frm): its rows set in the
// ROWS grid print inside their columns (pdftotext -bbox) and its QR Code
// decodes (ZXingReader) to the invoice number, on a PDF page and a page image;
// a captured printer prints it on A4; and a job of any kind prints it the
// same whatever job of the same process came before.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>
#include <vector>

#include "barcode_support.h"
#include "kbrapi101.h"
#include "support/child_call.h"
#include "support/page_raster.h"
#include "support/pdf_words.h"
#include "support/picture_files.h"
#include "support/sample_form.h"
#include "support/shell_command.h"

namespace {

class SampleInvoice : public BarcodeJobTest {
protected:
    // Prints the committed invoice to `out` (a PDF, page-image or captured
    // printer job), its fields filled as the example program fills them.
    void print(int32_t kind, const std::string &out) {
        const bool toFile = kind == KB_KIND_PDF || kind == KB_KIND_PRINTER_CAPTURE;
        const KBHDC windowDc = kind == KB_KIND_PRINTER_CAPTURE ? static_cast<KBHDC>(-1) : 0;
        const int32_t h = kbCreate(kind, 0, 0, windowDc, 0, 0, path(out).c_str());
        ASSERT_GT(h, 0);
        jobs.push_back(h);
        if (kind == KB_KIND_PRINTER_CAPTURE) {
            ASSERT_EQ(kbSetString(h, KB_STRING_CAPTURE_FOLDER, dir.c_str()), 0);
        }
        ASSERT_EQ(kbSetLong(h, KB_LONG_STRING_MODE, KB_STRINGS_UTF8), 0);
        ASSERT_EQ(
            kbSetForm(h, (std::string(KB_SOURCE_DIR) + "/examples/sample.frm").c_str(), 1, nullptr, 100, 0, 0),
            0);
        ASSERT_EQ(kbStartDoc(h, "invoice", toFile ? nullptr : path(out).c_str()), 0);
        ASSERT_EQ(kbSetFieldText(h, "CUSTOMER", "株式会社 山田商事"), 0);
        ASSERT_EQ(kbSetFieldText(h, "DATE", "2026/12/18"), 0);
        ASSERT_EQ(kbSetFieldText(h, "NO", "2026-0042"), 0);
        ASSERT_EQ(kbSetFieldText(h, "TOTAL", "26500"), 0);
        ASSERT_EQ(kbSetFieldGrid(h, fb::SAMPLE_GRID_NAME, 1, "ボールペン 黒,120,85,10200"), 0);
        ASSERT_EQ(kbSetFieldGrid(h, fb::SAMPLE_GRID_NAME, 2, "ノート A4,50,230,11500"), 0);
        ASSERT_EQ(kbSetFieldGrid(h, fb::SAMPLE_GRID_NAME, 3, "封筒 長形3号,400,12,4800"), 0);
        char readable[KB_BARCODE_TEXT_LIMIT] = "kept";
        ASSERT_EQ(kbSetFieldBarcode(h, fb::SAMPLE_QR_NAME, "2026-0042", readable), 0);
        ASSERT_EQ(kbDrawForm(h, KB_DRAW_ALL), 0);
        finish(h);
    }
};

struct Word {
    double xMin, yMin, xMax, yMax;
};

// The box of `text` on page 1 in points; xMax < 0 when it is missing.
Word wordBox(const std::string &pdf, const std::string &text) {
    for (const kbtest::PdfWord &w : kbtest::pdfWords(pdf, 1))
        if (w.text == text) return {w.xMin, w.yMin, w.xMax, w.yMax};
    return {0, 0, -1, 0};
}

// Twips from the section origin to points on the page.
double pt(int32_t twips, int32_t margin) { return (twips + margin) / 20.0; }

TEST_F(SampleInvoice, GridRowsInTheirColumnsAndTheQrCodeOfTheNumber) {
    print(KB_KIND_PDF, "invoice.pdf");
    // Table columns (twips): item 0-5103, quantity -6803, price -8503,
    // amount -10772; rows of 567 below the heading at 4536.
    const struct {
        const char *text;
        int32_t left, right, top;
    } cells[] = {{"10,200", 8503, 10772, 5103},
                 {"120", 5103, 6803, 5103},
                 {"4,800", 8503, 10772, 6237},
                 {"400", 5103, 6803, 6237}};
    for (const auto &c : cells) {
        const Word w = wordBox(path("invoice.pdf"), c.text);
        ASSERT_GE(w.xMax, 0) << c.text;
        EXPECT_GT(w.xMin, pt(c.left, fb::SAMPLE_MARGIN_LEFT)) << c.text;
        EXPECT_LT(w.xMax, pt(c.right, fb::SAMPLE_MARGIN_LEFT)) << c.text;
        EXPECT_GT(w.yMin, pt(c.top, fb::SAMPLE_MARGIN_TOP)) << c.text;
        EXPECT_LT(w.yMax, pt(c.top + 567, fb::SAMPLE_MARGIN_TOP)) << c.text;
    }
    const std::vector<std::string> pages = bctest::renderPdf(path("invoice.pdf"), 300, path("invoice"), 210);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_NE(bctest::zxingRead(pages[0]).find("QRCode 2026-0042"), std::string::npos);

    print(KB_KIND_PNG, "invoice.png");
    EXPECT_NE(bctest::zxingRead(path("invoice.png")).find("QRCode 2026-0042"), std::string::npos);
}

TEST_F(SampleInvoice, ACapturedPrinterPrintsItOnA4) {
    print(KB_KIND_PRINTER_CAPTURE, "captured.pdf");
    const std::string info = kbtest::runShell("pdfinfo '" + path("captured.pdf") + "'");
    EXPECT_TRUE(std::regex_search(info, std::regex(R"(Pages: +1\n)"))) << info;
    EXPECT_TRUE(std::regex_search(info, std::regex(R"(Page size: +595\.[0-9]+ x 841\.[0-9]+ pts)"))) << info;
}

struct OutputKind {
    const char *what;
    int32_t kind;
    const char *file;
};
const OutputKind OUTPUT_KINDS[] = {{"PDF", KB_KIND_PDF, "invoice.pdf"},
                                   {"PNG", KB_KIND_PNG, "invoice.png"},
                                   {"TIFF", KB_KIND_TIFF, "invoice.tif"},
                                   {"captured printer", KB_KIND_PRINTER_CAPTURE, "invoice-captured.pdf"}};

// The printed page as dots: page images as decoded, PDF files rendered.
kbtest::Raster pageOf(const OutputKind &k, const std::string &file) {
    if (k.kind == KB_KIND_PNG) return kbtest::readPngRaster(file);
    if (k.kind == KB_KIND_TIFF) {
        const kbtest::Picture p = kbtest::decodeTiff(file, 0);
        kbtest::Raster r;
        r.width = p.width;
        r.height = p.height;
        for (size_t i = 0; i + 2 < p.rgb.size(); i += 3)
            r.rgb.push_back(uint32_t{p.rgb[i]} << 16 | uint32_t{p.rgb[i + 1]} << 8 | p.rgb[i + 2]);
        return r;
    }
    return kbtest::renderPdfPage(file, 72);
}

// Each pair of kinds in turn in a process that has printed nothing before,
// and each kind alone in another: the second job's page is the page its
// kind prints alone. The test's own process draws nothing, so each child
// starts from the engine as it is loaded.
TEST_F(SampleInvoice, AJobPrintsThePageItPrintsAloneWhateverJobCameBefore) {
    auto printInChild = [&](const std::vector<const OutputKind *> &kinds, const std::string &prefix) {
        const childcall::Answer a = childcall::within(std::chrono::seconds(300), [&] {
            for (const OutputKind *k : kinds) print(k->kind, prefix + k->file);
            return ::testing::Test::HasFailure() ? 1 : 0;
        });
        return a.answered && a.result == 0;
    };
    for (const OutputKind &k : OUTPUT_KINDS) ASSERT_TRUE(printInChild({&k}, "alone-")) << k.what;
    for (const OutputKind &first : OUTPUT_KINDS) {
        for (const OutputKind &second : OUTPUT_KINDS) {
            SCOPED_TRACE(std::string(second.what) + " after " + first.what);
            const std::string prefix = std::string("after-") + std::to_string(&first - OUTPUT_KINDS) + "-";
            ASSERT_TRUE(printInChild({&first, &second}, prefix));
            const kbtest::Raster alone = pageOf(second, path(std::string("alone-") + second.file));
            const kbtest::Raster after = pageOf(second, path(prefix + second.file));
            ASSERT_GT(alone.width, 0);
            ASSERT_EQ(after.width, alone.width);
            ASSERT_EQ(after.height, alone.height);
            size_t differing = 0;
            for (size_t i = 0; i < alone.rgb.size(); ++i) differing += after.rgb[i] != alone.rgb[i];
            EXPECT_EQ(differing, 0u) << "dots that differ from the page printed alone";
        }
    }
}

} // namespace
