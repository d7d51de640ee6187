/*
 * Formats numeric text through pictures of '#', '0', commas and a point, and checks the counting
 * and validation helpers by themselves. The result code tells a value that does not fit (-1) from
 * a malformed picture (-2 to -4) and from a value with a second point or a null argument (-5).
 */
#include <gtest/gtest.h>

#include <string>

#include "forms/number_mask.h"
#include "mask_test_text.h"

namespace {

struct NumberCase {
    const char *mask;
    std::string value;
    // With a value that does not fit, a nonzero character is repeated over the mask's length,
    // commas included: five for "#,##0". Zero leaves the output empty.
    char fill;
    int result;
    std::string out;
};

// Integer '#' places drop out when unused, but unused fraction places turn into spaces, the point
// too if no digit follows it: 3 under "##0.##" is "3" and three spaces. Excess fraction digits are
// not rounded away; 1.5 under "#,##0" is refused.
TEST(NumberMask, Pictures) {
    const NumberCase cases[] = {
        // grouping and signs
        {"##,##0", "-1234", 0, 0, "-1,234"},
        {"###,##0", "-1234", 0, 0, "-1,234"},
        {"##,##0", "-234", 0, 0, "-234"},
        {"0,000", "-123", 0, 0, "-123"}, // the comma behind the sign goes
        {"#,##0", "1234", 0, 0, "1,234"},
        {"#,###,##0", "1234567", 0, 0, "1,234,567"},
        {"#,##0", "1,234", 0, 0, "1,234"}, // the value's comma is dropped
        {"#,##0", "\\1,234", 0, 0, "1,234"},
        {"#,##0", "12", 0, 0, "12"},
        // zero suppression and fixed zeros
        {"0000", "12", 0, 0, "0012"},
        {"###", "0", 0, 0, ""},
        {"###", "-0", 0, 0, "-"},
        {"##0", "0", 0, 0, "0"},
        {"#,##0", "", 0, 0, "0"},
        {"###", "", 0, 0, ""},
        {"###", "007", 0, 0, "007"},
        // fractions
        {"##0.00", "3.5", 0, 0, "3.50"},
        {"##0.##", "3", 0, 0, "3   "},
        {"##0.0#", "3.50", 0, 0, "3.5 "},
        {"##0.##", "3.05", 0, 0, "3.05"},
        {"##0.##", "3.10", 0, 0, "3.1 "},
        {"##0.00", ".5", 0, 0, "0.50"},
        {"##,##0.0", "-1234.5", 0, 0, "-1,234.5"},
        // does not fit
        {"#,##0", "1234567", 0, -1, ""},
        {"#,##0", "1234567", '*', -1, "*****"},
        {"#,##0", "1.5", 0, -1, ""},
        {"###", "-123", 0, -1, ""}, // the sign takes a position
        {"", "1", '*', -1, ""},
        // malformed
        {"#0#", "1", 0, -2, ""},
        {"0.#0", "1", 0, -2, ""},
        {"#.#", "1.2.3", 0, -5, ""},
        {"#.#.#", "1", 0, -4, ""},
        {"##0.0,0", "1", 0, -4, ""},
        {"##A", "1", 0, -3, ""},
    };
    for (const NumberCase &c : cases) {
        std::string out = "junk";
        EXPECT_EQ(formatNumberMask(c.mask, c.value.c_str(), out, c.fill), c.result) << c.mask << " " << c.value;
        EXPECT_EQ(out, c.out) << c.mask << " " << c.value;
    }
}

// Double-byte characters in the value are skipped, so the currency signs around 1,200 do no harm.
TEST(NumberMask, DoubleByteCharactersAndLongValuesAreRefused) {
    std::string out;
    EXPECT_EQ(formatNumberMask("#,##0", (sjis("￥") + "1,200" + sjis("円")).c_str(), out, 0), 0);
    EXPECT_EQ(out, "1,200");
    // More than 128 bytes never fits, and is not filled either.
    const std::string longValue = std::string(120, ' ') + "123456789";
    // Blanks are ignored as digits but count towards the limit: 120 + 9 = 129 bytes fail, 119 + 9
    // = 128 pass.
    EXPECT_EQ(formatNumberMask("#########", longValue.c_str(), out, '*'), -1);
    EXPECT_EQ(out, "");
    const std::string shortValue = std::string(119, ' ') + "123456789";
    EXPECT_EQ(formatNumberMask("#########", shortValue.c_str(), out, '*'), 0);
    EXPECT_EQ(out, "123456789");
    EXPECT_EQ(formatNumberMask(nullptr, "1", out, 0), -5);
    EXPECT_EQ(formatNumberMask("#", nullptr, out, 0), -5);
}

TEST(NumberMask, Checks) {
    int i = 0, f = 0;
    // The first argument is 0 for a picture and 1 for a value. Commas are not counted, so "#,##0"
    // has four integer positions.
    EXPECT_EQ(countNumberPositions(0, "#,##0.0#", i, f), 0);
    EXPECT_EQ(i, 4);
    EXPECT_EQ(f, 2);
    EXPECT_EQ(countNumberPositions(1, "-12.5", i, f), 0);
    // The sign counts as an integer position, which is why -123 needs four and "###" refuses it.
    EXPECT_EQ(i, 3);
    EXPECT_EQ(f, 1);
    EXPECT_EQ(countNumberPositions(1, "1.2.", i, f), -5);
    // Before the point '#' must precede '0', after it '0' must precede '#'; the reverse gives -2.
    EXPECT_EQ(checkNumberMask("##,#00.00##"), 0);
    EXPECT_EQ(checkNumberMask("0#"), -2);
    EXPECT_EQ(checkNumberMask("#.#0"), -2);
}

} // namespace
