// Values of BIG items set by name: barcode data checked by its symbology
// with the readable text handed back, image files and bytes, chart texts.
#include <fstream>

#include "core/big_format.h"
#include "form_job_fixture.h"
#include "forms/item_values.h"

using namespace form;

namespace {

// Sets barcode, image and chart values by item name on a one-page form and reads them back from
// the job's value slots. The form lists two EAN barcodes, a FIXED one, a QR code, two LOGO images
// and a SALES chart, and the tests pick an item by its position in that list, 0 to 6, so
// reordering it breaks them. The setters refuse a job without a started document, so started comes
// first; slot and text then show what a call stored.
fb::Form bigForm() {
    const std::vector<fb::Item> items = {
        fb::big(BIG_SUB_BARCODE, false, fb::bigParameters("EAN", {{1, "1"}, {13, "1"}})),
        fb::big(BIG_SUB_BARCODE, false, fb::bigParameters("EAN", {{1, "1"}, {13, "1"}})),
        fb::big(BIG_SUB_BARCODE, true, fb::bigParameters("FIXED", {{1, "1"}, {14, "4901234567894"}})),
        fb::big(BIG_SUB_BARCODE, false, fb::bigParameters("QR", {{1, "10"}})),
        fb::big(BIG_SUB_IMAGE, false, fb::bigParameters("LOGO", {{1, "0"}})),
        fb::big(BIG_SUB_IMAGE, false, fb::bigParameters("LOGO", {{1, "0"}})),
        fb::big(BIG_SUB_CHART, false, fb::bigParameters("SALES", {{1, "1"}})),
    };
    return fb::onePage(801, items);
}

class BigValues : public FormJobTest {
protected:
    // The string mode is set before the form and before any setter, so later strings are read in
    // it. Failures are reported with EXPECT because the ASSERT macros return without a value and
    // cannot stand in a function that returns a handle.
    int32_t started(bool utf8 = false) {
        const int32_t h = open(DEVICE_PNG);
        if (utf8) {
            EXPECT_EQ(kbSetLong(h, KB_LONG_STRING_MODE, KB_STRINGS_UTF8), 0);
        }
        EXPECT_EQ(kbSetForm(h, write(bigForm(), "big.frm").c_str(), 1, nullptr, 100, 0, 0), 0);
        EXPECT_EQ(kbStartDoc(h, "big", path("page.png").c_str()), 0);
        return h;
    }
    // Turns a list position into the record index that bigValueSlot takes, using a freshly built
    // form; n must be 0 to 6.
    int32_t index(int n) { return fb::itemIndexes(bigForm().sections[0])[static_cast<size_t>(n)]; }
    const BigValueSlot &slot(int32_t h, int n) { return *bigValueSlot(job(h).formLayouts[0], index(n)); }
    // An unset slot gives a marker text and a stored empty string gives an empty one, so tests can
    // tell them apart. Reading stops at the first zero byte, which suits texts but not image
    // bytes.
    std::string text(int32_t h, int n) {
        const BigValueSlot &s = slot(h, n);
        return s.value ? static_cast<const char *>(s.value) : "<none>";
    }
};

TEST_F(BigValues, BarcodeDataIsCheckedAndItsReadableTextHandedBack) {
    const int32_t h = started();
    char readable[KB_BARCODE_TEXT_LIMIT] = "untouched";
    // The check digit of 490123456789 comes from weights 1 and 3 in turn: 24 + 3 * 34 = 126, and 4
    // more reach 130, so the readable text ends in 4. The slot keeps the twelve digits as given.
    EXPECT_EQ(kbSetFieldBarcode(h, "EAN", "490123456789", readable), 0);
    EXPECT_STREQ(readable, "4901234567894") << "the check digit added";
    EXPECT_EQ(text(h, 0), "490123456789");
    EXPECT_EQ(text(h, 1), "<none>") << "only the first item of the name";

    // Refused data leaves the earlier value.
    EXPECT_EQ(kbSetFieldBarcode(h, "EAN", "49012345678A", readable), KB_ERR_BARCODE_CHAR);
    EXPECT_EQ(kbSetFieldBarcode(h, "EAN", "4901", readable), KB_ERR_BARCODE_LENGTH);
    EXPECT_EQ(text(h, 0), "490123456789");

    // A buffer one byte short: the size needed, nothing stored.
    char small[13] = "keep";
    // The return value is the room needed: thirteen digits and the terminating zero make 14.
    EXPECT_EQ(kbSetFieldBarcodeEx(h, "EAN", "978014300723", small, 13), 14);
    EXPECT_STREQ(small, "keep");
    EXPECT_EQ(text(h, 0), "490123456789");
    char exact[14] = {};
    EXPECT_EQ(kbSetFieldBarcodeEx(h, "EAN", "978014300723", exact, 14), 0);
    EXPECT_STREQ(exact, "9780143007234");
    EXPECT_EQ(text(h, 0), "978014300723");

    // Empty data is stored with an empty readable text; two-dimensional
    // types give none.
    EXPECT_EQ(kbSetFieldBarcode(h, "EAN", nullptr, readable), 0);
    EXPECT_STREQ(readable, "");
    EXPECT_EQ(text(h, 0), "");
    // A non-empty start shows that the QR call itself empties the buffer.
    strcpy(readable, "x");
    EXPECT_EQ(kbSetFieldBarcode(h, "QR", "INV-2026-0042", readable), 0);
    EXPECT_STREQ(readable, "");
    EXPECT_EQ(text(h, 3), "INV-2026-0042");
    EXPECT_EQ(kbSetFieldBarcode(h, "QR", "no buffer", nullptr), 0);

    // FIXED is the barcode built with true as its second argument, LOGO is an image and NONE is
    // not on the form; the -2 cases are an empty name and one of 31 characters.
    struct Case {
        const char *name;
        int result;
    } refused[] = {
        {"FIXED", -70}, {"LOGO", -70}, {"NONE", -70}, {"", -2}, {"ABCDEFGHIJKLMNOPQRSTUVWXYZABCDE", -2}};
    for (const Case &c : refused) EXPECT_EQ(kbSetFieldBarcode(h, c.name, "1", readable), c.result) << c.name;
    EXPECT_EQ(kbSetFieldBarcode(h, nullptr, "1", readable), KB_ERR_BAD_ARGUMENT);
    EXPECT_EQ(kbSetFieldBarcode(h, "QR", std::string(KB_BARCODE_DATA_MAX + 1, 'A').c_str(), readable),
              KB_ERR_BAD_ARGUMENT);
    // The limit is the largest QR Code's count of digits; as many letters
    // are more than any QR Code holds.
    EXPECT_EQ(kbSetFieldBarcode(h, "QR", std::string(KB_BARCODE_DATA_MAX, '1').c_str(), nullptr), 0);
    EXPECT_EQ(kbSetFieldBarcode(h, "QR", std::string(KB_BARCODE_DATA_MAX, 'A').c_str(), nullptr),
              KB_ERR_BARCODE_LENGTH);
    EXPECT_EQ(text(h, 3), std::string(KB_BARCODE_DATA_MAX, '1'));
    EXPECT_EQ(kbSetFieldBarcode(99999, "QR", "1", readable), KB_ERR_BAD_HANDLE);

    // Values end with the page.
    EXPECT_EQ(kbEndPage(h), 0);
    // Both slots held a value until the page ended, the first an empty string; they go back to
    // null, not to empty.
    EXPECT_EQ(slot(h, 0).value, nullptr);
    EXPECT_EQ(slot(h, 3).value, nullptr);
}

TEST_F(BigValues, ImageFilesAndBytesReachEveryItemOfTheName) {
    const int32_t h = started();
    const std::string folder = path("images");
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/logo.png") << "png";
    std::ofstream(path("own.png")) << "png";

    // The image folder is tried first with the file's base name.
    EXPECT_EQ(kbSetFieldImage(h, "LOGO", "/nowhere/logo.png"), KB_ERR_IMAGE_NOT_FOUND);
    EXPECT_EQ(kbSetString(h, KB_STRING_IMAGE_FOLDER, folder.c_str()), 0);
    // The base name logo.png is found in the folder, yet the slot keeps the path as the caller
    // gave it.
    EXPECT_EQ(kbSetFieldImage(h, "LOGO", "/nowhere/logo.png"), 0);
    EXPECT_EQ(text(h, 4), "/nowhere/logo.png");
    EXPECT_EQ(text(h, 5), "/nowhere/logo.png") << "both items of the name";
    EXPECT_EQ(kbSetFieldImage(h, "LOGO", path("own.png").c_str()), 0);
    EXPECT_EQ(text(h, 5), path("own.png"));
    EXPECT_EQ(kbSetFieldImage(h, "LOGO", path("missing.png").c_str()), KB_ERR_IMAGE_NOT_FOUND);
    EXPECT_EQ(text(h, 4), path("own.png")) << "a missing file stores nothing";
    EXPECT_EQ(kbSetFieldImage(h, "LOGO", ""), 0);
    EXPECT_EQ(text(h, 4), "");
    EXPECT_EQ(kbSetFieldImage(h, "LOGO", std::string(257, 'a').c_str()), KB_ERR_BAD_ARGUMENT);
    EXPECT_EQ(kbSetFieldImage(h, "EAN", ""), KB_ERR_FIELD_NOT_FOUND);

    const uint8_t bytes[] = {0x89, 'P', 'N', 'G', 0, 1, 2};
    EXPECT_EQ(kbSetFieldImageData(h, "LOGO", sizeof bytes, bytes), 0);
    for (int n : {4, 5}) {
        // The bytes hold a zero, so they cannot be compared as a C string; the size is asserted
        // first because memcmp reads that many bytes from the slot.
        ASSERT_EQ(slot(h, n).dataSize, static_cast<int32_t>(sizeof bytes));
        EXPECT_EQ(std::memcmp(slot(h, n).value, bytes, sizeof bytes), 0);
    }
    EXPECT_EQ(kbSetFieldImageData(h, "LOGO", -1, bytes), KB_ERR_BAD_ARGUMENT);
    EXPECT_EQ(kbSetFieldImageData(h, "SALES", 1, bytes), KB_ERR_FIELD_NOT_FOUND);
    EXPECT_EQ(kbSetFieldImageData(99999, "LOGO", 1, bytes), KB_ERR_BAD_HANDLE);
}

TEST_F(BigValues, ChartTextsAreKeptUnchecked) {
    const int32_t h = started();
    EXPECT_EQ(kbSetFieldGraph(h, "SALES", "1,2,3"), 0);
    EXPECT_EQ(text(h, 6), "1,2,3");
    EXPECT_EQ(kbSetFieldGraph(h, "SALES", nullptr), 0);
    EXPECT_EQ(text(h, 6), "");
    EXPECT_EQ(kbSetFieldGraph(h, "SALES", std::string(KB_CHART_TEXT_MAX + 1, '1').c_str()),
              KB_ERR_BAD_ARGUMENT);
    EXPECT_EQ(kbSetFieldGraph(h, "SALES", std::string(KB_CHART_TEXT_MAX, '1').c_str()), 0);
    EXPECT_EQ(kbSetFieldGraph(h, "LOGO", "1"), KB_ERR_FIELD_NOT_FOUND);
}

TEST_F(BigValues, SettersNeedAStartedDocument) {
    const int32_t h = open(DEVICE_PNG);
    ASSERT_EQ(kbSetForm(h, write(bigForm()).c_str(), 1, nullptr, 100, 0, 0), 0);
    char readable[KB_BARCODE_TEXT_LIMIT] = {};
    // kbStartDoc was left out. The same kind of call succeeds on a started job, so the error comes
    // from the document not being started.
    EXPECT_EQ(kbSetFieldBarcode(h, "QR", "1", readable), KB_ERR_NO_DOCUMENT);
    EXPECT_EQ(kbSetFieldImage(h, "LOGO", ""), KB_ERR_NO_DOCUMENT);
    EXPECT_EQ(kbSetFieldGraph(h, "SALES", ""), KB_ERR_NO_DOCUMENT);
}

TEST_F(BigValues, Utf8DataIsConvertedAndTheReadableTextComesBackInUtf8) {
    const int32_t h = started(true);
    char readable[KB_BARCODE_TEXT_LIMIT] = {};
    EXPECT_EQ(kbSetFieldBarcode(h, "QR", "請求書", readable), 0);
    // Each of the three characters takes two bytes in code page 932, so the expected text is six
    // bytes long.
    EXPECT_EQ(text(h, 3), "\x90\xbf\x8b\x81\x8f\x91") << "stored in code page 932";
    EXPECT_EQ(kbSetFieldBarcode(h, "QR", "😀", readable), KB_ERR_BARCODE_CHAR) << "not in the code page";
    EXPECT_EQ(kbSetFieldBarcode(h, "EAN", "490123456789", readable), 0);
    EXPECT_STREQ(readable, "4901234567894");
}

} // namespace
