// EAN-13, EAN-8 and UPC (UPC-A or UPC-E by the data's length): the
// symbology of ISO/IEC 15420, drawn without human-readable digits, with
// guards as long as the other bars.
#pragma once

#include <cstdint>

#include "barcode/barcode_params.h"

// Each writes the readable text, then returns the symbol's width in dots
// (drawing it unless measuring), or ERR_BARCODE_CHAR / ERR_BARCODE_LENGTH
// before anything is written, or -2 for a symbol that does not fit.
int32_t drawEan13(int32_t handle, BarcodeParams &params, const char *data, BarcodeText text);
int32_t drawEan8(int32_t handle, BarcodeParams &params, const char *data, BarcodeText text);
int32_t drawUpc(int32_t handle, BarcodeParams &params, const char *data, BarcodeText text);
