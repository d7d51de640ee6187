#include "platform/printer_list.h"

#include "platform/win_gdi.h"

namespace win {

std::vector<std::string> listPrinterNames() { return {VIRTUAL_PRINTER_NAME}; }

std::string defaultPrinterName() { return VIRTUAL_PRINTER_NAME; }

std::string printerPortName(std::string_view printer) {
    return printer == VIRTUAL_PRINTER_NAME ? VIRTUAL_PRINTER_PORT : "";
}

} // namespace win
