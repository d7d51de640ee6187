/*
 * Draws a text item whose characters follow a diagonal or an ellipse, and hands other shapes to
 * the warped text code. drawDecoratedText reads the text, makes the outline pens and opens a
 * raster item, then runs the slanted or arc drawing for the shadow, the frame and the text itself,
 * as the settings ask. The flags shadowPass and framePass in the job's text context tell a run
 * which of these it is. A run selects its brush and font, computes character positions, lets
 * PathPass::drawChar output them and restores dc.
 */
#include "text/decorated_text.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "core/device_kind.h"
#include "core/form_format.h"
#include "core/form_layout.h"
#include "core/job_context.h"
#include "core/job_table.h"
#include "core/units.h"
#include "draw/bevel.h"
#include "draw/brush_item.h"
#include "draw/device_layer.h"
#include "draw/draw_object.h"
#include "draw/effect_pictures.h"
#include "draw/item_pen.h"
#include "platform/little_endian.h"
#include "platform/win.h"
#include "text/deco_geometry.h"
#include "text/deco_passes.h"
#include "text/item_font.h"
#include "text/item_text.h"
#include "text/text_pens.h"
#include "text/vertical.h"
#include "text/warped_text.h"

namespace {

constexpr int32_t RASTER_MARGIN_TWIPS = 600;
// Effect work of placing one arc character: the longest ellipse search.
constexpr int64_t ARC_SEARCH_WORK = 100001;

// The text the item shows, from its own records or its value; the buffer
// is sized from the text drawn.
struct DecoText {
    std::string narrow;
    std::u16string wide;
    bool isWide = false;
};

// A value's text comes first, then the item's own text, and a data item without a value falls back
// to its mask. The result is true on every path; running out of memory shows as std::bad_alloc.
bool readDecoText(const TextAttributes2 &item, const uint8_t *record, int32_t kind, const DataValueSlot *value,
                  DecoText &out) {
    const int32_t length = std::max<int32_t>(0, item.base.textLength);
    if (kind == form::KIND_DATA2 && value && value->length > 0) {
        if (value->piece[0] == '\0' && value->textW) {
            // The copy takes value->length units and is then cut at the first terminator; c_str()
            // ends the string, so the search stops even if the text holds none.
            out.wide.assign(value->textW, value->textW + value->length);
            out.wide.resize(std::char_traits<char16_t>::length(out.wide.c_str()));
            out.isWide = true;
            return true;
        }
        std::string buffer(static_cast<size_t>(value->length) + 1, '\0');
        getDataValueText(item.base.lineMode, value, buffer.data());
        out.narrow = buffer.c_str();
        return true;
    }
    if (kind == form::KIND_TEXT2 && item.utf16Text == 1) {
        std::u16string buffer(static_cast<size_t>(length) / 2 + 2, u'\0');
        getText2ItemTextW(record, buffer.data());
        out.wide = buffer.c_str();
        out.isWide = true;
        return true;
    }
    std::string buffer(static_cast<size_t>(length) + 1, '\0');
    if (kind == form::KIND_TEXT2) getText2ItemText(record, buffer.data());
    else getData2ItemMask(item.base.lineMode, record, buffer.data());
    out.narrow = buffer.c_str();
    return true;
}

int32_t fontHeightOf(win::HDC dc, win::HFONT font, const char *ch, const char16_t *wch, int32_t length) {
    if (!font) return 0;
    return wch ? fontTextHeightW(dc, font, wch, length) : fontTextHeightA(dc, font, ch, length);
}

// What one pass of the path family needs to place its characters.
struct PathPass {
    int32_t handle = 0;
    JobContext *job = nullptr;
    const TextAttributes2 *item = nullptr;
    const uint8_t *fx = nullptr;
    win::HDC dc = nullptr;
    // font is at output scale, for measuring and plain output on dc; effectFont is at effect
    // scale, is made only in effect passes and goes to the engines without being selected here.
    win::HFONT font = nullptr, effectFont = nullptr;
    win::HBRUSH brush = nullptr;
    win::HPEN pen = nullptr;
    bool passMode = false;
    DecoBox box;

    // An offset of output dots at the effect scale.
    int32_t toEffect(int32_t v) const {
        // Multiplying before dividing keeps precision: 40 dots at 600 dpi become 20 at an effect
        // resolution of 300, both zooms 100. Plain passes get v back unchanged.
        if (!passMode || job->zoom <= 0 || job->outputDpi <= 0) return v;
        return saturateToInt32(int64_t{v} * job->effectZoomPercent * job->effectResolution / job->zoom /
                       job->outputDpi);
    }

    // Fills the part of an object that shadow and frame have in common. The object borrows the
    // character pointer and the font, so both must outlive the engine call.
    void fillObject(DrawObject &o, int32_t number, int32_t offsetX, int32_t offsetY, int32_t x, int32_t y,
                    const char *ch, const char16_t *wch, int32_t length) const {
        const int32_t back =
            job->zoom > 0 && job->outputDpi > 0 && job->effectZoomPercent > 0 && job->effectResolution > 0 ? 1
                                                                                                           : 0;
        auto toOutput = [&](int32_t v) {
            return back ? saturateToInt32(int64_t{job->outputDpi} * job->zoom * v / job->effectZoomPercent /
                                  job->effectResolution)
                        : v;
        };
        (void)number;
        o.dc = dc;
        o.kind = OBJECT_TEXT;
        // The corner is in output dots, so the effect-scale offset is converted back (20 becomes
        // 40 in the example of toEffect), while the text margins below keep it at effect scale.
        o.left = x - toOutput(offsetX);
        o.top = y - toOutput(offsetY);
        o.textA = wch ? nullptr : ch;
        o.textW = wch;
        o.textLength = length;
        setDecoItemLook(o, *item);
        o.textMarginX = -offsetX;
        o.textMarginY = -offsetY;
        o.font = effectFont;
        o.hasFont = effectFont ? 1 : 0;
        o.bevelStrength = fx[form::FX_BEVEL_STRENGTH];
        o.bevelKind = fx[form::FX_BEVEL_KIND];
        o.bevelDepth = readI16(fx, form::FX_BEVEL_DEPTH);
        o.bevelBand = readI16(fx, form::FX_BEVEL_BAND);
    }

    // One character at (x - offsetX, y - offsetY): plain, or through the
    // engine of the pass that runs.
    void drawChar(int32_t number, int32_t charHeight, int32_t effectHeight, int32_t offsetX, int32_t offsetY,
                  int32_t x, int32_t y, const char *ch, const char16_t *wch, int32_t length) const {
        // The shadow and frame passes are tested before the bevel, so a bevelled item still gets
        // them from their own engines. Both the kind and the pass flag must be set for these two
        // branches.
        const TextContext &tc = job->textContext;
        const bool bevel = fx[form::FX_BEVEL_KIND] != 0 && readI16(fx, form::FX_BEVEL_DEPTH) != 0;
        if (fx[form::FX_SHADOW_KIND] != 0 && tc.shadowPass) {
            DrawObject o{};
            fillObject(o, number, offsetX, offsetY, x, y, ch, wch, length);
            setDecoShadow(o, fx);
            drawObjectShadow(handle, o, fx);
        } else if (fx[form::FX_FRAME_KIND] != 0 && tc.framePass) {
            DrawObject o{};
            fillObject(o, number, offsetX, offsetY, x, y, ch, wch, length);
            setDecoFrame(o, *item);
            drawObjectFrame(handle, o, fx);
        } else if (bevel) {
            DrawObject o{};
            o.dc = dc;
            o.left = box.x;
            o.top = box.y;
            drawGlyphBevel(handle, o, effectFont, brush, pen, charHeight, effectHeight, *item, x, y, offsetX,
                           offsetY, wch ? nullptr : ch, wch, length);
        } else if (wch) {
            // Here passMode is false, so toEffect left the offsets in output dots and they can be
            // subtracted directly.
            win::TextOutW(dc, x - offsetX, y - offsetY, reinterpret_cast<win::LPCWSTR>(wch), length);
        } else {
            win::TextOutA(dc, x - offsetX, y - offsetY, ch, length);
        }
    }
};

} // namespace

namespace {

// The pass of a path text on `dc`: effect passes (a bevel, or the shadow or
// frame pass of the text steps) draw at the effect scale without outline.
PathPass pathPassOf(int32_t handle, JobContext &job, const TextAttributes2 &item, win::HDC dc, win::HPEN pen) {
    const uint8_t *fx = item.effects;
    const TextContext &tc = job.textContext;
    PathPass p;
    p.handle = handle;
    p.job = &job;
    p.item = &item;
    p.fx = fx;
    p.dc = dc;
    p.pen = pen;
    // These conditions mirror the branches of drawChar and must change with them; otherwise plain
    // text would get offsets at effect scale, or an engine would be called without its font.
    p.passMode = (fx[form::FX_BEVEL_KIND] != 0 && readI16(fx, form::FX_BEVEL_DEPTH) != 0) ||
                 (fx[form::FX_SHADOW_KIND] != 0 && tc.shadowPass) ||
                 (fx[form::FX_FRAME_KIND] != 0 && tc.framePass);
    p.box = decoItemBox(job, item.base, 0);
    return p;
}

} // namespace

// Spreads the characters along the width and derives their height from the slope of the box.
// Shapes 19 and 21 climb from the bottom, others descend from the top; 19 and 20 also turn the
// characters along the line. Returns -1 for an empty text, otherwise 0, also without a live job or
// dc.
int32_t drawSlantedText(int32_t handle, win::HDC dc, win::HPEN pen, int32_t outlineMode,
                        const TextAttributes2 &item, const char *text, const char16_t *wideText) {
    JobContext *job = liveJob(handle);
    if (!job || !dc || job->outputDpi <= 0) return 0;
    const TextAttributes &a = item.base;
    const uint8_t *fx = item.effects;
    PathPass p = pathPassOf(handle, *job, item, dc, pen);
    if (p.passMode) outlineMode = 0;
    const DecoBox &b = p.box;
    const int32_t shape = fx[form::FX_DECO_SHAPE];

    const win::HGDIOBJ oldPen = pen ? win::SelectObject(dc, pen) : nullptr;
    const int32_t res = p.passMode ? job->effectResolution : job->outputDpi;
    const int32_t zoom = p.passMode ? job->effectZoomPercent : job->zoom;
    p.brush = selectItemBrush(handle, dc, fx, a.fillPattern, a.textColor, a.backColor, b.x, b.y, b.x + b.w,
                              b.y + b.h, 0, res, zoom);
    const win::HGDIOBJ oldBrush = p.brush ? win::SelectObject(dc, p.brush) : nullptr;
    const int32_t unit = 144000 / job->outputDpi;
    const int32_t effectUnit = job->effectResolution > 0 ? 144000 / job->effectResolution : unit;
    int32_t cellHeight = 0;
    // This first font, at the item's own angle, supplies the measurements from which the slope is
    // worked out; shapes 19 and 20 replace it below.
    p.font = createDecoFont(handle, item, &cellHeight, a.angle, 0, unit, job->zoom);
    const win::HGDIOBJ oldFont = p.font ? win::SelectObject(dc, p.font) : nullptr;
    if (p.passMode)
        p.effectFont = createDecoFont(handle, item, nullptr, a.angle, 0, effectUnit, job->effectZoomPercent);

    // GDI objects are selected out of dc before they are deleted. The capture is by reference, so
    // fonts replaced below are the ones released.
    auto finish = [&](int32_t result) {
        if (p.effectFont) win::DeleteObject(p.effectFont);
        if (oldBrush) win::SelectObject(dc, oldBrush);
        if (p.brush) win::DeleteObject(p.brush);
        if (oldFont) win::SelectObject(dc, oldFont);
        if (p.font) win::DeleteObject(p.font);
        if (oldPen) win::SelectObject(dc, oldPen);
        return result;
    };

    const int32_t n = wideText ? static_cast<int32_t>(std::char_traits<char16_t>::length(wideText))
                               : countCharsA(text);
    if (n == 0) return finish(-1);
    const int32_t allLength = wideText ? n : static_cast<int32_t>(std::strlen(text));
    const win::SIZE all = decoTextExtent(dc, text, wideText, allLength);
    const win::SIZE wSize = decoTextExtent(dc, "W", nullptr, 1);
    const int32_t wPrime = b.w - all.cy / 4, hPrime = b.h - all.cy / 4, margin = all.cy / 8;
    const bool rising = shape == 19 || shape == 21;
    const int32_t base = rising ? hPrime - all.cy : 0;
    // The distance the line can travel: the height less one text line, and the width less a "W"
    // that stands in for the last character.
    const double rise = double(hPrime) - all.cy, run = double(wPrime) - wSize.cx;

    int32_t angle = a.angle;
    int32_t charH = all.cy;
    if (shape == 19 || shape == 20) {
        // With rise 100 and run 300 the slope is 18 degrees: at item angle 0 shape 19 turns to 18
        // and shape 20 to -18, wrapped to 342.
        const int32_t j = slantDegrees(rise, run);
        angle = shape == 19 ? a.angle + j : a.angle - j;
        if (angle >= 360) angle -= 360;
        if (angle < 0) angle += 360;
        if (oldFont) win::SelectObject(dc, oldFont);
        if (p.font) win::DeleteObject(p.font);
        p.font = createDecoFont(handle, item, &charH, angle, 0, unit, job->zoom);
        if (p.font) win::SelectObject(dc, p.font);
        if (p.effectFont) {
            win::DeleteObject(p.effectFont);
            p.effectFont = createDecoFont(handle, item, nullptr, angle, 0, effectUnit, job->effectZoomPercent);
        }
    }
    // The widths are summed per character under the final font, since the turned font may measure
    // differently from the one used for the whole text.
    int32_t total = 0;
    for (int32_t i = 1; i <= n; ++i) {
        const NthChar c = nthChar(i, text, wideText);
        total += decoTextExtent(dc, c.narrow, c.w(), c.length).cx;
    }

    win::SetBkMode(dc, win::TRANSPARENT);
    const bool path = !p.passMode && outlineMode == 1;
    if (path) win::BeginPath(dc);
    // A lone character is centred across the box and stays at the starting height; the branch also
    // avoids dividing by n - 1 = 0.
    if (n == 1) {
        int32_t dx = 0, dy = 0;
        rotationOffset(total / 2, charH / 2, angle, &dx, &dy);
        const int32_t length = wideText ? 1 : (allLength == 1 ? 1 : 2);
        char16_t wch[2] = {wideText ? wideText[0] : u'\0', 0};
        const int32_t effectH = fontHeightOf(dc, p.effectFont, text, wideText ? wch : nullptr, length);
        p.drawChar(1, charH, effectH, p.toEffect(dx), p.toEffect(dy), b.x + margin + (b.w - total) / 2,
                   b.y + margin + base, text, wideText ? wch : nullptr, length);
    } else {
        // With wPrime 700, total 400, "W" 60 and 5 characters the gap is 240 / 4 = 60. The third
        // character, after widths of 160, gets xOff 120 + 160 = 280; with rise 320 and run 640 its
        // yOff is 140, negated for a rising line.
        const double gap = double(wPrime - total - wSize.cx) / (n - 1);
        int32_t advance = 0;
        for (int32_t i = 0; i < n; ++i) {
            const NthChar c = nthChar(i + 1, text, wideText);
            const win::SIZE e = decoTextExtent(dc, c.narrow, c.w(), c.length);
            const int32_t effectH = fontHeightOf(dc, p.effectFont, c.narrow, c.w(), c.length);
            int32_t dx = 0, dy = 0;
            // The sideways part comes from the height, not the width, so narrow and wide
            // characters get the same offset.
            rotationOffset(e.cy / 3, e.cy / 2, angle, &dx, &dy);
            const int32_t xOff = run > 0 ? static_cast<int32_t>(std::trunc(i * gap + advance)) : 0;
            int32_t yOff = run > 0 ? static_cast<int32_t>(std::trunc(xOff * rise / run)) : 0;
            if (rising) yOff = -yOff;
            p.drawChar(i + 1, e.cy, effectH, p.toEffect(dx), p.toEffect(dy), b.x + margin + xOff,
                       b.y + margin + yOff + base, c.narrow, c.w(), c.length);
            advance += e.cx;
        }
    }
    // Must come before finish, which takes the pen and brush out of dc.
    if (path) strokeAndFillText(dc, a);
    return finish(0);
}

// Sets the characters on the ellipse from the middle of the text outwards, in pairs mirrored left
// and right. Shapes 23 and 24 make a turned font for each character, other shapes keep one font;
// 24 and 26 centre the arc on the bottom. Returns 0 in every case.
int32_t drawArcText(int32_t handle, win::HDC dc, win::HPEN pen, int32_t outlineMode,
                    const TextAttributes2 &item, const char *text, const char16_t *wideText) {
    JobContext *job = liveJob(handle);
    if (!job || !dc || job->outputDpi <= 0) return 0;
    const TextAttributes &a = item.base;
    const uint8_t *fx = item.effects;
    PathPass p = pathPassOf(handle, *job, item, dc, pen);
    if (p.passMode) outlineMode = 0;
    const DecoBox &b = p.box;
    const int32_t shape = fx[form::FX_DECO_SHAPE];
    const bool turned = shape == 23 || shape == 24;

    const win::HGDIOBJ oldPen = pen ? win::SelectObject(dc, pen) : nullptr;
    const int32_t res = p.passMode ? job->effectResolution : job->outputDpi;
    const int32_t zoom = p.passMode ? job->effectZoomPercent : job->zoom;
    p.brush = selectItemBrush(handle, dc, fx, a.fillPattern, a.textColor, a.backColor, b.x, b.y, b.x + b.w,
                              b.y + b.h, 0, res, zoom);
    const win::HGDIOBJ oldBrush = p.brush ? win::SelectObject(dc, p.brush) : nullptr;
    const int32_t unit = 144000 / job->outputDpi;
    const int32_t effectUnit = job->effectResolution > 0 ? 144000 / job->effectResolution : unit;
    p.font = createDecoFont(handle, item, nullptr, a.angle, 1, unit, job->zoom);
    const win::HGDIOBJ oldFont = p.font ? win::SelectObject(dc, p.font) : nullptr;
    if (p.passMode)
        p.effectFont = createDecoFont(handle, item, nullptr, a.angle, 1, effectUnit, job->effectZoomPercent);

    // Measured while the item font is selected, because the turned shapes give that font up next
    // and the radii and margin depend on this size.
    const win::SIZE xx = decoTextExtent(dc, "XX", nullptr, 2);
    if (turned) {
        if (oldFont) win::SelectObject(dc, oldFont);
        if (p.font) win::DeleteObject(p.font);
        if (p.effectFont) win::DeleteObject(p.effectFont);
        p.font = p.effectFont = nullptr;
    }
    const int32_t n = wideText ? static_cast<int32_t>(std::char_traits<char16_t>::length(wideText))
                               : countCharsA(text);
    const int32_t rx = (b.w - xx.cx / 4 - xx.cx) / 2, ry = (b.h - xx.cy) / 2, margin = xx.cx / 6;
    // n characters have n - 1 steps between them: strength 40 sweeps 143.6 degrees, so 5
    // characters stand 35.9 degrees apart.
    double step = n >= 2 ? arcSweep(fx[form::FX_WARP_STRENGTH]) / (n - 1) : 0;
    const int32_t lower = shape == 24 || shape == 26 ? 1 : 0;
    double start = 0;
    // An even count has no middle character, so the first pair stands half a step to either side
    // of the vertical: step 35.9 starts at 17.95, or at 162.05 on the bottom arc.
    if (n % 2 == 0) {
        start = lower ? 180 - step / 2 : step / 2;
    } else {
        start = lower ? 180 : 0;
    }
    // Negated only after start was computed from the positive step; bottom arcs count down from
    // 180 degrees, in that example to 126.15 for the second pair.
    if (lower) step = -step;

    win::SetBkMode(dc, win::TRANSPARENT);
    const bool path = !p.passMode && outlineMode == 1;
    if (path && n > 0) win::BeginPath(dc);
    int32_t number = 0;
    // Character `which` (from 1) at the arc point of step k, on the left or right.
    auto place = [&](int32_t which, int32_t k, int32_t side) {
        const NthChar c = nthChar(which, text, wideText);
        if (c.length == 0) return;
        int32_t px = 0, py = 0;
        double turn = 0;
        arcPoint(shape, start, step, k, rx, ry, &px, &py, &turn, lower);
        int32_t r = a.angle;
        win::HGDIOBJ before = nullptr;
        if (turned) {
            // Left and right share one arc point, so the right side takes the opposite turn: at
            // item angle 0 a turn of 30 gives 330 on the right and 30 on the left. The font keeps
            // the fraction, the offset uses the whole degrees in r.
            double t = side > 0 ? 360 - turn + a.angle : a.angle + turn;
            if (t > 360) t -= 360;
            r = static_cast<int32_t>(t);
            p.font = createDecoFont(handle, item, nullptr, t, 1, unit, job->zoom);
            if (p.font) before = win::SelectObject(dc, p.font);
            if (p.passMode)
                p.effectFont = createDecoFont(handle, item, nullptr, t, 1, effectUnit, job->effectZoomPercent);
        }
        const win::SIZE e = decoTextExtent(dc, c.narrow, c.w(), c.length);
        const int32_t effectH = fontHeightOf(dc, p.effectFont, c.narrow, c.w(), c.length);
        int32_t dx = 0, dy = 0;
        rotationOffset(e.cx / 2, e.cy / 2, r, &dx, &dy);
        const int32_t x = b.x + margin + rx + (side > 0 ? px : -px);
        p.drawChar(++number, e.cy, effectH, p.toEffect(dx), p.toEffect(dy), x, b.y + ry - py, c.narrow, c.w(),
                   c.length);
        // The character's font leaves dc and is deleted before the next one is made; the null
        // pointers keep the final clean-up from deleting it twice.
        if (turned) {
            if (before) win::SelectObject(dc, before);
            if (p.font) win::DeleteObject(p.font);
            if (p.effectFont) win::DeleteObject(p.effectFont);
            p.font = p.effectFont = nullptr;
        }
    };
    // Each character's point on the ellipse is searched for step by step:
    // the search is charged to the effect budget, and once that is spent the
    // remaining characters are skipped.
    auto affordable = [&] { return spendEffectWork(handle, ARC_SEARCH_WORK); };
    const bool odd = n % 2 == 1;
    // The middle character stands at step 0. For 5 characters the order is 3, then 2 and 4, then 1
    // and 5; for 4 it is 2 and 3, then 1 and 4. When the budget runs out, the outermost characters
    // are the ones left off.
    if (odd && affordable()) place(n / 2 + 1, 0, -1);
    for (int32_t i = 0; i < n / 2; ++i) {
        const int32_t k = odd ? i + 1 : i;
        if (!affordable()) break;
        place(n / 2 - i, k, -1);
        if (!affordable()) break;
        place(odd ? n / 2 + 2 + i : n / 2 + 1 + i, k, 1);
    }
    if (path && n > 0) strokeAndFillText(dc, a);

    if (p.effectFont) win::DeleteObject(p.effectFont);
    if (oldBrush) win::SelectObject(dc, oldBrush);
    if (p.brush) win::DeleteObject(p.brush);
    if (!turned) {
        if (oldFont) win::SelectObject(dc, oldFont);
        if (p.font) win::DeleteObject(p.font);
    }
    if (oldPen) win::SelectObject(dc, oldPen);
    return 0;
}

int32_t drawDecoratedText(int32_t handle, const TextAttributes2 &item, const uint8_t *record, int32_t kind,
                          const DataValueSlot *value) {
    JobContext *job = liveJob(handle);
    if (!job || !record) return 0;
    DecoText text;
    // Reading comes before the pens are made and the raster item is opened, so this return has
    // nothing to undo.
    try {
        readDecoText(item, record, kind, value, text);
    } catch (const std::bad_alloc &) {
        return -1;
    }
    const uint8_t *fx = item.effects;
    TextContext &tc = job->textContext;
    const int32_t fontFlag = itemFontEntry(*job, item.base.fontIndex).outlineFlag;
    win::HPEN outlinePen = nullptr, maskPen = nullptr;
    int32_t outlineMode = 0;
    bool drawIt = true;
    // Outline flag 1 needs a pen; if it cannot be made nothing is drawn, yet the raster item is
    // still opened and closed.
    if (fontFlag == 1) {
        outlinePen = createTextOutlinePen(handle, item, 0, job->effectResolution, job->effectZoomPercent);
        if (outlinePen) {
            maskPen = createTextOutlinePen(handle, item, 1, job->effectResolution, job->effectZoomPercent);
            outlineMode = 1;
        } else {
            drawIt = false;
        }
    }
    const DecoBox raster = decoItemBox(*job, item.base, RASTER_MARGIN_TWIPS);
    beginRasterItem(handle, form::KIND_TEXT2, item.base.fillPattern, 0, fx);
    // Exactly one pointer is set, and the drawing code takes the wide one when it is not null. It
    // points into `text`, which must live until the passes are done.
    const char *narrow = text.isWide ? nullptr : text.narrow.c_str();
    const char16_t *wide = text.isWide ? text.wide.c_str() : nullptr;
    const int32_t shape = fx[form::FX_DECO_SHAPE];
    if (drawIt && isPathShape(shape)) {
        job->drawOnBoth = 0;
        const win::HDC dc = currentDrawDc(handle);
        auto pass = [&] {
            if (isSlantedShape(shape)) drawSlantedText(handle, dc, outlinePen, outlineMode, item, narrow, wide);
            else drawArcText(handle, dc, outlinePen, outlineMode, item, narrow, wide);
        };
        bool mainPass = true, grow = true;
        // The flag is up only around its pass: left set, it would make the following passes draw
        // the shadow again.
        if (fx[form::FX_SHADOW_ON]) {
            tc.shadowPass = 1;
            pass();
            tc.shadowPass = 0;
        }
        if (fx[form::FX_FRAME_ON]) {
            tc.framePass = 1;
            pass();
            tc.framePass = 0;
            // A shaded frame replaces the text itself, and the raster box is not grown either.
            if (fx[form::FX_FRAME_KIND] == form::FRAME_KIND_SHADED) mainPass = grow = false;
        }
        // Shadow kinds 7 to 10 also leave out the main pass, but the raster box still grows unless
        // a shaded frame stopped it.
        if (mainPass && fx[form::FX_SHADOW_ON] && fx[form::FX_SHADOW_KIND] >= 7 &&
            fx[form::FX_SHADOW_KIND] <= 10)
            mainPass = false;
        if (mainPass) pass();
        if (grow) growRasterBox(handle, raster.x, raster.y, raster.w, raster.h, 0);
    } else if (drawIt) {
        drawWarpedText(handle, outlinePen, maskPen, outlineMode, item, narrow, wide);
    }
    endRasterItem(handle);
    job->drawOnBoth = 1;
    if (outlinePen) win::DeleteObject(outlinePen);
    if (maskPen) win::DeleteObject(maskPen);
    return 0;
}
