#include "core/job_table.h"

#include "core/result_codes.h"
#include "kbrapi101.h"

namespace {

struct JobSlot {
    int32_t handle;
    JobContext *record;
};

// Process-wide state; zero when the library is loaded. Not guarded: callers
// use the engine from one thread at a time.
JobSlot g_slots[MAX_JOB_HANDLES];
int32_t g_lastHandle;
int32_t g_openError;

// Handles start well above small integers so that a kind, a count or another
// job's result passed by mistake is not taken for a job.
constexpr int32_t FIRST_HANDLE = 0x00010000;
constexpr int32_t LAST_HANDLE = 0x7FFFFFFF;

bool handleInUse(int32_t handle) {
    for (const JobSlot &s : g_slots)
        if (s.record && s.handle == handle) return true;
    return false;
}

int32_t nextHandle() {
    int32_t h = g_lastHandle;
    do {
        h = (h < FIRST_HANDLE || h == LAST_HANDLE) ? FIRST_HANDLE : h + 1;
    } while (handleInUse(h));
    g_lastHandle = h;
    return h;
}

} // namespace

int32_t registerJobContext(JobContext *record) {
    if (!record) return 0;
    for (JobSlot &s : g_slots) {
        if (!s.record) {
            s.handle = nextHandle();
            s.record = record;
            return s.handle;
        }
    }
    return 0;
}

JobContext *lookupJobContext(int32_t handle) {
    if (handle <= 0) return nullptr;
    for (const JobSlot &s : g_slots)
        if (s.record && s.handle == handle) return s.record;
    return nullptr;
}

void unregisterJobContext(int32_t handle) {
    if (handle <= 0) return;
    for (JobSlot &s : g_slots) {
        if (s.record && s.handle == handle) {
            s = JobSlot{};
            return;
        }
    }
}

int32_t checkJobContext(const JobContext *record) {
    if (!record) return ERR_BAD_HANDLE;
    for (const JobSlot &s : g_slots)
        if (s.record == record) return 0;
    return ERR_BAD_HANDLE;
}

JobContext *liveJob(int32_t handle) {
    JobContext *job = lookupJobContext(handle);
    return checkJobContext(job) == 0 ? job : nullptr;
}

int32_t openJobCount() {
    int32_t n = 0;
    for (const JobSlot &s : g_slots)
        if (s.record) ++n;
    return n;
}

void setOpenError(int32_t code) { g_openError = code; }
int32_t openError() { return g_openError; }

extern "C" KB_API int32_t kbGetOpenError(void) { return g_openError; }
