/*
 * Prepares what an effect pass needs around the drawing itself: surface colours saved and
 * restored, the object's box measured in effect dots, the render into a work surface with a
 * fitting brush, and lengths turned into page dots. effectBox comes first, because it may lower
 * the job's effect resolution, which renderObject, workFillBrush, effectDots and
 * effectToOutputScale then read from the same job. The EffectBox has to stay alive until those
 * calls are done, since its destructor puts the old resolution back. Page positions use the output
 * resolution, so the lowering does not move them.
 */
#include "draw/effect_frame.h"

#include <cmath>

#include "core/fill_codes.h"
#include "core/job_context.h"
#include "core/job_table.h"
#include "core/units.h"
#include "draw/brush_item.h"
#include "draw/device_layer.h"
#include "draw/effect_pictures.h"
#include "platform/win.h"

using namespace win;

SavedSurfaceColours saveSurfaceColours(int32_t handle) {
    SavedSurfaceColours s;
    HDC dc = currentDrawDc(handle);
    if (!dc) return s;
    s.text = GetTextColor(dc);
    s.back = GetBkColor(dc);
    s.mode = GetBkMode(dc);
    return s;
}

void restoreSurfaceColours(int32_t handle, HDC dc, const SavedSurfaceColours &saved) {
    devSetTextColor(handle, dc, saved.text);
    devSetBkColor(handle, dc, saved.back);
    // Mode 0 is no valid background mode; the struct holds it when there was no surface to read,
    // and the page's mode is then left alone.
    if (saved.mode != 0) devSetBkMode(handle, dc, saved.mode);
}

// job_ is null unless lowerResolution ran, so an untouched box restores nothing. The job must
// outlive the box.
EffectBox::~EffectBox() {
    if (!job_) return;
    job_->effectResolution = savedResolution_;
    job_->effectUnitsPerDot = savedUnitsPerDot_;
}

void EffectBox::lowerResolution(JobContext &job, int32_t dpi) {
    // Saved on the first lowering only: going from 600 to 291 to 280 must bring back 600 at the
    // end, not 291.
    if (!job_) {
        job_ = &job;
        savedResolution_ = job.effectResolution;
        savedUnitsPerDot_ = job.effectUnitsPerDot;
    }
    job.effectResolution = dpi;
    // Whole-number division, so dpi must be at least 1; 300 gives 480.
    job.effectUnitsPerDot = 144000 / dpi;
}

namespace {

// The box and its work size at the job's effect resolution.
void measureEffectBox(int32_t handle, const JobContext &job, DrawObject &object, EffectBox &box,
                      int32_t growPercent, int64_t *W, int64_t *H) {
    objectBounds(handle, object, &box.x, &box.y, &box.w, &box.h);
    objectMargins(handle, object, &box.w, &box.h, &box.mx, &box.my, job.effectResolution,
                  job.effectZoomPercent);
    // The margins are taken before this, so growth changes the size but not mx and my; 2000 at 120
    // percent becomes 2400.
    if (growPercent != 100) {
        box.w = saturateToInt32(int64_t{box.w} * growPercent / 100);
        box.h = saturateToInt32(int64_t{box.h} * growPercent / 100);
    }
    *W = int64_t{job.effectZoomPercent} * mm100ToDevice(box.w, job.effectResolution) / 100;
    *H = int64_t{job.effectZoomPercent} * mm100ToDevice(box.h, job.effectResolution) / 100;
}

} // namespace

bool effectBox(int32_t handle, DrawObject &object, EffectBox &box, int32_t growPercent) {
    JobContext *job = liveJob(handle);
    if (!job) return false;
    int64_t W = 0, H = 0;
    measureEffectBox(handle, *job, object, box, growPercent, &W, &H);
    // Too large for a picture: a lower resolution in proportion, a little
    // lower again while the margins keep it too large. Only figures given
    // in 0.01 mm can be redrawn so; polygon points come in effect dots.
    // It never goes below EFFECT_MIN_DPI at the effect zoom: a box larger
    // than any page would then still be too large, and is left out.
    const bool scalable = object.kind >= OBJECT_LINE && object.kind <= OBJECT_ARC;
    // The floor is expressed as a job resolution: at effect zoom 200 it is 36 dpi, at 50 it is
    // 144.
    const int64_t lowest = job->effectZoomPercent > 0 ? int64_t{EFFECT_MIN_DPI} * 100 / job->effectZoomPercent
                                                      : 0;
    for (int tries = 0; scalable && !effectSizeOk(W, H) && W > 0 && H > 0 && tries < 8; ++tries) {
        const double byPixels = std::sqrt(double(EFFECT_MAX_PIXELS) / (double(W) * double(H)));
        const double bySide = double(EFFECT_MAX_SIDE) / double(std::max(W, H));
        // Pixels fall with the square of the resolution and sides in step with it, so the smaller
        // factor meets both limits. Four times too many pixels gives 0.5, and 600 dpi becomes 291;
        // the 0.97 leaves room for rounding.
        const int32_t dpi = static_cast<int32_t>(job->effectResolution * std::min(byPixels, bySide) * 0.97);
        // Leaving the loop here keeps W and H too large, so the size test below refuses the box.
        if (dpi < std::max<int64_t>(lowest, 1) || dpi >= job->effectResolution) break;
        box.lowerResolution(*job, dpi);
        measureEffectBox(handle, *job, object, box, growPercent, &W, &H);
    }
    if (!effectSizeOk(W, H)) {
        // An empty box is simply nothing to draw; only one too large is reported.
        if (W > 0 && H > 0) noteEffectLeftOut(handle);
        return false;
    }
    box.W = static_cast<int32_t>(W);
    box.H = static_cast<int32_t>(H);
    return true;
}

void renderObject(int32_t handle, const WorkSurface &surface, DrawObject &object, const uint8_t *effects,
                  const EffectBox &box, HBRUSH brush) {
    const JobContext *job = liveJob(handle);
    if (!job || !surface.ok()) return;
    HDC dc = surface.dc();
    HGDIOBJ oldBrush = brush ? SelectObject(dc, brush) : nullptr;
    HGDIOBJ oldFont = object.kind == OBJECT_TEXT && object.font ? SelectObject(dc, object.font) : nullptr;
    drawObjectShape(handle, dc, object, effects, box.mx, box.my, job->effectResolution, job->effectZoomPercent);
    // Font and brush are taken out again before returning, so the caller can delete the brush
    // without it still being selected in the surface.
    if (oldFont) SelectObject(dc, oldFont);
    if (oldBrush) SelectObject(dc, oldBrush);
}

HBRUSH workFillBrush(int32_t handle, const WorkSurface &surface, const DrawObject &object,
                     const uint8_t *effects) {
    const JobContext *job = liveJob(handle);
    if (!job || !surface.ok()) return nullptr;
    HBRUSH brush = selectItemBrush(handle, surface.dc(), effects, object.fillCode,
                                   static_cast<COLORREF>(object.penColour),
                                   static_cast<COLORREF>(object.fillColour), 0, 0, surface.width(),
                                   surface.height(), 0, job->effectResolution, job->effectZoomPercent);
    // The plain brushes take the text and background colours of the DC
    // they fill: the pen colour and fill colour, black on white without
    // colour output.
    const bool colour = colorOutput(*job) != 0;
    const COLORREF ink = object.fillCode == FILL_WHITE ? 0xFFFFFF : colour ? object.penColour : 0;
    SetTextColor(surface.dc(), ink);
    SetBkColor(surface.dc(), colour ? static_cast<COLORREF>(object.fillColour) : 0xFFFFFF);
    SetBrushOrgEx(surface.dc(), 0, 0, nullptr);
    return brush;
}

namespace {

// Zoom scales the length and the label cell; the section and origin offsets come after it. With t
// 1440, no cell, zoom 50, section 100, origin 20 and 300 dpi this gives 800 * 300 / 1440 = 166.67.
double positioned(const JobContext &job, double t, bool shape, bool horizontal) {
    const double cell = shape ? (horizontal ? job.labelCellX : job.labelCellY) : 0;
    const double section = horizontal ? job.sectionOffsetX : job.sectionOffsetY;
    const double origin = horizontal ? job.originOffsetX : job.originOffsetY;
    return ((t + cell) * job.zoom / 100 + section - origin) * job.outputDpi / 1440;
}

// The same formula in whole numbers drops the fraction: the figures in positioned give 166 here,
// where the exact path rounds to 167.
int32_t integerPosition(const JobContext &job, int32_t v, bool shape, bool horizontal) {
    const int64_t t = hundredthMmToTwips(v);
    const int64_t cell = shape ? (horizontal ? job.labelCellX : job.labelCellY) : 0;
    const int64_t section = horizontal ? job.sectionOffsetX : job.sectionOffsetY;
    const int64_t origin = horizontal ? job.originOffsetX : job.originOffsetY;
    return saturateToInt32(((t + cell) * job.zoom / 100 + section - origin) * job.outputDpi / 1440);
}

// The limits are tested while the value is still a double, because converting one outside the
// range of int32_t is undefined.
int32_t roundedPosition(double v) {
    const double r = std::trunc(v + 0.5);
    if (r >= 2147483647.0) return INT32_MAX;
    if (r <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(r);
}

} // namespace

int32_t formPositionX(const JobContext &job, int32_t v, bool shape) {
    return integerPosition(job, v, shape, true);
}
int32_t formPositionY(const JobContext &job, int32_t v, bool shape) {
    return integerPosition(job, v, shape, false);
}

int32_t exactPositionX(const JobContext &job, double v, bool shape) {
    return roundedPosition(positioned(job, hundredthMmToTwipsExact(v), shape, true));
}
int32_t exactPositionY(const JobContext &job, double v, bool shape) {
    return roundedPosition(positioned(job, hundredthMmToTwipsExact(v), shape, false));
}

int32_t effectDots(const JobContext &job, int32_t v) {
    return saturateToInt32(int64_t{job.effectZoomPercent} * mm100ToDevice(v, job.effectResolution) / 100);
}

// At equal zooms, a 600 dpi output and a 300 dpi effect give 2. A zero divisor gives 0 instead of
// infinity.
double effectToOutputScale(const JobContext &job) {
    if (job.effectZoomPercent == 0 || job.effectResolution == 0) return 0;
    return double(job.zoom) / job.effectZoomPercent * job.outputDpi / job.effectResolution;
}

void preparePage(int32_t handle, HDC dc) {
    devSetMapMode(handle, dc, MM_TEXT);
    // writePageArea sets BLACKONWHITE on the page, so this mode has to be set again if it is
    // needed after a composite.
    devSetStretchBltMode(handle, dc, HALFTONE);
}
