#include "core/pending_steps.h"

#include "core/job_table.h"
#include "platform/win.h"

int32_t beginPageBitmap(int32_t handle) {
    JobContext *job = liveJob(handle);
    if (job && job->deviceKind == DEVICE_PRINTER) {
        const int rc = win::StartPage(job->outputDc);
        return rc > 0 ? rc : -1;
    }
    return 1;
}

int32_t endPageBitmap(int32_t handle, int32_t) {
    JobContext *job = liveJob(handle);
    if (job && job->deviceKind == DEVICE_PRINTER) return win::EndPage(job->outputDc);
    return 1;
}

int32_t discardPageBitmap(int32_t) { return 1; }

int32_t effectDpi(int32_t handle) {
    JobContext *job = liveJob(handle);
    return job ? job->outputDpi : 0;
}

int32_t effectZoom(int32_t handle) {
    JobContext *job = liveJob(handle);
    return job ? job->zoom : 0;
}

int32_t saveDcAttributes(int32_t) { return 0; }
int32_t restoreDcAttributes(int32_t) { return 0; }
int32_t createPatternBitmaps(int32_t) { return 0; }
int32_t deletePatternBitmaps(int32_t) { return 0; }

int32_t writePageImage(int32_t) { return 0; }

int32_t startCollection(int32_t, int32_t, int32_t, const char *) { return 0; }
win::HDC beginCollectionPage(int32_t) { return nullptr; }
int32_t endCollectionPage(int32_t) { return 0; }
int32_t writeCollectionFile(int32_t) { return 0; }
void freeCollectionPages(int32_t) {}

int32_t startRecording(int32_t, int32_t, int32_t, const char *) { return 0; }
int32_t recordStartDoc(int32_t, const char *) { return 0; }
int32_t recordSetFieldText(int32_t, const char *, const char *) { return 0; }
int32_t recordSetFieldTextW(int32_t, const char16_t *, const char16_t *) { return 0; }
int32_t recordEndPage(int32_t) { return 0; }
int32_t recordEndDoc(int32_t) { return 0; }
int32_t recordAbortDoc(int32_t) { return 0; }
int32_t packRecording(int32_t) { return 0; }
int32_t freeRecording(int32_t) { return 0; }
void freeGlyphRecords(int32_t) {}
