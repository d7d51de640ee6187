// Every linear symbology drawn by kbDrawBarcode on a PNG page image and on a
// PDF page, in all four directions, decodes with zxing-cpp and, where it
// reads the symbology, with zbar to the data given.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "barcode/barcode_support.h"
#include "kbrapi101.h"

namespace {

struct Symbology {
    const char *name;
    int32_t type;
    int32_t checkFlag;
    const char *data;
    const char *text;  // the readable text handed back
    const char *zxing; // "FORMAT text" as ZXingReader reports it
    const char *zbar;  // "SYMBOLOGY:text", or null where zbar does not read it
};

void PrintTo(const Symbology &c, std::ostream *os) { *os << c.name; }

const Symbology SYMBOLOGIES[] = {
    {"ean13", KB_BARCODE_EAN13, 0, "490123456789", "4901234567894", "EAN-13 4901234567894",
     "EAN-13:4901234567894"},
    {"ean8", KB_BARCODE_EAN8, 0, "4901234", "49012347", "EAN-8 49012347", "EAN-8:49012347"},
    {"upca", KB_BARCODE_UPC, 0, "03600029145", "036000291452", "UPC-A 036000291452", "UPC-A:036000291452"},
    {"upce", KB_BARCODE_UPC, 0, "0425261", "04252614", "UPC-E 04252614", "UPC-E:04252614"},
    // zbar reads number system 0 only.
    {"upce1", KB_BARCODE_UPC, 0, "1123456", "11234562", "UPC-E 11234562", nullptr},
    {"code39", KB_BARCODE_CODE39, 0, "KB-39 $/+%", "*KB-39 $/+%*", "Code39 KB-39 $/+%", "CODE-39:KB-39 $/+%"},
    {"code39check", KB_BARCODE_CODE39, 1, "CODE39", "*CODE39W*", "Code39 CODE39W", "CODE-39:CODE39W"},
    {"nw7", KB_BARCODE_NW7, 0, "A40156B", "A40156B", "Codabar 40156", "Codabar:A40156B"},
    {"nw7check", KB_BARCODE_NW7, 1, "A12345A", "A123451A", "Codabar 123451", "Codabar:A123451A"},
    {"itf", KB_BARCODE_ITF, 0, "1234567", "12345670", "ITF 12345670", "I2/5:12345670"},
    {"code128b", KB_BARCODE_CODE128, 1, "104,43,66,13,17,18,24", "2", "Code128 Kb-128", "CODE-128:Kb-128"},
    {"code128c", KB_BARCODE_CODE128, 1, "105,12,34,56,78", "47", "Code128 12345678", "CODE-128:12345678"},
    {"code128fine", KB_BARCODE_CODE128_FINE, 1, "104,43,66,13,17,18,24", "2", "Code128 Kb-128",
     "CODE-128:Kb-128"},
};

// 0.01 mm: the symbol's box lies well inside the page in every direction
// (the longest, Code 39 of 12 characters, is 88 mm long in 0.44 mm modules).
constexpr int32_t X = 1500, Y = 1500, HEIGHT = 1500, PAGE = 9000, PNG_PAGE = 12000;

class BarcodeDecode : public BarcodeJobTest, public ::testing::WithParamInterface<Symbology> {
protected:
    void expectDecodes(const Symbology &s, const std::string &png, int direction, const char *kind) {
        const std::string where = std::string(s.name) + " " + kind + " direction " + std::to_string(direction);
        EXPECT_EQ(bctest::zxingRead(png), std::string(s.zxing) + "\n") << where;
        if (s.zbar) {
            EXPECT_EQ(bctest::zbarRead(png), std::string(s.zbar) + "\n") << where;
        }
    }
};

TEST_P(BarcodeDecode, OnPngPagesInFourDirections) {
    const Symbology &s = GetParam();
    for (int direction = KB_BARCODE_TURN_0; direction <= KB_BARCODE_TURN_270; ++direction) {
        const std::string png = std::string(s.name) + std::to_string(direction) + ".png";
        const int32_t h = openPng(png, 300, PNG_PAGE, PNG_PAGE);
        char text[KB_BARCODE_TEXT_LIMIT] = "unchanged";
        ASSERT_EQ(kbDrawBarcode(h, X, Y, HEIGHT, nullptr, 0, s.type, s.checkFlag, direction, s.data, text),
                  KB_OK);
        EXPECT_STREQ(text, s.text);
        finish(h);
        expectDecodes(s, path(png), direction, "png");
    }
}

// One page per direction; rendered by poppler at 288 dpi.
TEST_P(BarcodeDecode, OnPdfPagesInFourDirections) {
    const Symbology &s = GetParam();
    const std::string pdf = std::string(s.name) + ".pdf";
    const int32_t h = openPdf(pdf, PAGE, PAGE);
    for (int direction = KB_BARCODE_TURN_0; direction <= KB_BARCODE_TURN_270; ++direction) {
        char text[KB_BARCODE_TEXT_LIMIT] = {};
        ASSERT_EQ(kbDrawBarcodeEx(h, X, Y, HEIGHT, nullptr, 0, s.type, s.checkFlag, direction, s.data,
                                  sizeof text, text),
                  KB_OK);
        EXPECT_STREQ(text, s.text);
        ASSERT_EQ(kbEndPage(h), KB_OK);
    }
    finishDocument(h);
    const std::vector<std::string> pages = bctest::renderPdf(path(pdf), 288, path(s.name));
    ASSERT_EQ(pages.size(), 4u);
    for (int direction = 0; direction < 4; ++direction) expectDecodes(s, pages[direction], direction, "pdf");
}

INSTANTIATE_TEST_SUITE_P(Linear, BarcodeDecode, ::testing::ValuesIn(SYMBOLOGIES),
                         [](const ::testing::TestParamInfo<Symbology> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
