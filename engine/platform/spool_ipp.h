// The print server behind the spooler calls: CUPS queues and their jobs over
// IPP. Every exchange has a short time limit, so a machine with no scheduler,
// or one that does not answer, fails at once instead of hanging the caller.
// Only engine/platform includes this.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/win_types.h"

namespace win::spool {

// Seconds any one connection or answer may take.
constexpr double SERVER_TIMEOUT_SECONDS = 3.0;

using Options = std::vector<std::pair<std::string, std::string>>;

// A queue and the defaults it prints with.
struct Queue {
    std::string name;
    std::string info; // printer-info
    std::string location;
    std::string makeAndModel;
    std::string deviceUri;
    std::string media; // PWG media name, may be empty
    // media-supported: the named sizes the queue offers, and custom_min_ and
    // custom_max_ when it takes custom sizes; empty when it does not say.
    std::vector<std::string> mediaSupported;
    int xdpi = 0; // printer-resolution-default, 0 when not said
    int ydpi = 0;
    int orientation = 0; // IPP orientation-requested, 0 when not said
    int copies = 1;
    std::string colorMode;   // print-color-mode-default
    std::string sides;       // sides-default
    std::string mediaSource; // media-source-default, else that of media-col-default
    bool mediaSourceSet = false;
    int state = 3; // printer-state: 3 idle, 4 processing, 5 stopped
    bool accepting = true;
    int queuedJobs = 0;
    bool shared = false;          // printer-is-shared
    bool collates = false;        // multiple-document-handling-supported has collated copies
    std::string documentHandling; // multiple-document-handling-default
    // The queue's own spooler settings (spool_internal.h), stored among its
    // defaults: name without "-default", value.
    std::vector<std::pair<std::string, std::string>> spoolerDefaults;
};

struct Job {
    int id = 0;
    std::string printer;
    std::string machine;
    std::string user;
    std::string name;
    std::string format;    // document-format of the first document
    std::string stateText; // job-printer-state-message
    int state = 0;         // IPP job-state (3 pending ... 9 completed)
    std::vector<std::string> reasons;
    int priority = 50;
    int pages = 0;
    int pagesDone = 0;
    std::time_t created = 0;
};

// Every queue and the scheduler's default (empty when none). False and the
// error in `error` when the server cannot be reached.
bool listQueues(std::vector<Queue> *queues, std::string *defaultName, DWORD *error);
// One queue by name (case-insensitive). False: not a queue (ERROR_INVALID_PRINTER_NAME)
// or no server.
bool findQueue(std::string_view name, Queue *queue, DWORD *error);

// Jobs of a queue that are not finished yet, oldest first.
bool listJobs(std::string_view printer, std::vector<Job> *jobs, DWORD *error);
// One job of a queue, also one that has finished and is still remembered.
bool getJob(std::string_view printer, int jobId, Job *job, DWORD *error);
// Pause (1), resume (2), cancel (3) or restart (4) a job.
bool controlJob(std::string_view printer, int jobId, DWORD command, DWORD *error);

// Creates a job that waits for its one document; its id, or 0.
int createJob(std::string_view printer, const std::string &title, const Options &options, DWORD *error);
// Sends the whole file behind `fd` as the job's last document.
bool sendDocument(std::string_view printer, int jobId, int fd, const char *format, DWORD *error);

// Changes a queue (CUPS-Add-Modify-Printer): each "name=value" is encoded
// as CUPS encodes printer options. The scheduler decides who may do this; a
// refusal is ERROR_ACCESS_DENIED.
bool modifyQueue(std::string_view printer, const Options &attributes, DWORD *error);

// IPP options of a DEVMODE: the public members over the options its private
// tail holds ("name=value" words, as CUPS writes options). A paper whose
// named size is not among `offered` (a queue's media-supported, when not
// empty) is asked for as a custom size.
Options optionsFromDevMode(const void *devMode, const std::vector<std::string> &offered = {});
// Bytes of the private tail of every DEVMODE this platform makes: the
// options text, NUL-terminated and zero-padded, so the size stays the same.
constexpr size_t DEVMODE_OPTIONS_SIZE = 1024;
// The queue's defaults as a DEVMODE: the public part, then its options.
std::string devModeForQueue(const Queue &queue);
// Size of a PWG media name in 0.1 mm (portrait); false for unknown names.
bool mediaSizeTenthsMm(const std::string &media, int *width, int *length);

} // namespace win::spool
