/*
 * Runs steps that the job record holds as callbacks, so this code needs no knowledge of what opens
 * a page or selects drawing settings.
 */
#include "core/page_start.h"

#include <cstring>

#include "core/device_kind.h"
#include "core/job_context.h"
#include "core/job_table.h"
#include "core/result_codes.h"

int32_t beginPageIfNeeded(int32_t handle) {
    JobContext *job = liveJob(handle);
    if (!job) return ERR_BAD_HANDLE;
    if (!job->documentStarted) return ERR_NO_DOCUMENT;
    if (job->pageOpen) return 0;
    // A document without the callback cannot open a page and gives the same code as a dead handle.
    if (!job->openNextPage) return ERR_BAD_HANDLE;
    return job->openNextPage(handle);
}

int32_t reapplyJobDrawingState(int32_t handle) {
    JobContext *job = liveJob(handle);
    if (!job) return ERR_BAD_HANDLE;
    if (!job->pageOpen || isRecording(*job) || !job->reapplyDrawingState) return 0;
    // The PDF font warning of the drawing before stays for the caller.
    char warningFace[sizeof job->pdfFontWarningFace];
    std::memcpy(warningFace, job->pdfFontWarningFace, sizeof warningFace);
    const int32_t result = job->reapplyDrawingState(handle);
    // The callback may have ended the job, so the handle is looked up again before the saved face
    // is written back.
    if ((job = liveJob(handle))) std::memcpy(job->pdfFontWarningFace, warningFace, sizeof warningFace);
    return result;
}
