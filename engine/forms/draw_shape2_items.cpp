// LINE2, BOX2, CIRCLE2, ARC2 and POLYGON2 items: the version-2 shapes with
// caps and joins, rounded corners, arcs, straight or smooth polygons,
// arrow heads and the appearance block. Each drawer brackets its item as a
// raster item, sets background, pen and PDF pen state (reusing what the
// previous item left selected when it is the same), runs the shadow and
// frame passes, draws the figure with its fill (a bevel, a rasterised
// gradient or texture body, or the plain brush) and records what is now
// selected in the job's drawing state.
#include <algorithm>
#include <climits>
#include <vector>

#include "core/fill_codes.h"
#include "core/form_format.h"
#include "core/form_layout.h"
#include "core/form_position.h"
#include "core/job_context.h"
#include "core/job_table.h"
#include "core/shape2_item_format.h"
#include "core/units.h"
#include "draw/arrow_heads.h"
#include "draw/bevel_shapes.h"
#include "draw/brush_item.h"
#include "draw/device_layer.h"
#include "draw/draw_object.h"
#include "draw/item_pen.h"
#include "draw/rounded_rect.h"
#include "draw/smooth_outline.h"
#include "forms/form_draw.h"
#include "forms/item_drawers.h"
#include "pdf/pdf_facade.h"
#include "platform/little_endian.h"
#include "platform/win.h"

using namespace form;

namespace {

constexpr win::COLORREF WHITE = 0xFFFFFF;
// Has the value of GDI's TRANSPARENT, so a mode read from a record can be compared with it
// directly.
constexpr int32_t TRANSPARENT_MODE = 1;

// The fields every version-2 shape reads from its record.
struct Shape2 {
    int kind = 0;
    // Points into the item's own record, not at a copy, so a Shape2 must not outlive the record it
    // was read from.
    const uint8_t *effects = nullptr;
    // For LINE2 the fill code stays 0. A negative width code is no width: choosePen turns it into
    // a pen style.
    int32_t backgroundMode = 0, fillCode = 0, penWidthCode = 0;
    int32_t penStyle = 0, lineCap = 0, lineJoin = 0;
    win::COLORREF penColour = 0, backgroundColour = 0;
    // In twips. For LINE2 width and height are the steps from the start to the end point, so they
    // may be negative for a line running left or up.
    int32_t x = 0, y = 0, width = 0, height = 0;
    int32_t closed = 0; // POLYGON2
};

// The pen comparison, the cached join and the drawShape arguments must agree on this test. If one
// of them used the raw join for another kind, the cache would no longer describe the pen that was
// made.
bool hasJoin(int kind) { return kind == KIND_BOX2 || kind == KIND_ARC2 || kind == KIND_POLYGON2; }

struct Pen2 {
    int32_t dots = 0;
    // The record's style, or the negated width code when that code is negative. The capture
    // decision and the arrow pen use it.
    int32_t effectiveStyle = 0;
    int32_t cacheCode = 0; // the width code the drawing state keeps
};

// What the drawer chose and left selected, for the caches at the end.
struct Drawn {
    win::COLORREF penColour = 0, backgroundColour = 0;
    bool gradientBody = false;
    bool fillKept = false;      // the cached fill code stays as it was
    bool brushReleased = false; // no brush of the item stays selected
};

// PDF widths are hundredths of a dot: 3 dots give 300. The product is formed in 64 bits and
// clamped, so a huge width cannot wrap to a negative one.
int32_t pdfPenWidth(int32_t dots) { return saturateToInt32(int64_t{dots} * 100); }

// Splits the width code into a width and a style. Code 5 goes through penWidthToDots and keeps the
// record's style; code -3 gives 0 dots and style 3. Only LINE2 turns code 0 into 1.
Pen2 choosePen(int32_t handle, const Shape2 &s) {
    Pen2 p;
    int32_t w = s.penWidthCode;
    if (s.kind == KIND_LINE2 && w == 0) w = 1;
    if (w < 0) {
        p.dots = 0;
        // INT32_MIN has no positive counterpart in 32 bits, so negating it would overflow; the
        // largest style value stands in.
        p.effectiveStyle = w == INT32_MIN ? INT32_MAX : -w;
    } else {
        p.dots = penWidthToDots(handle, w);
        p.effectiveStyle = s.penStyle;
    }
    // LINE2 caches the adjusted code, so lines with code 0 and code 1 count as having the same
    // width and can share a pen.
    p.cacheCode = s.kind == KIND_LINE2 ? w : s.penWidthCode;
    return p;
}

// With directMode 1 there is no PDF capture, no bevel and no rasterised body, and the effect
// passes never replace the figure.
bool outsideDirectMode(const JobContext &job) { return job.directMode != 1; }

// Steps before the figure: capture decision, raster item, background,
// pen and the PDF pen state. False when the pen cannot be made (the item
// is then ended).
bool beginShape2(int32_t handle, JobContext &job, const Shape2 &s, Pen2 &pen, Drawn &drawn) {
    ItemDrawState &state = job.itemDrawState;
    const win::HDC dc = job.outputDc;
    // For a printer or PDF the background mode and colour are sent for each item; other outputs
    // skip a value that the drawing state already holds, except that LINE2 sends its colour
    // regardless.
    const bool alwaysSet = isPrinterOrPdf(job);
    const bool colour = colorOutput(job) != 0;
    pen = choosePen(handle, s);

    // Cleared first so that a value left by an earlier item cannot count. The decision needs the
    // effective style, hence choosePen before it, and is taken before the raster item begins.
    job.pdfCaptureActive = 0;
    if (isPdf(job) && outsideDirectMode(job) &&
        needsPdfCapture(pen.effectiveStyle, s.kind == KIND_LINE2 ? 1 : s.fillCode, s.effects))
        job.pdfCaptureActive = 1;
    beginRasterItem(handle, s.kind, s.kind == KIND_LINE2 ? 0 : s.fillCode, s.closed, s.effects);

    if (alwaysSet || state.backgroundMode != s.backgroundMode) devSetBkMode(handle, dc, s.backgroundMode);
    // Output without colour gets a white background and, below, a black pen. These reduced colours
    // are the ones compared and cached, so on such output two items differing only in colour
    // match.
    drawn.backgroundColour = colour ? s.backgroundColour : WHITE;
    if (s.kind == KIND_LINE2 || alwaysSet ||
        state.backgroundColour != static_cast<int32_t>(drawn.backgroundColour))
        devSetBkColor(handle, dc, drawn.backgroundColour);
    state.backgroundColour = static_cast<int32_t>(drawn.backgroundColour);

    drawn.penColour = colour ? s.penColour : 0;
    // Every attribute the pen is made from is compared, the join included:
    // LINE2 and CIRCLE2 make theirs with the round join.
    const int32_t join = hasJoin(s.kind) ? s.lineJoin : 0;
    // The width code is compared, not the dots: codes -2 and -3 both give 0 dots but count as
    // different pens.
    const bool same = state.penWidthCode == pen.cacheCode && state.penStyle == s.penStyle &&
                      state.penCap == s.lineCap && state.penJoin == join &&
                      state.penColour == static_cast<int32_t>(drawn.penColour);
    // A printer gets a new pen for each item even when all attributes match; elsewhere a match
    // leaves the selected pen in place.
    if (isPrinter(job) || !same) {
        const win::HPEN made = createItemPen(handle, pen.dots, s.penStyle, s.penColour, s.lineCap, join);
        if (made == nullptr) {
            // The raster item is already open here, so it has to be closed before giving up. The
            // cached pen fields are still untouched and go on describing the pen that is selected.
            // Callers return -1 without calling finishShape2.
            endRasterItem(handle);
            job.pdfCaptureActive = 0;
            return false;
        }
        devReplaceObject(handle, dc, made);
        state.penWidthCode = pen.cacheCode;
        state.penStyle = s.penStyle;
        state.penCap = s.lineCap;
        state.penJoin = join;
        state.penColour = static_cast<int32_t>(drawn.penColour);
    }

    // Sent for each PDF item without asking the cache, but only when the item is drawn as PDF
    // graphics; a captured item does not need this pen state.
    if (isPdf(job) && job.pdfCaptureActive == 0) {
        PdfDocument *doc = job.pdfDocument;
        pdfSetLineCap(doc, s.lineCap);
        if (hasJoin(s.kind)) pdfSetLineJoin(doc, s.lineJoin);
        if (s.kind == KIND_LINE2) pdfSetStrokeColor(doc, s.penColour);
        pdfSetPenColor(doc, s.penColour);
        pdfSetLineWidth(doc, pdfPenWidth(pen.dots));
        pdfSetDashStyle(doc, s.penStyle);
    }
    return true;
}

// The shadow and frame passes; true when one of them replaces the figure.
bool effectPasses(int32_t handle, const JobContext &job, ShapeArgs args, const Shape2 &s) {
    args.mainPass = 0;
    drawShape(handle, args);
    // In direct mode the passes still run, but the figure is always drawn after them.
    if (!outsideDirectMode(job)) return false;
    const uint8_t *fx = s.effects;
    // Shadow kinds 7 to 10 stand in for the figure; with kind 6 or 11 it is still drawn over the
    // shadow.
    const bool innerShadow = fx[FX_SHADOW_ON] != 0 && fx[FX_SHADOW_KIND] >= 7 && fx[FX_SHADOW_KIND] <= 10;
    const bool shadedFrame = s.kind != KIND_LINE2 && fx[FX_FRAME_ON] != 0 &&
                             fx[FX_FRAME_KIND] == FRAME_KIND_SHADED;
    return innerShadow || shadedFrame;
}

// Adds the figure's box to the raster area, widened by the pen, if any of the conditions holds. It
// must run before finishShape2, which ends the raster item and clears the capture flag tested
// here.
void growFigureBox(int32_t handle, const JobContext &job, const Shape2 &s, const Pen2 &pen, win::RECT box) {
    bool grow = job.drawOnBoth == 0 || job.pdfCaptureActive == 1;
    // The fill matters only for a figure with a body, so lines and open polygons are left out of
    // this test.
    if (s.kind != KIND_LINE2 && (s.kind != KIND_POLYGON2 || s.closed != 0))
        grow = grow || needsRasterFill(handle, s.fillCode) != 0;
    if (grow)
        growRasterBox(handle, box.left, box.top, saturateToInt32(int64_t{box.right} - box.left + 1),
                      saturateToInt32(int64_t{box.bottom} - box.top + 1), pen.dots);
}

// Closes what beginShape2 opened and records what the next item may reuse. Each path after a
// successful beginShape2 has to come through here once, early returns included, or the raster item
// stays open.
void finishShape2(int32_t handle, JobContext &job, const Shape2 &s, const Pen2 &pen, const Drawn &drawn) {
    endRasterItem(handle);
    job.pdfCaptureActive = 0;
    ItemDrawState &state = job.itemDrawState;
    // After a gradient body the pen colour is stored as -1, which is no RGB colour, so the next
    // item finds no match and makes its pen anew.
    const int32_t penColour = drawn.gradientBody ? -1 : static_cast<int32_t>(drawn.penColour);
    state.penColour = penColour;
    state.backgroundColour = static_cast<int32_t>(drawn.backgroundColour);
    state.backgroundMode = s.backgroundMode;
    state.penStyle = s.penStyle;
    state.penCap = s.lineCap;
    state.penWidthCode = pen.cacheCode;
    state.penJoin = hasJoin(s.kind) ? s.lineJoin : 0;
    // A line selects no brush, so the brush colours and fill code of the item before it must stay
    // as they are.
    if (s.kind == KIND_LINE2) return;
    state.brushColour1 = state.brushColour2 = penColour;
    if (drawn.brushReleased) state.fillCode = -1;
    else if (!drawn.gradientBody && !drawn.fillKept) state.fillCode = s.fillCode;
    // Tests the code now recorded, which may be the one kept from an earlier item and not this
    // item's own.
    if (state.fillCode == FILL_WHITE) state.brushColour2 = static_cast<int32_t>(WHITE);
}

// A form point (twips, 64-bit sums of record values) in output dots.
win::POINT dev(const JobContext &job, int64_t x, int64_t y) {
    return {formToDeviceX(job, saturateToInt32(x)), formToDeviceY(job, saturateToInt32(y))};
}

// Both corners are converted from absolute positions, not the width on its own. A shape at x 1000
// with width 500 and a neighbour at x 1500 therefore meet on the same dot, whatever the rounding.
// The corners are not sorted, so a negative size gives a reversed box.
win::RECT deviceBox(const JobContext &job, const Shape2 &s) {
    const win::POINT lt = dev(job, s.x, s.y);
    const win::POINT rb = dev(job, int64_t{s.x} + s.width, int64_t{s.y} + s.height);
    return {lt.x, lt.y, rb.x, rb.y};
}

// Fills in what all kinds share; corners, arc ends, arrow heads and points are added by the drawer
// that has them. Positions stay in twips and colours are those of the record, not the ones reduced
// for output without colour.
ShapeArgs shapeArgs(const Shape2 &s, int32_t objectKind) {
    ShapeArgs a{};
    a.objectKind = objectKind;
    a.effects = s.effects;
    a.x = s.x, a.y = s.y, a.width = s.width, a.height = s.height;
    a.penColour = static_cast<int32_t>(s.penColour);
    a.backgroundColour = static_cast<int32_t>(s.backgroundColour);
    a.fillCode = s.kind == KIND_LINE2 ? 0 : s.fillCode;
    a.backgroundMode = s.backgroundMode;
    a.penWidthCode = s.penWidthCode;
    a.penStyle = s.penStyle;
    a.lineCap = s.lineCap;
    a.lineJoin = hasJoin(s.kind) ? s.lineJoin : 0;
    return a;
}

// A bevel needs both a kind and a depth; a kind with depth 0 is drawn as an ordinary figure.
bool hasBevel(const Shape2 &s) {
    return s.effects[FX_BEVEL_KIND] != 0 && readI16(s.effects, FX_BEVEL_DEPTH) != 0;
}

// How the body is filled.
enum class Fill { Bevelled, GradientBody, Plain };

// Chooses and sets up the fill before the figure. Bevelled figures are
// drawn here; a gradient or texture body is rasterised here, with the
// hollow brush left selected for the outline (put back by endFill).
struct FillState {
    Fill fill = Fill::Plain;
    // What the hollow brush displaced. Both null means there is nothing for endFill to put back.
    win::HGDIOBJ keptPrimary = nullptr, keptSecondary = nullptr;
    bool pictureBrush = false; // a gradient picture as large as the figure
};

// Tries the bevel first, then the rasterised body, then the plain brush. ARC2 and POLYGON2 have no
// bevel here, so they start at the second test. Except after Bevelled, the caller must draw its
// outline and then call endFill.
FillState chooseFill(int32_t handle, JobContext &job, const Shape2 &s, const win::RECT &box, ShapeArgs args,
                     Drawn &drawn) {
    FillState f;
    const win::HDC dc = job.outputDc;
    const bool bevelKind = s.kind == KIND_BOX2 || s.kind == KIND_CIRCLE2;
    if (bevelKind && hasBevel(s) && outsideDirectMode(job)) {
        const win::HDC drawDc = currentDrawDc(handle);
        win::HBRUSH brush = selectItemBrush(handle, drawDc, s.effects, s.fillCode, s.penColour,
                                            s.backgroundColour, box.left, box.top, box.right, box.bottom, 0,
                                            job.outputDpi, job.zoom);
        BevelShape shape{s.effects,        0,           s.width,           s.height, s.fillCode,
                         s.backgroundMode, s.penColour, s.backgroundColour};
        // One dot is added on the right and at the bottom, since deviceBox gives the last corner
        // itself: a right edge of 199 is passed as 200.
        const int32_t right = saturateToInt32(int64_t{box.right} + 1);
        const int32_t bottom = saturateToInt32(int64_t{box.bottom} + 1);
        if (s.kind == KIND_BOX2) {
            shape.cornerBits = args.cornerBits;
            drawBevelBox(handle, drawDc, brush, box.left, box.top, right, bottom, shape);
        } else {
            drawBevelEllipse(handle, drawDc, brush, box.left, box.top, right, bottom, shape);
        }
        // This brush serves the bevel alone. It is deleted here and never enters the drawing
        // state, so fillKept leaves the cached code of the earlier brush alone.
        if (brush) win::DeleteObject(brush);
        f.fill = Fill::Bevelled;
        drawn.fillKept = true;
        return f;
    }
    // With an opaque background even a code above FILL_PLAIN_LAST goes to selectItemBrush below.
    if (s.fillCode > FILL_PLAIN_LAST && s.backgroundMode == TRANSPARENT_MODE && outsideDirectMode(job)) {
        args.mainPass = 1;
        args.backgroundMode = TRANSPARENT_MODE;
        // Except for a box, the body is made with width code 0; the outline comes from the figure
        // the caller draws next.
        if (s.kind != KIND_BOX2) args.penWidthCode = 0;
        drawShape(handle, args);
        // Without the hollow brush the outline call that follows would paint the selected brush
        // over the body just drawn.
        devSelectPair(handle, dc, win::GetStockObject(win::NULL_BRUSH), &f.keptPrimary, &f.keptSecondary);
        f.fill = Fill::GradientBody;
        drawn.gradientBody = true;
        return f;
    }
    win::HBRUSH brush = selectItemBrush(handle, dc, s.effects, s.fillCode, s.penColour, s.backgroundColour,
                                        box.left, box.top, box.right, box.bottom, 1, job.outputDpi, job.zoom);
    // A null brush leaves the current one selected, and pictureBrush then stays false, so endFill
    // releases nothing.
    if (brush) devReplaceObject(handle, dc, brush);
    f.pictureBrush = brush && isGradientFill(s.fillCode);
    return f;
}

// After the figure: a gradient brush, a picture as large as the figure, is
// let go at once (before a printer copies the figure's box); the drawing
// state then knows of no fill. A gradient body's brushes go back.
void endFill(int32_t handle, const JobContext &job, FillState &f, Drawn &drawn) {
    if (f.pictureBrush) {
        devReplaceObject(handle, job.outputDc, win::GetStockObject(win::NULL_BRUSH));
        f.pictureBrush = false;
        // Makes finishShape2 store fill code -1, so the next item does not take the released brush
        // for one it can reuse.
        drawn.brushReleased = true;
    }
    if (f.fill != Fill::GradientBody || (!f.keptPrimary && !f.keptSecondary)) return;
    devRestorePairDelete(handle, job.outputDc, f.keptPrimary, f.keptSecondary);
    // Cleared so that a second call would not restore the same objects again.
    f.keptPrimary = f.keptSecondary = nullptr;
}

// Looks only in the first form layout. Null means no live job or no such record; the drawers then
// return 0 and not an error, having touched nothing.
const uint8_t *itemRecord(int32_t handle, int kind, int32_t index, JobContext *&job) {
    job = liveJob(handle);
    if (job == nullptr) return nullptr;
    return layoutRecord(job->formLayouts[0], kind, index);
}

// The leading fields are read at the same offsets for all kinds passed here, the later ones at
// offsets given by the caller. Style, cap and join are three consecutive bytes from styleAt.
Shape2 boxedShape(int kind, const uint8_t *r, int penColourAt, int backgroundAt, int styleAt, int effectsAt) {
    Shape2 s;
    s.kind = kind;
    s.effects = r + effectsAt;
    s.backgroundMode = readI16(r, SHAPE2_BACKGROUND_MODE);
    s.fillCode = readI16(r, SHAPE2_FILL_CODE);
    s.penWidthCode = readI32(r, SHAPE2_PEN_WIDTH);
    s.x = readI32(r, SHAPE2_X);
    s.y = readI32(r, SHAPE2_Y);
    s.width = readI32(r, SHAPE2_WIDTH);
    s.height = readI32(r, SHAPE2_HEIGHT);
    s.penColour = readU32(r, penColourAt);
    s.backgroundColour = readU32(r, backgroundAt);
    s.penStyle = r[styleAt];
    s.lineCap = r[styleAt + 1];
    // CIRCLE2 has no join, so the byte after its cap is not read as one.
    s.lineJoin = kind == KIND_CIRCLE2 ? 0 : r[styleAt + 2];
    return s;
}

// The arrow pen of LINE2 and POLYGON2. A hairline code counts as width 0.
ArrowPen arrowPen(int32_t handle, const JobContext &job, const Shape2 &s, const Pen2 &pen) {
    // Repeats the 0 to 1 step of choosePen for LINE2, so that the head and the line are based on
    // the same width code; the two must be changed together.
    const int32_t code = s.kind == KIND_LINE2 && s.penWidthCode == 0 ? 1 : s.penWidthCode;
    return {code < 0 ? 0 : penWidthTo96Dpi(handle, code), s.lineCap, pen.effectiveStyle, pen.dots,
            colorOutput(job) != 0 ? s.penColour : 0};
}

// Movable global memory for device points, freed with the holder.
class PointBlock {
public:
    explicit PointBlock(size_t count) {
        // An empty count, or one whose size in bytes would overflow, leaves points() null, just as
        // a failed allocation does; callers need to test only that.
        if (count == 0 || count > SIZE_MAX / sizeof(win::POINT)) return;
        memory_ = win::GlobalAlloc(win::GMEM_MOVEABLE, count * sizeof(win::POINT));
        // Movable memory has no fixed address until it is locked. The lock is held until the
        // destructor runs, so the pointer stays valid for the holder's whole life.
        if (memory_ != nullptr) points_ = static_cast<win::POINT *>(win::GlobalLock(memory_));
    }
    ~PointBlock() {
        if (memory_ == nullptr) return;
        // Unlocked before it is freed, and only if the lock succeeded; a block that could not be
        // locked is still freed.
        if (points_ != nullptr) win::GlobalUnlock(memory_);
        win::GlobalFree(memory_);
    }
    // A copy would unlock and free the same memory a second time.
    PointBlock(const PointBlock &) = delete;
    PointBlock &operator=(const PointBlock &) = delete;
    win::POINT *points() const { return points_; }

private:
    win::HGLOBAL memory_ = nullptr;
    win::POINT *points_ = nullptr;
};

} // namespace

int32_t drawLine2Item(int32_t handle, int32_t index) {
    JobContext *job = nullptr;
    const uint8_t *r = itemRecord(handle, KIND_LINE2, index, job);
    if (r == nullptr) return 0;
    Shape2 s;
    // LINE2 keeps its fields at offsets of its own, so boxedShape cannot be used; the fill code
    // and join stay at their default 0.
    s.kind = KIND_LINE2;
    s.effects = r + LINE2_EFFECTS;
    s.backgroundMode = readI16(r, SHAPE2_BACKGROUND_MODE);
    s.penWidthCode = readI32(r, LINE2_PEN_WIDTH);
    s.x = readI32(r, LINE2_X);
    s.y = readI32(r, LINE2_Y);
    s.width = readI32(r, LINE2_DX);
    s.height = readI32(r, LINE2_DY);
    s.penColour = readU32(r, LINE2_PEN_COLOUR);
    s.backgroundColour = readU32(r, LINE2_BACKGROUND_COLOUR);
    s.penStyle = r[LINE2_PEN_STYLE];
    s.lineCap = r[LINE2_LINE_CAP];
    const ArrowKinds kinds{r[LINE2_START_ARROW_KIND], r[LINE2_START_ARROW_SIZE], r[LINE2_END_ARROW_KIND],
                           r[LINE2_END_ARROW_SIZE]};

    Pen2 pen;
    Drawn drawn;
    if (!beginShape2(handle, *job, s, pen, drawn)) return -1;
    ShapeArgs args = shapeArgs(s, OBJECT_LINE);
    args.startArrowKind = kinds.startKind, args.startArrowSize = kinds.startSize;
    args.endArrowKind = kinds.endKind, args.endArrowSize = kinds.endSize;
    const bool replaced = effectPasses(handle, *job, args, s);

    // Added in 64 bits, as a start point and step near the 32-bit limits would overflow; the sum
    // is clamped only when it is converted.
    const int64_t endX = int64_t{s.x} + s.width, endY = int64_t{s.y} + s.height;
    const win::POINT a = dev(*job, s.x, s.y), b = dev(*job, endX, endY);
    if (!replaced) {
        const win::HDC dc = job->outputDc;
        if (kinds.startKind == 0 && kinds.endKind == 0) {
            devMoveToEx(handle, dc, a.x, a.y);
            devLineTo(handle, dc, b.x, b.y);
            // Move and line only build a path in a PDF; nothing shows until it is stroked. A
            // captured item has no such path.
            if (isPdf(*job) && job->pdfCaptureActive == 0) pdfStrokePath(job->pdfDocument);
        } else {
            const ArrowLine line{s.x, s.y, saturateToInt32(endX), saturateToInt32(endY), 1, 0, 1};
            // With a head on either end the full line is handed over and no plain line is drawn
            // here. The null says that the shortened ends are not wanted back.
            drawArrowHead(handle, dc, line, arrowPen(handle, *job, s, pen), kinds, nullptr, job->outputDpi,
                          job->zoom);
        }
    }
    growFigureBox(handle, *job, s, pen,
                  {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)});
    finishShape2(handle, *job, s, pen, drawn);
    return 0;
}

int32_t drawBox2Item(int32_t handle, int32_t index) {
    JobContext *job = nullptr;
    const uint8_t *r = itemRecord(handle, KIND_BOX2, index, job);
    if (r == nullptr) return 0;
    const Shape2 s =
        boxedShape(KIND_BOX2, r, BOX2_PEN_COLOUR, BOX2_BACKGROUND_COLOUR, BOX2_PEN_STYLE, BOX2_EFFECTS);
    const int32_t radius = readI32(r, BOX2_CORNER_RADIUS);
    const int32_t bits = readI16(r, BOX2_CORNER_BITS);
    Pen2 pen;
    Drawn drawn;
    if (!beginShape2(handle, *job, s, pen, drawn)) return -1;
    ShapeArgs args = shapeArgs(s, OBJECT_RECT);
    args.cornerBits = bits;
    if (hasBevel(s)) {
        args.cornerRadius = hundredthMmToTwips(readI16(s.effects, FX_BEVEL_DEPTH));
        args.penWidthCode = 0;
    } else {
        args.cornerRadius = radius;
    }
    const bool replaced = effectPasses(handle, *job, args, s);
    const win::RECT box = deviceBox(*job, s);
    if (replaced) {
        // No brush was chosen for the replaced figure, so the cached fill code must go on
        // describing the earlier one.
        drawn.fillKept = true;
    } else {
        FillState fill = chooseFill(handle, *job, s, box, args, drawn);
        if (fill.fill == Fill::Bevelled) {
            // The bevel is the complete figure, so there is no outline, endFill or growFigureBox,
            // but the raster item still has to be ended.
            finishShape2(handle, *job, s, pen, drawn);
            return 0;
        }
        const win::HDC dc = job->outputDc;
        // Rounding needs a radius and at least one marked corner; otherwise the box is a plain
        // rectangle.
        if (radius != 0 && bits != 0) {
            // The radius, in hundredths of a millimetre, is limited to half the shorter side. A
            // box 1440 twips wide has a half width of 720 twips or 1270 hundredths, so a radius of
            // 2000 becomes at most 1270.
            const int32_t R =
                std::min({radius, twipsToHundredthMm(s.width / 2), twipsToHundredthMm(s.height / 2)});
            // Zoom is a percentage: 40 dots at zoom 150 become 60, and the corner size is then 60
            // and 30. The product is formed in 64 bits before dividing.
            const int32_t rd = saturateToInt32(int64_t{mm100ToDevice(R, job->outputDpi)} * job->zoom / 100);
            devRoundedBoxPath(handle, dc, box.left, box.top, box.right, box.bottom, CornerSize{rd, rd / 2},
                              bits);
        } else if (isPdf(*job)) {
            devRectangle(handle, dc, box.left, box.top, box.right, box.bottom);
        } else {
            // GDI's Rectangle leaves out the right and bottom edges, so one dot is added to reach
            // the box's corner; for PDF the corners are passed as they are.
            devRectangle(handle, dc, box.left, box.top, saturateToInt32(int64_t{box.right} + 1),
                         saturateToInt32(int64_t{box.bottom} + 1));
        }
        endFill(handle, *job, fill, drawn);
    }
    growFigureBox(handle, *job, s, pen, box);
    finishShape2(handle, *job, s, pen, drawn);
    return 0;
}

int32_t drawCircle2Item(int32_t handle, int32_t index) {
    JobContext *job = nullptr;
    const uint8_t *r = itemRecord(handle, KIND_CIRCLE2, index, job);
    if (r == nullptr) return 0;
    const Shape2 s = boxedShape(KIND_CIRCLE2, r, CIRCLE2_PEN_COLOUR, CIRCLE2_BACKGROUND_COLOUR,
                                CIRCLE2_PEN_STYLE, CIRCLE2_EFFECTS);
    Pen2 pen;
    Drawn drawn;
    if (!beginShape2(handle, *job, s, pen, drawn)) return -1;
    const ShapeArgs args = shapeArgs(s, OBJECT_ELLIPSE);
    const bool replaced = effectPasses(handle, *job, args, s);
    const win::RECT box = deviceBox(*job, s);
    if (replaced) {
        drawn.fillKept = true;
    } else {
        FillState fill = chooseFill(handle, *job, s, box, args, drawn);
        if (fill.fill == Fill::Bevelled) {
            finishShape2(handle, *job, s, pen, drawn);
            return 0;
        }
        devEllipse(handle, job->outputDc, box.left, box.top, box.right, box.bottom);
        endFill(handle, *job, fill, drawn);
    }
    growFigureBox(handle, *job, s, pen, box);
    finishShape2(handle, *job, s, pen, drawn);
    return 0;
}

int32_t drawArc2Item(int32_t handle, int32_t index) {
    JobContext *job = nullptr;
    const uint8_t *r = itemRecord(handle, KIND_ARC2, index, job);
    if (r == nullptr) return 0;
    const Shape2 s =
        boxedShape(KIND_ARC2, r, ARC2_PEN_COLOUR, ARC2_BACKGROUND_COLOUR, ARC2_PEN_STYLE, ARC2_EFFECTS);
    const int32_t mode = readI16(r, ARC2_MODE);
    // Start and end are stored relative to the corner of the box, so they are made absolute here
    // and kept in 64 bits until they are clamped.
    const int64_t sx = int64_t{s.x} + readI32(r, ARC2_START_X), sy = int64_t{s.y} + readI32(r, ARC2_START_Y);
    const int64_t ex = int64_t{s.x} + readI32(r, ARC2_END_X), ey = int64_t{s.y} + readI32(r, ARC2_END_Y);
    Pen2 pen;
    Drawn drawn;
    if (!beginShape2(handle, *job, s, pen, drawn)) return -1;
    ShapeArgs args = shapeArgs(s, OBJECT_ARC);
    args.arcMode = mode;
    args.arcStartX = saturateToInt32(sx), args.arcStartY = saturateToInt32(sy);
    args.arcEndX = saturateToInt32(ex), args.arcEndY = saturateToInt32(ey);
    const bool replaced = effectPasses(handle, *job, args, s);
    const win::RECT box = deviceBox(*job, s);
    if (replaced) {
        drawn.fillKept = true;
    } else {
        FillState fill = chooseFill(handle, *job, s, box, args, drawn);
        const win::POINT p1 = dev(*job, sx, sy), p2 = dev(*job, ex, ey);
        const win::HDC dc = job->outputDc;
        // Modes 1, 2 and 3 are arc, pie and chord. Another value draws no outline, but the fill
        // chosen above is still undone by endFill.
        if (mode == 1) devArc(handle, dc, box.left, box.top, box.right, box.bottom, p1.x, p1.y, p2.x, p2.y);
        else if (mode == 2)
            devPie(handle, dc, box.left, box.top, box.right, box.bottom, p1.x, p1.y, p2.x, p2.y);
        else if (mode == 3)
            devChord(handle, dc, box.left, box.top, box.right, box.bottom, p1.x, p1.y, p2.x, p2.y);
        endFill(handle, *job, fill, drawn);
    }
    growFigureBox(handle, *job, s, pen, box);
    finishShape2(handle, *job, s, pen, drawn);
    return 0;
}

int32_t drawPolygon2Item(int32_t handle, int32_t index) {
    JobContext *job = nullptr;
    const uint8_t *r = itemRecord(handle, KIND_POLYGON2, index, job);
    if (r == nullptr) return 0;
    const int32_t n = readI32(r, POLYGON_POINT_COUNT);
    // Refused before beginShape2, so there is no raster item to end. The later steps rely on at
    // least one point.
    if (n < 1) return -1;
    // The points continue in the records after the item's own; a count that
    // runs past the array is refused rather than read beyond it.
    const int64_t lastRecord = int64_t{index} + (int64_t{n} - 1) / POLYGON_POINTS_PER_RECORD;
    if (lastRecord >= job->formLayouts[0].counts[KIND_POLYGON2]) return -1;

    Shape2 s = boxedShape(KIND_POLYGON2, r, POLYGON2_PEN_COLOUR, POLYGON2_BACKGROUND_COLOUR, POLYGON2_PEN_STYLE,
                          POLYGON2_EFFECTS);
    // POLYGON2 keeps its width code and box at other offsets than the boxed kinds, so what
    // boxedShape read for them is replaced.
    s.penWidthCode = readI32(r, POLYGON2_PEN_WIDTH);
    s.x = readI32(r, POLYGON2_X);
    s.y = readI32(r, POLYGON2_Y);
    s.width = readI32(r, POLYGON2_WIDTH);
    s.height = readI32(r, POLYGON2_HEIGHT);
    s.closed = readI16(r, POLYGON2_CLOSED) == 1 ? 1 : 0;
    const bool straight = readI16(r, POLYGON2_STRAIGHT) == 1;
    const ArrowKinds kinds{r[POLYGON2_START_ARROW_KIND], r[POLYGON2_START_ARROW_SIZE],
                           r[POLYGON2_END_ARROW_KIND], r[POLYGON2_END_ARROW_SIZE]};
    const int64_t x0 = readI32(r, POLYGON_POINT_X), y0 = readI32(r, POLYGON_POINT_Y);
    // Offset of point j from point 0 (none for point 0 itself).
    auto offset = [&](int32_t j, int base) -> int64_t {
        // Point 0 is stored as an absolute position in the slot where others hold offsets;
        // returning its value would count the position twice.
        if (j == 0) return 0;
        const uint8_t *rec =
            layoutRecord(job->formLayouts[0], KIND_POLYGON2, int64_t{index} + j / POLYGON_POINTS_PER_RECORD);
        return readI32(rec, base + 4 * (j % POLYGON_POINTS_PER_RECORD));
    };
    auto twipsX = [&](int32_t j) { return x0 + offset(j, POLYGON_POINT_X); };
    auto twipsY = [&](int32_t j) { return y0 + offset(j, POLYGON_POINT_Y); };
    auto point = [&](int32_t j) { return dev(*job, twipsX(j), twipsY(j)); };
    // Only the offsets are halved, as x0 already counts in full: with x0 100 and offsets 20 and 40
    // the middle is 130.
    auto middle = [&](int32_t a, int32_t b) {
        return dev(*job, x0 + (offset(a, POLYGON_POINT_X) + offset(b, POLYGON_POINT_X)) / 2,
                   y0 + (offset(a, POLYGON_POINT_Y) + offset(b, POLYGON_POINT_Y)) / 2);
    };
    // k thirds of the way from point 0 to the last point.
    auto closing = [&](int64_t k) {
        return dev(*job, x0 + k * offset(n - 1, POLYGON_POINT_X) / 3,
                   y0 + k * offset(n - 1, POLYGON_POINT_Y) / 3);
    };

    Pen2 pen;
    Drawn drawn;
    if (!beginShape2(handle, *job, s, pen, drawn)) return -1;
    std::vector<win::POINT> effectPoints;
    bool memoryOk = true;
    try {
        effectPoints.resize(static_cast<size_t>(n));
    } catch (const std::bad_alloc &) {
        // Only noted here, because the raster item is open; the test for null points below ends it
        // properly.
        memoryOk = false;
    }
    // Start values that the first point replaces. Without memory the loop is skipped, but then the
    // function returns before they are used.
    int64_t minX = INT64_MAX, minY = INT64_MAX, maxX = INT64_MIN, maxY = INT64_MIN;
    if (memoryOk) {
        // The effect passes have a zoom and resolution of their own, apart from the output's. At
        // 50 percent and 200 dpi, 2880 twips become 1440 and then 200 dots, with 1440 twips to the
        // inch.
        const int64_t ez = job->effectZoomPercent, er = job->effectResolution;
        for (int32_t j = 0; j < n; ++j) {
            const int64_t tx = twipsX(j), ty = twipsY(j);
            effectPoints[static_cast<size_t>(j)] = {saturateToInt32(tx * ez / 100 * er / 1440),
                                                    saturateToInt32(ty * ez / 100 * er / 1440)};
            minX = std::min(minX, tx), minY = std::min(minY, ty);
            maxX = std::max(maxX, tx), maxY = std::max(maxY, ty);
        }
    }
    // A smooth outline takes more points than the record holds, as control points are added, so
    // its room is worked out separately.
    const size_t blockCount = straight ? static_cast<size_t>(n)
                                       : smoothedOutlineCapacity(static_cast<size_t>(n));
    PointBlock block(memoryOk ? blockCount : 0);
    win::POINT *points = block.points();
    if (points == nullptr) {
        finishShape2(handle, *job, s, pen, drawn);
        return -2;
    }

    ShapeArgs args = shapeArgs(s, OBJECT_POLYGON);
    // The passes get the extent of the points themselves, while the fill and raster box further
    // down use the box stored in the record.
    args.x = saturateToInt32(minX), args.y = saturateToInt32(minY);
    args.width = saturateToInt32(maxX - minX), args.height = saturateToInt32(maxY - minY);
    args.pointCount = n;
    // Borrowed, not copied here: effectPoints must stay alive and unchanged until the last
    // drawShape call, which may come from chooseFill.
    args.points = effectPoints.data();
    args.polygonClosed = s.closed;
    args.polygonStraight = straight ? 1 : 0;
    args.startArrowKind = kinds.startKind, args.startArrowSize = kinds.startSize;
    args.endArrowKind = kinds.endKind, args.endArrowSize = kinds.endSize;
    const bool replaced = effectPasses(handle, *job, args, s);
    const win::RECT box = deviceBox(*job, s);
    if (replaced) {
        drawn.fillKept = true;
    } else {
        FillState fill = chooseFill(handle, *job, s, box, args, drawn);
        const win::HDC dc = job->outputDc;
        const bool pdfPen = isPdf(*job) && job->pdfCaptureActive == 0;
        const ArrowPen headPen = arrowPen(handle, *job, s, pen);
        const bool heads = kinds.startKind != 0 || kinds.endKind != 0;
        // A head replaces the first or last point by the end of the
        // shortened line; its segment runs from `from` to the line end.
        auto shorten = [&](bool start, int64_t fx, int64_t fy, int64_t tx, int64_t ty, win::POINT &target) {
            int32_t ends[4] = {0, 0, 0, 0};
            const ArrowLine line{
                saturateToInt32(fx), saturateToInt32(fy), saturateToInt32(tx), saturateToInt32(ty), 1, 0, 0};
            const ArrowKinds one = start ? ArrowKinds{kinds.startKind, kinds.startSize, 0, 0}
                                         : ArrowKinds{0, 0, kinds.endKind, kinds.endSize};
            drawArrowHead(handle, dc, line, headPen, one, ends, job->outputDpi, job->zoom);
            target = start ? win::POINT{ends[0], ends[1]} : win::POINT{ends[2], ends[3]};
        };
        // Sends colour, width and dash again, so that the outline gets the item's pen whatever the
        // heads have set. Must come after both heads and before the outline.
        auto resendPdfPen = [&] {
            if (!heads || !pdfPen) return;
            pdfSetPenColor(job->pdfDocument, s.penColour);
            pdfSetLineWidth(job->pdfDocument, pdfPenWidth(pen.dots));
            pdfSetDashStyle(job->pdfDocument, s.penStyle);
        };
        // A single point draws no figure, though the effect passes and the fill setup have run.
        if (n >= 2 && straight) {
            for (int32_t j = 0; j < n; ++j) points[j] = point(j);
            if (s.closed) {
                devPolygon(handle, dc, points, n);
            } else {
                // The segments come from the record's points, not from the array being changed, so
                // with only two points the second head is not affected by the first one's
                // shortening.
                if (kinds.startKind != 0) shorten(true, twipsX(0), twipsY(0), twipsX(1), twipsY(1), points[0]);
                if (kinds.endKind != 0)
                    shorten(false, twipsX(n - 2), twipsY(n - 2), twipsX(n - 1), twipsY(n - 1), points[n - 1]);
                resendPdfPen();
                devPolyline(handle, dc, points, n);
            }
        } else if (n >= 2) {
            // Cubic pieces through every second point; the points between
            // are joined by the middles of their neighbours.
            if (s.closed) {
                const int32_t count = smoothedClosedOutline(n, point, middle, closing, points);
                // PolyBezier by itself only strokes; the curve has to be recorded as a path for
                // its inside to be filled as well.
                devBeginPath(handle, dc);
                devPolyBezier(handle, dc, points, static_cast<win::DWORD>(count));
                devEndPath(handle, dc);
                devStrokeAndFillPath(handle, dc);
            } else {
                const int32_t count = smoothedOpenOutline(n, point, middle, points);
                // The start head is aimed at the middle between points 0 and 1, the end head along
                // the whole last segment.
                if (kinds.startKind != 0)
                    shorten(true, x0, y0, x0 + offset(1, POLYGON_POINT_X) / 2,
                            y0 + offset(1, POLYGON_POINT_Y) / 2, points[0]);
                // The last point is at count - 1 and not n - 1, since the smooth outline has its
                // own number of points.
                if (kinds.endKind != 0)
                    shorten(false, twipsX(n - 2), twipsY(n - 2), twipsX(n - 1), twipsY(n - 1),
                            points[count - 1]);
                resendPdfPen();
                devPolyBezier(handle, dc, points, static_cast<win::DWORD>(count));
                if (pdfPen) pdfStrokePath(job->pdfDocument);
            }
        }
        endFill(handle, *job, fill, drawn);
    }
    growFigureBox(handle, *job, s, pen, box);
    finishShape2(handle, *job, s, pen, drawn);
    return 0;
}
