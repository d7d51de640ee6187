/*
 * Gives the GDI brush for an item's fill code and sets up the device context to match.
 * selectItemBrush first settles the code and colours for the kind of output, then compares them
 * with the keys the job kept from the last cached call. A plain brush is made only on a miss,
 * while a texture or gradient brush is asked for on each call, the gradient from settings already
 * put into the job. clearItemBrushCache resets those keys.
 */
#include "draw/brush_item.h"

#include <cstring>

#include "core/fill_codes.h"
#include "core/form_format.h"
#include "core/job_table.h"
#include "draw/brush_plain.h"
#include "draw/device_layer.h"
#include "draw/gradient_brush.h"
#include "draw/texture_brush.h"
#include "pdf/pdf_facade.h"
#include "platform/little_endian.h"
#include "platform/win.h"

namespace {

constexpr win::COLORREF WHITE = 0xFFFFFF;

// The ItemEffects fields that shape a brush: gradient mode, brightness and
// curve (bytes 0-2), texture hue, lightness and saturation (5-7) and the two
// gradient colours (16-23).
void brushKeys(const uint8_t *effects, uint8_t keys[16]) {
    // The fields take 14 bytes; clearing all 16 first lets the whole array be compared with
    // memcmp. A null block gives the same keys as a block of zeros.
    std::memset(keys, 0, 16);
    if (!effects) return;
    std::memcpy(keys, effects, 3);
    std::memcpy(keys + 3, effects + 5, 3);
    std::memcpy(keys + 6, effects + 16, 8);
}

// The background colour of hatches and patterns, on every context that
// fills a figure drawn through `dc` (the PDF writer keeps the item's own).
void setBrushBackground(int32_t handle, win::HDC dc, win::COLORREF colour) {
    win::HDC primary = nullptr, secondary = nullptr;
    resolveStateDc(handle, dc, &primary, &secondary);
    if (primary) win::SetBkColor(primary, colour);
    if (secondary) win::SetBkColor(secondary, colour);
}

// The gradient fields of the item's appearance block become the job's
// gradient settings.
void storeItemGradient(int32_t handle, const uint8_t *effects, int32_t fillCode) {
    static const uint8_t none[form::ITEM_EFFECTS_SIZE] = {};
    const uint8_t *fx = effects ? effects : none;
    setGradient(handle, fx[form::FX_GRADIENT_ONE_COLOUR], readI32(fx, form::FX_GRADIENT_COLOUR1),
                readI32(fx, form::FX_GRADIENT_COLOUR2), fx[form::FX_GRADIENT_BRIGHTNESS], fillCode,
                fx[form::FX_GRADIENT_SHAPE]);
}

} // namespace

void clearItemBrushCache(int32_t handle) {
    JobContext *job = liveJob(handle);
    if (!job) return;
    // The -1 values force the next miss, as no 0x00BBGGRR colour equals them; the zeroed keys
    // alone would match an item without effects.
    job->itemDrawState.fillCode = -1;
    job->itemDrawState.brushColour1 = -1;
    job->itemDrawState.backgroundColour = -1;
    job->brushCacheTextColour = -1;
    std::memset(job->brushCacheKeys, 0, sizeof job->brushCacheKeys);
}

win::HBRUSH selectItemBrush(int32_t handle, win::HDC dc, const uint8_t *effects, int32_t fillCode,
                            win::COLORREF brushColour, win::COLORREF backgroundColour, int32_t left,
                            int32_t top, int32_t right, int32_t bottom, int32_t cacheFlag, int32_t dpi,
                            int32_t zoom) {
    JobContext *job = liveJob(handle);
    if (!job) return nullptr;
    // The code is mapped before anything looks at it, so the PDF fill kind, the cache and the
    // branches below agree on one code.
    if (job->directMode) fillCode = pdfFillCode(fillCode);
    if (isPdf(*job) && job->pdfDocument) pdfSetFillKind(job->pdfDocument, fillCode);
    // Monochrome output turns to black on white ahead of the cache test, so the keys hold the
    // colours really used.
    if (!colorOutput(*job)) {
        brushColour = 0;
        backgroundColour = WHITE;
    }
    // At 0 the flag stops a printer job from both reading and writing the keys.
    if (isPrinter(*job)) cacheFlag = 0;

    uint8_t keys[16];
    brushKeys(effects, keys);
    ItemDrawState &state = job->itemDrawState;
    const auto brush = static_cast<int32_t>(brushColour);
    const auto background = static_cast<int32_t>(backgroundColour);
    const bool hit = cacheFlag == 1 && state.fillCode == fillCode && state.backgroundColour == background &&
                     state.brushColour1 == brush && job->brushCacheTextColour == brush &&
                     std::memcmp(job->brushCacheKeys, keys, sizeof keys) == 0;

    win::HBRUSH made = nullptr;
    if (!hit) {
        // A hit skips these calls and relies on the context still having the text and background
        // colours set here.
        if (fillCode <= FILL_PLAIN_LAST) {
            made = createFillBrush(handle, dc, fillCode, brushColour);
            setBrushBackground(handle, dc, backgroundColour);
            devSetBrushOrgEx(handle, dc, left, top);
        }
        if (isGradientFill(fillCode)) storeItemGradient(handle, effects, fillCode);
        if (cacheFlag == 1) {
            state.fillCode = fillCode;
            state.backgroundColour = background;
            state.brushColour1 = brush;
            // createFillBrush left the DC's text colour at the brush colour.
            job->brushCacheTextColour = fillCode == FILL_WHITE ? static_cast<int32_t>(WHITE) : brush;
            std::memcpy(job->brushCacheKeys, keys, sizeof keys);
        }
    }
    if (fillCode <= FILL_PLAIN_LAST) return made;
    if (isTextureFill(fillCode)) {
        const bool twoColour = fillCode <= FILL_TEXTURE2_LAST;
        const int32_t side = textureSide(twoColour ? 32 : 80, dpi, zoom);
        // Without an effects block hue, lightness and saturation are passed as 50, although the
        // cache keys hold zeros for them.
        return makeTextureBrush(handle, dc, fillCode, brushColour, backgroundColour, effects ? effects[5] : 50,
                                effects ? effects[6] : 50, effects ? effects[7] : 50, side, left, top);
    }
    // One is added to right and bottom, so a box from 10 to 19 is passed on as 10 to 20, a span of
    // ten dots.
    if (isGradientFill(fillCode)) return gradientBrushForRect(handle, dc, left, top, right + 1, bottom + 1);
    // 249-300 name no fill.
    return nullptr;
}
