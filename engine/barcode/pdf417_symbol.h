// The PDF417 and MicroPDF417 drawers of the barcode front.
#pragma once

#include <cstdint>

#include "barcode/barcode_params.h"

// Types 13 (drawPdf417) and 14 (drawMicroPdf417): the symbol params.height
// dots high (wide when turned a quarter), its modules params.moduleRatio
// percent of a row's height wide, turned counter-clockwise by
// params.direction. Result: 0 when drawn; the width in dots in the
// measuring pass; ERR_BARCODE_LENGTH for data that does not fit;
// ERR_BAD_ARGUMENT for impossible sizes.
int32_t drawPdf417(int32_t handle, BarcodeParams &params, const char *data);
int32_t drawMicroPdf417(int32_t handle, BarcodeParams &params, const char *data);
// Whether the data fits the symbol of the parameters' size and level: 0,
// or the drawers' ERR_BARCODE_LENGTH and ERR_BAD_ARGUMENT. Nothing is drawn.
int32_t pdf417DataFits(const BarcodeParams &params, const char *data);
int32_t microPdf417DataFits(const BarcodeParams &params, const char *data);
