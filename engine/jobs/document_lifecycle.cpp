#include "jobs/document_lifecycle.h"

#include <cstring>
#include <string>

#include "core/bounded_text.h"
#include "core/command_recorder.h"
#include "core/export_guard.h"
#include "core/job_devices.h"
#include "core/job_table.h"
#include "core/output_file.h"
#include "core/page_geometry.h"
#include "core/page_start.h"
#include "core/result_codes.h"
#include "core/string_modes.h"
#include "draw/dc_attributes.h"
#include "draw/device_layer.h"
#include "draw/effect_pictures.h"
#include "forms/field_values.h"
#include "jobs/capture_file.h"
#include "jobs/form_sections.h"
#include "jobs/metafile_collection.h"
#include "jobs/page_images.h"
#include "jobs/page_setup.h"
#include "jobs/recording_handover.h"
#include "jobs/settings.h"
#include "kbrapi101.h"
#include "pdf/pdf_facade.h"
#include "platform/win.h"

namespace {

// Pages of a metafile collection are being recorded.
bool recordsCollectionPages(const JobContext &job) { return job.metafileMode == 3; }

// Printer jobs without a DC get the printer now: the capture printer, the
// chosen printer or the default printer.
int32_t createPrinterForDocument(int32_t handle, JobContext &job) {
    const char *name = nullptr;
    char defaultName[PRINTER_NAME_SIZE] = {};
    if (job.captureOutput) {
        name = job.capturePrinter[0] ? job.capturePrinter : win::VIRTUAL_PRINTER_NAME;
        if (!copyBoundedText(job.printerName, sizeof job.printerName, name)) return ERR_NO_PRINTER_DEVICE;
    } else if (job.printerName[0]) {
        name = job.printerName;
    } else {
        if (!defaultPrinterFromProfile(defaultName, sizeof defaultName)) return ERR_NO_PRINTER_DEVICE;
        std::memcpy(job.printerName, defaultName, sizeof defaultName);
        name = job.printerName;
    }
    win::HDC dc = win::CreateDCA("WINSPOOL", name, nullptr, nullptr);
    if (!dc) return ERR_NO_PRINTER_DEVICE;
    job.outputDc = dc;
    job.ownsOutputDc = 1;
    const int32_t dpi = deviceResolution(dc);
    if (dpi < 1) return ERR_PRINTER_RESOLUTION;
    job.outputDpi = job.referenceDpi = job.dotDpi = dpi;
    job.outputUnitsPerDot = job.referenceUnitsPerDot = 144000 / dpi;
    if (setupOutputDc(handle) != 0) return ERR_PRINTER_RESOLUTION;
    refreshTextContext(handle);
    return 0;
}

// The form's orientation and paper (long queries 1 and 2, a user size with
// its length and width) as printer settings, applied as if before the
// document.
void applyFormPaper(int32_t handle, JobContext &job) {
    const std::string text = formPaperSettings(handle);
    if (text.empty()) return;
    job.documentStarted = 0;
    kbSetDevMode(handle, KB_DEVMODE_JOB_ONLY, "", text.c_str());
    job.devModeApplied = 0;
    job.documentStarted = 1;
}

int32_t startPrinterDocument(int32_t handle, JobContext &job, const char *documentName,
                             const char *outputName) {
    // A captured job prints on the form's paper unless settings were given.
    if (job.captureOutput && !job.devModeApplied) applyFormPaper(handle, job);
    if (!job.outputDc) {
        const int32_t rc = createPrinterForDocument(handle, job);
        if (rc != 0) return rc;
    }
    copyTruncatedText(job.documentName, sizeof job.documentName, documentName);
    win::DOCINFOA info{};
    info.cbSize = sizeof info;
    info.lpszDocName = job.documentName;
    if (job.captureOutput) {
        // A captured job always prints into its capture file, private to
        // its user; kbEndDoc copies that onto the job's output name. The
        // last document's file has been handed over by now.
        releaseCaptureFile(job);
        if (!makeCaptureFile(job)) {
            job.lastWinError = static_cast<int32_t>(win::GetLastError());
            setOpenError(job.lastWinError);
            return ERR_START_DOC;
        }
        info.lpszOutput = job.captureFileName;
        info.fwType = win::DI_PRIVATE_OUTPUT;
    } else if (outputName && outputName[0]) {
        info.lpszOutput = outputName;
    }
    info.lpszDatatype = job.docInfoDatatype[0] ? job.docInfoDatatype : nullptr;
    const int id = win::StartDocA(job.outputDc, &info);
    if (id <= 0) {
        job.lastWinError = static_cast<int32_t>(win::GetLastError());
        setOpenError(job.lastWinError);
        return ERR_START_DOC;
    }
    job.spoolJobId = id;
    return 0;
}

// Gives up the document: its open page, its spooler document or its
// recording; the first failure, as kbAbortDoc reports it.
int32_t abandonDocument(int32_t handle, JobContext &job) {
    job.documentStarted = 0;
    job.pageOpen = 0;
    job.documentAborted = 1;

    int32_t result = 0;
    if (isRecording(job)) result = recordAbortDoc(handle);
    if (recordsCollectionPages(job) && job.savedOutputDc) {
        freeCollectionPages(handle);
        job.savedOutputDc = nullptr;
        job.metafileMode = 0;
    }
    freeFieldValues(handle);
    restoreDcAttributes(handle);
    // The image page's bitmap goes with the page, so the next document
    // starts on the job's own output DC again.
    if (isPageImage(job)) {
        deletePageBitmap(handle);
        releasePageImageDocument(handle);
    }

    if (isPrinter(job)) {
        discardPageBitmap(handle);
        if (win::AbortDoc(job.outputDc) <= 0) {
            job.lastWinError = static_cast<int32_t>(win::GetLastError());
            return ERR_ABORT_DOC;
        }
    }
    if (job.keepRecording) {
        result = freeRecording(handle);
        freeGlyphRecords(handle);
    }
    return result;
}

// The steps of kbStartDoc after the document's state is set, up to its
// first page; the first failure.
int32_t startDocumentSteps(int32_t handle, const char *documentName, const char *outputName, bool *spooled) {
    JobContext *job = liveJob(handle);
    if (!job) return ERR_BAD_HANDLE;
    if (isCollection(*job)) beginCollectionDocument(handle);
    if (isRecording(*job)) {
        const int32_t rc = recordStartDoc(handle, documentName);
        if (rc != 0) return rc;
    }
    if (isPrinter(*job)) {
        const int32_t rc = startPrinterDocument(handle, *job, documentName, outputName);
        if (rc != 0) return rc;
        *spooled = true;
    }
    // A PDF document without its first objects is none.
    if (isPdf(*job) && pdfStartDocument(job->pdfDocument, documentName) < 0) return ERR_OUT_OF_MEMORY;
    if (isPageImage(*job) && outputName && outputName[0])
        copyBoundedText(job->outputName, sizeof job->outputName, outputName);

    if (!isPrinter(*job)) job->spoolJobId = 0;
    if (isRecording(*job)) job->outputDpi = 300;
    else if (!isPdf(*job)) job->outputDpi = deviceResolution(job->outputDc);
    if (isPrinter(*job)) {
        // The printer's first page starts from plain colours; the job's own
        // values come back into the record without being applied.
        const int32_t brushCode = job->brushCode;
        const int32_t colour = colorOutput(*job);
        const int32_t textColor = job->textColor;
        const int32_t backgroundColor = job->backgroundColor;
        kbSetLong(handle, 6, 1);
        kbSetLong(handle, 8, 0);
        kbSetLong(handle, 7, 0);
        kbSetLong(handle, 3, 0);
        job = liveJob(handle);
        if (!job) return ERR_BAD_HANDLE;
        job->brushCode = brushCode;
        setColorOutput(*job, colour);
        job->textContext.colorOutput = colour;
        job->textColor = textColor;
        job->backgroundColor = backgroundColor;
    }
    return beginPageIfNeeded(handle);
}

// A document whose start failed is not left open: what the start began
// (the first page, the spooler document, the capture file) is given up and
// the job is as before the call, but for the printer it made.
void undoDocumentStart(int32_t handle, int32_t wasAborted, bool spooled) {
    JobContext *job = liveJob(handle);
    if (!job) return;
    const int32_t lastWinError = job->lastWinError;
    const int32_t openError = kbGetOpenError();
    if (spooled || job->pageOpen || isPageImage(*job)) abandonDocument(handle, *job);
    if (isPrinter(*job) && job->captureOutput) releaseCaptureFile(*job);
    job->documentStarted = 0;
    job->pageOpen = 0;
    job->documentAborted = wasAborted;
    // The failure the caller hears of keeps its own error codes.
    job->lastWinError = lastWinError;
    setOpenError(openError);
}

} // namespace

bool defaultPrinterFromProfile(char *out, size_t size) {
    char device[256] = {};
    win::GetProfileStringA("windows", "device", "", device, sizeof device);
    if (char *comma = std::strchr(device, ',')) *comma = '\0';
    if (!device[0]) return false;
    return copyBoundedText(out, size, device);
}

int32_t reapplyDrawingState(int32_t handle) {
    JobContext *job = liveJob(handle);
    if (!job) return ERR_BAD_HANDLE;
    // Each call is made whatever the last one gave: a bkMode of 0 (never
    // set) is refused and leaves the device as it is.
    kbSetLong(handle, 4, job->fillShapes);
    kbSetLong(handle, 6, colorOutput(*job));
    kbSetLong(handle, 5, job->bkMode);
    kbSetLong(handle, 8, job->backgroundColor);
    kbSetLong(handle, 7, job->textColor);
    kbSetLong(handle, 1, job->currentPenWidth);
    kbSetLong(handle, 2, job->currentPenStyle);
    kbSetLong(handle, 3, job->brushCode);
    kbSetLong(handle, 15, job->currentLineCap);
    // The stored face is in the system code page already, so it must not be
    // taken for UTF-8 on its way back in.
    const int32_t stringMode = job->stringMode;
    job->stringMode = 0;
    const int32_t rc = kbSetFont(handle, job->fontFace, job->fontSize, job->fontItalic, job->fontBold,
                                 job->fontWidth, job->fontAngle);
    // Recordings also carry the form settings onto each page, for the replay.
    if (isRecording(*job)) {
        if (job->truncateValues) kbSetLong(handle, 9, job->truncateValues);
        const char option[2] = {job->maskOptionChar, 0}, separator[2] = {job->fieldSeparator, 0};
        if (option[0]) kbSetString(handle, 3, option);
        if (separator[0]) kbSetString(handle, 4, separator);
        kbSetString(handle, 2, job->imageFolder);
    }
    job->stringMode = stringMode;
    return rc;
}

int32_t openNextPage(int32_t handle) {
    JobContext *job = liveJob(handle);
    if (!job) return ERR_BAD_HANDLE;
    resetEffectBudget(handle);

    int32_t result = 0;
    if (isPageImage(*job)) {
        int32_t paperW = 0, paperH = 0, w = 0, h = 0;
        currentPaperTwips(handle, &paperW, &paperH);
        imagePageSize(handle, paperW, paperH, &w, &h);
        job->outputBitmapWidth = w;
        job->outputBitmapHeight = h;
        // A refused size still opens the page; the caller hears of it.
        result = createPageBitmap(handle, w, h);
    } else if (isPrinterOrPdf(*job)) {
        if (beginPageBitmap(handle) == -1) {
            setOpenError(static_cast<int32_t>(win::GetLastError()));
            return ERR_START_PAGE;
        }
    } else if (recordsCollectionPages(*job)) {
        if (!job->savedOutputDc) job->savedOutputDc = job->outputDc;
        win::HDC page = beginCollectionPage(handle);
        if (!page) return ERR_COLLECTION_PAGE;
        job->outputDc = page;
        refreshTextContext(handle);
    } else if (isRecording(*job)) {
        result = beginRecordingPage(handle);
    }

    job->pageOpen = 1;
    if (isPdf(*job)) {
        pdfNewPage(job->pdfDocument);
        pdfBeginPageContent(job->pdfDocument);
    }
    saveDcAttributes(handle);
    reapplyDrawingState(handle);
    return result;
}

namespace {

int32_t startDocument(int32_t handle, const char *documentName, const char *outputName) {
    JobContext *job = liveJob(handle);
    if (!job) return ERR_BAD_HANDLE;
    const AnsiArgument docName(documentName, job->stringMode);
    const AnsiArgument outName(outputName, job->stringMode);
    if (job->ready != 1) return ERR_NOT_READY;
    if (job->documentStarted) return ERR_DOCUMENT_STARTED;
    // A page-image output name that does not fit is refused before anything
    // changes, rather than cut to another path; so is a PDF page no PDF
    // can hold.
    const char *out = outName.get();
    if (isPageImage(*job) && out && out[0] && strnlen(out, PATH_FIELD_SIZE) >= PATH_FIELD_SIZE)
        return ERR_BAD_ARGUMENT;
    // So is a page whose bitmap would pass the image limit.
    if (job->outputDc && !pagePixelsAllowed(handle)) return ERR_BAD_ARGUMENT;
    if (isPdf(*job) && !pdfPageSizeUsable(handle)) return ERR_BAD_ARGUMENT;

    const int32_t wasAborted = job->documentAborted;
    job->pageCount = 0;
    job->documentAborted = 0;
    job->documentStarted = 1;
    bool spooled = false;
    int32_t rc;
    try {
        rc = startDocumentSteps(handle, docName.get(), out, &spooled);
    } catch (...) {
        undoDocumentStart(handle, wasAborted, spooled);
        throw;
    }
    if (rc != 0) undoDocumentStart(handle, wasAborted, spooled);
    return rc;
}

int32_t endPage(int32_t handle) {
    JobContext *job = liveJob(handle);
    if (!job) return ERR_BAD_HANDLE;
    if (!job->documentStarted) return ERR_NO_DOCUMENT;
    if (!job->pageOpen) return ERR_NO_PAGE;

    freeFieldValues(handle);
    resetPageOffset(handle);
    job->pageOpen = 0;
    job->sectionOffsetTwips = 0;
    job->sectionPosition = 0;
    job->pageCount += 1;

    if (isPdf(*job)) {
        pdfSetPageTitle(job->pdfDocument, job->pageTitle);
        std::memset(job->pageTitle, 0, sizeof job->pageTitle);
        pdfEndPageContent(job->pdfDocument);
        pdfEndPage(job->pdfDocument);
    }
    int32_t recorded = 0;
    if (isRecording(*job)) recorded = recordEndPage(handle);
    restoreDcAttributes(handle);

    // A page image that could not be written is reported, not lost silently.
    int32_t image = 0;
    int32_t collection = 0;
    if (isPageImage(*job)) {
        image = writePageImage(handle);
        putAwayPageBitmap(handle);
    } else if (job->savedOutputDc) {
        if (recordsCollectionPages(*job)) collection = endCollectionPage(handle);
        else if (job->outputBitmapOld) fillPageWhite(handle);
    }

    int32_t printer = 0;
    if (isPdf(*job)) endPageBitmap(handle, 0);
    if (isPrinter(*job)) {
        const int rc = endPageBitmap(handle, 0);
        if (rc <= 0) {
            job->lastWinError = static_cast<int32_t>(win::GetLastError());
            printer = rc == win::SP_OUTOFDISK     ? ERR_END_PAGE_DISK
                      : rc == win::SP_OUTOFMEMORY ? ERR_END_PAGE_MEMORY
                                                  : ERR_END_PAGE;
        }
    }
    if (recorded != 0) return recorded;
    if (printer != 0) return printer;
    return image != 0 ? image : collection;
}

int32_t endDocument(int32_t handle) {
    JobContext *job = liveJob(handle);
    if (!job) return ERR_BAD_HANDLE;
    if (!job->documentStarted) return ERR_NO_DOCUMENT;
    // A collection's page that could not be added, or a collection file
    // that could not be written, is reported.
    int32_t collection = 0;
    if (job->pageOpen) {
        if (!recordsCollectionPages(*job)) return ERR_PAGE_OPEN;
        endPage(handle);
    }
    if (recordsCollectionPages(*job) && job->collectionPageLost) collection = ERR_COLLECTION_PAGE;

    int32_t result = 0;
    if (isRecording(*job)) result = recordEndDoc(handle);
    // A document the writer could not finish is not handed out.
    if (isPdf(*job) && pdfFinishDocument(job->pdfDocument) < 0) result = ERR_END_DOC;
    // A TIFF that lost a page, or has none, is reported and not written.
    if (isTiff(*job)) {
        if (const int32_t rc = finishPageImageDocument(handle); rc != 0 && result == 0) result = rc;
    }
    if (isTiff(*job) && !job->outputBytes.empty() && job->outputName[0]) {
        if (writeWholeFile(job->outputName, job->outputBytes.data(), job->outputBytes.size()) != 0) {
            job->outputBytes.clear();
            job->outputBytes.shrink_to_fit();
            return ERR_END_DOC;
        }
    }
    if (recordsCollectionPages(*job) && job->savedOutputDc) {
        if (writeCollectionFile(handle) != 1) collection = ERR_END_DOC;
        job->savedOutputDc = nullptr;
        job->metafileMode = 0;
    }
    restoreDcAttributes(handle);
    job->dataImageCounter = 0;
    job->documentStarted = 0;

    if (isPrinter(*job)) {
        if (win::EndDoc(job->outputDc) <= 0) {
            job->lastWinError = static_cast<int32_t>(win::GetLastError());
            return ERR_END_DOC;
        }
        // The captured document comes from the file the printer wrote, not
        // from whatever the capture file's name holds now.
        if (job->captureOutput) {
            const bool captured = takePrintedCapture(*job);
            if (job->outputName[0] && (!captured || writeCapturedDocument(*job, job->outputName) != 0))
                return ERR_FILE_WRITE;
        }
    }
    if (job->keepRecording) {
        result = packRecording(handle);
        freeGlyphRecords(handle);
    }
    job->documentAborted = 0;
    return result != 0 ? result : collection;
}

} // namespace

int32_t finishOpenPdfDocument(int32_t handle) {
    JobContext *job = liveJob(handle);
    if (!job) return ERR_BAD_HANDLE;
    if (!isPdf(*job) || !job->documentStarted || job->documentAborted) return 0;
    if (job->pageOpen)
        if (const int32_t rc = endPage(handle); rc != 0) return rc;
    return endDocument(handle);
}

extern "C" KB_API int32_t kbStartDoc(int32_t handle, const char *documentName, const char *outputName) {
    return guardExport(ERR_START_DOC, [&] { return startDocument(handle, documentName, outputName); });
}

extern "C" KB_API int32_t kbEndPage(int32_t handle) {
    return guardExport(ERR_END_PAGE, ERR_END_PAGE_MEMORY, [&] { return endPage(handle); });
}

extern "C" KB_API int32_t kbEndDoc(int32_t handle) {
    return guardExport(ERR_END_DOC, [&] { return endDocument(handle); });
}

extern "C" KB_API int32_t kbAbortDoc(int32_t handle) {
    return guardExport(ERR_ABORT_DOC, [&]() -> int32_t {
        JobContext *job = liveJob(handle);
        if (!job) return ERR_BAD_HANDLE;
        if (!job->documentStarted) return ERR_NO_DOCUMENT;
        return abandonDocument(handle, *job);
    });
}
