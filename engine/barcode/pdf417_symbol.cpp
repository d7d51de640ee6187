#include "barcode/pdf417_symbol.h"

#include <cstring>

#include "barcode/matrix_bitmap.h"
#include "barcode/pdf417_encode.h"
#include "core/job_table.h"
#include "core/result_codes.h"
#include "draw/dib_image.h"

namespace {

// Without a parameter text no ratio is given: a module is then a third of a
// row high.
constexpr int32_t DEFAULT_MODULE_RATIO = 33;

bool fits32(int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; }

// Top row first, 1 bits dark (colour 0 white, 1 black).
bool makePicture(const std::vector<uint8_t> &matrix, int32_t width, int32_t height, MatrixPicture &picture) {
    const int64_t stride = matrixPictureStride(width);
    try {
        picture.bits.assign(static_cast<size_t>(stride * height), 0);
    } catch (const std::bad_alloc &) {
        return false;
    }
    for (int32_t y = 0; y < height; ++y) {
        uint8_t *row = picture.bits.data() + y * stride;
        for (int32_t x = 0; x < width; ++x)
            if (matrix[static_cast<size_t>(y) * width + x])
                row[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
    }
    picture.header = dibInfoHeader(width, -height, 1, static_cast<uint32_t>(stride * height));
    picture.header.biClrUsed = picture.header.biClrImportant = 2;
    picture.colours[0] = {255, 255, 255, 0};
    picture.colours[1] = {0, 0, 0, 0};
    return true;
}

// The data in the size and at the level the parameters ask for: 0,
// ERR_BARCODE_LENGTH when it does not fit, ERR_BAD_ARGUMENT when no such
// symbol can be made.
int32_t encodeSymbol(const BarcodeParams &p, const char *data, bool micro, Pdf417Symbol &s) {
    const size_t length = strnlen(data, PDF417_MAX_TEXT + 1);
    if (length > PDF417_MAX_TEXT) return ERR_BARCODE_LENGTH;
    const auto *text = reinterpret_cast<const uint8_t *>(data);
    const int32_t rc = micro ? encodeMicroPdf417(text, static_cast<int32_t>(length), p.microPdf417Version, s)
                             : encodePdf417(text, static_cast<int32_t>(length), p.pdf417ErrorLevel,
                                            p.pdf417Columns, p.pdf417Rows, s);
    if (rc == PDF417_TOO_BIG) return ERR_BARCODE_LENGTH;
    return rc == PDF417_OK ? 0 : ERR_BAD_ARGUMENT;
}

int32_t drawStacked(int32_t handle, BarcodeParams &p, const char *data, bool micro) {
    if (!liveJob(handle)) return ERR_BAD_HANDLE;
    if (p.height <= 0) return ERR_BAD_ARGUMENT;
    Pdf417Symbol s;
    if (const int32_t rc = encodeSymbol(p, data, micro, s); rc != 0) return rc;
    const int64_t ratio = p.moduleRatio > 0 ? p.moduleRatio : DEFAULT_MODULE_RATIO;
    const int64_t height = p.height;
    if (p.deviceKind == 0) {
        const int64_t width = height * s.width / s.rows * ratio / 100;
        return fits32(p.x + width) ? static_cast<int32_t>(width) : ERR_BAD_ARGUMENT;
    }

    int32_t imageWidth = s.width, imageHeight = s.rows;
    rotateModuleMatrix(p.direction, imageWidth, imageHeight, s.modules);
    if (p.direction == 1 || p.direction == 3) std::swap(imageWidth, imageHeight);
    int64_t drawnWidth, drawnHeight;
    if (p.direction == 1 || p.direction == 3) {
        drawnWidth = height;
        drawnHeight = int64_t{imageHeight} * height / imageWidth * ratio / 100;
    } else {
        drawnHeight = height;
        drawnWidth = int64_t{imageWidth} * height / imageHeight * ratio / 100;
    }
    if (!fits32(p.x + drawnWidth) || !fits32(p.y + drawnHeight)) return ERR_BAD_ARGUMENT;
    MatrixPicture picture;
    if (makePicture(s.modules, imageWidth, imageHeight, picture))
        drawMatrixPicture(handle, p.dc, p.x, p.y, static_cast<int32_t>(drawnWidth),
                          static_cast<int32_t>(drawnHeight), picture);
    return 0;
}

} // namespace

int32_t drawPdf417(int32_t handle, BarcodeParams &params, const char *data) {
    return drawStacked(handle, params, data, false);
}

int32_t drawMicroPdf417(int32_t handle, BarcodeParams &params, const char *data) {
    return drawStacked(handle, params, data, true);
}

int32_t pdf417DataFits(const BarcodeParams &params, const char *data) {
    Pdf417Symbol s;
    return encodeSymbol(params, data, false, s);
}

int32_t microPdf417DataFits(const BarcodeParams &params, const char *data) {
    Pdf417Symbol s;
    return encodeSymbol(params, data, true, s);
}
