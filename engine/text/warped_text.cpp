/*
 * Draws a text item as pictures whose pixels are shifted up or down within their columns, then
 * lays its effects and the text on the page. drawWarpedText first tries to replay the layers from
 * the effect cache. Otherwise it renders a colour picture and a mask, draws shadow and frame from
 * them, bevels the colour picture and composites it through the mask. The order matters, since
 * later layers cover earlier ones and the pictures are handed to the cache at the end. Soft
 * shadows and shaded frames end the item early, without a separate text layer.
 */
#include "text/warped_text.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/form_format.h"
#include "core/job_context.h"
#include "core/job_table.h"
#include "core/units.h"
#include "draw/bevel.h"
#include "draw/brush_item.h"
#include "draw/device_layer.h"
#include "draw/draw_object.h"
#include "draw/effect_cache.h"
#include "draw/effect_frame.h"
#include "platform/little_endian.h"
#include "platform/win.h"
#include "text/deco_geometry.h"
#include "text/deco_passes.h"

namespace {

constexpr int32_t FILL_NONE = 0;
constexpr int32_t FILL_SOLID = 1;
constexpr int32_t FILL_WHITE = 5;
constexpr int32_t FILL_HATCH_FIRST = 6;
constexpr int32_t FILL_HATCH_LAST = 11;
constexpr int32_t TEXT_MODE_OPAQUE = 1;
constexpr win::COLORREF BLACK = 0x000000, WHITE = 0xFFFFFF;

// Twips to pixels: 1440 twips at zoom 100 and resolution 300 give 300. The clamp stops one above
// the limit, so an oversized item keeps a side that is recognisably too large instead of wrapping
// in the cast; a negative side becomes 0.
int32_t effectSide(int64_t twips, int32_t zoom, int32_t resolution) {
    const int64_t v = (twips * zoom / 100) * resolution / 1440;
    return static_cast<int32_t>(std::clamp<int64_t>(v, 0, EFFECT_MAX_SIDE + 1));
}

struct PictureBrush {
    int32_t fill;
    win::COLORREF foreground, background;
};

// Only the colour picture uses the item's own colours. The mask is solid black wherever there is a
// fill, so that it records coverage. The shadow does the same, except that a hatch in opaque mode
// keeps its pattern in black on white.
PictureBrush brushOf(int32_t variant, const TextAttributes &a) {
    const int32_t fill = a.fillPattern;
    if (variant == WARP_PICTURE_COLOUR) return {fill, a.textColor, a.backColor};
    if (variant == WARP_PICTURE_SHADOW && fill >= FILL_HATCH_FIRST && fill <= FILL_HATCH_LAST &&
        a.textMode == TEXT_MODE_OPAQUE)
        return {fill, BLACK, WHITE};
    return {fill != 0 ? FILL_SOLID : FILL_NONE, BLACK, BLACK};
}

bool isWhite(const uint8_t *p) { return p[0] == 0xFF && p[1] == 0xFF && p[2] == 0xFF; }

// What an entry of the effect cache was drawn from: the item as drawn, its
// text and where it went.
std::string cacheContent(const TextAttributes2 &item, const char *text, const char16_t *wideText,
                         const DecoBox &box, int32_t outlineMode) {
    // The raw bytes go in, any padding included, so two items give the same content only when
    // their bytes agree.
    std::string s(reinterpret_cast<const char *>(&item), sizeof item);
    const int32_t place[5] = {box.x, box.y, box.w, box.h, outlineMode};
    s.append(reinterpret_cast<const char *>(place), sizeof place);
    if (wideText) {
        // The tag keeps narrow and wide texts with equal bytes apart. Wide text wins when both are
        // given, and with neither no tag is added.
        s.push_back('W');
        s.append(reinterpret_cast<const char *>(wideText), std::char_traits<char16_t>::length(wideText) * 2);
    } else if (text) {
        s.push_back('A');
        s.append(text);
    }
    return s;
}

// The fields that the shadow and the frame of the pictures share.
void fillPictureObject(const JobContext &job, const TextAttributes2 &item, int32_t w, int32_t h,
                       const EffectPicture &info, DrawObject &o) {
    const TextAttributes &a = item.base;
    o.dc = job.outputDc;
    o.kind = OBJECT_PICTURE;
    o.left = twipsToHundredthMm(a.x);
    o.top = twipsToHundredthMm(a.y);
    // Widened before adding, so a large position plus width cannot overflow 32 bits.
    o.right = twipsToHundredthMm(int64_t{a.x} + a.width);
    o.bottom = twipsToHundredthMm(int64_t{a.y} + a.height);
    setDecoItemLook(o, item);
    o.imageWidth = w;
    o.imageHeight = h;
    // The object only points at the picture's header, so the picture must outlive the object.
    o.imageInfo = info.empty() ? nullptr : info.info();
}

const void *bitsOf(const EffectPicture &p) { return p.empty() ? nullptr : p.bits(); }

} // namespace

// Both sides are 0 when the handle has no live job, which renderTextBitmap takes as nothing to
// draw.
void warpPictureSize(int32_t handle, const TextAttributes &a, int32_t *width, int32_t *height) {
    *width = *height = 0;
    const JobContext *job = liveJob(handle);
    if (!job) return;
    *width = effectSide(a.width, job->effectZoomPercent, job->effectResolution);
    *height = effectSide(a.height, job->effectZoomPercent, job->effectResolution);
}

// Moves each pixel to the row warpTargetRow gives for it, staying in the same column. It reads
// from a copy because targets can overlap rows not yet read. Target rows must lie in 0 to h - 1,
// as they index the bitmap directly.
void warpTextBitmap(uint8_t *bits, int32_t w, int32_t h, int32_t shape, int32_t strength) {
    if (!bits || w <= 0 || h <= 0) return;
    const size_t stride = stride24(w);
    const size_t size = stride * static_cast<size_t>(h);
    std::vector<uint8_t> source;
    try {
        source.assign(bits, bits + size);
    } catch (const std::bad_alloc &) {
        // Nothing has been changed yet, so when memory runs out the text stays readable, only
        // unwarped.
        return;
    }
    // Rows that no source pixel lands on stay white, which is the background.
    std::memset(bits, 0xFF, size);
    for (int32_t x = 0; x < w; ++x)
        for (int32_t y = 0; y < h; ++y) {
            const uint8_t *from = &source[y * stride + x * 3];
            uint8_t *to = bits + warpTargetRow(shape, strength, x, y, w, h) * stride + x * 3;
            // Several source rows can land on one target row. White never erases ink already
            // there, or squeezed strokes would break up; between two inked pixels the later one
            // wins.
            if (isWhite(from) && !isWhite(to)) continue;
            std::memcpy(to, from, 3);
        }
}

// Draws the text on a work surface, reads it back into picture and warps it there. Returns false
// when the job, the size or the surface does not allow it.
bool renderTextBitmap(int32_t variant, int32_t handle, win::HPEN pen, int32_t outlineMode,
                      const TextAttributes2 &item, const char *text, const char16_t *wideText,
                      EffectPicture &picture) {
    // Emptied first, so an early return leaves no old picture behind; drawWarpedText tests for
    // emptiness instead of using the result.
    picture = EffectPicture{};
    JobContext *job = liveJob(handle);
    // The resolution divides 144000 further down, so zero must be turned away here.
    if (!job || job->effectResolution <= 0) return false;
    int32_t w = 0, h = 0;
    warpPictureSize(handle, item.base, &w, &h);
    if (w <= 0 || h <= 0 || !effectSizeOk(w, h)) return false;
    WorkSurface surface(handle, w, h, false);
    if (!surface.ok()) return false;
    const win::HDC dc = surface.dc();
    const PictureBrush b = brushOf(variant, item.base);
    const win::HBRUSH brush = selectItemBrush(handle, dc, item.effects, b.fill, b.foreground, b.background, 0,
                                              0, w, h, 0, job->effectResolution, job->effectZoomPercent);
    const win::HGDIOBJ oldBrush = brush ? win::SelectObject(dc, brush) : nullptr;
    // The plain characters take the brush colour (black without colour
    // output), whatever fill the brush has.
    const win::COLORREF textColour = b.fill == FILL_WHITE ? WHITE : colorOutput(*job) ? b.foreground : BLACK;
    win::SetTextColor(dc, textColour);
    int32_t characterHeight = 0;
    const win::HFONT font = createDecoFont(handle, item, &characterHeight, item.base.angle, 0,
                                           144000 / job->effectResolution, job->effectZoomPercent);
    const win::HGDIOBJ oldFont = font ? win::SelectObject(dc, font) : nullptr;
    const win::HGDIOBJ oldPen = pen ? win::SelectObject(dc, pen) : nullptr;
    drawPathText(dc, outlineMode, w, h, text, wideText, item);
    // GDI objects must be out of the device context before they are deleted, hence the old font
    // goes back first; the brush below follows the same order. The pen belongs to the caller and
    // is only deselected.
    if (oldFont) win::SelectObject(dc, oldFont);
    if (font) win::DeleteObject(font);
    if (oldPen) win::SelectObject(dc, oldPen);
    if (oldBrush) win::SelectObject(dc, oldBrush);
    if (brush) win::DeleteObject(brush);
    if (!surface.read(picture)) return false;
    // Warping works on the picture's memory, so it has to follow the read.
    warpTextBitmap(picture.bits(), w, h, item.effects[form::FX_DECO_SHAPE],
                   item.effects[form::FX_WARP_STRENGTH]);
    return true;
}

// Returns 0 on every path, so the result does not tell a drawn item from a skipped one. Both pens
// remain the caller's.
int32_t drawWarpedText(int32_t handle, win::HPEN outlinePen, win::HPEN maskPen, int32_t outlineMode,
                       const TextAttributes2 &item, const char *text, const char16_t *wideText) {
    JobContext *job = liveJob(handle);
    if (!job) return 0;
    const uint8_t *fx = item.effects;
    const DecoBox box = decoItemBox(*job, item.base, 0);
    const TextContext &tc = job->textContext;
    const int32_t key1 = tc.currentItemIndex, key2 = tc.currentItemKind, key3 = 1;
    const int32_t shadowKind = fx[form::FX_SHADOW_KIND], frameKind = fx[form::FX_FRAME_KIND];
    const bool shadow = fx[form::FX_SHADOW_ON] != 0 && shadowKind != 0;
    // These kinds finish the item with the shadow alone, both when replayed and when drawn.
    const bool softShadow = shadowKind >= 7 && shadowKind <= 10;
    const bool frame = fx[form::FX_FRAME_ON] != 0 && frameKind != 0;
    const bool shadedFrame = frameKind == form::FRAME_KIND_SHADED;
    const bool caching = effectCacheActive(handle);
    std::string content;
    if (caching) {
        content = cacheContent(item, text, wideText, box, outlineMode);
        // A hit draws the stored layer at once, so the calls below must run in painting order:
        // shadow, frame, text.
        auto replay = [&](int32_t kind) {
            return replayEffectBitmap(handle, box.x, box.y, kind, key1, key2, key3, content) != 0;
        };
        bool shadowFound = false, frameFound = false;
        if (shadow) {
            // The second kind is tried only when the first misses, so at most one shadow is
            // replayed.
            shadowFound = replay(EFFECT_CACHE_SHADOW) || replay(EFFECT_CACHE_SOFT_SHADOW);
            if (shadowFound && softShadow) return 0;
        }
        if (frame) {
            frameFound = replay(EFFECT_CACHE_FRAME);
            if (frameFound && shadedFrame) return 0;
        }
        // The text lies on top, so it is replayed only when each layer wanted beneath it was
        // found. Otherwise the item is rendered below.
        if ((!shadow || shadowFound) && (!frame || frameFound) && replay(EFFECT_CACHE_TEXT)) return 0;
    }

    int32_t w = 0, h = 0;
    warpPictureSize(handle, item.base, &w, &h);
    EffectPicture colour, mask;
    renderTextBitmap(WARP_PICTURE_COLOUR, handle, outlinePen, outlineMode, item, text, wideText, colour);
    // Same text and size as the colour picture, so the two match pixel for pixel in position, but
    // drawn with the mask pen and black fill.
    renderTextBitmap(WARP_PICTURE_MASK, handle, maskPen, outlineMode, item, text, wideText, mask);
    // Without its pictures (too large, or the effect budget spent) the item
    // has nothing for the effects to draw.
    if (colour.empty() || mask.empty()) return 0;
    preparePage(handle, job->outputDc);

    if (fx[form::FX_SHADOW_ON] != 0 && shadowKind != 0) {
        EffectPicture shadowPicture;
        renderTextBitmap(WARP_PICTURE_SHADOW, handle, maskPen, outlineMode, item, text, wideText,
                         shadowPicture);
        DrawObject o{};
        fillPictureObject(*job, item, w, h, colour, o);
        setDecoShadow(o, fx);
        o.bevelStrength = fx[form::FX_BEVEL_STRENGTH];
        o.bevelKind = fx[form::FX_BEVEL_KIND];
        o.bevelDepth = readI16(fx, form::FX_BEVEL_DEPTH);
        o.bevelBand = readI16(fx, form::FX_BEVEL_BAND);
        o.imageBits = bitsOf(colour);
        // If the shadow picture could not be made this is null, and the item goes on with the
        // colour picture and mask.
        o.imageShadowBits = bitsOf(shadowPicture);
        o.imageMaskBits = bitsOf(mask);
        drawObjectShadow(handle, o, fx);
        if (softShadow) return 0;
    }
    if (fx[form::FX_FRAME_ON] != 0 && frameKind != 0) {
        DrawObject o{};
        // The frame follows the shape of the text, so it gets the mask and its header; the colour
        // bits stay null.
        fillPictureObject(*job, item, w, h, mask, o);
        setDecoFrame(o, item);
        o.imageMaskBits = bitsOf(mask);
        drawObjectFrame(handle, o, fx);
        if (shadedFrame) return 0;
    }
    const int32_t bevelDepth = readI16(fx, form::FX_BEVEL_DEPTH);
    // Comes after shadow and frame, which therefore see the unbevelled colours, and before
    // compositing and caching, so a replayed text needs no new bevel.
    if (fx[form::FX_BEVEL_KIND] != 0 && bevelDepth != 0)
        bevelBitmap(handle, bevelDepth, fx[form::FX_BEVEL_KIND], fx[form::FX_BEVEL_STRENGTH], w, h, mask.bits(),
                    colour.bits());
    // An empty box puts nothing on the page, but the pictures still go to the cache below.
    if (box.w > 0 && box.h > 0) {
        win::POINT corners[3];
        boxCorners(box.x, box.y, box.w, box.h, corners);
        compositeEffectImage(handle, currentDrawDc(handle), corners, colour, mask, box.w, box.h);
        growRasterBox(handle, box.x, box.y, box.w, box.h, 0);
    }
    // Must stay the last use of the pictures, as both are moved away. The content is the string
    // the lookup used, so the same item drawn again at the same place can match it.
    if (caching)
        cacheEffectBitmap(handle, EFFECT_CACHE_TEXT, key1, key2, key3, content, std::move(colour),
                          std::move(mask), 0, 0, box.w, box.h);
    return 0;
}
