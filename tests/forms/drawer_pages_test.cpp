// The basic item drawers on real pages: a form with every basic kind printed
// to a BMP page-image job (the page bitmap read back before the page ends)
// and to a PDF job (rendered by pdftoppm). The shapes land where the item
// transform puts them, both outputs agree, a styled pen left selected by
// another drawer is not reused, and an oversized corner radius stays inside
// its box.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "core/basic_item_format.h"
#include "core/form_position.h"
#include "draw/device_layer.h"
#include "draw/device_pdf_calls.h"
#include "draw/item_pen.h"
#include "form_job_fixture.h"
#include "forms/form_draw.h"
#include "forms/item_drawers.h"
#include "support/page_bitmap.h"

using namespace form;

namespace {

constexpr uint32_t RED = 0x0000FF, GREEN = 0x00C000, BLUE = 0xFF0000;
constexpr int32_t FILL_SOLID_CODE = 1;

using kbtest::Box;
using kbtest::grown;
using kbtest::inkIn;
using kbtest::Raster;
using kbtest::rgbOf;
using kbtest::show;

// The page bitmap of an image job, read through GDI before the page ends.
Raster pageBitmap(JobContext &job) { return pageRaster(job); }

// Page 1 of a PDF file rendered without antialiasing at `dpi`.
Raster renderPdf(const std::string &pdf, int dpi) { return kbtest::renderPdfPage(pdf, dpi); }

// Colours within a few steps per channel (the PDF renderer rounds its own).
::testing::AssertionResult sameColour(uint32_t got, uint32_t want) {
    for (int shift : {0, 8, 16}) {
        const int a = static_cast<int>((got >> shift) & 0xFF), b = static_cast<int>((want >> shift) & 0xFF);
        if (std::abs(a - b) > 4)
            return ::testing::AssertionFailure() << std::hex << "0x" << got << " is not 0x" << want;
    }
    return ::testing::AssertionSuccess();
}

// Items in twips; every shape has the page to itself around it.
struct Place {
    int32_t x, y, w, h;
};
constexpr Place LINE_AT{1440, 1440, 2880, 0};
constexpr Place BOX_AT{1440, 2880, 2880, 1440};
constexpr Place CIRCLE_AT{5760, 1440, 2880, 2880};
constexpr Place PIE_AT{5760, 5040, 2880, 2880};
constexpr Place TRIANGLE_AT{1440, 5040, 2880, 1440};
constexpr Place ROUNDED_AT{1440, 7920, 2880, 1440};
constexpr Place CURVE_AT{5760, 8640, 2880, 1440};

fb::Item shape(int kind, const Place &p, int32_t penCode, uint32_t colour, int32_t fill) {
    return fb::item(kind)
        .i16(ITEM_BACKGROUND_MODE, 1)
        .i16(SHAPE_FILL_CODE, fill)
        .i32(SHAPE_PEN_WIDTH, penCode)
        .i32(SHAPE_X, p.x)
        .i32(SHAPE_Y, p.y)
        .i32(SHAPE_WIDTH, p.w)
        .i32(SHAPE_HEIGHT, p.h)
        .i32(kind == KIND_ARC ? ARC_PEN_COLOUR : SHAPE_PEN_COLOUR, colour)
        .i32(kind == KIND_ARC ? ARC_BACKGROUND_COLOUR : SHAPE_BACKGROUND_COLOUR, 0xFFFFFF);
}

fb::Item polygon(const Place &p, std::vector<std::pair<int32_t, int32_t>> points, int straight, int closed,
                 uint32_t colour, int32_t fill) {
    return fb::item(KIND_POLYGON)
        .i16(ITEM_BACKGROUND_MODE, 1)
        .i16(SHAPE_FILL_CODE, fill)
        .i16(POLYGON_STRAIGHT, straight)
        .i16(POLYGON_CLOSED, closed)
        .i32(POLYGON_PEN_WIDTH, 2)
        .i32(POLYGON_X, p.x)
        .i32(POLYGON_Y, p.y)
        .i32(POLYGON_WIDTH, p.w)
        .i32(POLYGON_HEIGHT, p.h)
        .i32(POLYGON_PEN_COLOUR, colour)
        .withPoints(std::move(points));
}

fb::Form everyKindForm() {
    fb::Form f = plainForm();
    f.fonts = {fb::Font{0, 0, "IPAGothic"}};
    fb::Section &s = f.sections[0];
    s.marginLeft = 0;
    s.marginTop = 0;
    s.items = {
        fb::line(LINE_AT.x, LINE_AT.y, LINE_AT.w, 0, 3).i16(ITEM_BACKGROUND_MODE, 1).i32(LINE_PEN_COLOUR, RED),
        shape(KIND_BOX, BOX_AT, 2, BLUE, FILL_SOLID_CODE),
        shape(KIND_CIRCLE, CIRCLE_AT, 2, RED, 0),
        // A pie over the top-right quarter: from the right end of the middle
        // line round to the top end of the centre line.
        shape(KIND_ARC, PIE_AT, 2, GREEN, FILL_SOLID_CODE)
            .i16(ARC_MODE, 2)
            .i32(ARC_START_X, PIE_AT.w)
            .i32(ARC_START_Y, PIE_AT.h / 2)
            .i32(ARC_END_X, PIE_AT.w / 2)
            .i32(ARC_END_Y, 0),
        polygon(TRIANGLE_AT, {{TRIANGLE_AT.x, TRIANGLE_AT.y}, {TRIANGLE_AT.w, 0}, {0, TRIANGLE_AT.h}}, 1, 1,
                GREEN, FILL_SOLID_CODE),
        // A corner radius far beyond half of either side.
        shape(KIND_BOX, ROUNDED_AT, 2, BLUE, FILL_SOLID_CODE)
            .i16(BOX_CORNER_BITS, 15)
            .i32(BOX_CORNER_RADIUS, 100000),
        // An open curve of four points: one cubic piece.
        polygon(CURVE_AT,
                {{CURVE_AT.x, CURVE_AT.y + CURVE_AT.h},
                 {CURVE_AT.w / 3, -CURVE_AT.h},
                 {2 * CURVE_AT.w / 3, -CURVE_AT.h},
                 {CURVE_AT.w, 0}},
                0, 0, RED, 0),
        fb::text(1440, 10080, 2880, 720, "TEXT"),
        fb::data(1440, 10800, 2880, 720, "FIELD"),
    };
    return f;
}

// A form box in the dots of a job.
Box deviceBox(const JobContext &job, const Place &p) {
    return {formToDeviceX(job, p.x), formToDeviceY(job, p.y), formToDeviceX(job, p.x + p.w),
            formToDeviceY(job, p.y + p.h)};
}

Box scaledBox(const Box &b, double f) {
    auto s = [f](int v) { return static_cast<int>(v * f + 0.5); };
    return {s(b.left), s(b.top), s(b.right), s(b.bottom)};
}

// What every output must show of the every-kind form, given the device boxes.
void expectShapes(const Raster &r, const std::function<Box(const Place &)> &box, const char *what) {
    SCOPED_TRACE(what);
    const Box line = box(LINE_AT);
    const int lineY = line.top;
    EXPECT_TRUE(sameColour(r.at((line.left + line.right) / 2, lineY), rgbOf(RED))) << show(line);
    EXPECT_FALSE(r.inked((line.left + line.right) / 2, lineY - 8));
    EXPECT_FALSE(r.inked(line.left - 8, lineY + 1));

    const Box b = box(BOX_AT);
    EXPECT_TRUE(sameColour(r.at((b.left + b.right) / 2, (b.top + b.bottom) / 2), rgbOf(BLUE))) << show(b);
    EXPECT_FALSE(r.inked(b.left - 6, (b.top + b.bottom) / 2));
    EXPECT_FALSE(r.inked((b.left + b.right) / 2, b.bottom + 6));

    const Box c = box(CIRCLE_AT);
    const int cx = (c.left + c.right) / 2, cy = (c.top + c.bottom) / 2;
    EXPECT_FALSE(r.inked(cx, cy)) << "no brush: the inside stays white";
    EXPECT_FALSE(inkIn(r, {c.left - 1, cy - 1, c.left + 2, cy + 1}).empty()) << show(c);
    EXPECT_FALSE(inkIn(r, {cx - 1, c.bottom - 2, cx + 1, c.bottom + 1}).empty());
    EXPECT_FALSE(r.inked(c.left + 4, c.top + 4)) << "corner of the bounding box";

    const Box p = box(PIE_AT);
    const int px = (p.left + p.right) / 2, py = (p.top + p.bottom) / 2, q = (p.right - p.left) / 5;
    EXPECT_TRUE(sameColour(r.at(px + q, py - q), rgbOf(GREEN))) << "top-right quarter filled " << show(p);
    EXPECT_FALSE(r.inked(px - q, py + q)) << "bottom-left quarter empty";
    EXPECT_FALSE(r.inked(px - q, py - q));

    const Box t = box(TRIANGLE_AT);
    const int tw = t.right - t.left, th = t.bottom - t.top;
    EXPECT_TRUE(sameColour(r.at(t.left + tw / 4, t.top + th / 4), rgbOf(GREEN))) << show(t);
    EXPECT_FALSE(r.inked(t.left + 3 * tw / 4, t.top + 3 * th / 4));

    const Box rb = box(ROUNDED_AT);
    EXPECT_TRUE(sameColour(r.at((rb.left + rb.right) / 2, (rb.top + rb.bottom) / 2), rgbOf(BLUE))) << show(rb);
    EXPECT_FALSE(r.inked(rb.left + 2, rb.top + 2)) << "rounded corner";
    const Box ink = inkIn(r, grown(rb, 40));
    ASSERT_FALSE(ink.empty());
    EXPECT_GE(ink.left, rb.left - 2) << show(ink);
    EXPECT_GE(ink.top, rb.top - 2) << show(ink);
    EXPECT_LE(ink.right, rb.right + 2) << show(ink);
    EXPECT_LE(ink.bottom, rb.bottom + 2) << show(ink);

    const Box cv = box(CURVE_AT);
    EXPECT_TRUE(inkIn(r, {cv.left - 2, cv.bottom - 3, cv.left + 3, cv.bottom + 2}).left <= cv.left + 3)
        << "the curve starts at point 0 " << show(cv);
    EXPECT_FALSE(r.inked((cv.left + cv.right) / 2, cv.bottom - 2)) << "an open curve is not filled";
    const Box curveInk = inkIn(r, grown(cv, 20));
    EXPECT_GT(curveInk.top, cv.top + 2) << "a cubic piece stays below its control points";
}

class DrawerPages : public FormJobTest {
protected:
    // kbSetForm, kbStartDoc and kbDrawForm of a form on a new job; the page
    // stays open.
    int32_t drawn(int32_t kind, const fb::Form &form, const std::string &out = "") {
        lastOutput = path("out" + std::to_string(handles.size()));
        const int32_t h = open(kind);
        EXPECT_EQ(kbSetForm(h, write(form, "f" + std::to_string(h) + ".frm").c_str(), 1, nullptr, 100, 0, 0),
                  0);
        EXPECT_EQ(kbStartDoc(h, "drawers", out.empty() ? nullptr : out.c_str()), 0);
        EXPECT_EQ(kbDrawForm(h, KB_DRAW_ALL), 0);
        return h;
    }
    Raster pdfPage(int32_t h, int dpi) {
        const std::string pdf = lastOutput;
        EXPECT_EQ(kbEndPage(h), 0);
        EXPECT_EQ(kbEndDoc(h), 0);
        EXPECT_EQ(kbClose(h), 0);
        handles.erase(std::find(handles.begin(), handles.end(), h));
        return renderPdf(pdf, dpi);
    }
    std::string lastOutput; // output name of the job drawn last
};

TEST_F(DrawerPages, EveryBasicKindOnAnImagePageAndAPdfPageAgree) {
    const fb::Form form = everyKindForm();
    const int32_t image = drawn(DEVICE_BMP, form, path("page.bmp"));
    const Raster bitmap = pageBitmap(job(image));
    const JobContext &imageJob = job(image);
    ASSERT_GT(bitmap.width, 0);
    expectShapes(
        bitmap, [&](const Place &p) { return deviceBox(imageJob, p); }, "image page");

    const int32_t pdf = drawn(DEVICE_PDF, form);
    const JobContext pdfJob = job(pdf); // copy: the job is closed before the checks
    const int dpi = 144;
    const Raster rendered = pdfPage(pdf, dpi);
    ASSERT_GT(rendered.width, 0);
    // PDF jobs place items in the writer's units of 1/144 inch.
    const double toRender = static_cast<double>(dpi) / 144;
    expectShapes(
        rendered, [&](const Place &p) { return scaledBox(deviceBox(pdfJob, p), toRender); }, "PDF page");

    // The ink of each shape, in the image page's dots, within two dots.
    const double toImage = static_cast<double>(bitmap.width) / rendered.width;
    for (const Place *p : {&LINE_AT, &BOX_AT, &CIRCLE_AT, &PIE_AT, &TRIANGLE_AT, &ROUNDED_AT, &CURVE_AT}) {
        const Box window = grown(deviceBox(imageJob, *p), 12);
        const Box a = inkIn(bitmap, window);
        const Box b = scaledBox(inkIn(rendered, scaledBox(window, 1 / toImage)), toImage);
        ASSERT_FALSE(a.empty());
        EXPECT_NEAR(a.left, b.left, 2) << show(a) << " " << show(b);
        EXPECT_NEAR(a.top, b.top, 2) << show(a) << " " << show(b);
        EXPECT_NEAR(a.right, b.right, 2) << show(a) << " " << show(b);
        EXPECT_NEAR(a.bottom, b.bottom, 2) << show(a) << " " << show(b);
    }
}

// Stands in for a version-2 line: leaves a dashed pen of code 1 and colour
// black selected, and says so in the drawing state.
int32_t leaveDashedPen(int32_t handle, int32_t) {
    JobContext *job = liveJob(handle);
    const int32_t width = penWidthToDots(handle, 1);
    devReplaceObject(handle, job->outputDc, win::CreatePen(win::PS_DASH, width, 0));
    job->itemDrawState.penWidthCode = 1;
    job->itemDrawState.penStyle = win::PS_DASH;
    job->itemDrawState.penColour = 0;
    return 0;
}

// Share of the dots of a horizontal run that are inked.
double coverage(const Raster &r, int left, int right, int y) {
    int n = 0;
    for (int x = left; x <= right; ++x) n += r.inked(x, y);
    return static_cast<double>(n) / (right - left + 1);
}

TEST_F(DrawerPages, ALineDoesNotInheritADashedPenOfTheSameWidthAndColour) {
    const ItemDrawerTable saved = itemDrawers();
    itemDrawers().byKind[KIND_LINE2] = leaveDashedPen;
    fb::Form f = plainForm();
    fb::Section &s = f.sections[0];
    s.marginLeft = s.marginTop = 0;
    s.items = {fb::item(KIND_LINE2), fb::line(1440, 1440, 5760, 0, 1),
               // A dashed hairline of its own, to show what dashes look like.
               fb::line(1440, 2880, 5760, 0, -win::PS_DASH)};
    const int32_t h = drawn(DEVICE_BMP, f, path("pen.bmp"));
    itemDrawers() = saved;
    const Raster r = pageBitmap(job(h));
    const JobContext &j = job(h);
    const int left = formToDeviceX(j, 1440), right = formToDeviceX(j, 1440 + 5760);
    EXPECT_GT(coverage(r, left, right, formToDeviceY(j, 1440)), 0.97) << "solid";
    const double dashed = coverage(r, left, right, formToDeviceY(j, 2880));
    EXPECT_GT(dashed, 0.3);
    EXPECT_LT(dashed, 0.9) << "dashed";
}

// The outline points handed to the PDF writer: moves, lines and the
// control points of Bezier pieces, in order.
std::vector<win::POINT> outline;

int32_t noteMove(PdfDocument *d, int32_t x, int32_t y) {
    outline.push_back({x, y});
    return pdfWriterCalls().moveTo(d, x, y);
}
int32_t noteLine(PdfDocument *d, int32_t x, int32_t y) {
    outline.push_back({x, y});
    return pdfWriterCalls().lineTo(d, x, y);
}
int32_t noteBezier(PdfDocument *d, const int32_t *p, int32_t n) {
    for (int32_t i = 0; i < n; ++i) outline.push_back({p[2 * i], p[2 * i + 1]});
    return pdfWriterCalls().polyBezierTo(d, p, n);
}

// A closed outline whose control polygon turns one way only and never
// doubles back, so the path does not cross itself.
::testing::AssertionResult convexOutline(std::vector<win::POINT> p) {
    p.erase(
        std::unique(p.begin(), p.end(), [](win::POINT a, win::POINT b) { return a.x == b.x && a.y == b.y; }),
        p.end());
    if (p.size() > 1 && p.front().x == p.back().x && p.front().y == p.back().y) p.pop_back();
    if (p.size() < 3) return ::testing::AssertionFailure() << "too few points";
    int sign = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        const win::POINT a = p[i], b = p[(i + 1) % p.size()], c = p[(i + 2) % p.size()];
        const int64_t ux = b.x - a.x, uy = b.y - a.y, vx = c.x - b.x, vy = c.y - b.y;
        const int64_t cross = ux * vy - uy * vx;
        if (cross == 0 && ux * vx + uy * vy < 0)
            return ::testing::AssertionFailure() << "the outline turns back at point " << i + 1;
        const int s = cross > 0 ? 1 : cross < 0 ? -1 : 0;
        if (s != 0 && sign != 0 && s != sign)
            return ::testing::AssertionFailure() << "the outline turns both ways at point " << i + 1;
        if (s != 0) sign = s;
    }
    return ::testing::AssertionSuccess();
}

TEST_F(DrawerPages, ACornerRadiusBeyondHalfASideKeepsTheOutlineSimple) {
    DevicePdfCalls calls = pdfWriterCalls();
    calls.moveTo = noteMove;
    calls.lineTo = noteLine;
    calls.polyBezierTo = noteBezier;
    struct Restore {
        ~Restore() { setDevicePdfCalls(nullptr); }
    } restore;
    // All four corners, two corners of one side, and a radius that fits.
    for (auto [bits, radius] : {std::pair{15, 100000}, std::pair{5, 100000}, std::pair{3, 100000},
                                std::pair{15, 300}, std::pair{1, 100000}}) {
        SCOPED_TRACE("corners " + std::to_string(bits) + " radius " + std::to_string(radius));
        fb::Form f = plainForm();
        f.sections[0].items = {shape(KIND_BOX, ROUNDED_AT, 2, BLUE, FILL_SOLID_CODE)
                                   .i16(BOX_CORNER_BITS, bits)
                                   .i32(BOX_CORNER_RADIUS, radius)};
        outline.clear();
        setDevicePdfCalls(&calls);
        const int32_t h = drawn(DEVICE_PDF, f);
        setDevicePdfCalls(nullptr);
        EXPECT_TRUE(convexOutline(outline));
        const Box b = deviceBox(job(h), ROUNDED_AT);
        for (const win::POINT &q : outline) {
            EXPECT_TRUE(q.x >= b.left && q.x <= b.right && q.y >= b.top && q.y <= b.bottom)
                << q.x << "," << q.y;
        }
        if (radius == 300 || bits == 1) {
            // A radius that fits, or a lone corner, keeps its size: 3 mm,
            // or the box height taken as hundredths of a millimetre.
            const int32_t c = std::min(radius, ROUNDED_AT.h);
            const int32_t size = c * 1000 / (2540000 / job(h).outputDpi) * job(h).zoom / 100;
            ASSERT_FALSE(outline.empty());
            EXPECT_EQ(outline.front().y, b.top + size);
        }
    }
}

} // namespace
