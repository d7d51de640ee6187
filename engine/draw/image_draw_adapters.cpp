// The draw-on-DC forms of the JPEG, PNG and TIFF adapters.
#include <cstdlib>
#include <vector>

#include "draw/device_layer.h"
#include "draw/dib_image.h"
#include "draw/image_draw.h"
#include "draw/image_file.h"
#include "draw/image_reduce.h"
#include "draw/jpeg_adapter.h"
#include "draw/png_adapter.h"
#include "draw/png_picture.h"
#include "draw/tiff_adapter.h"

using namespace win;

namespace {

// A device keeps a dot of a picture for each dot it draws.
constexpr int32_t DEVICE_DOTS_PER_DRAWN_DOT = 1;
// drawDib's result for a picture the page budget refuses: its memory failure.
constexpr int32_t DRAW_REFUSED = -8;

// Places a decoded picture of sw x sh pixels (kept at the size of its
// DIB) and stretches it onto `dc`; the result of StretchDIBits is not
// looked at.
void stretchPlaced(int32_t handle, HDC dc, const BITMAPINFO *info, const void *rows, int32_t sw, int32_t sh,
                   int32_t zoom, int32_t dpi, int32_t imageDpi, int32_t x, int32_t y, int32_t w, int32_t h,
                   DWORD rop, int32_t fit) {
    // The thread's error mode is set so that critical errors go back to the call that met them
    // instead of opening a system message box.
    SetErrorMode(SEM_FAILCRITICALERRORS);
    devSetStretchBltMode(handle, dc, HALFTONE);
    // The box is reckoned from the picture's original size, because the decoder may have kept
    // fewer pixels. For 4000 pixels at 300 imageDpi on a 600 dpi device at zoom 100 the width is
    // 100 * 4000 * 600 / 300 / 100 = 8000 dots, whatever width the DIB has now.
    const PlacedImage p = placeImageRect(sw, sh, x, y, w, h, zoom, dpi, imageDpi, fit);
    // The source rectangle comes from the header and so spans the rows really kept. A top-down DIB
    // has a negative biHeight, hence the absolute value.
    devStretchDIBits(handle, dc, p.x, p.y, p.width, p.height, 0, 0, info->bmiHeader.biWidth,
                     std::abs(info->bmiHeader.biHeight), rows, info, DIB_RGB_COLORS, rop);
}

// Common end of both JPEG entry points: turns the decoder's outcome into a result and, after
// drawing, releases the rows the decoder handed over.
int32_t drawJpeg(int32_t handle, int rc, const ImageDetail &detail, DibHeaderStorage &header, uint8_t *rows,
                 HDC dc, int32_t zoom, int32_t dpi, int32_t imageDpi, int32_t x, int32_t y, int32_t w,
                 int32_t h, DWORD rop, int32_t fit) {
    // Tested before rc, so that a refusal by the budget gives -8 whatever code the decoder
    // returned with it.
    if (detail.refused) return DRAW_REFUSED;
    if (rc != 0) return rc;
    stretchPlaced(handle, dc, reinterpret_cast<const BITMAPINFO *>(&header), rows, detail.sourceWidth,
                  detail.sourceHeight, zoom, dpi, imageDpi, x, y, w, h, rop, fit);
    freeDibRows(rows);
    return 0;
}

// Common end of both TIFF entry points. The block `dib` arrives locked and is owned here; header
// and rows are needed until the stretch has read them, so it is unlocked and freed only
// afterwards.
int32_t drawTiff(int32_t handle, HGLOBAL dib, const ImageDetail &detail, BITMAPINFOHEADER *header,
                 uint8_t *rows, HDC dc, int32_t zoom, int32_t dpi, int32_t imageDpi, int32_t x, int32_t y,
                 int32_t w, int32_t h, DWORD rop, int32_t fit) {
    if (detail.refused) return DRAW_REFUSED;
    // A null block is the only sign of a failed decoding, so the refusal has to be sorted out
    // before it.
    if (!dib) return -3;
    stretchPlaced(handle, dc, reinterpret_cast<const BITMAPINFO *>(header), rows, detail.sourceWidth,
                  detail.sourceHeight, zoom, dpi, imageDpi, x, y, w, h, rop, fit);
    GlobalUnlock(dib);
    GlobalFree(dib);
    return 0;
}

// The mask route ends in PlgBlt, which only the NT line of Windows carries out; elsewhere drawPng
// does not ask for a mask.
bool ntFamily() {
    OSVERSIONINFOA v{};
    // GetVersionExA fails unless the structure's size is filled in beforehand.
    v.dwOSVersionInfoSize = sizeof v;
    return GetVersionExA(&v) && v.dwPlatformId == VER_PLATFORM_WIN32_NT;
}

// Draws a PNG from either a stream or bytes; the callers here pass one and leave the other null.
// The picture goes through the mask when the loader returns opacity bytes, and is stretched with
// `rop` otherwise.
int32_t drawPng(int32_t handle, FILE *stream, const uint8_t *data, size_t size, PngBackground bg, HDC dc,
                int32_t zoom, int32_t dpi, int32_t imageDpi, int32_t x, int32_t y, int32_t w, int32_t h,
                DWORD rop, int32_t fit, int32_t *maskSwitch, PlacedImage *placed) {
    ImageDetail detail{handle, DEVICE_DOTS_PER_DRAWN_DOT};
    // The first member asks for opacity bytes, and only when the caller set the switch to 1. The
    // placing values go along so that the loader can work out how many dots the picture will
    // cover.
    PngRequest request{maskSwitch && *maskSwitch == 1 && ntFamily(), &detail, zoom, dpi, imageDpi, w, h, fit};
    PngPicture picture;
    // Every loader failure other than a refusal becomes -3. The caller's switch and rectangle are
    // left as they were.
    if (loadPngPicture(stream, data, size, bg, request, picture) != 0)
        return detail.refused ? DRAW_REFUSED : -3;
    BITMAPINFO info{};
    const auto width = static_cast<int32_t>(picture.width), height = static_cast<int32_t>(picture.height);
    // A positive height declares the rows bottom-up although they are stored top row first; both
    // branches below make up for that. At 24 bits no colour table is needed, so a plain BITMAPINFO
    // is enough.
    info.bmiHeader = dibInfoHeader(width, height, 24);
    SetErrorMode(SEM_FAILCRITICALERRORS);
    const PlacedImage p = placeImageRect(static_cast<int32_t>(picture.sourceWidth),
                                         static_cast<int32_t>(picture.sourceHeight), x, y, w, h, zoom, dpi,
                                         imageDpi, fit);
    // Opacity bytes being present is what selects the mask. The switch then stays 1, which tells
    // the caller that the mask was used.
    if (!picture.opaque.empty()) {
        drawThroughMask(handle, dc, &info, picture.rows.data(), true, picture.opaque.data(), p);
    } else {
        if (maskSwitch && *maskSwitch == 1) *maskSwitch = 0;
        devSetStretchBltMode(handle, dc, HALFTONE);
        // Top row first: drawn from the bottom edge up with a negative height.
        devStretchDIBits(handle, dc, p.x, p.y + p.height, p.width, -p.height, 0, 0, width, height,
                         picture.rows.data(), &info, DIB_RGB_COLORS, rop);
    }
    if (placed) *placed = p;
    return 0;
}

} // namespace

// Packs the opacity bytes into a one-bit mask, copies the picture unscaled into a memory bitmap
// and lets PlgBlt scale both together onto the target. Nothing is drawn when one of the GDI
// objects cannot be made.
void drawThroughMask(int32_t handle, HDC dc, const BITMAPINFO *info, const void *rows, bool rowsTopFirst,
                     const uint8_t *opaque, const PlacedImage &p) {
    const int iw = info->bmiHeader.biWidth, ih = std::abs(info->bmiHeader.biHeight);
    // CreateBitmap expects each mask row padded to 16 bits: 16 pixels take 2 bytes, 17 take (17 +
    // 15) / 16 * 2 = 4.
    const size_t maskStride = (static_cast<size_t>(iw) + 15) / 16 * 2;
    std::vector<uint8_t> mask(maskStride * static_cast<size_t>(ih), 0);
    // The leftmost pixel is the highest bit of its byte: x = 10 sets 0x80 >> 2 = 0x20 in byte 1.
    // An opacity of 254 leaves the bit 0, and the target shows through there.
    for (int y = 0; y < ih; ++y)
        for (int x = 0; x < iw; ++x)
            if (opaque[static_cast<size_t>(y) * iw + x] == 255)
                mask[y * maskStride + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    HDC memory = CreateCompatibleDC(dc);
    // Made compatible with `dc` rather than `memory`, since a new memory DC holds a monochrome
    // bitmap and would yield another one.
    HBITMAP picture = memory ? CreateCompatibleBitmap(dc, iw, ih) : nullptr;
    HBITMAP maskBitmap = CreateBitmap(iw, ih, 1, 1, mask.data());
    if (memory && picture && maskBitmap) {
        HGDIOBJ old = SelectObject(memory, picture);
        SetStretchBltMode(memory, BLACKONWHITE);
        // PlgBlt scales by the stretch mode of the target DC, so the mode has to be set there
        // before the call.
        devSetStretchBltMode(handle, dc, BLACKONWHITE);
        // Rows that run top row first under a bottom-up header are turned
        // over into rows ih - 1 up to 0, so that each lies under its mask row.
        if (rowsTopFirst)
            StretchDIBits(memory, 0, ih, iw, -ih, 0, 0, iw, ih, rows, info, DIB_RGB_COLORS, SRCCOPY);
        else StretchDIBits(memory, 0, 0, iw, ih, 0, 0, iw, ih, rows, info, DIB_RGB_COLORS, SRCCOPY);
        // PlgBlt takes the upper left, upper right and lower left corners and derives the fourth.
        // For x 10, y 20, width 30, height 40 they are (10,20), (40,20) and (10,60), which gives
        // (40,60). Sides from placeImageRect are bounded so that these sums fit 32 bits.
        const POINT points[3] = {{p.x, p.y}, {p.x + p.width, p.y}, {p.x, p.y + p.height}};
        devPlgBlt(handle, dc, points, memory, 0, 0, iw, ih, maskBitmap, 0, 0);
        // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back
        // first.
        SelectObject(memory, old);
    }
    if (maskBitmap) DeleteObject(maskBitmap);
    if (picture) DeleteObject(picture);
    if (memory) DeleteDC(memory);
}

int32_t jpegDrawFile(int32_t handle, const char *path, HDC dc, int32_t zoom, int32_t dpi, int32_t imageDpi,
                     int32_t x, int32_t y, int32_t w, int32_t h, DWORD rop, int32_t fit) {
    DibHeaderStorage header{};
    uint8_t *rows = nullptr;
    // Carries the job handle and the wanted density in, and brings the original size and the
    // refusal flag back.
    ImageDetail detail{handle, DEVICE_DOTS_PER_DRAWN_DOT};
    const int rc =
        jpegFileToDib(path, zoom, dpi, imageDpi, w, h, fit, nullptr, nullptr, &header, &rows, &detail);
    return drawJpeg(handle, rc, detail, header, rows, dc, zoom, dpi, imageDpi, x, y, w, h, rop, fit);
}

int32_t jpegDrawMemory(int32_t handle, int32_t size, const void *data, HDC dc, int32_t zoom, int32_t dpi,
                       int32_t imageDpi, int32_t x, int32_t y, int32_t w, int32_t h, DWORD rop, int32_t fit) {
    DibHeaderStorage header{};
    uint8_t *rows = nullptr;
    ImageDetail detail{handle, DEVICE_DOTS_PER_DRAWN_DOT};
    const int rc = jpegMemoryToDib(size, static_cast<const uint8_t *>(data), zoom, dpi, imageDpi, w, h, fit,
                                   nullptr, nullptr, &header, &rows, &detail);
    return drawJpeg(handle, rc, detail, header, rows, dc, zoom, dpi, imageDpi, x, y, w, h, rop, fit);
}

int32_t tiffDrawFile(int32_t handle, const char *path, HDC dc, int32_t zoom, int32_t dpi, int32_t imageDpi,
                     int32_t x, int32_t y, int32_t w, int32_t h, DWORD rop, int32_t fit) {
    // A file that libtiff cannot open as a TIFF is told from one it cannot decode.
    TIFF *probe = path ? tiffOpenStream(path, nullptr, 0, "r") : nullptr;
    if (!probe) return -2;
    // The probe only answers whether the file opens as a TIFF; tiffFileToDib gets the path and not
    // this handle.
    tiffClose(probe);
    BITMAPINFOHEADER *header = nullptr;
    // Taken because the adapter hands it out; the drawing finds its colours through the header.
    RGBQUAD *colours = nullptr;
    uint8_t *rows = nullptr;
    ImageDetail detail{handle, DEVICE_DOTS_PER_DRAWN_DOT};
    HGLOBAL dib = tiffFileToDib(path, zoom, dpi, imageDpi, w, h, fit, nullptr, nullptr, &header, &colours,
                                &rows, &detail);
    return drawTiff(handle, dib, detail, header, rows, dc, zoom, dpi, imageDpi, x, y, w, h, rop, fit);
}

int32_t tiffDrawMemory(int32_t handle, const void *data, int32_t size, HDC dc, int32_t zoom, int32_t dpi,
                       int32_t imageDpi, int32_t x, int32_t y, int32_t w, int32_t h, DWORD rop, int32_t fit) {
    // There is no probe as for files: bytes that do not decode give a null block and so -3, never
    // -2.
    BITMAPINFOHEADER *header = nullptr;
    RGBQUAD *colours = nullptr;
    uint8_t *rows = nullptr;
    ImageDetail detail{handle, DEVICE_DOTS_PER_DRAWN_DOT};
    HGLOBAL dib = tiffMemoryToDib(size, data, zoom, dpi, imageDpi, w, h, fit, nullptr, nullptr, &header,
                                  &colours, &rows, &detail);
    return drawTiff(handle, dib, detail, header, rows, dc, zoom, dpi, imageDpi, x, y, w, h, rop, fit);
}

int32_t pngDrawFile(int32_t handle, const char *path, HDC dc, int32_t zoom, int32_t dpi, int32_t imageDpi,
                    int32_t x, int32_t y, int32_t w, int32_t h, DWORD rop, int32_t fit, int32_t *maskSwitch,
                    PlacedImage *placed) {
    // decodeImageFile gives -2 when the file does not open and closes the stream once drawPng
    // returns, so nothing may keep the stream beyond the call.
    return decodeImageFile(path, [&](std::FILE *f) {
        return drawPng(handle, f, nullptr, 0, PngBackground{255, 255, 255}, dc, zoom, dpi, imageDpi, x, y, w, h,
                       rop, fit, maskSwitch, placed);
    });
}

int32_t pngDrawMemory(int32_t handle, const void *data, size_t size, HDC dc, int32_t zoom, int32_t dpi,
                      int32_t imageDpi, int32_t x, int32_t y, int32_t w, int32_t h, DWORD rop, int32_t fit,
                      int32_t *maskSwitch, PlacedImage *placed) {
    // With a null stream as well, drawPng would have no source at all.
    if (!data) return -3;
    return drawPng(handle, nullptr, static_cast<const uint8_t *>(data), size, PngBackground{0, 0, 0}, dc, zoom,
                   dpi, imageDpi, x, y, w, h, rop, fit, maskSwitch, placed);
}
