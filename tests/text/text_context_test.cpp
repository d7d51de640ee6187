// Layout units, the kinsoku lists of the text context and the record that
// free text is laid out from.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "core/job_context.h"
#include "text/free_text.h"
#include "text/kinsoku_lists.h"
#include "text/layout_units.h"
#include "text_test_support.h"

namespace {

// Checks the arithmetic and copying that come before drawing, with no page or device: lengths
// turned into layout units, the kinsoku lists taken from a form header, and a free-text request
// checked and turned into a record. The contexts are built by hand with just the fields a
// conversion reads. The list tests load the multibyte copies first and derive the UTF-16 ones from
// them, reusing one context so that leftovers would show. The request tests hold the argument
// check and the record builder to the same limits.
TextContext measuringAt(int32_t dpi) {
    TextContext tc{};
    tc.measureDpi = dpi;
    // Divides evenly at the resolutions used here: 240 at 600 dpi, 200 at 720, 480 at 300 and 1500
    // at 96. Another resolution could bring in a remainder that the expected values do not allow
    // for.
    tc.measureUnitsPerDot = 144000 / dpi;
    return tc;
}

TEST(LayoutUnits, ConversionsAtCommonResolutions) {
    struct Case {
        int32_t dpi;
        int32_t twips, points, tenths;
        int32_t layoutTwips, layoutPoints, layoutTenths;
    };
    const Case cases[] = {
        // One inch is 23,040,000 units; a point is taken in whole thousandths
        // of an inch through the device (13 at 600 and at 720 dpi).
        {600, 1440, 1, 10, 23040000, 13 * 23040, 13 * 23040},
        {720, 1440, 1, 10, 23040000, 13 * 23040, 13 * 23040},
        {300, 720, 10, 105, 11520000, 138 * 23040, 145 * 23040},
        {96, 1440, 72, 720, 23040000, 1000 * 23040, 1000 * 23040},
        // 30000 twips (52.9 cm): the product passes 32 bits.
        {600, 30000, 1100, 11000, 20833 * 23040, 15277 * 23040, 15277 * 23040},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.dpi);
        const TextContext tc = measuringAt(c.dpi);
        EXPECT_EQ(twipsToLayout(tc, c.twips), c.layoutTwips);
        EXPECT_EQ(pointsToLayout(tc, c.points), c.layoutPoints);
        EXPECT_EQ(tenthPointsToLayout(tc, c.tenths), c.layoutTenths);
        // Negative lengths mirror positive ones, so rounding goes towards zero: -30000 twips give
        // -20833 thousandths of an inch, where rounding down would give -20834.
        EXPECT_EQ(twipsToLayout(tc, -c.twips), -c.layoutTwips);
    }
    // A context without a resolution yields 0 instead of dividing by zero.
    EXPECT_EQ(twipsToLayout(TextContext{}, 1440), 0);
}

TEST(KinsokuLists, CopiesAreBoundedAndTerminated) {
    uint8_t header[form::FORM_HEADER_SIZE] = {};
    // 192 bytes of double-byte characters: the longest list that fits.
    std::string start;
    while (start.size() < 192) start += sjis(u"）");
    // Copies the characters without a terminator, so the length has to come out right from the
    // field's bounds or the zeroed header.
    std::memcpy(header + form::HDR_KINSOKU_START, start.data(), start.size());
    // A not-at-end field filled to its last byte has no terminator.
    std::memset(header + form::HDR_KINSOKU_END, '(', 65);
    // A copy that ran past its field would pick up this mark, and the comparison with 64 brackets
    // would fail.
    header[form::HDR_KINSOKU_END + 65] = '!'; // the next header byte

    TextContext tc{};
    loadKinsokuLists(tc, header);
    EXPECT_EQ(tc.notAtStartLength, 192);
    EXPECT_EQ(tc.notAtStart[192], 0);
    EXPECT_EQ(std::string(tc.notAtStart), start);
    // The field has 65 bytes and the copy keeps 64, because the last place is needed for the
    // terminator.
    EXPECT_EQ(tc.notAtEndLength, 64);
    EXPECT_EQ(std::string(tc.notAtEnd), std::string(64, '('));

    // Works from the copies already in the context and not from the header, so it must follow
    // loadKinsokuLists whenever the header changes.
    makeKinsokuListsW(tc);
    // Two bytes make one unit here, so 192 bytes become 96. The single-byte brackets below stay at
    // 64.
    EXPECT_EQ(tc.notAtStartLengthW, 96);
    EXPECT_EQ(std::u16string(tc.notAtStartW), std::u16string(96, u'）'));
    EXPECT_EQ(tc.notAtEndLengthW, 64);
    EXPECT_EQ(tc.notAtEndW[64], 0);

    // 192 half-width katakana: one unit per byte still fits the array.
    std::memset(header + form::HDR_KINSOKU_START, 0xB1, 192);
    loadKinsokuLists(tc, header);
    makeKinsokuListsW(tc);
    EXPECT_EQ(tc.notAtStartLengthW, 192);
    // Byte 0xB1 in code page 932 is the half-width katakana U+FF71, one unit from one byte. This
    // is the case that needs the most room in the UTF-16 array.
    EXPECT_EQ(tc.notAtStartW[0], u'\uFF71');
    EXPECT_EQ(tc.notAtStartW[192], 0);

    // An empty list gives empty copies.
    std::memset(header + form::HDR_KINSOKU_END, 0, 65);
    // The context still holds the 64 brackets from before, so the zero lengths below show that an
    // empty field replaces an old list.
    loadKinsokuLists(tc, header);
    makeKinsokuListsW(tc);
    EXPECT_EQ(tc.notAtEndLength, 0);
    EXPECT_EQ(tc.notAtEndLengthW, 0);
    EXPECT_EQ(tc.notAtEndW[0], 0);
}

// The first two rows are the lowest and highest accepted values together. Each later row puts one
// argument a single step outside its range and leaves the others at 0, so a refusal can come only
// from that argument.
TEST(FreeText, ArgumentChecks) {
    struct Case {
        int32_t alignment, direction, lineMode, kinsoku, wordWrap, result;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 0, 0},  {3, 3, 2, 1, 1, 0},   {4, 0, 0, 0, 0, -2}, {-1, 0, 0, 0, 0, -2},
        {0, 4, 0, 0, 0, -2}, {0, -1, 0, 0, 0, -2}, {0, 0, 3, 0, 0, -2}, {0, 0, -1, 0, 0, -2},
        {0, 0, 0, 2, 0, -2}, {0, 0, 0, -1, 0, -2}, {0, 0, 0, 0, 2, -2}, {0, 0, 0, 0, -1, -2},
    };
    for (const Case &c : cases) {
        FreeTextRequest r;
        r.alignment = c.alignment;
        r.direction = c.direction;
        r.lineMode = c.lineMode;
        r.kinsoku = c.kinsoku;
        r.wordWrap = c.wordWrap;
        EXPECT_EQ(checkFreeTextArguments(r), c.result)
            << c.alignment << ' ' << c.direction << ' ' << c.lineMode << ' ' << c.kinsoku << ' ' << c.wordWrap;
    }
}

// Pitches are points from -128 to 127, as the record's biased byte holds
// them; any other is refused rather than wrapped.
TEST(FreeText, PitchesOutsideTheByteAreRefused) {
    // 127 and -128 are the ends of the byte. 256 would wrap round to a pitch of zero if it were
    // merely cut to a byte, and the INT32 extremes catch a check that adds the bias before
    // comparing.
    const struct {
        int32_t charPitch, linePitch, result;
    } cases[] = {
        {127, 127, 0}, {-128, -128, 0}, {128, 0, -2}, {0, 128, -2},  {200, 0, -2},       {0, 200, -2},
        {-129, 0, -2}, {0, -129, -2},   {256, 0, -2}, {0, -256, -2}, {INT32_MAX, 0, -2}, {0, INT32_MIN, -2},
    };
    for (const auto &c : cases) {
        FreeTextRequest r;
        r.charPitch = c.charPitch;
        r.linePitch = c.linePitch;
        EXPECT_EQ(checkFreeTextArguments(r), c.result) << c.charPitch << ' ' << c.linePitch;
        TextAttributes2 record{};
        // The builder must refuse on its own, whether or not the caller ran the check first.
        EXPECT_EQ(buildFreeTextRecord(r, FreeTextFont{100, 100, 0, 0, 0}, record), c.result);
        if (c.result == 0) {
            // The stored bytes at the ends are 255 and 0, and pitchPoints has to bring back 127
            // and -128 from them.
            EXPECT_EQ(pitchPoints(record.base.charPitch), c.charPitch);
            EXPECT_EQ(pitchPoints(record.base.linePitch), c.linePitch);
        }
    }
}

TEST(FreeText, RecordFromTheRequestAndTheCurrentFont) {
    FreeTextRequest r;
    // Edges are multiples of 1763 hundredths of a millimetre, so they convert to whole thousands
    // of twips and rounding plays no part.
    r.left = 1763;   // 1000 twips
    r.top = 3526;    // 2000 twips
    r.right = 5289;  // 3000 twips
    r.bottom = 8815; // 5000 twips
    r.charPitch = 5;
    r.linePitch = -3;
    r.alignment = 2;
    r.direction = 1;
    r.lineMode = 1;
    r.kinsoku = 1;
    r.wordWrap = 1;
    r.textLength = 7;
    FreeTextFont font{120, 80, 30, 1, 1};
    TextAttributes2 record;
    // Fills the record with rubbish, so a field the builder forgets shows up as 0xEE bytes and not
    // as a lucky zero.
    std::memset(&record, 0xEE, sizeof record);
    ASSERT_EQ(buildFreeTextRecord(r, font, record), 0);
    const TextAttributes &a = record.base;
    EXPECT_EQ(a.textMode, 1);
    EXPECT_EQ(a.fillPattern, 1);
    EXPECT_EQ(a.alignment, 2);
    EXPECT_EQ(a.direction, 1);
    EXPECT_EQ(a.lineMode, 1);
    EXPECT_EQ(a.kinsoku, 1);
    EXPECT_EQ(a.wordWrap, 1);
    EXPECT_EQ(a.size, 120);
    EXPECT_EQ(a.widthPercent, 80);
    EXPECT_EQ(a.angle, 30);
    EXPECT_EQ(a.bold, 1);
    EXPECT_EQ(a.italic, 1);
    EXPECT_EQ(a.textLength, 7);
    // 5 + 128, and for the line pitch -3 + 128 = 125.
    EXPECT_EQ(a.charPitch, 133);
    EXPECT_EQ(a.linePitch, 125);
    EXPECT_EQ(pitchPoints(a.charPitch), 5);
    EXPECT_EQ(a.x, 1000);
    EXPECT_EQ(a.y, 2000);
    // The record holds a size, not a far edge: 3000 - 1000 across and 5000 - 2000 down.
    EXPECT_EQ(a.width, 2000);
    EXPECT_EQ(a.height, 3000);
    // Neither the request nor the font supplies these fields, so they must be cleared from the
    // 0xEE fill.
    EXPECT_EQ(a.fontIndex, 0);
    EXPECT_EQ(a.textColor, 0u);
    EXPECT_EQ(a.marginX, 0);
    EXPECT_EQ(record.outlineWidth, 0);
    for (uint8_t b : record.effects) EXPECT_EQ(b, 0);

    r.charPitch = 0;
    r.linePitch = 0;
    ASSERT_EQ(buildFreeTextRecord(r, font, record), 0);
    // No extra pitch is stored as 128; a stored 0 would mean -128 points.
    EXPECT_EQ(record.base.charPitch, 128);
    EXPECT_EQ(record.base.linePitch, 128);

    r.lineMode = 3;
    // Marks the record, so the last check shows that a refused request leaves the caller's record
    // as it was.
    record.base.size = 55;
    EXPECT_EQ(buildFreeTextRecord(r, font, record), -2);
    EXPECT_EQ(record.base.size, 55);
}

} // namespace
