// The Japanese postal customer barcode: the code string of an address drawn
// as four-state bars (long, ascender, descender, timing) of the lengths the
// parameter text gives, without quiet zone.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "barcode/barcode_params.h"

enum CustomerBarKind : uint8_t {
    CUSTOMER_BAR_LONG = 1,
    CUSTOMER_BAR_ASCENDER = 2,
    CUSTOMER_BAR_DESCENDER = 3,
    CUSTOMER_BAR_TIMING = 4,
};

// The bars of a code string in reading order; false (kinds holding the bars
// before it) at a character outside the code set.
bool customerBarKinds(std::string_view codes, std::vector<CustomerBarKind> &kinds);

// Reads the long-bar length, timing-bar length, bar width and space from
// params.barWidths[0..3], writes the address's readable form into text and
// returns the symbol's width in dots, drawing it unless measuring. -2 without
// a parameter text (no lengths), for a bar width or long bar under one unit,
// a negative timing bar or space, a timing bar longer than the long bar, or a
// symbol beyond 32-bit coordinates; ERR_CUSTOMER_ADDRESS for an address that
// cannot be converted; ERR_BARCODE_LENGTH when the readable form does not fit
// text. Nothing is drawn or written on a failure.
int32_t drawCustomerBarcode(int32_t handle, BarcodeParams &params, const char *data, BarcodeText text);
