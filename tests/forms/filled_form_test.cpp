// The sample invoice filled through the field setters and printed to a page
// image and to a PDF file: every field's text lies inside its box on both,
// the two agree, and pdftotext gives back the Japanese texts, the era date
// and the grouped numbers.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>

#include "core/form_position.h"
#include "form_job_fixture.h"
#include "forms/form_draw.h"
#include "support/page_bitmap.h"
#include "support/pdf_words.h"
#include "support/sample_form.h"

namespace {

struct Filled {
    const char *name;
    const char *value; // as the caller passes it (UTF-8 strings)
    const char *shown; // as printed, spaces left out
};

const Filled FILLED[] = {
    {"CUSTOMER", "株式会社 山田商事", "株式会社山田商事"},
    {"DATE", "2026/12/18", "令和8年12月18日"},
    {"NO", "2026-0042", "2026-0042"},
    {"ITEM1", "ボールペン 黒", "ボールペン黒"},
    {"QTY1", "120", "120"},
    {"PRICE1", "85", "85"},
    {"AMOUNT1", "10200", "10,200"},
    {"ITEM2", "ノート A4", "ノートA4"},
    {"QTY2", "50", "50"},
    {"PRICE2", "230", "230"},
    {"AMOUNT2", "11500", "11,500"},
    {"ITEM3", "封筒 長形3号", "封筒長形3号"},
    {"QTY3", "400", "400"},
    {"PRICE3", "12", "12"},
    {"AMOUNT3", "4800", "4,800"},
    {"TOTAL", "26500", "26,500"},
};

const char *const FIXED_TEXTS[] = {"請求書", "御中", "品名", "数量", "単価", "金額", "合計", "請求日"};

using kbtest::Box;
using kbtest::grown;
using kbtest::Raster;
using kbtest::show;

// The page bitmap of an image job, read before the page ends.
Raster pageBitmap(JobContext &job) { return pageRaster(job); }

// Page 1 of a PDF file rendered by pdftoppm without antialiasing.
Raster renderPdf(const std::string &pdf, int dpi) { return kbtest::renderPdfPage(pdf, dpi); }

// Bounding box of the dots that differ between two pages inside a window.
Box changedIn(const Raster &a, const Raster &b, Box w) {
    return kbtest::boxWhere(a, w, [&](int x, int y) { return a.at(x, y) != b.at(x, y); });
}

bool inside(const Box &inner, const Box &outer, int slack) {
    return inner.left >= outer.left - slack && inner.top >= outer.top - slack &&
           inner.right <= outer.right + slack && inner.bottom <= outer.bottom + slack;
}

const fb::FieldBox &fieldBox(const std::string &name) {
    for (const fb::FieldBox &b : fb::sampleFieldBoxes())
        if (name == b.name) return b;
    throw std::logic_error(name);
}

using Word = kbtest::PdfWord;
using kbtest::pdfWords;

class FilledForm : public FormJobTest {
protected:
    // The invoice on the open page of a new job, its fields filled or not,
    // with UTF-8 strings or in the default code page 932.
    int32_t printed(int32_t kind, bool fill, bool utf8 = true) {
        lastOutput = path("out" + std::to_string(handles.size()));
        const int32_t h = open(kind);
        if (utf8) {
            EXPECT_EQ(kbSetLong(h, KB_LONG_STRING_MODE, KB_STRINGS_UTF8), 0);
        }
        EXPECT_EQ(kbSetForm(h, write(fb::sampleForm(), "invoice.frm").c_str(), 1, nullptr, 100, 0, 0), 0);
        EXPECT_EQ(kbStartDoc(h, "invoice", kind == DEVICE_PDF ? nullptr : path("page.png").c_str()), 0);
        if (fill) {
            for (const Filled &f : FILLED) {
                const std::string value = utf8 ? f.value : fb::toCodePage932(f.value);
                EXPECT_EQ(kbSetFieldText(h, f.name, value.c_str()), 0) << f.name;
            }
        }
        EXPECT_EQ(kbDrawForm(h, KB_DRAW_ALL), 0);
        return h;
    }
    // Ends and closes a PDF job; its file.
    std::string finished(int32_t h) {
        const std::string pdf = lastOutput;
        EXPECT_EQ(kbEndPage(h), 0);
        EXPECT_EQ(kbEndDoc(h), 0);
        EXPECT_EQ(kbClose(h), 0);
        handles.erase(std::find(handles.begin(), handles.end(), h));
        return pdf;
    }
    // A field's box in the dots of an image job.
    Box deviceBox(const JobContext &job, const fb::FieldBox &b) {
        return {formToDeviceX(job, b.x), formToDeviceY(job, b.y), formToDeviceX(job, b.x + b.w) - 1,
                formToDeviceY(job, b.y + b.h) - 1};
    }
    std::string lastOutput;
};

TEST_F(FilledForm, PdfTextGivesBackEveryFieldInsideItsBox) {
    const std::string pdf = finished(printed(DEVICE_PDF, true));
    const std::vector<Word> words = pdfWords(pdf);
    ASSERT_FALSE(words.empty());
    for (const Filled &f : FILLED) {
        SCOPED_TRACE(f.name);
        const fb::FieldBox &b = fieldBox(f.name);
        // The field's box in points on the page.
        const double left = (fb::SAMPLE_MARGIN_LEFT + b.x) / 20.0, top = (fb::SAMPLE_MARGIN_TOP + b.y) / 20.0;
        const double right = left + b.w / 20.0, bottom = top + b.h / 20.0;
        // pdftotext's word boxes are as tall as the face's ascent and descent,
        // beyond the em the text is placed by; heights are checked on the
        // rendered page instead.
        std::string text;
        for (const Word &w : words) {
            const double cx = (w.xMin + w.xMax) / 2, cy = (w.yMin + w.yMax) / 2;
            if (cx < left || cx > right || cy < top || cy > bottom) continue;
            text += w.text;
            EXPECT_GE(w.xMin, left - 0.5) << w.text;
            EXPECT_LE(w.xMax, right + 0.5) << w.text;
        }
        EXPECT_EQ(text, f.shown);
    }
    // The bold title comes out a character a word; the words joined in
    // reading order hold every fixed text.
    std::string all;
    for (const Word &w : words) all += w.text + "|";
    for (const char *fixed : FIXED_TEXTS) {
        std::string joined;
        for (const Word &w : words) joined += w.text;
        EXPECT_NE(joined.find(fixed), std::string::npos) << fixed << " in " << all;
    }
}

TEST_F(FilledForm, ImagePageInksEachFieldInsideItsBoxAndAgreesWithThePdf) {
    const int32_t emptyJob = printed(DEVICE_PNG, false);
    const Raster blank = pageBitmap(job(emptyJob));
    const int32_t filledJob = printed(DEVICE_PNG, true);
    const Raster page = pageBitmap(job(filledJob));
    const JobContext &image = job(filledJob);
    ASSERT_GT(page.width, 0);
    ASSERT_EQ(page.width, blank.width);
    ASSERT_EQ(page.height, blank.height);

    // What the values add lies inside the field boxes, and every box has some.
    std::vector<Box> boxes;
    for (const Filled &f : FILLED) boxes.push_back(deviceBox(image, fieldBox(f.name)));
    for (size_t i = 0; i < boxes.size(); ++i) {
        const Box ink = changedIn(blank, page, grown(boxes[i], 4));
        EXPECT_FALSE(ink.empty()) << FILLED[i].name;
        EXPECT_TRUE(inside(ink, boxes[i], 1)) << FILLED[i].name << " " << show(ink) << " in " << show(boxes[i]);
    }
    int stray = 0;
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x) {
            if (page.at(x, y) == blank.at(x, y)) continue;
            const Box dot{x, y, x, y};
            stray += std::none_of(boxes.begin(), boxes.end(), [&](const Box &b) { return inside(dot, b, 1); });
        }
    EXPECT_EQ(stray, 0) << "dots changed outside every field box";

    // Values in the default code page take the same boxes.
    const Raster codePage = pageBitmap(job(printed(DEVICE_PNG, true, false)));
    for (size_t i = 0; i < boxes.size(); ++i) {
        const Box a = changedIn(blank, page, grown(boxes[i], 4));
        const Box c = changedIn(blank, codePage, grown(boxes[i], 4));
        EXPECT_NEAR(a.left, c.left, 1) << FILLED[i].name << " " << show(a) << " " << show(c);
        EXPECT_NEAR(a.top, c.top, 1) << FILLED[i].name << " " << show(a) << " " << show(c);
        EXPECT_NEAR(a.right, c.right, 1) << FILLED[i].name << " " << show(a) << " " << show(c);
        EXPECT_NEAR(a.bottom, c.bottom, 1) << FILLED[i].name << " " << show(a) << " " << show(c);
    }

    // The PDF rendered at the image's resolution shows each value in the same place.
    const int dpi = static_cast<int>(page.width * 1440.0 / 11906 + 0.5);
    ASSERT_GT(dpi, 0);
    const Raster pdfBlank = renderPdf(finished(printed(DEVICE_PDF, false)), dpi);
    const Raster pdfPage = renderPdf(finished(printed(DEVICE_PDF, true)), dpi);
    ASSERT_NEAR(pdfPage.width, page.width, 1);
    ASSERT_NEAR(pdfPage.height, page.height, 1);
    for (size_t i = 0; i < boxes.size(); ++i) {
        SCOPED_TRACE(FILLED[i].name);
        const Box a = changedIn(blank, page, grown(boxes[i], 4));
        const Box b = changedIn(pdfBlank, pdfPage, grown(boxes[i], 4));
        ASSERT_FALSE(b.empty());
        EXPECT_NEAR(a.left, b.left, 2) << show(a) << " " << show(b);
        EXPECT_NEAR(a.right, b.right, 2) << show(a) << " " << show(b);
        // Baselines within a dot of the page image's.
        EXPECT_NEAR(a.top, b.top, 1) << show(a) << " " << show(b);
        EXPECT_NEAR(a.bottom, b.bottom, 1) << show(a) << " " << show(b);
    }
}

// Code page 932 values take the boxes UTF-8 ones take: their single bytes
// keep their widths, and the padding spaces of number fields draw nothing.
TEST_F(FilledForm, CodePageValuesOnAPdfPageInkLikeUtf8Ones) {
    const int dpi = 96;
    const Raster blank = renderPdf(finished(printed(DEVICE_PDF, false)), dpi);
    const Raster utf8 = renderPdf(finished(printed(DEVICE_PDF, true)), dpi);
    const std::string codePagePdf = finished(printed(DEVICE_PDF, true, false));
    const Raster codePage = renderPdf(codePagePdf, dpi);
    const std::vector<Word> words = pdfWords(codePagePdf);
    for (const Filled &f : FILLED) {
        SCOPED_TRACE(f.name);
        const fb::FieldBox &fb = fieldBox(f.name);
        auto dots = [&](int32_t twips) { return static_cast<int>(twips * dpi / 1440.0); };
        const Box box{dots(fb::SAMPLE_MARGIN_LEFT + fb.x), dots(fb::SAMPLE_MARGIN_TOP + fb.y),
                      dots(fb::SAMPLE_MARGIN_LEFT + fb.x + fb.w), dots(fb::SAMPLE_MARGIN_TOP + fb.y + fb.h)};
        const Box a = changedIn(blank, utf8, grown(box, 4));
        const Box c = changedIn(blank, codePage, grown(box, 4));
        EXPECT_NEAR(a.left, c.left, 1) << show(a) << " " << show(c);
        EXPECT_NEAR(a.right, c.right, 1) << show(a) << " " << show(c);
        const double right = (fb::SAMPLE_MARGIN_LEFT + fb.x + fb.w) / 20.0;
        for (const Word &w : words) {
            const double cy = (w.yMin + w.yMax) / 2;
            if (cy * 20 < fb::SAMPLE_MARGIN_TOP + fb.y || cy * 20 > fb::SAMPLE_MARGIN_TOP + fb.y + fb.h)
                continue;
            if (w.xMax > right + 10 || w.xMax < right - fb.w / 20.0) continue;
            EXPECT_LE(w.xMax, right + 0.5) << w.text;
        }
    }
}

} // namespace
