// The form reader on builder files held in memory: every version, the
// header checks in their order, the tables and the section bodies.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/form_builder.h"
#include "forms/form_loader.h"

using namespace form;

namespace {

// Holds all that loadForm fills and frees the arrays at the end of the test. It starts zeroed, so
// the destructor also works after a load that failed. Pass it by reference: a copy would free the
// same arrays a second time.
struct Loaded {
    int result = 0;
    uint8_t header[FORM_HEADER_SIZE] = {};
    FormTables tables{};
    FormLayout layout{};
    ~Loaded() {
        freeFormTables(tables);
        freeLayoutArrays(layout);
    }
};

// Runs loadForm over a file image in memory. The bytes are not copied into the source, and source
// and reader are locals, so all three have to last until loadForm returns.
void load(const std::vector<uint8_t> &bytes, int number, const char *name, Loaded &out) {
    MemoryFormSource source{bytes.data(), bytes.size(), 0};
    FormReader reader = memoryFormReader(source);
    out.result = loadForm(reader, number, name, out.header, out.tables, out.layout);
}

// A valid form whose values are picked to show where each loaded one came from. Most tests below
// change one or two things in it, so a new value here can shift their expected results.
fb::Form sampleForm(int version) {
    fb::Form f;
    f.version = version;
    f.string1 = "first";
    f.string3 = "third";
    // Longer than version 101 can store, so the cut shows there, and short enough to survive whole
    // in the later versions.
    f.kinsokuStart = std::string(100, 'S');
    f.kinsokuEnd = "EE";
    f.fontBackgrounds = 1;
    f.clipTextToBox = 1;
    f.colorOutput = 0;
    f.sectionBase = 16;
    f.formFlags = FORM_FLAG_FINE_BARCODES | FORM_FLAG_UNICODE_FONTS;
    // Indexes 0 and 5 leave a gap, which the loader has to fill with empty entries.
    f.fonts = {{0, 0, "Arial"}, {5, 1, "MS Gothic", -1, 0x31, 128}};
    fb::Section a;
    a.name = "HEAD";
    a.marginLeft = 100;
    a.labelSheet = 1;
    a.labelHeight = 1440;
    a.sectionText = "head text";
    a.height = 2880;
    a.items = {fb::line(0, 0, 1000, 0), fb::box(10, 10, 500, 500)};
    // BODY takes over everything set for HEAD, its line and box included, so with the added text
    // it has three items in its draw order.
    fb::Section b = a;
    b.name = "BODY";
    b.paperWidth = 12000;
    b.items.push_back(fb::text(0, 0, 1000, 300, "hello"));
    f.sections = {a, b};
    f.page = a;
    // Differs from the 12000 of BODY and so tells the page's geometry from the section's.
    f.page.paperWidth = 11000;
    return f;
}

} // namespace

class EveryVersion : public ::testing::TestWithParam<int> {};

TEST_P(EveryVersion, LoadsSectionFontsAndHeader) {
    const int v = GetParam();
    Loaded l;
    // Version 901 asks for a lookup by name with SECTION_BY_NAME, the others with number 0. Either
    // way BODY is found, the second section.
    load(fb::buildForm(sampleForm(v)), v == 901 ? SECTION_BY_NAME : 0, "BODY", l);
    ASSERT_EQ(l.result, 0);
    EXPECT_EQ(readI16(l.header, HDR_VERSION), v);
    EXPECT_EQ(readI32(l.header, HDR_SECTION_COUNT), 2);
    EXPECT_EQ(readI32(l.header, HDR_FONT_COUNT), 6); // entries 0..5 after re-placing
    EXPECT_STREQ(reinterpret_cast<char *>(l.header + HDR_FORM_STRING1), "first");
    EXPECT_STREQ(reinterpret_cast<char *>(l.header + HDR_FORM_STRING3), "third");
    EXPECT_EQ(readI32(l.header, HDR_FONT_BACKGROUNDS), 1);
    EXPECT_EQ(readI32(l.header, HDR_COLOR_OUTPUT), 0);
    EXPECT_EQ(readI32(l.header, HDR_SECTION_BASE), 16);

    const char *start = reinterpret_cast<char *>(l.header + HDR_KINSOKU_START);
    const char *end = reinterpret_cast<char *>(l.header + HDR_KINSOKU_END);
    if (v == 101) {
        EXPECT_EQ(std::strlen(start), 61u); // only the first 61 bytes are stored
        EXPECT_STREQ(end, "");
        EXPECT_EQ(l.header[HDR_FORM_FLAGS], 0);
    } else {
        EXPECT_EQ(std::strlen(start), 100u);
        EXPECT_STREQ(end, "EE");
        EXPECT_EQ(l.header[HDR_FORM_FLAGS], v >= 701 ? 3 : 0); // 201 and 501 stop at byte 615
    }
    // sampleForm does not set this field; the expected value follows from the version alone, 1 up
    // to 501 and 0 from 701 on.
    EXPECT_EQ(readI16(l.header, HDR_DIRECT_DRAW), v <= 501 ? 1 : 0);

    ASSERT_EQ(l.tables.fontEntries, 6);
    // In memory a font sits at its own index, not at its place in the file: the second stored
    // entry is found at index 5.
    const uint8_t *f5 = l.tables.fonts + 5 * FONT_ENTRY_SIZE;
    EXPECT_EQ(readI16(f5, FONT_FLAG), 1);
    // The face is taken by its stored length, not up to a terminating zero.
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(f5 + FONT_FACE), readI16(f5, FONT_FACE_LENGTH)),
              "MS Gothic");
    EXPECT_EQ(f5[FONT_PITCH_FAMILY], 0x31);
    // Indexes 1 to 4 had no entry in the file and must be zero throughout, not left uninitialised.
    for (int i = 1; i < 5; ++i)
        for (int b = 0; b < FONT_ENTRY_SIZE; ++b) ASSERT_EQ(l.tables.fonts[i * FONT_ENTRY_SIZE + b], 0);

    const FormLayout &s = l.layout;
    EXPECT_EQ(s.counts[KIND_DRAW_ORDER], 3);
    EXPECT_EQ(s.counts[KIND_LINE], 1);
    EXPECT_EQ(s.counts[KIND_BOX], 1);
    EXPECT_EQ(s.counts[KIND_TEXT], 1);
    const uint8_t *t = layoutRecord(s, KIND_TEXT, 0);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(t + TEXT_CHUNK), 5), "hello");
    // Version 901 takes the paper from the page and the label height from the section's height, so
    // 2880 appears and not the 1440 set as labelHeight. The label sheet reads 0 although section
    // and page both set 1.
    if (v == 901) {
        EXPECT_EQ(sectionInfoValue(s, SI_PAPER_WIDTH), 11000); // the page's geometry
        EXPECT_EQ(sectionInfoValue(s, SI_LABEL_HEIGHT), 2880); // the section height
        EXPECT_EQ(sectionInfoValue(s, SI_LABEL_SHEET), 0);
    } else {
        EXPECT_EQ(sectionInfoValue(s, SI_PAPER_WIDTH), 12000);
        EXPECT_EQ(sectionInfoValue(s, SI_MARGIN_LEFT), 100);
        // Versions 101 and 201 hold a shorter section info: paper width and margin are there,
        // while the label fields and the section text come out as zero and empty although the form
        // sets them.
        const bool fullInfo = v >= 501;
        EXPECT_EQ(sectionInfoValue(s, SI_LABEL_SHEET), fullInfo ? 1 : 0);
        EXPECT_EQ(sectionInfoValue(s, SI_LABEL_HEIGHT), fullInfo ? 1440 : 0);
        EXPECT_STREQ(reinterpret_cast<const char *>(s.sectionInfo + SI_SECTION_TEXT),
                     fullInfo ? "head text" : "");
    }
}

INSTANTIATE_TEST_SUITE_P(Versions, EveryVersion, ::testing::Values(101, 201, 501, 701, 801, 901));

TEST(FormLoader, VersionTwoKindsAndValueArrays) {
    fb::Form f = sampleForm(801);
    f.sections[0].items = {fb::item(KIND_DATA).withText("name"),
                           fb::item(KIND_GRID).withText("g\t2\t3"),
                           fb::big(11, false, "bar\t1"),
                           fb::item(KIND_DATA2).withText("n2"),
                           fb::item(KIND_BOX2),
                           fb::item(KIND_TEXT2).withText(std::string(70, 'x'))};
    Loaded l;
    // Section numbers count from 1, so this loads sections[0]; the name may be null when a number
    // is given.
    load(fb::buildForm(f), 1, nullptr, l);
    ASSERT_EQ(l.result, 0);
    // These four kinds get an array of values beside their records, one slot per record. With a
    // count of 1, checking valueSlotSize bytes covers the whole array, which has to start zeroed.
    for (int k : {8, 9, 10, 20}) {
        EXPECT_EQ(l.layout.counts[k], 1) << k;
        ASSERT_NE(l.layout.values[k], nullptr) << k;
        for (int b = 0; b < valueSlotSize(k); ++b) ASSERT_EQ(l.layout.values[k][b], 0);
    }
    // Kinds without values keep a null pointer, also where the section does have records, as for
    // 15 and 19.
    for (int k : {0, 1, 2, 3, 15, 19}) EXPECT_EQ(l.layout.values[k], nullptr) << k;
    EXPECT_EQ(l.layout.counts[KIND_TEXT2], 3); // a 70-byte text takes three records
    EXPECT_EQ(l.layout.items[KIND_LINE], nullptr);
}

// Each broken file fails with the code of the first check it breaks, in the
// order the loader makes them.
TEST(FormLoader, BrokenFilesFailInOrder) {
    // Gives a fresh form each time, so no case inherits the damage of another.
    const auto good = [] { return sampleForm(801); };
    struct Case {
        const char *what;
        std::vector<uint8_t> bytes;
        int number;
        const char *name;
        int expected;
    };
    std::vector<Case> cases;
    cases.push_back({"three bytes", {0x2C, 0x5F, 0x21}, 1, nullptr, -43});
    // The length is judged before the signature: these bytes are no form either, yet the result is
    // that of a short file.
    cases.push_back({"ten bytes, not a form", std::vector<uint8_t>(10, 0x41), 1, nullptr, -43});
    {
        auto b = fb::buildForm(good());
        cases.push_back({"no section chosen", b, 0, "", -22});
        // One byte over the longest name accepted, 32. The file is cut to 100 bytes as well and
        // would fail with -43, so -22 shows that the name is tested before the header is read.
        cases.push_back({"name of 33 bytes before the short header",
                         {b.begin(), b.begin() + 100},
                         0,
                         "123456789012345678901234567890123",
                         -22});
        cases.push_back({"header cut", {b.begin(), b.begin() + 600}, 1, nullptr, -43});
    }
    {
        auto f = good();
        f.signature = 0x1234;
        f.version = 300; // also a bad version: the signature is tested first
        auto b = fb::buildForm(f);
        // Cut short too, and the result is still that of the signature.
        b.resize(700);
        cases.push_back({"wrong signature", b, 1, nullptr, -40});
    }
    {
        auto f = good();
        f.version = 300;
        f.overrideSectionCount = true;
        f.sectionCount = 0; // also a bad count: the version is tested first
        auto b = fb::buildForm(f);
        // 416 bytes are enough to reach the version test, while a valid 801 form cut to 600 bytes
        // fails as too short. The version is thus judged before the full header is needed.
        b.resize(416);
        cases.push_back({"version 300", b, 1, nullptr, -41});
    }
    // The section count may run from 1 to 10000; these values lie just outside, plus a negative
    // one.
    for (int32_t count : {0, 10001, -1}) {
        auto f = good();
        f.overrideSectionCount = true;
        f.sectionCount = count;
        f.overrideCheck = true; // also a bad check value: counts come first
        f.checkValue = 1;
        cases.push_back({"section count", fb::buildForm(f), 1, nullptr, -40});
    }
    // 0 is absent here because a form without fonts is valid.
    for (int32_t count : {10001, -1}) {
        auto f = good();
        f.overrideFontCount = true;
        f.fontCount = count;
        cases.push_back({"font count", fb::buildForm(f), 1, nullptr, -40});
    }
    {
        auto f = good();
        f.overrideCheck = true;
        f.checkValue = 12345;
        auto b = fb::buildForm(f);
        b.resize(FORM_HEADER_STORED_801); // also a short table: the check comes first
        cases.push_back({"check value", b, 1, nullptr, -4});
    }
    {
        auto f = good();
        f.overrideSectionCount = true;
        // The largest count allowed. It passes the count check and fails only when the table is
        // read, hence -43 and not -40.
        f.sectionCount = 10000;
        cases.push_back({"section table beyond the file", fb::buildForm(f), 1, nullptr, -43});
    }
    {
        auto f = good();
        f.overrideFontCount = true;
        f.fontCount = 9000;
        cases.push_back({"font table beyond the file", fb::buildForm(f), 1, nullptr, -43});
    }
    {
        auto b = fb::buildForm(good());
        cases.push_back({"no section of that name", b, 0, "NONE", -22});
        // The form has two sections. A number that is too high has its own code, -21, apart from
        // the -22 of a name that is not found.
        cases.push_back({"section number above the count", b, 3, nullptr, -21});
        // Where the first section body begins. The file holds two font entries, although six are
        // in memory after loading. With 100 bytes left the section header is incomplete, which
        // gives -2, while a cut in the records after it gives -43.
        const size_t tables = FORM_HEADER_STORED_801 + 2 * SECTION_ENTRY_SIZE + 2 * FONT_ENTRY_SIZE;
        cases.push_back({"short section header", {b.begin(), b.begin() + tables + 100}, 1, nullptr, -2});
    }
    {
        auto f = good();
        // BODY holds one box but claims five, so the reader asks for more bytes than are left.
        f.sections[1].countOverrides = {{KIND_BOX, 5}};
        cases.push_back({"record array cut", fb::buildForm(f), 2, nullptr, -43});
    }
    // Such counts can wrap a byte size worked out in 32 bits: 0x02000000 records of 128 bytes, for
    // example, are 2^32 bytes, which becomes 0. They have to be refused as too large for the file,
    // not read as a small array.
    for (int32_t count : {0x7FFFFFFF, 0x02000000}) {
        auto f = good();
        f.sections[1].countOverrides = {{KIND_GRID, count}};
        cases.push_back({"count whose array cannot fit", fb::buildForm(f), 2, nullptr, -43});
    }
    {
        auto b = fb::buildForm(good());
        // Patches the first entry of the section table, which follows the stored header directly.
        // The check value needs no update, since the offset is not part of it.
        writeI32(b.data(), FORM_HEADER_STORED_801 + SEC_BODY_OFFSET, 0x7FFFFFF0);
        cases.push_back({"body beyond the file", b, 1, nullptr, -2});
    }
    // Besides the code, each failure has to leave the pointers null, so no half-loaded form
    // reaches the caller.
    for (const Case &c : cases) {
        Loaded l;
        load(c.bytes, c.number, c.name, l);
        EXPECT_EQ(l.result, c.expected) << c.what;
        EXPECT_EQ(l.tables.sections, nullptr) << c.what;
        EXPECT_EQ(l.layout.items[0], nullptr) << c.what;
    }
}

TEST(FormLoader, CountsBelowOneAndKindsWithoutRecords) {
    auto f = sampleForm(801);
    f.sections[0].items = {fb::box(10, 10, 500, 500)};
    // A negative count is taken as 0. Kinds 11 and 12 have no records, so their counts are dropped
    // and no bytes are skipped for them; otherwise the box would be read from the wrong place.
    f.sections[0].countOverrides = {{KIND_LINE, -5}, {11, 3}, {12, -1}};
    Loaded l;
    load(fb::buildForm(f), 1, nullptr, l);
    ASSERT_EQ(l.result, 0);
    EXPECT_EQ(l.layout.counts[KIND_LINE], 0);
    EXPECT_EQ(l.layout.items[KIND_LINE], nullptr);
    EXPECT_EQ(l.layout.counts[11], 0);
    EXPECT_EQ(l.layout.counts[KIND_BOX], 1); // the box still follows at its place
    // Offset 28 holds one of the 500s given to the box, which a shifted read would miss.
    EXPECT_EQ(readI32(layoutRecord(l.layout, KIND_BOX, 0), 28), 500);
}

TEST(FormLoader, FontEntriesOutsideTheTableAreDropped) {
    auto f = sampleForm(801);
    // Only indexes 2 and 1 are usable, so the table has 3 entries, 0 to 2. The face length 99 is
    // cut to FONT_FACE_SIZE and -7 becomes 0, so a reader that trusts the length stays inside the
    // field.
    f.fonts = {{-3, 0, "Neg"}, {20000, 0, "Huge"}, {2, 0, "Long", 99}, {1, 0, "Short", -7}};
    f.fonts[3].faceLength = -7; // stored as -7
    Loaded l;
    load(fb::buildForm(f), 1, nullptr, l);
    ASSERT_EQ(l.result, 0);
    ASSERT_EQ(l.tables.fontEntries, 3);
    EXPECT_EQ(readI32(l.header, HDR_FONT_COUNT), 3);
    EXPECT_EQ(readI16(l.tables.fonts + 2 * FONT_ENTRY_SIZE, FONT_FACE_LENGTH), FONT_FACE_SIZE);
    EXPECT_EQ(readI16(l.tables.fonts + 1 * FONT_ENTRY_SIZE, FONT_FACE_LENGTH), 0);
    EXPECT_EQ(readI16(l.tables.fonts, FONT_FACE_LENGTH), 0); // index 0 had no entry

    // With no fonts there is no table at all: the pointer stays null and the count is 0.
    f.fonts.clear();
    Loaded none;
    load(fb::buildForm(f), 1, nullptr, none);
    ASSERT_EQ(none.result, 0);
    EXPECT_EQ(none.tables.fonts, nullptr);
    EXPECT_EQ(readI32(none.header, HDR_FONT_COUNT), 0);
}

TEST(FormLoader, SectionNamesMatchWholeAndFirstWins) {
    auto f = sampleForm(801);
    const std::string n32(32, 'N');
    f.sections[0].name = n32 + "XYZ"; // 35 bytes: the 32-byte name is only its prefix
    f.sections[1].name = n32;
    fb::Section twin = f.sections[1];
    // The twin shares its name with section 2 and differs in the paper width, which shows which of
    // them was chosen.
    twin.paperWidth = 9999;
    f.sections.push_back(twin);
    auto bytes = fb::buildForm(f);
    Loaded l;
    load(bytes, 0, n32.c_str(), l);
    ASSERT_EQ(l.result, 0);
    EXPECT_EQ(sectionInfoValue(l.layout, SI_PAPER_WIDTH), 12000); // section 2, not its twin
    // Asked of chooseFormSection directly, because loadForm turns away names over 32 bytes before
    // it looks at the table.
    EXPECT_EQ(chooseFormSection(l.tables, 801, 0, (n32 + "XYZ").c_str()), 1);

    // A 36-byte stored name has no terminating zero: it never matches and is
    // never read past its field.
    auto g = sampleForm(801);
    g.sections[0].name = std::string(36, 'M');
    Loaded m;
    load(fb::buildForm(g), 0, std::string(32, 'M').c_str(), m);
    EXPECT_EQ(m.result, -22);
}

// Each text is stored at least one byte longer than what may remain in memory. The loader ends
// them at 32, 192 and 64 characters, so code that reads the header can treat them as C strings.
TEST(FormLoader, HeaderTextsAreTerminatedInMemory) {
    auto f = sampleForm(801);
    f.string1 = std::string(40, 'a');
    f.kinsokuStart = std::string(193, 'k');
    f.kinsokuEnd = std::string(65, 'e');
    auto bytes = fb::buildForm(f);
    // Written into the finished file image, so the field is full to its last byte whatever the
    // builder stored there.
    std::memset(bytes.data() + HDR_FORM_STRING1, 'a', FORM_STRING_SIZE); // no NUL at all
    Loaded l;
    load(bytes, 1, nullptr, l);
    ASSERT_EQ(l.result, 0);
    EXPECT_EQ(std::strlen(reinterpret_cast<char *>(l.header + HDR_FORM_STRING1)), 32u);
    EXPECT_EQ(std::strlen(reinterpret_cast<char *>(l.header + HDR_KINSOKU_START)), 192u);
    EXPECT_EQ(std::strlen(reinterpret_cast<char *>(l.header + HDR_KINSOKU_END)), 64u);
}

// Each product is divided and truncated on its own before the sum. Here 49150 + 54611 + 14000 +
// 15714 is 133475, too large for 16 bits but far inside 32.
TEST(FormLoader, CheckValueWeightsStayInRange) {
    // The largest values a header can hold and pass the count checks.
    EXPECT_EQ(formCheckValue(32767, 32767, 10000, 10000),
              32767 * 3 / 2 + 32767 * 5 / 3 + 10000 * 7 / 5 + 10000 * 11 / 7);
    // The lowest 16-bit values: -49152 - 54613 + 1 is -103764. The divisions truncate toward zero,
    // so -163840 / 3 gives -54613, and a font count of 0 adds nothing.
    EXPECT_EQ(formCheckValue(-32768, -32768, 1, 0), -32768 * 3 / 2 + -32768 * 5 / 3 + 1 * 7 / 5);
}
