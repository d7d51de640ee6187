/*
 * Supplies the steps that decorated and warped text share: turning the item rectangle into output
 * dots, copying the item's look and effect settings onto an effect object, making the rotated
 * font, and spreading text across a box. Text output uses the font, pen and brush the caller has
 * selected on dc, so selection comes first. Outlined text is recorded as a path, which
 * strokeAndFillText then paints.
 */
#include "text/deco_passes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "core/form_format.h"
#include "core/form_position.h"
#include "core/job_context.h"
#include "core/job_table.h"
#include "core/units.h"
#include "draw/draw_object.h"
#include "platform/little_endian.h"
#include "platform/win.h"
#include "text/deco_geometry.h"
#include "text/item_font.h"
#include "text/vertical.h"

namespace {

constexpr int32_t CHARSET_SHIFT_JIS = 128;

} // namespace

// Scales the size to whole twips first and to dots second: a width of 2880 without margin at zoom
// 50 and 600 dpi gives 1440 twips, then 600 dots. A resolution of 0 or less returns an empty box.
DecoBox decoItemBox(const JobContext &job, const TextAttributes &a, int32_t margin) {
    DecoBox b;
    if (job.outputDpi <= 0) return b;
    // Corners and sides held to a range whose sums (far edges, places
    // inside the box) fit 32 bits.
    static constexpr int64_t REACH = int64_t{1} << 28;
    auto held = [](int64_t v) { return static_cast<int32_t>(std::clamp(v, -REACH, REACH)); };
    b.x = held(formToDeviceX(job, int64_t{a.x} - margin));
    b.y = held(formToDeviceY(job, int64_t{a.y} - margin));
    b.w = held((int64_t{job.zoom} * (int64_t{a.width} + 2 * margin) / 100) * job.outputDpi / 1440);
    b.h = held((int64_t{job.zoom} * (int64_t{a.height} + 2 * margin) / 100) * job.outputDpi / 1440);
    return b;
}

win::SIZE decoTextExtent(win::HDC dc, const char *text, const char16_t *wide, int32_t length) {
    win::SIZE s{0, 0};
    if (wide) win::GetTextExtentPoint32W(dc, reinterpret_cast<win::LPCWSTR>(wide), length, &s);
    else win::GetTextExtentPoint32A(dc, text, length, &s);
    return s;
}

// Needs an open path on dc and the pen and brush still selected. The opaque mode lets the
// background colour fill the gaps of a hatched brush; transparent mode is set again for later
// text.
void strokeAndFillText(win::HDC dc, const TextAttributes &a) {
    win::EndPath(dc);
    if (a.textMode == 2) win::SetBkMode(dc, win::OPAQUE);
    win::StrokeAndFillPath(dc);
    win::SetBkMode(dc, win::TRANSPARENT);
}

void setDecoItemLook(DrawObject &o, const TextAttributes2 &item) {
    const TextAttributes &a = item.base;
    o.charSize = a.size;
    o.charScale = a.widthPercent;
    o.fillCode = a.fillPattern;
    o.penColour = static_cast<int32_t>(a.textColor);
    o.fillColour = static_cast<int32_t>(a.backColor);
    o.backgroundMode = a.textMode;
    o.penWidth = item.outlineWidth;
    o.penStyle = item.outlineStyle;
    o.lineCap = item.outlineCap;
    o.lineJoin = item.outlineJoin;
    o.outlineColour = static_cast<int32_t>(item.outlineColor);
    o.penOn = a.outline;
}

// Shadow and frame settings share the effect fields for kind, offset, width and colour, so an
// object carries one of the two and the later call wins.
void setDecoShadow(DrawObject &o, const uint8_t *fx) {
    o.effectKind = fx[form::FX_SHADOW_KIND];
    o.effectX = readI16(fx, form::FX_SHADOW_X);
    o.effectY = readI16(fx, form::FX_SHADOW_Y);
    o.shadowScale = fx[form::FX_SHADOW_SCALE];
    o.slantAngle = fx[form::FX_SHADOW_SLANT];
    o.effectFade = fx[form::FX_SHADOW_FADE];
    o.effectWidth = readI16(fx, form::FX_SHADOW_SOFTNESS);
    o.effectColour = readI32(fx, form::FX_SHADOW_COLOUR);
}

void setDecoFrame(DrawObject &o, const TextAttributes2 &item) {
    const uint8_t *fx = item.effects;
    o.effectKind = fx[form::FX_FRAME_KIND];
    o.effectX = readI16(fx, form::FX_FRAME_X);
    o.effectY = readI16(fx, form::FX_FRAME_Y);
    o.effectWidth = readI16(fx, form::FX_FRAME_WIDTH);
    o.frameSingleColour = fx[form::FX_FRAME_SINGLE_COLOUR];
    o.effectColour = fx[form::FX_FRAME_KIND] == form::FRAME_KIND_SHADED
                         ? static_cast<int32_t>(item.base.textColor)
                         : readI32(fx, form::FX_FRAME_COLOUR);
    o.effectEndColour = readI32(fx, form::FX_FRAME_END_COLOUR);
}

// Size 120 with 240 units per dot is 100 dots high, and 50 at zoom 50; the width is half the
// height, here 25, times widthPercent. The caller owns the font and must delete it. outHeight is 0
// on failure.
win::HFONT createDecoFont(int32_t handle, const TextAttributes2 &item, int32_t *outHeight, double angle,
                          int32_t nudge, int32_t unitsPerDot, int32_t zoom) {
    if (outHeight) *outHeight = 0;
    const JobContext *job = liveJob(handle);
    if (!job || unitsPerDot <= 0) return nullptr;
    const TextAttributes &a = item.base;
    const ItemFontEntry entry = itemFontEntry(*job, a.fontIndex);
    const double m = double(a.size) * 2 * 100 / unitsPerDot;
    const double heightD = std::trunc(zoom * m / 100);
    double widthD = std::trunc(m * 0.5 * zoom / 100 * a.widthPercent / 100);
    // A width of 0 lets the font mapper take the face's natural proportions; charset 128 keeps the
    // explicit half-height width.
    if (a.widthPercent == 100 && entry.charset != CHARSET_SHIFT_JIS) widthD = 0;
    win::LOGFONTA lf{};
    const auto height = static_cast<int32_t>(std::clamp(heightD, 0.0, 1e6));
    lf.lfHeight = -height;
    lf.lfWidth = static_cast<int32_t>(std::clamp(widthD, 0.0, 1e6));
    // Escapement is in tenths of a degree: 90 becomes 900, and with nudge 901. The test is exact,
    // so 3600 or a negative angle is not moved.
    int32_t escapement = static_cast<int32_t>(std::trunc(std::clamp(angle, -1e5, 1e5) * 10));
    if (nudge && (escapement == 0 || escapement == 900 || escapement == 1800 || escapement == 2700))
        ++escapement;
    lf.lfEscapement = escapement;
    lf.lfWeight = a.bold == 1 ? 700 : 400;
    lf.lfItalic = a.italic == 1 ? 1 : 0;
    lf.lfCharSet = 1;
    lf.lfPitchAndFamily = static_cast<uint8_t>(entry.pitchAndFamily | (entry.outlineFlag ? 4 : 0));
    // The stored face is clamped to the face field and terminated.
    if (entry.face) {
        const size_t n = static_cast<size_t>(std::clamp<int32_t>(entry.faceLength, 0, win::LF_FACESIZE - 1));
        std::memcpy(lf.lfFaceName, entry.face, n);
        lf.lfFaceName[n] = '\0';
    }
    win::HFONT font = win::CreateFontIndirectA(&lf);
    if (font && outHeight) *outHeight = height;
    return font;
}

int32_t drawPathTextSpread(win::HDC dc, const TextAttributes2 &item, int32_t angle, const char *text,
                           const char16_t *wideText, int32_t boxWidth, int32_t boxHeight) {
    const int32_t n = wideText ? static_cast<int32_t>(std::char_traits<char16_t>::length(wideText))
                               : countCharsA(text);
    if (n == 0) return 0;
    const int32_t allLength = wideText ? n : static_cast<int32_t>(std::strlen(text));
    const win::SIZE all = decoTextExtent(dc, text, wideText, allLength);
    const int32_t top = warpTextTop(item.effects[form::FX_DECO_SHAPE], boxHeight, all.cy);
    auto out = [&](int32_t x, int32_t y, const char *ch, const char16_t *wch, int32_t length) {
        if (wch) return int32_t{win::TextOutW(dc, x, y, reinterpret_cast<win::LPCWSTR>(wch), length)};
        return int32_t{win::TextOutA(dc, x, y, ch, length)};
    };
    int32_t dx = 0, dy = 0;
    // A single character is centred, which also keeps n - 1 below from being a zero divisor. One
    // narrow character in more than one byte is a lead and trail pair, hence length 2.
    if (n == 1) {
        rotationOffset(all.cx / 2, all.cy / 2, angle, &dx, &dy);
        const int32_t length = wideText ? 1 : (allLength == 1 ? 1 : 2);
        return out(all.cy / 8 + (boxWidth - all.cx) / 2 - dx, top - dy, text, wideText, length);
    }
    // The free width, less an eighth of the line height at either end, is shared among n - 1 gaps.
    // A box of 500, height 40, text width 290 and 5 characters give (500 - 10 - 290) / 4 = 50.
    // Text too wide for the box gives a negative gap and the characters overlap.
    const double gap = double(boxWidth - all.cy / 4 - all.cx) / (n - 1);
    int32_t advance = 0, result = 0;
    for (int32_t i = 0; i < n; ++i) {
        const NthChar c = nthChar(i + 1, text, wideText);
        const win::SIZE e = decoTextExtent(dc, c.narrow, c.w(), c.length);
        rotationOffset(e.cx / 2, e.cy / 2, angle, &dx, &dy);
        // advance sums the widths already drawn. The gap stays fractional until the whole position
        // is truncated, so rounding errors do not build up along the line.
        const int32_t x =
            saturateToInt32(static_cast<int64_t>(std::trunc(i * gap + advance)) - dx + all.cy / 8);
        result = out(x, top - dy, c.narrow, c.w(), c.length);
        advance += e.cx;
    }
    return result;
}

void drawPathText(win::HDC dc, int32_t outlineMode, int32_t boxWidth, int32_t boxHeight, const char *text,
                  const char16_t *wideText, const TextAttributes2 &item) {
    // Opaque text would add its background boxes to the path, so the mode is set before any
    // output.
    win::SetBkMode(dc, win::TRANSPARENT);
    if (outlineMode == 1) win::BeginPath(dc);
    drawPathTextSpread(dc, item, item.base.angle, text, wideText, boxWidth, boxHeight);
    if (outlineMode == 1) strokeAndFillText(dc, item.base);
}
