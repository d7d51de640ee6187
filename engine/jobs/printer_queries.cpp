// The printers themselves, without a job: their names, their text
// properties and the print processors and datatypes of a server, and the
// spooler attributes behind five numeric properties. Reading needs only the
// right to use a printer; changing asks for the right to administer it,
// and the spooler may still refuse.
#include "jobs/printer_queries.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "core/export_guard.h"
#include "core/job_table.h"
#include "core/quoted_fields.h"
#include "core/text_getter.h"
#include "jobs/document_lifecycle.h"
#include "jobs/printer_codes.h"
#include "jobs/printer_handle.h"
#include "jobs/spooler_jobs.h"
#include "kbrapi101.h"
#include "platform/win.h"

namespace {

// Environments asked of a named server, in this order, by processorNames.
constexpr const char *ENVIRONMENTS[] = {"Windows NT x86", "Windows x64"};
// A printer name of the greatest length plus its terminator.
constexpr size_t FIELD_SIZE = win::MAX_PRINTER_NAME + 1;

// Puts a comma between names: {"A", "B"} gives "A,B", and an empty list gives an empty string.
std::string joined(const std::vector<std::string> &names) {
    std::string all;
    for (const std::string &n : names) {
        if (!all.empty()) all += ',';
        all += n;
    }
    return all;
}

// Every printer record of a level, as the spooler gives them. False when
// the enumeration fails; no records is an empty list.
bool enumeratePrinters(win::DWORD level, std::vector<uint8_t> *buffer, win::DWORD *count) {
    const win::DWORD flags = win::PRINTER_ENUM_LOCAL | win::PRINTER_ENUM_CONNECTIONS;
    *count = 0;
    // With an empty buffer the first call only learns the size, which leaves three tries to fill
    // it. The limit keeps a list that grows between calls from looping forever.
    for (int attempt = 0; attempt < 4; ++attempt) {
        win::DWORD needed = 0;
        if (win::EnumPrintersA(flags, nullptr, level, buffer->data(), static_cast<win::DWORD>(buffer->size()),
                               &needed, count))
            return true;
        // The list may grow between the two calls: ask again.
        if (win::GetLastError() != win::ERROR_INSUFFICIENT_BUFFER || needed <= buffer->size()) return false;
        // The pointers inside the records point into this same block, so callers keep it alive and
        // unresized while they read names from it.
        buffer->assign(needed, 0);
    }
    // The list outgrew the buffer on each of the four calls.
    return false;
}

// Names in level-1 records (processors and datatypes share the layout).
template <class Enumerate> bool enumerateNames(Enumerate enumerate, std::vector<std::string> *names) {
    // `enumerate` wraps one spooler call as (buffer, size, needed, count). The first call passes
    // no buffer and is expected to fail; only `needed` matters from it.
    win::DWORD needed = 0, count = 0;
    enumerate(nullptr, 0, &needed, &count);
    if (needed == 0) return false;
    std::vector<uint8_t> buffer(needed, 0);
    // Here zero records count as failure, unlike in enumeratePrinters, so that processorNames can
    // go on to the next environment.
    if (!enumerate(buffer.data(), needed, &needed, &count) || count == 0) return false;
    const auto *records = reinterpret_cast<const win::PRINTPROCESSOR_INFO_1A *>(buffer.data());
    for (win::DWORD i = 0; i < count; ++i)
        if (records[i].pName) names->emplace_back(records[i].pName);
    // Records without a name are skipped, so a filled buffer can still yield nothing.
    return !names->empty();
}

// Level 1 is enough for names. An empty enumeration is an error here, whereas serverNames answers
// 0 for it.
int32_t printerNames(int32_t size, char *buffer) {
    std::vector<uint8_t> records;
    win::DWORD count = 0;
    if (!enumeratePrinters(1, &records, &count) || count == 0) return ERR_NO_PRINTERS;
    std::vector<std::string> names;
    const auto *info = reinterpret_cast<const win::PRINTER_INFO_1A *>(records.data());
    for (win::DWORD i = 0; i < count; ++i) names.emplace_back(info[i].pName ? info[i].pName : "");
    return handOverText(joined(names), size, buffer);
}

// The printer a property is asked of: the name, or the default printer for
// an empty one (`fallback` holds its name); false when there is none.
bool propertyPrinter(const char *name, char (&fallback)[FIELD_SIZE], const char **printer) {
    // The result points either at the caller's text or into `fallback`, so both must outlive its
    // use. A null name is treated like an empty one.
    if (name && name[0]) {
        *printer = name;
        return true;
    }
    *printer = fallback;
    return defaultPrinterFromProfile(fallback, sizeof fallback);
}

// Reads one text member of the level-2 record. The type is not checked here: kbGetPrinterString
// passes only the server, processor and datatype types, and anything but the first two would read
// the datatype.
int32_t infoString(const char *name, int32_t type, int32_t size, char *buffer) {
    char fallback[FIELD_SIZE] = {};
    const char *printer = nullptr;
    if (!propertyPrinter(name, fallback, &printer)) return ERR_NO_DEFAULT_PRINTER_NAME;
    // Reading needs no right beyond using the printer.
    OpenedPrinter p(printer, win::PRINTER_ACCESS_USE);
    if (!p) {
        // The error is fetched straight after the failed open, before another API call can replace
        // it.
        setOpenError(static_cast<int32_t>(win::GetLastError()));
        return ERR_PRINTER_QUERY;
    }
    std::vector<uint8_t> record;
    if (readPrinterRecord(p.handle, 2, &record) != PrinterRead::Ok) return ERR_PRINTER_QUERY;
    const win::PRINTER_INFO_2A *info = printerInfo2(record);
    const char *text = type == KB_PRINTER_STRING_SERVER      ? info->pServerName
                       : type == KB_PRINTER_STRING_PROCESSOR ? info->pPrintProcessor
                                                             : info->pDatatype;
    // A member the spooler left null gives 0 and leaves the buffer untouched.
    if (!text) return 0;
    return handOverText(text, size, buffer);
}

// Collects the distinct servers from the level-2 records, because level 1 has no server member.
// The order is that of first appearance.
int32_t serverNames(int32_t size, char *buffer) {
    std::vector<uint8_t> records;
    win::DWORD count = 0;
    if (!enumeratePrinters(2, &records, &count)) return ERR_NO_PRINTERS;
    std::vector<std::string> servers;
    const auto *info = reinterpret_cast<const win::PRINTER_INFO_2A *>(records.data());
    for (win::DWORD i = 0; i < count; ++i) {
        const char *s = info[i].pServerName;
        // A printer without a server name is a local one and adds nothing to the list.
        if (!s || !s[0]) continue;
        bool seen = false;
        // The comparison is exact, so names that differ only in case are listed separately.
        for (const std::string &known : servers) seen = seen || known == s;
        if (!seen) servers.emplace_back(s);
    }
    // Having only local printers is a valid answer, not a failure: 0, with the buffer untouched.
    if (servers.empty()) return 0;
    return handOverText(joined(servers), size, buffer);
}

// Lists the print processors of a server, or of this machine when the name is null or empty.
int32_t processorNames(const char *server, int32_t size, char *buffer) {
    std::vector<std::string> names;
    char *serverName = server && server[0] ? const_cast<char *>(server) : nullptr;
    if (serverName) {
        // The first environment that yields names ends the search, so the lists of two
        // environments are never merged and no processor is repeated because of them.
        for (const char *environment : ENVIRONMENTS) {
            auto list = [&](win::LPBYTE b, win::DWORD n, win::LPDWORD needed, win::LPDWORD count) {
                return win::EnumPrintProcessorsA(serverName, const_cast<char *>(environment), 1, b, n, needed,
                                                 count);
            };
            if (enumerateNames(list, &names)) break;
        }
    } else {
        // A null server and a null environment mean the local machine and the caller's own
        // environment.
        auto list = [&](win::LPBYTE b, win::DWORD n, win::LPDWORD needed, win::LPDWORD count) {
            return win::EnumPrintProcessorsA(nullptr, nullptr, 1, b, n, needed, count);
        };
        enumerateNames(list, &names);
    }
    // One check serves both branches, which is why the result of enumerateNames is ignored in the
    // local one.
    if (names.empty()) return ERR_PRINTER_QUERY;
    return handOverText(joined(names), size, buffer);
}

// Takes server and processor as two comma-separated fields in one text: "srv,winprint" asks the
// server srv, while ",winprint" leaves the server empty and asks this machine.
int32_t datatypeNames(const char *serverAndProcessor, int32_t size, char *buffer) {
    const char *text = serverAndProcessor ? serverAndProcessor : "";
    // The bound keeps the length within int32_t for the cast.
    const int32_t length = static_cast<int32_t>(strnlen(text, INT32_MAX - 1));
    char server[FIELD_SIZE], processor[FIELD_SIZE];
    // A result that reaches the buffer size leaves no room for the terminator, so the text is
    // refused instead of asking the spooler about a shortened name.
    if (getQuotedField(0, 0, length, text, server, sizeof server) >= static_cast<int32_t>(sizeof server) ||
        getQuotedField(1, 0, length, text, processor, sizeof processor) >=
            static_cast<int32_t>(sizeof processor))
        return ERR_PRINTER_QUERY;
    std::vector<std::string> names;
    auto list = [&](win::LPBYTE b, win::DWORD n, win::LPDWORD needed, win::LPDWORD count) {
        return win::EnumPrintProcessorDatatypesA(server[0] ? server : nullptr, processor, 1, b, n, needed,
                                                 count);
    };
    if (!enumerateNames(list, &names)) return ERR_PRINTER_QUERY;
    return handOverText(joined(names), size, buffer);
}

// Changes one text member by reading the level-2 record, swapping a single pointer and writing the
// record back, so the other settings return to the spooler as they were read.
int32_t setInfoString(const char *name, int32_t type, const char *text) {
    // Only these two types can be set; the server name and the lists are read-only. Checking first
    // means a bad type never opens the printer.
    if (type != KB_PRINTER_STRING_PROCESSOR && type != KB_PRINTER_STRING_DATATYPE) return ERR_BAD_ARGUMENT;
    if (!text) return ERR_BAD_ARGUMENT;
    char fallback[FIELD_SIZE] = {};
    const char *printer = nullptr;
    if (!propertyPrinter(name, fallback, &printer)) return ERR_NO_DEFAULT_PRINTER_NAME;
    // SetPrinterA needs administer rights on the handle, so the right is asked for at the open and
    // a user without it fails here.
    OpenedPrinter p(printer, win::PRINTER_ALL_ACCESS);
    if (!p) {
        setOpenError(static_cast<int32_t>(win::GetLastError()));
        return ERR_PRINTER_QUERY;
    }
    std::vector<uint8_t> record;
    if (readPrinterRecord(p.handle, 2, &record) != PrinterRead::Ok) return ERR_PRINTER_QUERY;
    win::PRINTER_INFO_2A *info = printerInfo2(record);
    // The record only borrows the caller's text, until SetPrinterA returns. The casts are there
    // because the structure's members are not const.
    if (type == KB_PRINTER_STRING_PROCESSOR) info->pPrintProcessor = const_cast<char *>(text);
    else info->pDatatype = const_cast<char *>(text);
    // A null descriptor tells the spooler to leave the printer's security alone. Sending back the
    // one just read would ask for a security change too, which needs further rights.
    info->pSecurityDescriptor = nullptr;
    if (!win::SetPrinterA(p.handle, 2, record.data(), 0)) return ERR_PRINTER_REFUSED;
    return 0;
}

// The numeric properties need an explicit name; there is no fall back to the default printer as in
// propertyPrinter. The type test takes the spooling and advanced-features constants as the ends of
// the range.
bool validAttributeQuery(const char *name, int32_t type) {
    return name && name[0] && type >= KB_PRINTER_LONG_SPOOLING && type <= KB_PRINTER_LONG_ADVANCED_FEATURES;
}

// The level-5 record of a printer opened with `access`; 0 or the failure.
int32_t readAttributes(const OpenedPrinter &p, std::vector<uint8_t> *record) {
    // The caller opens the printer, since reading and changing need different access; the failed
    // open is reported here for both.
    if (!p) {
        setOpenError(static_cast<int32_t>(win::GetLastError()));
        return ERR_PRINTER_QUERY;
    }
    if (readPrinterRecord(p.handle, 5, record) != PrinterRead::Ok) return ERR_PRINTER_QUERY;
    return 0;
}

} // namespace

// Translates attribute bits into the property's value and touches no printer.
// withAttributeProperty is its inverse, so a change to one mapping must be made in the other.
int32_t attributeProperty(win::DWORD attributes, int32_t type) {
    switch (type) {
    case KB_PRINTER_LONG_SPOOLING:
        // The direct bit is tested first and wins when both bits are set. With neither set the
        // printer spools but starts printing at once.
        if (attributes & win::PRINTER_ATTRIBUTE_DIRECT) return KB_SPOOL_DIRECT;
        return (attributes & win::PRINTER_ATTRIBUTE_QUEUED) ? KB_SPOOL_AFTER_LAST_PAGE : KB_SPOOL_IMMEDIATE;
    case KB_PRINTER_LONG_HOLD_MISMATCHED: return (attributes & win::PRINTER_ATTRIBUTE_ENABLE_DEVQ) ? 1 : 0;
    case KB_PRINTER_LONG_COMPLETE_FIRST: return (attributes & win::PRINTER_ATTRIBUTE_DO_COMPLETE_FIRST) ? 1 : 0;
    case KB_PRINTER_LONG_KEEP_PRINTED: return (attributes & win::PRINTER_ATTRIBUTE_KEEPPRINTEDJOBS) ? 1 : 0;
    // The bit is inverted: RAW_ONLY set means the advanced features are off, so the property reads
    // 0.
    case KB_PRINTER_LONG_ADVANCED_FEATURES: return (attributes & win::PRINTER_ATTRIBUTE_RAW_ONLY) ? 0 : 1;
    default: return ERR_BAD_ARGUMENT;
    }
}

// Alters only the bits of one property and keeps the rest. On false the attributes are unchanged,
// because each refusal comes before any bit is written.
bool withAttributeProperty(win::DWORD *attributes, int32_t type, int32_t value) {
    auto set = [&](win::DWORD bit, bool on) { *attributes = on ? (*attributes | bit) : (*attributes & ~bit); };
    // Both bits are written each time, so an earlier mode leaves nothing behind: the direct mode
    // clears QUEUED, the after-last-page mode clears DIRECT, and the immediate mode clears both.
    if (type == KB_PRINTER_LONG_SPOOLING) {
        if (value < KB_SPOOL_DIRECT || value > KB_SPOOL_AFTER_LAST_PAGE) return false;
        set(win::PRINTER_ATTRIBUTE_DIRECT, value == KB_SPOOL_DIRECT);
        set(win::PRINTER_ATTRIBUTE_QUEUED, value == KB_SPOOL_AFTER_LAST_PAGE);
        return true;
    }
    // The remaining properties are switches and take just 0 or 1.
    if (value != 0 && value != 1) return false;
    switch (type) {
    case KB_PRINTER_LONG_HOLD_MISMATCHED: set(win::PRINTER_ATTRIBUTE_ENABLE_DEVQ, value); return true;
    case KB_PRINTER_LONG_COMPLETE_FIRST: set(win::PRINTER_ATTRIBUTE_DO_COMPLETE_FIRST, value); return true;
    case KB_PRINTER_LONG_KEEP_PRINTED: set(win::PRINTER_ATTRIBUTE_KEEPPRINTEDJOBS, value); return true;
    // Inverted as in attributeProperty: value 1 clears RAW_ONLY.
    case KB_PRINTER_LONG_ADVANCED_FEATURES: set(win::PRINTER_ATTRIBUTE_RAW_ONLY, !value); return true;
    default: return false;
    }
}

extern "C" KB_API int32_t kbGetPrinterName(int32_t size, char *buffer) {
    return guardExport(ERR_MEMORY_OR_BUFFER, [&] { return printerNames(size, buffer); });
}

extern "C" KB_API int32_t kbGetPrinterString(const char *name, int32_t type, int32_t size, char *buffer) {
    return guardExport(ERR_MEMORY_OR_BUFFER, [&] {
        // What `name` means depends on the type: a printer for the first three, unused for the
        // server list, a server for the processors, and "server,processor" for the datatypes.
        switch (type) {
        case KB_PRINTER_STRING_SERVER:
        case KB_PRINTER_STRING_PROCESSOR:
        case KB_PRINTER_STRING_DATATYPE: return infoString(name, type, size, buffer);
        case KB_PRINTER_STRING_SERVERS: return serverNames(size, buffer);
        case KB_PRINTER_STRING_PROCESSORS: return processorNames(name, size, buffer);
        case KB_PRINTER_STRING_DATATYPES: return datatypeNames(name, size, buffer);
        default: return ERR_BAD_ARGUMENT;
        }
    });
}

extern "C" KB_API int32_t kbSetPrinterString(const char *name, int32_t type, const char *text) {
    return guardExport(ERR_MEMORY_OR_BUFFER, [&] { return setInfoString(name, type, text); });
}

extern "C" KB_API int32_t kbGetPrinterLong(const char *name, int32_t type) {
    return guardExport(ERR_MEMORY_OR_BUFFER, [&] {
        if (!validAttributeQuery(name, type)) return ERR_BAD_ARGUMENT;
        OpenedPrinter p(name, win::PRINTER_ACCESS_USE);
        std::vector<uint8_t> record;
        if (const int32_t rc = readAttributes(p, &record)) return rc;
        // The level-5 record is used because it carries the attributes without the bulk of level
        // 2.
        return attributeProperty(reinterpret_cast<const win::PRINTER_INFO_5A *>(record.data())->Attributes,
                                 type);
    });
}

extern "C" KB_API int32_t kbSetPrinterLong(const char *name, int32_t type, int32_t value) {
    return guardExport(ERR_MEMORY_OR_BUFFER, [&] {
        if (!validAttributeQuery(name, type)) return ERR_BAD_ARGUMENT;
        // A trial run on a dummy value rejects a bad `value` before the printer is opened with
        // full access.
        win::DWORD probe = 0;
        if (!withAttributeProperty(&probe, type, value)) return ERR_BAD_ARGUMENT;
        OpenedPrinter p(name, win::PRINTER_ALL_ACCESS);
        std::vector<uint8_t> record;
        if (const int32_t rc = readAttributes(p, &record)) return rc;
        auto *info = reinterpret_cast<win::PRINTER_INFO_5A *>(record.data());
        // The result needs no check, since the same type and value passed the trial run. The
        // record's other members go back as they were read.
        withAttributeProperty(&info->Attributes, type, value);
        if (!win::SetPrinterA(p.handle, 5, record.data(), 0)) return ERR_PRINTER_REFUSED;
        return 0;
    });
}
