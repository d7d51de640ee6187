// Item text steps on a page image: a DATA item's mask and value, UTF-16
// values, the passes of a TEXT2 item and Unicode mode.
#include "text/render_support.h"

#include "forms/field_values.h"
#include "text/item_text.h"

namespace {

// Draws form items from hand-built records and compares the ink they leave, mostly against another
// way of drawing the same text. Each drawing gets its own page, so the ink of one cannot hide or
// widen another's. The records come first, then any effect bytes or mode are set, and after the
// draw the page is read back and the job's text context inspected for the flags left in it.
class ItemSteps : public RenderJob {
protected:
    int32_t page() {
        const int32_t h = openPage();
        EXPECT_EQ(kbSetFont(h, minchoFace().c_str(), 200, 0, 0, KB_FONT_NATURAL_WIDTH, 0), 0);
        return h;
    }
    // Item records in a row, the text in their pieces, the box 10-90 mm
    // across and 10-40 mm down.
    static std::vector<uint8_t> records(int32_t stride, const std::string &text, int16_t utf16 = 0) {
        // Always leaves at least one zeroed record after the text: 4 bytes take two records and 45
        // bytes take three, of which two hold text.
        std::vector<uint8_t> out((text.size() / 32 + 2) * static_cast<size_t>(stride), 0);
        TextAttributes2 r{};
        TextAttributes &a = r.base;
        a.inUse = 1;
        a.textMode = 1;
        a.fillPattern = 1;
        a.widthPercent = 100;
        a.size = 200;
        a.charPitch = 128;
        a.linePitch = 128;
        a.x = 1000 * 1000 / 1763;
        a.y = 1000 * 1000 / 1763;
        // The edges become 567 and 5104 twips, which makes the width 4537.
        a.width = 9000 * 1000 / 1763 - a.x;
        a.height = 4000 * 1000 / 1763 - a.y;
        // Counts the bytes of the whole text, not of the first piece.
        a.textLength = static_cast<int16_t>(text.size());
        r.utf16Text = utf16;
        // Takes just the first stride bytes of the largest record, so one set-up serves the
        // different item kinds; the stride must not exceed sizeof(TextAttributes2). It must come
        // before the pieces are copied, or it would blank the first one.
        std::memcpy(out.data(), &r, static_cast<size_t>(stride));
        // Continuation records hold nothing but their piece: 45 bytes are split into 32 and 13.
        for (size_t k = 0; k * 32 < text.size(); ++k)
            std::memcpy(out.data() + k * stride + offsetof(TextAttributes, textPiece), text.data() + k * 32,
                        std::min<size_t>(32, text.size() - k * 32));
        return out;
    }
    // Refers to the context inside the job, so what a drawer leaves there can be read afterwards.
    static TextContext &tc(int32_t h) { return lookupJobContext(h)->textContext; }
};

// Allows one dot of rounding per edge. The first box must hold ink, otherwise two blank pages
// would count as equal.
bool sameInk(const Ink &a, const Ink &b) {
    return !a.empty() && std::abs(a.left - b.left) <= 1 && std::abs(a.right - b.right) <= 1 &&
           std::abs(a.top - b.top) <= 1 && std::abs(a.bottom - b.bottom) <= 1;
}

TEST_F(ItemSteps, DataItemDrawsItsMaskUntilItHasAValue) {
    const int32_t plain = page();
    const auto text = records(TEXT_ITEM_SIZE, "@@@@");
    // The same four characters as a plain text item give the box that the mask must fill.
    ASSERT_EQ(drawTextItemText(plain, &tc(plain), text.data(), 0), 0);
    const Ink expect = readPage(plain).inkBox();
    ASSERT_FALSE(expect.empty());

    // Three parts split by tabs. The comparison shows that just the middle one is drawn; ink from
    // the name or the formula would widen the box.
    const auto data = records(DATA_ITEM_SIZE, "FIELD\t@@@@\t=A+B");
    const int32_t masked = page();
    ASSERT_EQ(drawDataItemText(masked, &tc(masked), data.data(), nullptr, nullptr, 0), 0);
    EXPECT_TRUE(sameInk(readPage(masked).inkBox(), expect));

    // A value in its slots, in either encoding, is drawn instead.
    DataValueSlot slots[2] = {};
    slots[0].length = 4;
    std::memcpy(slots[0].piece, "WWWW", 4);
    const int32_t valued = page();
    ASSERT_EQ(drawDataItemText(valued, &tc(valued), data.data(), slots, nullptr, 0), 0);
    const Ink narrow = readPage(valued).inkBox();
    EXPECT_GT(narrow.width(), expect.width()) << "W is wider than @";
    char16_t wide[] = u"WWWW";
    DataValueSlot wideSlot{};
    // Counts UTF-16 units here, and bytes in the multibyte slot above; for WWWW both are 4.
    wideSlot.length = 4;
    wideSlot.textW = wide;
    const int32_t unicode = page();
    ASSERT_EQ(drawDataItemText(unicode, &tc(unicode), data.data(), &wideSlot, nullptr, 0), 0);
    EXPECT_TRUE(sameInk(readPage(unicode).inkBox(), narrow));
}

TEST_F(ItemSteps, Text2PassesFollowTheEffects) {
    struct Case {
        uint8_t shadowOn, shadowKind, frameOn, frameKind;
        bool inked; // the main pass, or the shaded frame drawn in place of the text
    } cases[] = {
        {0, 0, 0, 0, true}, {1, 1, 0, 0, true}, {1, 8, 0, 0, false}, {0, 0, 1, 21, true}, {0, 0, 1, 25, true},
    };
    for (const Case &c : cases) {
        const int32_t h = page();
        // Not in Unicode mode: the multibyte box.
        lookupJobContext(h)->multibyteFontMode = 1;
        auto item = records(TEXT2_ITEM_SIZE, "ABC");
        // Effects are read from the first record of the row, so setting them there is enough.
        uint8_t *fx = item.data() + ITEM_EFFECTS_OFFSET;
        fx[3] = c.shadowOn;
        fx[24] = c.shadowKind;
        fx[4] = c.frameOn;
        fx[38] = c.frameKind;
        ASSERT_EQ(drawText2ItemText(h, &tc(h), item.data(), item.data(), 0), 0);
        EXPECT_EQ(!readPage(h).inkBox().empty(), c.inked) << int(c.shadowKind) << "/" << int(c.frameKind);
        // The pass markers must be back at 0 even when the page stays blank, since the context
        // outlives the item.
        EXPECT_EQ(tc(h).shadowPass, 0);
        EXPECT_EQ(tc(h).framePass, 0);
    }
}

TEST_F(ItemSteps, UnicodeModeDrawsTheSameText) {
    const std::string kanji = cp932Of(u"\u6F22\u5B57\u6F22\u5B57\u6F22\u5B57\u6F22\u5B57\u6F22\u5B57");
    // Ten characters of two bytes each, which fit in one 32-byte piece, so no character is split
    // between records.
    ASSERT_EQ(kanji.size(), 20u);
    Ink inks[2];
    for (int unicode : {0, 1}) {
        const int32_t h = page();
        // The flag is the reverse of the loop variable: 0 selects Unicode. Both runs set it, so
        // neither depends on the mode that page() leaves.
        lookupJobContext(h)->multibyteFontMode = unicode ? 0 : 1;
        auto item = records(TEXT2_ITEM_SIZE, kanji);
        ASSERT_EQ(drawText2ItemText(h, &tc(h), item.data(), item.data(), 0), 0);
        // Shows that the two runs really took different routes; without it the equal ink below
        // could come from the same one twice.
        EXPECT_EQ(tc(h).utf16Text, unicode);
        inks[unicode] = readPage(h).inkBox();
    }
    EXPECT_TRUE(sameInk(inks[0], inks[1]));
}

} // namespace
