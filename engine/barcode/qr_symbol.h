// The QR Code and Micro QR drawers of the barcode front.
#pragma once

#include <cstdint>

#include "barcode/barcode_params.h"

// Types 10 and 11 (drawQrCode) and 12 (drawMicroQr): the symbol fills the
// square of params.height dots at (x, y), turned counter-clockwise by
// params.direction. Result: the modules per side (also in the measuring
// pass, which draws nothing); ERR_BAD_ARGUMENT for a size of 0 dots or
// less or a symbol beyond 32-bit device coordinates; ERR_BARCODE_LENGTH
// when the data does not fit.
int32_t drawQrCode(int32_t handle, BarcodeParams &params, const char *data);
int32_t drawMicroQr(int32_t handle, BarcodeParams &params, const char *data);
// Whether the data fits the symbol at the parameters' level and version:
// 0, or the drawers' ERR_BARCODE_LENGTH. Nothing is drawn.
int32_t qrCodeDataFits(const BarcodeParams &params, const char *data);
int32_t microQrDataFits(const BarcodeParams &params, const char *data);
