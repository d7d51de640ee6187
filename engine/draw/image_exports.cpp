// Free drawing of images on the current page: kbDrawImage (a file, looked
// up in the image folder first) and kbDrawImageData (an image in memory),
// placed in a box of 0.01 mm like form items.
#include <algorithm>
#include <climits>

#include "core/command_recorder.h"
#include "core/export_guard.h"
#include "core/form_position.h"
#include "core/job_folders.h"
#include "core/job_table.h"
#include "core/page_start.h"
#include "core/result_codes.h"
#include "core/string_modes.h"
#include "core/units.h"
#include "draw/device_layer.h"
#include "draw/image_draw.h"
#include "draw/image_file.h"
#include "kbrapi101.h"
#include "platform/win.h"

namespace {

constexpr int32_t ERR_IMAGE_FILE = -42;
constexpr int32_t ERR_IMAGE_FORMAT = -43;
constexpr int32_t ERR_IMAGE_DRAW = -64;
constexpr uint32_t IMAGE_DPI_MAX = 10000;

// What the image drawers' results mean to the caller of kbDrawImage: the
// file not opened, not an image of a known kind, no memory, not drawn.
// Every failure is passed on. The drawers also give -2 for a file that
// opens but that the decoder of its kind cannot open as one (a TIFF on
// every output, a PNG or TIFF on PDF pages): that is no picture, as its
// format failure says on every output.
int32_t fileResult(int32_t rc, const char *path) {
    switch (rc) {
    case 0: return 0;
    case -2: return undecodedFileResult(path) == -3 ? ERR_IMAGE_FORMAT : ERR_IMAGE_FILE;
    case -3:
    case -4:
    case -5:
    case -11: return ERR_IMAGE_FORMAT;
    case -8:
    case -9: return ERR_OUT_OF_MEMORY;
    default: return rc < 0 ? ERR_IMAGE_DRAW : 0;
    }
}

// An image in memory: data that is no image of a known kind, or that does
// not decode, is a format failure.
int32_t dataResult(int32_t rc) {
    switch (rc) {
    case 0: return 0;
    case -2:
    case -3:
    case -4:
    case -5:
    case -11: return ERR_IMAGE_FORMAT;
    case -8:
    case -9: return ERR_OUT_OF_MEMORY;
    default: return rc < 0 ? ERR_IMAGE_DRAW : 0;
    }
}

// The box in device dots: the first corner and the differences of the
// corners.
struct DeviceRect {
    int32_t x, y, w, h;
};

// The checks before the page: the resolution, a box that has room when the
// image is fitted to it, and the raster operation. 0 or -2; the box comes
// back in order.
int32_t checkImageArguments(uint32_t imageDpi, int32_t mode, int32_t &x1, int32_t &y1, int32_t &x2, int32_t &y2,
                            win::DWORD *rop) {
    if (imageDpi > IMAGE_DPI_MAX) return ERR_BAD_ARGUMENT;
    if (imageDpi == 0 && (x1 == x2 || y1 == y2)) return ERR_BAD_ARGUMENT;
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    if (mode == KB_IMAGE_TRANSPARENT_WHITE) *rop = win::SRCAND;
    else if (mode == KB_IMAGE_OPAQUE) *rop = win::SRCCOPY;
    else return ERR_BAD_ARGUMENT;
    return 0;
}

// A PDF page takes no metafile, but what is taken for one and is none is
// no picture, as every other output reports it: drawDib's failure for it,
// or 0 to draw.
int32_t notAPictureForPdf(const JobContext &job, const char *path) {
    ImageKind kind = ImageKind::Unknown;
    if (!isPdf(job) || imageFileKind(path, &kind) != 0 || kind != ImageKind::Metafile) return 0;
    return metafileFileCheck(path);
}

DeviceRect deviceRect(const JobContext &job, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    const int32_t left = formToDeviceX(job, hundredthMmToTwips(x1));
    const int32_t top = formToDeviceY(job, hundredthMmToTwips(y1));
    const int32_t right = formToDeviceX(job, hundredthMmToTwips(x2));
    const int32_t bottom = formToDeviceY(job, hundredthMmToTwips(y2));
    return {left, top, saturateToInt32(int64_t{right} - left), saturateToInt32(int64_t{bottom} - top)};
}

int32_t drawImageFile(int32_t handle, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t imageDpi,
                      int32_t mode, const char *path) {
    JobContext *job = liveJob(handle);
    if (!job) return ERR_BAD_HANDLE;
    if (!path) return ERR_BAD_ARGUMENT;
    win::DWORD rop = 0;
    if (const int32_t rc = checkImageArguments(imageDpi, mode, x1, y1, x2, y2, &rop); rc != 0) return rc;
    if (const int32_t rc = beginPageIfNeeded(handle); rc != 0) return rc;
    beginPlainItem(handle);
    const AnsiArgument name(path, job->stringMode);
    if (isRecording(*job))
        return recordDrawImage(handle, x1, y1, x2, y2, static_cast<int32_t>(imageDpi), mode,
                               name.get() ? name.get() : "");
    const DeviceRect r = deviceRect(*job, x1, y1, x2, y2);
    auto draw = [&](const char *file) {
        if (const int32_t rc = notAPictureForPdf(*job, file); rc != 0) return rc;
        return drawDib(handle, reinterpret_cast<KBHWND>(job->window), reinterpret_cast<KBHDC>(job->outputDc),
                       job->zoom, job->outputDpi, file, static_cast<int32_t>(imageDpi), r.x, r.y, r.w, r.h, rop,
                       job->imageFit);
    };
    char inFolder[FOLDER_PATH_SIZE] = {};
    const char *tried = name.get();
    int32_t rc;
    if (makePathInFolder(handle, FOLDER_IMAGES, name.get(), inFolder) == 0) {
        tried = inFolder;
        rc = draw(inFolder);
        if (rc == -2) {
            tried = name.get();
            rc = draw(name.get());
        }
    } else {
        rc = draw(name.get());
    }
    return fileResult(rc, tried);
}

int32_t drawImageData(int32_t handle, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t imageDpi,
                      int32_t mode, int32_t size, const void *data) {
    JobContext *job = liveJob(handle);
    if (!job) return ERR_BAD_HANDLE;
    if (!data || size <= 0) return ERR_BAD_ARGUMENT;
    win::DWORD rop = 0;
    if (const int32_t rc = checkImageArguments(imageDpi, mode, x1, y1, x2, y2, &rop); rc != 0) return rc;
    if (const int32_t rc = beginPageIfNeeded(handle); rc != 0) return rc;
    beginPlainItem(handle);
    if (isRecording(*job))
        return recordDrawImageData(handle, x1, y1, x2, y2, static_cast<int32_t>(imageDpi), mode, size,
                                   static_cast<const uint8_t *>(data));
    const DeviceRect r = deviceRect(*job, x1, y1, x2, y2);
    // A JPEG is told by its start marker, so Exif pictures are drawn too.
    const ImageKind kind = imageKindFromData(static_cast<const uint8_t *>(data), static_cast<size_t>(size));
    if (isPdf(*job) && kind == ImageKind::Metafile) {
        if (const int32_t rc = metafileDataCheck(data, size); rc != 0) return dataResult(rc);
    }
    return dataResult(drawDibDataOfKind(kind, handle, job->window, job->outputDc, job->zoom, job->outputDpi,
                                        size, data, static_cast<int32_t>(imageDpi), r.x, r.y, r.w, r.h, rop,
                                        job->imageFit));
}

} // namespace

extern "C" KB_API int32_t kbDrawImage(int32_t handle, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                      uint32_t imageDpi, int32_t mode, const char *path) {
    return guardExport(ERR_IMAGE_DRAW,
                       [&] { return drawImageFile(handle, x1, y1, x2, y2, imageDpi, mode, path); });
}

extern "C" KB_API int32_t kbDrawImageData(int32_t handle, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                          uint32_t imageDpi, int32_t mode, int32_t size, const void *data) {
    return guardExport(ERR_IMAGE_DRAW,
                       [&] { return drawImageData(handle, x1, y1, x2, y2, imageDpi, mode, size, data); });
}
