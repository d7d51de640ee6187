// Packed decimals and the expression texts of formula fields, piece by
// piece: the stored layout, the result picture, the error value, remainders,
// cutting results to a field's mask and reading formulas into expressions.
// Whole expressions are checked against Python's decimal module by
// decimal_oracle/check_decimal.py.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "forms/computed_fields.h"
#include "forms/decimal_expression.h"
#include "forms/packed_decimal.h"

namespace {

PackedDecimal packed(const std::string &text) {
    PackedDecimal p{};
    EXPECT_EQ(textToPacked(text, p), 0) << text;
    return p;
}

std::string shown(const PackedDecimal &p, std::string_view picture = RESULT_PICTURE) {
    std::string text;
    EXPECT_EQ(packedToText(p, picture, text), 0);
    return text;
}

TEST(PackedDecimal, StoresScaleSignAndDigitsAsTheLayoutSays) {
    const PackedDecimal p = packed("-12.345");
    EXPECT_EQ(p.header, 0x3F) << "scale 3, negative";
    const uint8_t digits[7] = {0x00, 0x00, 0x00, 0x00, 0x01, 0x23, 0x45}; // 00000000012345
    for (int i = 0; i < 7; ++i) EXPECT_EQ(p.digits[i], digits[i]) << i;
    EXPECT_EQ(packed("99999999999999").digits[0], 0x99);
    EXPECT_EQ(packed("0.0000000000001").header, 0xD0);
    EXPECT_EQ(packed("-0").header, 0x00) << "zero has no sign";
}

TEST(PackedDecimal, ResultPictureWritesAsTheFieldsReadIt) {
    const std::map<std::string, std::string> cases = {
        {"3", "3.0"},
        {"-12.5", "-12.5"},
        {"0.125", "0.125"},
        {"0", "0.0"},
        {"100", "100.0"},
        {"-0.0000000000001", "-0.0000000000001"},
        {"1.2500", "1.25"},
        {"99999999999999", "99999999999999.0"},
        // no place is left for the sign in the picture: it goes in front
        {"-99999999999999", "-99999999999999.0"},
    };
    for (const auto &[in, out] : cases) EXPECT_EQ(shown(packed(in)), out) << in;
    // Other pictures: grouping, places always shown, suppressed zeros.
    EXPECT_EQ(shown(packed("1234.5"), "zz,zz9.99"), "1,234.50");
    EXPECT_EQ(shown(packed("34.5"), "zz,zz9.9z"), "34.5");
    EXPECT_EQ(shown(packed("-34.5"), "zz,zz9.9z"), "-34.5");
    EXPECT_EQ(shown(packed("0.5"), "zzz9.9"), "0.5");
}

TEST(PackedDecimal, TextsThatAreNoNumberOfFourteenDigitsAreRefused) {
    PackedDecimal p{};
    const char *refused[] = {"123456789012345", "1.2.3", "--1", "0.00000000000001", "12345678901234.5"};
    for (const char *text : refused) {
        EXPECT_EQ(textToPacked(text, p), -1) << text;
        EXPECT_TRUE(p.header == PACKED_ERROR || p.header == PACKED_ERROR_NEGATIVE) << text;
        for (uint8_t d : p.digits) EXPECT_EQ(d, 0) << text;
    }
    // Leading zeros and trailing fraction zeros are not significant digits.
    EXPECT_EQ(shown(packed("000000000000000001")), "1.0");
    EXPECT_EQ(shown(packed("12345678901234.000")), "12345678901234.0");
    EXPECT_EQ(shown(packed("1,234")), "1234.0") << "other characters are ignored";
}

TEST(PackedDecimal, OperationsLeaveTheErrorValueWhenTheyFail) {
    PackedDecimal r{};
    EXPECT_EQ(packedAdd(packed("99999999999999"), packed("1"), r), -1);
    EXPECT_EQ(r.header, PACKED_ERROR);
    EXPECT_EQ(packedMultiply(packed("-99999999999999"), packed("10"), r), -1);
    EXPECT_EQ(r.header, PACKED_ERROR_NEGATIVE);
    PackedDecimal remainder{};
    EXPECT_EQ(packedDivide(packed("1"), packed("0"), r, remainder, DIVIDE_MAX_FRACTION), -1);
    EXPECT_EQ(r.header & 0xF0, PACKED_ERROR);
    // Operands that are no packed decimal: a scale of 14, a digit of 10.
    PackedDecimal bad = packed("1");
    bad.header = 0xE0;
    EXPECT_EQ(packedAdd(bad, packed("1"), r), -1);
    bad = packed("1");
    bad.digits[6] = 0x0A;
    EXPECT_EQ(packedSubtract(bad, packed("1"), r), -1);
}

TEST(PackedDecimal, DivisionGivesItsRemainder) {
    PackedDecimal q{}, rest{};
    ASSERT_EQ(packedDivide(packed("10"), packed("3"), q, rest, DIVIDE_MAX_FRACTION), 0);
    EXPECT_EQ(shown(q), "3.3333333333333");
    EXPECT_EQ(shown(rest), "0.0000000000001");
    ASSERT_EQ(packedDivide(packed("-7"), packed("2"), q, rest, 0), 0);
    EXPECT_EQ(shown(q), "-3.0") << "cut toward zero";
    EXPECT_EQ(shown(rest), "-1.0");
    // The remainder of 2 / 0.3 needs 14 fraction places at 13 quotient
    // places, so the quotient keeps 12.
    ASSERT_EQ(packedDivide(packed("2"), packed("0.3"), q, rest, DIVIDE_MAX_FRACTION), 0);
    EXPECT_EQ(shown(q), "6.666666666666");
    EXPECT_EQ(shown(rest), "0.0000000000002");
}

TEST(DecimalExpression, ResultsAreCutToTheFieldsMask) {
    struct Case {
        const char *result;
        const char *mask;
        const char *fitted;
    };
    const Case cases[] = {
        {"3600.0", "#,##0", "3600"},
        {"3.3333333333333", "#,##0.00", "3.33"},
        {"0.6666666666666", "#,##0.00", "0.66"},
        {"7.5", "@@@@@", "7.5"},
        {"7.50", "@@@@@", "7.5"},
        {"3.0", "&&&&", "3"},
        {"#12.75", "###0.0", "-12.7"},
        {"#12.75", "@@@@@@", "-12.75"},
        // Cut toward zero, a negative value keeps its sign.
        {"#0.5", "#,##0", "-0"},
        {"#0.001", "#,##0.00", "-0.00"},
        {"1.2345678901234", "0.000000000000000", "1.2345678901234"},
        {"3.25", "#.", "3."},
    };
    for (const Case &c : cases) {
        std::string r = c.result;
        fitResultToMask(r, c.mask);
        EXPECT_EQ(r, c.fitted) << c.result << " under " << c.mask;
    }
    std::string r;
    EXPECT_EQ(evalDecimalExpression("10/3", "#,##0.00", r), 0);
    EXPECT_EQ(r, "3.33");
    EXPECT_EQ(evalDecimalExpression("10/3", "", r), -1) << "an empty mask computes nothing";
    EXPECT_EQ(evalDecimalExpression("", "###", r), -1);
}

TEST(DecimalExpression, OperandsAndTextsOverTheirLimitsAreRefused) {
    std::string r;
    EXPECT_EQ(evalExpressionText("1+" + std::string(19, '0') + "1", r), 0) << "20 characters";
    EXPECT_EQ(evalExpressionText("1+" + std::string(20, '0') + "1", r), -1) << "21 characters";
    // A text without operator of more than 255 characters.
    const auto bracketed = [](size_t ones) { return std::string(1, '(').append(ones, '1').append(1, ')'); };
    EXPECT_EQ(evalExpressionText(bracketed(255), r), 0);
    EXPECT_EQ(evalExpressionText(bracketed(256), r), -1);
    std::string longest = "1";
    while (longest.size() + 2 <= EXPRESSION_TEXT_MAX) longest += "+1";
    EXPECT_EQ(evalExpressionText(longest, r), 0);
    EXPECT_EQ(r, std::to_string((longest.size() + 1) / 2) + ".0");
    EXPECT_EQ(evalExpressionText(longest + "+1", r), -1);
}

// Formulas read with fields a = 3, price = "1,200", neg = "-2", empty = "",
// long = 300 digits and a grid t whose cell (2, 3) is 7.
FormulaValues testValues() {
    FormulaValues v;
    v.field = [](std::string_view name) -> std::string {
        static const std::map<std::string, std::string, std::less<>> fields = {
            {"a", "3"},
            {"price", "1,200"},
            {"neg", "-2"},
            {"empty", ""},
            {"long", std::string(300, '1')},
            {"\x8B\xE0\x8A\x7A", "50"}}; // a name of two double-byte characters
        const auto it = fields.find(name);
        return it == fields.end() ? std::string() : it->second;
    };
    v.cell = [](std::string_view name, int32_t column, int32_t row) -> std::string {
        return name == "t" && column == 2 && row == 3 ? "7" : "";
    };
    return v;
}

TEST(FormulaReader, NamesSignsAndGridCellsBecomeAnExpression) {
    const std::map<std::string, std::string> cases = {
        {"a*2", "3*2"},
        {"-a+5", "#3+5"},
        {"3*-2", "3*#2"},
        {"3 * -2", "3*-2"},     // the space clears the sign flag
        {"price*a", "1,200*3"}, // commas go later, with the spaces
        {"neg-1", "#2-1"},
        {"empty+missing", "0+0"},
        {"(a+1)*2", "(3+1)*2"},
        {"2--a", "2-#3"},
        {"t[2:3]*2", "7*2"},
        {"t[9:3]+1", "0+1"},
        {"[1:2]+1", "10+1"}, // '[' after no name is dropped; ":2]" names nothing
        {"a1+1", "0+1"},     // a name runs on over digits
        {"1a", "13"},
        {"\x8B\xE0\x8A\x7A*2", "50*2"},
        {"\x8B\xE0\x8A\x7A"
         "a",
         "0"},
    };
    const FormulaValues values = testValues();
    for (const auto &[formula, want] : cases) {
        std::string expression;
        EXPECT_EQ(readFormulaExpression(formula, values, expression), 0) << formula;
        EXPECT_EQ(expression, want) << formula;
    }
    std::string expression;
    EXPECT_EQ(readFormulaExpression("t[2:3", values, expression), -1) << "no ']'";
    EXPECT_EQ(readFormulaExpression("t[123456:1]", values, expression), -1) << "a column of 6 characters";
    EXPECT_EQ(readFormulaExpression("t[12345:1]", values, expression), 0);
    EXPECT_EQ(readFormulaExpression("long+1", values, expression), -1) << "a value over 299 bytes";
}

} // namespace
