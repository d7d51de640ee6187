#include "jobs/recording_handover.h"

#include <new>
#include <vector>

#include "core/command_recorder.h"
#include "core/job_context.h"
#include "core/job_table.h"
#include "core/output_file.h"
#include "core/result_codes.h"
#include "jobs/job_store.h"

namespace {

// A recording that is not kept goes to the print service; the job id.
int32_t packAndHandOver(JobContext &job) {
    std::vector<uint8_t> packed;
    const int32_t r = packFinishedRecording(job, packed);
    if (r != RECORDING_FOR_PRINT_SERVICE) return r;
    const int32_t id = sendJobToPrintService(static_cast<int32_t>(packed.size()), packed.data());
    if (id <= 0) return ERR_NO_PACKED_RECORDING;
    job.spoolJobId = id;
    return id;
}

} // namespace

int32_t packRecording(int32_t handle) {
    JobContext *job = liveJob(handle);
    if (!job) return ERR_NO_PACKED_RECORDING;
    int32_t r = ERR_NO_PACKED_RECORDING;
    try {
        r = packAndHandOver(*job);
    } catch (const std::bad_alloc &) {
        r = ERR_NO_PACKED_RECORDING;
    }
    // Whatever became of it, the next document of the job starts afresh.
    freeRecording(handle);
    return r;
}

int32_t closeRecording(int32_t handle, bool aborted) {
    JobContext *job = liveJob(handle);
    if (!job) return ERR_BAD_HANDLE;
    if (!job->keepRecording) {
        // An aborted last document still leaves the finished ones before it.
        const bool finished = job->recordedDocumentsEnded > 0;
        if (aborted && !finished) return freeRecording(handle);
        return packRecording(handle);
    }
    int32_t r = 0;
    if (job->writeKeptRecording && !aborted) {
        if (job->packedRecording.empty()) r = ERR_NO_PACKED_RECORDING;
        else if (writeWholeFile(job->outputName, job->packedRecording.data(), job->packedRecording.size()) != 0)
            r = ERR_FILE_WRITE;
    }
    std::vector<uint8_t>().swap(job->packedRecording);
    return r;
}
