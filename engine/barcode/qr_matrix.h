// The QR Code and Micro QR module matrix: function patterns, codeword
// placement, masks with their penalty and edge score, format and version
// information, and the quarter turns.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "barcode/qr_encode.h"

constexpr int32_t QR_MATRIX_SIDE = 177;

// Cell values: function modules carry 0x20 (0x30 when dark); a data module
// keeps its placed bit in bit 1 and its masked bit in bit 0.
constexpr uint8_t QR_CELL_FUNCTION = 0x20;
constexpr uint8_t QR_CELL_FUNCTION_DARK = 0x30;
constexpr uint8_t QR_CELL_PLACED = 0x02;
constexpr uint8_t QR_CELL_MASKED = 0x01;

// n x n modules of the largest size's storage; the cell of column x, row y
// is x * QR_MATRIX_SIDE + y.
struct QrMatrix {
    int32_t n = 0;
    std::array<uint8_t, QR_MATRIX_SIDE * QR_MATRIX_SIDE> cells{};
    uint8_t &at(int32_t x, int32_t y) { return cells[static_cast<size_t>(x * QR_MATRIX_SIDE + y)]; }
    uint8_t at(int32_t x, int32_t y) const { return cells[static_cast<size_t>(x * QR_MATRIX_SIDE + y)]; }
    bool dark(int32_t x, int32_t y) const { return (at(x, y) & 0x11) != 0; }
};

void drawQrFunctionPatterns(int32_t version, QrMatrix &m);
void placeQrCodewords(const std::vector<uint8_t> &codewords, QrMatrix &m);
void applyQrMask(int32_t mask, QrMatrix &m);
void writeQrFormatInfo(int32_t mask, int32_t level, QrMatrix &m);
void writeQrVersionInfo(int32_t version, QrMatrix &m);
int32_t qrMaskPenalty(const QrMatrix &m);

void drawMicroQrFunctionPatterns(QrMatrix &m);
void placeMicroQrCodewords(const std::vector<uint8_t> &codewords, QrMatrix &m);
void applyMicroQrMask(int32_t mask, QrMatrix &m);
void writeMicroQrFormatInfo(int32_t version, int32_t mask, int32_t level, QrMatrix &m);
int32_t microQrEdgeScore(const QrMatrix &m);

// The whole symbol, masked with `mask` (QR_AUTO_MASK: the best one) and
// carrying its format (and version) information; returns the mask used.
int32_t buildQrMatrix(const QrCodewords &symbol, int32_t level, int32_t mask, QrMatrix &m);
int32_t buildMicroQrMatrix(const QrCodewords &symbol, int32_t level, int32_t mask, QrMatrix &m);

// Quarter turns counter-clockwise as seen on the page (1 to 3; other values
// leave the matrix as it is), within the same square.
void rotateQrMatrix(int32_t direction, QrMatrix &m);
