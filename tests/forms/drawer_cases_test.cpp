// Edge cases of the basic item drawers: their results, one-dot lines, pens
// of code 0 and hairline styles, polygons as straight runs or cubic curves,
// and the drawing state text items leave.
#include <algorithm>

#include "core/basic_item_format.h"
#include "core/form_position.h"
#include "draw/device_layer.h"
#include "draw/device_pdf_calls.h"
#include "draw/item_pen.h"
#include "form_job_fixture.h"
#include "forms/form_draw.h"
#include "forms/item_drawers.h"

using namespace form;

namespace {

// Draws small forms built in memory and checks what the item drawers leave behind: return codes,
// dots in a bitmap, the selected pen, the job's itemDrawState and the calls handed to the PDF
// writer. Tests of pixels or PDF calls go through drawn, which runs kbDrawForm; tests of the
// drawing state use the bare item walk, because kbDrawForm puts the job's own state back. Some
// tests swap the shared drawer table or PDF call table, and these must be restored before another
// job draws.
fb::Item polygonItem(std::vector<std::pair<int32_t, int32_t>> points, int straight, int closed) {
    return fb::item(KIND_POLYGON)
        .i16(POLYGON_STRAIGHT, straight)
        .i16(POLYGON_CLOSED, closed)
        .i32(POLYGON_PEN_WIDTH, 1)
        .withPoints(std::move(points));
}

class DrawerCases : public FormJobTest {
protected:
    // The form's file name carries the handle, so several jobs of one test do not overwrite each
    // other's form. A PDF job is started without an output name, the others with a bitmap path.
    int32_t started(int32_t kind, const fb::Form &form) {
        const int32_t h = open(kind);
        EXPECT_EQ(kbSetForm(h, write(form, "f" + std::to_string(h) + ".frm").c_str(), 1, nullptr, 100, 0, 0),
                  0);
        EXPECT_EQ(kbStartDoc(h, "cases", kind == DEVICE_PDF ? nullptr : path("p.bmp").c_str()), 0);
        return h;
    }
    int32_t drawn(int32_t kind, const fb::Form &form) {
        const int32_t h = started(kind, form);
        EXPECT_EQ(kbDrawForm(h, KB_DRAW_ALL), 0);
        return h;
    }
    // The items drawn by the item walk alone, which leaves its drawing state
    // for the next item (kbDrawForm puts the job's own back after the walk).
    int32_t walked(int32_t kind, const fb::Form &form) {
        const int32_t h = started(kind, form);
        drawPageItems(h);
        return h;
    }
    // The margins are zeroed so that dev() of an item's own coordinate gives the dot to probe.
    fb::Form formOf(std::vector<fb::Item> items) {
        fb::Form f = plainForm();
        f.sections[0].marginLeft = f.sections[0].marginTop = 0;
        f.sections[0].items = std::move(items);
        return f;
    }
    bool inked(int32_t h, int x, int y) {
        return win::GetPixel(job(h).outputDc, x, y) != win::RGB(255, 255, 255);
    }
    // Tests pass y positions through this as well, which relies on both axes scaling alike and on
    // the zero margins of formOf.
    int dev(int32_t h, int32_t twips) { return formToDeviceX(job(h), twips); }
};

TEST_F(DrawerCases, PolygonResults) {
    fb::Form f = formOf({polygonItem({{1440, 1440}, {720, 0}, {0, 720}}, 1, 1), polygonItem({}, 1, 0),
                         // Claims more points than its one record holds.
                         polygonItem({}, 1, 0).i32(POLYGON_POINT_COUNT, 8)});
    const int32_t h = drawn(DEVICE_BMP, f);
    // The drawers take record indexes, not positions in the item list, so the list is mapped
    // first.
    const std::vector<int32_t> at = fb::itemIndexes(f.sections[0]);
    EXPECT_EQ(drawPolygonItem(h, at[0]), 0);
    EXPECT_EQ(drawPolygonItem(h, at[1]), -1) << "no point";
    EXPECT_EQ(drawPolygonItem(h, at[2]), 0) << "the count held to the seven points its one record holds";
    // The loaded record itself carries the reduced count: 8 was written to the form file and 7 is
    // read back here.
    EXPECT_EQ(readI32(job(h).formLayouts[0].items[KIND_POLYGON] + at[2] * ITEM_RECORD_SIZES[KIND_POLYGON],
                      POLYGON_POINT_COUNT),
              POLYGON_POINTS_PER_RECORD);
    EXPECT_EQ(drawPolygonItem(h, 99), 0) << "no such record";
    EXPECT_EQ(drawLineItem(h, 99), 0);
    EXPECT_EQ(drawTextItem(h, 99), 0);
    EXPECT_EQ(drawLineItem(0, 0), 0) << "no job";
}

TEST_F(DrawerCases, PenCodesOfLinesAndBoxes) {
    fb::Form f = formOf({
        fb::line(1440, 1440, 0, 0, 0),                 // one dot
        fb::box(2880, 1440, 2880, 1440, 0),            // no outline, no fill
        fb::box(2880, 4320, 2880, 1440, -win::PS_DOT), // dotted hairline
        fb::box(2880, 7200, 2880, 1440, 1),            // solid
    });
    const int32_t h = drawn(DEVICE_BMP, f);
    EXPECT_TRUE(inked(h, dev(h, 1440), dev(h, 1440)));
    EXPECT_FALSE(inked(h, dev(h, 1440) + 2, dev(h, 1440)));
    // Gives the share of inked dots along a box's top edge. The scan starts and ends two dots
    // inside the corners, so the side edges do not count.
    auto topEdge = [&](int32_t y) {
        int n = 0;
        const int left = dev(h, 2880) + 2, right = dev(h, 5760) - 2;
        for (int x = left; x <= right; ++x) n += inked(h, x, dev(h, y));
        return static_cast<double>(n) / (right - left + 1);
    };
    EXPECT_EQ(topEdge(1440), 0.0);
    // A dotted edge has both ink and gaps, so its share lies between the exact 0.0 of no outline
    // and 1.0 of a solid one.
    EXPECT_GT(topEdge(4320), 0.2);
    EXPECT_LT(topEdge(4320), 0.8);
    EXPECT_EQ(topEdge(7200), 1.0);
    // A box without rounding reaches one dot past its right and bottom edge.
    EXPECT_TRUE(inked(h, dev(h, 5760), dev(h, 8640)));
    EXPECT_FALSE(inked(h, dev(h, 5760) + 1, dev(h, 8640) + 1));
}

TEST_F(DrawerCases, MonochromeFormsDrawInBlackOnWhite) {
    fb::Form f =
        formOf({fb::line(1440, 1440, 2880, 0, 1).i32(LINE_PEN_COLOUR, 0x0000FF),
                fb::box(1440, 2880, 2880, 1440, 1).i16(SHAPE_FILL_CODE, 1).i32(SHAPE_PEN_COLOUR, 0x00FF00)});
    f.colorOutput = 0;
    const int32_t h = walked(DEVICE_BMP, f);
    EXPECT_EQ(win::GetPixel(job(h).outputDc, dev(h, 2880), dev(h, 1440)), 0u);
    // The box spans 1440 to 4320 across and 2880 to 4320 down, so this dot is its centre and tests
    // the fill, not the outline.
    EXPECT_EQ(win::GetPixel(job(h).outputDc, dev(h, 2880), dev(h, 3600)), 0u);
    EXPECT_EQ(job(h).itemDrawState.backgroundColour, 0xFFFFFF);
    EXPECT_EQ(job(h).itemDrawState.penColour, 0);
}

// Stand-ins for a version-2 line that leave a pen of code 1 and colour black
// selected that a plain line must not take over: dashed, or geometric with
// square caps and mitred joins.
int32_t leavePen(int32_t handle, bool geometric) {
    JobContext *job = liveJob(handle);
    const int32_t width = std::max(2, penWidthToDots(handle, 1));
    win::HPEN pen = nullptr;
    if (geometric) {
        const win::LOGBRUSH brush{win::BS_SOLID, 0, 0};
        pen = win::ExtCreatePen(win::PS_GEOMETRIC | win::PS_SOLID | win::PS_ENDCAP_SQUARE | win::PS_JOIN_MITER,
                                static_cast<win::DWORD>(width), &brush, 0, nullptr);
    } else {
        pen = win::CreatePen(win::PS_DASH, 0, 0);
    }
    devReplaceObject(handle, job->outputDc, pen);
    // The state must describe the pen just selected. Width code 1 and colour 0 agree with the
    // plain line that follows, leaving only the style, or the cap and join, to show that the pen
    // does not fit.
    ItemDrawState &state = job->itemDrawState;
    state.penWidthCode = 1;
    state.penStyle = geometric ? win::PS_SOLID : win::PS_DASH;
    state.penCap = geometric ? 1 : 0;
    state.penJoin = geometric ? 1 : 0;
    state.penColour = 0;
    return 0;
}
// These two have the signature of an ItemDrawer, so they can sit in the drawer table; the item
// index is ignored.
int32_t leaveDashed(int32_t handle, int32_t) { return leavePen(handle, false); }
int32_t leaveSquareCapped(int32_t handle, int32_t) { return leavePen(handle, true); }

TEST_F(DrawerCases, ALineMakesItsOwnPenWhenStyleCapOrJoinDiffer) {
    for (ItemDrawer before : {leaveDashed, leaveSquareCapped}) {
        // The table is shared by all jobs, so a copy is kept and put back right after the walk,
        // before an ASSERT can leave the test.
        const ItemDrawerTable saved = itemDrawers();
        itemDrawers().byKind[KIND_LINE2] = before;
        const int32_t h = walked(DEVICE_BMP, formOf({fb::item(KIND_LINE2), fb::line(1440, 1440, 2880, 0, 1)}));
        itemDrawers() = saved;
        const win::HGDIOBJ pen = win::GetCurrentObject(job(h).outputDc, win::OBJ_PEN);
        ASSERT_EQ(win::GetObjectType(pen), win::OBJ_PEN) << "a cosmetic pen of its own";
        win::LOGPEN lp{};
        ASSERT_EQ(win::GetObjectA(pen, sizeof lp, &lp), static_cast<int>(sizeof lp));
        EXPECT_EQ(lp.lopnStyle, static_cast<win::UINT>(win::PS_SOLID));
        EXPECT_EQ(job(h).itemDrawState.penStyle, win::PS_SOLID);
        EXPECT_EQ(job(h).itemDrawState.penCap, 0);
        EXPECT_EQ(job(h).itemDrawState.penJoin, 0);
    }
}

// Point counts of the polygon calls handed to the PDF writer.
std::vector<std::pair<std::string, int32_t>> handed;
// The three recorders note which call came and its point count, then return 1 without writing to
// the PDF.
int32_t notePolygon(PdfDocument *, const int32_t *, int32_t n) {
    handed.emplace_back("polygon", n);
    return 1;
}
int32_t notePolyline(PdfDocument *, const int32_t *, int32_t n) {
    handed.emplace_back("polyline", n);
    return 1;
}
int32_t noteBezier(PdfDocument *, const int32_t *, int32_t n) {
    handed.emplace_back("bezier", n);
    return 1;
}

TEST_F(DrawerCases, PolygonsAsRunsAndCurves) {
    // Only the three polygon calls are replaced in this copy; the rest of the page still goes to
    // the real writer.
    DevicePdfCalls calls = pdfWriterCalls();
    calls.polygon = notePolygon;
    calls.polyline = notePolyline;
    calls.polyBezier = noteBezier;
    const std::vector<std::pair<int32_t, int32_t>> three{{1440, 1440}, {720, 0}, {720, 720}};
    const std::vector<std::pair<int32_t, int32_t>> four{{1440, 1440}, {720, 0}, {720, 720}, {0, 720}};
    std::vector<std::pair<int32_t, int32_t>> nine{{1440, 1440}};
    for (int j = 1; j < 9; ++j) nine.emplace_back(100 * j, (j % 2) * 300);
    // Three points are handed on as straight runs even with straight 0. Curves need 3n + 1 points
    // for n cubic pieces: four points open give 4 (one piece) and closed 7 (two), nine give 13
    // (four) and closed 16 (five), so closing adds one piece.
    struct Case {
        std::vector<std::pair<int32_t, int32_t>> points;
        int straight, closed;
        std::pair<std::string, int32_t> want;
    } cases[] = {
        {three, 0, 0, {"polyline", 3}}, {three, 0, 1, {"polygon", 3}}, {four, 1, 1, {"polygon", 4}},
        {four, 0, 0, {"bezier", 4}},    {four, 0, 1, {"bezier", 7}},   {nine, 0, 0, {"bezier", 13}},
        {nine, 0, 1, {"bezier", 16}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.points.size()) + " points, straight " + std::to_string(c.straight) +
                     ", closed " + std::to_string(c.closed));
        handed.clear();
        setDevicePdfCalls(&calls);
        drawn(DEVICE_PDF, formOf({polygonItem(c.points, c.straight, c.closed)}));
        // The table set above is a local of this test, so the pointer to it must not stay
        // installed once the case is drawn.
        setDevicePdfCalls(nullptr);
        ASSERT_EQ(handed.size(), 1u);
        EXPECT_EQ(handed[0], c.want);
    }
}

TEST_F(DrawerCases, TextItemsSetTheirColourAndFontsAndDataNeedsAValue) {
    // DATA fields take values by name in forms before version 701.
    fb::Form f = plainForm(501);
    f.fonts = {fb::Font{0, 0, "IPAGothic"}};
    // Offset 60 holds the text colour and offset 24 the font size; the two items differ in both,
    // which shows whose settings are in force.
    f.sections[0].items = {fb::text(1440, 1440, 2880, 720, "TEXT").i32(60, 0x0000C0).i16(24, 120),
                           fb::data(1440, 2880, 2880, 720, "NAME\t@@@@@@@@").i32(60, 0x00C000).i16(24, 140)};
    const int32_t h = open(DEVICE_BMP);
    ASSERT_EQ(kbSetForm(h, write(f).c_str(), 1, nullptr, 100, 0, 0), 0);
    ASSERT_EQ(kbStartDoc(h, "text", path("t.bmp").c_str()), 0);
    drawPageItems(h);
    // Without a value the DATA item leaves everything as the TEXT item set it.
    const ItemDrawState &state = job(h).itemDrawState;
    EXPECT_EQ(state.brushColour2, 0x0000C0);
    EXPECT_EQ(state.fontSize, 120);
    EXPECT_EQ(win::GetTextColor(job(h).outputDc), 0x0000C0u);
    EXPECT_NE(job(h).textContext.measureFont, nullptr);
    EXPECT_NE(job(h).textContext.outputFont, nullptr);

    ASSERT_EQ(kbSetFieldText(h, "NAME", "value"), 0);
    // Both items are drawn again, and the DATA item comes last, so its colour and size are the
    // ones left. The reference state sees the new values.
    drawPageItems(h);
    EXPECT_EQ(state.brushColour2, 0x00C000);
    EXPECT_EQ(state.fontSize, 140);
    EXPECT_EQ(state.backgroundMode, win::TRANSPARENT);
    EXPECT_EQ(win::GetTextColor(job(h).outputDc), 0x00C000u);
    // kbDrawForm gives the page the job's own text colour back.
    ASSERT_EQ(kbSetLong(h, KB_LONG_TEXT_COLOUR, 0x804020), 0);
    // The walk inside still ends on the DATA item's 0x00C000, so finding 0x804020 afterwards shows
    // the restore.
    ASSERT_EQ(kbDrawForm(h, KB_DRAW_ALL), 0);
    EXPECT_EQ(win::GetTextColor(job(h).outputDc), 0x804020u);
}

} // namespace
