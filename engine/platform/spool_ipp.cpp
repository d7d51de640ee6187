// IPP exchanges with the CUPS scheduler. The server is CUPS_SERVER when set
// (read on every call, so a process can be pointed elsewhere), else the
// library's own default. Nothing here ever waits longer than the time limit.
#include "platform/spool_ipp.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cups/cups.h>
#include <cups/ipp.h>

#include "platform/codepage_text.h"
#include "platform/win_kernel.h"
#include "platform/win_spool.h"

namespace win::spool {

namespace {

// What listJobs and getJob ask for. A new job field needs its name here and a branch in
// applyJobAttribute. getJob cannot do without "job-id" and "job-printer-uri", which it checks
// against its arguments.
constexpr const char *JOB_ATTRIBUTES[] = {
    "job-id",
    "job-name",
    "job-originating-user-name",
    "job-originating-host-name",
    "job-state",
    "job-state-reasons",
    "job-printer-state-message",
    "job-priority",
    "job-impressions",
    "job-impressions-completed",
    "time-at-creation",
    "document-format-supplied",
    "job-printer-uri",
};

// What listQueues and findQueue ask for. A new field needs its name here and a branch in
// applyQueueAttribute, except for "spooler-...-default" names, which are collected generically.
constexpr const char *QUEUE_ATTRIBUTES[] = {
    "printer-name",
    "printer-info",
    "printer-location",
    "printer-make-and-model",
    "device-uri",
    "media-default",
    "printer-resolution-default",
    "orientation-requested-default",
    "copies-default",
    "print-color-mode-default",
    "sides-default",
    "media-col-default",
    "printer-state",
    "printer-is-accepting-jobs",
    "queued-job-count",
    "printer-is-shared",
    "multiple-document-handling-default",
    "multiple-document-handling-supported",
    "media-supported",
    "media-source-default",
    "spooler-mode-default",
    "spooler-hold-mismatched-default",
    "spooler-complete-first-default",
    "spooler-keep-printed-default",
    "spooler-raw-only-default",
    "spooler-datatype-default",
};

// Never ask anybody for a password: the caller has no one to ask.
const char *noPassword(const char *, http_t *, const char *, const char *, void *) { return nullptr; }

// Called when an answer is late: give up.
int giveUp(http_t *, void *) { return 0; }

// Returns the host to connect to and sets the port. An empty CUPS_SERVER counts as unset.
// "printhost:8631" gives "printhost" and 8631; without a port the library's default port stays.
std::string serverHost(int *port) {
    const char *env = std::getenv("CUPS_SERVER");
    std::string host = env && env[0] ? env : cupsServer();
    *port = ippPort();
    // A name starting with a slash is the path of a local socket and must stay whole.
    if (!host.empty() && host[0] != '/') {
        // "host:port" or "[address]:port", as libcups itself reads the name;
        // the colons of a bare IPv6 address are not a port.
        const size_t colon = host.rfind(':');
        // Several colons without an opening bracket mean a bare IPv6 address. In the bracketed
        // form a colon with the closing bracket still behind it is part of the address, so only
        // one after the bracket starts a port.
        const bool bare6 = host[0] != '[' && host.find(':') != colon;
        if (colon != std::string::npos && !bare6 && host.find(']', colon) == std::string::npos &&
            colon + 1 < host.size() && std::isdigit(static_cast<unsigned char>(host[colon + 1]))) {
            *port = std::atoi(host.c_str() + colon + 1);
            host.resize(colon);
        }
    }
    return host;
}

// Owns one scheduler connection and closes it on every way out of a function. It cannot be copied,
// because two owners would close the same connection twice.
struct Connection {
    http_t *http = nullptr;
    Connection() = default;
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;
    ~Connection() {
        if (http) httpClose(http);
    }
};

// Opens the connection a single operation uses. On failure the error is set and the Connection
// stays empty, so its destructor has nothing to close.
bool connectServer(Connection &c, DWORD *error) {
    cupsSetPasswordCB2(noPassword, nullptr);
    int port = 0;
    const std::string host = serverHost(&port);
    // This limit is in milliseconds and covers connecting only; waits for answers get their own
    // limit below.
    c.http = httpConnect2(host.c_str(), port, nullptr, AF_UNSPEC, HTTP_ENCRYPTION_IF_REQUESTED, 1,
                          static_cast<int>(SERVER_TIMEOUT_SECONDS * 1000), nullptr);
    if (!c.http) {
        *error = RPC_S_SERVER_UNAVAILABLE;
        return false;
    }
    // Without the callback's 0 a late answer would be waited for again; with it the request fails
    // and the caller gets an error.
    httpSetTimeout(c.http, SERVER_TIMEOUT_SECONDS, giveUp, nullptr);
    return true;
}

// Queue names go into request paths: only what CUPS itself allows.
bool plausibleQueueName(std::string_view name) {
    // The limit counts bytes as passed in, before any conversion to UTF-8.
    if (name.empty() || name.size() > 127) return false;
    // The bytes are taken as unsigned so that those of 0x80 and above, as in Japanese names, do
    // not turn negative and fail the test for control characters.
    for (unsigned char ch : name)
        if (ch <= ' ' || ch == 0x7F || ch == '/' || ch == '#' || ch == '\\' || ch == '?' || ch == '%' ||
            ch == '\'' || ch == '"')
            return false;
    return true;
}

// Texts go to the scheduler in UTF-8 and come back in code page 932.
std::string printerUri(std::string_view name) {
    // The host part is "localhost" whichever server the connection goes to; the queue is picked by
    // the path. The name is percent-encoded while the URI is put together.
    char uri[1024];
    const std::string n = utf8OrBytes(name);
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(),
                     "/printers/%s", n.c_str());
    return uri;
}

std::string printerResource(std::string_view name) { return "/printers/" + utf8OrBytes(name); }

// Starts a request with the attributes the operations share. IPP wants the target URI near the
// front of the operation group, so callers add theirs afterwards. An empty printer leaves the URI
// out, as for listing all queues.
ipp_t *newRequest(ipp_op_t op, std::string_view printer) {
    ipp_t *req = ippNewRequest(op);
    if (!printer.empty())
        ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, printerUri(printer).c_str());
    ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    return req;
}

// The count comes from the array's type, so a table can grow without a number to keep in step.
template <size_t N> void requestAttributes(ipp_t *req, const char *const (&names)[N]) {
    ippAddStrings(req, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", static_cast<int>(N), nullptr,
                  names);
}

// "Not found" has no single meaning here, so the caller supplies its code: an empty list for
// listQueues, a bad printer name for findQueue, a bad parameter for getJob. Statuses not named
// count as an unreachable server.
DWORD errorOf(ipp_status_t status, DWORD notFound) {
    switch (status) {
    case IPP_STATUS_ERROR_NOT_FOUND:
    case IPP_STATUS_ERROR_GONE: return notFound;
    case IPP_STATUS_ERROR_FORBIDDEN:
    case IPP_STATUS_ERROR_NOT_AUTHENTICATED:
    case IPP_STATUS_ERROR_NOT_AUTHORIZED: return ERROR_ACCESS_DENIED;
    case IPP_STATUS_ERROR_NOT_POSSIBLE:
    case IPP_STATUS_ERROR_BAD_REQUEST:
    case IPP_STATUS_ERROR_ATTRIBUTES_OR_VALUES: return ERROR_INVALID_PARAMETER;
    case IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS:
    case IPP_STATUS_ERROR_BUSY: return ERROR_PRINTER_NOT_FOUND;
    default: return RPC_S_SERVER_UNAVAILABLE;
    }
}

// The answer of a request, or null with the error set. The request is used up.
ipp_t *exchange(http_t *http, ipp_t *req, const std::string &resource, DWORD notFound, DWORD *error,
                int infile = -1) {
    // A descriptor of 0 or more is sent as the document behind the request. Either call frees the
    // request, even when it fails, so callers must not touch it again.
    ipp_t *resp = infile >= 0 ? cupsDoIORequest(http, req, resource.c_str(), infile, -1)
                              : cupsDoRequest(http, req, resource.c_str());
    // With no answer at all the reason is in the library's last error; otherwise it is the
    // answer's own status. Every status up to this one is a form of success. A returned answer
    // belongs to the caller, who must delete it.
    if (!resp || ippGetStatusCode(resp) > IPP_STATUS_OK_EVENTS_COMPLETE) {
        const ipp_status_t status = resp ? ippGetStatusCode(resp) : cupsLastError();
        *error = errorOf(status, notFound);
        ippDelete(resp);
        return nullptr;
    }
    return resp;
}

// Takes the first value only; a missing attribute or one that is not a string gives an empty text.
std::string text(ipp_attribute_t *a) {
    const char *s = a ? ippGetString(a, 0, nullptr) : nullptr;
    return s ? ansiOrBytes(s) : "";
}

// A text, keyword, boolean or number as text ("true", "false", "12").
std::string valueText(ipp_attribute_t *a) {
    switch (ippGetValueTag(a)) {
    case IPP_TAG_BOOLEAN: return ippGetBoolean(a, 0) ? "true" : "false";
    case IPP_TAG_INTEGER:
    case IPP_TAG_ENUM: return std::to_string(ippGetInteger(a, 0));
    default: return text(a);
    }
}

// An attribute can be present without a number, for instance tagged as unknown, so the tag is
// checked before the value is read.
int integer(ipp_attribute_t *a, int fallback) {
    if (!a) return fallback;
    const ipp_tag_t tag = ippGetValueTag(a);
    if (tag != IPP_TAG_INTEGER && tag != IPP_TAG_ENUM) return fallback;
    return ippGetInteger(a, 0);
}

// Stores one attribute in the queue record and ignores names it does not know. readGroups
// guarantees that the name is not null. The attributes may come in any order: the flag set with
// "media-source-default" keeps the collection's source from replacing it, and a later default
// simply overwrites.
void applyQueueAttribute(ipp_attribute_t *a, Queue *q) {
    const char *name = ippGetName(a);
    if (!std::strcmp(name, "printer-name")) q->name = text(a);
    else if (!std::strcmp(name, "printer-info")) q->info = text(a);
    else if (!std::strcmp(name, "printer-location")) q->location = text(a);
    else if (!std::strcmp(name, "printer-make-and-model")) q->makeAndModel = text(a);
    else if (!std::strcmp(name, "device-uri")) q->deviceUri = text(a);
    else if (!std::strcmp(name, "media-default")) q->media = text(a);
    else if (!std::strcmp(name, "print-color-mode-default")) q->colorMode = text(a);
    else if (!std::strcmp(name, "sides-default")) q->sides = text(a);
    else if (!std::strcmp(name, "orientation-requested-default")) q->orientation = integer(a, 0);
    else if (!std::strcmp(name, "copies-default")) q->copies = integer(a, 1);
    else if (!std::strcmp(name, "printer-state")) q->state = integer(a, 3);
    else if (!std::strcmp(name, "queued-job-count")) q->queuedJobs = integer(a, 0);
    else if (!std::strcmp(name, "printer-is-accepting-jobs")) q->accepting = ippGetBoolean(a, 0) != 0;
    else if (!std::strcmp(name, "printer-is-shared")) q->shared = ippGetBoolean(a, 0) != 0;
    else if (!std::strcmp(name, "multiple-document-handling-default")) q->documentHandling = text(a);
    else if (!std::strcmp(name, "media-source-default")) q->mediaSource = text(a), q->mediaSourceSet = true;
    else if (!std::strcmp(name, "media-supported")) {
        // These keywords are kept byte for byte, as pwgName compares them with the library's own
        // names.
        for (int i = 0; i < ippGetCount(a); ++i)
            if (const char *v = ippGetString(a, i, nullptr)) q->mediaSupported.emplace_back(v);
    } else if (!std::strcmp(name, "multiple-document-handling-supported")) {
        for (int i = 0; i < ippGetCount(a); ++i)
            if (const char *v = ippGetString(a, i, nullptr))
                if (!std::strcmp(v, "separate-documents-collated-copies")) q->collates = true;
    } else if (!std::strncmp(name, "spooler-", 8)) {
        const size_t n = std::strlen(name);
        // Cuts the 8 characters of "-default": "spooler-mode-default" is stored as "spooler-mode".
        if (n > 8 && !std::strcmp(name + n - 8, "-default"))
            q->spoolerDefaults.emplace_back(std::string(name, n - 8), valueText(a));
    } else if (!std::strcmp(name, "printer-resolution-default") && ippGetValueTag(a) == IPP_TAG_RESOLUTION) {
        // Dots per centimetre become dots per inch in whole numbers, rounded down: 118 gives 29972
        // / 100 = 299.
        int y = 0;
        ipp_res_t units = IPP_RES_PER_INCH;
        const int x = ippGetResolution(a, 0, &y, &units);
        q->xdpi = units == IPP_RES_PER_CM ? x * 254 / 100 : x;
        q->ydpi = units == IPP_RES_PER_CM ? y * 254 / 100 : y;
    } else if (!std::strcmp(name, "media-col-default") && ippGetValueTag(a) == IPP_TAG_BEGIN_COLLECTION) {
        // A source set as the queue's own default outranks the collection's.
        if (ipp_t *col = ippGetCollection(a, 0); col && !q->mediaSourceSet)
            q->mediaSource = text(ippFindAttribute(col, "media-source", IPP_TAG_ZERO));
    }
}

// The counterpart of applyQueueAttribute for one job. Numbers that are missing or unknown take the
// fallback given here, such as priority 50.
void applyJobAttribute(ipp_attribute_t *a, Job *j) {
    const char *name = ippGetName(a);
    if (!std::strcmp(name, "job-id")) j->id = integer(a, 0);
    else if (!std::strcmp(name, "job-name")) j->name = text(a);
    else if (!std::strcmp(name, "job-originating-user-name")) j->user = text(a);
    else if (!std::strcmp(name, "job-originating-host-name")) j->machine = text(a);
    else if (!std::strcmp(name, "job-state")) j->state = integer(a, 0);
    else if (!std::strcmp(name, "job-printer-state-message")) j->stateText = text(a);
    else if (!std::strcmp(name, "job-priority")) j->priority = integer(a, 50);
    else if (!std::strcmp(name, "job-impressions")) j->pages = integer(a, 0);
    else if (!std::strcmp(name, "job-impressions-completed")) j->pagesDone = integer(a, 0);
    else if (!std::strcmp(name, "time-at-creation")) j->created = integer(a, 0);
    else if (!std::strcmp(name, "document-format-supplied")) j->format = text(a);
    else if (!std::strcmp(name, "job-printer-uri")) {
        // Only the last path segment is kept: a URI ending in "/printers/office" gives "office",
        // which getJob compares with the queue asked for.
        const std::string uri = text(a);
        const size_t slash = uri.rfind('/');
        j->printer = slash == std::string::npos ? uri : uri.substr(slash + 1);
    } else if (!std::strcmp(name, "job-state-reasons")) {
        for (int i = 0; i < ippGetCount(a); ++i)
            if (const char *r = ippGetString(a, i, nullptr)) j->reasons.emplace_back(r);
    }
}

// The records of one group kind in an answer, one per attribute group.
template <class T, class F> std::vector<T> readGroups(ipp_t *resp, ipp_tag_t group, F apply) {
    // Walks the flat attribute list and cuts it into records. Two printers in a row arrive as
    // named attributes, a nameless separator, then more named attributes, and give two records.
    std::vector<T> out;
    T current;
    bool any = false;
    for (ipp_attribute_t *a = ippFirstAttribute(resp); a; a = ippNextAttribute(resp)) {
        if (!ippGetName(a) || ippGetGroupTag(a) != group) {
            if (any) out.push_back(std::move(current));
            // The record was moved from, so a fresh one is needed; otherwise values of one group
            // could show up in the next.
            current = T();
            any = false;
            continue;
        }
        apply(a, &current);
        any = true;
    }
    // No separator need follow the last group, so its record is added here.
    if (any) out.push_back(std::move(current));
    return out;
}

} // namespace

// Both outputs are cleared once an answer was asked for, but stay as they were when the connection
// fails. A true result with no queues is possible, so callers go by the result and not by the
// error value.
bool listQueues(std::vector<Queue> *queues, std::string *defaultName, DWORD *error) {
    Connection c;
    if (!connectServer(c, error)) return false;
    ipp_t *req = newRequest(IPP_OP_CUPS_GET_PRINTERS, {});
    requestAttributes(req, QUEUE_ATTRIBUTES);
    ipp_t *resp = exchange(c.http, req, "/", ERROR_NO_MORE_ITEMS, error);
    queues->clear();
    defaultName->clear();
    if (!resp) return *error == ERROR_NO_MORE_ITEMS; // a scheduler without queues
    // The records hold copies of the texts, so the answer can be deleted after the loop.
    for (Queue &q : readGroups<Queue>(resp, IPP_TAG_PRINTER, applyQueueAttribute))
        if (!q.name.empty()) queues->push_back(std::move(q));
    ippDelete(resp);

    // The user's default as lpstat -d shows it: LPDEST, PRINTER, the
    // lpoptions default, else the scheduler's; one that names no queue
    // leaves none.
    if (cups_dest_t *dest = cupsGetNamedDest(c.http, nullptr, nullptr)) {
        // Converted the same way as the queue names, so that the two can be compared.
        if (dest->name) *defaultName = ansiOrBytes(dest->name);
        cupsFreeDests(1, dest);
    }
    return true;
}

// Asks for one queue by name and fills in the output only on success. The name comes back as the
// scheduler spells it, which may differ from the one given.
bool findQueue(std::string_view name, Queue *queue, DWORD *error) {
    if (!plausibleQueueName(name)) {
        *error = ERROR_INVALID_PRINTER_NAME;
        return false;
    }
    Connection c;
    if (!connectServer(c, error)) return false;
    ipp_t *req = newRequest(IPP_OP_GET_PRINTER_ATTRIBUTES, name);
    requestAttributes(req, QUEUE_ATTRIBUTES);
    ipp_t *resp = exchange(c.http, req, "/", ERROR_INVALID_PRINTER_NAME, error);
    if (!resp) return false;
    std::vector<Queue> found = readGroups<Queue>(resp, IPP_TAG_PRINTER, applyQueueAttribute);
    ippDelete(resp);
    // An answer can succeed and still carry no usable printer record; that counts as an unknown
    // name.
    if (found.empty() || found[0].name.empty()) {
        *error = ERROR_INVALID_PRINTER_NAME;
        return false;
    }
    *queue = std::move(found[0]);
    return true;
}

// Lists the jobs still waiting or printing on one queue; finished ones are not asked for. The list
// is emptied if the request fails, but left alone when the name is refused or the connection
// fails.
bool listJobs(std::string_view printer, std::vector<Job> *jobs, DWORD *error) {
    if (!plausibleQueueName(printer)) {
        *error = ERROR_INVALID_PRINTER_NAME;
        return false;
    }
    Connection c;
    if (!connectServer(c, error)) return false;
    ipp_t *req = newRequest(IPP_OP_GET_JOBS, printer);
    ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr, "not-completed");
    requestAttributes(req, JOB_ATTRIBUTES);
    ipp_t *resp = exchange(c.http, req, "/", ERROR_INVALID_PRINTER_NAME, error);
    jobs->clear();
    if (!resp) return false;
    for (Job &j : readGroups<Job>(resp, IPP_TAG_JOB, applyJobAttribute))
        if (j.id > 0) jobs->push_back(std::move(j));
    ippDelete(resp);
    return true;
}

bool getJob(std::string_view printer, int jobId, Job *job, DWORD *error) {
    if (!plausibleQueueName(printer)) {
        *error = ERROR_INVALID_PRINTER_NAME;
        return false;
    }
    // Job ids start at 1, and 0 stands for "no job" elsewhere, so such ids are refused without
    // asking the scheduler.
    if (jobId <= 0) {
        *error = ERROR_INVALID_PARAMETER;
        return false;
    }
    Connection c;
    if (!connectServer(c, error)) return false;
    ipp_t *req = newRequest(IPP_OP_GET_JOB_ATTRIBUTES, printer);
    ippAddInteger(req, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", jobId);
    requestAttributes(req, JOB_ATTRIBUTES);
    ipp_t *resp = exchange(c.http, req, "/", ERROR_INVALID_PARAMETER, error);
    if (!resp) return false;
    std::vector<Job> found = readGroups<Job>(resp, IPP_TAG_JOB, applyJobAttribute);
    ippDelete(resp);
    // The scheduler finds a job by its id alone; it must be this queue's.
    if (found.empty() || found[0].id != jobId ||
        strcasecmp(found[0].printer.c_str(), std::string(printer).c_str()) != 0) {
        *error = ERROR_INVALID_PARAMETER;
        return false;
    }
    *job = std::move(found[0]);
    return true;
}

bool controlJob(std::string_view printer, int jobId, DWORD command, DWORD *error) {
    ipp_op_t op;
    // Picks the operation before anything is sent, so an unknown command costs no exchange.
    switch (command) {
    case JOB_CONTROL_PAUSE: op = IPP_OP_HOLD_JOB; break;
    case JOB_CONTROL_RESUME: op = IPP_OP_RELEASE_JOB; break;
    case JOB_CONTROL_CANCEL: op = IPP_OP_CANCEL_JOB; break;
    case JOB_CONTROL_RESTART: op = IPP_OP_RESTART_JOB; break;
    default: *error = ERROR_INVALID_PARAMETER; return false;
    }
    Job job;
    // The job must belong to the queue named, not merely exist.
    if (!getJob(printer, jobId, &job, error)) return false;
    // getJob has closed its own connection by now. The job may end between the two exchanges; the
    // scheduler's refusal is then reported as an error.
    Connection c;
    if (!connectServer(c, error)) return false;
    ipp_t *req = newRequest(op, printer);
    ippAddInteger(req, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", jobId);
    ipp_t *resp = exchange(c.http, req, "/jobs/", ERROR_INVALID_PARAMETER, error);
    if (!resp) return false;
    ippDelete(resp);
    return true;
}

// Creates a job without data and returns its id, or 0 with the error set. The job waits until
// sendDocument delivers the document, so a caller that gives up must cancel it through controlJob,
// as discardDocument does.
int createJob(std::string_view printer, const std::string &title, const Options &options, DWORD *error) {
    if (!plausibleQueueName(printer)) {
        *error = ERROR_INVALID_PRINTER_NAME;
        return 0;
    }
    Connection c;
    if (!connectServer(c, error)) return 0;
    ipp_t *req = newRequest(IPP_OP_CREATE_JOB, printer);
    ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, utf8OrBytes(title).c_str());
    cups_option_t *opts = nullptr;
    int count = 0;
    // cupsAddOption copies both strings and may move the array, so its count and pointer must be
    // carried from one call to the next.
    for (const auto &[name, value] : options) count = cupsAddOption(name.c_str(), value.c_str(), count, &opts);
    // Each call adds only the options that belong to the group it names. The operation group has
    // to come before the job group in an IPP message, so the order of the two calls matters.
    cupsEncodeOptions2(req, count, opts, IPP_TAG_OPERATION);
    cupsEncodeOptions2(req, count, opts, IPP_TAG_JOB);
    cupsFreeOptions(count, opts);
    ipp_t *resp = exchange(c.http, req, printerResource(printer), ERROR_INVALID_PRINTER_NAME, error);
    if (!resp) return 0;
    const int id = integer(ippFindAttribute(resp, "job-id", IPP_TAG_INTEGER), 0);
    ippDelete(resp);
    // An answer that succeeds without a job id leaves the error unset, so it is set here.
    if (id <= 0) *error = RPC_S_SERVER_UNAVAILABLE;
    return id;
}

// Changes a queue's stored attributes, for example its defaults, which later show up in findQueue.
// It is an administrative request: where the scheduler demands a password none is given, and the
// call fails.
bool modifyQueue(std::string_view printer, const Options &attributes, DWORD *error) {
    if (!plausibleQueueName(printer)) {
        *error = ERROR_INVALID_PRINTER_NAME;
        return false;
    }
    Connection c;
    if (!connectServer(c, error)) return false;
    ipp_t *req = newRequest(IPP_OP_CUPS_ADD_MODIFY_PRINTER, printer);
    cups_option_t *opts = nullptr;
    int count = 0;
    for (const auto &[name, value] : attributes)
        count = cupsAddOption(name.c_str(), value.c_str(), count, &opts);
    cupsEncodeOptions2(req, count, opts, IPP_TAG_PRINTER);
    cupsFreeOptions(count, opts);
    ipp_t *resp = exchange(c.http, req, "/admin/", ERROR_INVALID_PRINTER_NAME, error);
    if (!resp) return false;
    ippDelete(resp);
    return true;
}

// Delivers the document of a job made by createJob. Buffered output must be flushed to the
// descriptor first, as EndDoc does, since the data is read from the file itself. The descriptor
// stays open and belongs to the caller.
bool sendDocument(std::string_view printer, int jobId, int fd, const char *format, DWORD *error) {
    if (!plausibleQueueName(printer)) {
        *error = ERROR_INVALID_PRINTER_NAME;
        return false;
    }
    // Writing left the position at the end of the file; without going back nothing would be sent.
    // A descriptor that cannot seek, such as a pipe, fails here.
    if (lseek(fd, 0, SEEK_SET) != 0) {
        *error = ERROR_READ_FAULT;
        return false;
    }
    Connection c;
    if (!connectServer(c, error)) return false;
    ipp_t *req = newRequest(IPP_OP_SEND_DOCUMENT, printer);
    ippAddInteger(req, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", jobId);
    ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr, format);
    // Tells the scheduler that no more documents follow; without it the job would be kept open for
    // another one.
    ippAddBoolean(req, IPP_TAG_OPERATION, "last-document", 1);
    ipp_t *resp = exchange(c.http, req, printerResource(printer), ERROR_INVALID_PARAMETER, error, fd);
    if (!resp) return false;
    ippDelete(resp);
    return true;
}

} // namespace win::spool
