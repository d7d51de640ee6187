/*
 * Puts a job's output DC into a known drawing state for a page and gives it back its earlier state
 * afterwards. Saving reads the DC's modes and colours first, then sets the defaults and selects
 * the default fonts; restoring undoes this and clears the record. What was put aside lives in the
 * job's savedDcAttributes and textContext, which all three steps share. Pens and brushes go
 * through the device layer's pair calls, so the page bitmap's DC takes part where the job has one.
 */
#include "draw/dc_attributes.h"

#include "core/job_draw_state.h"
#include "core/job_table.h"
#include "draw/brush_plain.h"
#include "draw/device_layer.h"
#include "platform/win.h"

namespace {

win::HFONT makeDefaultFont() {
    return win::CreateFontA(10, 10, 0, 0, 400, 0, 0, 0, win::SHIFTJIS_CHARSET, 0, 0, 0, 0, DEFAULT_FONT_FACE);
}

void deleteObject(win::HGDIOBJ &object) {
    if (object) win::DeleteObject(object);
    object = nullptr;
}

} // namespace

int32_t setDefaultAttributes(int32_t handle) {
    JobContext *job = liveJob(handle);
    if (!job) return -3;
    ItemDrawState &s = job->itemDrawState;
    s.penWidthCode = 1;
    s.penStyle = 0;
    s.penColour = 0;
    s.brushColour1 = 0;
    s.fillCode = 0;
    s.backgroundColour = 0xFFFFFF;
    s.backgroundMode = win::TRANSPARENT;
    SavedDcAttributes &a = job->savedDcAttributes;
    devSetBkMode(handle, job->outputDc, win::TRANSPARENT);
    devSetTextColor(handle, job->outputDc, win::RGB(0, 0, 0));
    devSetBkColor(handle, job->outputDc, win::RGB(255, 255, 255));
    // On a repeated call the brush made last time is still selected. It is put back and deleted
    // first; otherwise brushOld would receive that brush and the one found at the start would be
    // lost.
    if (a.brushSaved) devRestorePairDelete(handle, job->outputDc, a.brushOld[0], a.brushOld[1]);
    win::HBRUSH brush = createFillBrush(handle, job->outputDc, 0, win::RGB(0, 0, 0));
    devSelectPair(handle, job->outputDc, brush, &a.brushOld[0], &a.brushOld[1]);
    a.brushSaved = 1;
    if (a.penSaved) devRestorePairDelete(handle, job->outputDc, a.penOld[0], a.penOld[1]);
    win::HPEN pen = win::CreatePen(win::PS_SOLID, 1, win::RGB(0, 0, 0));
    devSelectPair(handle, job->outputDc, pen, &a.penOld[0], &a.penOld[1]);
    a.penSaved = 1;
    return 0;
}

int32_t saveDcAttributes(int32_t handle) {
    JobContext *job = liveJob(handle);
    if (!job) return -3;
    SavedDcAttributes &a = job->savedDcAttributes;
    a.bkMode = win::GetBkMode(job->outputDc);
    a.textColour = win::GetTextColor(job->outputDc);
    a.bkColour = win::GetBkColor(job->outputDc);
    a.saved = 1;
    // This has to follow the three reads above, because it overwrites the very values they save.
    setDefaultAttributes(handle);
    TextContext &tc = job->textContext;
    // Recordings draw nothing, so they need no measuring font.
    tc.measureFont = isRecording(*job) ? nullptr : makeDefaultFont();
    tc.outputFont = makeDefaultFont();
    if (isPrinterOrPdf(*job)) {
        // One font, measureFont, goes into the DC pair here, so savedOutputFont receives the
        // primary DC's former font and savedMeasureFont the secondary's. The restore passes them
        // back in the same order.
        devSelectPair(handle, job->outputDc, tc.measureFont, &tc.savedOutputFont, &tc.savedMeasureFont);
    } else {
        if (job->outputDc && tc.outputFont)
            tc.savedOutputFont = win::SelectObject(job->outputDc, tc.outputFont);
        if (job->referenceDc && tc.measureFont)
            tc.savedMeasureFont = win::SelectObject(job->referenceDc, tc.measureFont);
    }
    return 0;
}

int32_t restoreDcAttributes(int32_t handle) {
    JobContext *job = liveJob(handle);
    if (!job) return -3;
    job->drawOnBoth = 1;
    SavedDcAttributes &a = job->savedDcAttributes;
    if (a.saved) {
        devSetTextColor(handle, job->outputDc, a.textColour);
        devSetBkColor(handle, job->outputDc, a.bkColour);
        devSetBkMode(handle, job->outputDc, a.bkMode);
    }
    if (a.penSaved) devRestorePairDelete(handle, job->outputDc, a.penOld[0], a.penOld[1]);
    if (a.brushSaved) devRestorePairDelete(handle, job->outputDc, a.brushOld[0], a.brushOld[1]);
    TextContext &tc = job->textContext;
    win::HGDIOBJ measure = tc.measureFont, output = tc.outputFont;
    if (isPrinterOrPdf(*job)) {
        if (tc.savedOutputFont || tc.savedMeasureFont)
            devRestorePair(handle, job->outputDc, tc.savedOutputFont, tc.savedMeasureFont);
    } else {
        if (job->outputDc && tc.savedOutputFont) win::SelectObject(job->outputDc, tc.savedOutputFont);
        if (job->referenceDc && tc.savedMeasureFont) win::SelectObject(job->referenceDc, tc.savedMeasureFont);
    }
    // Fonts still selected somewhere are freed when they are deselected.
    deleteObject(measure);
    if (output != measure) deleteObject(output);
    tc.measureFont = nullptr;
    tc.outputFont = nullptr;
    tc.savedOutputFont = nullptr;
    tc.savedMeasureFont = nullptr;
    // The handles of this page are spent now; clearing the record keeps a later call from
    // selecting them again.
    a = SavedDcAttributes{};
    return 0;
}
