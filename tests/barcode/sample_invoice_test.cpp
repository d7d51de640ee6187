// The example program's invoice (examples/sample.frm): its rows set in the
// ROWS grid print inside their columns (pdftotext -bbox) and its QR Code
// decodes (ZXingReader) to the invoice number, on a PDF page and a page image.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "barcode_support.h"
#include "kbrapi101.h"
#include "support/pdf_words.h"
#include "support/sample_form.h"
#include "support/shell_command.h"

namespace {

class SampleInvoice : public BarcodeJobTest {
protected:
    // Prints the committed invoice to `out` (a PDF or PNG job).
    void print(int32_t kind, const std::string &out) {
        const bool pdf = kind == KB_KIND_PDF;
        const int32_t h = kbCreate(kind, 0, 0, 0, 0, 0, path(out).c_str());
        ASSERT_GT(h, 0);
        jobs.push_back(h);
        ASSERT_EQ(kbSetLong(h, KB_LONG_STRING_MODE, KB_STRINGS_UTF8), 0);
        ASSERT_EQ(
            kbSetForm(h, (std::string(KB_SOURCE_DIR) + "/examples/sample.frm").c_str(), 1, nullptr, 100, 0, 0),
            0);
        ASSERT_EQ(kbStartDoc(h, "invoice", pdf ? nullptr : path(out).c_str()), 0);
        ASSERT_EQ(kbSetFieldText(h, "NO", "2026-0042"), 0);
        ASSERT_EQ(kbSetFieldGrid(h, fb::SAMPLE_GRID_NAME, 1, "ボールペン 黒,120,85,10200"), 0);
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

} // namespace
