// The front's argument checks and results, kbDrawBarcodeEx's size protocol
// and the failures of its drawing pass, the string modes, and a printer job.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "barcode/barcode_support.h"
#include "core/job_table.h"
#include "core/page_start.h"
#include "kbrapi101.h"
#include "platform/win.h"
#include "support/page_bitmap.h"

namespace {

// Hundredths of a millimetre: 15 mm from the left and top edges, and bars 12 mm high.
constexpr int32_t X = 1500, Y = 1500, HEIGHT = 1200;

// Looks at the bitmap of the job while it is still open, so a test can check for ink without
// finishing the page. One pixel whose low byte is below 128 is enough. The lookup result is
// dereferenced unchecked, so h must belong to an open job.
bool pageHasInk(int32_t h) {
    const PageBitmap b = readPageBitmap(*lookupJobContext(h));
    for (uint32_t px : b.pixels)
        if ((px & 0xFF) < 128) return true;
    return false;
}

class BarcodeFront : public BarcodeJobTest {
protected:
    // Opens the page at once instead of leaving it to the first drawing call, so that pageHasInk
    // has a page to look at even when the calls before it were refused.
    int32_t openPage() {
        const int32_t h = openPng("page.png", 300, 9000, 9000);
        EXPECT_EQ(beginPageIfNeeded(h), 0);
        return h;
    }
};

TEST_F(BarcodeFront, RefusedCallsDrawNothing) {
    const int32_t h = openPage();
    const char *ean = "490123456789";
    // Data too long for the symbols asked for: 900 letters at PDF417 level 8, 300 letters for even
    // the largest MicroPDF417, and 50 letters for the QR version named in the parameter string.
    const std::string lower900(900, 'a'), letters300(300, 'x'), letters50(50, 'q');
    char text[KB_BARCODE_TEXT_LIMIT];
    const struct {
        const char *what;
        int32_t x, y, height;
        const char *param;
        int32_t gap, type, check, direction;
        const char *data;
        // False passes a null text pointer. For the EAN-13 row "null text" that is the reason for
        // the refusal; the two-dimensional rows pass null too, and those that expect
        // KB_ERR_BARCODE_LENGTH show that the call got as far as the data.
        bool withText;
        // Both kbDrawBarcode and kbDrawBarcodeEx must return this value for the row.
        int32_t result;
    } cases[] = {
        {"x below 0", -1, Y, HEIGHT, nullptr, 0, KB_BARCODE_EAN13, 0, 0, ean, true, KB_ERR_BAD_ARGUMENT},
        {"y below 0", X, -1, HEIGHT, nullptr, 0, KB_BARCODE_EAN13, 0, 0, ean, true, KB_ERR_BAD_ARGUMENT},
        {"type 0", X, Y, HEIGHT, nullptr, 0, 0, 0, 0, ean, true, KB_ERR_BAD_ARGUMENT},
        {"type 15", X, Y, HEIGHT, nullptr, 0, 15, 0, 0, ean, true, KB_ERR_BAD_ARGUMENT},
        {"type 26", X, Y, HEIGHT, nullptr, 0, 26, 0, 0, ean, true, KB_ERR_BAD_ARGUMENT},
        {"type 28", X, Y, HEIGHT, nullptr, 0, 28, 0, 0, ean, true, KB_ERR_BAD_ARGUMENT},
        {"reserved type 6", X, Y, HEIGHT, nullptr, 0, 6, 0, 0, "4901234", true, KB_ERR_BAD_ARGUMENT},
        {"customer barcode without lengths", X, Y, HEIGHT, nullptr, 0, KB_BARCODE_CUSTOMER, 0, 0, "4600001 1-2",
         true, KB_ERR_BAD_ARGUMENT},
        {"customer barcode of 6 postal digits", X, Y, HEIGHT, "360,120,60,60", 0, KB_BARCODE_CUSTOMER, 0, 0,
         "460-000", true, KB_ERR_CUSTOMER_ADDRESS},
        {"QR Code", X, Y, 0, nullptr, 0, KB_BARCODE_QR, 0, 0, "QR", false, KB_ERR_BAD_ARGUMENT},
        {"turned QR Code", X, Y, 0, nullptr, 0, KB_BARCODE_QR_TURNED, 0, 1, "QR", false, KB_ERR_BAD_ARGUMENT},
        {"Micro QR", X, Y, 0, nullptr, 0, KB_BARCODE_MICRO_QR, 0, 0, "QR", false, KB_ERR_BAD_ARGUMENT},
        {"PDF417 columns without rows", X, Y, HEIGHT, "0,5,0,50", 0, KB_BARCODE_PDF417, 0, 0, "P", false,
         KB_ERR_BAD_ARGUMENT},
        {"PDF417 rows 93", X, Y, HEIGHT, "0,10,93,50", 0, KB_BARCODE_PDF417, 0, 0, "P", false,
         KB_ERR_BAD_ARGUMENT},
        {"PDF417 level above the data's", X, Y, HEIGHT, "8,0,0,50", 0, KB_BARCODE_PDF417, 0, 0,
         lower900.c_str(), false, KB_ERR_BARCODE_LENGTH},
        {"MicroPDF417 version too small", X, Y, HEIGHT, "1,50", 0, KB_BARCODE_MICRO_PDF417, 0, 0, "abcd\x80",
         false, KB_ERR_BARCODE_LENGTH},
        {"MicroPDF417 no version large enough", X, Y, HEIGHT, "0,50", 0, KB_BARCODE_MICRO_PDF417, 0, 0,
         letters300.c_str(), false, KB_ERR_BAD_ARGUMENT},
        {"QR Code below 0", X, Y, -1, nullptr, 0, KB_BARCODE_QR, 0, 0, "QR", false, KB_ERR_BAD_ARGUMENT},
        {"QR Code under one dot", X, Y, 1, nullptr, 0, KB_BARCODE_QR, 0, 0, "QR", false, KB_ERR_BAD_ARGUMENT},
        {"Micro QR below 0", X, Y, -100, nullptr, 0, KB_BARCODE_MICRO_QR, 0, 0, "QR", false,
         KB_ERR_BAD_ARGUMENT},
        {"QR version too small", X, Y, HEIGHT, "0,1,8", 0, KB_BARCODE_QR, 0, 0, letters50.c_str(), false,
         KB_ERR_BARCODE_LENGTH},
        {"Micro QR letters in M1", X, Y, HEIGHT, "0,1,8", 0, KB_BARCODE_MICRO_QR, 0, 0, "ABC", false,
         KB_ERR_BARCODE_LENGTH},
        {"QR level 4", X, Y, 0, "4,0,0", 0, KB_BARCODE_QR, 0, 0, "QR", false, KB_ERR_BAD_ARGUMENT},
        {"height 0", X, Y, 0, nullptr, 0, KB_BARCODE_EAN13, 0, 0, ean, true, KB_ERR_BAD_ARGUMENT},
        {"height below 0", X, Y, -5, nullptr, 0, KB_BARCODE_CODE128, 0, 0, "104,33", true, KB_ERR_BAD_ARGUMENT},
        {"direction -1", X, Y, HEIGHT, nullptr, 0, KB_BARCODE_EAN13, 0, -1, ean, true, KB_ERR_BAD_ARGUMENT},
        {"direction 4", X, Y, HEIGHT, nullptr, 0, KB_BARCODE_EAN13, 0, 4, ean, true, KB_ERR_BAD_ARGUMENT},
        {"Code 39 check 2", X, Y, HEIGHT, nullptr, 0, KB_BARCODE_CODE39, 2, 0, "AB", true, KB_ERR_BAD_ARGUMENT},
        {"Code 39 gap -1", X, Y, HEIGHT, nullptr, -1, KB_BARCODE_CODE39, 0, 0, "AB", true, KB_ERR_BAD_ARGUMENT},
        {"NW-7 check -1", X, Y, HEIGHT, nullptr, 0, KB_BARCODE_NW7, -1, 0, "A1B", true, KB_ERR_BAD_ARGUMENT},
        {"NW-7 gap -1", X, Y, HEIGHT, nullptr, -1, KB_BARCODE_NW7, 0, 0, "A1B", true, KB_ERR_BAD_ARGUMENT},
        {"Code 128 check 2", X, Y, HEIGHT, nullptr, 0, KB_BARCODE_CODE128, 2, 0, "104,33", true,
         KB_ERR_BAD_ARGUMENT},
        {"fine check 2", X, Y, HEIGHT, nullptr, 0, KB_BARCODE_CODE128_FINE, 2, 0, "104,33", true,
         KB_ERR_BAD_ARGUMENT},
        {"null data", X, Y, HEIGHT, nullptr, 0, KB_BARCODE_EAN13, 0, 0, nullptr, true, KB_ERR_BAD_ARGUMENT},
        {"null text", X, Y, HEIGHT, nullptr, 0, KB_BARCODE_EAN13, 0, 0, ean, false, KB_ERR_BAD_ARGUMENT},
        {"short EAN-13", X, Y, HEIGHT, nullptr, 0, KB_BARCODE_EAN13, 0, 0, "12345", true,
         KB_ERR_BARCODE_LENGTH},
        {"letter in ITF", X, Y, HEIGHT, nullptr, 0, KB_BARCODE_ITF, 0, 0, "12A4", true, KB_ERR_BARCODE_CHAR},
        {"UPC-E system 2", X, Y, HEIGHT, nullptr, 0, KB_BARCODE_UPC, 0, 0, "2123456", true,
         KB_ERR_BARCODE_CHAR},
        {"stop code given", X, Y, HEIGHT, nullptr, 0, KB_BARCODE_CODE128, 1, 0, "104,33,106", true,
         KB_ERR_BARCODE_CHAR},
        // Widths beyond 32-bit coordinates, and negative ones after the first.
        {"huge widths", X, Y, HEIGHT, "2000000000,2000000000,2000000000,2000000000", 0, KB_BARCODE_EAN13, 0, 0,
         ean, true, KB_ERR_BAD_ARGUMENT},
        {"huge fine widths", X, Y, HEIGHT, "2000000000", 0, KB_BARCODE_CODE128_FINE, 0, 0, "104,33", true,
         KB_ERR_BAD_ARGUMENT},
        {"negative width", X, Y, HEIGHT, "30,-60,90,120,40,80,120,160", 0, KB_BARCODE_EAN13, 0, 0, ean, true,
         KB_ERR_BAD_ARGUMENT},
        {"huge gaps", X, Y, HEIGHT, nullptr, 2000000000, KB_BARCODE_CODE39, 0, 0, "ABCDEFGHIJ", true,
         KB_ERR_BAD_ARGUMENT},
        {"empty data", X, Y, HEIGHT, nullptr, 0, KB_BARCODE_EAN13, 0, 0, "", true, KB_OK},
    };
    // Each row goes through both entry points on the same page, so a refusal that left the job in
    // a bad state would also show in the rows after it.
    for (const auto &c : cases) {
        // Filled again for each row, since a successful call overwrites it and the check for an
        // untouched buffer needs a known start.
        std::strcpy(text, "kept");
        EXPECT_EQ(kbDrawBarcode(h, c.x, c.y, c.height, c.param, c.gap, c.type, c.check, c.direction, c.data,
                                c.withText ? text : nullptr),
                  c.result)
            << c.what;
        // A refused call leaves the buffer as it was. The one KB_OK row is the empty data, for
        // which kbDrawBarcode writes an empty string over "kept".
        if (c.result != KB_OK) {
            EXPECT_STREQ(text, "kept") << c.what;
        } else {
            EXPECT_STREQ(text, "") << c.what;
        }
        char exText[KB_BARCODE_TEXT_LIMIT] = "kept";
        EXPECT_EQ(kbDrawBarcodeEx(h, c.x, c.y, c.height, c.param, c.gap, c.type, c.check, c.direction, c.data,
                                  sizeof exText, c.withText ? exText : nullptr),
                  c.result)
            << c.what << " (Ex)";
        // No branch on the result here: kbDrawBarcodeEx leaves the buffer alone for empty data as
        // well, which is where it differs from kbDrawBarcode.
        EXPECT_STREQ(exText, "kept") << c.what << " (Ex)";
    }
    // One look after the loop covers both calls of every row, the accepted empty data included.
    EXPECT_FALSE(pageHasInk(h));
}

TEST_F(BarcodeFront, HandlesAndPages) {
    char text[KB_BARCODE_TEXT_LIMIT];
    EXPECT_EQ(kbDrawBarcode(0, X, Y, HEIGHT, nullptr, 0, KB_BARCODE_EAN13, KB_BARCODE_NO_CHECK,
                            KB_BARCODE_TURN_0, "490123456789", text),
              KB_ERR_BAD_HANDLE);
    EXPECT_EQ(kbDrawBarcodeEx(987654, X, Y, HEIGHT, nullptr, 0, KB_BARCODE_EAN13, KB_BARCODE_NO_CHECK,
                              KB_BARCODE_TURN_0, "490123456789", sizeof text, text),
              KB_ERR_BAD_HANDLE);
    // A job whose document has not started has no page to open.
    const int32_t h = kbCreate(KB_KIND_PDF, 0, 0, 0, 9000, 9000, path("none.pdf").c_str());
    ASSERT_GT(h, 0);
    // This job is created without openPdf, so it has to be put in jobs by hand for TearDown to
    // close it; the test itself never finishes it.
    jobs.push_back(h);
    EXPECT_EQ(kbDrawBarcode(h, X, Y, HEIGHT, nullptr, 0, KB_BARCODE_EAN13, KB_BARCODE_NO_CHECK,
                            KB_BARCODE_TURN_0, "490123456789", text),
              KB_ERR_NO_DOCUMENT);
    EXPECT_EQ(kbDrawBarcodeEx(h, X, Y, HEIGHT, nullptr, 0, KB_BARCODE_EAN13, KB_BARCODE_NO_CHECK,
                              KB_BARCODE_TURN_0, "490123456789", sizeof text, text),
              KB_ERR_NO_DOCUMENT);
    // The page opens on demand.
    ASSERT_EQ(kbStartDoc(h, "doc", nullptr), KB_OK);
    EXPECT_EQ(kbDrawBarcode(h, X, Y, HEIGHT, nullptr, 0, KB_BARCODE_EAN13, KB_BARCODE_NO_CHECK,
                            KB_BARCODE_TURN_0, "490123456789", text),
              KB_OK);
    EXPECT_STREQ(text, "4901234567894");
    // Nothing in this test opened a page, so the flag can only come from the drawing call that
    // succeeded.
    EXPECT_EQ(lookupJobContext(h)->pageOpen, 1);
}

// The text's size with its terminator is returned when textSize is too
// small, and nothing is drawn; with room the text is written and drawn.
TEST_F(BarcodeFront, ExReturnsTheSizeItNeeds) {
    // Code 39 puts an asterisk on each side, so "AB" becomes "*AB*", four characters and a
    // terminator: 5. Of the sizes tried, 4 is the edge case, with room for the characters but not
    // for the terminator. The real buffer has 16 bytes, so a write past the stated size would
    // change "kept" without running over the array.
    const int32_t h = openPage();
    char text[16] = "kept";
    for (int32_t size : {-1, 0, 4}) {
        EXPECT_EQ(kbDrawBarcodeEx(h, X, Y, HEIGHT, nullptr, 0, KB_BARCODE_CODE39, KB_BARCODE_NO_CHECK,
                                  KB_BARCODE_TURN_0, "AB", size, text),
                  5)
            << size;
        EXPECT_STREQ(text, "kept");
    }
    EXPECT_FALSE(pageHasInk(h));
    // Exactly the size returned above must be accepted. The ink check before this call has to come
    // first, because from here on the page has bars.
    EXPECT_EQ(kbDrawBarcodeEx(h, X, Y, HEIGHT, nullptr, 0, KB_BARCODE_CODE39, KB_BARCODE_NO_CHECK,
                              KB_BARCODE_TURN_0, "AB", 5, text),
              KB_OK);
    EXPECT_STREQ(text, "*AB*");
    EXPECT_TRUE(pageHasInk(h));
}

// Code 128 without a check value has an empty text: the caller's buffer is
// not written, whatever its size, and the symbol is drawn.
TEST_F(BarcodeFront, ExLeavesTheBufferAloneForAnEmptyText) {
    // A size of 0 makes the Code 39 calls of the previous test return the size they need. Here
    // there is no text to hand back, so the same size must give KB_OK and a drawn symbol.
    const int32_t h = openPage();
    char text[8] = "kept";
    EXPECT_EQ(kbDrawBarcodeEx(h, X, Y, HEIGHT, nullptr, 0, KB_BARCODE_CODE128, KB_BARCODE_NO_CHECK,
                              KB_BARCODE_TURN_0, "104,33,34", 0, text),
              KB_OK);
    EXPECT_STREQ(text, "kept");
    EXPECT_TRUE(pageHasInk(h));
}

// Positions that leave the 32-bit range of the hundredth-dot mode are
// refused by the drawing pass; kbDrawBarcodeEx reports it (its text is
// already written), and nothing reaches the page.
TEST_F(BarcodeFront, DrawingPassFailuresAreReported) {
    // 2000000000 still fits an int32_t, so the argument itself is a valid number. It is about
    // 787,402 inches, or 78,740,157 hundredths of a dot for each dot per inch, which passes
    // 2,147,483,647 from 28 dpi upwards.
    const int32_t h = openPdf("far.pdf", 9000, 9000);
    char text[KB_BARCODE_TEXT_LIMIT] = "kept";
    EXPECT_EQ(kbDrawBarcodeEx(h, 2000000000, Y, HEIGHT, nullptr, 0, KB_BARCODE_EAN13, KB_BARCODE_NO_CHECK,
                              KB_BARCODE_TURN_0, "490123456789", sizeof text, text),
              KB_ERR_BAD_ARGUMENT);
    // The two functions differ on this failure: kbDrawBarcodeEx has written the full text by the
    // time drawing fails, while kbDrawBarcode, checked below with a far y, leaves the buffer
    // unchanged.
    EXPECT_STREQ(text, "4901234567894");
    std::strcpy(text, "kept");
    EXPECT_EQ(kbDrawBarcode(h, X, 2000000000, HEIGHT, nullptr, 0, KB_BARCODE_CODE128, KB_BARCODE_ADD_CHECK,
                            KB_BARCODE_TURN_0, "104,33", text),
              KB_ERR_BAD_ARGUMENT);
    EXPECT_STREQ(text, "kept");
    finish(h);
    // The job must be finished before its file is read. The check relies on bars being written as
    // rectangles with the re operator, the only thing pdfRectangles finds.
    EXPECT_TRUE(bctest::pdfRectangles(bctest::pdfContent(path("far.pdf"), path("far.qdf"))).empty());
}

// In string mode 2 data and texts cross in UTF-8.
TEST_F(BarcodeFront, Utf8StringMode) {
    const int32_t h = openPage();
    ASSERT_EQ(kbSetLong(h, KB_LONG_STRING_MODE, KB_STRINGS_UTF8), KB_OK);
    char text[KB_BARCODE_TEXT_LIMIT] = {};
    EXPECT_EQ(kbDrawBarcode(h, X, Y, HEIGHT, "20,50,0,0,30,70,0,0", 0, KB_BARCODE_CODE39, KB_BARCODE_ADD_CHECK,
                            KB_BARCODE_TURN_0, "KB-39", text),
              KB_OK);
    // The second hyphen is the check character. The Code 39 values K 20, B 11, hyphen 36, 3 and 9
    // add up to 79, and 79 modulo 43 is 36, the hyphen again.
    EXPECT_STREQ(text, "*KB-39-*");
    // A full-width letter is not a Code 39 character in either form.
    EXPECT_EQ(kbDrawBarcode(h, X, Y, HEIGHT, nullptr, 0, KB_BARCODE_CODE39, KB_BARCODE_NO_CHECK,
                            KB_BARCODE_TURN_0, "\xEF\xBC\xA1", text),
              KB_ERR_BARCODE_CHAR);
    char exText[KB_BARCODE_TEXT_LIMIT] = {};
    // Placed at y 4000, clear of the Code 39 symbol, which spans 1500 to 2700, so that one pass of
    // the reader finds both.
    EXPECT_EQ(kbDrawBarcodeEx(h, X, 4000, HEIGHT, nullptr, 0, KB_BARCODE_NW7, KB_BARCODE_ADD_CHECK,
                              KB_BARCODE_TURN_0, "A12345A", sizeof exText, exText),
              KB_OK);
    // The check digit goes in before the stop letter. With A counted as 16, the characters add up
    // to 16 + 15 + 16 = 47, one short of the multiple of 16 at 48, hence 1.
    EXPECT_STREQ(exText, "A123451A");
    finish(h);
    const std::string found = bctest::zxingRead(path("page.png"));
    // Searched for rather than compared whole, so the order in which the reader reports the two
    // symbols does not matter. It leaves out the asterisks of Code 39 and the start and stop
    // letters of Codabar, but keeps the check characters.
    EXPECT_NE(found.find("Code39 KB-39-\n"), std::string::npos) << found;
    EXPECT_NE(found.find("Codabar 123451\n"), std::string::npos) << found;
}

// On a printer the symbol reaches the printed page (the virtual printer's
// PDF file) and the page bitmap kept beside it.
TEST_F(BarcodeFront, PrinterJobs) {
    const std::string out = path("printed.pdf");
    // A printer job takes a device context here and gets its output file from kbStartDoc, unlike a
    // PDF job, whose path goes to kbCreate.
    const int32_t h = kbCreate(KB_KIND_PRINTER, 0, reinterpret_cast<KBHDC>(printerDc), 0, 9000, 9000, nullptr);
    ASSERT_GT(h, 0);
    jobs.push_back(h);
    ASSERT_EQ(kbStartDoc(h, "printed", out.c_str()), KB_OK);
    char text[KB_BARCODE_TEXT_LIMIT] = {};
    ASSERT_EQ(kbDrawBarcode(h, X, Y, HEIGHT, nullptr, 0, KB_BARCODE_EAN13, KB_BARCODE_NO_CHECK,
                            KB_BARCODE_TURN_90, "490123456789", text),
              KB_OK);
    ASSERT_EQ(kbDrawBarcode(h, 4000, Y, HEIGHT, nullptr, 0, KB_BARCODE_CODE128, KB_BARCODE_ADD_CHECK,
                            KB_BARCODE_TURN_0, "104,43,66,13,17,18,24", text),
              KB_OK);
    // The bitmap has to be examined before finish, which closes the job that owns this context.
    // Taking every second row and column needs a quarter of the GetPixel calls, and both loops
    // stop at the first dark pixel. The low byte of the colour is red; the value GetPixel returns
    // on failure has 255 there and so counts as paper.
    JobContext *job = lookupJobContext(h);
    bool bitmapInk = false;
    for (int y = 0; y < job->pageBitmapHeight && !bitmapInk; y += 2)
        for (int x = 0; x < job->pageBitmapWidth && !bitmapInk; x += 2)
            bitmapInk = (win::GetPixel(job->pageBitmapDc, x, y) & 0xFF) < 128;
    EXPECT_TRUE(bitmapInk);
    finish(h);
    // Reads the printed output separately from the bitmap: the PDF file is rendered again, must
    // have exactly one page, and both symbols must decode from it, the turned one included.
    const std::vector<std::string> pages = bctest::renderPdf(out, 300, path("printed"));
    ASSERT_EQ(pages.size(), 1u);
    const std::string found = bctest::zxingRead(pages[0]);
    EXPECT_NE(found.find("EAN-13 4901234567894\n"), std::string::npos) << found;
    EXPECT_NE(found.find("Code128 Kb-128\n"), std::string::npos) << found;
}

} // namespace
