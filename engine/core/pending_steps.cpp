/*
 * Each step answers at once without reading its arguments or touching the job, so the calls depend
 * on no order and accept a dead handle.
 */
#include "core/pending_steps.h"

#include "core/job_table.h"
#include "platform/win.h"


int32_t startCollection(int32_t, int32_t, int32_t, const char *) { return 0; }
// Null leaves the caller no DC to draw on, unlike the 0 of the other steps, which reads as
// success.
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
// Success here does not mean that packed bytes exist.
int32_t packRecording(int32_t) { return 0; }
int32_t freeRecording(int32_t) { return 0; }
void freeGlyphRecords(int32_t) {}

int32_t recordDrawGraph(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, const char *, const char *,
                        const char *, const char *, const char *) {
    return 0;
}
