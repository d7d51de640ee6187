// QR Code, Micro QR and PDF417 drawn by kbDrawBarcode on PNG page images and
// PDF pages, in all four directions, decode with zxing-cpp to the bytes
// given at the error correction level asked; MicroPDF417, which no
// installed reader takes, is drawn and measured.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "barcode/barcode_support.h"
#include "barcode/pdf417_encode.h"
#include "barcode/qr_encode.h"
#include "core/job_table.h"
#include "kbrapi101.h"
#include "support/page_bitmap.h"
#include "support/shell_command.h"

namespace {

// One symbol as ZXingReader reports it.
struct Found {
    // All three are kept as the reader prints them: bytes as spaced hex pairs, and the level as a
    // letter for the QR kinds or a digit for PDF417.
    std::string format, bytes, level;
};

std::vector<Found> zxingRun(const std::string &options, const std::string &png) {
    // The options are joined directly to the quoted path, so a non-empty option string has to end
    // in a space.
    const std::string out = kbtest::runShell("ZXingReader " + options + bctest::shellQuote(png));
    std::vector<Found> found;
    std::istringstream in(out);
    // Returns what follows the first colon without the padding blanks, or an empty string where
    // nothing follows.
    const auto value = [](const std::string &line) {
        const size_t colon = line.find(':');
        const size_t start = line.find_first_not_of(' ', colon + 1);
        return start == std::string::npos ? std::string() : line.substr(start);
    };
    for (std::string line; std::getline(in, line);) {
        // A "Text:" line opens a new entry and the lines after it fill that entry in. Anything
        // printed before the first one is skipped, as there is no entry to store it in.
        if (line.rfind("Text:", 0) == 0) found.push_back({});
        if (found.empty()) continue;
        if (line.rfind("Bytes:", 0) == 0) found.back().bytes = value(line);
        if (line.rfind("Format:", 0) == 0) found.back().format = value(line);
        if (line.rfind("EC Level:", 0) == 0) found.back().level = value(line);
    }
    return found;
}

// Without downscaling first (see bctest::zxingRead); where that misses some
// of the symbols of a page, with it.
std::vector<Found> zxingFind(const std::string &png, size_t expected) {
    std::vector<Found> found = zxingRun("-noscale ", png);
    // The second result replaces the first and is not added to it, so a symbol found by both runs
    // is not counted twice.
    if (found.size() < expected) found = zxingRun("", png);
    return found;
}

std::string hex(const std::string &s) {
    std::string h;
    char b[4];
    for (unsigned char c : s) {
        // The blank goes before every pair except the first, matching the reader's "8A BF" form.
        // The longest piece, a blank and two digits, fills the four-byte buffer with its
        // terminator.
        std::snprintf(b, sizeof b, h.empty() ? "%02X" : " %02X", c);
        h += b;
    }
    return h;
}

// Data of each kind, code page 932.
struct Data {
    const char *kind;
    std::string bytes;
};
// Other tests pick entries by position, the kanji text as [3] and the mixed text as [4], so the
// order must stay. The data is passed on as a C string and cannot contain a zero byte.
const Data QR_DATA[] = {
    {"numeric", "0123456789012345678901234567890"},
    {"alphanumeric", "KBRAPI 101 $%*+-./:"},
    {"byte", "report, forms & labels!"},
    {"kanji", "\x8a\xbf\x8e\x9a\x82\xcc\x92\xa0\x95\x5b\x88\xf3\x8d\xfc"},            // 漢字の帳票印刷
    {"mixed", "INV-2024 \x90\xbf\x8b\x81\x8f\x91 no.42 \xc3\xbd\xc4 12345678901234"}, // 請求書, ﾃｽﾄ
};
// Kept short because each text is also drawn at level Q, which only the largest Micro QR version
// offers.
const Data MICRO_QR_DATA[] = {
    {"numeric", "31415926"},       {"alphanumeric", "KB-101"}, {"byte", "abc"},
    {"kanji", "\x8a\xbf\x8e\x9a"}, {"mixed", "A1\x8e\x9a"},
};
const Data PDF417_DATA[] = {
    {"numeric", "12345678901234567890123456789012345678901234567890"},
    {"text", "Invoice No. 42; total: $1,234.50 (tax incl.) <ok>"},
    {"byte", "\x90\xbf\x8b\x81\x8f\x91 \x8a\xbf\x8e\x9a\xc3\xbd\xc4"},
};

// Indexed by the level number that starts the parameter text. Micro QR uses only the first three.
const char *QR_LEVELS[] = {"L", "M", "Q", "H"};

// Symbols at four places of a page, one per direction.
constexpr int32_t CELL = 4500, MARGIN = 700;

// Tests call drawFourWays, which draws the same symbol through a PNG job and a PDF job, and pass
// the pictures it returns to expectFour, which reads each one back. Comparing both outputs shows
// errors that belong to just one of the drawing paths.
class MatrixDecode : public BarcodeJobTest {
protected:
    // Draws the symbol in the four directions on PNG page images and PDF
    // pages (all four on one page, or one page each where the reader takes
    // one symbol of the kind per picture) and returns the pages' pictures.
    std::vector<std::string> drawFourWays(const std::string &name, int32_t type, const std::string &param,
                                          const std::string &data, int32_t size, int32_t page = 9000,
                                          bool pagePerDirection = false) {
        const std::string pdf = name + ".pdf";
        std::vector<std::string> pictures;
        int32_t h = 0;
        const int32_t p = openPdf(pdf, page, page);
        for (int32_t direction = 0; direction < 4; ++direction) {
            const std::string png = name + "_page" + std::to_string(direction) + ".png";
            // With a shared page the PNG job opened for direction 0 stays in h until direction 3
            // has been drawn. With separate pages each direction gets a job and a file of its own.
            if (direction == 0 || pagePerDirection) {
                h = openPng(png, 300, page, page);
                pictures.push_back(path(png));
            }
            // Directions 0 to 3 go to the top left, top right, bottom left and bottom right
            // quarter. On a page of 9000, direction 3 starts at 700 + 4500 = 5200 both ways, so a
            // symbol of 3000 leaves 1500 of blank space to its neighbour.
            const int32_t x = MARGIN + (pagePerDirection ? 0 : (direction % 2) * page / 2);
            const int32_t y = MARGIN + (pagePerDirection ? 0 : (direction / 2) * page / 2);
            EXPECT_EQ(kbDrawBarcode(h, x, y, size, param.c_str(), 0, type, KB_BARCODE_NO_CHECK, direction,
                                    data.c_str(), nullptr),
                      KB_OK)
                << name;
            EXPECT_EQ(kbDrawBarcode(p, x, y, size, param.c_str(), 0, type, KB_BARCODE_NO_CHECK, direction,
                                    data.c_str(), nullptr),
                      KB_OK)
                << name;
            if (direction == 3 || pagePerDirection) finish(h);
            // Only the breaks between pages are made here. The last page is completed by finishing
            // the job, so three calls give four pages.
            if (pagePerDirection && direction < 3) {
                EXPECT_EQ(kbEndPage(p), KB_OK);
            }
        }
        finish(p);
        // The PDF can be rendered only after its job is finished. The page size goes in as whole
        // millimetres, 90 for 9000.
        const std::vector<std::string> pages = bctest::renderPdf(path(pdf), 288, path(name), page / 100);
        EXPECT_EQ(pages.size(), pagePerDirection ? 4u : 1u);
        pictures.insert(pictures.end(), pages.begin(), pages.end());
        return pictures;
    }

    void expectFour(const std::vector<std::string> &pictures, const char *format, const std::string &data,
                    const std::string &level, const std::string &what) {
        // Infers the layout from the number of pictures: one PNG and one PDF page carry four
        // symbols each, while eight pictures carry one each.
        const size_t perPicture = pictures.size() == 2 ? 4 : 1;
        for (const std::string &picture : pictures) {
            const std::vector<Found> found = zxingFind(picture, perPicture);
            EXPECT_EQ(found.size(), perPicture) << what << " in " << picture;
            for (const Found &f : found) {
                EXPECT_EQ(f.format, format) << what;
                // Compares the raw bytes and not the decoded text, so the character set the reader
                // assumes has no influence.
                EXPECT_EQ(f.bytes, hex(data)) << what;
                EXPECT_EQ(f.level, level) << what;
            }
        }
    }
};

TEST_F(MatrixDecode, QrCodeOfEveryKindAtEveryLevel) {
    for (const Data &d : QR_DATA)
        for (int level = 0; level < 4; ++level) {
            const std::string name = std::string("qr-") + d.kind + std::to_string(level);
            // The parameter text is level, version and mask. Version 0 leaves the size to the
            // encoder, and 8, one past the last mask, leaves the mask to it.
            const auto pictures =
                drawFourWays(name, KB_BARCODE_QR_TURNED, std::to_string(level) + ",0,8", d.bytes, 3000);
            expectFour(pictures, "QRCode", d.bytes, QR_LEVELS[level], name);
        }
}

TEST_F(MatrixDecode, MicroQrOfEveryKindAtEveryLevel) {
    // Level H is left out because Micro QR does not have it.
    for (const Data &d : MICRO_QR_DATA)
        for (int level = 0; level < 3; ++level) {
            const std::string name = std::string("mqr-") + d.kind + std::to_string(level);
            const auto pictures =
                drawFourWays(name, KB_BARCODE_MICRO_QR, std::to_string(level) + ",0,8", d.bytes, 2000);
            expectFour(pictures, "MicroQRCode", d.bytes, QR_LEVELS[level], name);
        }
}

// Every mask of a symbol decodes.
TEST_F(MatrixDecode, EveryMaskDecodes) {
    for (int mask = 0; mask < 8; ++mask) {
        const std::string name = "qr-mask" + std::to_string(mask);
        // Level 2 and version 3 are fixed, so from one round to the next only the mask changes.
        // The mixed text brings several modes into the symbol.
        expectFour(
            drawFourWays(name, KB_BARCODE_QR_TURNED, "2,3," + std::to_string(mask), QR_DATA[4].bytes, 3000),
            "QRCode", QR_DATA[4].bytes, "Q", name);
    }
    for (int mask = 0; mask < 4; ++mask) {
        const std::string name = "mqr-mask" + std::to_string(mask);
        expectFour(drawFourWays(name, KB_BARCODE_MICRO_QR, "1,4," + std::to_string(mask), "MASK 1234", 2000),
                   "MicroQRCode", "MASK 1234", "M", name);
    }
}

// Sizes at each capacity edge: the largest byte text of a version and
// level decodes from the version asked.
TEST_F(MatrixDecode, QrCodeAtVersionCapacity) {
    // Versions 9 and 10 stand on either side of the longer length field, and 7 is the first with
    // version information. File names contain only the version, so each version may appear once.
    const struct {
        int version, level;
    } cases[] = {{1, 0}, {2, 3}, {6, 1}, {7, 2}, {9, 0}, {10, 1}, {14, 3}, {20, 0}};
    for (const auto &c : cases) {
        const int countBits = c.version <= 9 ? 8 : 16;
        // Data bits less the mode indicator and the length field, in whole bytes. Version 2 at
        // level H has 16 data codewords: (128 - 4 - 8) / 8 = 14.
        const int n = (qrVersionInfo(c.version).dataCodewords[c.level] * 8 - 4 - countBits) / 8;
        std::string data;
        for (int i = 0; i < n; ++i) data += static_cast<char>('a' + (i * 11) % 26);
        const std::string name = "qr-capacity" + std::to_string(c.version);
        const std::string param = std::to_string(c.level) + "," + std::to_string(c.version) + ",8";
        // Grows with the symbol so that the modules stay large enough to read: 2250 for the 21
        // modules of version 1 and 6050 for the 97 of version 20. The page is four sides wide,
        // which gives every symbol a quarter of twice its own size.
        const int32_t side = 1200 + qrModules(c.version) * 50;
        expectFour(drawFourWays(name, KB_BARCODE_QR_TURNED, param, data, side, 4 * side), "QRCode", data,
                   QR_LEVELS[c.level], name);
        // One byte more does not fit the version asked.
        const int32_t h = openPng(name + "-over.png", 300, 4 * side, 4 * side);
        EXPECT_EQ(kbDrawBarcode(h, MARGIN, MARGIN, side, param.c_str(), 0, KB_BARCODE_QR, KB_BARCODE_NO_CHECK,
                                KB_BARCODE_TURN_0, (data + "x").c_str(), nullptr),
                  KB_ERR_BARCODE_LENGTH);
        finish(h);
    }
}

// PDF417 at each error level, in a size that keeps the level asked.
TEST_F(MatrixDecode, Pdf417OfEveryKindAtEveryLevel) {
    for (const Data &d : PDF417_DATA)
        for (int level = 0; level <= 8; level += (level < 4 ? 1 : 2)) {
            Pdf417Symbol s;
            const auto *text = reinterpret_cast<const uint8_t *>(d.bytes.data());
            // Succeeds only if the encoder also reports the level asked, since it may settle on
            // another one. Without this the level read back could not be predicted.
            const auto keepsLevel = [&](int columns, int rows) {
                return encodePdf417(text, static_cast<int32_t>(d.bytes.size()), level, columns, rows, s) ==
                           PDF417_OK &&
                       s.level == level;
            };
            int columns = 2, rows = 3;
            // Tries all row counts from 3 to 90 before adding a column, so the result is the
            // narrowest symbol that keeps the level. Ending at 9 columns means that nothing
            // matched, which the assertion below reports.
            while (columns <= 8 && !keepsLevel(columns, rows))
                if (++rows > 90) {
                    rows = 3;
                    ++columns;
                }
            ASSERT_LE(columns, 8) << d.kind << " level " << level;
            const std::string name = std::string("pdf417-") + d.kind + std::to_string(level);
            const std::string param = std::to_string(level) + "," + std::to_string(columns) + "," +
                                      std::to_string(rows) + ",40";
            // The size given to the drawing call is the symbol's height, so it has to follow the
            // row count. Even 90 rows need only 5400, which fits the page of 12000.
            const int32_t height = rows * 60; // 0.6 mm rows
            expectFour(drawFourWays(name, KB_BARCODE_PDF417, param, d.bytes, height, 12000, true), "PDF417",
                       d.bytes, std::to_string(level), name);
        }
}

// In string mode 2 the data reaches the symbol in code page 932; data with a
// character the code page lacks is refused, never encoded as "?".
TEST_F(MatrixDecode, Utf8Data) {
    const int32_t h = openPng("utf8.png", 300, 9000, 9000);
    // Has to come before the drawing calls, because the mode decides how their strings are read.
    ASSERT_EQ(kbSetLong(h, KB_LONG_STRING_MODE, KB_STRINGS_UTF8), KB_OK);
    EXPECT_EQ(kbDrawBarcode(h, MARGIN, MARGIN, 3000, "1,0,8", 0, KB_BARCODE_QR, KB_BARCODE_NO_CHECK,
                            KB_BARCODE_TURN_0, "漢字の帳票印刷", nullptr),
              KB_OK);
    // The Korean letters are valid UTF-8 but have no place in code page 932, while FF FE below is
    // not UTF-8 at all. Both must end in the same error for every matrix type.
    for (int32_t type : {KB_BARCODE_QR, KB_BARCODE_MICRO_QR, KB_BARCODE_PDF417, KB_BARCODE_MICRO_PDF417}) {
        EXPECT_EQ(kbDrawBarcode(h, 5000, 5000, 3000, nullptr, 0, type, KB_BARCODE_NO_CHECK, KB_BARCODE_TURN_0,
                                "帳票 한국어", nullptr),
                  KB_ERR_BARCODE_CHAR)
            << type;
        char text[KB_BARCODE_TEXT_LIMIT] = "kept";
        EXPECT_EQ(kbDrawBarcodeEx(h, 5000, 5000, 3000, nullptr, 0, type, KB_BARCODE_NO_CHECK, KB_BARCODE_TURN_0,
                                  "\xff\xfe", sizeof text, text),
                  KB_ERR_BARCODE_CHAR)
            << type;
    }
    finish(h);
    const std::vector<Found> found = zxingFind(path("utf8.png"), 1);
    // Exactly one symbol also shows that the refused calls left nothing readable on the page.
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].bytes, hex(QR_DATA[3].bytes));
}

// On a printer the symbols reach the printed page.
TEST_F(MatrixDecode, PrinterJob) {
    const std::string out = path("printed.pdf");
    // A printer job gets no file name here; the output path goes to kbStartDoc instead. The job is
    // opened without the fixture's helpers, so it is added to the job list by hand.
    const int32_t h = kbCreate(KB_KIND_PRINTER, 0, reinterpret_cast<KBHDC>(printerDc), 0, 9000, 9000, nullptr);
    ASSERT_GT(h, 0);
    jobs.push_back(h);
    ASSERT_EQ(kbStartDoc(h, "printed", out.c_str()), KB_OK);
    EXPECT_EQ(kbDrawBarcode(h, MARGIN, MARGIN, 3000, "3,0,8", 0, KB_BARCODE_QR, KB_BARCODE_NO_CHECK,
                            KB_BARCODE_TURN_0, "PRINTED QR", nullptr),
              KB_OK);
    ASSERT_EQ(kbEndPage(h), KB_OK);
    // The zeros for columns and rows let the encoder choose the size.
    EXPECT_EQ(kbDrawBarcode(h, MARGIN, MARGIN, 1500, "2,0,0,40", 0, KB_BARCODE_PDF417, KB_BARCODE_NO_CHECK,
                            KB_BARCODE_TURN_90, "PRINTED 417", nullptr),
              KB_OK);
    finish(h);
    const std::vector<std::string> pages = bctest::renderPdf(out, 288, path("printed"), 90);
    ASSERT_EQ(pages.size(), 2u);
    // Each symbol is looked for on its own page, so this also checks that the page break came
    // between them.
    const std::vector<Found> qr = zxingFind(pages[0], 1), stacked = zxingFind(pages[1], 1);
    ASSERT_EQ(qr.size(), 1u);
    EXPECT_EQ(qr[0].bytes, hex("PRINTED QR"));
    EXPECT_EQ(qr[0].level, "H");
    ASSERT_EQ(stacked.size(), 1u);
    EXPECT_EQ(stacked[0].bytes, hex("PRINTED 417"));
}

// Long settings 52 and 53 grow (or shrink) every dark module drawn as a
// rectangle by a twentieth of a module per 100 on every side.
TEST_F(MatrixDecode, ModuleAdjustment) {
    // Draws one symbol with the given adjustment and returns the width of its ink in dots. The job
    // must be finished before the picture is read.
    const auto inkWidth = [&](int32_t type, int32_t key, int32_t adjust, const std::string &png) {
        const int32_t h = openPng(png, 300, 9000, 9000);
        EXPECT_EQ(kbSetLong(h, key, adjust), KB_OK);
        // 20 dots a module on the page's 288 dpi.
        const int32_t modules = type == KB_BARCODE_QR ? 25 : 13;
        // Version 2 has 25 modules as a QR Code and 13 as a Micro QR. For the QR Code 25 * 20 *
        // 2540 / 288 truncates to 4409, slightly under 500 dots; the added 5 lifts it just above,
        // so that a module does not round down to 19 dots.
        EXPECT_EQ(kbDrawBarcode(h, 1000, 1000, modules * 20 * 2540 / 288 + 5, "0,2,8", 0, type,
                                KB_BARCODE_NO_CHECK, KB_BARCODE_TURN_0, "GROW", nullptr),
                  KB_OK);
        finish(h);
        const bctest::Box b = bctest::inkBox(bctest::readPng(path(png)));
        return b.right - b.left;
    };
    for (int32_t type : {KB_BARCODE_QR, KB_BARCODE_MICRO_QR}) {
        const int32_t key = type == KB_BARCODE_QR ? KB_LONG_QR_MODULE_ADJUST : KB_LONG_MICRO_QR_MODULE_ADJUST;
        const int plain = inkWidth(type, key, 0, "plain.png");
        // A twentieth of a 20-dot module is one dot, added at both the left and the right edge,
        // hence 2. The value -100 takes the same amount away.
        EXPECT_EQ(inkWidth(type, key, 100, "grown.png"), plain + 2) << type;
        EXPECT_EQ(inkWidth(type, key, -100, "shrunk.png"), plain - 2) << type;
    }
    const int32_t h = openPng("range.png", 300, 9000, 9000);
    // The largest accepted adjustment is 100, and the next value must be refused.
    EXPECT_NE(kbSetLong(h, KB_LONG_QR_MODULE_ADJUST, 101), KB_OK);
    finish(h);
}

TEST_F(MatrixDecode, MicroPdf417IsDrawnAsMeasured) {
    const int32_t h = openPng("micro417.png", 300, 9000, 9000);
    char text[KB_BARCODE_TEXT_LIMIT] = "kept";
    // Measured width in dots for a ratio of 100 at 300 dpi: 38 modules of a
    // 24-row symbol 24 mm high (one module per mm, 11.8 dots).
    EXPECT_EQ(kbDrawBarcodeEx(h, 1000, 1000, 2400, "5,100", 0, KB_BARCODE_MICRO_PDF417, KB_BARCODE_NO_CHECK,
                              KB_BARCODE_TURN_0, "\x80\x81\x82\x83\x84\x85\x86\x87\x88\x89\x8a\x8b\x8c",
                              sizeof text, text),
              KB_OK);
    // This symbol has no text to report, so the caller's buffer must stay untouched.
    EXPECT_STREQ(text, "kept");
    // Reads the page while the job is still open, and before the refused call below.
    const PageBitmap b = readPageBitmap(*lookupJobContext(h));
    // Starts as an inside-out box, so the first dark pixel sets all four sides. On a blank page
    // right stays at -1, which the assertion below catches before any size is computed.
    int left = b.width, right = -1, top = b.height, bottom = -1;
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x)
            if ((b.pixels[static_cast<size_t>(y) * b.width + x] & 0xFF) < 128) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    ASSERT_GE(right, 0);
    const int height = bottom - top + 1;
    // Modules are square at this ratio, so the width follows from the measured height: about 283
    // dots high gives 283 * 38 / 24 = 448 wide. The 2 dots of tolerance allow for rounding at the
    // edges.
    EXPECT_NEAR(right - left + 1, height * 38 / 24, 2);
    // Version 1 is too small for these five bytes. The encoder's "too big" result has to reach the
    // caller as a length error, not as a symbol of another version.
    EXPECT_EQ(kbDrawBarcode(h, 1000, 4000, 2400, "1,100", 0, KB_BARCODE_MICRO_PDF417, KB_BARCODE_NO_CHECK,
                            KB_BARCODE_TURN_0, "abcd\x80", nullptr),
              KB_ERR_BARCODE_LENGTH);
    finish(h);
}

} // namespace
