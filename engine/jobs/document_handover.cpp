#include "jobs/document_handover.h"

#include <cstring>

#include "core/command_recorder.h"
#include "core/export_guard.h"
#include "core/job_context.h"
#include "core/job_table.h"
#include "core/result_codes.h"
#include "jobs/capture_file.h"
#include "kbrapi101.h"
#include "pdf/pdf_facade.h"

static int32_t handOverDocument(int32_t handle, uint8_t *buffer) {
    JobContext *job = liveJob(handle);
    if (!job) return ERR_BAD_HANDLE;
    const bool pageImages = isPageImage(*job);
    // A PDF document is handed over once it is finished.
    const bool pdf = isPdf(*job) && pdfDocumentFinished(job->pdfDocument);
    const bool capture = isPrinter(*job) && job->captureOutput;
    const bool kept = isRecording(*job) && job->keepRecording;
    // Only page images, PDF documents, kept recordings and captured printer
    // output are handed over.
    if (!pageImages && !pdf && !capture && !kept) return ERR_BAD_ARGUMENT;
    // The caller sizes the buffer from kbGetLong key 22; without one there is
    // nowhere to copy to.
    if (!buffer) return ERR_BAD_BUFFER;

    if (pageImages) {
        if (!job->outputBytes.empty()) std::memcpy(buffer, job->outputBytes.data(), job->outputBytes.size());
        return 0;
    }
    if (kept) return copyKeptRecording(handle, buffer);
    if (pdf) {
        pdfWriteFile(job->pdfDocument, nullptr);
        pdfWriteFile(job->pdfDocument, buffer);
        job->documentFetched = 1;
        return 0;
    }
    return readCapturedDocument(*job, buffer);
}

extern "C" KB_API int32_t kbGetDocument(int32_t handle, uint8_t *buffer) {
    return guardExport(ERR_NO_CAPTURE_FILE, [&] { return handOverDocument(handle, buffer); });
}
