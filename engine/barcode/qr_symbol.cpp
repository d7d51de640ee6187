/*
 * Draws QR Code and Micro QR symbols onto the page, and tests whether data fits one. Both drawers
 * go through drawSymbol, which encodes the data, works out the placement from the resulting module
 * count, builds and turns the matrix, and sends it out as rectangles or as a one-bit picture. The
 * measuring pass leaves after the placement check, so it reports the same argument and length
 * errors as a drawing pass. The fit tests share the encoding step with the drawers, so they apply
 * the same limits.
 */
#include "barcode/qr_symbol.h"

#include <cstring>

#include "barcode/matrix_bitmap.h"
#include "barcode/qr_encode.h"
#include "barcode/qr_matrix.h"
#include "core/device_kind.h"
#include "core/job_table.h"
#include "core/result_codes.h"
#include "draw/device_layer.h"
#include "draw/dib_image.h"

namespace {

// How the modules reach the page.
enum class QrOutput { Hundredths, Picture, Dots };

// Kept in 64 bits so that the factor of 100 and the growth can be checked by placementFits before
// coordinates are narrowed to int.
struct QrPlacement {
    QrOutput output;
    int64_t x, y, size; // in the output's unit
    int64_t grow;       // added on every side of a module
};

// Module growth: whole dots take the adjustment per 2000 of a module (QR
// Code of the module's whole dots, Micro QR of its exact width), hundredths
// per 20.
QrPlacement placeSymbol(const JobContext &job, const BarcodeParams &p, int32_t n, bool micro) {
    const int64_t g = micro ? job.microQrModuleAdjust : job.qrModuleAdjust;
    const int64_t size = p.height;
    if (isPdf(job) && job.barcodeWholeDots == 0)
        return {QrOutput::Hundredths, int64_t{p.x} * 100, int64_t{p.y} * 100, size * 100, g * size / n / 20};
    // Below one and a half dots per module a picture is scaled instead of drawing rectangles. With
    // 21 modules, 31 dots (62 < 63) take the picture and 32 dots the rectangles.
    if (size * 2 < int64_t{n} * 3) return {QrOutput::Picture, p.x, p.y, size, 0};
    // The order of the divisions matters: for 100 dots, 17 modules and an adjustment of 1800,
    // Micro QR gets 10588 / 2000 = 5, while QR Code's rule would give 5 * 1800 / 2000 = 4.
    const int64_t grow = micro ? size * g / n / 2000 : size / n * g / 2000;
    return {QrOutput::Dots, p.x, p.y, size, grow};
}

bool fits32(int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; }

// Tests the outermost edges including growth, so the casts in drawModuleRectangles lose nothing.
bool placementFits(const QrPlacement &q) {
    return fits32(q.x - q.grow) && fits32(q.y - q.grow) && fits32(q.x + q.size + q.grow) &&
           fits32(q.y + q.size + q.grow);
}

void drawModuleRectangles(int32_t handle, win::HDC dc, const QrPlacement &q, const QrMatrix &m) {
    const int32_t n = m.n;
    // Edges are computed from the origin, so rounding does not add up and neighbours share an
    // edge. For 32 dots and 21 modules they start 0, 1, 3, 4, and the last one is exactly q.size.
    const auto edge = [&](int64_t origin, int32_t i) { return origin + i * q.size / n; };
    for (int32_t j = 0; j < n; ++j)
        for (int32_t i = 0; i < n; ++i) {
            if (!m.dark(i, j)) continue;
            const auto left = static_cast<int>(edge(q.x, i) - q.grow);
            const auto top = static_cast<int>(edge(q.y, j) - q.grow);
            const auto right = static_cast<int>(edge(q.x, i + 1) + q.grow);
            const auto bottom = static_cast<int>(edge(q.y, j + 1) + q.grow);
            if (q.output == QrOutput::Hundredths) devRectangle100(handle, dc, left, top, right, bottom);
            else devRectangle(handle, dc, left, top, right, bottom);
        }
}

// n x n pixels, bottom row first, 0 bits dark (colour 0 black, 1 white).
bool makeQrPicture(const QrMatrix &m, MatrixPicture &picture) {
    const int32_t n = m.n;
    const int64_t stride = matrixPictureStride(n);
    try {
        // Starts out white, including the padding at the end of each row; the loop then clears the
        // bits of dark modules.
        picture.bits.assign(static_cast<size_t>(stride * n), 0xFF);
    } catch (const std::bad_alloc &) {
        return false;
    }
    for (int32_t y = 0; y < n; ++y) {
        uint8_t *row = picture.bits.data() + (n - 1 - y) * stride;
        for (int32_t x = 0; x < n; ++x)
            if (m.dark(x, y)) row[x >> 3] &= static_cast<uint8_t>(~(0x80 >> (x & 7)));
    }
    picture.header = dibInfoHeader(n, n, 1, static_cast<uint32_t>(stride * n));
    picture.header.biClrUsed = picture.header.biClrImportant = 2;
    picture.colours[0] = {0, 0, 0, 0};
    picture.colours[1] = {255, 255, 255, 0};
    return true;
}

// The data at the level and in the version the parameters ask for.
bool encodeSymbol(const BarcodeParams &p, const char *data, bool micro, QrCodewords &symbol) {
    const auto *text = reinterpret_cast<const uint8_t *>(data);
    // The data must be zero-terminated; the bound keeps the length within int32_t.
    const auto length = static_cast<int32_t>(strnlen(data, INT32_MAX));
    return micro ? encodeMicroQrCodewords(text, length, p.qrErrorLevel, p.qrVersion, symbol)
                 : encodeQrCodewords(text, length, p.qrErrorLevel, p.qrVersion, symbol);
}

int32_t drawSymbol(int32_t handle, BarcodeParams &p, const char *data, bool micro) {
    if (p.height <= 0) return ERR_BAD_ARGUMENT;
    JobContext *job = liveJob(handle);
    if (!job) return ERR_BAD_HANDLE;
    QrCodewords symbol;
    // Needed for measuring as well, because the encoder settles the version and with it the number
    // of modules.
    if (!encodeSymbol(p, data, micro, symbol)) return ERR_BARCODE_LENGTH;
    const int32_t n = micro ? microQrModules(symbol.version) : qrModules(symbol.version);
    const QrPlacement q = placeSymbol(*job, p, n, micro);
    if (!placementFits(q)) return ERR_BAD_ARGUMENT;
    // Device kind 0 is the measuring pass: the result is known here without building a matrix.
    if (p.deviceKind == 0) return n;

    QrMatrix m;
    if (micro) buildMicroQrMatrix(symbol, p.qrErrorLevel, p.qrMask, m);
    else buildQrMatrix(symbol, p.qrErrorLevel, p.qrMask, m);
    // After building, since placement and format information rely on the upright layout. A
    // direction outside 1 to 3 leaves the symbol upright.
    rotateQrMatrix(p.direction, m);
    if (q.output != QrOutput::Picture) {
        drawModuleRectangles(handle, p.dc, q, m);
        return n;
    }
    MatrixPicture picture;
    if (makeQrPicture(m, picture)) drawMatrixPicture(handle, p.dc, p.x, p.y, p.height, p.height, picture);
    return n;
}

} // namespace

int32_t drawQrCode(int32_t handle, BarcodeParams &params, const char *data) {
    return drawSymbol(handle, params, data, false);
}

int32_t drawMicroQr(int32_t handle, BarcodeParams &params, const char *data) {
    return drawSymbol(handle, params, data, true);
}

int32_t qrCodeDataFits(const BarcodeParams &params, const char *data) {
    QrCodewords symbol;
    return encodeSymbol(params, data, false, symbol) ? 0 : ERR_BARCODE_LENGTH;
}

int32_t microQrDataFits(const BarcodeParams &params, const char *data) {
    QrCodewords symbol;
    return encodeSymbol(params, data, true, symbol) ? 0 : ERR_BARCODE_LENGTH;
}
