#include "core/page_start.h"

#include "core/device_kind.h"
#include "core/job_context.h"
#include "core/job_table.h"
#include "core/result_codes.h"

int32_t beginPageIfNeeded(int32_t handle) {
    JobContext *job = liveJob(handle);
    if (!job) return ERR_BAD_HANDLE;
    if (!job->documentStarted) return ERR_NO_DOCUMENT;
    if (job->pageOpen) return 0;
    if (!job->openNextPage) return ERR_BAD_HANDLE;
    return job->openNextPage(handle);
}

int32_t reapplyJobDrawingState(int32_t handle) {
    JobContext *job = liveJob(handle);
    if (!job) return ERR_BAD_HANDLE;
    if (!job->pageOpen || isRecording(*job) || !job->reapplyDrawingState) return 0;
    return job->reapplyDrawingState(handle);
}
