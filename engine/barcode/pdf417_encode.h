// PDF417 and MicroPDF417 encoding: one compaction mode for the whole text,
// the size and error correction choice, padding, Reed-Solomon error
// correction over GF(929) and the rows of modules.
#pragma once

#include <cstdint>
#include <vector>

constexpr int32_t PDF417_AUTO_LEVEL = 9;
constexpr int32_t PDF417_MAX_TEXT = 999;
constexpr int32_t MICRO_PDF417_MAX_TEXT = 366;

// Encoder outcomes.
constexpr int32_t PDF417_OK = 0;
constexpr int32_t PDF417_TOO_BIG = 1;
constexpr int32_t PDF417_BAD_SIZE = 2;

struct Pdf417Symbol {
    int32_t rows = 0, columns = 0;
    int32_t width = 0;              // modules per row
    int32_t level = 0;              // PDF417: the error correction level used
    int32_t version = 0;            // MicroPDF417: 1-34
    std::vector<int32_t> codewords; // PDF417: entry 0 is the symbol length descriptor
    std::vector<uint8_t> modules;   // rows x width, top row first, 1 dark
};

// level 0-8 or PDF417_AUTO_LEVEL (a minimum, raised as far as the size
// allows); columns 1-30 and rows 3-90, or both 0 for the automatic size.
int32_t encodePdf417(const uint8_t *text, int32_t length, int32_t level, int32_t columns, int32_t rows,
                     Pdf417Symbol &out);
// version 1-34, or 0 for the first that holds the text.
int32_t encodeMicroPdf417(const uint8_t *text, int32_t length, int32_t version, Pdf417Symbol &out);

// The k error correction codewords of data over GF(929): coefficients of
// the product of (x - 3^i), i = 1 to k.
std::vector<int32_t> pdf417ErrorCodewords(const std::vector<int32_t> &data, int32_t k);

// Turns a width x height matrix of one byte per module in place: 1 a
// quarter turn counter-clockwise (the result is height wide), 2 a half
// turn, 3 a quarter turn clockwise; other values leave it as it is.
void rotateModuleMatrix(int32_t direction, int32_t width, int32_t height, std::vector<uint8_t> &matrix);
