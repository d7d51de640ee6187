// Spooler printer handles: opening printers, their descriptions and
// settings, and the jobs in their queues. A printer is a CUPS queue or the
// built-in virtual printer, which has no queue of its own.
#include <algorithm>
#include <cstring>
#include <ctime>
#include <strings.h>
#include <unistd.h>

#include "platform/dialog_provider.h"
#include "platform/handle_table.h"
#include "platform/printer_list.h"
#include "platform/spool_internal.h"
#include "platform/spool_ipp.h"
#include "platform/spool_layout.h"
#include "platform/win_gdi.h"
#include "platform/win_spool.h"

namespace win::spool {

// Answers the Win32 printer calls from CUPS queue data. A handle stands for a record in one
// process-wide table that keeps the printer's name but not its description, so later calls ask the
// server again and can fail although the open succeeded. Names go through one lookup that answers
// for the virtual printer itself and passes other names on to the IPP side. Printer and job
// records reach the caller's buffer through layOut, which runs each fill twice, once to measure
// and once to write, so a fill must request the same texts in the same order both times.
HandleTable<PrinterHandle> &printerTable() {
    static HandleTable<PrinterHandle> table(HandleFamily::Printer);
    return table;
}

// The range is checked before the cast to 32 bits: on a 64-bit system 0x100000001 would otherwise
// be cut to 1 and reach another printer's record. The table keeps ownership of what is returned.
PrinterHandle *findPrinter(HANDLE h) {
    const uintptr_t v = reinterpret_cast<uintptr_t>(h);
    if (v == 0 || v > 0x7FFFFFFFu) return nullptr;
    return printerTable().get(static_cast<uint32_t>(v));
}

// Members not set here keep Queue's own defaults: idle, accepting and without jobs, so
// printerStatus reports 0 for it.
Queue virtualQueue() {
    Queue q;
    q.name = VIRTUAL_PRINTER_NAME;
    q.info = VIRTUAL_PRINTER_NAME;
    q.media = "iso_a4_210x297mm";
    q.xdpi = q.ydpi = 600;
    q.colorMode = "color";
    return q;
}

// The lengths must match first, because strncasecmp alone would also accept a longer name that
// merely begins with the virtual one, and a string_view need not end in NUL.
bool isVirtualPrinter(std::string_view name) {
    const size_t n = std::strlen(VIRTUAL_PRINTER_NAME);
    return name.size() == n && strncasecmp(name.data(), VIRTUAL_PRINTER_NAME, n) == 0;
}

bool lookUpPrinter(std::string_view name, Queue *q, DWORD *error) {
    if (name.empty() || name.size() > MAX_PRINTER_NAME) {
        *error = ERROR_INVALID_PRINTER_NAME;
        return false;
    }
    // Decided before the server is asked, so the virtual printer opens even with no scheduler
    // running, and it hides a queue of the same name.
    if (isVirtualPrinter(name)) {
        *q = virtualQueue();
        return true;
    }
    return findQueue(name, q, error);
}

namespace {

BOOL failWith(DWORD error) {
    SetLastError(error);
    return FALSE;
}

// Other states, idle among them, give 0, which Win32 callers read as ready.
DWORD printerStatus(const Queue &q) {
    if (q.state == 5) return PRINTER_STATUS_PAUSED;
    if (q.state == 4) return PRINTER_STATUS_PRINTING;
    return 0;
}

DWORD attributesOf(const Queue &q, const std::string &defaultName) {
    DWORD a = queueAttributes(q);
    if (strcasecmp(q.name.c_str(), defaultName.c_str()) == 0) a |= PRINTER_ATTRIBUTE_DEFAULT;
    return a;
}

std::string portOf(const Queue &q) { return printerPortName(q.name); }

// The description is name, model and location joined by commas. A queue "office" with no model,
// placed in "Hall", gives "office,office,Hall"; an empty location leaves the last comma in place.
void fillInfo1(Layout &l, size_t i, const Queue &q) {
    PRINTER_INFO_1A r{};
    r.Flags = PRINTER_ENUM_ICON8;
    r.pDescription =
        l.text(q.name + "," + (q.makeAndModel.empty() ? q.name : q.makeAndModel) + "," + q.location);
    r.pName = l.text(q.name);
    r.pComment = l.text(q.info);
    l.record(i, r);
}

// Texts the queue lacks are stored as empty strings instead of null pointers, so a caller can read
// them unchecked; only the server name is null, as for a local printer.
void fillInfo2(Layout &l, size_t i, const Queue &q, const std::string &defaultName) {
    PRINTER_INFO_2A r{};
    r.pServerName = nullptr;
    r.pPrinterName = l.text(q.name);
    r.pShareName = l.text("");
    r.pPortName = l.text(portOf(q));
    r.pDriverName = l.text(q.makeAndModel.empty() ? q.name : q.makeAndModel);
    r.pComment = l.text(q.info);
    r.pLocation = l.text(q.location);
    r.pSepFile = l.text("");
    r.pPrintProcessor = l.text(PRINT_PROCESSOR);
    r.pDatatype = l.text(queueDatatype(q));
    r.pParameters = l.text("");
    // block() rounds its offset up to a multiple of 8 from the start of the buffer, so the DEVMODE
    // is aligned whenever the caller's buffer is. The pointer is null in the measuring pass.
    r.pDevMode = static_cast<DEVMODEA *>(l.block(devModeForQueue(q)));
    r.Attributes = attributesOf(q, defaultName);
    r.Priority = 1;
    r.DefaultPriority = 1;
    r.Status = printerStatus(q);
    // A negative count would wrap in the cast: -1 would become 4294967295 jobs.
    r.cJobs = static_cast<DWORD>(q.queuedJobs > 0 ? q.queuedJobs : 0);
    l.record(i, r);
}

void fillInfo5(Layout &l, size_t i, const Queue &q, const std::string &defaultName) {
    PRINTER_INFO_5A r{};
    r.pPrinterName = l.text(q.name);
    r.pPortName = l.text(portOf(q));
    r.Attributes = attributesOf(q, defaultName);
    // Both timeouts are in milliseconds and fixed, not read from the queue.
    r.DeviceNotSelectedTimeout = 15000;
    r.TransmissionRetryTimeout = 45000;
    l.record(i, r);
}

// 0 doubles as "level not supported". Callers must test for it before layOutPrinters, whose last
// branch takes any level other than 1 and 2 for 5.
size_t recordSize(DWORD level) {
    switch (level) {
    case 1: return sizeof(PRINTER_INFO_1A);
    case 2: return sizeof(PRINTER_INFO_2A);
    case 5: return sizeof(PRINTER_INFO_5A);
    default: return 0;
    }
}

// The fixed part holds one record per queue, so with three queues the first text starts at three
// times the record size, and record(i) never overlaps the texts.
BOOL layOutPrinters(const std::vector<Queue> &queues, const std::string &defaultName, DWORD level,
                    LPBYTE buffer, DWORD size, LPDWORD needed) {
    return layOut(recordSize(level) * queues.size(), buffer, size, needed, [&](Layout &l) {
        for (size_t i = 0; i < queues.size(); ++i) {
            if (level == 1) fillInfo1(l, i, queues[i]);
            else if (level == 2) fillInfo2(l, i, queues[i], defaultName);
            else fillInfo5(l, i, queues[i], defaultName);
        }
    });
}

std::string currentDefault() { return defaultPrinterName(); }

// Stopped and aborted jobs share one flag, so the caller can tell them apart only by the status
// text, if there is one.
DWORD jobStatus(const Job &j) {
    switch (j.state) {
    case 4: return JOB_STATUS_PAUSED;   // held
    case 5: return JOB_STATUS_PRINTING; // processing
    case 6: return JOB_STATUS_ERROR;    // stopped
    case 7: return JOB_STATUS_DELETED;  // canceled
    case 8: return JOB_STATUS_ERROR;    // aborted
    case 9: return JOB_STATUS_PRINTED;  // completed
    default: return 0;                  // pending
    }
}

// Formats other than the two raw ones pass through as MIME types. An empty format stays empty, and
// fillJob then stores a null pointer for it.
std::string datatypeOf(const std::string &format) {
    if (format == "application/vnd.cups-raw" || format == "application/octet-stream") return "RAW";
    return format;
}

// The result is UTC, not local time. tm counts years from 1900 and months from 0, so tm_year 124
// and tm_mon 0 become 2024 and 1; milliseconds stay 0.
SYSTEMTIME systemTimeOf(std::time_t t) {
    std::tm tm{};
    gmtime_r(&t, &tm);
    SYSTEMTIME st{};
    st.wYear = static_cast<WORD>(tm.tm_year + 1900);
    st.wMonth = static_cast<WORD>(tm.tm_mon + 1);
    st.wDayOfWeek = static_cast<WORD>(tm.tm_wday);
    st.wDay = static_cast<WORD>(tm.tm_mday);
    st.wHour = static_cast<WORD>(tm.tm_hour);
    st.wMinute = static_cast<WORD>(tm.tm_min);
    st.wSecond = static_cast<WORD>(tm.tm_sec);
    return st;
}

// `position` counts from 1 in the queue's order, and 0 means the job is no longer waiting.
// `printer` is the name kept in the handle, not the one the job reports.
void fillJob(Layout &l, size_t i, const Job &j, const std::string &printer, DWORD position) {
    JOB_INFO_1A r{};
    r.JobId = static_cast<DWORD>(j.id);
    r.pPrinterName = l.text(printer);
    r.pMachineName = l.textOrNull(j.machine);
    r.pUserName = l.textOrNull(j.user);
    r.pDocument = l.textOrNull(j.name);
    r.pDatatype = l.textOrNull(datatypeOf(j.format));
    r.pStatus = l.textOrNull(j.stateText);
    r.Status = jobStatus(j);
    r.Priority = static_cast<DWORD>(j.priority > 0 ? j.priority : 1);
    r.Position = position;
    r.TotalPages = static_cast<DWORD>(j.pages > 0 ? j.pages : 0);
    r.PagesPrinted = static_cast<DWORD>(j.pagesDone > 0 ? j.pagesDone : 0);
    r.Submitted = systemTimeOf(j.created);
    l.record(i, r);
}

} // namespace

} // namespace win::spool

namespace win {

using namespace spool;

BOOL OpenPrinterA(LPCSTR name, HANDLE *printer, const PRINTER_DEFAULTSA *defaults) {
    if (!printer) return failWith(ERROR_INVALID_PARAMETER);
    *printer = nullptr;
    if (!name) return failWith(ERROR_INVALID_PRINTER_NAME);
    Queue q;
    DWORD error = 0;
    // At most one character beyond the limit is read. An overlong name therefore arrives as
    // MAX_PRINTER_NAME + 1 characters and is refused by lookUpPrinter, instead of being cut to a
    // name that might exist.
    if (!lookUpPrinter(std::string_view(name, strnlen(name, MAX_PRINTER_NAME + 1)), &q, &error))
        return failWith(error);
    auto rec = std::make_unique<PrinterHandle>();
    // The queue's own spelling is kept, not the caller's, since the lookup ignores case.
    rec->name = q.name;
    rec->isVirtual = isVirtualPrinter(q.name);
    // Without defaults a printer is opened for use, as on the home system.
    rec->access = defaults && defaults->DesiredAccess ? defaults->DesiredAccess : PRINTER_ACCESS_USE;
    const uint32_t h = printerTable().add(std::move(rec));
    if (!h) return failWith(ERROR_NOT_ENOUGH_MEMORY);
    *printer = handleFromValue<HANDLE>(h);
    return TRUE;
}

BOOL ClosePrinter(HANDLE printer) {
    if (!findPrinter(printer)) return failWith(ERROR_INVALID_HANDLE);
    // Removal hands the record over to this function, so the handle is already dead while the raw
    // document is dropped, and the record is freed on return.
    std::unique_ptr<PrinterHandle> rec = printerTable().remove(handleValue(printer));
    // A raw document still open is abandoned, not half printed.
    if (rec && rec->rawOpen) abandonRawDocument(*rec);
    return TRUE;
}

BOOL GetPrinterA(HANDLE printer, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed) {
    PrinterHandle *p = findPrinter(printer);
    if (!p) return failWith(ERROR_INVALID_HANDLE);
    // Checked before the lookup, so an unsupported level costs no exchange with the server.
    if (recordSize(level) == 0) return failWith(ERROR_INVALID_PARAMETER);
    Queue q;
    DWORD error = 0;
    if (!lookUpPrinter(p->name, &q, &error)) return failWith(error);
    return layOutPrinters({q}, currentDefault(), level, buffer, size, needed);
}

// The name argument is ignored, and of the flags only PRINTER_ENUM_DEFAULT narrows the list.
// `returned` stays 0 unless the records were written, so a measuring call reports the bytes needed
// but no printers.
BOOL EnumPrintersA(DWORD flags, LPSTR, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed,
                   LPDWORD returned) {
    if (returned) *returned = 0;
    if (recordSize(level) == 0) return failWith(ERROR_INVALID_PARAMETER);
    std::vector<Queue> queues;
    std::string def;
    DWORD error = 0;
    // Without a scheduler the virtual printer is still there.
    if (!listQueues(&queues, &def, &error)) queues.clear(), def.clear();
    queues.push_back(virtualQueue());
    const std::string defaultName = currentDefault();
    if (flags & PRINTER_ENUM_DEFAULT) {
        std::vector<Queue> only;
        for (const Queue &q : queues)
            if (strcasecmp(q.name.c_str(), defaultName.c_str()) == 0) only.push_back(q);
        queues = std::move(only);
    }
    const BOOL ok = layOutPrinters(queues, defaultName, level, buffer, size, needed);
    if (ok && returned) *returned = static_cast<DWORD>(queues.size());
    return ok;
}

// Settings are built up in order: the queue's defaults, the caller's members, the caller's
// options, then the dialog. A valid handle wins over deviceName; with neither, the empty name is
// refused by the lookup. Errors return -1, not 0.
LONG DocumentPropertiesA(HWND window, HANDLE printer, LPCSTR deviceName, DEVMODEA *out, const DEVMODEA *in,
                         DWORD mode) {
    std::string name;
    if (PrinterHandle *p = findPrinter(printer)) name = p->name;
    else if (deviceName) name = std::string(deviceName, strnlen(deviceName, MAX_PRINTER_NAME + 1));
    Queue q;
    DWORD error = 0;
    if (!lookUpPrinter(name, &q, &error)) {
        SetLastError(error);
        return -1;
    }
    std::string dm = devModeForQueue(q);
    if (mode == 0) return static_cast<LONG>(dm.size());
    // dmSize must reach past dmFields, because the flags read below lie there.
    if ((mode & DM_IN_BUFFER) && in && in->dmSize >= offsetof(DEVMODEA, dmFields) + sizeof(DWORD)) {
        // Members the caller set (and gave) replace the defaults; the rest stay.
        struct Member {
            DWORD bit;
            size_t offset;
        };
        // Each member listed is a 16-bit field, and the copy below moves exactly sizeof(SHORT)
        // bytes. A wider member cannot simply be added here.
        static constexpr Member MEMBERS[] = {
            {DM_ORIENTATION, offsetof(DEVMODEA, dmOrientation)},
            {DM_PAPERSIZE, offsetof(DEVMODEA, dmPaperSize)},
            {DM_PAPERLENGTH, offsetof(DEVMODEA, dmPaperLength)},
            {DM_PAPERWIDTH, offsetof(DEVMODEA, dmPaperWidth)},
            {DM_SCALE, offsetof(DEVMODEA, dmScale)},
            {DM_COPIES, offsetof(DEVMODEA, dmCopies)},
            {DM_DEFAULTSOURCE, offsetof(DEVMODEA, dmDefaultSource)},
            {DM_PRINTQUALITY, offsetof(DEVMODEA, dmPrintQuality)},
            {DM_COLOR, offsetof(DEVMODEA, dmColor)},
            {DM_DUPLEX, offsetof(DEVMODEA, dmDuplex)},
            {DM_YRESOLUTION, offsetof(DEVMODEA, dmYResolution)},
            {DM_COLLATE, offsetof(DEVMODEA, dmCollate)},
        };
        auto *d = reinterpret_cast<DEVMODEA *>(dm.data());
        const auto *given = reinterpret_cast<const uint8_t *>(in);
        DWORD taken = 0;
        // A member counts only if its flag is set and dmSize covers it, so a short DEVMODE is not
        // read past its public part. With the usual layout a dmSize of 64 still takes dmDuplex (62
        // + 2) but not dmYResolution (64 + 2).
        for (const Member &m : MEMBERS)
            if ((in->dmFields & m.bit) && m.offset + sizeof(SHORT) <= in->dmSize) {
                std::memcpy(reinterpret_cast<uint8_t *>(d) + m.offset, given + m.offset, sizeof(SHORT));
                taken |= m.bit;
            }
        // A paper code given alone says nothing of the old width and length.
        if ((taken & DM_PAPERSIZE) && !(taken & (DM_PAPERWIDTH | DM_PAPERLENGTH))) {
            d->dmFields &= ~(DM_PAPERWIDTH | DM_PAPERLENGTH);
            d->dmPaperWidth = d->dmPaperLength = 0;
        }
        // Merged after the clearing above, so flags of defaults the caller left alone survive.
        d->dmFields |= taken;
        // Options the caller's DEVMODE carries replace the queue's.
        const char *tail = reinterpret_cast<const char *>(in) + in->dmSize;
        // The tail starts at the caller's dmSize, which may differ from sizeof(DEVMODEA) here. The
        // terminator is looked for within dmDriverExtra first, so strlen cannot run beyond it; a
        // tail without one is ignored.
        if (in->dmDriverExtra > 0 && std::memchr(tail, '\0', in->dmDriverExtra)) {
            // The count includes the NUL, so 1023 characters fit. A longer text is ignored whole
            // and the queue's options stay.
            const size_t n = std::strlen(tail) + 1;
            // The DEVMODE keeps the size mode 0 announced.
            if (n <= DEVMODE_OPTIONS_SIZE) {
                // The whole area is cleared first, or the end of a longer old text would remain
                // behind a shorter new one. An empty text from the caller thus removes the queue's
                // options.
                std::memset(dm.data() + sizeof(DEVMODEA), 0, DEVMODE_OPTIONS_SIZE);
                std::memcpy(dm.data() + sizeof(DEVMODEA), tail, n);
            }
        }
    }
    // The printer's settings dialog, or the provider that answers as if OK
    // was pressed where no dialog can be shown.
    if (mode & DM_IN_PROMPT) {
        // The dialog gets the merged settings to edit in place. Any answer but IDOK, such as
        // cancel, returns before `out` is touched.
        const LONG answer = dialogs::promptPrinterSettings(window, q.name, &dm);
        if (answer != IDOK) return answer;
    }
    if (mode & DM_OUT_BUFFER) {
        if (!out) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return -1;
        }
        // Copies the public part and the whole options area, so `out` must have the size that mode
        // 0 returned.
        std::memcpy(out, dm.data(), dm.size());
    }
    return IDOK;
}

BOOL EnumJobsA(HANDLE printer, DWORD firstJob, DWORD count, DWORD level, LPBYTE buffer, DWORD size,
               LPDWORD needed, LPDWORD returned) {
    if (returned) *returned = 0;
    PrinterHandle *p = findPrinter(printer);
    if (!p) return failWith(ERROR_INVALID_HANDLE);
    if (level != 1) return failWith(ERROR_INVALID_PARAMETER);
    std::vector<Job> jobs;
    DWORD error = 0;
    // The virtual printer has no queue, so its list stays empty and the server is not asked.
    if (!p->isVirtual && !listJobs(p->name, &jobs, &error)) return failWith(error);
    // firstJob counts from 0 and both values are clamped to the list. Of 5 jobs, firstJob 3 with
    // count 10 gives 2 records, at positions 4 and 5; firstJob 9 gives none.
    const size_t first = std::min<size_t>(firstJob, jobs.size());
    const size_t n = std::min<size_t>(count, jobs.size() - first);
    const BOOL ok = layOut(n * sizeof(JOB_INFO_1A), buffer, size, needed, [&](Layout &l) {
        for (size_t i = 0; i < n; ++i)
            fillJob(l, i, jobs[first + i], p->name, static_cast<DWORD>(first + i + 1));
    });
    // With nothing to list, layOut still fails for a null buffer. An empty queue is a success, so
    // that result is replaced here.
    if (n == 0) {
        if (needed) *needed = 0;
        return TRUE;
    }
    if (ok && returned) *returned = static_cast<DWORD>(n);
    return ok;
}

BOOL GetJobA(HANDLE printer, DWORD jobId, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed) {
    PrinterHandle *p = findPrinter(printer);
    if (!p) return failWith(ERROR_INVALID_HANDLE);
    if (level != 1) return failWith(ERROR_INVALID_PARAMETER);
    // Job ids are int on the IPP side; a larger value would turn negative in the cast.
    if (p->isVirtual || jobId == 0 || jobId > 0x7FFFFFFFu) return failWith(ERROR_INVALID_PARAMETER);
    Job job;
    DWORD error = 0;
    if (!getJob(p->name, static_cast<int>(jobId), &job, &error)) return failWith(error);
    // Its place among the jobs still waiting, 0 once it has left the queue.
    DWORD position = 0;
    std::vector<Job> queued;
    // If this second request fails, the position stays 0 and the call goes on, since the job
    // itself has already been read.
    if (listJobs(p->name, &queued, &error))
        for (size_t i = 0; i < queued.size(); ++i)
            if (queued[i].id == job.id) position = static_cast<DWORD>(i + 1);
    return layOut(sizeof(JOB_INFO_1A), buffer, size, needed,
                  [&](Layout &l) { fillJob(l, 0, job, p->name, position); });
}

BOOL SetJobA(HANDLE printer, DWORD jobId, DWORD level, LPBYTE, DWORD command) {
    PrinterHandle *p = findPrinter(printer);
    if (!p) return failWith(ERROR_INVALID_HANDLE);
    // Only plain commands are taken: level 0 carries no job record, so the buffer is ignored. The
    // commands run from pause (1) to restart (4), which lets a range test refuse 0 and 5.
    if (level != 0 || command < JOB_CONTROL_PAUSE || command > JOB_CONTROL_RESTART)
        return failWith(ERROR_INVALID_PARAMETER);
    if (p->isVirtual || jobId == 0 || jobId > 0x7FFFFFFFu) return failWith(ERROR_INVALID_PARAMETER);
    DWORD error = 0;
    if (!controlJob(p->name, static_cast<int>(jobId), command, &error)) return failWith(error);
    return TRUE;
}

} // namespace win
