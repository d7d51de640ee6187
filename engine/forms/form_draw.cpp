/*
 * Draws the loaded section's items on the job's output. kbDrawForm leads to drawFormPage, which
 * starts the page when needed, computes the data fields unless the job is recording, and lets
 * drawPageItems walk the layout. The walk calls drawOne for an item, which finds the drawer by
 * kind in a shared table; the group drawer starts a nested walk with the same callback. The job
 * context carries the draw mode and the failure fields, which are cleared before the walk and
 * turned into the result after it. drawShape stands apart: it turns one ShapeArgs into a main pass
 * or into shadow and frame passes.
 */
#include "forms/form_draw.h"

#include <climits>

#include "core/command_recorder.h"
#include "core/export_guard.h"
#include "core/job_context.h"
#include "core/job_devices.h"
#include "core/job_table.h"
#include "core/page_start.h"
#include "core/units.h"
#include "draw/brush_item.h"
#include "draw/dc_attributes.h"
#include "draw/device_layer.h"
#include "draw/draw_object.h"
#include "draw/effect_pictures.h"
#include "draw/item_pen.h"
#include "draw/object_shadows.h"
#include "forms/computed_fields.h"
#include "forms/field_values.h"
#include "forms/form_walk.h"
#include "forms/item_drawers.h"
#include "kbrapi101.h"
#include "platform/win.h"

using namespace form;

namespace {

// Passed through the walker as an untyped context pointer. It lives on the stack of the function
// that starts the walk, so it must not be kept beyond it.
struct Dispatch {
    int32_t handle;
    JobContext *job;
};

void drawOne(void *context, int kind, int32_t index) {
    auto *d = static_cast<Dispatch *>(context);
    JobContext &job = *d->job;
    ItemDrawerTable &table = itemDrawers();
    if (kind <= KIND_BIG) beginPlainItem(d->handle);
    if (kind == KIND_GRID) {
        const uint8_t *grid = layoutRecord(job.formLayouts[0], KIND_GRID, index);
        // A font index of 0 or more means one font for the whole grid; a negative one selects the
        // per-cell drawer.
        if (readI16(grid, GRID_FONT_INDEX) >= 0) {
            // Mode 1 holds only while the fixed-font drawer runs. The old value is put back so
            // that later items do not inherit it.
            const int32_t saved = job.multibyteFontMode;
            job.multibyteFontMode = 1;
            if (table.byKind[KIND_GRID] != nullptr) table.byKind[KIND_GRID](d->handle, index);
            job.multibyteFontMode = saved;
        } else if (table.gridCellFonts != nullptr) {
            table.gridCellFonts(d->handle, index);
        }
        return;
    }
    // `kind` must lie in 0 to 20, the range of the table.
    if (table.byKind[kind] != nullptr) table.byKind[kind](d->handle, index);
}

void reportDamaged(void *, const char *message) {
    win::MessageBoxA(nullptr, message, "Draw Error", win::MB_OK);
}

} // namespace

// An entry's position is its kind number, so the order matters: 8 is DATA, 20 is DATA2, and 0 and
// 11 to 13 draw nothing. The table is one static object shared by all jobs, so a replaced entry
// stays replaced until it is set back.
ItemDrawerTable &itemDrawers() {
    static ItemDrawerTable table = {
        {nullptr,          drawGroupItem, drawLineItem,  drawBoxItem,       drawCircleItem,  drawArcItem,
         drawPolygonItem,  drawTextItem,  drawDataItem,  drawGridFixedFont, drawBigItem,     nullptr,
         nullptr,          nullptr,       drawLine2Item, drawBox2Item,      drawCircle2Item, drawArc2Item,
         drawPolygon2Item, drawText2Item, drawData2Item},
        drawGridCellFonts};
    return table;
}

namespace {

// Turns position and size in twips into edges in hundredths of a millimetre: x 1440 and width 1440
// (an inch each) give left 2540 and right 5080. The points are not converted, and only their
// pointer is copied, so the caller's array must outlive the pass.
DrawObject shapeObject(const JobContext &job, const ShapeArgs &a) {
    DrawObject o{};
    o.dc = job.outputDc;
    o.kind = a.objectKind;
    o.left = twipsToHundredthMm(a.x);
    o.top = twipsToHundredthMm(a.y);
    // A damaged record's box may reach past 32 bits: it is held there.
    o.right = twipsToHundredthMm(saturateToInt32(int64_t{a.x} + a.width));
    o.bottom = twipsToHundredthMm(saturateToInt32(int64_t{a.y} + a.height));
    o.arcStartX = twipsToHundredthMm(a.arcStartX);
    o.arcStartY = twipsToHundredthMm(a.arcStartY);
    o.arcEndX = twipsToHundredthMm(a.arcEndX);
    o.arcEndY = twipsToHundredthMm(a.arcEndY);
    o.arcMode = a.arcMode;
    o.pointCount = a.pointCount;
    o.points = a.points;
    o.polygonClosed = a.polygonClosed;
    o.polygonStraight = a.polygonStraight;
    o.cornerRadius = a.cornerRadius;
    o.cornerBits = a.cornerBits;
    o.fillCode = a.fillCode;
    o.penColour = a.penColour;
    o.fillColour = a.backgroundColour;
    o.backgroundMode = a.backgroundMode;
    o.penWidth = a.penWidthCode;
    o.penStyle = a.penStyle;
    o.lineCap = a.lineCap;
    o.startArrowKind = a.startArrowKind;
    o.startArrowSize = a.startArrowSize;
    o.endArrowKind = a.endArrowKind;
    o.endArrowSize = a.endArrowSize;
    o.bevelStrength = a.effects[FX_BEVEL_STRENGTH];
    o.bevelKind = a.effects[FX_BEVEL_KIND];
    o.bevelDepth = readI16(a.effects, FX_BEVEL_DEPTH);
    o.bevelBand = readI16(a.effects, FX_BEVEL_BAND);
    return o;
}

} // namespace

int32_t drawShape(int32_t handle, const ShapeArgs &a) {
    const JobContext *job = liveJob(handle);
    if (job == nullptr || job->directMode == 1) return 0;
    if (a.mainPass == 1) {
        DrawObject o = shapeObject(*job, a);
        setFramePass(o, readItemEffects(a.effects), a.penColour);
        // A width code of 0 means no outline in the main pass. The shadow and frame passes below
        // switch the pen on regardless.
        o.penOn = a.penWidthCode != 0 ? 1 : 0;
        return drawObjectFilled(handle, o, a.effects);
    }
    int32_t r = -1;
    if (a.effects[FX_SHADOW_ON] != 0) {
        // Each pass starts from a fresh object, so what the shadow settings change does not carry
        // over into the frame. The shadow goes first, which leaves the frame on top.
        DrawObject o = shapeObject(*job, a);
        setShadowPass(o, readItemEffects(a.effects));
        o.lineJoin = a.lineJoin;
        o.penOn = 1;
        r = drawObjectShadow(handle, o, a.effects);
    }
    if (a.effects[FX_FRAME_ON] != 0) {
        DrawObject o = shapeObject(*job, a);
        setFramePass(o, readItemEffects(a.effects), a.penColour);
        o.penOn = 1;
        r = drawObjectFrame(handle, o, a.effects);
    }
    return r;
}

// Uses the same callback as the page walk, so a group's members reach the same drawer table and
// the same draw mode.
int32_t drawGroupItem(int32_t handle, int32_t index) {
    JobContext *job = liveJob(handle);
    if (job == nullptr) return 0;
    Dispatch d{handle, job};
    ItemVisitor visitor{&d, drawOne, reportDamaged};
    walkGroup(job->formLayouts[0], index, job->drawMode, isRecording(*job), visitor);
    return 0;
}

int32_t drawPageItems(int32_t handle) {
    JobContext *job = liveJob(handle);
    if (job == nullptr) return 0;
    refreshTextContext(handle);
    // The item state is reset before the walk, so no item relies on what an earlier page selected.
    // Font index -1 means unknown and matches no real font.
    job->itemDrawState.fontIndex = -1;
    job->itemDrawState.penWidthCode = 1;
    job->itemDrawState.penStyle = 0;
    job->itemDrawState.fillCode = 0;
    const bool recording = isRecording(*job);
    // A recording job skips the device setup. Otherwise raster operation, mapping mode and arc
    // direction are fixed here, so that items do not depend on earlier drawing.
    if (!recording) {
        setDefaultAttributes(handle);
        devSetROP2(handle, job->outputDc, 13);
        devSetMapMode(handle, job->outputDc, 1);
        devSetArcDirection(handle, job->outputDc, 1);
        clearItemBrushCache(handle);
    }
    job->effectResolution = effectDpi(handle);
    job->effectZoomPercent = effectZoom(handle);
    // Whole-number division: a resolution of 600 gives 240, 1200 gives 120. An unknown resolution
    // gives 0 instead of a division by zero.
    job->effectUnitsPerDot = job->effectResolution > 0 ? 144000 / job->effectResolution : 0;
    beginEffectCall(handle);

    Dispatch d{handle, job};
    ItemVisitor visitor{&d, drawOne, reportDamaged};
    walkDrawOrder(job->formLayouts[0], job->drawMode, recording, visitor);
    endEffectCall(handle);
    return 0;
}

static int32_t drawFormPage(int32_t handle, int32_t mode) {
    JobContext *job = liveJob(handle);
    if (job == nullptr) return -3;
    // Cleared before the mode check, so even a call refused with -2 leaves no failure from an
    // earlier page behind.
    job->pdfTextFailure = 0;
    job->pdfFailedChar = 0;
    job->pdfFontWarning = 0;
    job->pdfFontWarningFace[0] = 0;
    job->barcodeItemFailure = 0;
    if (mode < 1 || mode > 3) return -2;
    job->drawMode = mode;
    int32_t r = beginPageIfNeeded(handle);
    if (r != 0) return r;
    if (isRecording(*job)) {
        // Recording takes its own way out: no fields are computed and no drawing state is
        // reapplied. The items are walked even when recordDrawForm fails, but its error outweighs
        // a barcode failure.
        r = readI16(job->formHeader, HDR_VERSION) == FORM_VERSION_901 ? 0 : recordDrawForm(handle, mode);
        drawPageItems(handle);
        return r != 0 ? r : job->barcodeItemFailure;
    }
    // Must come before the walk, since the DATA drawers run during it.
    computeDataFields(handle);
    computeData2Fields(handle);
    // The result is dropped on purpose here; the call after the walk is the one that reports for
    // this page.
    takeEffectLeftOut(handle);
    drawPageItems(handle);
    // The job's own pens, brush, colours and free-text font back on the page
    // after the items chose theirs.
    reapplyJobDrawingState(handle);
    // A barcode left off the page outweighs the rest.
    if (job->barcodeItemFailure != 0) return job->barcodeItemFailure;
    // An effect, gradient or bevel whose pictures did not fit in memory or
    // in the page's effect work is missing from the page: say so.
    if (takeEffectLeftOut(handle)) r = ERR_OUT_OF_MEMORY;
    else if (job->pdfTextFailure == -1) return -125;
    else if (job->pdfFontWarning == 1) return -124;
    // The early returns above skip this, so a label page that ends with a barcode failure, -125 or
    // -124 keeps its field values. After ERR_OUT_OF_MEMORY they are still released.
    if (sectionInfoValue(job->formLayouts[0], SI_LABEL_SHEET) != 0) freeFieldValues(handle);
    return r;
}

extern "C" KB_API int32_t kbDrawForm(int32_t handle, int32_t mode) {
    return guardExport(ERR_BAD_ARGUMENT, [&] { return drawFormPage(handle, mode); });
}
