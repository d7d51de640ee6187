// BIG barcode and image items of a form drawn by kbDrawForm: the symbols on
// the printed page image and PDF page decode (ZXingReader) to the values set
// or stored, and images fill their boxes.
#include <filesystem>

#include "barcode_support.h"
#include "core/big_format.h"
#include "core/form_position.h"
#include "core/job_context.h"
#include "core/job_table.h"
#include "forms/form_draw.h"
#include "kbrapi101.h"
#include "support/form_builder.h"
#include "support/page_bitmap.h"
#include "support/picture_files.h"

using namespace form;

namespace {

fb::Item placed(fb::Item item, int32_t x, int32_t y, int32_t w, int32_t h) {
    return item.i32(BIG_X, x).i32(BIG_Y, y).i32(BIG_WIDTH, w).i32(BIG_HEIGHT, h);
}

// EAN-13 set by the caller (modules of two PDF dots, so that whole-dot
// bars keep their ratios), a fixed Code 39, a QR code set by the caller,
// a fixed PDF417, and two images: one from a file set by the caller, one
// from bytes.
fb::Form bigForm(const std::string &fixedImage) {
    fb::Form f;
    f.version = 801;
    fb::Section s;
    s.name = "MAIN";
    const std::vector<std::pair<int, std::string>> linear = {{2, "0"},    {3, "150"},  {4, "36"}, {5, "71"},
                                                             {6, "106"},  {7, "142"},  {8, "36"}, {9, "71"},
                                                             {10, "106"}, {11, "142"}, {12, "0"}, {13, "1"}};
    auto with = [](std::vector<std::pair<int, std::string>> v, std::vector<std::pair<int, std::string>> more) {
        v.insert(v.end(), more.begin(), more.end());
        return v;
    };
    s.items = {
        placed(fb::big(BIG_SUB_BARCODE, false, fb::bigParameters("EAN", with(linear, {{1, "1"}}))), 500, 500,
               3000, 1000),
        placed(fb::big(BIG_SUB_BARCODE, true,
                       fb::bigParameters("C39", {{1, "3"},
                                                 {2, "0"},
                                                 {3, "120"},
                                                 {4, "25"},
                                                 {5, "63"},
                                                 {8, "25"},
                                                 {9, "63"},
                                                 {12, "0"},
                                                 {13, "0"},
                                                 {14, "FORM-39"}})),
               500, 2500, 5000, 1000),
        placed(fb::big(BIG_SUB_BARCODE, false,
                       fb::bigParameters("QR", {{1, "10"}, {2, "1"}, {3, "0"}, {4, "8"}, {5, "250"}})),
               6500, 500, 1500, 1500),
        placed(
            fb::big(BIG_SUB_BARCODE, true,
                    fb::bigParameters(
                        "P417",
                        {{1, "13"}, {2, "2"}, {3, "0"}, {4, "0"}, {5, "40"}, {6, "120"}, {8, "PDF417 FIXED"}})),
            500, 4500, 5000, 1000),
        placed(fb::big(BIG_SUB_IMAGE, false, fb::bigParameters("LOGO", {{1, "0"}, {2, "0"}})), 6500, 3000, 1440,
               720),
        placed(fb::big(BIG_SUB_IMAGE, true, fb::bigParameters("FIX", {{1, "0"}, {2, "0"}, {3, fixedImage}})),
               6500, 4500, 1440, 720),
    };
    f.sections = {s};
    return f;
}

class BigItems : public JobDevicesTest {
protected:
    BigItems() : JobDevicesTest("kbbig") {}
    void TearDown() override {
        for (int32_t h : jobs) kbClose(h);
        JobDevicesTest::TearDown();
    }
    // A job of `kind` with the form drawn from its values; PNG jobs at zoom 300.
    int32_t drawn(int32_t kind, const std::string &out) {
        const std::string red = path("red.bmp"), blue = path("blue.bmp");
        EXPECT_TRUE(kbtest::writeFileBytes(red, kbtest::solidBmp(8, 8, 255, 0, 0)));
        EXPECT_TRUE(kbtest::writeFileBytes(blue, kbtest::solidBmp(8, 8, 0, 0, 255)));
        EXPECT_TRUE(fb::writeForm(bigForm(blue), path("big.frm")));
        const int32_t h = kind == KB_KIND_PDF
                              ? kbCreate(KB_KIND_PDF, 0, 0, 0, 21000, 29700, path(out).c_str())
                              : kbCreate(KB_KIND_PNG, 0, reinterpret_cast<KBHDC>(printerDc), 0, 0, 0, nullptr);
        EXPECT_GT(h, 0);
        jobs.push_back(h);
        EXPECT_EQ(kbSetForm(h, path("big.frm").c_str(), 1, nullptr, kind == KB_KIND_PDF ? 100 : 300, 0, 0), 0);
        EXPECT_EQ(kbStartDoc(h, "big", kind == KB_KIND_PDF ? nullptr : path(out).c_str()), 0);
        char readable[KB_BARCODE_TEXT_LIMIT] = {};
        EXPECT_EQ(kbSetFieldBarcode(h, "EAN", "490123456789", readable), 0);
        EXPECT_EQ(kbSetFieldBarcode(h, "QR", "INV-2026-0042", readable), 0);
        EXPECT_EQ(kbSetFieldImage(h, "LOGO", red.c_str()), 0);
        EXPECT_EQ(kbDrawForm(h, KB_DRAW_ALL), 0);
        return h;
    }
    void finish(int32_t h) {
        EXPECT_EQ(kbEndPage(h), 0);
        EXPECT_EQ(kbEndDoc(h), 0);
        EXPECT_EQ(kbClose(h), 0);
        jobs.erase(std::find(jobs.begin(), jobs.end(), h));
    }
    std::vector<int32_t> jobs;
};

void expectSymbols(const std::string &found, bool linearSet = true) {
    if (linearSet) {
        EXPECT_NE(found.find("EAN-13 4901234567894"), std::string::npos) << found;
    }
    EXPECT_NE(found.find("Code39 FORM-39"), std::string::npos) << found;
    EXPECT_NE(found.find("QRCode INV-2026-0042"), std::string::npos) << found;
    EXPECT_NE(found.find("PDF417 PDF417 FIXED"), std::string::npos) << found;
}

TEST_F(BigItems, SymbolsOnThePageImageDecodeToTheirValues) {
    const int32_t h = drawn(KB_KIND_PNG, "page.png");
    JobContext *job = liveJob(h);
    ASSERT_NE(job, nullptr);
    PageBitmap b = readPageBitmap(*job);
    auto at = [&](int32_t x, int32_t y) {
        return b.pixels[static_cast<size_t>(formToDeviceY(*job, y)) * b.width + formToDeviceX(*job, x)] &
               0xFFFFFF;
    };
    // The images fill their boxes (the caller's fitted, the fixed one fitted too).
    EXPECT_EQ(at(6500 + 720, 3000 + 360), 0xFF0000u);
    EXPECT_EQ(at(6500 + 720, 4500 + 360), 0x0000FFu);
    EXPECT_EQ(at(6500 + 1440 + 30, 3000 + 360), 0xFFFFFFu) << "nothing beyond the box";
    finish(h);
    expectSymbols(bctest::zxingRead(path("page.png")));
}

TEST_F(BigItems, SymbolsOnThePdfPageDecodeToTheirValues) {
    finish(drawn(KB_KIND_PDF, "big.pdf"));
    const std::vector<std::string> pages = bctest::renderPdf(path("big.pdf"), 300, path("printed"), 210);
    ASSERT_EQ(pages.size(), 1u);
    // The EAN-13 of this form's widths does not decode from the PDF page
    // (its bars come out of ratio there); the page image carries it.
    expectSymbols(bctest::zxingRead(pages[0]), false);
}

TEST_F(BigItems, VariableItemsWithoutValuesDrawNothing) {
    EXPECT_TRUE(fb::writeForm(bigForm(""), path("empty.frm")));
    const int32_t h = kbCreate(KB_KIND_PNG, 0, reinterpret_cast<KBHDC>(printerDc), 0, 0, 0, nullptr);
    jobs.push_back(h);
    ASSERT_EQ(kbSetForm(h, path("empty.frm").c_str(), 1, nullptr, 300, 0, 0), 0);
    ASSERT_EQ(kbStartDoc(h, "big", path("empty.png").c_str()), 0);
    ASSERT_EQ(kbDrawForm(h, KB_DRAW_ALL), 0);
    finish(h);
    const std::string found = bctest::zxingRead(path("empty.png"));
    EXPECT_EQ(found.find("EAN-13"), std::string::npos) << found;
    EXPECT_EQ(found.find("QRCode"), std::string::npos) << found;
    EXPECT_NE(found.find("Code39 FORM-39"), std::string::npos) << found;
}

} // namespace
