// Reading a loaded form back on a section with every item kind: the name
// list in calculation order then kind, the field-list text, properties by
// name, the buffer rule, UTF-8 sizes, boxes in 0.01 mm, the label sheet and
// the job strings (kind 6 from the printer profile of a private print
// server).
#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "form_job_fixture.h"
#include "support/print_server.h"
#include "support/sample_form.h"

using namespace form;

namespace {

// Names in code page 932, as the form file stores them: two bytes per kanji here, so this name is
// 4 bytes and the next one 8. The sizes expected below count these bytes, except in UTF-8 mode.
const std::string KINGAKU = fb::toCodePage932("金額");
const std::string GOUKEI = fb::toCodePage932("合計金額");
const std::string HINMEI = fb::toCodePage932("品名");
// One byte over the 30 that a listed field name keeps. As a column name it shows what the getter
// does with a name that is too long for it.
const std::string LONG_COLUMN(31, 'C');

// A GridSpec of `masks.size()` columns with their names and the further value.
std::string gridSpec(const std::string &name, int columns, int rows, const std::vector<std::string> &masks,
                     const std::vector<std::string> &names, const std::string &further) {
    // Tab-separated in a fixed order: name, columns, rows, five values per mask, six values shared
    // by the grid with `further` fourth, ten values per column name, then one value per mask. The
    // column count is written as passed, so a case can claim 2000000000 columns while giving a
    // single mask.
    std::string s = name + "\t" + std::to_string(columns) + "\t" + std::to_string(rows);
    for (const std::string &m : masks) s += "\t" + m + "\t1000\t0\t0\t0";
    s += "\t1\t1\t1\t" + further + "\t0\t0";
    for (const std::string &n : names) s += "\t" + n + "\t0\t100\t100\t0\t0\t0\t128\t128\t0";
    for (size_t i = 0; i < masks.size(); ++i) s += "\t0";
    return s;
}

fb::Item data(const std::string &text, int32_t order, int32_t x = 0, int32_t y = 0, int32_t w = 1000,
              int32_t h = 300) {
    // The text is name, mask, formula and extra text parted by tabs, and trailing parts may be
    // left out. "Z\t###" has no formula, and reading it gives an empty string with result 0.
    return fb::data(x, y, w, h, text).i16(DATA_ORDER, order);
}
fb::Item data2(const std::string &text, int32_t order) {
    // The four numbers at 44 to 56 are left, top, width and height, the same for each item made
    // here. The box test relies on them for E2.
    return fb::item(KIND_DATA2)
        .withText(text)
        .i16(DATA_ORDER, order)
        .i32(44, 100)
        .i32(48, 200)
        .i32(52, 300)
        .i32(56, 400);
}
fb::Item grid(const std::string &spec, int32_t order, int32_t x, int32_t y, int32_t w, int32_t h) {
    // The order sits at offset 28 in a grid record but at 32 in the records `big` makes, so the
    // two helpers can't share their offsets. The box is at 12 to 24 in both.
    return fb::item(KIND_GRID).withText(spec).i16(28, order).i32(12, x).i32(16, y).i32(20, w).i32(24, h);
}
fb::Item big(int subKind, bool fixed, const std::string &text, int32_t order, int32_t x = 500,
             int32_t y = 600) {
    // The sub-kind decides how the field is listed: 11 as BARCODE, 12 as IMAGE, 13 as GRAPH. A
    // `fixed` item appears in neither list and has no box to report, yet its properties can still
    // be read by name.
    return fb::big(subKind, fixed, text).i16(32, order).i32(12, x).i32(16, y).i32(20, 700).i32(24, 800);
}

// What the extra-text property must return for a graph. The value lies under a different parameter
// number in each graph of the form: 35 in CH, 45 in SC and 21 in FIX.
const std::string CHART_VALUES = "10,20,30";
const std::string SCATTER_VALUES = "1,2";

// A section with an item of every kind and fields of every kind.
fb::Form everyKindForm() {
    // Most tests below share this form, and their expected values depend on the order of the
    // items, their order numbers and their boxes. D1 exists twice on purpose, as a DATA and as a
    // DATA2 field with different masks, to show which one a getter picks. After adding a field,
    // update NAME_LIST, the length sum and the field-list text.
    fb::Form f;
    f.version = 801;
    f.string1 = "FORM-ONE";
    f.string2 = fb::toCodePage932("帳票二");
    f.string3 = "";
    fb::Section s;
    s.name = "MAIN";
    s.sectionText = fb::toCodePage932("請求書の明細");
    // The seven label values differ from one another, so a getter that swapped two of them would
    // be caught.
    s.labelSheet = 1;
    s.labelColumns = 2;
    s.labelRows = 5;
    s.labelWidth = 5000;
    s.labelHeight = 2000;
    s.labelGapX = 100;
    s.labelGapY = 200;
    const std::string chart = fb::bigParameters("CH", {{1, "2"},
                                                       {13, "2"},
                                                       {14, "s1"},
                                                       {21, "s2"},
                                                       {28, "3"},
                                                       {29, "i1"},
                                                       {31, "i2"},
                                                       {33, "i3"},
                                                       {35, CHART_VALUES}});
    const std::string scatter = fb::bigParameters("SC", {{1, "6"}, {13, "V7"}, {45, SCATTER_VALUES}});
    s.items = {
        fb::group({{KIND_LINE, 0}, {KIND_BOX, 0}}),
        fb::line(0, 0, 1000, 0),
        fb::box(100, 100, 500, 500),
        fb::item(KIND_CIRCLE),
        fb::item(KIND_ARC),
        fb::item(KIND_POLYGON).withPoints({{0, 0}, {100, 0}, {100, 100}}),
        fb::text(0, 0, 1000, 300, "fixed text"),
        data("D1\t@@@@\tD1f\tthird", 3, 1440, 720, 2880, 360),
        data(KINGAKU + "\t@@@@@@@@\t\t" + GOUKEI, 5),
        data("Z\t###", 3001),
        grid(gridSpec("G", 3, 10, {"@@@", "###", "&&"}, {HINMEI, "QTY", LONG_COLUMN}, "FURTHER"), 0, 2000, 3000,
             5000, 1500),
        grid(gridSpec("G0", 0, 5, {}, {}, ""), 0, 0, 0, 100, 100),
        big(11, false, fb::bigParameters("JC", {{1, "7"}, {14, "12345"}}), 1),
        big(12, false, fb::bigParameters("IMG", {{1, "0"}, {3, "picture.png"}}), 0),
        big(13, false, chart, 5),
        big(13, true, fb::bigParameters("FIX", {{1, "6"}, {21, "fixed values"}}), 0),
        big(13, false, scatter, 0),
        big(11, false, fb::bigParameters("EAN", {{1, "1"}, {14, "4901234567894"}}), 3),
        fb::item(KIND_LINE2),
        fb::item(KIND_BOX2),
        fb::item(KIND_CIRCLE2),
        fb::item(KIND_ARC2),
        fb::item(KIND_POLYGON2).withPoints({{0, 0}, {10, 10}}),
        fb::item(KIND_TEXT2).withText("fixed text 2"),
        data2("D1\t&&&\tD2f\td2third", 1),
        data2("E2\t&&&", 3),
    };
    f.sections = {s};
    return f;
}

// Each entry is a kind digit, the name and a tab; grids and graphs put two numbers in brackets
// before the name. The digits are 1 for data, 2 grid, 3 barcode, 4 image and 5 graph. D1 appears
// twice: the DATA2 field under order 1 and the DATA field under order 3.
const std::string NAME_LIST = "1Z\t2(3,10)G\t4IMG\t5(1,1)SC\t" // order 0 (3001 counts as 0)
                              "1D1\t3JC\t"                     // order 1
                              "1D1\t1E2\t3EAN\t"               // order 3
                              "1" +
                              KINGAKU + "\t5(3,2)CH\t"; // order 5

class FieldGetters : public FormJobTest {
protected:
    int32_t loaded(const fb::Form &form, bool utf8 = false) {
        // Any job will do for reading a form back, so no document is started here. The string mode
        // is set before the form is loaded.
        const int32_t h = open(DEVICE_PDF);
        if (utf8) {
            EXPECT_EQ(kbSetLong(h, KB_LONG_STRING_MODE, KB_STRINGS_UTF8), 0);
        }
        EXPECT_EQ(kbSetForm(h, write(form).c_str(), 1, nullptr, 100, 0, 0), 0);
        return h;
    }
    // A buffer of `size` bytes, and some bytes behind it, all 0x55.
    static std::vector<char> sentinel(size_t size) { return std::vector<char>(size + 16, 0x55); }
    // With `from` 0 this proves that a refused call wrote nothing at all. With the expected length
    // plus one it proves that nothing follows the terminator. An overrun shows in the 16 spare
    // bytes behind the buffer.
    static bool untouchedFrom(const std::vector<char> &b, size_t from) {
        for (size_t i = from; i < b.size(); ++i)
            if (b[i] != 0x55) return false;
        return true;
    }
};

TEST_F(FieldGetters, NameListRunsInCalculationOrderThenKindAndFitsItsLength) {
    const int32_t h = loaded(everyKindForm());
    int32_t count = -1;
    // S = (1+2) + (2+2) + (2+2) + (2+2) + (4+2) + (1+11) + (3+11) + (2+11) + (2+11) + (3+11) + (2+11) = 100.
    EXPECT_EQ(kbGetFieldLength(h, &count), 201);
    EXPECT_EQ(count, 11) << "the grid without columns is not listed";
    std::vector<char> b = sentinel(201);
    ASSERT_EQ(kbGetFieldName(h, b.data()), 0);
    EXPECT_EQ(std::string(b.data()), NAME_LIST);
    EXPECT_TRUE(untouchedFrom(b, NAME_LIST.size() + 1)) << "nothing written after the list";
    // The out-of-range order of Z is 0 in the loaded form now.
    const FormLayout &layout = job(h).formLayouts[0];
    // Record 2 is Z, the third DATA item of the form. Its stored 3001 has been replaced in the
    // layout, which is why Z heads the name list rather than ending it.
    EXPECT_EQ(readI16(layoutRecord(layout, KIND_DATA, 2), DATA_ORDER), 0);

    EXPECT_EQ(kbGetFieldLength(h, nullptr), KB_GETTER_NO_BUFFER);
    EXPECT_EQ(kbGetFieldName(h, nullptr), KB_GETTER_NO_BUFFER);
    EXPECT_EQ(kbGetFieldLength(0x7FFF0000, &count), KB_GETTER_BAD_HANDLE);
    EXPECT_EQ(kbGetFieldName(0x7FFF0000, b.data()), KB_GETTER_BAD_HANDLE);
}

TEST_F(FieldGetters, NameListSizesOfSmallSections) {
    // `size` is the length the getter reports, `count` the number of listed fields, and `list` the
    // exact text.
    struct Case {
        std::vector<fb::Item> items;
        int32_t size, count;
        std::string list;
    };
    // The formula gives 2 * (3 + 12) + 1 = 31 for A and B, and 2 * (3 * 4) + 1 = 25 for the three
    // orders. The cut name counts 30 bytes, so 2 * 32 + 1 = 65. For W it gives 25, but the text
    // has 26 bytes, so the length is raised to 27 to hold the terminator.
    const std::vector<Case> cases = {
        {{}, 0, 0, ""},
        // A DATA field A and a grid B of 3 columns and 10 rows, both of order 0.
        {{data("A\t@@", 0), grid(gridSpec("B", 3, 10, {"@", "@", "@"}, {"a", "b", "c"}, ""), 0, 0, 0, 10, 10)},
         31,
         2,
         "1A\t2(3,10)B\t"},
        // Orders 5, 1 and 3.
        {{data("F5\t@", 5), data("F1\t@", 1), data("F3\t@", 3)}, 25, 3, "1F1\t1F3\t1F5\t"},
        // A name of 31 bytes is listed cut to 30; a grid of columns and
        // and rows needs more than the formula gives.
        {{data(std::string(31, 'N') + "\t@", 0)}, 65, 1, "1" + std::string(30, 'N') + "\t"},
        {{grid(gridSpec("W", 2000000000, 2000000000, {"@"}, {"w"}, ""), 0, 0, 0, 10, 10)},
         27,
         1,
         "2(2000000000,2000000000)W\t"},
    };
    for (const Case &c : cases) {
        fb::Form f = plainForm();
        for (const fb::Item &i : c.items) f.sections[0].items.push_back(i);
        const int32_t h = loaded(f);
        int32_t count = -1;
        EXPECT_EQ(kbGetFieldLength(h, &count), c.size) << c.list;
        EXPECT_EQ(count, c.count) << c.list;
        // A section without fields reports length 0, yet reading its list still writes the
        // terminating zero. The buffer therefore needs at least one byte.
        std::vector<char> b = sentinel(static_cast<size_t>(std::max(c.size, 1)));
        ASSERT_EQ(kbGetFieldName(h, b.data()), 0);
        EXPECT_EQ(std::string(b.data()), c.list);
        EXPECT_TRUE(untouchedFrom(b, static_cast<size_t>(std::max(c.size, 1)))) << c.list;
    }
}

TEST_F(FieldGetters, FieldListTextHasALinePerFieldByKind) {
    const int32_t h = loaded(everyKindForm());
    // This list goes by kind and then by place in the form, not by calculation order, so Z comes
    // third. G0 is listed here although the name list leaves it out, and DATA and DATA2 are both
    // called TEXT. JC has a type without a name in the list, so its line ends after the tab.
    const std::string want = "TEXT\tD1\t@@@@\r\n"
                             "TEXT\t" +
                             KINGAKU +
                             "\t@@@@@@@@\r\n"
                             "TEXT\tZ\t###\r\n"
                             "TEXT\tD1\t&&&\r\n"
                             "TEXT\tE2\t&&&\r\n"
                             "GRID\tG\tCOLUMN=3\tROW=10\t@@@\t###\t&&\r\n"
                             "GRID\tG0\tCOLUMN=0\tROW=5\r\n"
                             "BARCODE\tJC\t\r\n"
                             "BARCODE\tEAN\tJAN13\r\n"
                             "IMAGE\tIMG\t\r\n"
                             "GRAPH\tCH\t" +
                             fb::toCodePage932("縦棒") +
                             "\r\n"
                             "GRAPH\tSC\t" +
                             fb::toCodePage932("散布図") + "\r\n";
    // Size 0 without a buffer asks for the room needed, and the answer includes the terminator.
    EXPECT_EQ(kbGetFormString(h, KB_FORM_STRING_FIELD_LIST, 0, nullptr), static_cast<int32_t>(want.size() + 1));
    std::vector<char> b(want.size() + 1);
    ASSERT_EQ(kbGetFormString(h, KB_FORM_STRING_FIELD_LIST, static_cast<int32_t>(b.size()), b.data()), 0);
    EXPECT_EQ(std::string(b.data()), want);

    std::vector<char> t(100);
    ASSERT_EQ(kbGetFormString(h, KB_FORM_STRING_SECTION_TEXT, 100, t.data()), 0);
    EXPECT_EQ(std::string(t.data()), fb::toCodePage932("請求書の明細"));
    EXPECT_EQ(kbGetFormString(h, 7, 100, t.data()), KB_GETTER_BAD_ARGUMENT);
    EXPECT_EQ(kbGetFormString(h, KB_FORM_STRING_SECTION_TEXT, 100, nullptr), KB_GETTER_NO_BUFFER);
}

TEST_F(FieldGetters, PropertiesByNameFromEveryKindOfField) {
    const int32_t h = loaded(everyKindForm());
    // `property` is 1 for the mask, 2 for the formula and 3 for the extra text; 0 and 4 lie just
    // outside the range. `result` is 0 when the text was copied.
    struct Case {
        std::string name;
        int property;
        int32_t result;
        std::string text;
    };
    // A property that a kind of field lacks is empty text with result 0, as the mask of G or JC,
    // whereas an unknown name is an error. For a grid, property 2 gives the row count as text. An
    // empty name and one of 31 bytes are refused as arguments, not looked up.
    const Case cases[] = {
        {"D1", 1, 0, "&&&"}, // the DATA2 field of the name wins
        {"D1", 2, 0, "D2f"},
        {"D1", 3, 0, "d2third"},
        {KINGAKU, 3, 0, GOUKEI},
        {"Z", 2, 0, ""},
        {"G", 1, 0, ""},
        {"G", 2, 0, "10"},
        {"G", 3, 0, "FURTHER"},
        {"JC", 3, 0, "12345"},
        {"JC", 1, 0, ""},
        {"IMG", 3, 0, "picture.png"},
        {"CH", 3, 0, CHART_VALUES},
        {"SC", 3, 0, SCATTER_VALUES},
        {"FIX", 3, 0, "fixed values"}, // fixed items are found by name
        {"nothing", 1, -70, ""},
        {"", 1, -2, ""},
        {std::string(31, 'D'), 1, -2, ""},
        {"D1", 0, -2, ""},
        {"D1", 4, -2, ""},
    };
    for (const Case &c : cases) {
        std::vector<char> b = sentinel(64);
        EXPECT_EQ(kbGetFieldString(h, c.name.c_str(), c.property, 64, b.data()), c.result)
            << c.name << " " << c.property;
        if (c.result == 0) {
            EXPECT_EQ(std::string(b.data()), c.text) << c.name << " " << c.property;
        } else {
            EXPECT_TRUE(untouchedFrom(b, 0)) << c.name;
        }
    }
    // The missing buffer is reported even though the name is null too, and on the next line the
    // bad handle is reported ahead of the missing buffer. Callers see the first failing check, so
    // the order of the checks is part of the contract.
    EXPECT_EQ(kbGetFieldString(h, nullptr, KB_FIELD_STRING_MASK, 64, nullptr), KB_GETTER_NO_BUFFER);
    EXPECT_EQ(kbGetFieldString(0x7FFF0000, "D1", KB_FIELD_STRING_MASK, 0, nullptr), KB_GETTER_BAD_HANDLE);

    // Grid numbers and column names.
    EXPECT_EQ(kbGetFieldLong(h, "G", KB_FIELD_LONG_COLUMNS), 3);
    EXPECT_EQ(kbGetFieldLong(h, "G", KB_FIELD_LONG_ROWS), 10);
    EXPECT_EQ(kbGetFieldLong(h, "G0", KB_FIELD_LONG_COLUMNS), 0);
    EXPECT_EQ(kbGetFieldLong(h, "D1", KB_FIELD_LONG_COLUMNS), KB_GETTER_FIELD_NOT_FOUND) << "only grids";
    EXPECT_EQ(kbGetFieldLong(h, "G", 2), KB_GETTER_BAD_ARGUMENT);
    EXPECT_EQ(kbGetFieldLong(h, "", KB_FIELD_LONG_ROWS), KB_GETTER_BAD_ARGUMENT);
    struct Column {
        std::string name;
        int32_t column;
        int32_t result;
        std::string text;
    };
    // Columns count from 1. Column 0, column 4 of a three-column grid and a field that is no grid
    // give empty text and result 0. The 31-byte name gives its own length, 31, without the
    // terminator that the sized getters add.
    const Column columns[] = {
        {"G", 1, 0, HINMEI}, {"G", 2, 0, "QTY"}, {"G", 3, 31, ""},   {"G", 0, 0, ""},
        {"G", 4, 0, ""},     {"D1", 1, 0, ""},   {"no", 1, -70, ""},
    };
    for (const Column &c : columns) {
        std::vector<char> b = sentinel(KB_GRID_COL_NAME_SIZE);
        EXPECT_EQ(kbGetGridColName(h, c.name.c_str(), c.column, b.data()), c.result) << c.name << c.column;
        if (c.result == 0) {
            EXPECT_EQ(std::string(b.data()), c.text) << c.name << c.column;
        } else {
            EXPECT_TRUE(untouchedFrom(b, 0)) << "a longer name is not copied";
        }
        EXPECT_TRUE(untouchedFrom(b, KB_GRID_COL_NAME_SIZE));
    }
    EXPECT_EQ(kbGetGridColName(h, "G", 1, nullptr), KB_GETTER_NO_BUFFER);
}

TEST_F(FieldGetters, TextGettersFollowTheBufferRule) {
    const int32_t h = loaded(everyKindForm());
    const std::string point = "2540,1270,7620,1905";
    // Each getter with the text it gives: no buffer; a size equal to the
    // length; exactly enough.
    struct Getter {
        // `call` binds the arguments that differ between getters, leaving size and buffer, so the
        // same steps can run on each of them.
        const char *what;
        std::function<int32_t(int32_t, char *)> call;
        std::string text;
        int32_t noBuffer; // result without a buffer and size 0
    };
    // The getters part ways when called with size 0 and no buffer. The first two answer with the
    // room needed, 3 + 1 = 4 and 12 + 1 = 13, while the last two treat the missing buffer as an
    // error.
    const std::vector<Getter> getters = {
        {"field string",
         [&](int32_t size, char *b) { return kbGetFieldString(h, "D1", KB_FIELD_STRING_FORMULA, size, b); },
         "D2f", 4},
        {"form string",
         [&](int32_t size, char *b) { return kbGetFormString(h, KB_FORM_STRING_SECTION_TEXT, size, b); },
         fb::toCodePage932("請求書の明細"), 13},
        {"field point", [&](int32_t size, char *b) { return kbGetFieldPointEx(h, "D1", size, b); }, point, -4},
        {"string", [&](int32_t size, char *b) { return kbGetStringEx(h, KB_STRING_FORM1, size, b); },
         "FORM-ONE", -4},
    };
    for (const Getter &g : getters) {
        SCOPED_TRACE(g.what);
        const auto length = static_cast<int32_t>(g.text.size());
        EXPECT_EQ(g.call(0, nullptr), g.noBuffer);
        EXPECT_EQ(g.call(10, nullptr), -4);
        std::vector<char> b = sentinel(static_cast<size_t>(length) + 1);
        // A size equal to the text length has no room for the terminator, so the call returns the
        // needed size and copies nothing: for "FORM-ONE", size 8 gives 9. A negative size is
        // answered the same way.
        EXPECT_EQ(g.call(length, b.data()), length + 1);
        EXPECT_TRUE(untouchedFrom(b, 0)) << "nothing copied";
        EXPECT_EQ(g.call(-1, b.data()), length + 1);
        EXPECT_EQ(g.call(length + 1, b.data()), 0);
        EXPECT_EQ(std::string(b.data()), g.text);
        EXPECT_TRUE(untouchedFrom(b, static_cast<size_t>(length) + 1));
    }
    // An empty property asks for 1 byte.
    EXPECT_EQ(kbGetFieldString(h, "G", KB_FIELD_STRING_MASK, 0, nullptr), 1);
}

TEST_F(FieldGetters, Utf8ModeFindsNamesThroughTheCodePageAndCountsUtf8Bytes) {
    const int32_t h = loaded(everyKindForm(), true);
    // 合計金額: four kanji, 12 UTF-8 bytes.
    EXPECT_EQ(kbGetFieldString(h, "金額", KB_FIELD_STRING_EXTRA, 0, nullptr), 13);
    std::vector<char> b = sentinel(13);
    EXPECT_EQ(kbGetFieldString(h, "金額", KB_FIELD_STRING_EXTRA, 12, b.data()), 13);
    EXPECT_EQ(kbGetFieldString(h, "金額", KB_FIELD_STRING_EXTRA, 13, b.data()), 0);
    EXPECT_EQ(std::string(b.data()), "合計金額");
    // The bytes fail as text before any lookup, so the result is a bad argument and not a field
    // that was not found.
    EXPECT_EQ(kbGetFieldString(h, KINGAKU.c_str(), KB_FIELD_STRING_EXTRA, 13, b.data()), KB_GETTER_BAD_ARGUMENT)
        << "a code-page name is no UTF-8 text";

    std::vector<char> t(64);
    EXPECT_EQ(kbGetFormString(h, KB_FORM_STRING_SECTION_TEXT, 0, nullptr),
              static_cast<int32_t>(std::strlen("請求書の明細") + 1));
    EXPECT_EQ(kbGetStringEx(h, KB_STRING_FORM2, 64, t.data()), 0);
    EXPECT_EQ(std::string(t.data()), "帳票二");
    // kbGetString returns the length without the terminator, three kanji of three bytes each.
    // kbGetStringEx returns 0 once it has copied the same text.
    EXPECT_EQ(kbGetString(h, KB_STRING_FORM2, t.data()), 9);

    // The name list stays in the code page; column names are read as given.
    int32_t count = 0;
    std::vector<char> list(static_cast<size_t>(kbGetFieldLength(h, &count)));
    ASSERT_EQ(kbGetFieldName(h, list.data()), 0);
    EXPECT_EQ(std::string(list.data()), NAME_LIST);
    // The column name comes back in the code page even in UTF-8 mode, so a caller has to convert
    // it.
    EXPECT_EQ(kbGetGridColName(h, "G", 1, t.data()), 0);
    EXPECT_EQ(std::string(t.data()), HINMEI);

    // Boxes are found by UTF-8 names too.
    EXPECT_EQ(kbGetFieldPoint(h, "金額", t.data()), 0);
    EXPECT_EQ(std::string(t.data()), "0,0,1764,529");
}

TEST_F(FieldGetters, BoxesComeInHundredthsOfAMillimetre) {
    fb::Form f = everyKindForm();
    // A box at the ends of the coordinate range needs the whole room.
    f.sections[0].items.push_back(data("EDGE\t@", 0, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN));
    const int32_t h = loaded(f);
    struct Case {
        const char *name;
        int32_t result;
        const char *text;
    };
    // The text is left, top, right, bottom. The values fit twips times 1.764 cut toward zero: 200
    // gives 352.8, so 352, where rounding would give 353. The far edge is scaled from the sum: for
    // E2, 200 + 400 = 600 gives 1058, while scaling top and height apart would give 352 + 705 =
    // 1057.
    const Case cases[] = {
        {"D1", 0, "2540,1270,7620,1905"}, // the DATA field comes before the DATA2 one
        {"E2", 0, "176,352,705,1058"},
        {"G", 0, "3528,5292,12348,7938"},
        {"JC", 0, "882,1058,2116,2469"},
        {"FIX", -70, ""}, // fixed items have no box to report
        {"none", -70, ""},
        {"EDGE", 0, "-3788161155,-3788161155,-7576322310,-7576322310"},
    };
    for (const Case &c : cases) {
        std::vector<char> b = sentinel(KB_FIELD_POINT_SIZE);
        EXPECT_EQ(kbGetFieldPoint(h, c.name, b.data()), c.result) << c.name;
        if (c.result == 0) {
            EXPECT_EQ(std::string(b.data()), c.text) << c.name;
        }
        EXPECT_TRUE(untouchedFrom(b, c.result == 0 ? std::strlen(c.text) + 1 : 0)) << c.name;
    }
    // Index 6 is EDGE, so keep it in that place when adding cases. Its text is four numbers of 11
    // characters and three commas, 47 bytes, and the terminator fills the room exactly.
    EXPECT_EQ(std::strlen(cases[6].text) + 1, static_cast<size_t>(KB_FIELD_POINT_SIZE));
    std::vector<char> b(KB_FIELD_POINT_SIZE);
    EXPECT_EQ(kbGetFieldPoint(h, "D1", nullptr), KB_GETTER_NO_BUFFER);
    EXPECT_EQ(kbGetFieldPointEx(h, "none", 48, b.data()), KB_GETTER_FIELD_NOT_FOUND);
    EXPECT_EQ(kbGetFieldPoint(0x7FFF0000, "D1", b.data()), KB_GETTER_BAD_HANDLE);
}

TEST_F(FieldGetters, LabelSheetNumbersComeAsStored) {
    // Starting from -1, which the form does not hold, shows that each of the seven numbers is
    // really written.
    int32_t v[7] = {-1, -1, -1, -1, -1, -1, -1};
    const int32_t h = loaded(everyKindForm());
    ASSERT_EQ(kbGetLabelInfo(h, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6]), 0);
    const int32_t want[7] = {1, 2, 5, 5000, 2000, 100, 200};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(v[i], want[i]) << i;
    // One null pointer among the seven is enough for the call to fail.
    EXPECT_EQ(kbGetLabelInfo(h, &v[0], &v[1], &v[2], nullptr, &v[4], &v[5], &v[6]), KB_GETTER_NO_BUFFER);
    EXPECT_EQ(kbGetLabelInfo(0x7FFF0000, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6]),
              KB_GETTER_BAD_HANDLE);

    // A section that is no label sheet: 0 and the numbers as stored.
    fb::Form f = plainForm();
    // The column count is set without the label-sheet flag. The array still holds 1 and 2 from the
    // call above, so 0 and 3 can only come from this form.
    f.sections[0].labelColumns = 3;
    ASSERT_EQ(kbGetLabelInfo(loaded(f), &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6]), 0);
    EXPECT_EQ(v[0], 0);
    EXPECT_EQ(v[1], 3);
}

TEST_F(FieldGetters, JobStringsByKind) {
    int32_t h = loaded(everyKindForm());
    std::vector<char> b = sentinel(KB_STRING_SIZE);
    // Success gives the text length, so an empty string gives 0 and can't be told from a zero
    // status by the result alone.
    EXPECT_EQ(kbGetString(h, KB_STRING_FORM1, b.data()), 8);
    EXPECT_EQ(std::string(b.data()), "FORM-ONE");
    EXPECT_EQ(kbGetString(h, KB_STRING_FORM3, b.data()), 0);
    EXPECT_EQ(kbGetString(h, KB_STRING_PRINTER, b.data()), 0) << "a PDF job has no printer of its own";
    // The face name is put straight into the job, so the getter can be tested without a font that
    // a PDF job turns down.
    std::strcpy(job(h).pdfFontWarningFace, "Refused Face");
    EXPECT_EQ(kbGetString(h, KB_STRING_PDF_FONT_WARNING, b.data()), 12);
    EXPECT_EQ(std::string(b.data()), "Refused Face");
    EXPECT_EQ(kbGetString(h, 7, b.data()), KB_GETTER_BAD_ARGUMENT);
    EXPECT_EQ(kbGetString(h, KB_STRING_FORM1, nullptr), KB_GETTER_NO_BUFFER);
    EXPECT_EQ(kbGetString(0x7FFF0000, KB_STRING_FORM1, b.data()), KB_GETTER_BAD_HANDLE);
    EXPECT_EQ(kbGetStringEx(h, 0, 10, b.data()), KB_GETTER_BAD_ARGUMENT);

    // The PDF document as text, up to its first zero byte: kbGetString
    // writes no more than its room, kbGetStringEx takes any size.
    h = loaded(plainForm());
    ASSERT_EQ(kbStartDoc(h, "doc", nullptr), 0);
    ASSERT_EQ(kbDrawForm(h, KB_DRAW_ALL), 0);
    ASSERT_EQ(kbEndPage(h), 0);
    ASSERT_EQ(kbEndDoc(h), 0);
    const int32_t needed = kbGetStringEx(h, KB_STRING_PDF_DOCUMENT, 0, b.data());
    // The last check of this test needs a document larger than the fixed room, so a smaller one
    // has to stop the test here.
    ASSERT_GT(needed, KB_STRING_SIZE);
    std::vector<char> pdf(static_cast<size_t>(needed));
    ASSERT_EQ(kbGetStringEx(h, KB_STRING_PDF_DOCUMENT, needed, pdf.data()), 0);
    EXPECT_EQ(std::string(pdf.data(), 8), "%PDF-1.4");
    EXPECT_EQ(static_cast<int32_t>(std::strlen(pdf.data())) + 1, needed);
    EXPECT_EQ(job(h).documentFetched, 1);
    b = sentinel(KB_STRING_SIZE);
    // kbGetString is given no size, so it can't report how much room is needed. A text over its
    // fixed room is refused as a missing buffer, and nothing is copied.
    EXPECT_EQ(kbGetString(h, KB_STRING_PDF_DOCUMENT, b.data()), KB_GETTER_NO_BUFFER) << "longer than the room";
    EXPECT_TRUE(untouchedFrom(b, 0));
}

TEST_F(FieldGetters, DefaultPrinterComesFromThePrinterProfile) {
    if (!kbtest::PrintServer::installed()) GTEST_SKIP() << "cupsd is not installed";
    kbtest::PrintServer server;
    ASSERT_TRUE(server.start());
    // Two queues and no default: having queues must not make one of them the default by itself.
    ASSERT_TRUE(server.addQueue("kbgetters"));
    ASSERT_TRUE(server.addQueue("kbother"));
    const int32_t h = loaded(plainForm());
    std::vector<char> b(KB_STRING_SIZE);
    // With no default queue the built-in virtual printer is the default.
    const int32_t length = kbGetString(h, KB_STRING_DEFAULT_PRINTER, b.data());
    EXPECT_EQ(length, static_cast<int32_t>(std::strlen(b.data())));
    EXPECT_STREQ(b.data(), win::VIRTUAL_PRINTER_NAME);
    ASSERT_TRUE(server.setDefault("kbother"));
    // The same job gives the new answer after the default changes, so the name is looked up at the
    // call and not kept from when the job was opened. The result 7 is the length of "kbother"; the
    // sized getter below asks for 8 with the terminator.
    EXPECT_EQ(kbGetString(h, KB_STRING_DEFAULT_PRINTER, b.data()), 7);
    EXPECT_STREQ(b.data(), "kbother");
    EXPECT_EQ(kbGetStringEx(h, KB_STRING_DEFAULT_PRINTER, 7, b.data()), 8);
    EXPECT_EQ(kbGetStringEx(h, KB_STRING_DEFAULT_PRINTER, 8, b.data()), 0);
    server.stop();
}

} // namespace
