// TEXT2 and DATA2 items: colours, background, fonts, the PDF text state and
// the effect fonts of the item, the PDF capture decision for effects, then
// the text handed to the version-2 text steps.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/device_kind.h"
#include "core/fill_codes.h"
#include "core/form_format.h"
#include "core/form_layout.h"
#include "core/job_context.h"
#include "core/job_table.h"
#include "core/text_attributes.h"
#include "core/units.h"
#include "draw/bevel.h"
#include "draw/brush_item.h"
#include "draw/device_layer.h"
#include "draw/item_pen.h"
#include "forms/field_item_mask.h"
#include "forms/field_overrides.h"
#include "forms/field_values.h"
#include "forms/item_drawers.h"
#include "pdf/pdf_facade.h"
#include "platform/little_endian.h"
#include "platform/win.h"
#include "text/decorated_text.h"
#include "text/item_font.h"
#include "text/item_text.h"
#include "text/pdf_font_map.h"
#include "text/recorded_glyphs.h"

using namespace form;

namespace {

constexpr win::COLORREF WHITE = 0xFFFFFF;
// The platform id that Windows 95, 98 and Me report, as opposed to the NT line.
constexpr int32_t PLATFORM_WIN95_FAMILY = 1;

// Field override properties of DATA2 items.
enum : int32_t {
    // These numbers are the keys that applyOverrides passes to findFieldOverride, so they have to
    // agree with the stored overrides and cannot be renumbered freely.
    PROPERTY_SIZE = 1,
    PROPERTY_BOLD = 2,
    PROPERTY_ITALIC = 3,
    PROPERTY_ALIGNMENT = 4,
    PROPERTY_UNDERLINE = 5,
    PROPERTY_STRIKE = 6,
    PROPERTY_TEXT_COLOUR = 7,
    PROPERTY_RULE_OFFSET = 9,
    PROPERTY_OUTLINE_COLOUR = 10,
};

// One item being drawn: the record in the section, the working copy the
// drawer changes (overrides, bevel substitute) and the DATA2 value.
struct Text2Job {
    int kind = KIND_TEXT2;
    int32_t index = 0;
    // Points into the layout and is never changed here. The text steps receive it together with
    // the copy.
    const uint8_t *record = nullptr;
    TextAttributes2 copy{};
    // Stays null for TEXT2, and for DATA2 when the layout has no value slots.
    const DataValueSlot *slot = nullptr;
    // Outline flag of the item's font entry. A value of 1 with a fill other than solid makes the
    // text patterned.
    int32_t fontFlag = 0;
};

// A bevel counts only when it has both a kind and a depth other than 0.
bool hasBevel(const uint8_t *fx) { return fx[FX_BEVEL_KIND] != 0 && readI16(fx, FX_BEVEL_DEPTH) != 0; }

bool hasDecoShape(const uint8_t *fx) { return fx[FX_DECO_SHAPE] != 0; }

// Clears the handle as well, so a second call on the same font does nothing.
void deleteFont(win::HFONT &font) {
    if (font) win::DeleteObject(font);
    font = nullptr;
}

// The two effect fonts of the item, and the bevel's stroke weight probe.
void makeEffectFonts(int32_t handle, JobContext &job, const TextAttributes2 &copy) {
    TextContext &tc = job.textContext;
    // The old fonts go first, so the early return below leaves null handles and not the fonts of
    // another item.
    deleteFont(tc.effectFont);
    deleteFont(tc.effectFontVertical);
    const uint8_t *fx = copy.effects;
    // Effect fonts are made only for a bevel, shadow or frame, and not in direct mode.
    if (job.directMode || !(hasBevel(fx) || fx[FX_SHADOW_ON] || fx[FX_FRAME_ON])) return;
    const ItemFontEntry entry = itemFontEntry(job, copy.base.fontIndex);
    const int32_t unit = hundredthTwipsPerDot(handle);
    const int32_t zoom = job.effectZoomPercent;
    if (hasBevel(fx)) {
        // The probe font serves only to measure the stroke weight for the bevel and is deleted at
        // once; the two fonts kept in the text context are made separately.
        win::HFONT probe = nullptr;
        createItemFont2(handle, &probe, copy.base, unit, zoom, entry, nullptr, 1, 0);
        if (probe) {
            probeStrokeWeight(handle, fx[FX_BEVEL_KIND], readI16(fx, FX_BEVEL_DEPTH), copy.base.size, probe,
                              job.effectResolution, zoom);
            win::DeleteObject(probe);
        }
    }
    createItemFont2(handle, &tc.effectFont, copy.base, unit, zoom, entry, nullptr, 0, 0);
    createItemFont2(handle, &tc.effectFontVertical, copy.base, unit, zoom, entry, nullptr, 0, 1);
}

// A nonzero result from the face selection raises the job's font warning. Only the first such face
// is kept, cut to the size of the name field if needed; later ones leave it unchanged.
void registerPdfFace(int32_t handle, JobContext &job, const TextAttributes &a) {
    if (selectItemPdfFace(handle, itemFontEntry(job, a.fontIndex), a) == 0) return;
    if (job.pdfFontWarning) return;
    job.pdfFontWarning = 1;
    std::snprintf(job.pdfFontWarningFace, sizeof job.pdfFontWarningFace, "%s", job.pdfFaceName);
}

// The PDF writer's text state for the item's characters.
void setPdfTextState(int32_t handle, JobContext &job, const TextAttributes2 &copy, win::COLORREF textColour,
                     win::COLORREF backgroundColour, bool patterned) {
    // Selects the face for the item's font before the colours and outline are set.
    registerPdfFace(handle, job, copy.base);
    PdfDocument *doc = job.pdfDocument;
    pdfSetTextColor(doc, textColour);
    pdfSetBackgroundColor(doc, backgroundColour);
    pdfSetStrokeColor(doc, copy.outlineColor);
    pdfSetTextOutline(doc, copy.base.outline);
    pdfSetLineCap(doc, copy.outlineCap);
    pdfSetLineJoin(doc, copy.outlineJoin);
    // Scaling the resolution by 100 gives the width in hundredths of a dot, the unit the shape
    // drawers also use. An outline of 2 dots is 200, and at zoom 50 it becomes 100. Negative
    // widths are held at 0.
    const int64_t dots = mm100ToDevice(copy.outlineWidth, job.outputDpi * 100);
    pdfSetLineWidth(doc, static_cast<int32_t>(std::clamp<int64_t>(dots * job.zoom / 100, 0, INT32_MAX)));
    pdfSetDashStyle(doc, copy.outlineStyle);
    pdfSetBackgroundMode(doc, copy.base.textMode);
    // Characters filled with the item's pattern: the writer hatches in the
    // pen colour, as the page image fills the glyph paths in the text colour.
    if (patterned) pdfSetPenColor(doc, textColour);
    pdfSetFillKind(doc, copy.base.fillPattern);
}

// Device dots of a twip position of the current section.
win::RECT deviceBox(const JobContext &job, const TextAttributes &a) {
    // The label offset is zoomed with the position, while the origin and page offsets are applied
    // afterwards. For x = 1440, label 160, zoom 50, origin 80, page 0 and 300 dpi: 1600 * 50 / 100
    // = 800, less 80 is 720, and 720 * 300 / 1440 = 150 dots.
    const TextContext &tc = job.textContext;
    auto dev = [&](int64_t twips, int64_t label, int64_t origin, int64_t page) {
        const int64_t v = ((twips + label) * tc.zoom / 100 - origin + page) * tc.outputDpi / 1440;
        return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
    };
    // The far edges are converted as positions of their own, so rounding does not shift them
    // against a neighbour that starts there.
    const int64_t right = int64_t{a.x} + a.width, bottom = int64_t{a.y} + a.height;
    return {dev(a.x, tc.labelOffsetX, tc.originOffsetX, tc.pageOffsetX),
            dev(a.y, tc.labelOffsetY, tc.originOffsetY, tc.pageOffsetY),
            dev(right, tc.labelOffsetX, tc.originOffsetX, tc.pageOffsetX),
            dev(bottom, tc.labelOffsetY, tc.originOffsetY, tc.pageOffsetY)};
}

// Both versions of the item are passed on: the record as stored and the copy with overrides and
// bevel changes. DATA2 also gets its value slot and the alignment from the copy, so an alignment
// override takes effect.
int32_t drawTheText(int32_t handle, JobContext &job, const Text2Job &t) {
    const uint8_t *copy = reinterpret_cast<const uint8_t *>(&t.copy);
    if (t.kind == KIND_TEXT2) return drawText2ItemText(handle, &job.textContext, t.record, copy, t.fontFlag);
    return drawData2ItemText(handle, &job.textContext, t.record, copy, t.slot, nullptr, t.fontFlag,
                             t.copy.base.alignment);
}

// The item brush and the text laid out in the box by the text steps.
void drawBoxText(int32_t handle, JobContext &job, const Text2Job &t, win::COLORREF textColour,
                 win::COLORREF backgroundColour) {
    const TextAttributes &a = t.copy.base;
    const win::RECT box = deviceBox(job, a);
    // The brush gets the box in device dots and has to be selected before the text is drawn. A
    // null result leaves the present brush selected.
    const win::HBRUSH brush = selectItemBrush(handle, job.outputDc, t.copy.effects, a.fillPattern, textColour,
                                              backgroundColour, box.left, box.top, box.right, box.bottom, 1,
                                              job.outputDpi, job.zoom);
    if (brush != nullptr) devReplaceObject(handle, job.outputDc, brush);
    drawTheText(handle, job, t);
    // Ends the raster item that drawVersion2Text began.
    endRasterItem(handle);
}

// Steps shared by TEXT2 and DATA2 once the item is known to be drawn.
void drawVersion2Text(int32_t handle, JobContext &job, Text2Job &t) {
    // Callers have loaded the item and applied any overrides. The order here matters: capture
    // decision, raster item, colours, fonts, bevel substitute, effect fonts, then the text, and
    // last the drawing state.
    TextAttributes2 &c = t.copy;
    const TextAttributes &a = c.base;
    const uint8_t *fx = c.effects;
    ItemDrawState &state = job.itemDrawState;
    const win::HDC dc = job.outputDc;

    job.pdfCaptureActive = 0;
    // Capture is decided before the raster item begins and is cleared again after the text, so it
    // does not carry over to the next item.
    if (isPdf(job) && !job.directMode && (needsPdfCapture(1, a.fillPattern, fx) || hasDecoShape(fx)))
        job.pdfCaptureActive = 1;
    // DATA2 items are announced as KIND_TEXT2 too, as both go through the same steps from here on.
    beginRasterItem(handle, KIND_TEXT2, a.fillPattern, 0, fx);

    const bool always = isPrinterOrPdf(job);
    // The background colour matters only for text filled with a pattern, so it is set, and later
    // recorded, just in that case.
    const bool background = t.fontFlag == 1 && a.fillPattern != FILL_SOLID;
    devSetBkMode(handle, dc, win::TRANSPARENT);
    const bool colour = colorOutput(job) != 0;
    const win::COLORREF textColour = colour ? a.textColor : 0;
    const auto text32 = static_cast<int32_t>(textColour);
    // The two brush colours of the drawing state also tell which text colour was last set, which
    // is why they are updated after each item.
    if (always || state.brushColour1 != text32 || state.brushColour2 != text32)
        devSetTextColor(handle, dc, textColour);
    const win::COLORREF backgroundColour = colour ? a.backColor : WHITE;
    if (background) {
        const bool same = state.backgroundColour == static_cast<int32_t>(backgroundColour) &&
                          state.brushColour1 == text32 && state.brushColour2 == text32 &&
                          state.fillCode == a.fillPattern;
        if (always || !same) devSetBkColor(handle, dc, backgroundColour);
    }

    // Must come before the measuring font is selected below.
    makeItemFontSet(handle, a, true);
    TextContext &tc = job.textContext;
    if (isPdf(job)) setPdfTextState(handle, job, c, textColour, backgroundColour, background);
    if (always && tc.measureFont != nullptr) devSelectObject(handle, dc, tc.measureFont);

    // The change is made in the working copy only. It has to precede makeEffectFonts, which looks
    // at the bevel fields; fx points into the same copy and sees the new values.
    if (needsBevelSubstitute(handle, fx)) {
        c.effects[FX_BEVEL_KIND] = 1;
        writeI16(c.effects, FX_BEVEL_DEPTH, 1);
    }
    makeEffectFonts(handle, job, c);

    const bool decorated = !job.directMode && hasDecoShape(fx);
    if (decorated) {
        drawDecoratedText(handle, c, t.record, t.kind, t.slot);
    } else {
        drawBoxText(handle, job, t, textColour, backgroundColour);
    }

    job.pdfCaptureActive = 0;
    state.brushColour2 = text32;
    if (background) {
        // drawBoxText, which asks for the fill brush, does not run for decorated text, so the
        // earlier fill code is kept then.
        if (!decorated) state.fillCode = a.fillPattern;
        state.brushColour1 = text32;
        state.brushColour2 = text32;
        state.backgroundColour = static_cast<int32_t>(backgroundColour);
    }
    // Set once more after the text so that the mode recorded in the state holds whatever the text
    // steps did.
    devSetBkMode(handle, dc, win::TRANSPARENT);
    state.backgroundMode = win::TRANSPARENT;
    // The effect fonts serve one item only and are released here.
    deleteFont(tc.effectFont);
    deleteFont(tc.effectFontVertical);
}

// Fills the job from the layout record and returns false, leaving it unchanged, when there is
// none.
bool loadItem(JobContext &job, int kind, int32_t index, Text2Job &t) {
    const uint8_t *record = layoutRecord(job.formLayouts[0], kind, index);
    if (record == nullptr) return false;
    t.kind = kind;
    t.index = index;
    t.record = record;
    // A bytewise copy: the members of TextAttributes2 have to lie exactly as in the record.
    std::memcpy(&t.copy, record, sizeof t.copy);
    // Read once from the stored font index. The overrides do not change that index, so the flag
    // stays valid after them.
    t.fontFlag = itemFontEntry(job, t.copy.base.fontIndex).outlineFlag;
    return true;
}

// The DATA2 field overrides, applied to the working copy.
void applyOverrides(int32_t handle, Text2Job &t) {
    // Each property is looked up on its own, and a result of 0 means found. Properties without an
    // override keep the record's value; found ones are narrowed to the width of their field.
    TextAttributes2 &c = t.copy;
    auto find = [&](int32_t property, auto apply) {
        int32_t value = 0;
        if (findFieldOverride(handle, KIND_DATA2, property, t.index, 0, 0, &value) == 0) apply(value);
    };
    find(PROPERTY_TEXT_COLOUR, [&](int32_t v) { c.base.textColor = static_cast<uint32_t>(v); });
    find(PROPERTY_SIZE, [&](int32_t v) { c.base.size = static_cast<int16_t>(v); });
    find(PROPERTY_BOLD, [&](int32_t v) { c.base.bold = static_cast<uint8_t>(v); });
    find(PROPERTY_ITALIC, [&](int32_t v) { c.base.italic = static_cast<uint8_t>(v); });
    find(PROPERTY_ALIGNMENT, [&](int32_t v) { c.base.alignment = static_cast<int16_t>(v); });
    find(PROPERTY_UNDERLINE, [&](int32_t v) { c.base.underlineStyle = static_cast<uint8_t>(v); });
    find(PROPERTY_STRIKE, [&](int32_t v) { c.base.strikeStyle = static_cast<uint8_t>(v); });
    find(PROPERTY_RULE_OFFSET, [&](int32_t v) { c.base.underlineOffset = static_cast<int16_t>(v); });
    find(PROPERTY_OUTLINE_COLOUR, [&](int32_t v) { c.outlineColor = static_cast<uint32_t>(v); });
}

} // namespace

// True only for monochrome printing on the Windows 95 family when the item has no bevel of its own
// but has a frame of kind 21 to 24 or a shadow of kind 1 to 6 switched on. Frame kind 22
// qualifies, kind 20 does not. A missing job or null effects gives false.
bool needsBevelSubstitute(int32_t handle, const uint8_t *effects) {
    const JobContext *job = liveJob(handle);
    if (job == nullptr || effects == nullptr) return false;
    if (!isPrinter(*job) || job->osPlatformId != PLATFORM_WIN95_FAMILY || colorOutput(*job) != 0) return false;
    if (effects[FX_BEVEL_KIND] != 0 && readI16(effects, FX_BEVEL_DEPTH) != 0) return false;
    const int frame = effects[FX_FRAME_KIND], shadow = effects[FX_SHADOW_KIND];
    return (effects[FX_FRAME_ON] && frame >= 21 && frame <= 24) ||
           (effects[FX_SHADOW_ON] && shadow >= 1 && shadow <= 6);
}

int32_t drawText2Item(int32_t handle, int32_t index) {
    JobContext *job = liveJob(handle);
    Text2Job t;
    if (job == nullptr || !loadItem(*job, KIND_TEXT2, index, t)) return 0;
    // An item without area is skipped before the job is changed.
    if (t.copy.base.height <= 0 || t.copy.base.width <= 0) return 0;
    job->drawOnBoth = 1;
    if (isRecording(*job)) {
        // Recording jobs draw nothing: the text step collects the item's
        // user-defined characters for the recording.
        setGlyphAttributes(handle, textItemGlyphAttributes(t.copy.base));
        drawTheText(handle, *job, t);
        return 0;
    }
    drawVersion2Text(handle, *job, t);
    return 0;
}

int32_t drawData2Item(int32_t handle, int32_t index) {
    JobContext *job = liveJob(handle);
    Text2Job t;
    if (job == nullptr || !loadItem(*job, KIND_DATA2, index, t)) return 0;
    job->drawOnBoth = 1;
    // Selection buttons are left to their own drawer, before the overrides are applied, so it
    // starts from the index and not from this working copy.
    if (t.record[DATA2_BUTTON_STYLE] >= SELECTION_BUTTON_STYLE) return drawSelectionButton(handle, index);
    // Comes before both the recording and the drawing path, as each takes its attributes from the
    // copy.
    applyOverrides(handle, t);
    const DataValueSlot *slots = dataValueSlots(job->formLayouts[0], KIND_DATA2);
    // The slots run parallel to the DATA2 records, so the item's index picks its value.
    if (slots != nullptr) t.slot = slots + index;
    if (isRecording(*job)) {
        setGlyphAttributes(handle, textItemGlyphAttributes(t.copy.base));
        if (t.slot != nullptr) drawTheText(handle, *job, t);
        return 0;
    }
    // A field without text draws nothing, not even the override background.
    if (t.slot == nullptr || t.slot->length < 1) return 0;
    const TextAttributes &a = t.copy.base;
    // Drawn first so that the text lies on top of it.
    drawOverrideBackground(handle, job->outputDc, KIND_DATA2, index, 0, 0, a.x, a.y, a.width, a.height);
    drawVersion2Text(handle, *job, t);
    return 0;
}
