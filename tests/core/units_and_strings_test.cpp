#include <gtest/gtest.h>

#include <iconv.h>

#include <climits>
#include <string>
#include <vector>

#include "core/bounded_text.h"
#include "core/string_modes.h"
#include "core/units.h"

namespace {

struct UnitCase {
    const char *what;
    int32_t (*convert)(int32_t, int32_t);
    int32_t value, dpi, expected;
};

int32_t twips(int32_t v, int32_t) { return hundredthMmToTwips(v); }

TEST(Units, EdgeValues) {
    const UnitCase cases[] = {
        {"1763 hundredths of a mm", twips, 1763, 0, 1000},
        {"1762", twips, 1762, 0, 999},
        {"negative", twips, -1763, 0, -1000},
        {"large value does not wrap", twips, 100000000, 0, 56721497},
        {"600 dots at 600 dpi", devicePixelsToHundredthMm, 600, 600, 2540},
        {"1 dot at 96 dpi", devicePixelsToHundredthMm, 1, 96, 26},
        {"599 dots at 600 dpi", devicePixelsToHundredthMm, 599, 600, 2536},
        {"dpi 0", devicePixelsToHundredthMm, 600, 0, 0},
        {"2540 at 600 dpi", hundredthMmToPixels, 2540, 600, 600},
        {"2540 at 96 dpi", hundredthMmToPixels, 2540, 96, 96},
        {"dpi 0", hundredthMmToPixels, 2540, 0, 0},
        {"dpi negative", hundredthMmToPixels, 2540, -96, 0},
        {"dpi beyond the inner quotient", hundredthMmToPixels, 2540, 300000, 0},
        {"21000 at 600 dpi", mm100ToDevice, 21000, 600, 4961},
        {"29700 at 600 dpi", mm100ToDevice, 29700, 600, 7016},
        {"mm100 dpi 0", mm100ToDevice, 100, 0, 0},
        {"mm100 dpi beyond the inner quotient", mm100ToDevice, 100, 3000000, 0},
    };
    for (const UnitCase &c : cases) EXPECT_EQ(c.convert(c.value, c.dpi), c.expected) << c.what;
    // Extreme inputs saturate instead of overflowing.
    EXPECT_EQ(devicePixelsToHundredthMm(INT32_MAX, 1), INT32_MAX);
    EXPECT_EQ(hundredthMmToPixels(INT32_MIN, 254000), INT32_MIN);
}

// The system code page bytes of a UTF-8 text, by the C library's converter.
std::string iconvTo932(const std::string &utf8) {
    iconv_t cd = iconv_open("CP932", "UTF-8");
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
    std::vector<char> out(utf8.size() * 2 + 8);
    char *in = const_cast<char *>(utf8.data());
    size_t inLeft = utf8.size(), outLeft = out.size();
    char *o = out.data();
    EXPECT_NE(iconv(cd, &in, &inLeft, &o, &outLeft), static_cast<size_t>(-1));
    iconv_close(cd);
    return std::string(out.data(), o);
}

TEST(StringModes, Utf8AndAnsiRoundTrip) {
    const std::vector<std::string> texts = {
        "plain ASCII 123",
        "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E",                    // 日本語
        "\xEF\xBD\xB6\xEF\xBE\x85 half-width kana",                // ｶﾅ
        "\xE2\x91\xA0\xE2\x85\xA0 \xE3\x88\xB1 NEC and IBM rows",  // ①Ⅰ ㈱
        "\xEF\xBC\x8D \xE2\x80\x95 \xEF\xBD\x9E dashes and tilde", // － ― ～
    };
    for (const std::string &utf8 : texts) {
        const std::string expected = iconvTo932(utf8);
        std::vector<char> ansi(utf8.size() + 1, '\0');
        ASSERT_EQ(utf8ToAnsi(utf8.data(), static_cast<int32_t>(utf8.size()), ansi.data(),
                             static_cast<int32_t>(utf8.size())),
                  0)
            << utf8;
        EXPECT_EQ(std::string(ansi.data()), expected) << utf8;

        std::vector<char> back(utf8.size(), '\0');
        EXPECT_EQ(ansiToUtf8(expected.data(), static_cast<int32_t>(expected.size()), back.data(),
                             static_cast<int32_t>(back.size())),
                  0);
        EXPECT_EQ(std::string(back.data(), back.size()), utf8);
    }
}

TEST(StringModes, SizesAndFailures) {
    const std::string ansi = "\x93\xFA\x96\x7B"; // 日本 in code page 932
    char small[3] = {'x', 'x', 'x'};
    EXPECT_EQ(ansiToUtf8(ansi.data(), 4, small, 3), 6) << "needed length";
    EXPECT_EQ(small[0], 'x') << "nothing written when it does not fit";
    EXPECT_EQ(ansiToUtf8(ansi.data(), 4, nullptr, 100), 0);

    char buf[8] = {};
    EXPECT_EQ(utf8ToAnsi("\xC3\x28", 2, buf, 2), -1) << "invalid UTF-8";
    EXPECT_EQ(utf8ToAnsi("\xE6\x97", 2, buf, 2), -1) << "cut character";

    char16_t wide[8] = {};
    EXPECT_EQ(utf8ToUtf16("a\xE6\x97\xA5", 4, wide, 8), 2);
    EXPECT_EQ(wide[0], u'a');
    EXPECT_EQ(wide[1], u'\u65E5');

    const AnsiArgument asIs("\xE6\x97\xA5", 0);
    EXPECT_STREQ(asIs.get(), "\xE6\x97\xA5");
    const AnsiArgument converted("\xE6\x97\xA5", STRING_MODE_UTF8);
    EXPECT_STREQ(converted.get(), "\x93\xFA");
    const AnsiArgument bad("\xFF\xFE", STRING_MODE_UTF8);
    EXPECT_STREQ(bad.get(), "");
    EXPECT_EQ(AnsiArgument(nullptr, STRING_MODE_UTF8).get(), nullptr);
}

TEST(BoundedText, RefusesWhatDoesNotFit) {
    char field[8];
    std::memset(field, 'z', sizeof field);
    EXPECT_TRUE(copyBoundedText(field, sizeof field, "1234567"));
    EXPECT_STREQ(field, "1234567");
    EXPECT_FALSE(copyBoundedText(field, sizeof field, "12345678"));
    EXPECT_STREQ(field, "1234567") << "a refused copy leaves the field";
    EXPECT_TRUE(copyBoundedText(field, sizeof field, nullptr));
    EXPECT_STREQ(field, "");

    // Titles are cut, but never inside a double-byte character.
    char title[5];
    copyTruncatedText(title, sizeof title, "abc\x93\xFA");
    EXPECT_STREQ(title, "abc");
    copyTruncatedText(title, sizeof title, "ab\x93\xFAxyz");
    EXPECT_STREQ(title, "ab\x93\xFA");
}

} // namespace
