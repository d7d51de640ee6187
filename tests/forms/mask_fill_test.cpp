/*
 * Fits text into masks made of one repeated character, in code page 932 and in UTF-16. An '@' mask
 * aligns right and pads with spaces, an '&' mask leaves the text unpadded; both measure width in
 * code page 932 bytes.
 */
#include <gtest/gtest.h>

#include "forms/fill_mask.h"
#include "mask_test_text.h"

namespace {

struct FillCase {
    const char *mask;
    std::string value;
    // Nonzero keeps the whole characters that fit; the result is -72 all the same.
    int truncate;
    // 1 is filled, 0 a mask of another kind, -71 a mask with a foreign character, -72 a value too
    // long.
    int result;
    std::string out;
};

// A cut value is not padded again: three positions with a split character give two bytes, not a
// space and two bytes.
TEST(FillMask, AtAndAmpMasks) {
    const std::string a = sjis("あ"); // two bytes, lead first
    const FillCase at[] = {
        {"@@@@@", "AB", 0, 1, "   AB"},
        {"@@@@@", "", 0, 1, "     "},
        {"@@@", "ABC", 0, 1, "ABC"},
        {"@@@", "ABCD", 0, -72, ""},
        {"@@@", "ABCD", 1, -72, "ABC"},
        {"@@@", "AB" + a, 1, -72, "AB"}, // the cut would split the character
        {"@@@@", "AB" + a, 1, 1, "AB" + a},
        {"@@&", "A", 0, -71, ""},
        {"@@\n", "A", 0, -71, ""},
        {"&&&", "A", 0, 0, ""}, // not an '@' mask
        {"", "A", 0, 0, ""},
    };
    for (const FillCase &c : at) {
        // The seed shows that refusals and masks of another kind clear the output too.
        std::string out = "junk";
        EXPECT_EQ(fillAtMask(c.truncate, c.mask, c.value, out), c.result) << c.mask << " " << c.value;
        EXPECT_EQ(out, c.out) << c.mask << " " << c.value;
    }
    // The cut after two bytes falls between characters here, so the kana stays whole.
    const FillCase amp[] = {
        {"&&&&&", "AB", 0, 1, "AB"}, {"&&&&&", "", 0, 1, ""}, {"&&", "ABC", 1, -72, "AB"},
        {"&&", a + "C", 1, -72, a},  {"&@", "A", 0, -71, ""}, {"@@", "A", 0, 0, ""},
    };
    for (const FillCase &c : amp) {
        std::string out = "junk";
        EXPECT_EQ(fillAmpMask(c.truncate, c.mask, c.value, out), c.result) << c.mask << " " << c.value;
        EXPECT_EQ(out, c.out) << c.mask << " " << c.value;
    }
}

TEST(FillMask, WideTwinsCountBytes) {
    struct WideCase {
        const char16_t *mask;
        std::string value; // UTF-8
        int truncate;
        int result;
        std::string out; // UTF-8
    };
    const WideCase cases[] = {
        {u"@@@@@", "AB", 0, 1, "   AB"}, {u"@@@@@", "あB", 0, 1, "  あB"}, // a kana counts two
        {u"@@@@", "ｱｲ", 0, 1, "  ｱｲ"},                                     // half-width katakana count one
        {u"@@@", "あい", 0, -72, ""},    {u"@@@", "あい", 1, -72, "あ"},   // the second would pass the width
        {u"&&&", "Aあ", 0, 1, "Aあ"},    {u"&&&", "Aあい", 1, -72, "Aあ"}, {u"@&", "A", 0, -71, ""},
    };
    for (const WideCase &c : cases) {
        std::u16string out = u"junk";
        const std::u16string mask(c.mask);
        // The first character picks the function, so the mixed mask "@&" reaches the '@' one and
        // is refused there.
        const int r = mask[0] == u'@' ? fillAtMaskW(c.truncate, mask, utf16(c.value), out)
                                      : fillAmpMaskW(c.truncate, mask, utf16(c.value), out);
        EXPECT_EQ(r, c.result) << c.value;
        EXPECT_EQ(out, utf16(c.out)) << c.value;
    }
}

} // namespace
