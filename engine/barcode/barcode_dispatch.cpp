/*
 * Maps a barcode type to its functions through one switch. Linear types fill withText alone;
 * two-dimensional ones fill matrix and fits, and callers choose the call by which pointer is set.
 */
#include "barcode/barcode_dispatch.h"

#include "barcode/code128.h"
#include "barcode/customer_symbol.h"
#include "barcode/ean_upc.h"
#include "barcode/pdf417_symbol.h"
#include "barcode/qr_symbol.h"
#include "barcode/two_width_symbols.h"

BarcodeDrawer barcodeDrawer(int32_t type) {
    switch (type) {
    case BARCODE_EAN13: return {drawEan13, nullptr};
    case BARCODE_EAN8: return {drawEan8, nullptr};
    case BARCODE_CODE39: return {drawCode39, nullptr};
    case BARCODE_NW7: return {drawNw7, nullptr};
    case BARCODE_ITF: return {drawItf, nullptr};
    case BARCODE_CODE128: return {drawCode128, nullptr};
    case BARCODE_CUSTOMER: return {drawCustomerBarcode, nullptr};
    case BARCODE_UPC: return {drawUpc, nullptr};
    case BARCODE_CODE128_FINE: return {drawCode128Fine, nullptr};
    case BARCODE_QR:
    // Both types share one drawer; the front passes direction 0 for BARCODE_QR and the caller's
    // direction for BARCODE_QR_TURNED.
    case BARCODE_QR_TURNED: return {nullptr, drawQrCode, qrCodeDataFits};
    case BARCODE_MICRO_QR: return {nullptr, drawMicroQr, microQrDataFits};
    case BARCODE_PDF417: return {nullptr, drawPdf417, pdf417DataFits};
    case BARCODE_MICRO_PDF417: return {nullptr, drawMicroPdf417, microPdf417DataFits};
    // A type without a case here (the reserved type 6 among them) has no
    // drawer.
    default: return {};
    }
}
