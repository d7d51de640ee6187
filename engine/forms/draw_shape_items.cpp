// LINE, BOX, CIRCLE, ARC and POLYGON items. Each drawer sets the background,
// pen and brush the item asks for (reusing what the previous item left
// selected when it is the same), draws its figure through the device layer
// and records what is now selected in the job's drawing state.
#include <algorithm>
#include <climits>
#include <cstdlib>

#include "core/basic_item_format.h"
#include "core/fill_codes.h"
#include "core/form_format.h"
#include "core/form_layout.h"
#include "core/form_position.h"
#include "core/job_context.h"
#include "core/job_table.h"
#include "core/units.h"
#include "draw/brush_plain.h"
#include "draw/device_layer.h"
#include "draw/item_pen.h"
#include "draw/smooth_outline.h"
#include "forms/form_draw.h"
#include "forms/item_drawers.h"
#include "pdf/pdf_facade.h"
#include "platform/win.h"

using namespace form;

namespace {

constexpr win::COLORREF WHITE = 0xFFFFFF;
// The number GDI gives PS_NULL. A pen of this style draws nothing, so a figure that uses it shows
// its fill without an outline.
constexpr int32_t PEN_STYLE_NONE = 5;
// The round cap and join of a cosmetic pen from CreatePen.
constexpr int32_t CAP_ROUND = 0;
constexpr int32_t JOIN_ROUND = 0;

// The fields the shape drawers share, read from the kind's record.
struct Shape {
    // Selects the branches for lines: with KIND_LINE no brush is made and the fill code and brush
    // colours of the drawing state are left as they were.
    int kind;
    int32_t backgroundMode;
    int32_t fillCode;
    // Above 0 it is a width for penWidthToDots, below 0 a negated pen style, and 0 asks for the
    // default of the kind. choosePen resolves it.
    int32_t penWidthCode;
    // A LINE leaves width and height at 0, since its end is stored as an offset from the start and
    // read by drawLineItem itself.
    int32_t x, y, width, height;
    win::COLORREF penColour, backgroundColour;
    int32_t closed; // POLYGON: 1 closed and filled
    bool rounded;   // BOX with rounded corners
};

// A form point (twips, 64-bit sums of record values) in output dots.
win::POINT dev(const JobContext &job, int64_t x, int64_t y) {
    // The sums are narrowed by saturation: 2147483000 + 5000 is held at INT32_MAX, where a plain
    // cast would turn it into a large negative position on the other side of the page.
    return {formToDeviceX(job, saturateToInt32(x)), formToDeviceY(job, saturateToInt32(y))};
}

// The resolved pen. Width and style make the GDI pen or go to the PDF writer; finishShape stores
// the code and style so that the next item can be compared with them.
struct PenChoice {
    int32_t width;
    int32_t style;
    // May differ from the record: a LINE with code 0 is kept as 1, because it is drawn with the
    // pen of code 1.
    int32_t code; // the code the drawing state keeps
};

// Turns the width code into a pen by its sign. Code -2 gives width 0 and style 2, code 3 gives a
// solid pen of penWidthToDots(handle, 3) dots, and code 0 gives a LINE the solid pen of code 1 but
// any other kind no outline.
PenChoice choosePen(int32_t handle, const Shape &s) {
    const int32_t c = s.penWidthCode;
    // Negating INT32_MIN overflows, so that one code is mapped to INT32_MAX instead.
    if (c < 0) return {0, c == INT32_MIN ? INT32_MAX : -c, c};
    if (c > 0) return {penWidthToDots(handle, c), win::PS_SOLID, c};
    if (s.kind == KIND_LINE) return {penWidthToDots(handle, 1), win::PS_SOLID, 1};
    return {0, PEN_STYLE_NONE, c};
}

// Steps before the figure: raster item, background, colours, pen, PDF state
// and brush. False when the pen cannot be made.
bool prepareShape(int32_t handle, JobContext &job, const Shape &s, PenChoice &pen, win::COLORREF &penColour,
                  win::COLORREF &backgroundColour) {
    // This state still describes the previous item and is not written here. finishShape updates it
    // after the figure, so the comparisons below see the old values even once a new colour has
    // been set on the device.
    ItemDrawState &state = job.itemDrawState;
    const win::HDC dc = job.outputDc;
    // Printers and the PDF writer get the background mode and colour with each item; on other
    // outputs the calls are skipped when the state already matches.
    const bool alwaysSet = isPrinter(job) || isPdf(job);

    beginRasterItem(handle, s.kind, s.kind == KIND_LINE ? 0 : s.fillCode, s.closed, nullptr);
    if (alwaysSet || state.backgroundMode != s.backgroundMode) devSetBkMode(handle, dc, s.backgroundMode);

    pen = choosePen(handle, s);
    const bool colour = colorOutput(job) != 0;
    // Monochrome output replaces the item's colours by a black pen on white. These replaced
    // values, not the record's, are what the state is compared with and later stores.
    backgroundColour = colour ? s.backgroundColour : WHITE;
    penColour = colour ? s.penColour : 0;
    // A LINE sets the background colour without comparing; the other kinds do so only when it
    // changed or on a printer or PDF.
    if (s.kind == KIND_LINE || alwaysSet || state.backgroundColour != static_cast<int32_t>(backgroundColour))
        devSetBkColor(handle, dc, backgroundColour);

    if (!isPdf(job)) {
        // Every attribute that makes the pen is compared: a pen of the same
        // width and colour may still be dashed or carry a geometric cap or
        // join left by another drawer.
        const bool same = state.penWidthCode == pen.code && state.penStyle == pen.style &&
                          state.penColour == static_cast<int32_t>(penColour) && state.penCap == CAP_ROUND &&
                          state.penJoin == JOIN_ROUND;
        // On a printer a new pen is made for each item even when the attributes match.
        if (isPrinter(job) || !same) {
            const win::HPEN made = win::CreatePen(pen.style, pen.width, penColour);
            // The caller then returns -1 without drawing or calling finishShape, so the drawing
            // state keeps the previous item's values.
            if (made == nullptr) return false;
            devReplaceObject(handle, dc, made);
        }
    } else {
        // No GDI pen or brush is made for PDF output: the same choices are passed to the document
        // as cap, join, width, dash style and fill kind.
        PdfDocument *doc = job.pdfDocument;
        if (s.kind == KIND_LINE) {
            pdfSetLineCap(doc, 0);
        } else {
            // Only a box with square corners gets 1 for cap and join. Rounded boxes, circles, arcs
            // and polygons get 0, like the cap of a line.
            const int32_t capJoin = s.kind == KIND_BOX && !s.rounded ? 1 : 0;
            pdfSetLineCap(doc, capJoin);
            pdfSetLineJoin(doc, capJoin);
        }
        // The item's own colour, also on monochrome output.
        if (s.kind == KIND_LINE) pdfSetStrokeColor(doc, s.penColour);
        else pdfSetPenColor(doc, s.penColour);
        // The writer takes the width in hundredths of a dot, so 3 dots become 300. The product is
        // formed in 64 bits and saturated, as a very wide pen times 100 can exceed 32 bits.
        pdfSetLineWidth(doc, saturateToInt32(int64_t{pen.width} * 100));
        pdfSetDashStyle(doc, pen.style);
        if (s.kind != KIND_LINE) pdfSetFillKind(doc, s.fillCode);
    }

    if (s.kind != KIND_LINE && !isPdf(job)) {
        // The brush depends on the background colour, the fill code and the pen colour, as fills
        // are drawn in the pen colour. A change in one of them calls for a new brush.
        const bool same = state.backgroundColour == static_cast<int32_t>(backgroundColour) &&
                          state.brushColour1 == static_cast<int32_t>(penColour) &&
                          state.brushColour2 == static_cast<int32_t>(penColour) && state.fillCode == s.fillCode;
        if (isPrinter(job) || !same) {
            // Made after the background colour was set on the device above. A null result selects
            // nothing, and the figure is still drawn.
            const win::HBRUSH brush = createFillBrush(handle, dc, s.fillCode, penColour);
            if (brush != nullptr) devReplaceObject(handle, dc, brush);
        }
    }
    return true;
}

// Ends the raster item begun in prepareShape and records what that call selected. It must get the
// pen and colours that prepareShape returned, since the next item relies on them to decide what it
// can reuse.
void finishShape(int32_t handle, JobContext &job, const Shape &s, const PenChoice &pen, win::COLORREF penColour,
                 win::COLORREF backgroundColour) {
    endRasterItem(handle);
    ItemDrawState &state = job.itemDrawState;
    state.penWidthCode = pen.code;
    state.penStyle = pen.style;
    state.penCap = CAP_ROUND;
    state.penJoin = JOIN_ROUND;
    state.penColour = static_cast<int32_t>(penColour);
    state.backgroundColour = static_cast<int32_t>(backgroundColour);
    state.backgroundMode = s.backgroundMode;
    // A line selected no brush, so the brush fields must go on describing the brush of an earlier
    // item.
    if (s.kind != KIND_LINE) {
        state.brushColour1 = static_cast<int32_t>(penColour);
        // After a FILL_WHITE item the second colour is white, so the brush comparison in
        // prepareShape, which expects the pen colour in both fields, matches only for a white pen.
        // Otherwise the next figure gets a new brush.
        state.brushColour2 = s.fillCode == FILL_WHITE ? static_cast<int32_t>(WHITE)
                                                      : static_cast<int32_t>(penColour);
        state.fillCode = s.fillCode;
    }
}

// The record and job of a drawer, or null when either is missing.
const uint8_t *itemRecord(int32_t handle, int kind, int32_t index, JobContext *&job) {
    // The job is handed back through the reference. Callers test only the returned record, which
    // is null whenever the job is, and then return 0 with nothing drawn.
    job = liveJob(handle);
    if (job == nullptr) return nullptr;
    return layoutRecord(job->formLayouts[0], kind, index);
}

// Reads the record layout that BOX, CIRCLE and ARC share. Only the places of the two colours
// differ, so the caller passes those; closed and rounded stay zero and drawBoxItem sets rounded
// afterwards.
Shape boxedShape(int kind, const uint8_t *r, int penColourAt, int backgroundAt) {
    Shape s{};
    s.kind = kind;
    s.backgroundMode = readI16(r, ITEM_BACKGROUND_MODE);
    s.fillCode = readI16(r, SHAPE_FILL_CODE);
    s.penWidthCode = readI32(r, SHAPE_PEN_WIDTH);
    s.x = readI32(r, SHAPE_X);
    s.y = readI32(r, SHAPE_Y);
    s.width = readI32(r, SHAPE_WIDTH);
    s.height = readI32(r, SHAPE_HEIGHT);
    s.penColour = readU32(r, penColourAt);
    s.backgroundColour = readU32(r, backgroundAt);
    return s;
}

// The rounded outline of a box, counter-clockwise on the page from the
// top-left corner. The corner size is held so that the corners of one side
// do not overlap: a larger radius would fold the outline over itself.
void drawRoundedBox(int32_t handle, const JobContext &job, win::POINT lt, win::POINT rb, int32_t radius,
                    int32_t bits, int32_t width, int32_t height) {
    const win::HDC dc = job.outputDc;
    // The radius cannot exceed the box's own sides; a negative result is raised to 0 by the clamp
    // below.
    const int32_t c = std::min({width, height, radius});
    int64_t size = int64_t{mm100ToDevice(c, job.outputDpi)} * job.zoom / 100;
    // Two rounded corners on one side share it: each gets at most half.
    const int64_t boxWidth = std::llabs(int64_t{rb.x} - lt.x), boxHeight = std::llabs(int64_t{rb.y} - lt.y);
    auto both = [bits](int a, int b) { return (bits & a) != 0 && (bits & b) != 0; };
    // Two rounded corners on the top or on the bottom side halve the room across; otherwise one
    // corner may use the full width. The sides are treated alike for the height.
    const int64_t limitX =
        both(CORNER_TOP_LEFT, CORNER_TOP_RIGHT) || both(CORNER_BOTTOM_LEFT, CORNER_BOTTOM_RIGHT) ? boxWidth / 2
                                                                                                 : boxWidth;
    const int64_t limitY =
        both(CORNER_TOP_LEFT, CORNER_BOTTOM_LEFT) || both(CORNER_TOP_RIGHT, CORNER_BOTTOM_RIGHT) ? boxHeight / 2
                                                                                                 : boxHeight;
    // For a box of 100 by 60 dots with all corners rounded, the limits are 50 and 30, so a size of
    // 40 becomes 30. With a single rounded corner the limits are 100 and 60 and 40 stays. Both
    // limits come from absolute values, so the upper bound is not below 0.
    size = std::clamp<int64_t>(size, 0, std::min(limitX, limitY));
    const int32_t S = static_cast<int32_t>(size);
    // The Bezier control points lie half the corner size from the box corner. With S = 30 the
    // bottom-left curve runs from (L, B - 30) through controls (L, B - 15) and (L + 15, B) to (L +
    // 30, B).
    const int32_t h = S / 2;
    const int32_t L = lt.x, T = lt.y, R = rb.x, B = rb.y;

    devBeginPath(handle, dc);
    // The path starts where the last corner call ends: below the curve when the top-left corner is
    // rounded, in the corner itself when it is square. That closes the outline without a separate
    // closing call.
    if (bits & CORNER_TOP_LEFT) devMoveToEx(handle, dc, L, T + S);
    else devMoveToEx(handle, dc, L, T);
    // Draws the side leading to a corner and then the corner. A rounded one stops short at lineEnd
    // and curves to e; a square one runs straight to the corner point, so the next side starts
    // from there.
    auto corner = [&](bool rounded, win::POINT lineEnd, win::POINT a, win::POINT b, win::POINT e,
                      win::POINT square) {
        if (rounded) {
            devLineTo(handle, dc, lineEnd.x, lineEnd.y);
            const win::POINT curve[3] = {a, b, e};
            devPolyBezierTo(handle, dc, curve, 3);
        } else {
            devLineTo(handle, dc, square.x, square.y);
        }
    };
    // The order of the four calls is the order of the outline. Each line starts at the end point
    // of the call before it, so they cannot be swapped.
    corner(bits & CORNER_BOTTOM_LEFT, {L, B - S}, {L, B - h}, {L + h, B}, {L + S, B}, {L, B});
    corner(bits & CORNER_BOTTOM_RIGHT, {R - S, B}, {R - h, B}, {R, B - h}, {R, B - S}, {R, B});
    corner(bits & CORNER_TOP_RIGHT, {R, T + S}, {R, T + h}, {R - h, T}, {R - S, T}, {R, T});
    corner(bits & CORNER_TOP_LEFT, {L + S, T}, {L + h, T}, {L, T + h}, {L, T + S}, {L, T});
    devEndPath(handle, dc);
    // The path is outlined and filled in one step with the pen and brush prepareShape left
    // selected.
    devStrokeAndFillPath(handle, dc);
}

// Movable global memory for device points, freed with the holder.
class PointBlock {
public:
    // Leaves points() null when the size would overflow or when allocating or locking fails, so
    // the caller has one test for all three.
    explicit PointBlock(size_t count) {
        if (count > SIZE_MAX / sizeof(win::POINT)) return;
        memory_ = win::GlobalAlloc(win::GMEM_MOVEABLE, count * sizeof(win::POINT));
        if (memory_ != nullptr) points_ = static_cast<win::POINT *>(win::GlobalLock(memory_));
    }
    // A movable block has to be unlocked before it is freed, and is unlocked only if the lock
    // succeeded.
    ~PointBlock() {
        if (memory_ == nullptr) return;
        if (points_ != nullptr) win::GlobalUnlock(memory_);
        win::GlobalFree(memory_);
    }
    // A copy would unlock and free the same block a second time.
    PointBlock(const PointBlock &) = delete;
    PointBlock &operator=(const PointBlock &) = delete;
    win::POINT *points() const { return points_; }

private:
    win::HGLOBAL memory_ = nullptr;
    win::POINT *points_ = nullptr;
};

} // namespace

// Returns 0 when drawn or when there is no such record, and -1 when the pen cannot be made.
int32_t drawLineItem(int32_t handle, int32_t index) {
    JobContext *job = nullptr;
    const uint8_t *r = itemRecord(handle, KIND_LINE, index, job);
    if (r == nullptr) return 0;
    Shape s{};
    s.kind = KIND_LINE;
    s.backgroundMode = readI16(r, ITEM_BACKGROUND_MODE);
    s.penWidthCode = readI32(r, LINE_PEN_WIDTH);
    s.x = readI32(r, LINE_X);
    s.y = readI32(r, LINE_Y);
    s.penColour = readU32(r, LINE_PEN_COLOUR);
    s.backgroundColour = readU32(r, LINE_BACKGROUND_COLOUR);
    // The record holds the end as an offset from the start. The sum is made in 64 bits and
    // saturated in dev.
    const int64_t endX = int64_t{s.x} + readI32(r, LINE_DX);
    const int64_t endY = int64_t{s.y} + readI32(r, LINE_DY);

    PenChoice pen{};
    win::COLORREF penColour = 0, backgroundColour = 0;
    if (!prepareShape(handle, *job, s, pen, penColour, backgroundColour)) return -1;
    const win::POINT start = dev(*job, s.x, s.y);
    const win::POINT end = dev(*job, endX, endY);
    const win::HDC dc = job->outputDc;
    devMoveToEx(handle, dc, start.x, start.y);
    devLineTo(handle, dc, end.x, end.y);
    // LineTo leaves the end point itself out; one dot more sets it.
    devLineTo(handle, dc, end.x == INT32_MAX ? end.x : end.x + 1, end.y);
    // In a PDF the line is only a path until it is stroked.
    if (isPdf(*job)) pdfStrokePath(job->pdfDocument);
    finishShape(handle, *job, s, pen, penColour, backgroundColour);
    return 0;
}

int32_t drawBoxItem(int32_t handle, int32_t index) {
    JobContext *job = nullptr;
    const uint8_t *r = itemRecord(handle, KIND_BOX, index, job);
    if (r == nullptr) return 0;
    Shape s = boxedShape(KIND_BOX, r, SHAPE_PEN_COLOUR, SHAPE_BACKGROUND_COLOUR);
    const int32_t radius = readI32(r, BOX_CORNER_RADIUS);
    const int32_t bits = readI16(r, BOX_CORNER_BITS);
    // Both a radius and at least one corner bit are needed; otherwise the box is drawn as a plain
    // rectangle. This must be set before prepareShape, which picks the PDF cap and join by it.
    s.rounded = radius != 0 && bits != 0;
    PenChoice pen{};
    win::COLORREF penColour = 0, backgroundColour = 0;
    if (!prepareShape(handle, *job, s, pen, penColour, backgroundColour)) return -1;
    const win::POINT lt = dev(*job, s.x, s.y);
    // The far corner is converted from the sum, not built from a converted width, so boxes that
    // share a form position also share the device position.
    const win::POINT rb = dev(*job, int64_t{s.x} + s.width, int64_t{s.y} + s.height);
    if (s.rounded) drawRoundedBox(handle, *job, lt, rb, radius, bits, s.width, s.height);
    else
        devRectangle(handle, job->outputDc, lt.x, lt.y, rb.x == INT32_MAX ? rb.x : rb.x + 1,
                     rb.y == INT32_MAX ? rb.y : rb.y + 1);
    finishShape(handle, *job, s, pen, penColour, backgroundColour);
    return 0;
}

int32_t drawCircleItem(int32_t handle, int32_t index) {
    JobContext *job = nullptr;
    const uint8_t *r = itemRecord(handle, KIND_CIRCLE, index, job);
    if (r == nullptr) return 0;
    const Shape s = boxedShape(KIND_CIRCLE, r, SHAPE_PEN_COLOUR, SHAPE_BACKGROUND_COLOUR);
    PenChoice pen{};
    win::COLORREF penColour = 0, backgroundColour = 0;
    if (!prepareShape(handle, *job, s, pen, penColour, backgroundColour)) return -1;
    const win::POINT lt = dev(*job, s.x, s.y);
    const win::POINT rb = dev(*job, int64_t{s.x} + s.width, int64_t{s.y} + s.height);
    // The ellipse fills the frame given by the two converted corners.
    devEllipse(handle, job->outputDc, lt.x, lt.y, rb.x, rb.y);
    finishShape(handle, *job, s, pen, penColour, backgroundColour);
    return 0;
}

int32_t drawArcItem(int32_t handle, int32_t index) {
    JobContext *job = nullptr;
    const uint8_t *r = itemRecord(handle, KIND_ARC, index, job);
    if (r == nullptr) return 0;
    const Shape s = boxedShape(KIND_ARC, r, ARC_PEN_COLOUR, ARC_BACKGROUND_COLOUR);
    // 1 draws an open arc, 2 a pie and 3 a chord. Any other mode draws no figure, yet finishShape
    // still runs because the pen and brush have been selected.
    const int32_t mode = readI16(r, ARC_MODE);
    PenChoice pen{};
    win::COLORREF penColour = 0, backgroundColour = 0;
    if (!prepareShape(handle, *job, s, pen, penColour, backgroundColour)) return -1;
    const win::POINT lt = dev(*job, s.x, s.y);
    const win::POINT rb = dev(*job, int64_t{s.x} + s.width, int64_t{s.y} + s.height);
    // The start and end points are stored relative to the item's top-left corner, so the position
    // is added before the conversion.
    const win::POINT p1 =
        dev(*job, int64_t{s.x} + readI32(r, ARC_START_X), int64_t{s.y} + readI32(r, ARC_START_Y));
    const win::POINT p2 = dev(*job, int64_t{s.x} + readI32(r, ARC_END_X), int64_t{s.y} + readI32(r, ARC_END_Y));
    const win::HDC dc = job->outputDc;
    if (mode == 1) devArc(handle, dc, lt.x, lt.y, rb.x, rb.y, p1.x, p1.y, p2.x, p2.y);
    else if (mode == 2) devPie(handle, dc, lt.x, lt.y, rb.x, rb.y, p1.x, p1.y, p2.x, p2.y);
    else if (mode == 3) devChord(handle, dc, lt.x, lt.y, rb.x, rb.y, p1.x, p1.y, p2.x, p2.y);
    finishShape(handle, *job, s, pen, penColour, backgroundColour);
    return 0;
}

int32_t drawPolygonItem(int32_t handle, int32_t index) {
    JobContext *job = nullptr;
    const uint8_t *r = itemRecord(handle, KIND_POLYGON, index, job);
    if (r == nullptr) return 0;
    const int32_t n = readI32(r, POLYGON_POINT_COUNT);
    // Refused before prepareShape, so no raster item is begun and the drawing state is untouched.
    if (n < 1) return -1;
    // The points continue in the records after the item's own; a count that
    // runs past the array is refused rather than read beyond it.
    const int64_t lastRecord = int64_t{index} + (int64_t{n} - 1) / POLYGON_POINTS_PER_RECORD;
    if (lastRecord >= job->formLayouts[0].counts[KIND_POLYGON]) return -1;

    Shape s{};
    s.kind = KIND_POLYGON;
    s.backgroundMode = readI16(r, ITEM_BACKGROUND_MODE);
    s.fillCode = readI16(r, SHAPE_FILL_CODE);
    s.penWidthCode = readI32(r, POLYGON_PEN_WIDTH);
    s.x = readI32(r, POLYGON_X);
    s.y = readI32(r, POLYGON_Y);
    s.width = readI32(r, POLYGON_WIDTH);
    s.height = readI32(r, POLYGON_HEIGHT);
    s.penColour = readU32(r, POLYGON_PEN_COLOUR);
    s.backgroundColour = readU32(r, POLYGON_BACKGROUND_COLOUR);
    s.closed = readI16(r, POLYGON_CLOSED) == 1 ? 1 : 0;
    // Up to three points are joined by straight lines whatever the record asks for.
    const bool straight = readI16(r, POLYGON_STRAIGHT) == 1 || n <= 3;
    // Point 0 is stored as a form position and the later points as offsets from it.
    const int32_t x0 = readI32(r, POLYGON_POINT_X);
    const int32_t y0 = readI32(r, POLYGON_POINT_Y);
    // Offset of point j from point 0 (none for point 0 itself).
    auto offset = [&](int32_t j, int base) -> int64_t {
        if (j == 0) return 0;
        // Point j lies in slot j % P of the record j / P places after the item's own. The count
        // check above keeps that record inside the array for each j below n.
        const uint8_t *rec =
            layoutRecord(job->formLayouts[0], KIND_POLYGON, int64_t{index} + j / POLYGON_POINTS_PER_RECORD);
        return readI32(rec, base + 4 * (j % POLYGON_POINTS_PER_RECORD));
    };
    auto point = [&](int32_t j) {
        return dev(*job, x0 + offset(j, POLYGON_POINT_X), y0 + offset(j, POLYGON_POINT_Y));
    };
    auto middle = [&](int32_t a, int32_t b) {
        // The offsets are averaged in 64 bits before the position is added: with x0 = 1000 and
        // offsets 100 and 300 the middle is 1200.
        return dev(*job, x0 + (offset(a, POLYGON_POINT_X) + offset(b, POLYGON_POINT_X)) / 2,
                   y0 + (offset(a, POLYGON_POINT_Y) + offset(b, POLYGON_POINT_Y)) / 2);
    };
    // k thirds of the way from point 0 to the last point.
    auto closing = [&](int64_t k) {
        // With a last offset of 300, k = 1 gives x0 + 100 and k = 2 gives x0 + 200, the two inner
        // points that divide the closing side into thirds.
        return dev(*job, x0 + k * offset(n - 1, POLYGON_POINT_X) / 3,
                   y0 + k * offset(n - 1, POLYGON_POINT_Y) / 3);
    };

    // Smoothing yields a different number of points than the record holds, so its buffer is sized
    // by smoothedOutlineCapacity. It is allocated before prepareShape so that a failure returns -2
    // with nothing begun.
    PointBlock block(straight ? static_cast<size_t>(n) : smoothedOutlineCapacity(static_cast<size_t>(n)));
    win::POINT *points = block.points();
    if (points == nullptr) return -2;

    PenChoice pen{};
    win::COLORREF penColour = 0, backgroundColour = 0;
    if (!prepareShape(handle, *job, s, pen, penColour, backgroundColour)) return -1;
    const win::HDC dc = job->outputDc;
    if (straight) {
        for (int32_t j = 0; j < n; ++j) points[j] = point(j);
        // Polygon joins the last point to the first and fills the figure; Polyline leaves it open
        // and unfilled.
        if (s.closed) devPolygon(handle, dc, points, n);
        else devPolyline(handle, dc, points, n);
    } else {
        // Cubic pieces through every second point; the points between are
        // joined by the middles of their neighbours so the curve stays smooth.
        if (s.closed) {
            const int32_t count = smoothedClosedOutline(n, point, middle, closing, points);
            devBeginPath(handle, dc);
            // The number of points comes from the smoothing step, not from n. The curve is
            // collected in a path because PolyBezier alone does not fill.
            devPolyBezier(handle, dc, points, static_cast<win::DWORD>(count));
            devEndPath(handle, dc);
            devStrokeAndFillPath(handle, dc);
        } else {
            const int32_t count = smoothedOpenOutline(n, point, middle, points);
            devPolyBezier(handle, dc, points, static_cast<win::DWORD>(count));
            // The open curve has no fill step to draw its outline, so the PDF path is stroked
            // here.
            if (isPdf(*job)) pdfStrokePath(job->pdfDocument);
        }
    }
    finishShape(handle, *job, s, pen, penColour, backgroundColour);
    return 0;
}
