// kbDrawForm on real jobs: its result codes, the drawer reached per kind and
// mode, what is set around a drawer, and the "Draw Error" report.
#include <string>
#include <vector>

#include "core/form_position.h"
#include "draw/item_pen.h"
#include "form_job_fixture.h"
#include "forms/form_draw.h"

using namespace form;

namespace {

// One drawer call as it was seen on entry: the number its recorder was built with, the item index,
// and two fields of the job copied before recordCall changes them.
struct Call {
    int kind;
    int32_t index;
    int32_t drawOnBoth;
    int32_t multibyteFontMode;
};
std::vector<Call> calls;
// The job whose fields recordCall reads. Set it before a draw made under a Recorder: recordCall
// dereferences it without a check.
JobContext *current = nullptr;

// The kind is a template argument because the table holds plain functions, which cannot carry a
// value of their own.
template <int Kind> int32_t recordCall(int32_t, int32_t index) {
    calls.push_back({Kind, index, current->drawOnBoth, current->multibyteFontMode});
    // Cleared after it is noted, so a 1 in a later call was set again for that call and is not
    // left over from the one before.
    current->drawOnBoth = 0;
    return 0;
}

// Replaces every drawer by one that notes its call; puts the table back.
class Recorder {
public:
    // The whole table is copied into saved_ before the body overwrites its entries; the member
    // initializer keeps that order.
    Recorder() : saved_(itemDrawers()) {
        calls.clear();
        ItemDrawerTable &t = itemDrawers();
        t.byKind[2] = recordCall<2>;
        t.byKind[3] = recordCall<3>;
        t.byKind[7] = recordCall<7>;
        t.byKind[8] = recordCall<8>;
        t.byKind[9] = recordCall<9>;
        // 90 is no kind, only a mark that tells this second GRID drawer apart from byKind[9] in
        // the recorded calls.
        t.gridCellFonts = recordCall<90>;
        t.byKind[10] = recordCall<10>;
        t.byKind[15] = recordCall<15>;
        t.byKind[19] = recordCall<19>;
        t.byKind[20] = recordCall<20>;
    }
    // Runs as well when an ASSERT leaves the test early, so the next test finds the real drawers.
    ~Recorder() { itemDrawers() = saved_; }

private:
    ItemDrawerTable saved_;
};

// Joins the calls in their order as kind:index, such as "2:0 3:0", so one comparison covers the
// choice of drawers, their order and their number.
std::string drawn() {
    std::string s;
    for (const Call &c : calls)
        s += (s.empty() ? "" : " ") + std::to_string(c.kind) + ":" + std::to_string(c.index);
    return s;
}

// Two GRID items differ only in the font index, 0 against -1, and reach different drawers. The
// second line is kept out of the draw order and is reached through the group alone, which gives
// the "2:1" in the expected calls. The group also names a DATA and a TEXT2 record that were
// already drawn, so those are drawn twice.
fb::Form drawingForm() {
    fb::Form f = plainForm();
    f.fonts = {{0, 0, "Arial"}};
    fb::Section &s = f.sections[0];
    s.items = {fb::line(0, 0, 10, 0),
               fb::box(0, 0, 5, 5),
               fb::text(0, 0, 5, 5, "t"),
               fb::data(0, 0, 5, 5, "d"),
               fb::item(KIND_GRID).i16(GRID_FONT_INDEX, 0).withText("g"),
               fb::item(KIND_GRID).i16(GRID_FONT_INDEX, -1).withText("h"),
               fb::big(11, true, "b"),
               fb::item(KIND_BOX2),
               fb::item(KIND_TEXT2).withText("x"),
               fb::item(KIND_DATA2).withText("y"),
               fb::line(1, 1, 1, 1).notInOrder(),
               fb::group({{KIND_LINE, 1}, {KIND_DATA, 0}, {KIND_TEXT2, 0}})};
    return f;
}

} // namespace

TEST_F(FormJobTest, DrawFormResults) {
    const int32_t h = open(DEVICE_PDF);
    ASSERT_EQ(kbSetForm(h, write(drawingForm()).c_str(), 1, nullptr, 100, 0, 0), 0);
    EXPECT_EQ(kbDrawForm(0, KB_DRAW_ALL), KB_ERR_BAD_HANDLE);
    EXPECT_EQ(kbDrawForm(h, KB_DRAW_ALL), KB_ERR_NO_DOCUMENT); // no document
    ASSERT_EQ(kbStartDoc(h, "doc", nullptr), 0);
    // With the page closed here, the successful draw at the end has to open one itself.
    ASSERT_EQ(kbEndPage(h), 0);
    EXPECT_EQ(job(h).pageOpen, 0);
    // Set by hand so that the reset by the failing call below can be seen.
    job(h).pdfFontWarning = 1;
    EXPECT_EQ(kbDrawForm(h, 4), KB_ERR_BAD_ARGUMENT); // the warnings are reset first, no page is opened
    EXPECT_EQ(job(h).pdfFontWarning, 0);
    EXPECT_EQ(job(h).pageOpen, 0);
    EXPECT_EQ(kbDrawForm(h, 0), KB_ERR_BAD_ARGUMENT);
    EXPECT_EQ(kbDrawForm(h, KB_DRAW_ALL), 0);
    EXPECT_EQ(job(h).pageOpen, 1);
    EXPECT_EQ(job(h).drawMode, 1);
    kbAbortDoc(h);
}

TEST_F(FormJobTest, DrawFormReachesEachKindsDrawer) {
    const int32_t h = open(DEVICE_PDF);
    ASSERT_EQ(kbSetForm(h, write(drawingForm()).c_str(), 1, nullptr, 100, 0, 0), 0);
    ASSERT_EQ(kbStartDoc(h, "doc", nullptr), 0);
    Recorder recorder;
    current = &job(h);
    // Starts at 0, so a 1 seen by a drawer comes from kbDrawForm, and the 0 checked at the end
    // shows that it was put back.
    job(h).multibyteFontMode = 0;
    // Modes 2 and 3 split the 13 calls of mode 1 into 8 and 5: mode 3 takes kinds 8, 9, 90 and 20,
    // mode 2 the others. Members of a group are filtered the same way, so "2:1 8:0 19:0" becomes
    // "2:1 19:0" in mode 2 and "8:0" in mode 3.
    struct Case {
        int mode;
        const char *expected;
    } cases[] = {
        {1, "2:0 3:0 7:0 8:0 9:0 90:1 10:0 15:0 19:0 20:0 2:1 8:0 19:0"},
        {2, "2:0 3:0 7:0 10:0 15:0 19:0 2:1 19:0"},
        {3, "8:0 9:0 90:1 20:0 8:0"},
    };
    for (const Case &c : cases) {
        // The Recorder empties the list only when it is built, so each draw needs its own clear.
        calls.clear();
        ASSERT_EQ(kbDrawForm(h, c.mode), 0);
        EXPECT_EQ(drawn(), c.expected) << "mode " << c.mode;
    }
    calls.clear();
    ASSERT_EQ(kbDrawForm(h, KB_DRAW_ALL), 0);
    for (const Call &c : calls) {
        // The basic kinds draw on both outputs; a GRID with a common font runs
        // in multibyte font mode, and the mode is put back after it.
        EXPECT_EQ(c.drawOnBoth, c.kind <= 10 || c.kind == 90 ? 1 : 0) << c.kind;
        EXPECT_EQ(c.multibyteFontMode, c.kind == 9 ? 1 : 0) << c.kind;
    }
    EXPECT_EQ(job(h).multibyteFontMode, 0);
    current = nullptr;
    kbAbortDoc(h);
}

TEST_F(FormJobTest, DamagedRecordsGoToStandardError) {
    fb::Form f = plainForm();
    // A status of 1 marks the line as damaged. It is reported and passed over, while the box after
    // it is still drawn and the form's result stays 0.
    f.sections[0].items = {fb::line(0, 0, 1, 1).i16(ITEM_STATUS, 1), fb::box(0, 0, 1, 1)};
    const int32_t h = open(DEVICE_PDF);
    ASSERT_EQ(kbSetForm(h, write(f).c_str(), 1, nullptr, 100, 0, 0), 0);
    ASSERT_EQ(kbStartDoc(h, "doc", nullptr), 0);
    Recorder recorder;
    current = &job(h);
    // The capture spans the draw alone, so the text found belongs to it.
    testing::internal::CaptureStderr();
    EXPECT_EQ(kbDrawForm(h, KB_DRAW_ALL), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("LINE 2"), std::string::npos) << err;
    EXPECT_EQ(drawn(), "3:0");
    current = nullptr;
    kbAbortDoc(h);
}

// The expected values repeat the order of the integer divisions, since another order could
// truncate differently.
TEST_F(FormJobTest, PenWidthsAtTheJobsResolution) {
    const int32_t pdf = open(DEVICE_PDF);
    const int32_t jpeg = open(DEVICE_JPEG);
    // PDF: dots as given, at the job zoom; page images: dots of dotDpi.
    EXPECT_EQ(penWidthToDots(pdf, 2), 2 * job(pdf).zoom / 100);
    EXPECT_EQ(penWidthToDots(jpeg, 3), job(jpeg).outputDpi * 3 / job(jpeg).dotDpi * job(jpeg).zoom / 100);
    // Above PEN_CODE_MM100 the width counts hundredths of a millimetre. 254 of them are a tenth of
    // an inch: at 600 dpi, 2540000 / 600 is 4233 and 254000 / 4233 gives 60 dots, before the zoom.
    EXPECT_EQ(penWidthToDots(pdf, PEN_CODE_MM100 + 254),
              254 * 1000 / (2540000 / job(pdf).outputDpi) * job(pdf).zoom / 100);
    EXPECT_EQ(penWidthForDpi(pdf, 3, 300, 100), 3 * 300 / job(pdf).dotDpi); // only printers keep dots
    // A handle without a job gives width 0.
    EXPECT_EQ(penWidthToDots(0, 5), 0);
}

TEST_F(FormJobTest, DrawShapePasses) {
    const int32_t h = open(DEVICE_PDF);
    // All zero, so every effect is off.
    uint8_t fx[ITEM_EFFECTS_SIZE] = {};
    ShapeArgs shape{};
    shape.objectKind = 3;
    shape.effects = fx;
    EXPECT_EQ(drawShape(h, shape), -1); // no shadow, no frame
    job(h).directMode = 1;
    shape.mainPass = 1;
    EXPECT_EQ(drawShape(h, shape), 0); // direct mode draws nothing
}

// The cell offset is added before the zoom, the origin and section offsets after it, and the
// origin offset is subtracted. For x: 1540 * 150 / 100 is 2310, plus 30 and 7 is 2347, and 2347 *
// 600 / 1440 gives 977.
TEST_F(FormJobTest, FormPointsToDeviceDots) {
    const int32_t h = open(DEVICE_JPEG);
    ASSERT_EQ(kbSetForm(h, write(plainForm()).c_str(), 1, nullptr, 100, 0, 0), 0);
    JobContext &j = job(h);
    j.zoom = 150;
    j.outputDpi = 600;
    j.labelCellX = 100;
    j.labelCellY = -40;
    j.originOffsetX = -30;
    j.originOffsetY = 20;
    j.sectionOffsetX = 7;
    j.sectionOffsetY = 1000;
    EXPECT_EQ(formToDeviceX(j, 1440), ((1440 + 100) * 150 / 100 + 30 + 7) * 600 / 1440);
    EXPECT_EQ(formToDeviceY(j, -500), ((-500 - 40) * 150 / 100 - 20 + 1000) * 600 / 1440);
    // The sum is -3060 - 20 + 1000 = -2080, and -2080 * 600 / 1440 is -866.67, which gives -866;
    // rounding down would give -867.
    EXPECT_EQ(formToDeviceY(j, -2000),
              ((-2000 - 40) * 150 / 100 - 20 + 1000) * 600 / 1440); // truncates toward 0
}

TEST_F(FormJobTest, ItemPens) {
    const int32_t h = open(DEVICE_JPEG);
    JobContext &j = job(h);
    ASSERT_EQ(j.osPlatformId, 2);
    setColorOutput(j, 1);
    // Platform 2 with a width above 1 gives an extended pen, other rows a plain one. Cap and join
    // count round, square, flat and round, miter, bevel from 0; a join of 7 falls back to round.
    struct Case {
        int32_t platform, width, style, cap, join, colour;
        bool extended;
        int32_t expectedWidth;
        uint32_t styleBits;
    } cases[] = {
        {2, 3, 0, 2, 2, 0x123456, true, 3, win::PS_GEOMETRIC | win::PS_ENDCAP_FLAT | win::PS_JOIN_BEVEL},
        {2, 4, 1, 1, 1, 0x123456, true, 4, win::PS_GEOMETRIC | 1 | win::PS_ENDCAP_SQUARE | win::PS_JOIN_MITER},
        {2, 5, 0, 0, 7, 0x123456, true, 5, win::PS_GEOMETRIC | win::PS_ENDCAP_ROUND | win::PS_JOIN_ROUND},
        {2, 1, 2, 0, 0, 0x123456, false, 1, 2},
        {1, 3, 1, 0, 0, 0x123456, false, 1, 1}, // styled cosmetic pens are one dot wide
        {1, 3, 0, 0, 0, 0x123456, false, 3, 0},
    };
    for (const Case &c : cases) {
        j.osPlatformId = c.platform;
        win::HPEN pen = createItemPen(h, c.width, c.style, c.colour, c.cap, c.join);
        ASSERT_NE(pen, nullptr);
        if (c.extended) {
            // The type is checked first because GetObjectA fills an EXTLOGPEN for an extended pen
            // and a LOGPEN for a plain one.
            ASSERT_EQ(win::GetObjectType(pen), win::OBJ_EXTPEN);
            win::EXTLOGPEN lp{};
            ASSERT_GT(win::GetObjectA(pen, sizeof lp, &lp), 0);
            EXPECT_EQ(lp.elpPenStyle, c.styleBits) << c.width;
            EXPECT_EQ(static_cast<int32_t>(lp.elpWidth), c.expectedWidth);
            EXPECT_EQ(lp.elpColor, static_cast<uint32_t>(c.colour));
        } else {
            ASSERT_EQ(win::GetObjectType(pen), win::OBJ_PEN);
            win::LOGPEN lp{};
            ASSERT_GT(win::GetObjectA(pen, sizeof lp, &lp), 0);
            EXPECT_EQ(lp.lopnStyle, c.styleBits);
            EXPECT_EQ(lp.lopnWidth.x, c.expectedWidth);
        }
        // The caller owns the pen that createItemPen returns.
        win::DeleteObject(pen);
    }
    // Monochrome output draws black.
    setColorOutput(j, 0);
    win::HPEN pen = createItemPen(h, 1, 0, 0x0000FF, 0, 0);
    win::LOGPEN lp{};
    ASSERT_GT(win::GetObjectA(pen, sizeof lp, &lp), 0);
    EXPECT_EQ(lp.lopnColor, 0u);
    win::DeleteObject(pen);
}
