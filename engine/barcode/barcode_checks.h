// Data checks and check characters of the linear symbologies, shared by the
// barcode-field setter (normalizeBarcodeData) and the drawers, which run the
// same rules again when they draw.
#pragma once

#include <cstdint>

#include "barcode/barcode_params.h"

// The readable text of a linear symbol: what it encodes, check characters
// included (at most 53 bytes).
constexpr int32_t SYMBOL_TEXT_CAPACITY = 64;
struct SymbolText {
    char chars[SYMBOL_TEXT_CAPACITY];
    int32_t length;
};

// Code 128 data: at most 200 symbol values, then room for the check value
// and the stop code.
constexpr int32_t CODE128_MAX_VALUES = 200;
constexpr int32_t CODE128_STOP = 106;
struct Code128Values {
    int32_t values[CODE128_MAX_VALUES + 2];
    int32_t count;
};

// Checks a barcode-field value against its symbology and writes its readable
// text (textSize bytes, terminator included). 0; ERR_BARCODE_CHAR for a
// character or value the symbology does not take; ERR_BARCODE_LENGTH for a
// wrong length, too many values or a text that does not fit. On a failure
// the text is left as it was. Two-dimensional and unknown types are accepted
// with an empty text. The customer barcode's text is its address's readable
// form; an address without its 7-digit postal code is refused
// (ERR_BARCODE_CHAR for a character among the digits, ERR_BARCODE_LENGTH
// when they end early), as is a kanji numeral beyond 32 bits
// (ERR_BARCODE_LENGTH).
int32_t normalizeBarcodeData(int32_t type, int32_t checkFlag, const char *data, char *text, int32_t textSize);

// The same checks for the types 1 to 9 and 27, the text into `out`.
int32_t buildSymbolText(int32_t type, int32_t checkFlag, const char *data, SymbolText &out);

// Modulus-10 check digit of EAN, UPC and ITF, as the character '0' to '9'.
char checkDigitMod10(const char *digits);
// Modulus-43 check character of Code 39 (characters outside the set count 0).
char checkCharCode39(const char *data);
// Modulus-16 check character of NW-7 over all characters, start and stop
// included (characters outside the set count 20).
char checkCharNw7(const char *data);
// Modulus-103 check value over `count` symbol values, the start code first.
int32_t checkValueCode128(int32_t count, const int32_t *values);
// The 11-digit UPC-A form of a zero-suppressed UPC-E number (number system
// and six digits) into a 12-byte buffer; empty when the sixth digit is not one.
void expandUpcE(const char *upcE, char *upcA);
// A comma-separated list of Code 128 values: 0, ERR_BARCODE_LENGTH for a
// 201st value, ERR_BARCODE_CHAR for a value outside 0 to 105. The list ends
// at the first empty token.
int32_t readCode128Values(const char *data, Code128Values &out);
