// The draw-on-DC forms of the JPEG, PNG and TIFF adapters.
#include <cstdlib>
#include <vector>

#include "draw/device_layer.h"
#include "draw/dib_image.h"
#include "draw/image_draw.h"
#include "draw/image_file.h"
#include "draw/jpeg_adapter.h"
#include "draw/png_adapter.h"
#include "draw/png_loader.h"
#include "draw/tiff_adapter.h"

using namespace win;

namespace {

// Places a decoded picture and stretches it onto `dc`; the result of
// StretchDIBits is not looked at.
void stretchPlaced(int32_t handle, HDC dc, const BITMAPINFO *info, const void *rows, int32_t zoom, int32_t dpi,
                   int32_t imageDpi, int32_t x, int32_t y, int32_t w, int32_t h, DWORD rop, int32_t fit) {
    SetErrorMode(SEM_FAILCRITICALERRORS);
    const int32_t sw = info->bmiHeader.biWidth;
    const int32_t sh = std::abs(info->bmiHeader.biHeight);
    devSetStretchBltMode(handle, dc, HALFTONE);
    const PlacedImage p = placeImageRect(sw, sh, x, y, w, h, zoom, dpi, imageDpi, fit);
    devStretchDIBits(handle, dc, p.x, p.y, p.width, p.height, 0, 0, sw, sh, rows, info, DIB_RGB_COLORS, rop);
}

int32_t drawJpeg(int32_t handle, int rc, DibHeaderStorage &header, uint8_t *rows, HDC dc, int32_t zoom,
                 int32_t dpi, int32_t imageDpi, int32_t x, int32_t y, int32_t w, int32_t h, DWORD rop,
                 int32_t fit) {
    if (rc != 0) return rc;
    stretchPlaced(handle, dc, reinterpret_cast<const BITMAPINFO *>(&header), rows, zoom, dpi, imageDpi, x, y, w,
                  h, rop, fit);
    freeDibRows(rows);
    return 0;
}

int32_t drawTiff(int32_t handle, HGLOBAL dib, BITMAPINFOHEADER *header, uint8_t *rows, HDC dc, int32_t zoom,
                 int32_t dpi, int32_t imageDpi, int32_t x, int32_t y, int32_t w, int32_t h, DWORD rop,
                 int32_t fit) {
    if (!dib) return -3;
    stretchPlaced(handle, dc, reinterpret_cast<const BITMAPINFO *>(header), rows, zoom, dpi, imageDpi, x, y, w,
                  h, rop, fit);
    GlobalUnlock(dib);
    GlobalFree(dib);
    return 0;
}

bool ntFamily() {
    OSVERSIONINFOA v{};
    v.dwOSVersionInfoSize = sizeof v;
    return GetVersionExA(&v) && v.dwPlatformId == VER_PLATFORM_WIN32_NT;
}

// Only fully opaque pixels, through a mask, onto the parallelogram of the
// placed box; the raster operation is not used.
void blitMasked(int32_t handle, HDC dc, uint32_t width, uint32_t height, int channels, const uint8_t *pixels,
                size_t rowBytes, const BITMAPINFO *info, const uint8_t *rows, const PlacedImage &p) {
    const size_t maskStride = (static_cast<size_t>(width) + 15) / 16 * 2;
    std::vector<uint8_t> mask(maskStride * height, 0);
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t *src = pixels + y * rowBytes;
        for (uint32_t x = 0; x < width; ++x)
            if (src[x * static_cast<size_t>(channels) + 3] == 255)
                mask[y * maskStride + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    }
    const int iw = static_cast<int>(width), ih = static_cast<int>(height);
    HDC memory = CreateCompatibleDC(dc);
    HBITMAP picture = memory ? CreateCompatibleBitmap(dc, iw, ih) : nullptr;
    HBITMAP maskBitmap = CreateBitmap(iw, ih, 1, 1, mask.data());
    if (memory && picture && maskBitmap) {
        HGDIOBJ old = SelectObject(memory, picture);
        SetStretchBltMode(memory, BLACKONWHITE);
        devSetStretchBltMode(handle, dc, BLACKONWHITE);
        // The rows run top row first under a bottom-up header: turned over
        // into rows ih - 1 up to 0, so that each lies under its mask row.
        StretchDIBits(memory, 0, ih, iw, -ih, 0, 0, iw, ih, rows, info, DIB_RGB_COLORS, SRCCOPY);
        const POINT points[3] = {{p.x, p.y}, {p.x + p.width, p.y}, {p.x, p.y + p.height}};
        devPlgBlt(handle, dc, points, memory, 0, 0, iw, ih, maskBitmap, 0, 0);
        SelectObject(memory, old);
    }
    if (maskBitmap) DeleteObject(maskBitmap);
    if (picture) DeleteObject(picture);
    if (memory) DeleteDC(memory);
}

int32_t drawPng(int32_t handle, FILE *stream, const uint8_t *data, size_t size, PngBackground bg, HDC dc,
                int32_t zoom, int32_t dpi, int32_t imageDpi, int32_t x, int32_t y, int32_t w, int32_t h,
                DWORD rop, int32_t fit, int32_t *maskSwitch, PlacedImage *placed) {
    uint32_t width = 0, height = 0;
    if (pngLoadOpen(stream, nullptr, data, size, &width, &height) != 0) return -3;
    if (pngLoadBackground(&bg.red, &bg.green, &bg.blue) == 2) return -3;
    const uint64_t total = dibRowStride(width, 24) * height;
    if (total == 0 || total > DIB_MAX_BYTES) {
        pngLoadClose(1);
        return -3;
    }
    auto *rows = static_cast<uint8_t *>(std::calloc(total, 1));
    if (!rows) {
        pngLoadClose(1);
        return -3;
    }
    size_t rowBytes = 0;
    int channels = 0;
    uint8_t *pixels = pngLoadImage(PNG_DISPLAY_EXPONENT, &rowBytes, &channels);
    if (!pixels) {
        std::free(rows);
        return -3;
    }
    const int transCount = pngLoadTransCount();
    pngLoadClose(0);
    pngPixelsToRows(width, height, channels, pixels, rowBytes, bg, rows);

    BITMAPINFO info{};
    info.bmiHeader = dibInfoHeader(static_cast<int32_t>(width), static_cast<int32_t>(height), 24);
    SetErrorMode(SEM_FAILCRITICALERRORS);
    const PlacedImage p = placeImageRect(static_cast<int32_t>(width), static_cast<int32_t>(height), x, y, w, h,
                                         zoom, dpi, imageDpi, fit);
    const bool masked = maskSwitch && *maskSwitch == 1 && transCount > 0 && channels == 4 && ntFamily();
    if (masked) {
        blitMasked(handle, dc, width, height, channels, pixels, rowBytes, &info, rows, p);
    } else {
        if (maskSwitch && *maskSwitch == 1) *maskSwitch = 0;
        devSetStretchBltMode(handle, dc, HALFTONE);
        // Top row first: drawn from the bottom edge up with a negative height.
        devStretchDIBits(handle, dc, p.x, p.y + p.height, p.width, -p.height, 0, 0, static_cast<int>(width),
                         static_cast<int>(height), rows, &info, DIB_RGB_COLORS, rop);
    }
    if (placed) *placed = p;
    std::free(pixels);
    std::free(rows);
    return 0;
}

} // namespace

int32_t jpegDrawFile(int32_t handle, const char *path, HDC dc, int32_t zoom, int32_t dpi, int32_t imageDpi,
                     int32_t x, int32_t y, int32_t w, int32_t h, DWORD rop, int32_t fit) {
    DibHeaderStorage header{};
    uint8_t *rows = nullptr;
    const int rc = jpegFileToDib(path, zoom, dpi, imageDpi, w, h, fit, nullptr, nullptr, &header, &rows);
    return drawJpeg(handle, rc, header, rows, dc, zoom, dpi, imageDpi, x, y, w, h, rop, fit);
}

int32_t jpegDrawMemory(int32_t handle, int32_t size, const void *data, HDC dc, int32_t zoom, int32_t dpi,
                       int32_t imageDpi, int32_t x, int32_t y, int32_t w, int32_t h, DWORD rop, int32_t fit) {
    DibHeaderStorage header{};
    uint8_t *rows = nullptr;
    const int rc = jpegMemoryToDib(size, static_cast<const uint8_t *>(data), zoom, dpi, imageDpi, w, h, fit,
                                   nullptr, nullptr, &header, &rows);
    return drawJpeg(handle, rc, header, rows, dc, zoom, dpi, imageDpi, x, y, w, h, rop, fit);
}

int32_t tiffDrawFile(int32_t handle, const char *path, HDC dc, int32_t zoom, int32_t dpi, int32_t imageDpi,
                     int32_t x, int32_t y, int32_t w, int32_t h, DWORD rop, int32_t fit) {
    // A file that libtiff cannot open as a TIFF is told from one it cannot decode.
    TIFF *probe = path ? tiffOpenStream(path, nullptr, 0, "r") : nullptr;
    if (!probe) return -2;
    tiffClose(probe);
    BITMAPINFOHEADER *header = nullptr;
    RGBQUAD *colours = nullptr;
    uint8_t *rows = nullptr;
    HGLOBAL dib =
        tiffFileToDib(path, zoom, dpi, imageDpi, w, h, fit, nullptr, nullptr, &header, &colours, &rows);
    return drawTiff(handle, dib, header, rows, dc, zoom, dpi, imageDpi, x, y, w, h, rop, fit);
}

int32_t tiffDrawMemory(int32_t handle, const void *data, int32_t size, HDC dc, int32_t zoom, int32_t dpi,
                       int32_t imageDpi, int32_t x, int32_t y, int32_t w, int32_t h, DWORD rop, int32_t fit) {
    BITMAPINFOHEADER *header = nullptr;
    RGBQUAD *colours = nullptr;
    uint8_t *rows = nullptr;
    HGLOBAL dib =
        tiffMemoryToDib(size, data, zoom, dpi, imageDpi, w, h, fit, nullptr, nullptr, &header, &colours, &rows);
    return drawTiff(handle, dib, header, rows, dc, zoom, dpi, imageDpi, x, y, w, h, rop, fit);
}

int32_t pngDrawFile(int32_t handle, const char *path, HDC dc, int32_t zoom, int32_t dpi, int32_t imageDpi,
                    int32_t x, int32_t y, int32_t w, int32_t h, DWORD rop, int32_t fit, int32_t *maskSwitch,
                    PlacedImage *placed) {
    return decodeImageFile(path, [&](std::FILE *f) {
        return drawPng(handle, f, nullptr, 0, PngBackground{255, 255, 255}, dc, zoom, dpi, imageDpi, x, y, w, h,
                       rop, fit, maskSwitch, placed);
    });
}

int32_t pngDrawMemory(int32_t handle, const void *data, size_t size, HDC dc, int32_t zoom, int32_t dpi,
                      int32_t imageDpi, int32_t x, int32_t y, int32_t w, int32_t h, DWORD rop, int32_t fit,
                      int32_t *maskSwitch, PlacedImage *placed) {
    if (!data) return -3;
    return drawPng(handle, nullptr, static_cast<const uint8_t *>(data), size, PngBackground{0, 0, 0}, dc, zoom,
                   dpi, imageDpi, x, y, w, h, rop, fit, maskSwitch, placed);
}
