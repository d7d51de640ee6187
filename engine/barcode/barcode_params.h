// What every barcode drawer shares: the symbology codes, the record the
// front fills for each call, the readable-text buffer and the readers of
// parameter texts and value lists.
#pragma once

#include <cstdint>

#include "core/result_codes.h"
#include "platform/win_types.h"

// BarcodeType: the symbology codes of the exports, barcode fields and BIG items.
constexpr int32_t BARCODE_EAN13 = 1;
constexpr int32_t BARCODE_EAN8 = 2;
constexpr int32_t BARCODE_CODE39 = 3;
constexpr int32_t BARCODE_NW7 = 4;
constexpr int32_t BARCODE_ITF = 5;
constexpr int32_t BARCODE_RESERVED = 6;
constexpr int32_t BARCODE_CODE128 = 7;
constexpr int32_t BARCODE_CUSTOMER = 8;
constexpr int32_t BARCODE_UPC = 9;
constexpr int32_t BARCODE_QR = 10;
constexpr int32_t BARCODE_QR_TURNED = 11;
constexpr int32_t BARCODE_MICRO_QR = 12;
constexpr int32_t BARCODE_PDF417 = 13;
constexpr int32_t BARCODE_MICRO_PDF417 = 14;
constexpr int32_t BARCODE_CODE128_FINE = 27;

// Types 10 to 14: two-dimensional, without readable text.
inline bool isMatrixBarcode(int32_t type) { return type >= BARCODE_QR && type <= BARCODE_MICRO_PDF417; }

// Built by the front for one call, zero-filled first. Positions and lengths
// are output dots; the width fields are in the drawer's unit (dots,
// hundredths or thousandths of a dot) and barWidths[0] is -1 when no
// parameter text was given. Drawers may overwrite widths and height.
struct BarcodeParams {
    win::HDC dc;
    int32_t type;
    int32_t zoom;
    int32_t dpi;
    int32_t deviceKind; // 0 in the measuring pass: drawers only compute the width
    int32_t x, y;
    int32_t height;
    int32_t gap;
    int32_t checkFlag;
    int32_t direction; // quarter turns: clockwise for linear symbols
    int32_t barWidths[4];
    int32_t spaceWidths[4];
    int32_t qrErrorLevel, qrVersion, qrMask;
    int32_t pdf417ErrorLevel, pdf417Columns, pdf417Rows;
    int32_t microPdf417Version;
    int32_t moduleRatio;
};

// A length of v hundredths of a millimetre in device units at `zoom`
// percent and `dpi`, times `scale` (1 dots, 100 hundredths, 1000 thousandths
// of a dot; micrometres take 100 to thousandths): v x scale x zoom / 100 x
// dpi / 2540, multiplied out first and rounded once to the nearest unit
// (halves away from zero), so that widths keep their ratios. Held to 64 bits.
int64_t barcodeLength(int64_t v, int64_t scale, int32_t zoom, int32_t dpi);

// A drawer's readable-text buffer of `size` bytes, terminator included.
struct BarcodeText {
    char *buffer;
    int32_t size;
};
// Writes `length` bytes and a terminator: 0, or ERR_BARCODE_LENGTH (nothing
// written) when they do not fit.
int32_t writeBarcodeText(BarcodeText text, const char *chars, int32_t length);

// The n-th (from 1) comma-separated number of a parameter text; 0 for a null
// or empty text and for a missing or empty field. Double-byte characters are
// skipped whole and never count as commas.
int32_t paramNumber(const char *text, int32_t n);

// Copies text[*position ...] up to the next comma, `length` or 8 characters
// into token (9 bytes, terminated); *position then points one past the
// character it stopped at. Returns the token's length.
constexpr int32_t BARCODE_TOKEN_SIZE = 9;
int32_t nextToken(int32_t *position, int32_t length, const char *text, char *token);
// A token as a decimal number (0 when it is not one), held to 32 bits.
int32_t tokenValue(const char *token);
