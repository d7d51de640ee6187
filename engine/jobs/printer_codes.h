// Result codes of the printer exports: printer queries, printer settings,
// the print dialogs. The codes every export shares are in result_codes.h.
#pragma once

#include <cstdint>

#include "core/result_codes.h"

constexpr int32_t ERR_MEMORY_OR_BUFFER = -4;         // out of memory, or no buffer to write to
constexpr int32_t ERR_PRINTER_NOT_LISTED = -10;      // not in WIN.INI [Devices], or no default printer
constexpr int32_t ERR_PRINTER_DATA = -11;            // printer cannot be opened or queried; ResetDCA failed
constexpr int32_t ERR_DIALOG_CANCELLED = -12;        // cancelled, or failed twice
constexpr int32_t ERR_NO_PRINTERS = -17;             // enumeration failed or found nothing
constexpr int32_t ERR_PRINTER_SETTINGS_UNREAD = -20; // kbGetPrinterDevMode
constexpr int32_t ERR_DELETE_DC = -24;
constexpr int32_t ERR_SETTINGS_DIALOG = -25;       // the driver's settings dialog cancelled or failed
constexpr int32_t ERR_PRINTER_CHOSEN = -36;        // the job already has a printer
constexpr int32_t ERR_SETTINGS_FILE_DAMAGED = -43; // a printer-settings file shorter than it says
constexpr int32_t ERR_SETTINGS_FILE_NOT_CREATED = -45;
constexpr int32_t ERR_PRINTER_NOT_OPENED_FOR_USE = -91;
constexpr int32_t ERR_NO_DEFAULT_PRINTER_NAME = -103;
constexpr int32_t ERR_PRINTER_QUERY = -128;   // cannot be opened or queried; no processors or datatypes
constexpr int32_t ERR_PRINTER_REFUSED = -129; // the spooler refused the change (SetPrinterA)
