// The table of open jobs: job handles to their records, and the process-wide
// open error.
#pragma once

#include <cstdint>

#include "core/job_context.h"

constexpr int32_t MAX_JOB_HANDLES = 100;

// A fresh handle for the record, or 0 when all slots are in use. Handles are
// positive 31-bit numbers that are not reused while the table can tell them
// apart, so a stale handle finds nothing instead of a newer job.
int32_t registerJobContext(JobContext *record);
JobContext *lookupJobContext(int32_t handle);
void unregisterJobContext(int32_t handle);
// 0 for a record registered in the table, -3 for null or any other pointer.
int32_t checkJobContext(const JobContext *record);
// lookupJobContext + checkJobContext in one step: the live record or null.
JobContext *liveJob(int32_t handle);
int32_t openJobCount();

void setOpenError(int32_t code);
int32_t openError();
