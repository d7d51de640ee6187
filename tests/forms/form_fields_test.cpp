// Separator-delimited fields of parameter texts.
#include <gtest/gtest.h>

#include <string>

#include "forms/form_fields.h"

TEST(GetField, FieldsResultsAndDoubleByteCharacters) {
    char out[64];
    struct Case {
        std::string text;
        int n;
        char separator;
        const char *field;
        int result;
    } cases[] = {
        {"ab,cd", 1, ',', "cd", 6},
        {"ab,cd", 0, ',', "ab", 3},
        {"ab,cd", 2, ',', "", 6},
        {"ab,cd", -1, ',', "", -1},
        {"", 0, ',', "", 1},
        {",,x", 2, ',', "x", 4},
        {"\x83\x2C,z", 0, ',', "\x83\x2C", 3}, // 0x2C after a lead byte is no separator
        {"\x83\x2C,z", 1, ',', "z", 5},
        {"a\tb\tc", 1, '\t', "b", 4},
        {"x\x81", 0, ',', "x\x81", 3}, // a lead byte at the end stands alone
    };
    for (const Case &c : cases) {
        EXPECT_EQ(getField(c.n, static_cast<int>(c.text.size()), c.text.data(), out, c.separator), c.result)
            << c.text << " " << c.n;
        EXPECT_STREQ(out, c.field) << c.text << " " << c.n;
    }
    // Only the first `length` bytes count.
    EXPECT_EQ(getField(1, 3, "ab,cd", out, ','), 4);
    EXPECT_STREQ(out, "");

    char16_t w[16];
    const char16_t wide[] = {0x6F22, u',', 0xD83D, 0xDE00, u',', u'q', 0}; // surrogates are plain units
    EXPECT_EQ(getFieldW(1, 6, wide, w, u','), 5);
    EXPECT_EQ(std::u16string(w), (std::u16string{0xD83D, 0xDE00}));
    EXPECT_EQ(getFieldW(2, 6, wide, w, u','), 7);
    EXPECT_EQ(std::u16string(w), u"q");
    EXPECT_EQ(getFieldW(-2, 6, wide, w, u','), -1);
}
