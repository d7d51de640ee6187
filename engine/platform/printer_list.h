// The printers the platform knows: the built-in virtual printer, always.
// The spooler's own destinations are added here.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace win {

inline constexpr const char *VIRTUAL_PRINTER_PORT = "XPSPort:";

// Every printer name, the virtual printer included.
std::vector<std::string> listPrinterNames();
// The default printer: the spooler's, else the virtual printer.
std::string defaultPrinterName();
// The port a listed printer prints to ("" for a name not listed).
std::string printerPortName(std::string_view printer);

} // namespace win
