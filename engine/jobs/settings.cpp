/*
 * Checks and applies the settings a caller makes by numeric key, as a number, a text or a wide
 * text. A value is validated, stored in the JobContext and, where the key needs it, passed on to
 * the device context or the PDF writer. In a recording job it is also recorded, after it has been
 * accepted, so a refused setting never enters the recording. Pens and brushes are made only while
 * a page is open on a job that does not record; otherwise just the fields change. Number settings
 * try to begin the page first, text settings do not.
 */
#include "jobs/settings.h"

#include <cstring>
#include <string>

#include "core/bounded_text.h"
#include "core/command_recorder.h"
#include "core/export_guard.h"
#include "core/fill_codes.h"
#include "core/form_format.h"
#include "core/job_table.h"
#include "core/page_start.h"
#include "core/result_codes.h"
#include "core/string_modes.h"
#include "core/units.h"
#include "draw/brush_plain.h"
#include "draw/device_layer.h"
#include "draw/item_pen.h"
#include "draw/texture_brush.h"
#include "forms/era_table.h"
#include "forms/field_overrides.h"
#include "forms/form_draw.h"
#include "kbrapi101.h"
#include "pdf/pdf_facade.h"
#include "platform/win.h"

int32_t beginPageIfNeeded(int32_t handle);

namespace {

constexpr int32_t ERR_NO_PEN = -50;
constexpr int32_t ERR_NO_BRUSH = -51;
constexpr int32_t ERR_PDF_FACE = -124;
constexpr win::COLORREF WHITE = 0xFFFFFF;

bool monochrome(const JobContext &job) { return colorOutput(job) == 0; }

// Run after each number setting that succeeds outside a recording. The setting may have put
// another pen, brush or colour into the device context, so the values remembered for form items
// can no longer be relied on; -1 marks them as unknown.
void markItemCachesEmpty(JobContext &job) {
    ItemDrawState &s = job.itemDrawState;
    s.penWidthCode = s.penStyle = s.penCap = s.penJoin = s.penColour = -1;
    s.brushColour1 = s.brushColour2 = s.backgroundColour = s.backgroundMode = s.fillCode = -1;
    job.brushCacheTextColour = -1;
}

// Makes the pen for long settings 1 and 2 and puts it into the output device context. Width is in
// 0.01 mm and is turned into dots, then scaled by the zoom: 24 dots at zoom 50 give 12. It stores
// only the pen's colour; the callers store width and style after it succeeds, so a failed pen
// leaves both as they were.
int32_t makePen(int32_t handle, JobContext &job, int32_t key, int32_t width, int32_t style) {
    const int64_t dots = int64_t{mm100ToDevice(width, job.outputDpi)} * job.zoom / 100;
    const int32_t w = static_cast<int32_t>(dots);
    const bool mono = monochrome(job);
    const win::COLORREF colour = mono ? 0 : static_cast<win::COLORREF>(job.textColor);
    win::HPEN pen = nullptr;
    if (key == 2 && style >= 11) {
        pen = createItemPen(handle, w, style - 10, colour, job.currentLineCap, job.currentLineJoin);
    } else {
        // A geometric style kept from key 2 names its dash as style - 10
        // here; CreatePen knows only the plain styles.
        pen = win::CreatePen(style >= 11 ? style - 10 : style, w, colour);
        // GDI fills the gaps of a plain dashed pen with the background colour when the background
        // mode is opaque, so that colour is set along with the pen.
        devSetBkColor(handle, job.outputDc, mono ? WHITE : static_cast<win::COLORREF>(job.backgroundColor));
    }
    if (!pen) return ERR_NO_PEN;
    devReplaceObject(handle, job.outputDc, pen);
    // The colour the pen was made with. Long setting 7 may change textColor later without remaking
    // the pen, and PDF strokes of lines and shapes follow this field.
    job.penColour = static_cast<int32_t>(colour);
    return 0;
}

// Reads the width and style from the job, so it must run after they are stored. Key 1 sends only
// the width and key 2 only the dash style; that keeps the fixed width which key 2 sends just
// before for styles 1 to 4.
void pdfPenState(JobContext &job, int32_t key) {
    if (!isPdf(job) || !job.pdfDocument) return;
    pdfSetLineCap(job.pdfDocument, 0);
    // Monochrome lines are black, as on every other output.
    pdfSetStrokeColor(job.pdfDocument, monochrome(job) ? 0 : static_cast<uint32_t>(job.textColor));
    // At 14400 dpi a unit is 1/200 point, so a pen of 1 mm comes to about 567 units.
    if (key == 1) pdfSetLineWidth(job.pdfDocument, mm100ToDevice(job.currentPenWidth, 14400));
    else pdfSetDashStyle(job.pdfDocument, job.currentPenStyle);
}

// 1000 is solid fill, also in direct mode, where the fold would otherwise
// turn it into a cross hatch like any code above 100.
int32_t brushCodeUsed(const JobContext &job, int32_t value) {
    const int32_t code = value == FILL_SOLID_ALIAS ? FILL_SOLID : value;
    return job.directMode ? pdfFillCode(code) : code;
}

// Makes the brush for long setting 3 from the folded code. A code outside both ranges leaves the
// brush null and ends in ERR_NO_BRUSH. Both colours are kept in the job because a solid or texture
// brush goes on showing them after settings 7 and 8 have changed the current ones.
int32_t makeBrush(int32_t handle, JobContext &job, int32_t value) {
    const int32_t code = brushCodeUsed(job, value);
    const bool mono = monochrome(job);
    const win::COLORREF colour = mono ? 0 : static_cast<win::COLORREF>(job.textColor);
    const win::COLORREF background = mono ? WHITE : static_cast<win::COLORREF>(job.backgroundColor);
    win::HBRUSH brush = nullptr;
    if (code >= FILL_NONE && code <= FILL_PATTERN_LAST)
        brush = createFillBrush(handle, job.outputDc, code, colour);
    else if (code >= FILL_TEXTURE2_FIRST && code <= FILL_TEXTURE2_LAST)
        brush = createTextureBrush(handle, code, colour, background);
    if (!brush) return ERR_NO_BRUSH;
    devSetBkColor(handle, job.outputDc, background);
    devReplaceObject(handle, job.outputDc, brush);
    job.brushColour = static_cast<int32_t>(colour);
    job.brushBackground = static_cast<int32_t>(background);
    return 0;
}

// Tests the value as the caller gave it, before brushCodeUsed folds it, which is why 1000 is
// accepted on its own beside the two ranges.
bool validBrushCode(int32_t v) {
    return (v >= FILL_NONE && v <= FILL_PATTERN_LAST) ||
           (v >= FILL_TEXTURE2_FIRST && v <= FILL_TEXTURE2_LAST) || v == FILL_SOLID_ALIAS;
}

// 0 to 4 are the plain GDI styles and 11 to 14 the geometric ones, which makePen passes on less
// 10. The null pen, style 5, is refused; shapes without outline come from long setting 4 instead.
bool validPenStyle(int32_t v) { return (v >= 0 && v <= 4) || (v >= 11 && v <= 14); }

bool isLabelSheet(const JobContext &job) {
    return sectionInfoValue(job.formLayouts[0], form::SI_LABEL_SHEET) != 0;
}

// Long setting 13: the first label cell of the sheet.
int32_t setLabelStartCell(JobContext &job, int32_t value) {
    // Three results: 0 when the form is no label sheet and the value is ignored, 1 when the start
    // cell was set, negative for an error. Only 1 makes applyLong clear the field overrides.
    if (!isLabelSheet(job)) return 0;
    const FormLayout &l = job.formLayouts[0];
    const int32_t columns = sectionInfoValue(l, form::SI_LABEL_COLUMNS);
    const int32_t rows = sectionInfoValue(l, form::SI_LABEL_ROWS);
    const int64_t cells = int64_t{columns} * rows;
    // Columns and rows are tested here too, because the divisions below need a column count of at
    // least 1. The cell count is 64-bit, so a large grid cannot overflow it.
    if (columns < 1 || rows < 1 || value < 1 || value > cells) return ERR_BAD_ARGUMENT;
    const int64_t stepX = int64_t{sectionInfoValue(l, form::SI_LABEL_WIDTH)} +
                          sectionInfoValue(l, form::SI_LABEL_GAP_X);
    const int64_t stepY = int64_t{sectionInfoValue(l, form::SI_LABEL_HEIGHT)} +
                          sectionInfoValue(l, form::SI_LABEL_GAP_Y);
    job.labelStartCell = value;
    // Cells count from 1, row by row. With 3 columns, cell 5 gives 4 % 3 = 1 and 4 / 3 = 1, so it
    // lies one step right and one step down. A step is a label plus its gap.
    job.labelCellX = static_cast<int32_t>(((value - 1) % columns) * stepX);
    job.labelCellY = static_cast<int32_t>(((value - 1) / columns) * stepY);
    job.textContext.labelOffsetX = job.labelCellX;
    job.textContext.labelOffsetY = job.labelCellY;
    return 1;
}

// Keys whose value is only kept: its field and accepted range.
struct KeptLong {
    int32_t key;
    int32_t low, high;
};
// A key listed here is settled before the switch in applyLong is reached. A new entry also needs
// its case in storeKept; without one the value would be accepted and then dropped.
constexpr KeptLong KEPT_LONGS[] = {{4, 0, 1},  {9, 0, 1},       {11, 0, 1},      {12, 0, 1}, {15, 0, 2},
                                   {16, 0, 2}, {35, 1, 100},    {36, 0, 1},      {37, 0, 1}, {38, 0, 9},
                                   {46, 0, 2}, {52, -100, 100}, {53, -100, 100}, {90, 0, 1}, {91, 0, 1}};

void storeKept(JobContext &job, int32_t key, int32_t v) {
    switch (key) {
    case 4: job.fillShapes = v; break;
    case 9: job.truncateValues = v; break;
    case 11: job.dialogDevModeAsDefault = v; break;
    case 12: job.imageFit = v; break;
    case 15: job.currentLineCap = v; break;
    case 16: job.currentLineJoin = v; break;
    // The range check in applyLong has already run, so the narrowing to 16 bits loses nothing:
    // this key stays within 1 to 100.
    case 35: job.jpegQuality = static_cast<int16_t>(v); break;
    case 36: job.jpegProgressive = static_cast<int16_t>(v); break;
    case 37: job.tiffUncompressed = v; break;
    case 38: job.offsetRule = static_cast<int16_t>(v); break;
    case 46: job.stringMode = v; break;
    case 52: job.qrModuleAdjust = v; break;
    case 53: job.microQrModuleAdjust = v; break;
    case 90:
        // Kept twice, in the job and in its text context; the two must stay equal.
        job.scriptGap = v;
        job.textContext.scriptGap = v;
        break;
    case 91:
        job.pitchPerByte = v;
        job.textContext.pitchPerByte = v;
        break;
    default: break;
    }
}

// Validates and applies one long setting. 0 done, or the error.
int32_t applyLong(int32_t handle, JobContext &job, int32_t key, int32_t value) {
    // True when the device objects must change at once. Without an open page, or while recording,
    // pens and brushes are not made and only the fields are set.
    const bool live = job.pageOpen && !isRecording(job);
    for (const KeptLong &k : KEPT_LONGS) {
        if (k.key != key) continue;
        if (value < k.low || value > k.high) return ERR_BAD_ARGUMENT;
        storeKept(job, key, value);
        return 0;
    }
    switch (key) {
    case 1: {
        if (value < 0) return ERR_BAD_ARGUMENT;
        int32_t style = job.currentPenStyle;
        // CreatePen draws its dashed styles only for pens up to one dot wide, so a wider pen falls
        // back to solid, the geometric styles included. The test uses the width before zoom.
        if (mm100ToDevice(value, job.outputDpi) > 1) style = 0;
        if (live) {
            if (int32_t rc = makePen(handle, job, 1, value, style)) return rc;
        }
        job.currentPenWidth = value;
        job.currentPenStyle = style;
        if (live) pdfPenState(job, 1);
        return 0;
    }
    case 2: {
        if (!validPenStyle(value)) return ERR_BAD_ARGUMENT;
        // The plain dashed styles need a thin pen, so 1 to 4 force the width to 0.01 mm. Style 0
        // and the geometric styles 11 to 14 keep the current width.
        const int32_t width = (value >= 1 && value <= 4) ? 1 : job.currentPenWidth;
        if (live) {
            if (int32_t rc = makePen(handle, job, 2, width, value)) return rc;
        }
        job.currentPenWidth = width;
        job.currentPenStyle = value;
        if (value >= 1 && value <= 4 && isPdf(job) && job.pdfDocument) {
            pdfSetLineCap(job.pdfDocument, 0);
            // Sent even when no page is open. A fixed 5 units, 0.025 point, is used here rather
            // than the stored width.
            pdfSetLineWidth(job.pdfDocument, 5);
        }
        if (live) pdfPenState(job, 2);
        return 0;
    }
    case 3: {
        if (!validBrushCode(value)) return ERR_BAD_ARGUMENT;
        const int32_t code = brushCodeUsed(job, value);
        if (live) {
            if (int32_t rc = makeBrush(handle, job, value)) return rc;
        }
        // The field keeps the caller's value, not the folded code: the shape exports look for 1000
        // in it to decide whether to exchange colours. The PDF writer gets the folded code.
        job.brushCode = value;
        if (isPdf(job) && job.pdfDocument) pdfSetFillKind(job.pdfDocument, code);
        return 0;
    }
    case 5:
        if (value != 1 && value != 2) return ERR_BAD_ARGUMENT;
        job.bkMode = value;
        if (!isRecording(job) && job.outputDc) devSetBkMode(handle, job.outputDc, value);
        return 0;
    case 6:
        if (value != 0 && value != 1) return ERR_BAD_ARGUMENT;
        // Colours already stored are not converted. Settings 7 and 8 fold a colour to black or
        // white when it is set, while makePen and makeBrush ask again for each new object.
        setColorOutput(job, value);
        job.textContext.colorOutput = value;
        job.colorFixedByCaller = 1;
        job.callerColorOutput = value;
        return 0;
    case 7:
        // The pen and brush in use keep their old colour; settings 1, 2 or 3 must follow to remake
        // them in the new one.
        job.textColor = monochrome(job) ? 0 : value;
        job.userCharColor = job.textColor;
        if (!isRecording(job) && job.outputDc)
            devSetTextColor(handle, job.outputDc, static_cast<win::COLORREF>(job.textColor));
        return 0;
    case 8:
        job.backgroundColor = monochrome(job) ? static_cast<int32_t>(WHITE) : value;
        if (!isRecording(job) && job.outputDc)
            devSetBkColor(handle, job.outputDc, static_cast<win::COLORREF>(job.backgroundColor));
        return 0;
    case 13: {
        const int32_t rc = setLabelStartCell(job, value);
        if (rc < 0) return rc;
        if (rc == 1) clearFieldOverrides(handle);
        return 0;
    }
    case 14:
        if (value != 1 && value != 2) return ERR_BAD_ARGUMENT;
        // A PDF job takes either value without an error but stays out of direct mode.
        if (isPdf(job)) {
            job.directMode = 0;
            return 0;
        }
        job.directMode = value == 2 ? 1 : 0;
        // Going to direct mode drops the page bitmap; going back to 1 does not create one here.
        if (value == 2 && hasDevicePageBitmap(handle)) deleteDevicePageBitmap(handle);
        return 0;
    case 25: {
        job.sectionPosition = value;
        // The value is in 0.1 mm. 254 becomes 2540 hundredths, then 1440 twips, and at zoom 50 an
        // offset of 720. The product is 64-bit so that the range test sees a value that has not
        // wrapped.
        const int64_t tenths = int64_t{value} * 10;
        if (tenths < INT32_MIN || tenths > INT32_MAX) return ERR_BAD_ARGUMENT;
        job.sectionOffsetTwips = hundredthMmToTwips(static_cast<int32_t>(tenths));
        job.sectionOffsetY = static_cast<int32_t>(int64_t{job.sectionOffsetTwips} * job.zoom / 100);
        return 0;
    }
    case 41:
    case 42:
    case 43:
    case 44:
    case 45: {
        // The value is checked before the output kind, so a bad one is an error on every output,
        // while a good one is ignored outside PDF.
        if (key == 41 ? (value != 2 && value != 3) : (value != 0 && value != 1)) return ERR_BAD_ARGUMENT;
        if (!isPdf(job)) return 0;
        if (job.documentStarted) return ERR_DOCUMENT_STARTED;
        const std::string text = std::to_string(value);
        if (job.pdfDocument) pdfSetProperty(job.pdfDocument, key, text.c_str());
        return 0;
    }
    case 70:
        if (!isPdf(job)) return 0;
        // Unlike keys 41 to 45, this one may change after the document has started, and its value
        // stays in the job.
        job.pdfSetting70 = value;
        if (job.pdfDocument) pdfSetProperty(job.pdfDocument, 70, std::to_string(value).c_str());
        return 0;
    default: return ERR_BAD_ARGUMENT;
    }
}

// A kept text of 1 to maxLength bytes in a field of size bytes.
int32_t keepText(char *field, size_t size, const char *text, size_t maxLength) {
    // Looks one byte past the limit, enough to tell a text that is too long without reading all of
    // it: with a limit of 20, a text of 25 bytes measures 21 and is refused. A refused text leaves
    // the field as it was.
    const size_t length = strnlen(text, maxLength + 1);
    if (length < 1 || length > maxLength || length >= size) return ERR_BAD_ARGUMENT;
    // Clearing the whole field supplies the terminator, since only the text's own bytes are
    // copied; the test above keeps length below size.
    std::memset(field, 0, size);
    std::memcpy(field, text, length);
    return 0;
}

int32_t applyString(JobContext &job, int32_t key, const char *text) {
    // Handled before the null check because null has a meaning for this key: it clears the
    // character.
    if (key == 3) {
        job.maskOptionChar = text ? text[0] : 0;
        return 0;
    }
    if (!text) return ERR_BAD_ARGUMENT;
    // Measured once for the keys below. The count stops one past the longest limit, so a longer
    // text still fails each length test.
    const size_t length = strnlen(text, MAX_FONT_MAP_TEXT + 1);
    switch (key) {
    case 1: return keepText(job.formFolder, sizeof job.formFolder, text, 256);
    case 2: return keepText(job.imageFolder, sizeof job.imageFolder, text, 256);
    case 4: {
        const char c = text[0];
        // Only the first character counts. An empty text gives a zero byte here and is refused.
        if (c != '\t' && c != ' ' && c != ',' && c != ':' && c != ';') return ERR_BAD_ARGUMENT;
        job.fieldSeparator = c;
        return 0;
    }
    case 11:
    case 12:
    case 13:
    case 14:
    case 15: {
        copyTruncatedText(job.headerTexts[key - 11], DOCUMENT_NAME_SIZE, text);
        return 0;
    }
    case 16: return keepText(job.serviceText16, sizeof job.serviceText16, text, 20);
    case 17: return keepText(job.serviceText17, sizeof job.serviceText17, text, 20);
    case 18:
        if (length != 3) return ERR_BAD_ARGUMENT;
        for (int i = 0; i < 3; ++i)
            if (text[i] != 'N' && text[i] != 'R' && text[i] != 'W') return ERR_BAD_ARGUMENT;
        return keepText(job.serviceText18, sizeof job.serviceText18, text, 3);
    case 19: {
        if (length < 1 || length > 100) return ERR_BAD_ARGUMENT;
        // Converted into a zeroed local first, so a failed conversion leaves the old title alone
        // and a shorter title leaves nothing of a longer one behind.
        char16_t title[PAGE_TITLE_UNITS] = {};
        const int n = win::MultiByteToWideChar(win::CP_ACP, 0, text, static_cast<int>(length), title, 100);
        if (n <= 0) return ERR_BAD_ARGUMENT;
        std::memcpy(job.pageTitle, title, sizeof title);
        return 0;
    }
    case 20:
    case 21:
        // Keys 20 and 21 have this tighter limit and then share the PDF handling of the keys
        // below.
        if (length > 20) return ERR_BAD_ARGUMENT;
        [[fallthrough]];
    case 22:
    case 23:
    case 24:
    case 25:
    case 26:
    case 27:
    case 28:
        if (length > 256) return ERR_BAD_ARGUMENT;
        if (!isPdf(job)) return 0;
        if (job.documentStarted) return ERR_DOCUMENT_STARTED;
        if (job.pdfDocument) pdfSetProperty(job.pdfDocument, key, text);
        return 0;
    case 29: {
        if (length > 256) return ERR_BAD_ARGUMENT;
        if (!isPdf(job)) return 0;
        if (job.documentStarted) return ERR_DOCUMENT_STARTED;
        if (job.pdfDocument) {
            // Windows handles carry no more than 32 significant bits, so the device context fits
            // into a 32-bit number. It is sent as property 30 before the face in 29, whose failure
            // is the one reported.
            const auto dc = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(job.outputDc));
            pdfSetProperty(job.pdfDocument, 30, std::to_string(dc).c_str());
            if (pdfSetProperty(job.pdfDocument, 29, text) != 0) return ERR_PDF_FACE;
        }
        if (job.embedFaces.size() < MAX_EMBED_FACES) job.embedFaces.emplace_back(text, length);
        return 0;
    }
    case 31: return keepText(job.eudcFilePath, sizeof job.eudcFilePath, text, 260);
    case 34: return keepText(job.docInfoDatatype, sizeof job.docInfoDatatype, text, 260);
    case 51: return keepText(job.captureFolder, sizeof job.captureFolder, text, 260);
    case 52: return keepText(job.capturePrinter, sizeof job.capturePrinter, text, 260);
    case 53:
        if (!isPageImage(job)) return ERR_BAD_ARGUMENT;
        return keepText(job.outputName, sizeof job.outputName, text, 260);
    case 54: return storeEraDefinition(job, text);
    case 55:
        if (length < 1 || length > MAX_FONT_MAP_TEXT) return ERR_BAD_ARGUMENT;
        job.fontMapText.assign(text, length);
        return 0;
    default: return ERR_BAD_ARGUMENT;
    }
}

} // namespace

static int32_t setLongSetting(int32_t handle, int32_t key, int32_t value) {
    JobContext *job = liveJob(handle);
    if (!job) return ERR_BAD_HANDLE;
    beginPageIfNeeded(handle);
    // Beginning a page may run a good deal of job code, so the handle is looked up again instead
    // of relying on the earlier pointer.
    job = liveJob(handle);
    if (!job) return ERR_BAD_HANDLE;
    job->drawOnBoth = 1;
    const int32_t rc = applyLong(handle, *job, key, value);
    if (rc != 0) return rc;
    if (isRecording(*job)) {
        // Styles 1-4 set the pen width to 1, which the replay must see first.
        if (key == 2 && value >= 1 && value <= 4) {
            if (const int32_t r = recordSetLong(handle, 1, 1); r != 0) return r;
        }
        return recordSetLong(handle, key, value);
    }
    markItemCachesEmpty(*job);
    return 0;
}

static int32_t setStringSetting(int32_t handle, int32_t key, const char *text) {
    JobContext *job = liveJob(handle);
    if (!job) return ERR_BAD_HANDLE;
    // Holds the converted text for the whole call: the same bytes are applied and then recorded.
    const AnsiArgument ansi(text, job->stringMode);
    const int32_t rc = applyString(*job, key, ansi.get());
    if (rc != 0 || !isRecording(*job)) return rc;
    return recordSetString(handle, key, ansi.get());
}

static int32_t setWideStringSetting(int32_t handle, int32_t key, const uint16_t *text) {
    JobContext *job = liveJob(handle);
    if (!job) return ERR_BAD_HANDLE;
    // Key 19, the page title, is the only one with a wide form.
    if (key != 19 || !text) return ERR_BAD_ARGUMENT;
    size_t units = 0;
    while (units <= 100 && text[units]) ++units;
    // The scan stops at 101 units, so an overlong title is refused without being read to its end.
    if (units < 1 || units > 100) return ERR_BAD_ARGUMENT;
    std::memset(job->pageTitle, 0, sizeof job->pageTitle);
    for (size_t i = 0; i < units; ++i) job->pageTitle[i] = static_cast<char16_t>(text[i]);
    if (isRecording(*job)) return recordSetStringW(handle, key, job->pageTitle);
    return 0;
}

extern "C" KB_API int32_t kbSetLong(int32_t handle, int32_t key, int32_t value) {
    return guardExport(ERR_BAD_ARGUMENT, [&] { return setLongSetting(handle, key, value); });
}

extern "C" KB_API int32_t kbSetString(int32_t handle, int32_t key, const char *text) {
    return guardExport(ERR_BAD_ARGUMENT, [&] { return setStringSetting(handle, key, text); });
}

extern "C" KB_API int32_t kbSetStringW(int32_t handle, int32_t key, const uint16_t *text) {
    return guardExport(ERR_BAD_ARGUMENT, [&] { return setWideStringSetting(handle, key, text); });
}
