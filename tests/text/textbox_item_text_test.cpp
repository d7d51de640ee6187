// Item texts: joining stored pieces, masks, byte widths, Arabic display
// order, and the buffers of the item text steps.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/text_attributes.h"
#include "forms/field_values.h"
#include "text/item_text.h"
#include "text/text_chars.h"

namespace {

// Records of one kind in a row with text split into their 32-byte pieces.
std::vector<uint8_t> itemRecords(int32_t stride, const std::string &text, int lineMode, int16_t utf16 = 0) {
    // At least one record behind the pieces stays zeroed: 40 bytes use two of three records, an
    // empty text none of its two.
    const size_t records = text.size() / 32 + 2;
    std::vector<uint8_t> out(records * static_cast<size_t>(stride), 0);
    const int16_t length = static_cast<int16_t>(text.size());
    // Only the first record carries the length, in bytes. The TextAttributes offsets are used for
    // every stride passed in, so the item kinds have to share that leading layout.
    std::memcpy(out.data() + offsetof(TextAttributes, textLength), &length, 2);
    out[offsetof(TextAttributes, lineMode)] = static_cast<uint8_t>(lineMode);
    if (stride == TEXT2_ITEM_SIZE) std::memcpy(out.data() + offsetof(TextAttributes2, utf16Text), &utf16, 2);
    // Successive pieces lie one stride apart, and the last copy is cut to what remains: 40 bytes
    // go in as 32 and 8.
    for (size_t k = 0; k * 32 < text.size(); ++k)
        std::memcpy(out.data() + k * stride + offsetof(TextAttributes, textPiece), text.data() + k * 32,
                    std::min<size_t>(32, text.size() - k * 32));
    return out;
}

// The stride picks the function under test. Modes 0 and 1 keep the CR LF, modes 2 and 3 drop it
// and close the gap.
TEST(ItemText, PiecesJoinAcrossRecordsAndSingleLineModesDropBreaks) {
    struct Case {
        int32_t stride;
        std::string text;
        int lineMode;
        std::string expect;
    } cases[] = {
        {TEXT_ITEM_SIZE, std::string(32, 'a') + "bbbbbbbb", 0, std::string(32, 'a') + "bbbbbbbb"},
        {TEXT_ITEM_SIZE, "A\r\nB", 3, "AB"},
        {TEXT_ITEM_SIZE, "A\r\nB", 0, "A\r\nB"},
        {TEXT_ITEM_SIZE, "A\r\nB", 1, "A\r\nB"},
        {TEXT2_ITEM_SIZE, std::string(40, 'x') + "\r\n" + std::string(30, 'y'), 2,
         std::string(40, 'x') + std::string(30, 'y')},
        {TEXT2_ITEM_SIZE, "", 0, ""},
    };
    for (const Case &c : cases) {
        const auto records = itemRecords(c.stride, c.text, c.lineMode);
        // The '#' fill leaves no zero in the buffer, so the comparison below ends at a terminator
        // the call wrote itself. For the empty text that is the buffer's sole element.
        std::vector<char> buffer(c.text.size() + 1, '#');
        if (c.stride == TEXT_ITEM_SIZE) EXPECT_EQ(getTextItemText(records.data(), buffer.data()), 1);
        else EXPECT_EQ(getText2ItemText(records.data(), buffer.data()), 1);
        EXPECT_EQ(std::string(buffer.data()), c.expect) << c.text;
    }
}

// The 18 units make 36 bytes. CR fills bytes 30 and 31, the end of the first piece, and LF opens
// the second, so mode 4 has to drop a break that is split over two records.
TEST(ItemText, Utf16PiecesKeepUnitsThatStraddleRecords) {
    // 17 units: the 17th unit's bytes lie in the second record.
    std::u16string units = u"\u6F22\u5B57ABCDEFGHIJKLM\r\nZ";
    std::string bytes;
    // Low byte first: U+6F22 is stored as 22 6F. The record's length thus counts bytes, while the
    // output buffer below is sized in units.
    for (char16_t u : units) {
        bytes.push_back(static_cast<char>(u & 0xFF));
        bytes.push_back(static_cast<char>(u >> 8));
    }
    for (int mode : {0, 4}) {
        const auto records = itemRecords(TEXT2_ITEM_SIZE, bytes, mode, 1);
        std::vector<char16_t> out(units.size() + 1, u'#');
        EXPECT_EQ(getText2ItemTextW(records.data(), out.data()), 1);
        std::u16string expect = units;
        if (mode == 4) expect = u"\u6F22\u5B57ABCDEFGHIJKLMZ";
        EXPECT_EQ(std::u16string(out.data()), expect) << mode;
    }
}

// The mask runs from the first tab to the next one or to the end of the text. Without a tab the
// result is 0 and the whole text is copied. In the last case the tab is byte 40, so the mask has
// to come from the second piece.
TEST(ItemText, MaskIsTheSecondTabField) {
    struct Case {
        std::string text;
        int32_t result;
        std::string expect;
    } cases[] = {
        {"AMOUNT\t@@@@\t=A*B", 1, "@@@@"},
        {"AMOUNT\t@@@@", 1, "@@@@"},
        {"NO TAB HERE", 0, "NO TAB HERE"},
        {std::string(40, 'N') + "\t#,##0\tX", 1, "#,##0"},
    };
    for (const Case &c : cases) {
        for (int32_t stride : {DATA_ITEM_SIZE, DATA2_ITEM_SIZE}) {
            const auto records = itemRecords(stride, c.text, 0);
            std::vector<char> buffer(c.text.size() + 1);
            const int32_t got = stride == DATA_ITEM_SIZE ? getDataItemMask(0, records.data(), buffer.data())
                                                         : getData2ItemMask(0, records.data(), buffer.data());
            EXPECT_EQ(got, c.result) << c.text;
            EXPECT_EQ(std::string(buffer.data()), c.expect) << c.text;
            // The resize puts zeros behind the prefix, and the pointer passed is the first of
            // them. The prefix must survive; c_str() below cuts off the unused tail.
            std::string list = "LIST:";
            list.resize(list.size() + c.text.size() + 1);
            const int32_t appended = stride == DATA_ITEM_SIZE
                                         ? appendDataItemMask(0, records.data(), list.data() + 5)
                                         : appendData2ItemMask(0, records.data(), list.data() + 5);
            EXPECT_EQ(appended, c.result);
            EXPECT_EQ(std::string(list.c_str()), "LIST:" + c.expect);
        }
    }
}

// The 35 bytes split into 32 and 3, with the length in the first slot alone. The first argument
// acts like a line mode: 0 keeps the break, 2 drops it.
TEST(ItemText, ValueSlotsJoinTheirPieces) {
    DataValueSlot slots[3] = {};
    const std::string value = std::string(32, 'v') + "\r\nw";
    slots[0].length = static_cast<int16_t>(value.size());
    std::memcpy(slots[0].piece, value.data(), 32);
    std::memcpy(slots[1].piece, value.data() + 32, value.size() - 32);
    char buffer[64];
    EXPECT_EQ(getDataValueText(0, slots, buffer), 1);
    EXPECT_EQ(std::string(buffer), value);
    EXPECT_EQ(getDataValueText(2, slots, buffer), 1);
    EXPECT_EQ(std::string(buffer), std::string(32, 'v') + "w");
}

TEST(ItemText, ByteWidthsAndTruncation) {
    const char16_t *katakanaKanji = u"\uFF71\uFF72\uFF73\u6F22";
    EXPECT_EQ(byteWidthW(katakanaKanji), 5);
    EXPECT_EQ(byteWidthW(u"\u007F\u0001"), 3); // U+007F counts as full width
    struct Case {
        const char16_t *source;
        int32_t width;
        std::u16string expect;
    } cases[] = {
        {katakanaKanji, 4, u"\uFF71\uFF72\uFF73"},
        {katakanaKanji, 5, katakanaKanji},
        {katakanaKanji, 9, katakanaKanji},
        {u"\u6F22A", 1, u""},
        {u"\u6F22A", 2, u"\u6F22"},
        {u"AB", 0, u""},
    };
    // A character that does not fit whole is left out: at width 4 the katakana use 3 and the kanji
    // needs 2, so the text ends after the katakana. The result is 0 whether or not anything was
    // cut.
    for (const Case &c : cases) {
        char16_t out[16];
        std::fill(std::begin(out), std::end(out), u'#');
        EXPECT_EQ(truncateToByteWidth(out, c.source, c.width), 0);
        EXPECT_EQ(std::u16string(out), c.expect) << c.width;
    }
}

// An Arabic run is reversed, but digits inside it keep their order: a b 4 5 c becomes c 4 5 b a.
// Digits behind a space and Latin letters around the run stay in place.
TEST(ItemText, ArabicRunsAreTurnedForDisplay) {
    const char16_t a = u'\u0627', b = u'\u0628', c = u'\u062C';
    struct Case {
        std::u16string source;
        int32_t result;
        std::u16string expect;
    } cases[] = {
        {{a, b, c, u' ', u'1', u'2', u'3'}, 1, {c, b, a, u' ', u'1', u'2', u'3'}},
        {{a, b, u'4', u'5', c}, 1, {c, u'4', u'5', b, a}},
        {u"123", 0, u""},
        {{u'x', a, b, u'y'}, 1, {u'x', b, a, u'y'}},
        {{a, u'\uFF11', u'\uFF12', b}, 1, {b, u'\uFF11', u'\uFF12', a}},
    };
    for (const Case &k : cases) {
        std::u16string out(k.source.size() + 1, u'#');
        EXPECT_EQ(reorderArabicRuns(k.source.c_str(), out.data(), static_cast<int32_t>(k.source.size())),
                  k.result);
        if (k.result == 1) {
            EXPECT_EQ(std::u16string(out.c_str()), k.expect);
        } else {
            EXPECT_EQ(out, std::u16string(k.source.size() + 1, u'#')) << "destination untouched";
        }
    }
}

TEST(ItemText, LongArabicRunsAreTurnedWhole) {
    // Far beyond the 520 units a fixed run buffer would hold.
    std::u16string run;
    // The letters cycle through U+0620 to U+0639. As 1500 is 57 x 26 + 18, the reversed run starts
    // with U+0631, unlike the source.
    for (int i = 0; i < 1500; ++i) run.push_back(static_cast<char16_t>(0x0620 + i % 26));
    const std::u16string source = u"<" + run + u">";
    std::u16string out(source.size() + 1, u'#');
    ASSERT_EQ(reorderArabicRuns(source.c_str(), out.data(), static_cast<int32_t>(source.size())), 1);
    std::u16string expect = run;
    std::reverse(expect.begin(), expect.end());
    EXPECT_EQ(std::u16string(out.c_str()), u"<" + expect + u">");
}

} // namespace
