// Forms made outside the designer: an item whose stored text length, point
// count or parameter length claims more records than its section holds is
// read within the section (drawn exactly as if it claimed what is held), and
// extreme text attributes are worked without overflow.
#include <algorithm>
#include <cstring>

#include "core/basic_item_format.h"
#include "core/form_format.h"
#include "core/text_attributes.h"
#include "form_job_fixture.h"
#include "kbrapi101.h"
#include "support/page_bitmap.h"

using namespace form;

namespace {

// The first record of the item whose first text chunk begins with `marker`.
size_t recordOf(const std::vector<uint8_t> &bytes, const std::string &marker, int chunkOffset) {
    const auto at = std::search(bytes.begin(), bytes.end(), marker.begin(), marker.end(),
                                [](uint8_t b, char m) { return b == static_cast<uint8_t>(m); });
    EXPECT_NE(at, bytes.end()) << marker;
    return static_cast<size_t>(at - bytes.begin()) - static_cast<size_t>(chunkOffset);
}

// Pitches as the designer stores them: no extra room between characters
// and lines.
fb::Item &unpitched(fb::Item &&i) {
    return i.u8(offsetof(TextAttributes, linePitch), PITCH_BIAS)
        .u8(offsetof(TextAttributes, charPitch), PITCH_BIAS);
}

// A one-inch square form whose items are drawn at 600 dpi.
fb::Form smallForm(std::vector<fb::Item> items) {
    fb::Form f;
    f.version = 501; // data fields are DATA items
    f.fonts = {{0, 0, "Arial"}};
    fb::Section s;
    s.name = "MAIN";
    s.paperWidth = s.areaWidth = 1440;
    s.paperHeight = s.areaHeight = 1440;
    s.items = std::move(items);
    f.sections = {s};
    f.page = s;
    return f;
}

class HostileFormTest : public FormJobTest {
protected:
    // The page a BMP page-image job draws from the form bytes, with `value`
    // set into the data field "F" when given.
    PageBitmap draw(const std::vector<uint8_t> &bytes, const char *value = nullptr) {
        const int32_t h = open(DEVICE_BMP);
        const std::string p = writeBytes(bytes, "form" + std::to_string(handles.size()) + ".frm");
        EXPECT_EQ(kbSetForm(h, p.c_str(), 1, "", 100, 0, 0), 0);
        EXPECT_EQ(kbStartDoc(h, "doc", nullptr), 0);
        if (value) {
            EXPECT_EQ(kbSetFieldText(h, "F", value), 0);
        }
        EXPECT_EQ(kbDrawForm(h, KB_DRAW_ALL), 0);
        PageBitmap page = readPageBitmap(job(h));
        EXPECT_EQ(kbEndPage(h), 0);
        EXPECT_EQ(kbEndDoc(h), 0);
        return page;
    }
    static size_t inked(const PageBitmap &b) {
        return static_cast<size_t>(
            std::count_if(b.pixels.begin(), b.pixels.end(), [](uint32_t c) { return c != 0xFFFFFF; }));
    }
};

struct LengthCase {
    const char *what;
    fb::Item item;
    std::string marker; // at the chunk's offset in the item's record
    int chunkOffset;
    int lengthOffset;
    bool wide;     // i32 length, else i16
    int32_t held;  // what the item's records hold
    int32_t claim; // what the damaged file says
    const char *value;
};

TEST_F(HostileFormTest, LengthsBeyondTheSectionReadOnlyItsRecords) {
    // Each item is the last record of its kind's array; the claim runs far
    // past the array. Drawn, it must look exactly like the claim cut to what
    // the records hold.
    std::vector<LengthCase> cases = {
        {"TEXT", unpitched(fb::text(100, 100, 1200, 400, "TXT a text of two records, forty-odd bytes")), "TXT",
         TEXT_CHUNK, TEXT_LENGTH, false, 64, 32767, nullptr},
        {"DATA mask", unpitched(fb::data(100, 100, 1200, 400, "F\t@@@@@@@@")), "F\t@", TEXT_CHUNK, TEXT_LENGTH,
         false, 32, 32000, "ABCDEF"},
        {"POLYGON",
         fb::item(KIND_POLYGON)
             .i32(POLYGON_PEN_WIDTH, 3)
             .i32(POLYGON_BACKGROUND_COLOUR, 0xABCDEF)
             .withPoints({{200, 200}, {800, 0}, {0, 900}}),
         "\xEF\xCD\xAB", POLYGON_BACKGROUND_COLOUR, POLYGON_POINT_COUNT, true, 7, 0x7FFFFFF0, nullptr},
    };
    for (LengthCase &c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> base = fb::buildForm(smallForm({c.item}));
        const size_t record = recordOf(base, c.marker, c.chunkOffset);
        auto withLength = [&](int32_t n) {
            std::vector<uint8_t> b = base;
            if (c.wide) writeI32(b.data() + record, c.lengthOffset, n);
            else writeI16(b.data() + record, c.lengthOffset, n);
            return b;
        };
        const PageBitmap held = draw(withLength(c.held), c.value);
        const PageBitmap claimed = draw(withLength(c.claim), c.value);
        EXPECT_GT(inked(held), 0u);
        EXPECT_EQ(claimed.pixels, held.pixels);
    }
}

TEST_F(HostileFormTest, ExtremeTextAttributesDrawWithoutOverflow) {
    // Each attribute at the ends of its stored range, in every direction and
    // turned; the sanitizer build traps any overflow on the way.
    struct Field {
        int offset;
        int bytes; // 1, 2 or 4
        int64_t value;
    };
    const Field indentLow{offsetof(TextAttributes, indent), 2, -10000};
    const Field sizeHigh{offsetof(TextAttributes, size), 2, 32767};
    const Field widthHigh{offsetof(TextAttributes, widthPercent), 2, 32767};
    const std::vector<std::vector<Field>> extremes = {
        {indentLow},
        {{offsetof(TextAttributes, indent), 2, -32768}},
        {{offsetof(TextAttributes, indent), 2, 32767}},
        {sizeHigh},
        {{offsetof(TextAttributes, size), 2, -32768}},
        {widthHigh},
        {sizeHigh, widthHigh},
        {sizeHigh, widthHigh, indentLow},
        {{offsetof(TextAttributes, columnGap), 1, 255}},
        {{offsetof(TextAttributes, charPitch), 1, 255}, {offsetof(TextAttributes, linePitch), 1, 255}},
        {{offsetof(TextAttributes, charPitch), 1, 0}, {offsetof(TextAttributes, linePitch), 1, 0}},
        {{offsetof(TextAttributes, underlineOffset), 2, 32767}},
        {{offsetof(TextAttributes, x), 4, INT32_MAX}, {offsetof(TextAttributes, y), 4, INT32_MIN}},
        {{offsetof(TextAttributes, width), 4, INT32_MAX}, {offsetof(TextAttributes, height), 4, INT32_MAX}},
        {{offsetof(TextAttributes, width), 4, INT32_MIN}, {offsetof(TextAttributes, height), 4, -1}},
        // Direction and angle outside their ranges on a large wide face, as
        // the form fuzz target found them.
        {{offsetof(TextAttributes, direction), 2, 12623},
         {offsetof(TextAttributes, angle), 2, 21321},
         {offsetof(TextAttributes, size), 2, 13872},
         {offsetof(TextAttributes, widthPercent), 2, 28518},
         {offsetof(TextAttributes, linePitch), 1, 41}},
        {{offsetof(TextAttributes, angle), 2, -32768}, sizeHigh},
    };
    for (int device : {DEVICE_BMP, DEVICE_PDF}) {
        for (int direction : {0, 1, 3}) {
            for (int angle : {0, 45, 90}) {
                for (int lineMode : {0, 3}) {
                    std::vector<fb::Item> items;
                    for (const std::vector<Field> &fields : extremes) {
                        fb::Item t = unpitched(fb::text(100, 100, 1200, 1200,
                                                        "AB\rCD\r\x93\xFA\x96\x7B"
                                                        "EFGH"))
                                         .i16(offsetof(TextAttributes, direction), direction)
                                         .i16(offsetof(TextAttributes, angle), angle)
                                         .u8(offsetof(TextAttributes, lineMode), static_cast<uint8_t>(lineMode))
                                         .u8(offsetof(TextAttributes, columns), 3)
                                         .u8(offsetof(TextAttributes, underlineStyle), 1)
                                         .u8(offsetof(TextAttributes, wordWrap), 1);
                        for (const Field &e : fields) {
                            if (e.bytes == 1) t.u8(e.offset, static_cast<uint8_t>(e.value));
                            else if (e.bytes == 2) t.i16(e.offset, static_cast<int32_t>(e.value));
                            else t.i32(e.offset, e.value);
                        }
                        items.push_back(t);
                    }
                    SCOPED_TRACE(testing::Message() << "device " << device << " direction " << direction
                                                    << " angle " << angle << " line mode " << lineMode);
                    const int32_t h = open(device);
                    const std::string p = write(smallForm(items), "extreme.frm");
                    ASSERT_EQ(kbSetForm(h, p.c_str(), 1, "", 250, 0, 0), 0);
                    ASSERT_EQ(kbStartDoc(h, "doc", nullptr), 0);
                    EXPECT_LE(kbDrawForm(h, KB_DRAW_ALL), 0);
                    EXPECT_EQ(kbEndPage(h), 0);
                    EXPECT_EQ(kbEndDoc(h), 0);
                }
            }
        }
    }
}

// Version-2 shapes whose corner plus size passes 32 bits, with the shadow
// and frame passes and a gradient body that take the shape's box: drawn
// without signed overflow. (The box's far corner is held to 32 bits.)
TEST_F(HostileFormTest, ShapeBoxesPastThirtyTwoBitsDrawWithoutOverflow) {
    constexpr int32_t GRADIENT = 101;
    auto effects = [](fb::Item &&i) -> fb::Item & {
        return i.fxU8(FX_SHADOW_ON, 1).fxU8(FX_SHADOW_KIND, 4).fxU8(FX_FRAME_ON, 1).fxU8(FX_FRAME_KIND, 24);
    };
    const std::vector<fb::Item> items = {
        effects(fb::box2(INT32_MAX - 10, INT32_MAX - 10, 1440, 1440, 1, 0x0000FF, GRADIENT)),
        effects(fb::circle2(INT32_MAX - 10, 100, 1440, 1440, 1, 0x0000FF, GRADIENT)),
        effects(fb::box2(INT32_MIN + 10, INT32_MIN + 10, -1440, -1440, 1, 0x0000FF, GRADIENT)),
        effects(fb::arc2(100, INT32_MAX - 10, 1440, 1440, 1, 0x0000FF, GRADIENT, 0, {0, 0}, {1440, 1440})),
    };
    fb::Form f = smallForm(items);
    f.version = 801;
    for (int device : {DEVICE_BMP, DEVICE_PDF}) {
        SCOPED_TRACE(testing::Message() << "device " << device);
        const int32_t h = open(device);
        const std::string p = write(f, "past32.frm");
        ASSERT_EQ(kbSetForm(h, p.c_str(), 1, "", 100, 0, 0), 0);
        ASSERT_EQ(kbStartDoc(h, "doc", nullptr), 0);
        EXPECT_LE(kbDrawForm(h, KB_DRAW_ALL), 0);
        EXPECT_EQ(kbEndPage(h), 0);
        EXPECT_EQ(kbEndDoc(h), 0);
    }
}

// Damaged forms from the form fuzz target whose version-2 text item has a
// corner plus size past 32 bits (across and down): drawn at 100 % and, by
// sections, at 250 % without signed overflow, every call answering a code.
TEST_F(HostileFormTest, TextItemBoxesPastThirtyTwoBitsDrawWithoutOverflow) {
    for (const char *name : {"text-item-box-overflow-x.frm", "text-item-box-overflow-y.frm"}) {
        SCOPED_TRACE(name);
        const std::string p = std::string(KB_SOURCE_DIR) + "/tests/fuzz/seeds/form_file_fuzz/" + name;
        const int32_t h = open(DEVICE_BMP);
        EXPECT_EQ(kbSetForm(h, p.c_str(), 1, "", 100, 0, 0), 0);
        EXPECT_LE(kbStartDoc(h, "doc", nullptr), 0); // the damaged paper may be refused
        EXPECT_LE(kbDrawForm(h, KB_DRAW_ALL), 0);
        EXPECT_LE(kbSetForm(h, p.c_str(), KB_FORM_SECTION_BY_NAME, "A", 250, 1000, -1000), 0);
        EXPECT_LE(kbDrawSection(h, KB_DRAW_ALL), 0);
    }
}

} // namespace
