// Barcode items given data their symbol cannot hold: kbSetFieldBarcode and
// kbSetFieldBarcodeEx refuse it with the code kbDrawBarcode gives for the
// same data and parameters, and keep the value set before; data one byte
// shorter is taken. zint says where the QR Code and Micro QR symbols of the
// items' levels and versions end. Fixed data an item's symbol cannot hold
// makes kbDrawForm report it while the other items are drawn.
#include <algorithm>
#include <string>
#include <vector>

#include "barcode_support.h"
#include "core/big_format.h"
#include "kbrapi101.h"
#include "support/form_builder.h"

using namespace form;

namespace {

// One barcode item of the form, at (x, y) in twips: its symbology and
// parameter fields, and the longest run of `filler` its symbol holds.
struct Capacity {
    const char *name;
    int32_t type;
    std::vector<std::pair<int, std::string>> fields; // parameter fields but the name and type
    const char *paramText;                           // what kbDrawBarcode takes for them
    char filler;
    int largest;
    int32_t over;     // the code for one byte more
    const char *zint; // zint's options for the same symbol, or null
    int32_t x, y;
};

// Parameter fields of the two-dimensional items: level, version, mask and
// module size (0.1 mm) for QR Code and Micro QR; level, columns, rows,
// ratio and height for PDF417; version, ratio and height for MicroPDF417.
std::vector<std::pair<int, std::string>> qr(const char *level, const char *version, const char *size = "200") {
    return {{big::QR_LEVEL, level},
            {big::QR_VERSION, version},
            {big::QR_MASK, "8"},
            {big::QR_MODULE, size},
            {big::QR_DIRECTION, "0"}};
}
std::vector<std::pair<int, std::string>> pdf417(const char *level, const char *columns, const char *rows,
                                                const char *ratio, const char *height) {
    return {{big::PDF417_LEVEL, level}, {big::PDF417_COLUMNS, columns}, {big::PDF417_ROWS, rows},
            {big::PDF417_RATIO, ratio}, {big::PDF417_HEIGHT, height},   {big::PDF417_DIRECTION, "0"}};
}
std::vector<std::pair<int, std::string>> microPdf417(const char *version) {
    return {{big::MICRO_PDF417_VERSION, version},
            {big::MICRO_PDF417_RATIO, "50"},
            {big::MICRO_PDF417_HEIGHT, "150"},
            {big::MICRO_PDF417_DIRECTION, "0"}};
}
// Narrow elements of 0.19 mm, wide of 0.48 mm, 10 mm high.
const std::vector<std::pair<int, std::string>> CODE39 = {
    {big::LINEAR_DIRECTION, "0"}, {big::LINEAR_HEIGHT, "100"}, {big::LINEAR_BARS, "19"},
    {big::LINEAR_BARS + 1, "48"}, {big::LINEAR_SPACES, "19"},  {big::LINEAR_SPACES + 1, "48"},
    {big::LINEAR_GAP, "0"},       {big::LINEAR_CHECK, "0"}};

const Capacity kCases[] = {
    // The largest QR Code, level L, alphanumeric: 5000 bytes, and anything
    // past 4296.
    {"QRL", KB_BARCODE_QR, qr("0", "0", "1000"), "0,0,8", 'A', 4296, KB_ERR_BARCODE_LENGTH, "-b 58 --secure=1",
     500, 500},
    {"QRH1", KB_BARCODE_QR, qr("3", "1"), "3,1,8", '7', 17, KB_ERR_BARCODE_LENGTH, "-b 58 --vers=1 --secure=4",
     500, 6500},
    {"QRT2", KB_BARCODE_QR_TURNED, qr("1", "2"), "1,2,8", 'a', 26, KB_ERR_BARCODE_LENGTH,
     "-b 58 --vers=2 --secure=2", 2500, 6500},
    {"MQR2", KB_BARCODE_MICRO_QR, qr("0", "2"), "0,2,8", 'A', 6, KB_ERR_BARCODE_LENGTH,
     "-b 97 --vers=2 --secure=1", 4500, 6500},
    {"MQR", KB_BARCODE_MICRO_QR, qr("0", "0"), "0,0,8", '1', 35, KB_ERR_BARCODE_LENGTH, "-b 97 --secure=1",
     6500, 6500},
    // PDF417 of 4 columns and 6 rows at level 2: 24 codewords, 8 of them
    // error correction; the length descriptor and the text latch leave 14
    // codewords, two letters each.
    {"P417", KB_BARCODE_PDF417, pdf417("2", "4", "6", "10", "150"), "2,4,6,10", 'A', 28, KB_ERR_BARCODE_LENGTH,
     nullptr, 500, 8200},
    {"P417A", KB_BARCODE_PDF417, pdf417("9", "0", "0", "40", "300"), "9,0,0,40", '5', 999,
     KB_ERR_BARCODE_LENGTH, nullptr, 500, 9800},
    {"MP1", KB_BARCODE_MICRO_PDF417, microPdf417("1"), "1,50", '5', 5, KB_ERR_BARCODE_LENGTH, nullptr, 500,
     12200},
    // No MicroPDF417 version holds the text: a bad argument, as kbDrawBarcode
    // answers it.
    {"MPA", KB_BARCODE_MICRO_PDF417, microPdf417("0"), "0,50", 'A', 248, KB_ERR_BAD_ARGUMENT, nullptr, 3000,
     12200},
    {"C39", KB_BARCODE_CODE39, CODE39, "19,48,0,0,19,48,0,0", 'A', 50, KB_ERR_BARCODE_LENGTH, nullptr, 500,
     14500},
};

std::string parameterText(const std::string &name, int32_t type,
                          std::vector<std::pair<int, std::string>> fields, const std::string &fixedData = "") {
    fields.emplace_back(big::TYPE, std::to_string(type));
    // Fixed data goes into the symbology's data field.
    const int64_t dataField = type == KB_BARCODE_PDF417                              ? big::PDF417_DATA
                              : type == KB_BARCODE_MICRO_PDF417                      ? big::MICRO_PDF417_DATA
                              : type >= KB_BARCODE_QR && type <= KB_BARCODE_MICRO_QR ? big::QR_DATA
                                                                                     : big::LINEAR_DATA;
    if (!fixedData.empty()) fields.emplace_back(dataField, fixedData);
    return fb::bigParameters(name, fields);
}

fb::Item placed(fb::Item item, int32_t x, int32_t y) {
    return item.i32(BIG_X, x).i32(BIG_Y, y).i32(BIG_WIDTH, 1200).i32(BIG_HEIGHT, 1200);
}

// Every case's item, variable, where its case puts it.
fb::Form capacityForm() {
    fb::Form f;
    f.version = 801;
    fb::Section s;
    s.name = "MAIN";
    for (const Capacity &c : kCases)
        s.items.push_back(
            placed(fb::big(BIG_SUB_BARCODE, false, parameterText(c.name, c.type, c.fields)), c.x, c.y));
    f.sections = {s};
    return f;
}

class BigCapacity : public BarcodeJobTest {
protected:
    int32_t formJob(int32_t kind, const fb::Form &form, const std::string &out) {
        EXPECT_TRUE(fb::writeForm(form, path("capacity.frm")));
        const int32_t h = kind == KB_KIND_PNG
                              ? kbCreate(KB_KIND_PNG, 0, reinterpret_cast<KBHDC>(printerDc), 0, 0, 0, nullptr)
                              : kbCreate(kind, 0, 0, 0, 21000, 29700, nullptr);
        EXPECT_GT(h, 0);
        jobs.push_back(h);
        EXPECT_EQ(kbSetForm(h, path("capacity.frm").c_str(), 1, nullptr, 300, 0, 0), 0);
        EXPECT_EQ(kbStartDoc(h, "capacity", out.empty() ? nullptr : path(out).c_str()), 0);
        return h;
    }
};

TEST_F(BigCapacity, ZintEndsTheQrSymbolsWhereTheCasesSay) {
    for (const Capacity &c : kCases) {
        if (!c.zint) continue;
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(bctest::zintRows(std::string(c.zint) + " -d " + std::string(c.largest, c.filler)).empty());
        EXPECT_TRUE(
            bctest::zintRows(std::string(c.zint) + " -d " + std::string(c.largest + 1, c.filler)).empty());
    }
}

TEST_F(BigCapacity, TheSettersRefuseWhatKbDrawBarcodeRefuses) {
    // kbDrawBarcode on a page of its own, with the items' parameter texts.
    const int32_t drawn = openPng("drawn.png");
    for (const Capacity &c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string fits(static_cast<size_t>(c.largest), c.filler), over = fits + c.filler;
        char text[KB_BARCODE_TEXT_LIMIT] = {};
        EXPECT_GE(kbDrawBarcode(drawn, 100, 100, 2000, c.paramText, 0, c.type, 0, 0, fits.c_str(), text), 0);
        EXPECT_EQ(kbDrawBarcode(drawn, 100, 100, 2000, c.paramText, 0, c.type, 0, 0, over.c_str(), text),
                  c.over);
    }

    const int32_t h = formJob(KB_KIND_PNG, capacityForm(), "items.png");
    for (const Capacity &c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string fits(static_cast<size_t>(c.largest), c.filler), over = fits + c.filler;
        char readable[KB_BARCODE_TEXT_LIMIT] = "untouched";
        EXPECT_EQ(kbSetFieldBarcode(h, c.name, fits.c_str(), readable), 0);
        std::string before = readable;
        EXPECT_EQ(kbSetFieldBarcode(h, c.name, over.c_str(), readable), c.over);
        EXPECT_EQ(std::string(readable), before) << "the readable text stays";
        std::vector<char> big(1024, 'x');
        EXPECT_EQ(kbSetFieldBarcodeEx(h, c.name, over.c_str(), big.data(), static_cast<int32_t>(big.size())),
                  c.over);
        EXPECT_EQ(big[0], 'x');
        // A value far beyond any symbol, below the setters' own limit.
        const std::string huge(5000, c.filler);
        EXPECT_LT(kbSetFieldBarcode(h, c.name, huge.c_str(), readable), 0);
    }
    // Every item keeps the value it took: the symbols that can be read show it.
    EXPECT_EQ(kbDrawForm(h, KB_DRAW_ALL), 0);
    finish(h);
    const std::string found = bctest::zxingRead(path("items.png"));
    std::vector<std::string> lines;
    for (size_t at = 0, end; (end = found.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(found.substr(at, end - at));
    for (const auto &[name, format] :
         {std::pair{"QRL", "QRCode"}, std::pair{"QRH1", "QRCode"}, std::pair{"QRT2", "QRCode"},
          std::pair{"P417", "PDF417"}, std::pair{"P417A", "PDF417"}, std::pair{"C39", "Code39"}}) {
        const Capacity &c = *std::find_if(std::begin(kCases), std::end(kCases),
                                          [&](const Capacity &k) { return std::string(k.name) == name; });
        const std::string expected = std::string(format) + " " +
                                     std::string(static_cast<size_t>(c.largest), c.filler);
        EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << name << " in\n"
                                                                                << found.substr(0, 400);
    }
}

TEST_F(BigCapacity, ARecordingRefusesTheDataBeforeRecordingIt) {
    const int32_t h = formJob(KB_KIND_RECORDING_KEPT, capacityForm(), "");
    for (const Capacity &c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string over(static_cast<size_t>(c.largest) + 1, c.filler);
        EXPECT_EQ(kbSetFieldBarcodeEx(h, c.name, over.c_str(), nullptr, 0), c.over);
        // kbDrawBarcode checks two-dimensional data before it records it.
        char text[KB_BARCODE_TEXT_LIMIT] = {};
        EXPECT_EQ(kbDrawBarcode(h, 100, 100, 2000, c.paramText, 0, c.type, 0, 0, over.c_str(), text), c.over);
    }
    EXPECT_EQ(kbEndPage(h), 0);
    EXPECT_EQ(kbEndDoc(h), 0);
}

// Fixed data the item's symbol cannot hold: the form is drawn, the code
// reported.
TEST_F(BigCapacity, FixedDataTooLargeIsReportedByKbDrawForm) {
    fb::Form form;
    form.version = 801;
    fb::Section s;
    s.name = "MAIN";
    s.items = {
        placed(fb::big(BIG_SUB_BARCODE, true,
                       parameterText("QRH1", KB_BARCODE_QR, qr("3", "1"), std::string(18, '7'))),
               500, 500),
        placed(fb::big(BIG_SUB_BARCODE, true, parameterText("C39", KB_BARCODE_CODE39, CODE39, "FIXED-39")), 500,
               3000),
    };
    form.sections = {s};
    for (const int32_t kind : {KB_KIND_PNG, KB_KIND_PDF}) {
        SCOPED_TRACE(kind);
        const std::string out = kind == KB_KIND_PNG ? "fixed.png" : "fixed.pdf";
        const int32_t h = formJob(kind, form, kind == KB_KIND_PNG ? out : "");
        EXPECT_EQ(kbDrawForm(h, KB_DRAW_ALL), KB_ERR_BARCODE_LENGTH);
        EXPECT_EQ(kbDrawForm(h, KB_DRAW_FIXED), KB_ERR_BARCODE_LENGTH);
        // The values only: the fixed items are not drawn, nothing to report.
        EXPECT_EQ(kbDrawForm(h, KB_DRAW_VALUES), 0);
        if (kind == KB_KIND_PNG) {
            finish(h);
            const std::string found = bctest::zxingRead(path(out));
            EXPECT_NE(found.find("Code39 FIXED-39"), std::string::npos) << found;
            EXPECT_EQ(found.find("QRCode"), std::string::npos) << found;
        } else {
            EXPECT_EQ(kbEndPage(h), 0);
            EXPECT_EQ(kbEndDoc(h), 0);
        }
    }
}

// Every case's data fixed in the form, as long as its symbol holds and one
// byte longer: kbDrawForm reports the setter's code for the longer one
// (MicroPDF417's bad argument too), on a PDF and on a recording alike.
TEST_F(BigCapacity, FixedDataOverCapacityGivesTheSettersCodeOnEveryKind) {
    for (const int32_t kind : {KB_KIND_PDF, KB_KIND_RECORDING_KEPT}) {
        for (const Capacity &c : kCases) {
            for (const int extra : {0, 1}) {
                SCOPED_TRACE(std::string(c.name) + " kind " + std::to_string(kind) + " +" +
                             std::to_string(extra));
                const std::string data(static_cast<size_t>(c.largest + extra), c.filler);
                fb::Form form;
                form.version = 801;
                fb::Section s;
                s.name = "MAIN";
                s.items = {placed(fb::big(BIG_SUB_BARCODE, true, parameterText(c.name, c.type, c.fields, data)),
                                  c.x, c.y)};
                form.sections = {s};
                const int32_t h = formJob(kind, form, "");
                EXPECT_EQ(kbDrawForm(h, KB_DRAW_ALL), extra == 0 ? 0 : c.over);
                EXPECT_EQ(kbEndPage(h), 0);
                EXPECT_EQ(kbEndDoc(h), 0);
            }
        }
    }
}

} // namespace
