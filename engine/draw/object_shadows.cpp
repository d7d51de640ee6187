/*
 * Draws the shadows, frames and filled bodies of page objects as pictures. An object is first
 * rendered into a work surface at the effect resolution; shadows and frames turn that rendering
 * into a mask and build a glow or an extrusion from it, and the picture is then scaled and placed
 * on the page. The settings travel from the item's effect bytes into ItemEffects and, through
 * setShadowPass or setFramePass, into the DrawObject fields that the drawing functions read. Those
 * fields serve both kinds of pass, so the right setter has to run before each one. Flags on the
 * DrawObject tell renderObject which pass it is in and are lowered again straight after.
 */
#include "draw/object_shadows.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/form_format.h"
#include "core/job_context.h"
#include "core/job_table.h"
#include "core/units.h"
#include "draw/brush_item.h"
#include "draw/device_layer.h"
#include "draw/effect_frame.h"
#include "draw/effect_pictures.h"
#include "draw/gradient_brush.h"
#include "draw/item_pen.h"
#include "platform/little_endian.h"
#include "platform/win.h"

using namespace win;

// Null gives all zeros, which leaves shadow and frame off. Otherwise the block must reach past the
// highest offset read here, as no length is checked.
ItemEffects readItemEffects(const uint8_t *b) {
    ItemEffects e{};
    if (!b) return e;
    using namespace form;
    e.gradientMode = b[FX_GRADIENT_ONE_COLOUR];
    e.gradientBrightness = b[FX_GRADIENT_BRIGHTNESS];
    e.gradientCurve = b[FX_GRADIENT_SHAPE];
    e.shadowOn = b[FX_SHADOW_ON];
    e.frameOn = b[FX_FRAME_ON];
    e.textureHue = b[FX_TEXTURE_HUE];
    e.textureLightness = b[FX_TEXTURE_LIGHTNESS];
    e.textureSaturation = b[FX_TEXTURE_SATURATION];
    e.decoShape = b[FX_DECO_SHAPE];
    // The warp percentage has no offset name of its own; it is the byte after the shape code.
    e.warpPercent = b[FX_DECO_SHAPE + 1];
    e.bevelStrength = b[FX_BEVEL_STRENGTH];
    e.bevelKind = b[FX_BEVEL_KIND];
    e.bevelDepth = readI16(b, FX_BEVEL_DEPTH);
    e.bevelBand = readI16(b, FX_BEVEL_BAND);
    e.gradientColour1 = readI32(b, FX_GRADIENT_COLOUR1);
    e.gradientColour2 = readI32(b, FX_GRADIENT_COLOUR2);
    e.shadowKind = b[FX_SHADOW_KIND];
    e.shadowScale = b[FX_SHADOW_SCALE];
    e.shadowSlant = b[FX_SHADOW_SLANT];
    e.shadowFade = b[FX_SHADOW_FADE];
    e.shadowColour = readI32(b, FX_SHADOW_COLOUR);
    e.shadowX = readI16(b, FX_SHADOW_X);
    e.shadowY = readI16(b, FX_SHADOW_Y);
    e.shadowSoftness = readI16(b, FX_SHADOW_SOFTNESS);
    e.frameKind = b[FX_FRAME_KIND];
    e.frameSingleColour = b[FX_FRAME_SINGLE_COLOUR];
    e.frameX = readI16(b, FX_FRAME_X);
    e.frameY = readI16(b, FX_FRAME_Y);
    e.frameColour = readI32(b, FX_FRAME_COLOUR);
    e.frameEndColour = readI32(b, FX_FRAME_END_COLOUR);
    e.frameWidth = readI16(b, FX_FRAME_WIDTH);
    return e;
}

// Fills every effect field for a shadow, including those it has no use for, so nothing from an
// earlier frame pass remains. The softness travels in effectWidth, which holds the line width in a
// frame pass.
void setShadowPass(DrawObject &o, const ItemEffects &e) {
    o.effectKind = e.shadowKind;
    o.effectX = e.shadowX;
    o.effectY = e.shadowY;
    o.shadowScale = e.shadowScale;
    o.slantAngle = e.shadowSlant;
    o.effectFade = e.shadowFade;
    o.effectWidth = e.shadowSoftness;
    o.frameSingleColour = 0;
    o.effectColour = e.shadowColour;
    o.effectEndColour = 0;
    o.bevelStrength = e.bevelStrength;
    o.bevelKind = e.bevelKind;
    o.bevelDepth = e.bevelDepth;
}

// Scale, slant and fade are shadow settings and are zeroed here, or a frame drawn after a shadow
// would inherit them.
void setFramePass(DrawObject &o, const ItemEffects &e, int32_t itemColour) {
    o.effectKind = e.frameKind;
    o.effectX = e.frameX;
    o.effectY = e.frameY;
    o.shadowScale = 0;
    o.slantAngle = 0;
    o.effectFade = 0;
    o.effectWidth = e.frameWidth;
    o.frameSingleColour = e.frameSingleColour;
    // A shaded frame takes the item's own colour; the other kinds use the stored frame colour.
    o.effectColour = e.frameKind == EFFECT_SHADED_FRAME ? itemColour : e.frameColour;
    o.effectEndColour = e.frameEndColour;
    o.bevelStrength = e.bevelStrength;
    o.bevelKind = e.bevelKind;
    o.bevelDepth = e.bevelDepth;
}

namespace {

bool isText(const DrawObject &o) { return o.kind == OBJECT_TEXT; }

// The page placement of a text picture cropped at (l, t) of its work box.
struct TextPlacement {
    // Offset from the item's page position in output dots, and the factor from work dots to output
    // dots.
    double dx, dy, k;
};
TextPlacement textPlacement(const JobContext &job, const EffectBox &box, int32_t l, int32_t t) {
    TextPlacement p;
    p.k = effectToOutputScale(job);
    // The work box has a margin around the item, so a crop starting inside the margin gives a
    // negative offset. With l = 30, a margin of 20 dots and k = 2, dx is 20.
    p.dx = (l - effectDots(job, box.mx)) * p.k;
    p.dy = (t - effectDots(job, box.my)) * p.k;
    return p;
}

// NaN becomes 0 and large values are held to the int32_t range first, because casting a double
// that does not fit is undefined. 3.9 gives 3 and -3.9 gives -3.
int32_t truncToInt(double v) {
    if (!(v == v)) return 0;
    return static_cast<int32_t>(std::clamp(std::trunc(v), double(INT32_MIN), double(INT32_MAX)));
}

// Blends a picture onto the page at (X, Y) with size width x height.
void blendPicture(int32_t handle, HDC pageDc, const EffectPicture &picture, DWORD rop, int32_t percent,
                  int32_t X, int32_t Y, int32_t width, int32_t height) {
    // Nothing to draw is not an error: an empty picture or a side scaled down to 0 ends here
    // quietly.
    if (picture.empty() || width <= 0 || height <= 0) return;
    WorkSurface source(handle, picture.width(), picture.height(), false);
    if (!source.ok()) return;
    source.put(picture, rop);
    POINT corners[3];
    boxCorners(X, Y, width, height, corners);
    blendOntoPage(handle, pageDc, percent, corners, source.dc(), picture.width(), picture.height(), width,
                  height);
}

// Crops a text picture to its ink; the crop's top-left in (l, t).
void cropToInk(EffectPicture &picture, int32_t &l, int32_t &t) {
    int32_t r = 0, b = 0;
    inkMargins(picture.bits(), picture.width(), picture.height(), &l, &r, &t, &b);
    // Both new sides and the crop itself need the old size, so shrinkTo comes last.
    const int32_t cw = croppedSide(picture.width(), l, r), ch = croppedSide(picture.height(), t, b);
    cropDib24(picture.bits(), picture.width(), picture.height(), l, r, t, b);
    picture.shrinkTo(cw, ch);
}

// The anchor of frames and filled passes, with or without the pen term.
POINT anchorWithPen(int32_t handle, const JobContext &job, const DrawObject &o, const EffectBox &box,
                    bool withPen) {
    // A negative pen width counts as none, so the anchor never moves inward.
    const int32_t p =
        withPen ? std::max(penWidthForDpi(handle, o.penWidth, job.effectResolution, job.effectZoomPercent), 0)
                : 0;
    // Moves from the item's corner out to the work box's corner, and further by the pen width if
    // asked.
    const double ax = double(box.x) - box.mx - p, ay = double(box.y) - box.my - p;
    const bool shape = o.kind != OBJECT_TEXT;
    return {exactPositionX(job, ax, shape), exactPositionY(job, ay, shape)};
}

// Width or height of a work box length in output dots at the job's zoom.
int32_t outputSide(const JobContext &job, int32_t v) {
    // The resolution is a divisor below; an unset one gives a side of 0, which blendPicture skips.
    if (job.effectResolution == 0) return 0;
    // Goes through the effect resolution to the output: one inch at 300 dpi is 300 dots, and with
    // an output of 600 dpi at zoom 100 it becomes 600.
    return truncToInt(twipsToDotsExact(hundredthMmToTwipsExact(v), job.effectResolution) * job.outputDpi /
                      job.effectResolution * job.zoom / 100);
}

} // namespace

// Returns 0 when drawn or when there is nothing to do, and -1 when a surface, a buffer or the glow
// cannot be made. Inner shadows are passed on before any state is saved, since
// drawObjectSoftShadow does its own saving.
int32_t drawObjectShadow(int32_t handle, DrawObject &o, const uint8_t *effects) {
    JobContext *job = liveJob(handle);
    if (!job || o.effectKind == 0) return 0;
    if (o.effectKind >= EFFECT_INNER_SHADOW_FIRST && o.effectKind <= EFFECT_INNER_SHADOW_LAST)
        return drawObjectSoftShadow(handle, o, effects);
    const SavedSurfaceColours saved = saveSurfaceColours(handle);
    EffectBox box;
    if (!effectBox(handle, o, box)) return -1;

    EffectPicture rendered, glow;
    std::vector<uint8_t> mask;
    {
        WorkSurface surface(handle, box.W, box.H, true);
        if (!surface.ok()) return -1;
        // Fill codes 6 to 11 on a transparent background keep their own brush, so gaps in the
        // pattern can show in the mask. Other fills, and objects with an active bevel, are
        // rendered in solid black.
        const bool hatch = o.fillCode >= 6 && o.fillCode <= 11 && o.backgroundMode == TRANSPARENT &&
                           !(o.bevelKind != 0 && o.bevelDepth != 0);
        HBRUSH hatchBrush = hatch ? workFillBrush(handle, surface, o, effects) : nullptr;
        // Also the fallback when no work brush could be made. The stock brush is not owned here,
        // which is why only hatchBrush is deleted.
        HBRUSH brush = hatchBrush ? hatchBrush : static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
        // Both flags must be up for this one rendering and down before the object is drawn again.
        o.brushPass = o.shadowPass = 1;
        renderObject(handle, surface, o, effects, box, brush);
        o.brushPass = o.shadowPass = 0;
        if (hatchBrush) DeleteObject(hatchBrush);
        if (!surface.read(rendered)) return -1;
    }
    try {
        // Widened before multiplying, so a large work box does not overflow 32 bits.
        mask.assign(static_cast<size_t>(box.W) * box.H, 0);
    } catch (const std::bad_alloc &) {
        return -1;
    }
    dibToMask(mask.data(), box.W, box.H, rendered.bits(), 0);
    // Kinds 5 and 6 lean opposite ways: an angle of 30 is passed as -30 for kind 5. The mask is
    // slanted before the glow is made, so the softening follows the slanted outline.
    if ((o.effectKind == 5 || o.effectKind == 6) && o.slantAngle != 0) {
        int32_t l, r, t, b;
        slantMask(o.effectKind == 5 ? -o.slantAngle : o.slantAngle, mask.data(), box.W, box.H, &l, &r, &t, &b);
    }
    if (!glow.allocate(box.W, box.H)) return -1;
    if (!renderGlowBitmap(handle, o, mask.data(), box.W, box.H, glow.bits(), job->effectResolution,
                          job->effectZoomPercent))
        return -1;

    // The anchor moves by the offsets toward the shadow's corner.
    const int32_t k = o.effectKind;
    // Kinds 1 and 5 move by minus x and minus y, 2 and 6 by plus x and minus y, 3 by minus x and
    // plus y, and the others by plus both.
    const int64_t sxSign = (k == 1 || k == 5 || k == 3) ? -1 : 1;
    const int64_t sySign = (k == 1 || k == 5 || k == 2 || k == 6) ? -1 : 1;
    const int32_t s = o.shadowScale;
    int32_t X, Y, width, height;
    if (isText(o)) {
        int32_t l = 0, t = 0;
        // Text is placed by its ink, so the crop has to come before the placement, which needs l
        // and t.
        cropToInk(glow, l, t);
        const int32_t cw = glow.width(), ch = glow.height();
        TextPlacement p = textPlacement(*job, box, l, t);
        const double ox = double(mm100ToDevice(o.effectX, job->outputDpi)) * job->zoom / 100;
        const double oy = double(mm100ToDevice(o.effectY, job->outputDpi)) * job->zoom / 100;
        p.dx += sxSign * ox;
        p.dy += sySign * oy;
        if (s != 100) {
            // The growth through scaling, in output dots: 200 work dots at 150 percent grow by
            // 100, which is 200 dots at k = 2. Moving back by it keeps the edge on the text's side
            // in place; a scale below 100 makes it negative and moves the other way.
            const double ex = double(int64_t{cw} * s / 100 - cw) * p.k;
            const double ey = double(int64_t{ch} * s / 100 - ch) * p.k;
            if (k == 1 || k == 5) p.dx -= ex, p.dy -= ey;
            else if (k == 2 || k == 6) p.dy -= ey;
            else if (k == 3) p.dx -= ex;
        }
        // Adding a half before truncating rounds these non-negative sizes to the nearest dot.
        width = truncToInt(double(s) * cw / 100 * p.k + 0.5);
        height = truncToInt(double(s) * ch / 100 * p.k + 0.5);
        X = saturateToInt32(int64_t{formPositionX(*job, box.x, false)} + truncToInt(p.dx + 0.5));
        Y = saturateToInt32(int64_t{formPositionY(*job, box.y, false)} + truncToInt(p.dy + 0.5));
    } else {
        // For shapes the offset is added in the item's own units, before the conversion to page
        // dots. The sums are 64-bit and saturated, so extreme offsets stop at the limit instead of
        // wrapping.
        const int64_t ax = box.x + sxSign * o.effectX, ay = box.y + sySign * o.effectY;
        X = formPositionX(*job, saturateToInt32(ax - box.mx), true);
        Y = formPositionY(*job, saturateToInt32(ay - box.my), true);
        width =
            saturateToInt32(int64_t{job->zoom} * twipsToDots(hundredthMmToTwips(box.w), job->outputDpi) / 100);
        height =
            saturateToInt32(int64_t{job->zoom} * twipsToDots(hundredthMmToTwips(box.h), job->outputDpi) / 100);
        if (s != 100) {
            // The same correction in output dots: a width of 400 at 150 percent gives dw = 200, so
            // kinds 1, 3 and 5 start 200 further left and the width becomes 600. At 80 percent, dw
            // is -80 and they start 80 further right.
            const int32_t dw = saturateToInt32(int64_t{width} * s / 100 - width);
            const int32_t dh = saturateToInt32(int64_t{height} * s / 100 - height);
            if (k == 1 || k == 5) X -= dw, Y -= dh;
            else if (k == 2 || k == 6) Y -= dh;
            else if (k == 3) X -= dw;
            width += dw;
            height += dh;
        }
    }
    if (!glow.empty()) {
        preparePage(handle, o.dc);
        blendPicture(handle, o.dc, glow, SRCAND, o.effectFade, X, Y, width, height);
    }
    growRasterBox(handle, X, Y, width, height, 0);
    restoreSurfaceColours(handle, o.dc, saved);
    return 0;
}

// Draws a shadow inside the object from three renderings: a silhouette, a mask rendering whose
// glow becomes the shadow, and the filled object that the glow darkens. The darkened picture is
// then composited on the page together with the silhouette. The return values are those of
// drawObjectShadow.
int32_t drawObjectSoftShadow(int32_t handle, DrawObject &o, const uint8_t *effects) {
    JobContext *job = liveJob(handle);
    if (!job) return 0;
    const SavedSurfaceColours saved = saveSurfaceColours(handle);
    EffectBox box;
    if (!effectBox(handle, o, box)) return -1;

    EffectPicture silhouette, outside, glow, result;
    {
        WorkSurface surface(handle, box.W, box.H, false);
        o.maskPass = 1;
        renderObject(handle, surface, o, effects, box, nullptr);
        o.maskPass = 0;
        if (!surface.read(silhouette)) return -1;
    }
    {
        WorkSurface surface(handle, box.W, box.H, true);
        // A separate flag from maskPass: this rendering feeds the glow, while the one above is
        // kept for the final compositing.
        o.monoMaskPass = 1;
        renderObject(handle, surface, o, effects, box, nullptr);
        o.monoMaskPass = 0;
        if (!surface.read(outside)) return -1;
    }
    std::vector<uint8_t> mask;
    try {
        mask.assign(static_cast<size_t>(box.W) * box.H, 0);
    } catch (const std::bad_alloc &) {
        return -1;
    }
    dibToMask(mask.data(), box.W, box.H, outside.bits(), 1);
    if (!glow.allocate(box.W, box.H)) return -1;
    if (!renderGlowBitmap(handle, o, mask.data(), box.W, box.H, glow.bits(), job->effectResolution,
                          job->effectZoomPercent))
        return -1;
    {
        WorkSurface surface(handle, box.W, box.H, false);
        // Made for this surface and owned here, so it is deleted once the object is rendered.
        HBRUSH brush = workFillBrush(handle, surface, o, effects);
        o.brushPass = 1;
        renderObject(handle, surface, o, effects, box, brush);
        o.brushPass = 0;
        if (brush) DeleteObject(brush);
        // The glow moved against the light darkens the edges facing away.
        const int32_t k = o.effectKind;
        // Kind 7 shifts the glow by plus both, 8 by minus x and plus y, 9 by plus x and minus y,
        // and the others by minus both.
        const int64_t sx = (k == 7 || k == 9) ? 1 : -1, sy = (k == 7 || k == 8) ? 1 : -1;
        auto shift = [&](int64_t v) {
            // The shift happens inside the work picture, so it uses the effect resolution and zoom
            // rather than the output's. A tenth of an inch at 300 dpi and zoom 50 is 15 dots.
            return saturateToInt32(
                int64_t{twipsToDots(hundredthMmToTwips(saturateToInt32(v)), job->effectResolution)} *
                job->effectZoomPercent / 100);
        };
        const int32_t ox = shift(sx * o.effectX), oy = shift(sy * o.effectY);
        preparePage(handle, o.dc);
        // SRCAND leaves the fill as it is where the glow is white and darkens it where the glow is
        // dark.
        if (surface.ok())
            StretchDIBits(surface.dc(), ox, oy, box.W, box.H, 0, 0, box.W, box.H, glow.bits(), glow.info(),
                          DIB_RGB_COLORS, SRCAND);
        if (!surface.read(result)) return -1;
    }
    const int32_t X = formPositionX(*job, saturateToInt32(int64_t{box.x} - box.mx), true);
    const int32_t Y = formPositionY(*job, saturateToInt32(int64_t{box.y} - box.my), true);
    auto side = [&](int32_t v) {
        // There are 1440 twips to the inch: one inch at zoom 100 and 600 dpi is 600 dots, and a
        // shadowScale of 50 makes it 300. A scale of 0 gives no size, and the compositing below is
        // skipped.
        const int64_t dots = int64_t{hundredthMmToTwips(v)} * job->zoom / 100 * job->outputDpi / 1440;
        return saturateToInt32(int64_t{o.shadowScale} * dots / 100);
    };
    const int32_t width = side(box.w), height = side(box.h);
    if (width > 0 && height > 0) {
        POINT corners[3];
        boxCorners(X, Y, width, height, corners);
        // Both pictures have the size of the same work box, so they match pixel for pixel.
        compositeEffectImage(handle, o.dc, corners, result, silhouette, width, height);
    }
    growRasterBox(handle, X, Y, width, height, 0);
    restoreSurfaceColours(handle, o.dc, saved);
    return 0;
}

// Lists the offsets from a pixel back toward the object, nearest first, one per dot of the longer
// side. `steps` needs room for max(sx, sy) entries. With sx = 4 and sy = 2 they are (1,1), (2,1),
// (3,1) and (4,2) before the signs are applied.
int32_t extrusionSteps(const DrawObject &o, int32_t sx, int32_t sy, ExtrusionStep *steps) {
    const int32_t n = std::max(sx, sy);
    int32_t signX = 0, signY = 0;
    // The steps point at the object, so the extrusion spreads the opposite way: kind 21 paints
    // pixels at smaller x and y. An unlisted kind keeps both signs at 0 and gets no extrusion.
    switch (o.effectKind) {
    case 21: signX = 1, signY = 1; break;
    case 22: signX = -1, signY = 1; break;
    case 23: signX = 1, signY = -1; break;
    case 24: signX = -1, signY = -1; break;
    default: break;
    }
    for (int32_t i = 1; i <= n; ++i) {
        int32_t dx, dy;
        // The division is by the longer side, which is above 0 whenever the loop runs. The shorter
        // side moves at least one dot from the first step and never past its extent.
        if (sx >= sy) dx = i, dy = std::min(sy, std::max(1, static_cast<int32_t>(int64_t{i} * sy / sx)));
        else dy = i, dx = std::min(sx, std::max(1, static_cast<int32_t>(int64_t{i} * sx / sy)));
        steps[i - 1] = {dx * signX, dy * signY};
    }
    return n;
}

// Returns how close a pixel is to the object: `count` on it, count - i when step i is the first to
// hit it, and 0 when none does. With 4 steps, a hit on the first gives 4 and on the last gives 1.
int32_t extrusionStepLookup(int32_t x, int32_t y, int32_t w, int32_t h, const uint8_t *mask, int32_t count,
                            int32_t sx, int32_t sy, const ExtrusionStep *steps) {
    const bool onMask = mask[static_cast<size_t>(y) * w + x] == 1;
    // With one dot each way there is no depth to show, so only the object itself is painted.
    if (int64_t{sx} * sy == 1) return onMask ? 1 : 0;
    if (onMask) return count;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t px = x + steps[i].dx, py = y + steps[i].dy;
        // Steps that leave the picture are passed over, not treated as the end of the search.
        if (px >= 0 && py >= 0 && px < w && py < h && mask[static_cast<size_t>(py) * w + px] == 1)
            return count - i;
    }
    return 0;
}

// Paints the object and the depth behind it into `picture`, a 24-bit bitmap of w x h. Returns
// false before writing a pixel if memory runs out or the work would exceed the limits.
bool drawExtrusionDib(int32_t handle, const DrawObject &o, const uint8_t *mask, int32_t w, int32_t h,
                      uint8_t *picture, int32_t dpi, int32_t zoom) {
    const int32_t nearColour = o.effectColour;
    // With a single colour both ends are equal, so the blend below gives the same colour at every
    // depth.
    const int32_t farColour = o.frameSingleColour == 1 ? o.effectColour : o.effectEndColour;
    auto extent = [&](int32_t v) {
        const int64_t d = int64_t{zoom} * mm100ToDevice(v, dpi) / 100;
        // At least one step, so `steps` is never empty and n can be divided by; the upper limit
        // bounds the search per pixel.
        return static_cast<int32_t>(std::clamp<int64_t>(d, 1, EFFECT_MAX_STEPS));
    };
    const int32_t sx = extent(o.effectX), sy = extent(o.effectY);
    const int32_t n = std::max(sx, sy);
    // Off the mask only the pixels within the steps' reach search them.
    std::vector<int32_t> toOn;
    try {
        toOn = distanceToValue(mask, w, h, 1, false);
    } catch (const std::bad_alloc &) {
        return false;
    }
    int64_t band = 0;
    // Counts the pixels off the object but near enough to need a search. Each may try n steps, so
    // 10,000 of them with 40 steps cost 400,000, checked against the limit for one picture before
    // it is charged to the job.
    for (int32_t d : toOn) band += d > 0 && d <= n ? 1 : 0;
    if (band * n > EFFECT_MAX_WORK || !spendEffectWork(handle, band * n)) return false;
    std::vector<ExtrusionStep> steps(static_cast<size_t>(n));
    extrusionSteps(o, sx, sy, steps.data());
    const size_t stride = stride24(w);
    for (int32_t y = 0; y < h; ++y) {
        uint8_t *row = picture + stride * static_cast<size_t>(y);
        for (int32_t x = 0; x < w; ++x) {
            const int32_t far = toOn[static_cast<size_t>(y) * w + x];
            // Relies on the distance never exceeding n for a pixel that a step can reach;
            // otherwise parts of the extrusion would stay white.
            const int32_t v = far > n ? 0 : extrusionStepLookup(x, y, w, h, mask, n, sx, sy, steps.data());
            uint8_t *p = row + 3 * static_cast<size_t>(x);
            if (v == 0) {
                // White marks the pixels outside the extrusion.
                p[0] = p[1] = p[2] = 255;
                continue;
            }
            for (int c = 0; c < 3; ++c) {
                // Colours hold red in the lowest byte while the bitmap stores blue first: 0x0000FF
                // puts 255 in p[2].
                const int shift = 8 * (2 - c); // blue, green, red
                // v = n gives the near colour, and smaller values move toward the far one.
                p[c] = static_cast<uint8_t>(
                    interpolateChannel((farColour >> shift) & 0xFF, (nearColour >> shift) & 0xFF, v, n));
            }
        }
    }
    return true;
}

// Builds either a soft glow or a stepped extrusion from the object's silhouette. A refused
// extrusion counts as a failure, so the function returns -1 and nothing reaches the page.
int32_t drawObjectFrame(int32_t handle, DrawObject &o, const uint8_t *effects) {
    JobContext *job = liveJob(handle);
    if (!job || o.effectKind == 0) return 0;
    const SavedSurfaceColours saved = saveSurfaceColours(handle);
    EffectBox box;
    if (!effectBox(handle, o, box)) return -1;

    EffectPicture rendered, picture;
    {
        WorkSurface surface(handle, box.W, box.H, true);
        o.maskPass = 1;
        renderObject(handle, surface, o, effects, box, nullptr);
        o.maskPass = 0;
        if (!surface.read(rendered)) return -1;
    }
    std::vector<uint8_t> mask;
    try {
        mask.assign(static_cast<size_t>(box.W) * box.H, 0);
    } catch (const std::bad_alloc &) {
        return -1;
    }
    dibToMask(mask.data(), box.W, box.H, rendered.bits(), 0);
    if (!picture.allocate(box.W, box.H)) return -1;
    const bool shaded = o.effectKind == EFFECT_SHADED_FRAME;
    // Both makers take the same mask and fill the same work box, so the placement below does not
    // depend on which one ran, apart from the pen term and the nudge.
    const bool made = shaded ? renderGlowBitmap(handle, o, mask.data(), box.W, box.H, picture.bits(),
                                                job->effectResolution, job->effectZoomPercent)
                             : drawExtrusionDib(handle, o, mask.data(), box.W, box.H, picture.bits(),
                                                job->effectResolution, job->effectZoomPercent);
    if (!made) return -1;

    int32_t X, Y, width, height;
    if (isText(o)) {
        int32_t l = 0, t = 0;
        // After this the picture's sides are those of the ink, which the text sizes below rely on.
        cropToInk(picture, l, t);
        const TextPlacement p = textPlacement(*job, box, l, t);
        X = saturateToInt32(int64_t{formPositionX(*job, box.x, false)} + truncToInt(p.dx + 0.5));
        Y = saturateToInt32(int64_t{formPositionY(*job, box.y, false)} + truncToInt(p.dy + 0.5));
        // From work dots to output dots: zoom 100 over an effect zoom of 50, and 600 dpi over 300,
        // gives 4. A zero divisor gives scale 0, and blendPicture then draws nothing.
        const double scale = job->effectZoomPercent == 0 || job->effectResolution == 0
                                 ? 0
                                 : double(job->zoom) / job->effectZoomPercent * job->outputDpi /
                                       job->effectResolution;
        width = truncToInt(picture.width() * scale);
        height = truncToInt(picture.height() * scale);
    } else {
        // For these the anchor also moves out by the pen width; the remaining shapes start at the
        // margin alone.
        const bool withPen = shaded || o.kind == OBJECT_POLYGON || o.kind == OBJECT_PICTURE;
        const POINT at = anchorWithPen(handle, *job, o, box, withPen);
        X = at.x, Y = at.y;
        width = outputSide(*job, box.w);
        height = outputSide(*job, box.h);
    }
    if (!picture.empty()) {
        if (!shaded) {
            // The dpi division is in whole numbers: 600 / 96 is 6, so at zoom 100 kind 21 moves by
            // -9 and -1. Below 96 dpi F is 0 and nothing moves.
            const double F = double(job->outputDpi / 96) * job->zoom / 100;
            switch (o.effectKind) {
            case 21: X += truncToInt(-1.5 * F), Y += truncToInt(-0.3 * F); break;
            case 22: X += truncToInt(1.2 * F), Y += truncToInt(-0.5 * F); break;
            case 23: X -= truncToInt(F), Y += truncToInt(F); break;
            case 24: X += truncToInt(1.2 * F), Y += truncToInt(0.3 * F); break;
            default: break;
            }
        }
        preparePage(handle, o.dc);
        blendPicture(handle, o.dc, picture, SRCCOPY, 0, X, Y, width, height);
    }
    growRasterBox(handle, X, Y, width, height, 0);
    restoreSurfaceColours(handle, o.dc, saved);
    return 0;
}

// Draws the object's body with its own fill through the same work surface and placement as a
// frame, so the two line up. No mask is needed. Unlike the shadow and frame functions it returns 0
// on failure too, so callers cannot tell whether anything was drawn.
int32_t drawObjectFilled(int32_t handle, DrawObject &o, const uint8_t *effects) {
    JobContext *job = liveJob(handle);
    if (!job) return 0;
    const SavedSurfaceColours saved = saveSurfaceColours(handle);
    EffectBox box;
    if (!effectBox(handle, o, box)) return 0;
    EffectPicture rendered;
    {
        WorkSurface surface(handle, box.W, box.H, false);
        if (!surface.ok()) return 0;
        HBRUSH brush = workFillBrush(handle, surface, o, effects);
        // The fill must not be rendered as a silhouette, so the mask flag is cleared before the
        // brush flag goes up.
        o.maskPass = 0;
        o.brushPass = 1;
        renderObject(handle, surface, o, effects, box, brush);
        o.brushPass = 0;
        if (brush) DeleteObject(brush);
        if (!surface.read(rendered)) return 0;
    }
    // Text takes the pen term here, as it uses this anchor instead of the ink placement of
    // drawObjectFrame.
    const bool withPen = o.effectKind == EFFECT_SHADED_FRAME || isText(o) || o.kind == OBJECT_PICTURE ||
                         o.kind == OBJECT_POLYGON;
    const POINT at = anchorWithPen(handle, *job, o, box, withPen);
    const int32_t width = outputSide(*job, box.w), height = outputSide(*job, box.h);
    // The rendering is not cropped, so it is sized from the item's box for text as well.
    blendPicture(handle, o.dc, rendered, SRCCOPY, 0, at.x, at.y, width, height);
    growRasterBox(handle, at.x, at.y, width, height, 0);
    restoreSurfaceColours(handle, o.dc, saved);
    return 0;
}
