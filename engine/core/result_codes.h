// Result codes shared by every export (negative; 0 is success).
#pragma once

#include <cstdint>

#include "kbrapi101.h" // KB_OK

constexpr int32_t ERR_BAD_ARGUMENT = -2;
constexpr int32_t ERR_BAD_HANDLE = -3;
constexpr int32_t ERR_NO_PRINTER_DEVICE = -13;
constexpr int32_t ERR_START_DOC = -14;
constexpr int32_t ERR_END_DOC = -15;
constexpr int32_t ERR_ABORT_DOC = -16;
constexpr int32_t ERR_END_PAGE_DISK = -18;
constexpr int32_t ERR_END_PAGE_MEMORY = -19;
constexpr int32_t ERR_START_PAGE = -23;
constexpr int32_t ERR_NOT_READY = -30;
constexpr int32_t ERR_DOCUMENT_STARTED = -31;
constexpr int32_t ERR_NO_DOCUMENT = -32;
constexpr int32_t ERR_NO_PAGE = -33;
constexpr int32_t ERR_PAGE_OPEN = -34;
constexpr int32_t ERR_END_PAGE = -35;
constexpr int32_t ERR_PRINTER_RESOLUTION = -37;
constexpr int32_t ERR_FILE_WRITE = -44;
constexpr int32_t ERR_COLLECTION_PAGE = -96;
constexpr int32_t ERR_NO_PACKED_RECORDING = -111;
constexpr int32_t ERR_PDF_NOT_WRITTEN = -123;

// Metafile collections and their playback.
constexpr int32_t ERR_PRINTER_NOT_INSTALLED = -10;
constexpr int32_t ERR_FILE_OPEN = -42;
constexpr int32_t ERR_FILE_SHORT = -43; // short, or damaged
constexpr int32_t ERR_NOT_COLLECTION = -116;

// Drawing and barcodes.
constexpr int32_t ERR_OUT_OF_MEMORY = -4;
constexpr int32_t ERR_PEN_FAILED = -50;
constexpr int32_t ERR_BRUSH_FAILED = -51;
constexpr int32_t ERR_BARCODE_CHAR = -65;   // character or value not allowed
constexpr int32_t ERR_BARCODE_LENGTH = -66; // wrong length, or data or text that does not fit

// A customer-barcode address that cannot be converted.
constexpr int32_t ERR_CUSTOMER_ADDRESS = -1;

// Open errors (kbGetOpenError); the open itself returns -1.
constexpr int32_t OPEN_FAILED = -1;
constexpr int32_t OPEN_ERR_KIND = -100;
constexpr int32_t OPEN_ERR_NO_WINDOW = -101;
constexpr int32_t OPEN_ERR_WINDOW_DC = -102;
constexpr int32_t OPEN_ERR_NO_DEFAULT_PRINTER = -103;
constexpr int32_t OPEN_ERR_PRINTER_DC = -104;
constexpr int32_t OPEN_ERR_MEMORY = -105;
constexpr int32_t OPEN_ERR_DEVICE = -106;
constexpr int32_t OPEN_ERR_OUTPUT_RESOLUTION = -107;
