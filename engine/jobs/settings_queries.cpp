// kbGetLong: the form's paper, margins and label sheet in 0.1 mm, and job
// values by query key.
#include <cstring>
#include <string>
#include <utility>

#include "core/command_recorder.h"
#include "core/export_guard.h"
#include "core/form_format.h"
#include "core/job_table.h"
#include "core/result_codes.h"
#include "core/units.h"
#include "jobs/capture_file.h"
#include "jobs/settings.h"
#include "kbrapi101.h"
#include "pdf/pdf_facade.h"
#include "platform/win.h"

namespace {

int32_t headerVersion(const JobContext &job) { return form::readI16(job.formHeader, form::HDR_VERSION); }
// Forms of this version are measured from the header's page geometry instead of the first layout's
// section info. Queries 3, 4, 26 and 27 ask this first, so it wins over the label sheet rule.
bool version901(const JobContext &job) { return headerVersion(job) == form::FORM_VERSION_901; }
// The callers pass the same SI_ offsets as for section info, so the geometry block is read as if
// laid out like it.
int32_t headerGeometry(const JobContext &job, int offset) {
    return form::readI32(job.formHeader, form::HDR_PAGE_GEOMETRY + offset);
}
int32_t info(const JobContext &job, int offset) { return sectionInfoValue(job.formLayouts[0], offset); }
bool labelSheet(const JobContext &job) { return info(job, form::SI_LABEL_SHEET) != 0; }

// Sheet length: count x label + (count - 1) x gap + 2 x margin, twips.
int32_t sheetLength(const JobContext &job, int countAt, int labelAt, int gapAt, int marginAt) {
    // Worked in 64 bits and held to the 32-bit range at the end. Three labels of 1000 with gaps of
    // 100 and margins of 200 give 3000 + 200 + 400 = 3600.
    const int64_t n = info(job, countAt);
    const int64_t v = n * info(job, labelAt) + (n - 1) * info(job, gapAt) + 2 * int64_t{info(job, marginAt)};
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v);
}

int32_t tenthMm(int32_t twips) { return twipsToTenthMm(twips); }

// A device capability of the output DC (printers) or the reference DC, in
// 0.1 mm.
int32_t deviceLength(const JobContext &job, int index, bool vertical) {
    // A printer is measured on its own device context, other outputs on the reference one, with
    // the output context as the fallback when the chosen one is null.
    win::HDC dc = isPrinter(job) ? job.outputDc : job.referenceDc;
    if (!dc) dc = job.outputDc;
    const int dpi = win::GetDeviceCaps(dc, vertical ? win::LOGPIXELSY : win::LOGPIXELSX);
    // Guards the conversion, which needs a positive resolution; 0 is the answer when the device
    // reports none.
    if (dpi <= 0) return 0;
    // The last division cuts off: 4960 pixels at 600 dpi are 20997 hundredths of a millimetre,
    // returned as 2099. The vertical flag must match the axis of the index, or the wrong
    // resolution is used.
    return devicePixelsToHundredthMm(win::GetDeviceCaps(dc, index), dpi) / 10;
}

// The size in bytes of a finished output, for query 22. Each kind keeps its result elsewhere: in
// the PDF writer, the job's byte buffer, the kept recording or the capture.
int32_t outputSize(int32_t handle, JobContext &job) {
    // Only a finished PDF document has a size to hand out.
    if (isPdf(job))
        return pdfDocumentFinished(job.pdfDocument) ? pdfWriteFile(job.pdfDocument, nullptr) : ERR_BAD_ARGUMENT;
    if (isPageImage(job)) return static_cast<int32_t>(job.outputBytes.size());
    if (isRecording(job) && job.keepRecording) return keptRecordingSize(handle);
    if (isPrinter(job) && job.captureOutput) return capturedSize(job);
    // Other kinds have no finished document.
    (void)handle;
    return ERR_BAD_ARGUMENT;
}

} // namespace

// 0 means that the form names no paper known here, which formPaperSettings turns into an empty
// text. Code 5, for example, becomes 9, the A4 code. Codes 11 and 12 both become 256, the user
// size, for which the dimensions must be given as well.
int32_t formPaperToDmPaper(int32_t paperCode) {
    switch (paperCode) {
    case 3: return 8;
    case 4: return 12;
    case 5: return 9;
    case 6: return 13;
    case 7: return 11;
    case 8: return 43;
    case 9: return 46;
    case 10: return 45;
    case 11:
    case 12: return 256;
    default: return 0;
    }
}

// Both results are cleared before the handle is checked, so a caller gets zeros rather than
// leftovers when the job is not found.
int32_t formOrientationAndPaper(int32_t handle, int32_t *orientation, int32_t *paper) {
    *orientation = 0;
    *paper = 0;
    const JobContext *job = liveJob(handle);
    if (!job) return ERR_BAD_HANDLE;
    *orientation = info(*job, form::SI_ORIENTATION);
    *paper = formPaperToDmPaper(info(*job, form::SI_PAPER_CODE));
    return 0;
}

static int32_t longQuery(int32_t handle, int32_t key) {
    JobContext *job = liveJob(handle);
    if (!job) return ERR_BAD_HANDLE;
    const JobContext &j = *job;
    switch (key) {
    case 1: return info(j, form::SI_ORIENTATION);
    case 2: return formPaperToDmPaper(info(j, form::SI_PAPER_CODE));
    case 3:
        if (version901(j)) return tenthMm(headerGeometry(j, form::SI_PAPER_WIDTH));
        if (labelSheet(j))
            return tenthMm(sheetLength(j, form::SI_LABEL_COLUMNS, form::SI_LABEL_WIDTH, form::SI_LABEL_GAP_X,
                                       form::SI_MARGIN_LEFT));
        return tenthMm(info(j, form::SI_PAPER_WIDTH));
    case 4:
        if (version901(j)) return tenthMm(headerGeometry(j, form::SI_PAPER_HEIGHT));
        if (labelSheet(j))
            return tenthMm(sheetLength(j, form::SI_LABEL_ROWS, form::SI_LABEL_HEIGHT, form::SI_LABEL_GAP_Y,
                                       form::SI_MARGIN_TOP));
        return tenthMm(info(j, form::SI_PAPER_HEIGHT));
    case 5: return j.spoolJobId;
    case 6: return form::readI32(j.formHeader, form::HDR_SECTION_COUNT);
    // Only the low 32 bits are returned, which is enough for a Windows handle.
    case 7: return static_cast<int32_t>(reinterpret_cast<uintptr_t>(j.outputDc) & 0xFFFFFFFFu);
    case 8: return tenthMm(info(j, form::SI_MARGIN_LEFT));
    case 9: return tenthMm(info(j, form::SI_MARGIN_TOP));
    case 10: return deviceLength(j, win::PHYSICALOFFSETX, false);
    case 11: return deviceLength(j, win::PHYSICALOFFSETY, true);
    case 12: return labelSheet(j) ? 1 : 0;
    case 13: return tenthMm(info(j, form::SI_LABEL_WIDTH));
    case 14: return tenthMm(info(j, form::SI_LABEL_HEIGHT));
    case 15: return info(j, form::SI_LABEL_COLUMNS);
    case 16: return info(j, form::SI_LABEL_ROWS);
    case 17: return tenthMm(info(j, form::SI_LABEL_GAP_X));
    case 18: return tenthMm(info(j, form::SI_LABEL_GAP_Y));
    case 19: return deviceLength(j, win::PHYSICALWIDTH, false);
    case 20: return deviceLength(j, win::PHYSICALHEIGHT, true);
    case 21: return j.lastWinError;
    case 22: return outputSize(handle, *job);
    case 23: return j.pdfFailedChar;
    case 24: return tenthMm(info(j, form::SI_LABEL_HEIGHT));
    case 25: return j.sectionPosition;
    case 26:
        if (version901(j)) return tenthMm(headerGeometry(j, form::SI_AREA_WIDTH));
        // On a label sheet the area is a single label, whereas queries 3 and 4 give the whole
        // sheet.
        return tenthMm(labelSheet(j) ? info(j, form::SI_LABEL_WIDTH) : info(j, form::SI_AREA_WIDTH));
    case 27:
        if (version901(j)) return tenthMm(headerGeometry(j, form::SI_AREA_HEIGHT));
        return tenthMm(labelSheet(j) ? info(j, form::SI_LABEL_HEIGHT) : info(j, form::SI_AREA_HEIGHT));
    default: return ERR_BAD_ARGUMENT;
    }
}

std::string formPaperSettings(int32_t handle) {
    int32_t orientation = 0, paper = 0;
    if (formOrientationAndPaper(handle, &orientation, &paper) != 0 || paper == 0) return {};
    const std::string text = std::to_string(orientation) + "," + std::to_string(paper);
    // Standard sizes are complete with orientation and paper code; only the user size needs its
    // dimensions.
    if (paper != win::DMPAPER_USER) return text;
    int32_t width = longQuery(handle, 3), length = longQuery(handle, 4);
    // Length comes before width in the text. A landscape form 2970 wide and 2100 long is swapped
    // to width 2100 and length 2970, which gives "2,256,2970,2100".
    if (orientation == win::DMORIENT_LANDSCAPE) std::swap(width, length);
    return text + "," + std::to_string(length) + "," + std::to_string(width);
}

extern "C" KB_API int32_t kbGetLong(int32_t handle, int32_t key) {
    return guardExport(ERR_BAD_ARGUMENT, [&] { return longQuery(handle, key); });
}
