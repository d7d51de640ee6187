// The printers the platform knows: the CUPS queues and the built-in virtual
// printer, which is always there.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace win {

inline constexpr const char *VIRTUAL_PRINTER_PORT = "XPSPort:";
// Port of every CUPS queue: where a queue prints is the scheduler's business.
inline constexpr const char *SPOOLER_PORT = "CUPS:";

// Every printer name: the CUPS queues, then the virtual printer.
std::vector<std::string> listPrinterNames();
// The default printer: the scheduler's, else the virtual printer.
std::string defaultPrinterName();
// The port a listed printer prints to ("" for a name not listed).
std::string printerPortName(std::string_view printer);

} // namespace win
