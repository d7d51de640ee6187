// The one place where each BarcodeType meets its drawer. Drawers of symbols
// with a readable text take a text buffer; the two-dimensional ones do not.
// Both return 0 or more on success (linear symbols: the width in dots) or a
// negative result code.
#pragma once

#include <cstdint>

#include "barcode/barcode_params.h"

using TextSymbolDrawer = int32_t (*)(int32_t handle, BarcodeParams &params, const char *data, BarcodeText text);
using MatrixSymbolDrawer = int32_t (*)(int32_t handle, BarcodeParams &params, const char *data);
// The two-dimensional drawers' data check alone: 0, or the code the drawer
// gives for data its symbol cannot hold.
using MatrixDataCheck = int32_t (*)(const BarcodeParams &params, const char *data);

struct BarcodeDrawer {
    TextSymbolDrawer withText = nullptr;
    MatrixSymbolDrawer matrix = nullptr;
    MatrixDataCheck fits = nullptr;
    bool exists() const { return withText || matrix; }
};

// The drawer of a type; none for a type without one (the front refuses those).
BarcodeDrawer barcodeDrawer(int32_t type);
