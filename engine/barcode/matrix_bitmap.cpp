/*
 * Stretches a 1-bit picture onto a box by one of two routes. A PDF job outside a capture hands the
 * bits to the PDF document as a named image; otherwise they are scaled into a white work bitmap,
 * which is then copied to the device. A job that is not live or an empty box draws nothing.
 */
#include "barcode/matrix_bitmap.h"

#include <cstdio>
#include <cstdlib>

#include "core/device_kind.h"
#include "core/job_table.h"
#include "draw/device_layer.h"
#include "pdf/pdf_facade.h"

namespace {

void blitPicture(int32_t handle, win::HDC dc, int32_t x, int32_t y, int32_t width, int32_t height,
                 const MatrixPicture &picture) {
    win::HBITMAP bitmap = nullptr;
    win::HGDIOBJ initial = nullptr;
    win::HDC work = createWorkDc(handle, width, height, &bitmap, &initial);
    if (!work) return;
    fillDcWhite(work, width, height);
    win::SetStretchBltMode(work, win::BLACKONWHITE);
    // abs because a header may carry a negative height, which marks rows stored from the top down.
    win::StretchDIBits(work, 0, 0, width, height, 0, 0, picture.header.biWidth,
                       std::abs(picture.header.biHeight), picture.bits.data(),
                       reinterpret_cast<const win::BITMAPINFO *>(&picture.header), win::DIB_RGB_COLORS,
                       win::SRCCOPY);
    devSetStretchBltMode(handle, dc, win::BLACKONWHITE);
    // Upper left, upper right and lower left corner; PlgBlt derives the fourth.
    const win::POINT corners[3] = {{x, y}, {x + width, y}, {x, y + height}};
    devPlgBlt(handle, dc, corners, work, 0, 0, width, height, nullptr, 0, 0);
    // The bitmap must be deselected before it can be deleted.
    win::SelectObject(work, initial);
    win::DeleteObject(bitmap);
    win::DeleteDC(work);
}

} // namespace

void drawMatrixPicture(int32_t handle, win::HDC dc, int32_t x, int32_t y, int32_t width, int32_t height,
                       const MatrixPicture &picture) {
    JobContext *job = liveJob(handle);
    if (!job || width <= 0 || height <= 0) return;
    if (!isPdf(*job) || job->pdfCaptureActive) {
        blitPicture(handle, dc, x, y, width, height, picture);
        return;
    }
    char name[32];
    // Counting up first gives successive images of a job different names.
    std::snprintf(name, sizeof name, "@$%d", ++job->imageNameCounter);
    pdfDrawImage(job->pdfDocument, name, 0, nullptr, x, y, width, height, &picture.header, picture.colours, 0,
                 picture.bits.data(), 1);
}
