/*
 * Reads and steers the jobs in a Windows print queue, answering with integer codes or
 * comma-separated text. Each operation opens the printer by name through Printer and closes it
 * before returning, so no handle outlives a call. Lookups by job id go through findPrintJob, whose
 * record jobLine turns into text and handOver copies out; whole-queue reads step through
 * enumerateBatch until a short batch comes back. The extern "C" functions run the static ones
 * through guardExport, each passing it one of the error codes.
 */
#include "jobs/spooler_jobs.h"

#include <cstdio>
#include <cstring>

#include "core/export_guard.h"
#include "core/job_table.h"
#include "kbrapi101.h"
#include "platform/win.h"

namespace {

// Also the answer to a negative size, or to a positive size with a null buffer.
constexpr int32_t ERR_JOB_COMMAND = -2;
constexpr int32_t ERR_NO_PRINTER_NAME = -10;
constexpr int32_t ERR_PRINTER_NOT_OPENED = -91;
// Covers more than a missing job: findPrintJob returns 0 for a printer that cannot be opened too,
// and allJobInfo uses this code when reading the queue fails.
constexpr int32_t ERR_NO_SUCH_JOB = -92;
constexpr int32_t ERR_JOB_COMMAND_REFUSED = -93;

// Both the request size and the end test of each walk: a batch with fewer jobs is the last. A
// queue of 20 takes three reads, of 10, 10 and 0 jobs.
constexpr win::DWORD JOBS_PER_BATCH = 10;
constexpr win::DWORD BATCH_BUFFER_SIZE = 3840;

// strnlen stops one character past the limit, so an overlong name is rejected without being read
// to its end.
bool validPrinterName(const char *printer) {
    return printer && printer[0] && strnlen(printer, win::MAX_PRINTER_NAME + 1) <= win::MAX_PRINTER_NAME;
}

// An open printer handle, closed once on every path.
struct Printer {
    // Null means the printer did not open; callers must test this before using the handle.
    win::HANDLE handle = nullptr;
    Printer(const char *name, const win::PRINTER_DEFAULTSA *defaults) {
        if (!win::OpenPrinterA(name, &handle, defaults)) handle = nullptr;
    }
    ~Printer() {
        if (handle) win::ClosePrinter(handle);
    }
    // A copy would close the same handle a second time.
    Printer(const Printer &) = delete;
    Printer &operator=(const Printer &) = delete;
};

// One batch of level-1 job records, the buffer grown to what the spooler
// says it needs. False when the queue cannot be read.
bool enumerateBatch(win::HANDLE printer, win::DWORD first, std::vector<uint8_t> *buffer, win::DWORD *count) {
    buffer->assign(BATCH_BUFFER_SIZE, 0);
    for (int attempt = 0; attempt < 4; ++attempt) {
        win::DWORD needed = 0;
        *count = 0;
        if (win::EnumJobsA(printer, first, JOBS_PER_BATCH, 1, buffer->data(),
                           static_cast<win::DWORD>(buffer->size()), &needed, count))
            return true;
        // The queue may grow between the two calls: ask again.
        if (win::GetLastError() != win::ERROR_INSUFFICIENT_BUFFER || needed <= buffer->size()) return false;
        // The next attempt reads the whole batch again into the larger buffer. The check above
        // ensures that the size really grows.
        buffer->assign(needed, 0);
    }
    return false;
}

// The record's text pointers lead into the same buffer, so the reference and its texts last only
// while that buffer is alive and not reassigned.
const win::JOB_INFO_1A &jobAt(const std::vector<uint8_t> &buffer, size_t i) {
    return reinterpret_cast<const win::JOB_INFO_1A *>(buffer.data())[i];
}

void appendText(std::string &line, const char *text) {
    // A null text still gets its comma, which keeps the later fields in their places.
    if (text) line += text;
    line += ',';
}

void appendNumber(std::string &line, win::DWORD value) {
    char digits[16];
    // The value is printed as signed: 4294967295 comes out as -1.
    std::snprintf(digits, sizeof digits, "%ld,", static_cast<long>(static_cast<int32_t>(value)));
    line += digits;
}

// The job line without its id: six texts, five numbers, the time.
std::string jobLine(const win::JOB_INFO_1A &job) {
    std::string line;
    appendText(line, job.pPrinterName);
    appendText(line, job.pMachineName);
    appendText(line, job.pUserName);
    appendText(line, job.pDocument);
    appendText(line, job.pDatatype);
    appendText(line, job.pStatus);
    appendNumber(line, job.Status);
    appendNumber(line, job.Priority);
    appendNumber(line, job.Position);
    appendNumber(line, job.TotalPages);
    appendNumber(line, job.PagesPrinted);
    std::string time;
    // If the time cannot be converted, the line simply ends with the comma after PagesPrinted.
    if (formatJobTime(job.Submitted, &time) == 0) line += time;
    return line;
}

// Copies the text when it fits below `size`: 0, else the size it needs.
int32_t handOver(const std::string &text, int32_t size, char *buffer) {
    // The terminator must fit too: five characters with size 6 are copied and give 0, while size 5
    // leaves the buffer untouched and gives 6. Callers rule out a negative size, which the cast
    // would turn into a huge one.
    if (text.size() < static_cast<size_t>(size)) {
        std::memcpy(buffer, text.c_str(), text.size() + 1);
        return 0;
    }
    return static_cast<int32_t>(text.size() + 1);
}

int64_t fileTimeValue(const win::SYSTEMTIME &st) {
    win::FILETIME ft{};
    // A time that cannot be converted counts as 0, older than any real one.
    if (!win::SystemTimeToFileTime(&st, &ft)) return 0;
    return (static_cast<int64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

} // namespace

int32_t findPrintJob(const char *printer, int32_t jobId, std::vector<uint8_t> *record) {
    // Opening asks for administer rights as well as use rights, so an account without them gets 0
    // here, the same as for a missing job.
    win::PRINTER_DEFAULTSA defaults{nullptr, nullptr, win::PRINTER_ACCESS_ADMINISTER | win::PRINTER_ACCESS_USE};
    Printer p(printer, &defaults);
    if (!p.handle) return 0;
    // The record is as large as the spooler says its texts need.
    win::DWORD needed = 0;
    const win::DWORD id = static_cast<win::DWORD>(jobId);
    // The first call has no buffer and is expected to fail, reporting the size. If either call
    // goes wrong, the queue walk below looks for the job instead.
    if (!win::GetJobA(p.handle, id, 1, nullptr, 0, &needed) &&
        win::GetLastError() == win::ERROR_INSUFFICIENT_BUFFER && needed >= sizeof(win::JOB_INFO_1A)) {
        record->assign(needed, 0);
        if (win::GetJobA(p.handle, id, 1, record->data(), needed, &needed)) return 1;
    }
    for (win::DWORD first = 0;; first += JOBS_PER_BATCH) {
        std::vector<uint8_t> batch;
        win::DWORD count = 0;
        if (!enumerateBatch(p.handle, first, &batch, &count)) return 0;
        for (win::DWORD i = 0; i < count; ++i) {
            if (jobAt(batch, i).JobId != id) continue;
            // The texts stay where they are in the batch's block; only the
            // record moves to its front.
            const win::JOB_INFO_1A found = jobAt(batch, i);
            *record = std::move(batch);
            std::memcpy(record->data(), &found, sizeof found);
            return 1;
        }
        if (count < JOBS_PER_BATCH) return 0;
    }
}

int32_t findNewestJobByDocument(const char *printer, const char *documentName) {
    if (!printer || !printer[0]) return -1;
    Printer p(printer, nullptr);
    if (!p.handle) return -1;
    // A null name is treated as empty and matches only jobs whose document name is an empty
    // string; jobs with a null name are skipped.
    const char *wanted = documentName ? documentName : "";
    int32_t newest = -1;
    int64_t newestTime = 0;
    for (win::DWORD first = 0;; first += JOBS_PER_BATCH) {
        std::vector<uint8_t> batch;
        win::DWORD count = 0;
        if (!enumerateBatch(p.handle, first, &batch, &count)) {
            // Unlike allJobInfo, a failed read keeps the best match from earlier batches and still
            // returns it.
            setOpenError(static_cast<int32_t>(win::GetLastError()));
            break;
        }
        for (win::DWORD i = 0; i < count; ++i) {
            const win::JOB_INFO_1A &job = jobAt(batch, i);
            if (!job.pDocument || std::strcmp(job.pDocument, wanted) != 0) continue;
            const int64_t t = fileTimeValue(job.Submitted);
            // The first match is taken whatever its time; later ones must be strictly newer. Times
            // 50, 70, 70 give the second job.
            if (newest == -1 || t > newestTime) {
                newest = static_cast<int32_t>(job.JobId);
                newestTime = t;
            }
        }
        if (count < JOBS_PER_BATCH) break;
    }
    return newest;
}

int32_t formatJobTime(const win::SYSTEMTIME &time, std::string *text) {
    win::FILETIME utc{}, local{};
    win::SYSTEMTIME st{};
    if (!win::SystemTimeToFileTime(&time, &utc)) return -1;
    if (!win::FileTimeToLocalFileTime(&utc, &local)) return -2;
    if (!win::FileTimeToSystemTime(&local, &st)) return -3;
    char buf[64];
    // Numbers are not padded: five past nine and three seconds on 7 March 2024 reads "9:5:3
    // 2024/3/7".
    std::snprintf(buf, sizeof buf, "%hd:%hd:%hd %hd/%hd/%hd", static_cast<short>(st.wHour),
                  static_cast<short>(st.wMinute), static_cast<short>(st.wSecond), static_cast<short>(st.wYear),
                  static_cast<short>(st.wMonth), static_cast<short>(st.wDay));
    *text = buf;
    return 0;
}

static int32_t setJobStatus(const char *printer, int32_t jobId, int32_t command) {
    if (command < 1 || command > 4) return ERR_JOB_COMMAND;
    if (!validPrinterName(printer)) return ERR_NO_PRINTER_NAME;
    Printer p(printer, nullptr);
    if (!p.handle) return ERR_PRINTER_NOT_OPENED;
    // Level 0 with no job data applies the command alone and leaves the job's settings as they
    // are.
    if (!win::SetJobA(p.handle, static_cast<win::DWORD>(jobId), 0, nullptr, static_cast<win::DWORD>(command))) {
        // Saved before the printer handle closes on return, since that call could change the last
        // error.
        setOpenError(static_cast<int32_t>(win::GetLastError()));
        return ERR_JOB_COMMAND_REFUSED;
    }
    return 0;
}

static int32_t jobStatus(const char *printer, int32_t jobId) {
    if (!validPrinterName(printer)) return ERR_NO_PRINTER_NAME;
    std::vector<uint8_t> record;
    if (!findPrintJob(printer, jobId, &record)) return ERR_NO_SUCH_JOB;
    // Zero is a normal answer here: the job exists and has no status flags set.
    return static_cast<int32_t>(jobAt(record, 0).Status);
}

static int32_t jobInfo(const char *printer, int32_t jobId, int32_t size, char *buffer) {
    if (!validPrinterName(printer)) return ERR_NO_PRINTER_NAME;
    // Size 0 with a null buffer is allowed and asks only for the size needed.
    if (size < 0 || (size > 0 && !buffer)) return ERR_JOB_COMMAND;
    std::vector<uint8_t> record;
    if (!findPrintJob(printer, jobId, &record)) return ERR_NO_SUCH_JOB;
    return handOver(jobLine(jobAt(record, 0)), size, buffer);
}

static int32_t allJobInfo(const char *printer, int32_t size, char *buffer) {
    if (!validPrinterName(printer)) return ERR_NO_PRINTER_NAME;
    if (size < 0 || (size > 0 && !buffer)) return ERR_JOB_COMMAND;
    Printer p(printer, nullptr);
    if (!p.handle) return ERR_PRINTER_NOT_OPENED;
    // Emptied early, so a failed read or a buffer that is too small leaves an empty string rather
    // than old contents.
    if (buffer && size > 0) buffer[0] = '\0';
    std::string all;
    for (win::DWORD first = 0;; first += JOBS_PER_BATCH) {
        std::vector<uint8_t> batch;
        win::DWORD count = 0;
        // A queue that cannot be read to its end is reported, whichever
        // batch failed: a part of the list is not the list.
        if (!enumerateBatch(p.handle, first, &batch, &count)) {
            setOpenError(static_cast<int32_t>(win::GetLastError()));
            return ERR_NO_SUCH_JOB;
        }
        for (win::DWORD i = 0; i < count; ++i) {
            const win::JOB_INFO_1A &job = jobAt(batch, i);
            char id[16];
            // Each line starts with the job id and ends with a line break, neither of which
            // jobInfo writes.
            std::snprintf(id, sizeof id, "%ld,", static_cast<long>(static_cast<int32_t>(job.JobId)));
            all += id;
            all += jobLine(job);
            all += "\r\n";
        }
        if (count < JOBS_PER_BATCH) break;
    }
    // An empty queue gives an empty string and 0, or 1 for size 0, the room its terminator needs.
    return handOver(all, size, buffer);
}

extern "C" KB_API int32_t kbSetJobStatus(const char *printer, int32_t jobId, int32_t command) {
    return guardExport(ERR_JOB_COMMAND_REFUSED, [&] { return setJobStatus(printer, jobId, command); });
}

extern "C" KB_API int32_t kbGetJobStatus(const char *printer, int32_t jobId) {
    return guardExport(ERR_NO_SUCH_JOB, [&] { return jobStatus(printer, jobId); });
}

extern "C" KB_API int32_t kbGetJobInfo(const char *printer, int32_t jobId, int32_t size, char *buffer) {
    return guardExport(ERR_NO_SUCH_JOB, [&] { return jobInfo(printer, jobId, size, buffer); });
}

// The queue can grow between asking for the size and fetching the text, so a caller should repeat
// with the new size while the result is positive.
extern "C" KB_API int32_t kbGetAllJobInfo(const char *printer, int32_t size, char *buffer) {
    return guardExport(ERR_NO_SUCH_JOB, [&] { return allJobInfo(printer, size, buffer); });
}
