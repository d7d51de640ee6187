// The barcode engine's arguments built from a BIG barcode item's parameter
// fields: the parameter text of its symbology, the bar height, direction,
// gap and check switch, and the field that holds fixed data. Shared by the
// item drawer and the barcode-field setter, which checks a value against
// the symbol the item draws.
#pragma once

#include <cstdint>
#include <string>

#include "forms/form_fields.h"

struct BigBarcodeArgs {
    int32_t type = 0;
    std::string params;
    int64_t dataField = 0;
    int32_t height = 0, direction = 0, gap = 0, check = 0; // height in 0.01 mm
};

BigBarcodeArgs bigBarcodeArgs(const TextFields &fields);
