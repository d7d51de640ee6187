// The width-modulated symbologies, of narrow and wide elements: Code 39
// (ISO/IEC 16388), NW-7 (Codabar) and ITF, interleaved 2 of 5 (ISO/IEC
// 16390). Drawn without human-readable characters or quiet zone.
#pragma once

#include <cstdint>

#include "barcode/barcode_params.h"

// Each writes the readable text, then returns the symbol's width in dots
// (drawing it unless measuring), or ERR_BARCODE_CHAR / ERR_BARCODE_LENGTH
// before anything is written, or -2 for a symbol that does not fit.
int32_t drawCode39(int32_t handle, BarcodeParams &params, const char *data, BarcodeText text);
int32_t drawNw7(int32_t handle, BarcodeParams &params, const char *data, BarcodeText text);
int32_t drawItf(int32_t handle, BarcodeParams &params, const char *data, BarcodeText text);
