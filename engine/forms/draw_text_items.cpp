// TEXT and DATA items: background, text colour, box brush and fonts for the
// item, then its text handed to the text layout.
#include <algorithm>
#include <cstring>

#include "core/basic_item_format.h"
#include "core/fill_codes.h"
#include "core/form_format.h"
#include "core/form_layout.h"
#include "core/job_context.h"
#include "core/job_table.h"
#include "core/text_attributes.h"
#include "draw/brush_plain.h"
#include "draw/device_layer.h"
#include "forms/field_overrides.h"
#include "forms/field_values.h"
#include "forms/item_drawers.h"
#include "pdf/pdf_facade.h"
#include "platform/win.h"
#include "text/item_font.h"
#include "text/item_text.h"
#include "text/pdf_font_map.h"
#include "text/recorded_glyphs.h"

using namespace form;

namespace {

constexpr win::COLORREF WHITE = 0xFFFFFF;
constexpr int32_t PROPERTY_TEXT_COLOUR = 7;
constexpr int32_t PDF_TEXT_LINE_JOIN = 2; // bevel
constexpr int32_t PDF_TEXT_LINE_WIDTH = 100;

int32_t fontFlagOf(const JobContext &job, int32_t fontIndex) {
    return itemFontEntry(job, fontIndex).outlineFlag;
}

int32_t drawTextKind(int32_t handle, int kind, int32_t index) {
    JobContext *job = liveJob(handle);
    if (job == nullptr) return 0;
    FormLayout &layout = job->formLayouts[0];
    const uint8_t *record = layoutRecord(layout, kind, index);
    if (record == nullptr) return 0;
    TextAttributes a;
    std::memcpy(&a, record, sizeof a);
    const int32_t fontFlag = fontFlagOf(*job, a.fontIndex);
    TextContext &tc = job->textContext;

    const DataValueSlot *slot = nullptr;
    if (kind == KIND_DATA) {
        const DataValueSlot *slots = dataValueSlots(layout, KIND_DATA);
        if (slots != nullptr) slot = slots + index;
    }

    if (isRecording(*job)) {
        // Recording jobs draw nothing: the text step only collects the
        // user-defined characters of the text for the recording.
        setGlyphAttributes(handle, textItemGlyphAttributes(a));
        if (kind == KIND_TEXT) drawTextItemText(handle, &tc, record, fontFlag);
        else if (slot != nullptr) drawDataItemText(handle, &tc, record, slot, nullptr, fontFlag);
        return 0;
    }

    const win::HDC dc = job->outputDc;
    if (kind == KIND_DATA) {
        if (slot == nullptr || slot->length < 1) return 0;
        drawOverrideBackground(handle, dc, KIND_DATA, index, 0, 0, a.x, a.y, a.width, a.height);
    }

    beginRasterItem(handle, kind, a.fillPattern, 0, nullptr);
    const bool always = isPrinterOrPdf(*job);
    ItemDrawState &state = job->itemDrawState;
    const bool background = fontFlag == 1 && formHeaderI32(*job, form::HDR_FONT_BACKGROUNDS) != 0 &&
                            a.fillPattern != FILL_SOLID;

    devSetBkMode(handle, dc, win::TRANSPARENT);
    const bool colour = colorOutput(*job) != 0;
    const win::COLORREF textColour = colour ? a.textColor : 0;
    const auto text32 = static_cast<int32_t>(textColour);
    if (always || state.brushColour1 != text32 || state.brushColour2 != text32)
        devSetTextColor(handle, dc, textColour);

    const win::COLORREF backgroundColour = colour ? a.backColor : WHITE;
    if (background) {
        const bool same = state.backgroundColour == static_cast<int32_t>(backgroundColour) &&
                          state.brushColour1 == text32 && state.brushColour2 == text32 &&
                          state.fillCode == a.fillPattern;
        if (always || !same) {
            devSetBkColor(handle, dc, backgroundColour);
            const win::HBRUSH brush = createFillBrush(handle, dc, a.fillPattern, textColour);
            if (brush != nullptr) devReplaceObject(handle, dc, brush);
        }
    }

    // Keeps the fonts when the font key is unchanged (not on printer and PDF
    // jobs, which measure on the output itself).
    makeItemFontSet(handle, a, false);

    if (isPdf(*job)) {
        PdfDocument *doc = job->pdfDocument;
        // The writer shows the item's characters in the item's own face.
        selectItemPdfFace(handle, itemFontEntry(*job, a.fontIndex), a);
        pdfSetTextColor(doc, textColour);
        pdfSetBackgroundColor(doc, backgroundColour);
        pdfSetStrokeColor(doc, textColour);
        // Characters filled with the item's pattern: the writer hatches in
        // the pen colour and strokes outlines when asked, as the page image
        // fills and outlines the glyph paths in the text colour.
        if (background) pdfSetPenColor(doc, textColour);
        pdfSetTextOutline(doc, background && a.outline == 1 ? 1 : 0);
        pdfSetLineCap(doc, 0);
        pdfSetLineJoin(doc, PDF_TEXT_LINE_JOIN);
        pdfSetLineWidth(doc, PDF_TEXT_LINE_WIDTH);
        pdfSetDashStyle(doc, 0);
        pdfSetBackgroundMode(doc, a.textMode);
        // Without the pattern the page image sets the characters in the
        // plain text colour.
        pdfSetFillKind(doc, background ? a.fillPattern : FILL_SOLID);
    }
    if (always && tc.measureFont != nullptr) devSelectObject(handle, dc, tc.measureFont);

    int32_t shownColour = text32;
    if (kind == KIND_DATA) {
        int32_t overrideColour = 0;
        if (findFieldOverride(handle, KIND_DATA, PROPERTY_TEXT_COLOUR, index, 0, 0, &overrideColour) == 0) {
            devSetTextColor(handle, dc, static_cast<win::COLORREF>(overrideColour));
            shownColour = overrideColour;
        }
        drawDataItemText(handle, &tc, record, slot, nullptr, fontFlag);
    } else {
        drawTextItemText(handle, &tc, record, fontFlag);
    }
    endRasterItem(handle);

    state.brushColour2 = shownColour;
    if (background) {
        state.fillCode = a.fillPattern;
        if (a.fillPattern == FILL_WHITE) state.brushColour2 = static_cast<int32_t>(WHITE);
        state.brushColour1 = text32;
        state.backgroundColour = static_cast<int32_t>(backgroundColour);
    }
    state.backgroundMode = win::TRANSPARENT;
    return 0;
}

} // namespace

int32_t drawTextItem(int32_t handle, int32_t index) { return drawTextKind(handle, KIND_TEXT, index); }

int32_t drawDataItem(int32_t handle, int32_t index) { return drawTextKind(handle, KIND_DATA, index); }
