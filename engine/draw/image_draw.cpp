#include "draw/image_draw.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/job_context.h"
#include "core/job_table.h"
#include "draw/bmp_reader.h"
#include "draw/device_layer.h"
#include "draw/image_file.h"
#include "draw/jpeg_adapter.h"
#include "draw/png_adapter.h"
#include "draw/png_picture.h"
#include "draw/tiff_adapter.h"
#include "kbrapi101.h"
#include "pdf/pdf_facade.h"

using namespace win;

namespace {

constexpr int32_t DRAW_METAFILE_ON_PDF = -1;
constexpr int32_t DRAW_BAD_SOURCE = -2;
constexpr int32_t DRAW_NOT_DECODED = -3;
constexpr int32_t DRAW_FAILED = -7;

// The image as it will be drawn: the kind's decoder output in either form.
struct Box {
    int32_t zoom, dpi, imageDpi, x, y, w, h;
    DWORD rop;
    int32_t fit;
};

const pdf::DibInfoHeader *pdfHeader(const BITMAPINFOHEADER *h) {
    return reinterpret_cast<const pdf::DibInfoHeader *>(h);
}
const pdf::DibColour *pdfColours(const RGBQUAD *c) { return reinterpret_cast<const pdf::DibColour *>(c); }

int32_t rowBytes(const BITMAPINFOHEADER &h) {
    const uint64_t n = dibRowStride(h.biWidth, h.biBitCount) * static_cast<uint64_t>(std::abs(h.biHeight));
    return n > DIB_MAX_BYTES ? 0 : static_cast<int32_t>(n);
}

// A BMP, placed in full (centred when the aspect ratio is kept), onto the
// device or into the PDF document under `name`.
int32_t drawBmp(JobContext &job, int32_t handle, HDC dc, BmpImage &image, const char *name, bool named,
                const Box &b, bool expandRle) {
    auto *pixels = static_cast<uint8_t *>(GlobalLock(image.pixels));
    if (!pixels) {
        bmpFree(&image);
        return -9;
    }
    BITMAPINFOHEADER &header = image.info.header;
    uint8_t *expanded = nullptr;
    const uint8_t *rows = pixels;
    if (expandRle && bmpIsRle8(header)) {
        if (bmpExpandRle8(&header, image.info.colors, pixels, image.pixelBytes, &expanded) != 0) {
            GlobalUnlock(image.pixels);
            bmpFree(&image);
            return -1;
        }
        rows = expanded;
    }
    const PlacedImage p =
        placeImageRect(header.biWidth, header.biHeight, b.x, b.y, b.w, b.h, b.zoom, b.dpi, b.imageDpi, b.fit);
    int32_t drawn;
    if (isPdf(job)) {
        const int32_t size = expanded ? rowBytes(header) : static_cast<int32_t>(image.pixelBytes);
        drawn = named ? pdfDrawNamedImage(job.pdfDocument, name, p.x, p.y, p.width, p.height,
                                          pdfHeader(&header), pdfColours(image.info.colors), size, rows, b.rop)
                      : pdfDrawImage(job.pdfDocument, name, size, rows, p.x, p.y, p.width, p.height,
                                     pdfHeader(&header), pdfColours(image.info.colors), 0, rows, b.rop);
    } else {
        devSetStretchBltMode(handle, dc, HALFTONE);
        drawn = devStretchDIBits(handle, dc, p.x, p.y, p.width, p.height, 0, 0, header.biWidth,
                                 std::abs(header.biHeight), rows,
                                 reinterpret_cast<const BITMAPINFO *>(&image.info), DIB_RGB_COLORS, b.rop);
    }
    freeDibRows(expanded);
    GlobalUnlock(image.pixels);
    bmpFree(&image);
    return drawn <= 0 ? DRAW_FAILED : 0;
}

// A PNG into the PDF document as the devices draw it: transparent pixels
// mixed with the background the devices take (white for files), and the
// pixels they leave out through a mask left out through a soft mask. Sized,
// not centred; the rows run top row first, so the picture goes from its
// bottom edge up.
int32_t pngToPdf(JobContext &job, const char *path, const void *data, int32_t size, const char *name, bool named,
                 const Box &b) {
    PngPicture picture;
    const int rc = path ? decodeImageFile(path,
                                          [&](std::FILE *f) {
                                              return loadPngPicture(f, nullptr, 0, PngBackground{255, 255, 255},
                                                                    picture);
                                          })
                        : loadPngPicture(nullptr, static_cast<const uint8_t *>(data), static_cast<size_t>(size),
                                         PngBackground{0, 0, 0}, picture);
    if (rc != 0) return DRAW_BAD_SOURCE;
    const auto width = static_cast<int32_t>(picture.width), height = static_cast<int32_t>(picture.height);
    const PlacedImage p = placeImageRect(width, height, 0, 0, b.w, b.h, b.zoom, b.dpi, b.imageDpi, b.fit);
    const BITMAPINFOHEADER header = dibInfoHeader(width, height, 24);
    if (!picture.opaque.empty())
        pdfDrawMaskedImage(job.pdfDocument, name, b.x, b.y + p.height, p.width, -p.height, pdfHeader(&header),
                           picture.rows.data(), picture.opaque.data(), b.rop);
    else if (named)
        pdfDrawNamedImage(job.pdfDocument, name, b.x, b.y + p.height, p.width, -p.height, pdfHeader(&header),
                          nullptr, static_cast<int32_t>(picture.rows.size()), picture.rows.data(), b.rop);
    else
        pdfDrawImage(job.pdfDocument, name, static_cast<int32_t>(picture.rows.size()), picture.rows.data(), b.x,
                     b.y + p.height, p.width, -p.height, pdfHeader(&header), nullptr, 0, picture.rows.data(), b.rop);
    return 0;
}

// JPEG and TIFF into the PDF document: sized, not centred.
int32_t toPdf(JobContext &job, ImageKind kind, const char *path, const void *data, int32_t size,
              const char *name, bool named, const Box &b) {
    int32_t dw = 0, dh = 0;
    DibHeaderStorage split{};
    uint8_t *rows = nullptr;
    BITMAPINFOHEADER *header = &split.header;
    const RGBQUAD *colours = split.colors;
    HGLOBAL packed = nullptr;
    int32_t y = b.y;
    if (kind == ImageKind::Jpeg) {
        const int rc =
            path ? jpegFileToDib(path, b.zoom, b.dpi, b.imageDpi, b.w, b.h, b.fit, &dw, &dh, &split, &rows)
                 : jpegMemoryToDib(size, static_cast<const uint8_t *>(data), b.zoom, b.dpi, b.imageDpi, b.w,
                                   b.h, b.fit, &dw, &dh, &split, &rows);
        if (rc != 0) return rc;
    } else if (kind == ImageKind::Png) {
        return pngToPdf(job, path, data, size, name, named, b);
    } else {
        RGBQUAD *table = nullptr;
        packed = path ? tiffFileToDib(path, b.zoom, b.dpi, b.imageDpi, b.w, b.h, b.fit, &dw, &dh, &header,
                                      &table, &rows)
                      : tiffMemoryToDib(size, data, b.zoom, b.dpi, b.imageDpi, b.w, b.h, b.fit, &dw, &dh,
                                        &header, &table, &rows);
        if (!packed) return DRAW_BAD_SOURCE;
        colours = table;
    }
    const int32_t bytes = rowBytes(*header);
    if (named)
        pdfDrawNamedImage(job.pdfDocument, name, b.x, y, dw, dh, pdfHeader(header), pdfColours(colours), bytes,
                          rows, b.rop);
    else
        pdfDrawImage(job.pdfDocument, name, bytes, rows, b.x, y, dw, dh, pdfHeader(header), pdfColours(colours),
                     0, rows, b.rop);
    if (packed) {
        GlobalUnlock(packed);
        GlobalFree(packed);
    } else {
        freeDibRows(rows);
    }
    return 0;
}

// PNG on a device: drawn on each context of the pair; a picture drawn
// through its transparency mask is then a rasterised item, so on a printer
// its box reaches the printer from the page bitmap.
template <typename Draw> int32_t pngOnDevice(JobContext &job, int32_t handle, HDC dc, Draw draw) {
    HDC primary = nullptr, secondary = nullptr;
    resolveDrawDc(handle, dc, &primary, &secondary);
    int32_t mask = isPrinter(job) && job.directMode ? 0 : 1;
    PlacedImage placed{};
    int32_t rc = draw(primary, &mask, &placed);
    if (rc != 0) return rc;
    if (secondary) {
        rc = draw(secondary, &mask, &placed);
        if (rc != 0) return rc;
    }
    if (mask == 1) {
        beginRasterItem(handle, RASTER_ITEM_MASKED_IMAGE, 0, 0, nullptr);
        growRasterBox(handle, placed.x, placed.y, placed.width + 1, placed.height + 1, 0);
        endRasterItem(handle);
    }
    return 0;
}

// Metafiles fill the box as given: neither zoom, resolution nor placement.
int32_t playMetafile(int32_t handle, HDC dc, HENHMETAFILE emf, int32_t x, int32_t y, int32_t w, int32_t h) {
    const RECT box{x, y, x + w, y + h};
    devPlayEnhMetaFile(handle, dc, emf, &box);
    DeleteEnhMetaFile(emf);
    return 0;
}

template <typename Draw> int32_t onPair(int32_t handle, HDC dc, Draw draw) {
    HDC primary = nullptr, secondary = nullptr;
    resolveDrawDc(handle, dc, &primary, &secondary);
    int32_t rc = draw(primary);
    if (secondary) rc = draw(secondary);
    return rc;
}

} // namespace

extern "C" KB_API int32_t drawDib(int32_t handle, KBHWND window, KBHDC dcValue, int32_t zoom, int32_t dpi,
                                  const char *path, int32_t imageDpi, int32_t x, int32_t y, int32_t w,
                                  int32_t h, uint32_t rop, int32_t fit) {
    (void)window;
    if (!path || std::strlen(path) > IMAGE_PATH_MAX) return DRAW_BAD_SOURCE;
    // Unlike the kb exports drawDib is not refused for a dead handle by a
    // check of its own; a handle naming no job draws nothing.
    JobContext *job = liveJob(handle);
    if (!job) return DRAW_NOT_DECODED;
    SetErrorMode(SEM_FAILCRITICALERRORS);
    ImageKind kind = ImageKind::Unknown;
    if (const int rc = imageFileKind(path, &kind); rc != 0) return rc;
    const HDC dc = reinterpret_cast<HDC>(dcValue);
    const Box b{zoom, dpi, imageDpi, x, y, w, h, rop, fit};

    if (isPdf(*job)) {
        if (kind == ImageKind::Metafile) return DRAW_METAFILE_ON_PDF;
        if (kind == ImageKind::Bmp) {
            BmpImage image;
            if (const int rc = bmpReadFile(path, &image); rc != 0) return rc;
            return drawBmp(*job, handle, dc, image, path, true, b, false);
        }
        return toPdf(*job, kind, path, nullptr, 0, path, true, b);
    }
    switch (kind) {
    case ImageKind::Jpeg:
        return onPair(handle, dc, [&](HDC d) {
            return jpegDrawFile(handle, path, d, zoom, dpi, imageDpi, x, y, w, h, rop, fit);
        });
    case ImageKind::Tiff:
        return onPair(handle, dc, [&](HDC d) {
            return tiffDrawFile(handle, path, d, zoom, dpi, imageDpi, x, y, w, h, rop, fit);
        });
    case ImageKind::Png:
        return pngOnDevice(*job, handle, dc, [&](HDC d, int32_t *mask, PlacedImage *placed) {
            return pngDrawFile(handle, path, d, zoom, dpi, imageDpi, x, y, w, h, rop, fit, mask, placed);
        });
    case ImageKind::Metafile: {
        HFILE f = _lopen(path, OF_READ);
        if (f == HFILE_ERROR) return DRAW_BAD_SOURCE;
        _lclose(f);
        HENHMETAFILE emf = GetEnhMetaFileA(path);
        if (!emf) return DRAW_NOT_DECODED;
        return playMetafile(handle, dc, emf, x, y, w, h);
    }
    default: {
        BmpImage image;
        if (const int rc = bmpReadFile(path, &image); rc != 0) return rc;
        // Captured printer output arrives as RLE8 pictures drawn with SRCAND.
        const bool expand = isPrinter(*job) && job->captureOutput && rop == SRCAND;
        return drawBmp(*job, handle, dc, image, path, true, b, expand);
    }
    }
}

int32_t drawDibData(int32_t handle, HWND window, HDC dc, int32_t zoom, int32_t dpi, int32_t size,
                    const void *data, int32_t imageDpi, int32_t x, int32_t y, int32_t w, int32_t h, DWORD rop,
                    int32_t fit) {
    (void)window;
    if (!data || size <= 0) return DRAW_BAD_SOURCE;
    JobContext *job = liveJob(handle);
    if (!job) return DRAW_NOT_DECODED;
    SetErrorMode(SEM_FAILCRITICALERRORS);
    const auto *bytes = static_cast<const uint8_t *>(data);
    const ImageKind kind = imageKindFromBytes(bytes, static_cast<size_t>(size));
    const Box b{zoom, dpi, imageDpi, x, y, w, h, rop, fit};

    if (isPdf(*job)) {
        if (kind == ImageKind::Metafile) return DRAW_METAFILE_ON_PDF;
        // Images from memory have no name: each gets the job's next number.
        char name[32];
        std::snprintf(name, sizeof name, "@$%d", ++job->dataImageCounter);
        if (kind == ImageKind::Bmp) {
            BmpImage image;
            if (const int rc = bmpReadMemory(bytes, static_cast<size_t>(size), &image); rc != 0) return rc;
            return drawBmp(*job, handle, dc, image, name, false, b, false);
        }
        return toPdf(*job, kind, nullptr, data, size, name, false, b);
    }
    switch (kind) {
    case ImageKind::Jpeg:
        return onPair(handle, dc, [&](HDC d) {
            return jpegDrawMemory(handle, size, data, d, zoom, dpi, imageDpi, x, y, w, h, rop, fit);
        });
    case ImageKind::Tiff:
        return onPair(handle, dc, [&](HDC d) {
            return tiffDrawMemory(handle, data, size, d, zoom, dpi, imageDpi, x, y, w, h, rop, fit);
        });
    case ImageKind::Png:
        return pngOnDevice(*job, handle, dc, [&](HDC d, int32_t *mask, PlacedImage *placed) {
            return pngDrawMemory(handle, data, static_cast<size_t>(size), d, zoom, dpi, imageDpi, x, y, w, h,
                                 rop, fit, mask, placed);
        });
    case ImageKind::Metafile: {
        HENHMETAFILE emf = SetEnhMetaFileBits(static_cast<UINT>(size), bytes);
        if (!emf) return DRAW_BAD_SOURCE;
        return playMetafile(handle, dc, emf, x, y, w, h);
    }
    default: {
        BmpImage image;
        if (const int rc = bmpReadMemory(bytes, static_cast<size_t>(size), &image); rc != 0) return rc;
        return drawBmp(*job, handle, dc, image, nullptr, false, b, false);
    }
    }
}
