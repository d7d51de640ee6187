/*
 * Answers which printers exist, which one is the default and what port a printer prints to, asking
 * the scheduler afresh each time. When it cannot be reached, the virtual printer alone is listed
 * and is the default. A default name counts only if it matches a listed queue, ignoring case, and
 * the queue's own spelling is returned.
 */
#include "platform/printer_list.h"

#include <strings.h>

#include "platform/spool_internal.h"
#include "platform/spool_ipp.h"
#include "platform/win_gdi.h"

namespace win {

std::vector<std::string> listPrinterNames() {
    std::vector<spool::Queue> queues;
    std::string def;
    DWORD error = 0;
    std::vector<std::string> names;
    if (spool::listQueues(&queues, &def, &error))
        for (const spool::Queue &q : queues) names.push_back(q.name);
    names.emplace_back(VIRTUAL_PRINTER_NAME);
    return names;
}

std::string defaultPrinterName() {
    std::vector<spool::Queue> queues;
    std::string def;
    DWORD error = 0;
    if (spool::listQueues(&queues, &def, &error) && !def.empty())
        for (const spool::Queue &q : queues)
            if (strcasecmp(q.name.c_str(), def.c_str()) == 0) return q.name;
    return VIRTUAL_PRINTER_NAME;
}

std::string printerPortName(std::string_view printer) {
    if (spool::isVirtualPrinter(printer)) return VIRTUAL_PRINTER_PORT;
    spool::Queue q;
    DWORD error = 0;
    return spool::findQueue(printer, &q, &error) ? SPOOLER_PORT : "";
}

} // namespace win
