// Setting data fields by name on started jobs: name rules, the stored value
// slots, masks through the field setters, UTF-16 and UTF-8 values, and the
// end of a page's values.
#include <cstring>
#include <string>
#include <vector>

#include "form_job_fixture.h"
#include "forms/field_values.h"
#include "mask_test_text.h"

using namespace form;

namespace {

// A field's text is its name, a tab and its mask. A second tab ends the mask, so
// "TEXT\t&&&\tformula" has the mask "&&&".
fb::Item data2(const std::string &text) { return fb::item(KIND_DATA2).withText(text); }

class FieldTest : public FormJobTest {
protected:
    // A started PDF job on a form of `version` whose data fields have these
    // texts (DATA below version 701, DATA2 from it on).
    int32_t start(const std::vector<std::string> &texts, int version = 801,
                  const std::vector<fb::Item> &extra = {}) {
        fb::Form f = plainForm(version);
        for (const std::string &t : texts)
            f.sections[0].items.push_back(version < 701 ? fb::data(0, 0, 1000, 300, t) : data2(t));
        // Extra items go in after the texts and are not adapted to the version, so a test can put
        // an item of the other kind on the form.
        for (const fb::Item &i : extra) f.sections[0].items.push_back(i);
        // The helpers below read the record and slot tables of this kind. Each start() overwrites
        // it, so finish reading a job's values before starting a job on a form of the other kind.
        kind = version < 701 ? KIND_DATA : KIND_DATA2;
        const int32_t h = open(DEVICE_PDF);
        // EXPECT rather than ASSERT, because a fatal googletest assertion cannot be used in a
        // function that returns a value.
        EXPECT_EQ(kbSetForm(h, write(f).c_str(), 1, nullptr, 100, 0, 0), 0);
        EXPECT_EQ(kbStartDoc(h, "doc", nullptr), 0);
        return h;
    }
    // Index of the record whose text begins the field `name`.
    int32_t record(int32_t h, const std::string &name) {
        int k = 0;
        return findDataField(job(h), name, k);
    }
    const DataValueSlot &slot(int32_t h, const std::string &name) {
        const int32_t i = record(h, name);
        EXPECT_GE(i, 0) << name;
        // If the name is not found, the expectation above has already failed the test. Slot 0 then
        // stands in, so that the table is not indexed with a negative number.
        return dataValueSlots(job(h).formLayouts[0], kind)[i < 0 ? 0 : i];
    }
    // The stored system-code-page value, or "<none>" / "<wide>".
    std::string value(int32_t h, const std::string &name) {
        const DataValueSlot &s = slot(h, name);
        // A slot has three states: a length of 0 or less means no value, a positive length with a
        // zero first byte means a UTF-16 value held through textW, and otherwise the bytes start
        // in piece.
        if (s.length <= 0) return "<none>";
        if (s.piece[0] == 0) return "<wide>";
        const int32_t i = record(h, name);
        // A long value runs on into the slots that follow, so the reader is told how many slots
        // remain from this one to the end of the table.
        return getDataValueText(0, &s, job(h).formLayouts[0].counts[kind] - i);
    }
    std::u16string wideValue(int32_t h, const std::string &name) {
        const DataValueSlot &s = slot(h, name);
        if (s.length <= 0 || s.piece[0] != 0 || s.textW == nullptr) return u"<none>";
        // For a UTF-16 value the slot's length counts code units, without the terminator.
        EXPECT_EQ(std::char_traits<char16_t>::length(s.textW), static_cast<size_t>(s.length));
        return s.textW;
    }
    int32_t setW(int32_t h, const std::u16string &name, const std::u16string &text) {
        return kbSetFieldTextW(h, reinterpret_cast<const uint16_t *>(name.c_str()),
                               reinterpret_cast<const uint16_t *>(text.c_str()));
    }
    int kind = KIND_DATA2;
};

TEST_F(FieldTest, NamesMatchExactlyAndNeedAStartedDocument) {
    const std::string name30(30, 'N');
    const std::string name31(31, 'L');
    fb::Form f = plainForm();
    f.sections[0].items.push_back(data2("NAME\t&&&&"));
    // The job is set up by hand here because start() would also start the document, and the call
    // below has to come before kbStartDoc.
    const int32_t h = open(DEVICE_PDF);
    ASSERT_EQ(kbSetForm(h, write(f).c_str(), 1, nullptr, 100, 0, 0), 0);
    EXPECT_EQ(kbSetFieldText(h, "NAME", "x"), KB_ERR_NO_DOCUMENT);

    // The last two texts are edge cases: one has nothing before its tab, the other a name of 34
    // characters. The name of 31 characters is on the form too, so its refusal below is not for
    // want of such a field.
    const int32_t g = start({"NAME\t&&&&", "NAMES\t&&&&", "A\t&&&&", name30 + "\t&&&&", name31 + "\t&&&&",
                             "\tNONAME&&&", "LONG" + std::string(30, 'x') + "\t&&&"});
    // The name's length is judged apart from the lookup: 1 to 30 characters are looked up and give
    // -70 if no field has exactly that name, while 0 or 31 give -2 even though the form has a
    // matching text.
    const struct {
        const char *name;
        int result;
    } cases[] = {
        {"NAME", 0},    {"NAMES", 0}, {"A", 0},           {name30.c_str(), 0},  {"NAM", -70}, {"name", -70},
        {"NAMEX", -70}, {"B", -70},   {"NONAME&&&", -70}, {name31.c_str(), -2}, {"", -2},
    };
    for (const auto &c : cases) EXPECT_EQ(kbSetFieldText(g, c.name, "v"), c.result) << c.name;
    EXPECT_EQ(kbSetFieldText(g, nullptr, "v"), KB_ERR_BAD_ARGUMENT);
    EXPECT_EQ(kbSetFieldText(0, "NAME", "v"), KB_ERR_BAD_HANDLE);
    EXPECT_EQ(kbSetFieldText(g + 1000, "NAME", "v"), KB_ERR_BAD_HANDLE);
    EXPECT_EQ(value(g, "NAME"), "v");
    EXPECT_EQ(value(g, "NAMES"), "v");
    EXPECT_EQ(value(g, name30), "v");
    EXPECT_EQ(kbSetFieldText(g, "NAME", nullptr), 0); // the empty text
    EXPECT_EQ(value(g, "NAME"), "<none>");

    EXPECT_EQ(setW(g, u"NAME", u"w"), 0);
    EXPECT_EQ(setW(g, std::u16string(30, u'N'), u"w"), 0);
    // No field has this name, yet the result is -2 and not -70: the length check comes before the
    // search.
    EXPECT_EQ(setW(g, std::u16string(31, u'N'), u"w"), -2);
    EXPECT_EQ(setW(g, u"", u"w"), -2);
    EXPECT_EQ(setW(g, u"name", u"w"), -70);
    EXPECT_EQ(kbSetFieldTextW(g, nullptr, nullptr), KB_ERR_BAD_ARGUMENT);
    // A null text is accepted as the empty text, as in the byte setter; only a null name is a bad
    // argument.
    EXPECT_EQ(kbSetFieldTextW(g, reinterpret_cast<const uint16_t *>(u"NAME"), nullptr), 0);
    EXPECT_EQ(kbSetFieldTextW(0, reinterpret_cast<const uint16_t *>(u"NAME"), nullptr), KB_ERR_BAD_HANDLE);
}

TEST_F(FieldTest, FieldsOfTheFormsVersionOnly) {
    // A version-501 form holds DATA items; its DATA2 records are not fields.
    const int32_t h = start({"OLD\t@@@"}, 501);
    EXPECT_EQ(kbSetFieldText(h, "OLD", "1"), 0);
    // This check has to stay ahead of the next start(), which switches the fixture's kind to
    // DATA2.
    EXPECT_EQ(value(h, "OLD"), "  1");
    // The DATA item is on the form under the name OLD, but from version 701 on only DATA2 records
    // are searched.
    const int32_t g = start({"NEW\t@@@"}, 801, {fb::data(0, 0, 100, 100, "OLD\t@@@")});
    EXPECT_EQ(kbSetFieldText(g, "OLD", "1"), KB_ERR_FIELD_NOT_FOUND);
    EXPECT_EQ(kbSetFieldText(g, "NEW", "1"), 0);

    // No form loaded: no field.
    const int32_t e = open(DEVICE_PDF);
    ASSERT_EQ(kbStartDoc(e, "doc", nullptr), 0);
    EXPECT_EQ(kbSetFieldText(e, "NEW", "1"), KB_ERR_FIELD_NOT_FOUND);
}

TEST_F(FieldTest, MasksThroughTheSetter) {
    const int32_t h =
        start({"AT\t@@@@@", "AMP\t&&&&&", "MIX\t@@&", "NUM\t##,##0", "ZERO\t###", "DATE\tYYYY/MM/DD",
               "ERA\tGGGE" + sjis("年"), "PLAIN\tABC", "EMPTY\t", "IGNORE\t!@@", "TEXT\t&&&\tformula"});
    // '@' pads on the left to the mask's width, so even an empty text stores five spaces, while
    // '&' stores the text unpadded and an empty one leaves no value. Mixing both is an error.
    // "##,##0" fills six places: -234 becomes "  -234". The era year of 2019 is 1, giving "令和1年".
    // A mask without placeholders, such as "ABC", is stored itself whatever the value, and one
    // starting with '!' accepts the value but stores nothing.
    const struct {
        const char *name;
        std::string value;
        int result;
        std::string stored;
    } cases[] = {
        {"AT", "AB", 0, "   AB"},
        {"AT", "", 0, "     "},
        {"AMP", "AB", 0, "AB"},
        {"AMP", "", 0, "<none>"},
        {"MIX", "A", -71, "<none>"},
        {"NUM", "-1234", 0, "-1,234"},
        {"NUM", "-234", 0, "  -234"},
        {"NUM", "1.5", -72, "  -234"}, // refused: the earlier value stays
        {"NUM", "1..5", -71, "  -234"},
        {"ZERO", "0", 0, "<none>"},
        {"DATE", "2024/5/1", 0, "2024/05/01"},
        {"ERA", "2019/5/1", 0, sjis("令和1年")},
        {"PLAIN", "x", 0, "ABC"},
        {"EMPTY", "x", 0, "<none>"},
        {"IGNORE", "x", 0, "<none>"},
        {"TEXT", "abc", 0, "abc"},
        {"TEXT", "abcd", -72, "abc"},
    };
    // The rows share one job and run in order, so after a refused value the stored column shows
    // what an earlier row left. Reordering the rows changes the expected results.
    for (const auto &c : cases) {
        EXPECT_EQ(kbSetFieldText(h, c.name, c.value.c_str()), c.result) << c.name << " " << c.value;
        EXPECT_EQ(value(h, c.name), c.stored) << c.name << " " << c.value;
    }
}

TEST_F(FieldTest, TruncationAndTheMaskOptionCharacter) {
    const int32_t h = start({"AT\t@@@", "NUM\t#,##0"});
    const std::string kana = sjis("あ");
    EXPECT_EQ(kbSetFieldText(h, "AT", "ABCD"), KB_ERR_VALUE_TOO_LONG);
    EXPECT_EQ(value(h, "AT"), "<none>");
    EXPECT_EQ(kbSetFieldText(h, "NUM", "1234567"), KB_ERR_VALUE_TOO_LONG);
    EXPECT_EQ(value(h, "NUM"), "<none>");

    // Both options are set directly on the started job and take effect from the next setter call.
    // With truncation on, the setter still reports the value as too long but stores what fits.
    job(h).truncateValues = 1;
    job(h).maskOptionChar = '*';
    EXPECT_EQ(kbSetFieldText(h, "AT", "ABCD"), KB_ERR_VALUE_TOO_LONG);
    EXPECT_EQ(value(h, "AT"), "ABC");
    // In code page 932 this is four bytes for three places. Cutting at three would split the
    // two-byte kana, so the whole character is dropped, and the remaining "AB" is not padded.
    EXPECT_EQ(kbSetFieldText(h, "AT", ("AB" + kana).c_str()), KB_ERR_VALUE_TOO_LONG);
    EXPECT_EQ(value(h, "AT"), "AB");
    EXPECT_EQ(kbSetFieldText(h, "NUM", "1234567"), KB_ERR_VALUE_TOO_LONG);
    // A number is not cut, since that would show a wrong amount; the option character fills the
    // five places of "#,##0" instead.
    EXPECT_EQ(value(h, "NUM"), "*****");
}

TEST_F(FieldTest, LongValuesSpanTheFieldsRecords) {
    // 40 '&' make a text of 44 bytes: two records, two slots of 32 bytes.
    const std::string mask(40, '&');
    const int32_t h = start({"LONG\t" + mask, "NEXT\t&&&"});
    ASSERT_EQ(record(h, "LONG") + 2, record(h, "NEXT"));
    // NEXT is filled first, so that a write running past LONG's two slots would show up in its
    // value.
    ASSERT_EQ(kbSetFieldText(h, "NEXT", "abc"), 0);
    const std::string v = "0123456789abcdefghijklmnopqrstuvwxyzABCD";
    EXPECT_EQ(kbSetFieldText(h, "LONG", v.c_str()), 0);
    EXPECT_EQ(value(h, "LONG"), v);
    const DataValueSlot *s = &slot(h, "LONG");
    // The first slot carries the length of the whole value, not just of its own 32 bytes.
    EXPECT_EQ(s[0].length, 40);
    // The first slot takes "0" to "9" and "a" to "v", 10 + 22 = 32 bytes, which leaves the eight
    // bytes "wxyzABCD" for the second, followed by zeros.
    EXPECT_EQ(std::string(s[1].piece, 10), std::string("wxyzABCD\0\0", 10));
    EXPECT_EQ(value(h, "NEXT"), "abc");
    // A shorter value replaces it.
    EXPECT_EQ(kbSetFieldText(h, "LONG", "short"), 0);
    EXPECT_EQ(value(h, "LONG"), "short");
}

TEST_F(FieldTest, DatePicturesLongerThanTheFieldAreRefused) {
    // The text "D\tGGGE YYYY/MM/DD" fits one record: the value has 32 bytes.
    const int32_t h = start({"D\tGGGE YYYY/MM/DD", "NEXT\t&&&"});
    ASSERT_EQ(kbSetFieldText(h, "NEXT", "abc"), 0);
    EXPECT_EQ(kbSetFieldText(h, "D", "2024/5/1"), 0);
    // The era year is 2024 - 2018 = 6. The result takes 16 bytes in code page 932, well within the
    // slot.
    EXPECT_EQ(value(h, "D"), sjis("令和") + "6 2024/05/01");
    // The digits pass through at full length: 4 bytes of era name, 9 of era year, a space and 29
    // of date make 43, more than the 32 available.
    EXPECT_EQ(kbSetFieldText(h, "D", "999999999/999999999/999999999"), KB_ERR_VALUE_TOO_LONG);
    EXPECT_EQ(value(h, "D"), sjis("令和") + "6 2024/05/01");
    EXPECT_EQ(value(h, "NEXT"), "abc");
    // UTF-16 values are kept whole.
    EXPECT_EQ(setW(h, u"D", u"999999999/999999999/999999999"), 0);
    EXPECT_EQ(wideValue(h, "D"), utf16("令和999997981 999999999/999999999/999999999"));
}

TEST_F(FieldTest, WideValues) {
    const int32_t h = start(
        {"AT\t@@@@@", "AMP\t&&&", "NUM\t##,##0", "DATE\tGGGE" + sjis("年") + "M" + sjis("月"), "IGNORE\t!@@"});
    // Widths count a Japanese character as two places and an ASCII one as one. "あB" takes three of
    // the five in "@@@@@" and gets two spaces, "あいう" needs six and is refused by "&&&", and "Aあ"
    // fits it exactly.
    const struct {
        const char16_t *name;
        std::string value; // UTF-8
        int result;
        std::string stored; // UTF-8, or <none>
    } cases[] = {
        {u"AT", "あB", 0, "  あB"},
        {u"AMP", "あいう", -72, "<none>"},
        {u"AMP", "Aあ", 0, "Aあ"},
        {u"NUM", "-1234", 0, "-1,234"},
        {u"NUM", "12", 0, "    12"},
        {u"NUM", "1234567", -72, "    12"},
        {u"DATE", "2024/5/1", 0, "令和6年5月"},
        {u"IGNORE", "x", 0, "<none>"}, // DATA2: 0, nothing stored
    };
    for (const auto &c : cases) {
        std::string name;
        // The names in the table are ASCII, so narrowing them unit by unit gives the form's own
        // bytes.
        for (const char16_t *p = c.name; *p; ++p) name.push_back(static_cast<char>(*p));
        EXPECT_EQ(setW(h, c.name, utf16(c.value)), c.result) << name << " " << c.value;
        EXPECT_EQ(wideValue(h, name), c.stored == "<none>" ? u"<none>" : utf16(c.stored)) << name;
    }
    job(h).truncateValues = 1;
    EXPECT_EQ(setW(h, u"AMP", utf16("あいう")), -72);
    // Two of the three places are used; "い" would need places three and four, so it is left out
    // whole.
    EXPECT_EQ(wideValue(h, "AMP"), utf16("あ"));
    // A system-code-page value replaces a UTF-16 one.
    EXPECT_EQ(kbSetFieldText(h, "AMP", "abc"), 0);
    EXPECT_EQ(value(h, "AMP"), "abc");
    EXPECT_EQ(slot(h, "AMP").textW, nullptr);

    // On a DATA field a '!' mask refuses UTF-16 values.
    const int32_t g = start({"IGNORE\t!@@"}, 501);
    // The same mask on a DATA2 field, in the table above, returns 0. The byte setter returns 0
    // here as well, and in none of these cases is anything stored.
    EXPECT_EQ(setW(g, u"IGNORE", u"x"), -1);
    EXPECT_EQ(kbSetFieldText(g, "IGNORE", "x"), 0);
    EXPECT_EQ(value(g, "IGNORE"), "<none>");
}

TEST_F(FieldTest, Utf8ModeStoresUtf16Values) {
    const int32_t h = start({sjis("氏名") + "\t@@@@@@", "AMP\t&&&"});
    // From here on the setter reads names and values as UTF-8, while the form's texts stay in code
    // page 932. That is why record lookups through wideValue() still need the sjis() name.
    job(h).stringMode = 2;
    EXPECT_EQ(kbSetFieldText(h, "氏名", "山田"), 0);
    EXPECT_EQ(wideValue(h, sjis("氏名")), utf16("  山田"));
    EXPECT_EQ(kbSetFieldText(h, "AMP", "あい"), KB_ERR_VALUE_TOO_LONG);
    EXPECT_EQ(kbSetFieldText(h, "氏", "x"), KB_ERR_FIELD_NOT_FOUND);
    EXPECT_EQ(kbSetFieldText(h, nullptr, "x"), KB_ERR_BAD_ARGUMENT);
    // Thirty units, ninety UTF-8 bytes.
    std::string thirty;
    for (int i = 0; i < 30; ++i) thirty += "あ";
    // The limit of 30 counts UTF-16 units, not bytes: this name passes the length check and is
    // merely not found, while one more character makes it a bad argument.
    EXPECT_EQ(kbSetFieldText(h, thirty.c_str(), "x"), KB_ERR_FIELD_NOT_FOUND);
    EXPECT_EQ(kbSetFieldText(h, (thirty + "あ").c_str(), "x"), KB_ERR_BAD_ARGUMENT);
}

TEST_F(FieldTest, SelectionButtonsHoldOneByte) {
    fb::Item button = data2("BTN\t@@@@");
    button.u8(35, 11);
    const int32_t h = start({}, 801, {button});
    EXPECT_EQ(kbSetFieldText(h, "BTN", "AB"), KB_ERR_VALUE_TOO_LONG);
    EXPECT_EQ(value(h, "BTN"), "<none>");
    // The mask "@@@@" is not applied by the byte setter on this item, otherwise the stored value
    // would be padded to "   1".
    EXPECT_EQ(kbSetFieldText(h, "BTN", "1"), 0);
    EXPECT_EQ(value(h, "BTN"), "1");
    // The UTF-16 setter uses the item's own mask.
    EXPECT_EQ(setW(h, u"BTN", u"AB"), 0);
    EXPECT_EQ(wideValue(h, "BTN"), u"  AB");
}

TEST_F(FieldTest, LineModesDropLineBreaksFromTheMask) {
    fb::Item lines = data2("LINES\t@@\r\n@@");
    // With this byte set, the line break is dropped and the mask becomes "@@@@", so "A" is padded
    // to four places. RAW has the same text without it, and its mask is refused.
    lines.u8(36, 2);
    const int32_t h = start({"RAW\t@@\r\n@@"}, 801, {lines});
    EXPECT_EQ(kbSetFieldText(h, "LINES", "A"), 0);
    EXPECT_EQ(value(h, "LINES"), "   A");
    EXPECT_EQ(kbSetFieldText(h, "RAW", "A"), KB_ERR_VALUE_MASK);
}

TEST_F(FieldTest, ValuesEndWithThePage) {
    const int32_t h = start({"A\t&&&", "B\t&&&"});
    ASSERT_EQ(kbSetFieldText(h, "A", "abc"), 0);
    ASSERT_EQ(setW(h, u"B", u"xyz"), 0);
    ASSERT_EQ(kbEndPage(h), 0);
    EXPECT_EQ(value(h, "A"), "<none>");
    EXPECT_EQ(slot(h, "B").length, 0);
    EXPECT_EQ(slot(h, "B").textW, nullptr);
    // The next setter opens the next page.
    EXPECT_EQ(kbSetFieldText(h, "A", "def"), 0);
    EXPECT_EQ(job(h).pageOpen, 1);
    EXPECT_EQ(value(h, "A"), "def");
    // UTF-16 values left at kbClose or kbAbortDoc are released (the leak
    // checker watches).
    ASSERT_EQ(setW(h, u"B", u"xyz"), 0);
    const int32_t g = start({"A\t&&&"});
    ASSERT_EQ(setW(g, u"A", u"xyz"), 0);
    EXPECT_EQ(kbAbortDoc(g), 0);
    EXPECT_EQ(slot(g, "A").textW, nullptr);
    ASSERT_EQ(kbStartDoc(g, "doc", nullptr), 0);
    // This value is still stored when the next call puts another form on the job, which makes a
    // change of form one more way for a UTF-16 value to end.
    ASSERT_EQ(setW(g, u"A", u"xyz"), 0);
    ASSERT_EQ(kbSetForm(g, write(plainForm(), "other.frm").c_str(), 1, nullptr, 100, 0, 0), 0);
}

} // namespace

namespace {

TEST_F(FieldTest, PageImageJobsStoreValues) {
    for (int32_t kindOfJob : {DEVICE_BMP, DEVICE_PNG}) {
        fb::Form f = plainForm();
        f.sections[0].items.push_back(data2("F\t@@@"));
        // start() opens PDF jobs only, so the steps are repeated here for the image devices, with
        // one setter call before kbStartDoc to show that the document is required there too.
        const int32_t h = open(kindOfJob);
        ASSERT_GT(h, 0);
        ASSERT_EQ(kbSetForm(h, write(f).c_str(), 1, nullptr, 100, 0, 0), 0);
        EXPECT_EQ(kbSetFieldText(h, "F", "1"), KB_ERR_NO_DOCUMENT) << kindOfJob;
        ASSERT_EQ(kbStartDoc(h, "doc", nullptr), 0);
        EXPECT_EQ(kbSetFieldText(h, "F", "1"), 0) << kindOfJob;
        EXPECT_EQ(value(h, "F"), "  1") << kindOfJob;
        EXPECT_EQ(kbSetFieldText(h, "G", "1"), KB_ERR_FIELD_NOT_FOUND) << kindOfJob;
    }
}

} // namespace

namespace {

TEST_F(FieldTest, TextLengthsBeyondTheRecordsStayInside) {
    // The last record claims a text of 2000 bytes: only its own record is
    // read, and values stay within its one slot.
    const int32_t h = start({"A\t&&&", "LAST\tYYYY/MM/DD YYYY/MM/DD"});
    const int32_t last = record(h, "LAST");
    // LAST must take exactly one record and be the final one, so that nothing valid follows it in
    // either table.
    ASSERT_EQ(last + 1, job(h).formLayouts[0].counts[KIND_DATA2]);
    // Records are 184 bytes apart in the loaded layout. The length is patched there, after
    // loading, so this offset must follow any change of the record size.
    uint8_t *r = job(h).formLayouts[0].items[KIND_DATA2] + static_cast<size_t>(last) * 184;
    writeI16(r, TEXT_LENGTH, 2000);
    EXPECT_EQ(kbSetFieldText(h, "LAST", "2024/5/1"), 0);
    EXPECT_EQ(value(h, "LAST"), "2024/05/01 2024/05/01");
    // Each date comes to 8 + 1 + 9 + 1 + 9 = 28 bytes, so the two with their space need 57, more
    // than the one slot of 32. The earlier value of 21 bytes stays.
    EXPECT_EQ(kbSetFieldText(h, "LAST", "20240501/123456789/123456789"), KB_ERR_VALUE_TOO_LONG);
    EXPECT_EQ(value(h, "LAST"), "2024/05/01 2024/05/01");
}

} // namespace
