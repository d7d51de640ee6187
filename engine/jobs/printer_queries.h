// Printer queries without a job: names, text properties, processors and
// datatypes, and the five numeric properties (kbGetPrinterName,
// kbGetPrinterString, kbSetPrinterString, kbGetPrinterLong,
// kbSetPrinterLong, declared in kbrapi101.h).
#pragma once

#include <cstdint>

#include "platform/win_types.h"

// A numeric property (KB_PRINTER_LONG_*) of spooler printer attributes.
int32_t attributeProperty(win::DWORD attributes, int32_t type);
// The attributes with a property set to `value`; false for a value the
// property does not take.
bool withAttributeProperty(win::DWORD *attributes, int32_t type, int32_t value);
