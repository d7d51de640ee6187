/*
 * Takes a chart request from the arguments to the page. drawGraphTexts checks the arguments,
 * starts the page if needed and converts the five texts, then either records the call or parses
 * the texts into a ChartSpec and draws it. describeJob copies the job's scale and offsets into the
 * spec, drawOnPage keeps the context's text state intact around drawChart, and growChartRasterBox
 * reports the area touched. The job is the shared state, so it must be looked up again after the
 * page start.
 */
#include "chart/chart_export.h"

#include <cstring>

#include "chart/chart_draw.h"
#include "core/command_recorder.h"
#include "core/export_guard.h"
#include "core/job_table.h"
#include "core/page_start.h"
#include "core/result_codes.h"
#include "core/string_modes.h"
#include "core/units.h"
#include "draw/device_layer.h"
#include "kbrapi101.h"
#include "platform/win.h"
#include "text/pdf_font_map.h"

namespace {

// Texts the field index can address; a recording stores 16-bit lengths.
constexpr size_t MAX_CHART_TEXT = 0x7FFFFFFE;
constexpr size_t MAX_RECORDED_TEXT = 0xFFFF;

bool emptyText(const char *text) { return !text || !text[0]; }

bool textsFit(const ChartTexts &t, size_t limit) {
    // The scan stops at limit + 1 characters, which is enough to tell a text that is too long. A
    // null text counts as fitting; whether it may be absent is decided by the caller.
    for (const char *text : {t.values, t.fonts, t.options, t.series, t.items})
        if (text && strnlen(text, limit + 1) > limit) return false;
    return true;
}

// The five texts in the system code page for the length of the call.
struct ConvertedTexts {
    ConvertedTexts(const ChartTexts &t, int32_t mode)
        : values(t.values, mode), fonts(t.fonts, mode), options(t.options, mode), series(t.series, mode),
          items(t.items, mode) {}
    // The pointers come from the members, so the result may be used only while this object lives.
    ChartTexts texts() const { return {values.get(), fonts.get(), options.get(), series.get(), items.get()}; }
    AnsiArgument values, fonts, options, series, items;
};

void describeJob(const JobContext &job, int32_t type, int32_t x, int32_t y, int32_t width, int32_t height,
                 ChartSpec &spec) {
    spec.type = type;
    spec.zoom = job.zoom;
    spec.dpi = job.outputDpi;
    spec.originCorrectionX = job.originOffsetX;
    spec.originCorrectionY = job.originOffsetY;
    spec.sectionOffsetX = job.sectionOffsetX;
    spec.sectionOffsetY = job.sectionOffsetY;
    spec.labelOriginX = job.labelCellX;
    spec.labelOriginY = job.labelCellY;
    spec.colourDevice = colorOutput(job);
    spec.dc = job.outputDc;
    spec.left = chartLengthToTwips(x, 100);
    spec.top = chartLengthToTwips(y, 100);
    spec.width = chartLengthToTwips(width, 100);
    spec.height = chartLengthToTwips(height, 100);
}

// The chart box with a margin round it joins the box copied from the page
// bitmap to the printer.
void growChartRasterBox(int32_t handle, const JobContext &job, int32_t x, int32_t y, int32_t width,
                        int32_t height) {
    // At zoom 100 the margin is 1000 hundredths of a millimetre, that is 10 mm on each side.
    const int64_t margin = int64_t{job.zoom} * 10;
    auto twips = [](int64_t v) { return int64_t{hundredthMmToTwips(saturateToInt32(v))}; };
    auto corner = [&](int64_t v, int64_t origin, int64_t section, int64_t correction) {
        // The zoom applies to the position and the label origin, but not to the section offset and
        // the correction, as in the layout's own device box. With zero offsets, 1440 twips at zoom
        // 50 and 600 dpi become 720 twips and then 300 dots.
        return saturateToInt32(((twips(v) + origin) * job.zoom / 100 + section - correction) * job.outputDpi /
                               1440);
    };
    auto length = [&](int64_t v) { return saturateToInt32(twips(v) * job.zoom / 100 * job.outputDpi / 1440); };
    growRasterBox(handle, corner(x - margin, job.labelCellX, job.sectionOffsetX, job.originOffsetX),
                  corner(y - margin, job.labelCellY, job.sectionOffsetY, job.originOffsetY),
                  length(width + 2 * margin), length(height + 2 * margin), 0);
}

// Draws the description with the context's background and text state, and
// a PDF writer's face, put back afterwards; drawChart's result.
int32_t drawOnPage(int32_t handle, JobContext &job, ChartSpec &spec) {
    win::HDC state = nullptr, second = nullptr;
    resolveStateDc(handle, spec.dc, &state, &second);
    // Read before drawing, since the label and legend code changes the background mode, background
    // colour and text colour. Without a state context there is nothing to read, and the restore is
    // skipped as well.
    const int bkMode = state ? win::GetBkMode(state) : 0;
    const win::COLORREF bkColour = state ? win::GetBkColor(state) : 0;
    const win::COLORREF textColour = state ? win::GetTextColor(state) : 0;
    const int32_t rc = drawChart(handle, spec);
    if (state) {
        devSetBkMode(handle, spec.dc, bkMode);
        devSetBkColor(handle, spec.dc, bkColour);
        devSetTextColor(handle, spec.dc, textColour);
    }
    if (isPdf(job)) reselectPdfFace(handle);
    return rc;
}

} // namespace

namespace {

int32_t drawGraphTexts(int32_t handle, int32_t type, int32_t x, int32_t y, int32_t width, int32_t height,
                       const ChartTexts &texts, bool inCodePage) {
    JobContext *job = liveJob(handle);
    if (!job) return ERR_BAD_HANDLE;
    // Cleared on every call that finds its job, so that a warning left by an earlier chart is not
    // returned for this one.
    job->pdfFontWarning = 0;
    job->pdfFontWarningFace[0] = '\0';
    if (type < CHART_HORIZONTAL_BARS || type > CHART_PIE_3D || height <= 0 || width <= 0 || !texts.values)
        return ERR_BAD_ARGUMENT;
    // An empty values text is a chart without data: it succeeds with nothing drawn and no page
    // started, while a null one is a bad argument.
    if (!texts.values[0]) return 0;
    if (emptyText(texts.options) || emptyText(texts.series) || (type == CHART_RADAR && emptyText(texts.items)))
        return ERR_BAD_ARGUMENT;
    if (!textsFit(texts, MAX_CHART_TEXT)) return ERR_BAD_ARGUMENT;
    if (const int32_t rc = beginPageIfNeeded(handle); rc != 0) return rc;
    // The pointer from before the page start is not relied on; a job that is no longer live ends
    // the call here.
    job = liveJob(handle);
    if (!job) return ERR_BAD_HANDLE;

    const ConvertedTexts converted(texts, inCodePage ? 0 : job->stringMode);
    const ChartTexts ansi = converted.texts();
    if (isRecording(*job)) {
        // Recordings keep the texts as they are; they are checked when played.
        if (!textsFit(ansi, MAX_RECORDED_TEXT)) return ERR_BAD_ARGUMENT;
        return recordDrawGraph(handle, type, x, y, width, height, ansi.values, ansi.fonts, ansi.options,
                               ansi.series, ansi.items);
    }

    devSetMapMode(handle, job->outputDc, win::MM_TEXT);
    ChartSpec spec;
    describeJob(*job, type, x, y, width, height, spec);
    // The texts are parsed before the raster item is opened, so a parse failure leaves no item to
    // close.
    if (const int32_t rc = readChartTexts(ansi, spec); rc != 0)
        return rc == ERR_CHART ? ERR_CHART : ERR_OUT_OF_MEMORY;

    beginRasterItem(handle, RASTER_ITEM_CHART, 0, 0, nullptr);
    const int32_t drawn = drawOnPage(handle, *job, spec);
    // The box grows and the item is closed even when drawing failed, since part of the chart may
    // already be on the page; only then is the result looked at.
    growChartRasterBox(handle, *job, x, y, width, height);
    endRasterItem(handle);
    // The font warning is reported only for a chart that was drawn.
    if (drawn != 0) return ERR_CHART;
    return job->pdfFontWarning ? WARN_CHART_PDF_FONT : 0;
}

} // namespace

int32_t drawGraph(int32_t handle, int32_t type, int32_t x, int32_t y, int32_t width, int32_t height,
                  const ChartTexts &texts) {
    return drawGraphTexts(handle, type, x, y, width, height, texts, false);
}

int32_t drawGraphInCodePage(int32_t handle, int32_t type, int32_t x, int32_t y, int32_t width, int32_t height,
                            const ChartTexts &texts) {
    return drawGraphTexts(handle, type, x, y, width, height, texts, true);
}

extern "C" KB_API int32_t kbDrawGraph(int32_t handle, int32_t type, int32_t x, int32_t y, int32_t width,
                                      int32_t height, const char *values, const char *fonts,
                                      const char *options, const char *series, const char *items) {
    return guardExport(ERR_CHART, [&] {
        return drawGraph(handle, type, x, y, width, height, ChartTexts{values, fonts, options, series, items});
    });
}
