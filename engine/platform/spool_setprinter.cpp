// Changing printers (SetPrinterA), the print processor and its datatypes,
// and device capabilities. A queue's comment, location and sharing are its
// IPP attributes (printer-info, printer-location, printer-is-shared); its
// DEVMODE becomes its job defaults (media-default, copies-default ...). The
// spooler settings CUPS has no attribute for (spooling, holding mismatched
// documents, printing complete documents first, keeping printed documents,
// raw-only, the datatype) are kept among the queue's defaults under
// "spooler-..." names, where lpoptions shows them. Every change is one
// CUPS-Add-Modify-Printer request, which the scheduler may refuse.
#include <cstring>
#include <strings.h>

#include "platform/printer_dc.h"
#include "platform/spool_internal.h"
#include "platform/spool_ipp.h"
#include "platform/spool_layout.h"
#include "platform/win_gdi.h"
#include "platform/win_spool.h"

namespace win::spool {

namespace {

constexpr const char *SPOOL_MODE = "spooler-mode";
constexpr const char *SPOOL_DIRECT = "direct";       // straight to the printer
constexpr const char *SPOOL_QUEUED = "queued";       // after the last page is spooled
constexpr const char *SPOOL_IMMEDIATE = "immediate"; // while the document is spooled
constexpr const char *SPOOL_DATATYPE = "spooler-datatype";

// The yes-or-no settings and the attribute bit each stands for.
struct Switch {
    const char *name;
    DWORD bit;
    bool byDefault; // what the scheduler does when nothing was set
};
constexpr Switch SWITCHES[] = {
    {"spooler-hold-mismatched", PRINTER_ATTRIBUTE_ENABLE_DEVQ, false},
    // The scheduler starts a job only once its document is complete.
    {"spooler-complete-first", PRINTER_ATTRIBUTE_DO_COMPLETE_FIRST, true},
    {"spooler-keep-printed", PRINTER_ATTRIBUTE_KEEPPRINTEDJOBS, false},
    {"spooler-raw-only", PRINTER_ATTRIBUTE_RAW_ONLY, false},
};

// Job defaults a DEVMODE may set, by their job option names.
constexpr const char *DEFAULT_OPTIONS[] = {
    "media", "media-source",       "orientation-requested",      "copies", "print-color-mode",
    "sides", "printer-resolution", "multiple-document-handling",
};

BOOL failWith(DWORD error) {
    SetLastError(error);
    return FALSE;
}

const std::string *kept(const Queue &q, const char *name) {
    for (const auto &[n, v] : q.spoolerDefaults)
        if (n == name) return &v;
    return nullptr;
}

bool switchOn(const Queue &q, const Switch &s) {
    const std::string *v = kept(q, s.name);
    return v ? *v == "true" : s.byDefault;
}

DWORD spoolingBits(const Queue &q) {
    const std::string *mode = kept(q, SPOOL_MODE);
    if (mode && *mode == SPOOL_DIRECT) return PRINTER_ATTRIBUTE_DIRECT;
    if (mode && *mode == SPOOL_IMMEDIATE) return 0;
    return PRINTER_ATTRIBUTE_QUEUED; // the scheduler's way
}

const char *spoolingMode(DWORD attributes) {
    if (attributes & PRINTER_ATTRIBUTE_DIRECT) return SPOOL_DIRECT;
    if (attributes & PRINTER_ATTRIBUTE_QUEUED) return SPOOL_QUEUED;
    return SPOOL_IMMEDIATE;
}

const char *boolText(bool on) { return on ? "true" : "false"; }

void change(Options &o, const std::string &name, const std::string &value) { o.emplace_back(name, value); }

// The attribute bits that differ from the queue's, as attribute changes.
void attributeChanges(const Queue &q, DWORD wanted, Options &o) {
    const DWORD now = queueAttributes(q);
    if ((wanted ^ now) & PRINTER_ATTRIBUTE_SHARED)
        change(o, "printer-is-shared", boolText(wanted & PRINTER_ATTRIBUTE_SHARED));
    const DWORD spooling = PRINTER_ATTRIBUTE_DIRECT | PRINTER_ATTRIBUTE_QUEUED;
    if (std::strcmp(spoolingMode(wanted & spooling), spoolingMode(now & spooling)) != 0)
        change(o, std::string(SPOOL_MODE) + "-default", spoolingMode(wanted));
    for (const Switch &s : SWITCHES)
        if ((wanted ^ now) & s.bit) change(o, std::string(s.name) + "-default", boolText(wanted & s.bit));
}

bool sameText(LPCSTR given, const std::string &now) { return !given || now == given; }

bool knownDatatype(LPCSTR datatype) {
    for (const char *d : PRINT_DATATYPES)
        if (strcasecmp(d, datatype) == 0) return true;
    return false;
}

bool sameOption(const Options &options, const std::string &name, const std::string &value) {
    for (const auto &[n, v] : options)
        if (n == name) return v == value;
    return false;
}

// The DEVMODE's settings as the queue's job defaults, those that differ
// from what the queue has now.
void defaultChanges(const Queue &q, const DEVMODEA *dm, Options &o) {
    const std::string current = devModeForQueue(q);
    const Options now = optionsFromDevMode(current.data());
    for (const auto &[name, value] : optionsFromDevMode(dm))
        for (const char *allowed : DEFAULT_OPTIONS)
            if (name == allowed && !sameOption(now, name, value)) change(o, name + "-default", value);
}

bool printerInfo2Changes(const Queue &q, const PRINTER_INFO_2A &r, Options &o, DWORD *error) {
    if (r.pPrintProcessor && strcasecmp(r.pPrintProcessor, PRINT_PROCESSOR) != 0) {
        *error = ERROR_UNKNOWN_PRINTPROCESSOR;
        return false;
    }
    if (r.pDatatype && !knownDatatype(r.pDatatype)) {
        *error = ERROR_INVALID_DATATYPE;
        return false;
    }
    if (!sameText(r.pComment, q.info)) change(o, "printer-info", r.pComment);
    if (!sameText(r.pLocation, q.location)) change(o, "printer-location", r.pLocation);
    if (r.pDatatype && strcasecmp(r.pDatatype, queueDatatype(q).c_str()) != 0) {
        std::string upper = r.pDatatype;
        for (char &c : upper) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
        change(o, std::string(SPOOL_DATATYPE) + "-default", upper);
    }
    attributeChanges(q, r.Attributes, o);
    if (r.pDevMode) defaultChanges(q, r.pDevMode, o);
    return true;
}

bool thisMachine(LPCSTR server) { return !server || !server[0]; }

BOOL layOutNames(const std::vector<std::string> &names, LPBYTE buffer, DWORD size, LPDWORD needed,
                 LPDWORD returned) {
    static_assert(sizeof(PRINTPROCESSOR_INFO_1A) == sizeof(DATATYPES_INFO_1A));
    if (returned) *returned = 0;
    const BOOL ok = layOut(sizeof(PRINTPROCESSOR_INFO_1A) * names.size(), buffer, size, needed, [&](Layout &l) {
        for (size_t i = 0; i < names.size(); ++i) l.record(i, PRINTPROCESSOR_INFO_1A{l.text(names[i])});
    });
    if (ok && returned) *returned = static_cast<DWORD>(names.size());
    return ok;
}

} // namespace

DWORD queueAttributes(const Queue &q) {
    DWORD a = PRINTER_ATTRIBUTE_LOCAL | spoolingBits(q);
    if (q.shared) a |= PRINTER_ATTRIBUTE_SHARED;
    for (const Switch &s : SWITCHES)
        if (switchOn(q, s)) a |= s.bit;
    return a;
}

std::string queueDatatype(const Queue &q) {
    const std::string *d = kept(q, SPOOL_DATATYPE);
    return d && !d->empty() ? *d : PRINT_DATATYPES[0];
}

} // namespace win::spool

namespace win {

using namespace spool;

BOOL SetPrinterA(HANDLE printer, DWORD level, LPBYTE info, DWORD command) {
    PrinterHandle *p = findPrinter(printer);
    if (!p) return failWith(ERROR_INVALID_HANDLE);
    if (command != 0 || !info) return failWith(ERROR_INVALID_PARAMETER);
    if (level != 2 && level != 5) return failWith(ERROR_INVALID_LEVEL);
    if (!(p->access & PRINTER_ACCESS_ADMINISTER)) return failWith(ERROR_ACCESS_DENIED);
    // The virtual printer has no queue to keep settings in.
    if (p->isVirtual) return failWith(ERROR_NOT_SUPPORTED);
    Queue q;
    DWORD error = 0;
    if (!lookUpPrinter(p->name, &q, &error)) return failWith(error);
    Options changes;
    if (level == 2) {
        if (!printerInfo2Changes(q, *reinterpret_cast<const PRINTER_INFO_2A *>(info), changes, &error))
            return failWith(error);
    } else {
        attributeChanges(q, reinterpret_cast<const PRINTER_INFO_5A *>(info)->Attributes, changes);
    }
    if (changes.empty()) return TRUE;
    if (!modifyQueue(q.name, changes, &error)) return failWith(error);
    return TRUE;
}

BOOL EnumPrintProcessorsA(LPSTR server, LPSTR environment, DWORD level, LPBYTE buffer, DWORD size,
                          LPDWORD needed, LPDWORD returned) {
    if (returned) *returned = 0;
    if (level != 1) return failWith(ERROR_INVALID_LEVEL);
    if (!thisMachine(server)) return failWith(RPC_S_SERVER_UNAVAILABLE);
    // One processor serves every environment the engine names.
    if (environment && environment[0] && strcasecmp(environment, "Windows x64") != 0 &&
        strcasecmp(environment, "Windows NT x86") != 0)
        return failWith(ERROR_INVALID_ENVIRONMENT);
    return layOutNames({PRINT_PROCESSOR}, buffer, size, needed, returned);
}

BOOL EnumPrintProcessorDatatypesA(LPSTR server, LPSTR processor, DWORD level, LPBYTE buffer, DWORD size,
                                  LPDWORD needed, LPDWORD returned) {
    if (returned) *returned = 0;
    if (level != 1) return failWith(ERROR_INVALID_LEVEL);
    if (!thisMachine(server)) return failWith(RPC_S_SERVER_UNAVAILABLE);
    if (!processor || strcasecmp(processor, PRINT_PROCESSOR) != 0)
        return failWith(ERROR_UNKNOWN_PRINTPROCESSOR);
    return layOutNames({std::begin(PRINT_DATATYPES), std::end(PRINT_DATATYPES)}, buffer, size, needed,
                       returned);
}

int DeviceCapabilitiesA(LPCSTR device, LPCSTR, WORD capability, LPSTR, const DEVMODEA *) {
    Queue q;
    DWORD error = 0;
    if (!device ||
        !lookUpPrinter(std::string_view(device, strnlen(device, MAX_PRINTER_NAME + 1)), &q, &error)) {
        SetLastError(error ? error : ERROR_INVALID_PRINTER_NAME);
        return -1;
    }
    // The virtual printer writes each document once.
    const bool isVirtual = isVirtualPrinter(q.name);
    if (capability == DC_COLLATE) return !isVirtual && q.collates ? 1 : 0;
    SetLastError(ERROR_NOT_SUPPORTED);
    return -1;
}

} // namespace win
