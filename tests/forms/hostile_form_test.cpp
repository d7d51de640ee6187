// Forms made outside the designer: an item whose stored text length, point
// count or parameter length claims more records than its section holds is
// read within the section (drawn exactly as if it claimed what is held), and
// extreme text attributes are worked without overflow.
#include <algorithm>
#include <cstring>

#include "form_job_fixture.h"
#include "forms/basic_item_format.h"
#include "kbrapi101.h"
#include "support/page_bitmap.h"
#include "text/text_attributes.h"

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
        EXPECT_EQ(kbDrawForm(h, 1), 0);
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

TEST_F(HostileFormTest, ExtremeIndentsAndSizesDrawWithoutOverflow) {
    struct Extreme {
        int offset;
        int32_t value;
    };
    const Extreme extremes[] = {
        {offsetof(TextAttributes, indent), -10000}, {offsetof(TextAttributes, indent), -32768},
        {offsetof(TextAttributes, indent), 32767},  {offsetof(TextAttributes, size), 32767},
        {offsetof(TextAttributes, columnGap), 255},
    };
    for (int direction : {0, 1, 2, 3}) {
        for (const Extreme &e : extremes) {
            SCOPED_TRACE(testing::Message() << "direction " << direction << " offset " << e.offset);
            fb::Item t = unpitched(fb::text(100, 100, 1200, 1200, "AB\rCD\rEFGHIJKLMNOPQRSTUVWXYZ"))
                             .i16(offsetof(TextAttributes, direction), direction)
                             .u8(offsetof(TextAttributes, columns), 3)
                             .u8(offsetof(TextAttributes, wordWrap), 1);
            if (e.offset == offsetof(TextAttributes, columnGap)) t.u8(e.offset, static_cast<uint8_t>(e.value));
            else t.i16(e.offset, e.value);
            draw(fb::buildForm(smallForm({t})));
        }
    }
}

} // namespace
