// The barcode front: the one dispatcher behind kbDrawBarcode,
// kbDrawBarcodeEx and the form's BIG barcode items.
#pragma once

#include <cstdint>

// Readable-text buffers: the exports' work buffer, and what a BIG item
// drawer passes (every linear text fits both).
constexpr int32_t BARCODE_TEXT_SIZE = 208;
constexpr int32_t BARCODE_ITEM_TEXT_SIZE = 112;

constexpr int32_t BARCODE_MEASURE = 0;
constexpr int32_t BARCODE_DRAW = 1;

// Checks the arguments, builds the symbol's parameters and, with drawFlag
// BARCODE_DRAW, draws it on the job's current page (opened if need be) with
// a black pen and brush; BARCODE_MEASURE only validates and measures (at
// zoom 100 and 300 dpi). x, y, height and gap are hundredths of a
// millimetre from the form's origin; paramText may be null; text receives
// the readable text (textSize bytes; may be null only for types 10 to 14).
//
// Result: 0 or more on success (the width in dots for linear symbols); -3
// no live job; -2 a bad argument, a two-dimensional parameter out of range,
// a value that does not fit 32-bit device coordinates, or a type without a
// drawer; -50 / -51 pen / brush not made; the page start's code; the
// drawer's -65 / -66. Empty data returns 0 and draws nothing. On recording
// jobs nothing is drawn: linear types are measured, two-dimensional ones
// checked (checkMatrixBarcodeData).
int32_t drawBarcodeSymbol(int32_t handle, int32_t x, int32_t y, int32_t height, const char *paramText,
                          int32_t gap, int32_t type, int32_t checkFlag, int32_t direction, const char *data,
                          char *text, int32_t textSize, int32_t drawFlag);

// The data check of the two-dimensional types (10 to 14) against the symbol
// paramText describes (as drawBarcodeSymbol reads it), without a job or a
// page: 0 when it fits (and for other types and empty data), else the code
// drawBarcodeSymbol gives for the same data: ERR_BARCODE_LENGTH for data
// the symbol cannot hold, ERR_BAD_ARGUMENT for a parameter out of range or
// a size no symbol has (also a MicroPDF417 text no version holds).
int32_t checkMatrixBarcodeData(int32_t type, const char *paramText, const char *data);

// kbDrawBarcode's caller gives no size for the text: it is handed back
// within this many bytes, terminator included, in either string mode.
constexpr int32_t BARCODE_CALLER_TEXT_LIMIT = 100;
// The readable text (code page 932) as kbDrawBarcode hands it back, UTF-8
// when utf8 is set, into `out` of BARCODE_CALLER_TEXT_LIMIT bytes; false
// when it does not fit there.
bool barcodeTextForCaller(const char *text, bool utf8, char *out);
