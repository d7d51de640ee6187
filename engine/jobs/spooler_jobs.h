// Spooler jobs of a printer's queue, watched and steered without a job
// handle, and the small text routines the printer-settings code shares.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/win_kernel.h"

// The job's level-1 record with its texts in `record`, sized as the spooler
// says it needs: 1, or 0 when the printer cannot be opened or the job is
// not in its queue.
int32_t findPrintJob(const char *printer, int32_t jobId, std::vector<uint8_t> *record);
// Id of the newest job whose document name equals `documentName`, -1 when none.
int32_t findNewestJobByDocument(const char *printer, const char *documentName);
// "%hd:%hd:%hd %hd/%hd/%hd" of a UTC time in local time: 0, or -1, -2, -3
// when the conversion to a file time, to local time or back fails.
int32_t formatJobTime(const win::SYSTEMTIME &time, std::string *text);
