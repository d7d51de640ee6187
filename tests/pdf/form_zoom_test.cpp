// The zoom given with a form: page images are drawn enlarged, PDF pages keep
// the form at its real size (the header's rule for PDF jobs).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/job_table.h"
#include "kbrapi101.h"
#include "platform/win.h"
#include "support/form_builder.h"
#include "support/page_agreement.h"
#include "support/page_bitmap.h"
#include "support/pdf_words.h"

namespace {

// One 20 pt text "ZOOM" an inch from the page's top left corner.
fb::Form zoomForm() {
    fb::Form f;
    f.version = 501;
    f.fonts.push_back({0, 0, "Arial"});
    fb::Section s;
    s.name = "MAIN";
    s.items = {fb::text(1440, 1440, 4320, 720, "ZOOM").i16(8, 1).i16(24, 200).u8(28, 128).u8(29, 128)};
    f.sections = {s};
    return f;
}

// The form drawn with `zoom` on a job of `kind`; the PDF file or the page
// image's size comes back.
void drawAt(int32_t kind, int32_t zoom, const std::string &form, const std::string &pdf, int *width) {
    win::HDC printer = win::CreateDCA("WINSPOOL", win::VIRTUAL_PRINTER_NAME, nullptr, nullptr);
    ASSERT_NE(printer, nullptr);
    const bool isPdfJob = kind == KB_KIND_PDF;
    const int32_t h = kbCreate(kind, 0, isPdfJob ? 0 : reinterpret_cast<KBHDC>(printer), 0, 0, 0,
                               isPdfJob ? pdf.c_str() : nullptr);
    ASSERT_GT(h, 0) << kbGetOpenError();
    EXPECT_EQ(kbSetForm(h, form.c_str(), 1, nullptr, zoom, 0, 0), 0);
    EXPECT_EQ(kbStartDoc(h, "zoom", isPdfJob ? nullptr : (pdf + ".png").c_str()), 0);
    EXPECT_EQ(kbDrawForm(h, KB_DRAW_ALL), 0);
    if (!isPdfJob && width) *width = readPageBitmap(*liveJob(h)).width;
    EXPECT_EQ(kbEndPage(h), 0);
    EXPECT_EQ(kbEndDoc(h), 0);
    EXPECT_EQ(kbClose(h), 0);
    win::DeleteDC(printer);
}

TEST(FormZoom, PageImagesEnlargeAndPdfPagesKeepTheRealSize) {
    agreement::Folder folder("kbzoom");
    const std::string form = folder.file("zoom.frm");
    ASSERT_TRUE(fb::writeForm(zoomForm(), form));
    int plain = 0, enlarged = 0;
    drawAt(KB_KIND_PNG, 100, form, folder.file("p100"), &plain);
    drawAt(KB_KIND_PNG, 250, form, folder.file("p250"), &enlarged);
    EXPECT_NEAR(enlarged, plain * 2.5, 2);

    std::vector<kbtest::PdfWord> words[2];
    const int32_t zooms[2] = {100, 250};
    for (int i = 0; i < 2; ++i) {
        const std::string pdf = folder.file("zoom" + std::to_string(zooms[i]) + ".pdf");
        drawAt(KB_KIND_PDF, zooms[i], form, pdf, nullptr);
        words[i] = kbtest::pdfWords(pdf, 1);
        ASSERT_EQ(words[i].size(), 1u);
        EXPECT_EQ(words[i][0].text, "ZOOM");
    }
    // An inch from the corner, 20 pt high, whatever the zoom.
    for (const auto &w : words) {
        EXPECT_NEAR(w[0].xMin, 72, 3);
        EXPECT_NEAR(w[0].yMax - w[0].yMin, 20, 4);
    }
    EXPECT_NEAR(words[1][0].xMax, words[0][0].xMax, 0.5);
    EXPECT_NEAR(words[1][0].yMax, words[0][0].yMax, 0.5);
}

} // namespace
