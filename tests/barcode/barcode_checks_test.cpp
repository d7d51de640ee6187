// Check characters against published examples, the readable texts and
// refusals of normalizeBarcodeData, the parameter-text readers, and the
// bound on the text kbDrawBarcode hands back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "barcode/barcode_checks.h"
#include "barcode/barcode_front.h"
#include "barcode/barcode_params.h"
#include "kbrapi101.h"
#include "support/cp932_text.h"

namespace {

// The weights alternate 3 and 1, starting with 3 at the rightmost digit, so data of odd and even
// length follow the same rule. For 4901234 the sum is 4*3 + 3 + 2*3 + 1 + 0*3 + 9 + 4*3 = 43, and
// 7 brings it to 50. 1234567 sums to 60, already a multiple of ten, and must give 0, not 10.
TEST(BarcodeChecks, Mod10CheckDigitsOfPublishedNumbers) {
    const struct {
        const char *digits;
        char check;
    } cases[] = {
        {"490123456789", '4'}, // JAN 4901234567894
        {"400638133393", '1'}, // EAN-13 4006381333931
        {"978030640615", '7'}, // ISBN 978-0-306-40615-7
        {"4901234", '7'},      // JAN-8 49012347
        {"9638507", '4'},      // EAN-8 96385074
        {"03600029145", '2'},  // UPC-A 036000291452
        {"04210000526", '4'},  // UPC-A form of UPC-E 04252614
        {"01234500006", '5'},  // UPC-A form of UPC-E 01234565
        {"1234567", '0'},      // ITF 12345670
        {"12345", '7'},        // ITF 123457
    };
    for (const auto &c : cases) EXPECT_EQ(checkDigitMod10(c.digits), c.check) << c.digits;
}

// Code 39 adds the character values modulo 43: CODE39 gives 12+24+13+14+3+9 = 75, and 75 - 43 = 32
// is W. The space counts 38, which moves CODE 39 to R.
TEST(BarcodeChecks, Code39Nw7AndCode128Checks) {
    EXPECT_EQ(checkCharCode39("BARCODE39"), '.');
    EXPECT_EQ(checkCharCode39("CODE39"), 'W');
    EXPECT_EQ(checkCharCode39("CODE 39"), 'R');
    EXPECT_EQ(checkCharCode39("%"), '%'); // value 42
    // NW-7 takes what is missing to the next multiple of 16, with the start and stop letters
    // counted in. A12345A sums to 16+15+16 = 47, so 1 is missing. A alone is 16 and needs 0.
    EXPECT_EQ(checkCharNw7("A12345A"), '1');
    EXPECT_EQ(checkCharNw7("A40156B"), '+');
    EXPECT_EQ(checkCharNw7("A"), '0');
    // Code 128 adds the start value once and each later value times its position, modulo 103: 104
    // + 33*1 = 137, which leaves 34. The three arrays begin with the three start values, 104, 103
    // and 105.
    const int32_t a[] = {104, 33};
    EXPECT_EQ(checkValueCode128(2, a), 34);
    const int32_t b[] = {103, 33, 34, 35, 36, 37, 38, 39, 40};
    EXPECT_EQ(checkValueCode128(9, b), 17);
    const int32_t c[] = {105, 12, 34, 56, 78};
    EXPECT_EQ(checkValueCode128(5, c), 47);
}

// The seventh digit decides where the zeros go. For 0 to 2 it moves behind the first two digits of
// the body, as in 0123451 to 01210000345; for 3 and 4 it only sets the split and disappears; from
// 5 up it stays as the last digit. An eighth digit, the check digit, has no influence, and a
// character that is no digit gives an empty text.
TEST(BarcodeChecks, UpcEExpansion) {
    const struct {
        const char *upcE, *upcA;
    } cases[] = {
        {"0123450", "01200000345"},  {"0123451", "01210000345"},
        {"0123452", "01220000345"},  {"0123453", "01230000045"},
        {"0123454", "01234000005"},  {"0123455", "01234500005"},
        {"0123456", "01234500006"},  {"0425261", "04210000526"},
        {"01234565", "01234500006"}, {"012345A", ""},
    };
    for (const auto &c : cases) {
        // Eleven digits and the terminator fill this buffer exactly. The fill below leaves no
        // terminator in it, so the function has to write its own, also for the empty result.
        char upcA[12];
        std::memset(upcA, 'x', sizeof upcA);
        expandUpcE(c.upcE, upcA);
        EXPECT_STREQ(upcA, c.upcA) << c.upcE;
    }
}

// What the text holds depends on the type: number codes come back completed with their check
// digit, Code 39 between asterisks, and Code 128 as the check value alone, or empty when no check
// is asked for. A check digit already given is not corrected: 036000291450 stays, although 2 would
// be computed. ITF adds a digit to an odd count, whatever the check argument, and leaves an even
// count alone. The types with an empty text still return 0.
TEST(BarcodeChecks, ReadableTexts) {
    const struct {
        int32_t type, check;
        const char *data, *text;
    } cases[] = {
        {KB_BARCODE_EAN13, 0, "490123456789", "4901234567894"},
        {KB_BARCODE_EAN13, 0, "4901234567890", "4901234567890"}, // a given check digit is kept
        {KB_BARCODE_EAN8, 0, "4901234", "49012347"},
        {6, 0, "4901234", "49012347"},
        {KB_BARCODE_UPC, 0, "0123456", "01234565"},
        {KB_BARCODE_UPC, 0, "01234565", "01234565"},
        {KB_BARCODE_UPC, 0, "1123456", "11234562"},
        {KB_BARCODE_UPC, 0, "03600029145", "036000291452"},
        {KB_BARCODE_UPC, 0, "036000291450", "036000291450"},
        {KB_BARCODE_CODE39, 0, "BARCODE39", "*BARCODE39*"},
        {KB_BARCODE_CODE39, 1, "BARCODE39", "*BARCODE39.*"},
        {KB_BARCODE_CODE39, 2, "A", "*A*"},
        {KB_BARCODE_NW7, 1, "A12345A", "A123451A"},
        {KB_BARCODE_NW7, 0, "A12345A", "A12345A"},
        // The check character in place of the last character, which follows
        // it, however short the datum.
        {KB_BARCODE_NW7, 1, "A", "0A"},
        {KB_BARCODE_NW7, 1, "B", "+B"},
        {KB_BARCODE_NW7, 1, "A1", "A+1"},
        {KB_BARCODE_NW7, 1, "A1B", "A1.B"},
        {KB_BARCODE_ITF, 0, "12345", "123457"},
        {KB_BARCODE_ITF, 1, "12345", "123457"},
        {KB_BARCODE_ITF, 0, "123456", "123456"},
        {KB_BARCODE_CODE128, 1, "103,33,34,35,36,37,38,39,40", "17"},
        {KB_BARCODE_CODE128, 0, "103,33,34,35,36,37,38,39,40", ""},
        {KB_BARCODE_CODE128, 1, "103,,34", "0"}, // the list ends at the empty token
        {KB_BARCODE_CODE128_FINE, 1, "104,33", "34"},
        {KB_BARCODE_CODE128, 1, " 104, +33", "34"},
        {KB_BARCODE_CUSTOMER, 0, "1234567", ""},
        {KB_BARCODE_QR, 0, "anything at all", ""},
        {KB_BARCODE_MICRO_PDF417, 0, "x", ""},
        {20, 0, "x", ""},
    };
    for (const auto &c : cases) {
        char text[64];
        // The fill shows that an empty text was really written; a buffer of zeros would pass for
        // one without any write.
        std::memset(text, 'x', sizeof text);
        EXPECT_EQ(normalizeBarcodeData(c.type, c.check, c.data, text, sizeof text), 0)
            << c.type << " " << c.data;
        EXPECT_STREQ(text, c.text) << c.type << " " << c.data;
    }
}

TEST(BarcodeChecks, Refusals) {
    // long128 has the start value and 200 more, 201 in all, one over the limit. The strings of 51
    // characters test only the refusing side of their limit.
    const std::string long39(51, 'A'), lower51(51, 'a'), long128 = [] {
        std::string s = "104";
        for (int i = 0; i < 200; ++i) s += ",1";
        return s;
    }();
    // 200 values with the start value counted, the longest list that is accepted; together with
    // long128 it fixes the limit from both sides.
    std::string exactly200 = "104";
    for (int i = 0; i < 199; ++i) exactly200 += ",1";
    const struct {
        int32_t type;
        std::string data;
        int32_t result;
    } cases[] = {
        {KB_BARCODE_EAN13, "49012345678", KB_ERR_BARCODE_LENGTH},
        {KB_BARCODE_EAN13, "49012345678901", KB_ERR_BARCODE_LENGTH},
        {KB_BARCODE_EAN13, "49012345678A", KB_ERR_BARCODE_CHAR},
        {KB_BARCODE_EAN8, "490123", KB_ERR_BARCODE_LENGTH},
        {KB_BARCODE_EAN8, "490123A", KB_ERR_BARCODE_CHAR},
        {6, "490123", KB_ERR_BARCODE_LENGTH},
        {KB_BARCODE_CODE39, "abc", KB_ERR_BARCODE_CHAR},
        {KB_BARCODE_CODE39, "A*B", KB_ERR_BARCODE_CHAR},
        {KB_BARCODE_CODE39, long39, KB_ERR_BARCODE_LENGTH},
        {KB_BARCODE_CODE39, lower51, KB_ERR_BARCODE_LENGTH}, // length before characters
        {KB_BARCODE_NW7, "A12E5A", KB_ERR_BARCODE_CHAR},
        {KB_BARCODE_NW7, "a123a", KB_ERR_BARCODE_CHAR},
        {KB_BARCODE_NW7, long39, KB_ERR_BARCODE_LENGTH},
        {KB_BARCODE_ITF, "12a4", KB_ERR_BARCODE_CHAR},
        {KB_BARCODE_ITF, std::string(51, '1'), KB_ERR_BARCODE_LENGTH},
        {KB_BARCODE_CODE128, "103,106", KB_ERR_BARCODE_CHAR},
        {KB_BARCODE_CODE128, "103,-1", KB_ERR_BARCODE_CHAR},
        {KB_BARCODE_CODE128, "104,200", KB_ERR_BARCODE_CHAR},
        {KB_BARCODE_CODE128, "104,123456789", KB_ERR_BARCODE_CHAR},
        {KB_BARCODE_CODE128, long128, KB_ERR_BARCODE_LENGTH},
        {KB_BARCODE_CODE128_FINE, long128, KB_ERR_BARCODE_LENGTH},
        {KB_BARCODE_CODE128, exactly200, 0},
        {KB_BARCODE_CUSTOMER, "123456", KB_ERR_BARCODE_LENGTH},
        {KB_BARCODE_UPC, "0123456789", KB_ERR_BARCODE_LENGTH},
        {KB_BARCODE_UPC, "0123456789012", KB_ERR_BARCODE_LENGTH},
        {KB_BARCODE_UPC, "012345", KB_ERR_BARCODE_LENGTH},
        {KB_BARCODE_UPC, "0123456A", KB_ERR_BARCODE_CHAR},
        // UPC-E has number systems 0 and 1 only.
        {KB_BARCODE_UPC, "2123456", KB_ERR_BARCODE_CHAR},
        {KB_BARCODE_UPC, "91234565", KB_ERR_BARCODE_CHAR},
        {KB_BARCODE_UPC, "21234567890", 0}, // UPC-A takes every number system
    };
    for (const auto &c : cases) {
        char text[64] = "kept";
        EXPECT_EQ(normalizeBarcodeData(c.type, 1, c.data.c_str(), text, sizeof text), c.result)
            << c.type << " " << c.data;
        // An accepted row replaces the text, so only refused rows can show that the buffer was
        // left alone.
        if (c.result != 0) {
            EXPECT_STREQ(text, "kept") << c.type << " " << c.data;
        }
    }
    // A text that does not fit the buffer is refused, the buffer untouched.
    char small[13] = "kept";
    // The 13 digits and the terminator need 14 bytes, one more than the buffer has.
    EXPECT_EQ(normalizeBarcodeData(KB_BARCODE_EAN13, 0, "490123456789", small, sizeof small),
              KB_ERR_BARCODE_LENGTH);
    EXPECT_STREQ(small, "kept");
}

// Fields count from 1. A missing, empty or null field reads as 0, digits end at the first other
// character, and a number too large for 32 bits stops at the maximum. Split byte by byte, the row
// beginning with \x82 would give 5 as its second field instead of its first.
TEST(BarcodeChecks, ParameterNumbersAndTokens) {
    const struct {
        const char *text;
        int32_t n, value;
    } numbers[] = {
        {"10,20,30", 1, 10},
        {"10,20,30", 2, 20},
        {"10,20,30", 3, 30},
        {"10,20,30", 4, 0},
        {"10,,30", 2, 0},
        {nullptr, 1, 0},
        {"", 1, 0},
        {" 7,8", 1, 7},
        {"-5,6", 1, -5},
        {"12a,3", 1, 12},
        {"x,3", 1, 0},
        // A double-byte character whose second byte is a comma is one character.
        {"\x82,5,6", 1, 5},
        {"\x82,5,6", 2, 6},
        {"99999999999", 1, INT32_MAX},
    };
    for (const auto &c : numbers)
        EXPECT_EQ(paramNumber(c.text, c.n), c.value) << (c.text ? c.text : "null") << " #" << c.n;

    const char *list = "104,33,123456789,5";
    const int32_t length = static_cast<int32_t>(std::strlen(list));
    // nextToken moves this position on, so the calls below depend on their order. It ends up
    // behind the comma: 4 after "104,", then 7 after "33,".
    int32_t position = 0;
    char token[BARCODE_TOKEN_SIZE];
    EXPECT_EQ(nextToken(&position, length, list, token), 3);
    EXPECT_STREQ(token, "104");
    EXPECT_EQ(position, 4);
    EXPECT_EQ(nextToken(&position, length, list, token), 2);
    EXPECT_STREQ(token, "33");
    // Eight characters at most; the ninth is passed over.
    EXPECT_EQ(nextToken(&position, length, list, token), 8);
    EXPECT_STREQ(token, "12345678");
    // The token starts at 7; eight characters are kept and the ninth, at 15, is dropped, which
    // leaves the position on the comma at 16. The next call therefore finds an empty token there
    // and returns 0 before the 5 is reached.
    EXPECT_EQ(position, 16);
    EXPECT_EQ(nextToken(&position, length, list, token), 0);
    EXPECT_EQ(nextToken(&position, length, list, token), 1);
    EXPECT_STREQ(token, "5");
    // The last token moves the position as if a comma followed it, to one past the length.
    EXPECT_EQ(position, length + 1);
}

// kbDrawBarcode hands its text back within 100 bytes, terminator included,
// in both string modes.
TEST(BarcodeChecks, TextHandedBackWithinTheLimit) {
    // The buffer is sized by the first constant while callers are promised the second, so the rest
    // means nothing unless they agree.
    ASSERT_EQ(BARCODE_CALLER_TEXT_LIMIT, KB_BARCODE_TEXT_LIMIT);
    char out[BARCODE_CALLER_TEXT_LIMIT];
    EXPECT_TRUE(barcodeTextForCaller(std::string(99, 'A').c_str(), false, out));
    EXPECT_EQ(std::string(out), std::string(99, 'A'));
    EXPECT_FALSE(barcodeTextForCaller(std::string(100, 'A').c_str(), false, out));
    // With true the text is handed back as UTF-8. These letters take one byte there too, so the
    // limit falls at the same count as with false.
    EXPECT_TRUE(barcodeTextForCaller(std::string(99, 'A').c_str(), true, out));
    EXPECT_FALSE(barcodeTextForCaller(std::string(100, 'A').c_str(), true, out));
    // Kana of two bytes in code page 932 take three in UTF-8: 33 fit, 34 do not.
    std::string kana33, kana34;
    for (int i = 0; i < 33; ++i) kana33 += cp932Of(u"\u3042");
    kana34 = kana33 + cp932Of(u"\u3042");
    // 33 * 3 = 99 bytes and the terminator fill the 100 exactly; a 34th kana would need 103.
    EXPECT_TRUE(barcodeTextForCaller(kana33.c_str(), true, out));
    EXPECT_EQ(std::strlen(out), 99u);
    EXPECT_FALSE(barcodeTextForCaller(kana34.c_str(), true, out));
    EXPECT_TRUE(barcodeTextForCaller(kana34.c_str(), false, out)); // 68 bytes as they stand
}

} // namespace
