/*
 * Checks the texts that numbers, colour components and device lengths take in a PDF. One routine
 * holds the expectations, and both tests run it: first in the process's current locale, then under
 * a German locale built on the spot. The second test also writes a small document while that
 * locale is in force and looks for its numbers in the content stream.
 */
#include "pdf/pdf_number_format.h"

#include <clocale>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "pdf_test_util.h"

namespace {

struct NumberCase {
    double value;
    const char *three, *four, *one;
};

// The sign counts towards the length: 12345.678 fits three decimals, but its negative is clamped
// to -99999.999. A tie goes to the even digit, so -3.25 gives -3.2.
const NumberCase kCases[] = {
    {0, "0", "0", "0"},
    {1, "1", "1", "1"},
    {0.5, "0.5", "0.5", "0.5"},
    {12, "12", "12", "12"},
    {-3.25, "-3.25", "-3.25", "-3.2"},
    {1.0 / 3, "0.333", "0.3333", "0.3"},
    {2.9166666, "2.917", "2.9167", "2.9"},
    {-0.0001, "-0", "-0.0001", "-0"},
    {12345.678, "12345.678", "12345.678", "12345.7"},
    // Too long for the format: the clamp keeps the sign.
    {-12345.678, "-99999.999", "-12345.678", "-99999.9"},
    {123456.789, "99999.999", "123456.789", "99999.9"},
    {-1234567.891, "-99999.999", "-999999.9999", "-99999.9"},
    {1e300, "99999.999", "999999.9999", "99999.9"},
};

void expectFormats() {
    for (const NumberCase &c : kCases) {
        SCOPED_TRACE(c.value);
        char text[pdf::kNumber3Size];
        pdf::formatNumber3(c.value, text);
        EXPECT_STREQ(text, c.three);
        pdf::formatNumber4(c.value, text);
        EXPECT_STREQ(text, c.four);
        pdf::formatNumber1(c.value, text);
        EXPECT_STREQ(text, c.one);
    }
    // Components are divided by 255, so 100 gives 0.392, but 64, 128 and 192 give exact quarters:
    // 128 is 0.5, not 0.502. Negative values give 0.
    const std::pair<int, const char *> components[] = {{0, "0"},     {255, "1"}, {128, "0.5"}, {192, "0.75"},
                                                       {64, "0.25"}, {-1, "0"},  {51, "0.2"},  {100, "0.392"}};
    for (const auto &[value, text] : components) {
        char out[pdf::kNumber3Size];
        pdf::formatColorComponent(value, out);
        EXPECT_STREQ(out, text) << value;
    }
    char out[pdf::kNumber4Size];
    // Device units are halved, so 101 gives 50.5; the next two also divide by 100 and 1000.
    pdf::formatDeviceX(101, out);
    EXPECT_STREQ(out, "50.5");
    pdf::formatDeviceX100(300, out);
    EXPECT_STREQ(out, "1.5");
    pdf::formatDeviceX1000(1001, out);
    EXPECT_STREQ(out, "0.5005");
    pdf::formatTenths(105, out);
    EXPECT_STREQ(out, "10.5");
}

TEST(NumberFormat, ShortestFixedTexts) { expectFormats(); }

// A locale with a decimal comma must not reach the content streams.
TEST(NumberFormat, IndependentOfTheProcessLocale) {
    const std::string folder = pdftest::tempPath("locales");
    pdftest::run("mkdir -p '" + folder + "'");
    pdftest::CommandResult made = pdftest::run("localedef -i de_DE -f UTF-8 '" + folder + "/de_DE.UTF-8'");
    // Must precede setlocale, which searches this folder for the new locale.
    setenv("LOCPATH", folder.c_str(), 1);
    const char *chosen = std::setlocale(LC_ALL, "de_DE.UTF-8");
    if (!chosen) {
        unsetenv("LOCPATH");
        GTEST_SKIP() << "no locale with a decimal comma: " << made.err;
    }
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 0.5);
    EXPECT_STREQ(probe, "0,5"); // the locale is really in force
    expectFormats();
    std::string bytes = pdftest::buildDocument(200, 200, {[](PdfDocument *d) {
                                                   pdfSetLineWidth(d, 150);
                                                   // With y flipped on the 200-unit page, the top is
                                                   // 200 - 13/2 = 193.5 and the height -(77 - 13)/2 =
                                                   // -32.
                                                   pdfRectangle(d, 11, 13, 101, 77);
                                               }});
    // The locale is process-wide, so later tests would inherit it.
    std::setlocale(LC_ALL, "C");
    unsetenv("LOCPATH");
    const std::string path = pdftest::checkedFile(bytes, "locale");
    const std::string content = pdftest::streamData(path, 8);
    EXPECT_NE(content.find("0.75 w\r\n"), std::string::npos) << content;
    EXPECT_NE(content.find("5.5 193.5 45 -32 re\r\n"), std::string::npos) << content;
    EXPECT_EQ(content.find(','), std::string::npos);
}

} // namespace
