// Code 128 (ISO/IEC 15417) from the caller's own list of symbol values,
// start code first: the optional check value and the stop code are added.
// drawCode128 works in whole dots or, on PDF output, hundredths of a dot;
// drawCode128Fine always in thousandths, its parameter widths given in
// micrometres.
#pragma once

#include <cstdint>

#include "barcode/barcode_params.h"

// Each writes the check value in decimal when it is asked for (else an empty
// text), then returns the symbol's width in dots (drawing it unless
// measuring), or ERR_BARCODE_CHAR / ERR_BARCODE_LENGTH before anything is
// written, or -2 for a symbol that does not fit.
int32_t drawCode128(int32_t handle, BarcodeParams &params, const char *data, BarcodeText text);
int32_t drawCode128Fine(int32_t handle, BarcodeParams &params, const char *data, BarcodeText text);

// Module counts of the six elements (bar, space, ...) of values 0 to 106.
extern const char CODE128_PATTERNS[107][7];
