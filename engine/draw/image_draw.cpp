#include "draw/image_draw.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/export_guard.h"
#include "core/job_context.h"
#include "core/job_table.h"
#include "core/page_start.h"
#include "core/units.h"
#include "draw/bmp_reader.h"
#include "draw/device_layer.h"
#include "draw/image_file.h"
#include "draw/image_reduce.h"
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
constexpr int32_t DRAW_NO_MEMORY = -8;

// The image as it will be drawn: the kind's decoder output in either form.
struct Box {
    int32_t zoom, dpi, imageDpi, x, y, w, h;
    DWORD rop;
    int32_t fit;
};

// -v without the wrap of the lowest value.
int32_t negated(int32_t v) { return v == INT32_MIN ? INT32_MAX : -v; }

// The device contexts a job draws on: its output, its page bitmap and the
// window DC it was given. Any other is not the job's to draw on.
bool isJobDrawDc(const JobContext &job, HDC dc) {
    return dc && (dc == job.outputDc || dc == job.pageBitmapDc || dc == job.windowDc);
}

// What both entries check before the image is looked at: the page the
// drawing goes on (opened on demand), and on outputs other than PDF, which
// draws into its document, a device context of the job's. 0 or the refusal.
int32_t checkDrawTarget(int32_t handle, HDC dc) {
    if (const int32_t rc = beginPageIfNeeded(handle); rc < 0) return rc;
    JobContext *job = liveJob(handle);
    if (!job) return DRAW_NOT_DECODED;
    if (!isPdf(*job) && !isJobDrawDc(*job, dc)) return DRAW_BAD_SOURCE;
    return 0;
}

const pdf::DibInfoHeader *pdfHeader(const BITMAPINFOHEADER *h) {
    return reinterpret_cast<const pdf::DibInfoHeader *>(h);
}
const pdf::DibColour *pdfColours(const RGBQUAD *c) { return reinterpret_cast<const pdf::DibColour *>(c); }

int32_t rowBytes(const BITMAPINFOHEADER &h) {
    const uint64_t n = dibRowStride(h.biWidth, h.biBitCount) * static_cast<uint64_t>(std::abs(h.biHeight));
    return n > DIB_MAX_BYTES ? 0 : static_cast<int32_t>(n);
}

// How finely a picture is kept: devices keep a dot for each dot they draw,
// PDF pages more than one for each of their 1/144-inch units.
ImageDetail detailFor(const JobContext &job, int32_t handle) {
    return ImageDetail{handle, isPdf(job) ? PDF_PICTURE_DOTS_PER_UNIT : 1};
}

// The name a picture reduced for a PDF page is embedded under: its file's,
// followed by "/" and its kept size, so that a file drawn into boxes of
// other sizes gets an image object of its own at each (no file is named by
// a path with a further part after an image file's name).
std::string pdfImageName(const char *name, bool reduced, const BITMAPINFOHEADER &kept) {
    std::string key = name ? name : "";
    if (!reduced) return key;
    char size[32];
    std::snprintf(size, sizeof size, "/%dx%d", kept.biWidth, std::abs(kept.biHeight));
    return key.append(size);
}

// A BMP reduced to `kept`, placed at `p`: pixels a run-length picture
// leaves unset are white, so under SRCAND they leave the page as it is;
// with SRCCOPY the picture goes through a mask of the set ones.
int32_t drawReducedBmp(JobContext &job, int32_t handle, HDC dc, BmpImage &image, const uint8_t *pixels,
                       const char *name, bool named, const Box &b, const PlacedImage &p, PictureSize kept,
                       bool unsetIsBlack) {
    DibHeaderStorage reduced{};
    uint8_t *rows = nullptr;
    std::vector<uint8_t> unset;
    const int rc = bmpReduce(image, pixels, kept, unsetIsBlack, &reduced, &rows, &unset);
    GlobalUnlock(image.pixels);
    bmpFree(&image);
    if (rc != 0) return DRAW_NO_MEMORY;
    const bool masked = !unset.empty() && b.rop != SRCAND;
    const auto *info = reinterpret_cast<const BITMAPINFO *>(&reduced);
    int32_t drawn = 1;
    if (isPdf(job)) {
        const std::string key = pdfImageName(name, named, reduced.header);
        if (masked) {
            // The mask's rows in the picture's own order, bottom row first.
            std::vector<uint8_t> mask(unset.size());
            for (int32_t y = 0; y < kept.height; ++y)
                std::copy_n(unset.begin() + static_cast<std::ptrdiff_t>(y) * kept.width, kept.width,
                            mask.begin() + static_cast<std::ptrdiff_t>(kept.height - 1 - y) * kept.width);
            drawn = pdfDrawMaskedImage(job.pdfDocument, key.c_str(), p.x, p.y, p.width, p.height,
                                       pdfHeader(&reduced.header), rows, mask.data(), b.rop);
        } else {
            drawn = named
                        ? pdfDrawNamedImage(job.pdfDocument, key.c_str(), p.x, p.y, p.width, p.height,
                                            pdfHeader(&reduced.header), pdfColours(reduced.colors), 0, rows,
                                            b.rop)
                        : pdfDrawImage(job.pdfDocument, key.c_str(), 0, rows, p.x, p.y, p.width, p.height,
                                       pdfHeader(&reduced.header), pdfColours(reduced.colors), 0, rows, b.rop);
        }
    } else if (masked) {
        drawThroughMask(handle, dc, info, rows, false, unset.data(), p);
    } else {
        devSetStretchBltMode(handle, dc, HALFTONE);
        drawn = devStretchDIBits(handle, dc, p.x, p.y, p.width, p.height, 0, 0, kept.width, kept.height, rows,
                                 info, DIB_RGB_COLORS, b.rop);
    }
    freeDibRows(rows);
    return drawn <= 0 ? DRAW_FAILED : 0;
}

// A BMP, placed in full (centred when the aspect ratio is kept), onto the
// device or into the PDF document under `name`; kept no larger than it is
// drawn, its decoding charged to the page budget.
int32_t drawBmp(JobContext &job, int32_t handle, HDC dc, BmpImage &image, const char *name, bool named,
                const Box &b, bool expandRle) {
    auto *pixels = static_cast<uint8_t *>(GlobalLock(image.pixels));
    if (!pixels) {
        bmpFree(&image);
        return -9;
    }
    BITMAPINFOHEADER &header = image.info.header;
    // Rows stored top row first (a negative height) take the same place.
    const int32_t shownRows = static_cast<int32_t>(std::min<int64_t>(std::llabs(header.biHeight), INT32_MAX));
    const PlacedImage p =
        placeImageRect(header.biWidth, shownRows, b.x, b.y, b.w, b.h, b.zoom, b.dpi, b.imageDpi, b.fit);
    ImageDetail detail = detailFor(job, handle);
    const PictureSize kept =
        keptSize(&detail, header.biWidth, shownRows, b.zoom, b.dpi, b.imageDpi, b.w, b.h, b.fit);
    if (!chargeDecoding(&detail, kept)) {
        GlobalUnlock(image.pixels);
        bmpFree(&image);
        return DRAW_NO_MEMORY;
    }
    // Captured printer output arrives as RLE8 pictures, their unset pixels black.
    const bool expand = expandRle && bmpIsRle8(header);
    if (isReduced(&detail, kept))
        return drawReducedBmp(job, handle, dc, image, pixels, name, named, b, p, kept, expand);
    uint8_t *expanded = nullptr;
    const uint8_t *rows = pixels;
    const bool widen = isPdf(job) && bmpNeedsWidening(header);
    if (expand || widen) {
        const int rc = widen ? bmpWidenToRgb24(&header, image.info.colors, pixels, image.pixelBytes, &expanded)
                             : bmpExpandRle8(&header, image.info.colors, pixels, image.pixelBytes, &expanded);
        if (rc != 0) {
            GlobalUnlock(image.pixels);
            bmpFree(&image);
            return -1;
        }
        rows = expanded;
    }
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
int32_t pngToPdf(JobContext &job, int32_t handle, const char *path, const void *data, int32_t size,
                 const char *name, bool named, const Box &b) {
    ImageDetail detail = detailFor(job, handle);
    const PngRequest request{true, &detail, b.zoom, b.dpi, b.imageDpi, b.w, b.h, b.fit};
    PngPicture picture;
    const int rc =
        path ? decodeImageFile(
                   path,
                   [&](std::FILE *f) {
                       return loadPngPicture(f, nullptr, 0, PngBackground{255, 255, 255}, request, picture);
                   })
             : loadPngPicture(nullptr, static_cast<const uint8_t *>(data), static_cast<size_t>(size),
                              PngBackground{0, 0, 0}, request, picture);
    if (detail.refused) return DRAW_NO_MEMORY;
    if (rc != 0) return DRAW_BAD_SOURCE;
    const PlacedImage p = placeImageRect(static_cast<int32_t>(picture.sourceWidth),
                                         static_cast<int32_t>(picture.sourceHeight), 0, 0, b.w, b.h, b.zoom,
                                         b.dpi, b.imageDpi, b.fit);
    const BITMAPINFOHEADER header =
        dibInfoHeader(static_cast<int32_t>(picture.width), static_cast<int32_t>(picture.height), 24);
    const bool reduced = picture.width < picture.sourceWidth || picture.height < picture.sourceHeight;
    const std::string key = pdfImageName(name, named && reduced, header);
    const int32_t y = saturateToInt32(static_cast<int64_t>(b.y) + p.height);
    const int32_t h = negated(p.height);
    const auto bytes = static_cast<int32_t>(picture.rows.size());
    // A picture the writer refused is missing from the page: that is said.
    int32_t drawn;
    if (!picture.opaque.empty())
        drawn = pdfDrawMaskedImage(job.pdfDocument, key.c_str(), b.x, y, p.width, h, pdfHeader(&header),
                                   picture.rows.data(), picture.opaque.data(), b.rop);
    else if (named)
        drawn = pdfDrawNamedImage(job.pdfDocument, key.c_str(), b.x, y, p.width, h, pdfHeader(&header), nullptr,
                                  bytes, picture.rows.data(), b.rop);
    else
        drawn = pdfDrawImage(job.pdfDocument, key.c_str(), bytes, picture.rows.data(), b.x, y, p.width, h,
                             pdfHeader(&header), nullptr, 0, picture.rows.data(), b.rop);
    return drawn <= 0 ? DRAW_FAILED : 0;
}

// JPEG and TIFF into the PDF document: sized, not centred.
int32_t toPdf(JobContext &job, int32_t handle, ImageKind kind, const char *path, const void *data, int32_t size,
              const char *name, bool named, const Box &b) {
    if (kind == ImageKind::Png) return pngToPdf(job, handle, path, data, size, name, named, b);
    int32_t dw = 0, dh = 0;
    DibHeaderStorage split{};
    uint8_t *rows = nullptr;
    BITMAPINFOHEADER *header = &split.header;
    const RGBQUAD *colours = split.colors;
    HGLOBAL packed = nullptr;
    ImageDetail detail = detailFor(job, handle);
    if (kind == ImageKind::Jpeg) {
        const int rc = path ? jpegFileToDib(path, b.zoom, b.dpi, b.imageDpi, b.w, b.h, b.fit, &dw, &dh, &split,
                                            &rows, &detail)
                            : jpegMemoryToDib(size, static_cast<const uint8_t *>(data), b.zoom, b.dpi,
                                              b.imageDpi, b.w, b.h, b.fit, &dw, &dh, &split, &rows, &detail);
        if (detail.refused) return DRAW_NO_MEMORY;
        if (rc != 0) return rc;
    } else {
        RGBQUAD *table = nullptr;
        packed = path ? tiffFileToDib(path, b.zoom, b.dpi, b.imageDpi, b.w, b.h, b.fit, &dw, &dh, &header,
                                      &table, &rows, &detail)
                      : tiffMemoryToDib(size, data, b.zoom, b.dpi, b.imageDpi, b.w, b.h, b.fit, &dw, &dh,
                                        &header, &table, &rows, &detail);
        if (detail.refused) return DRAW_NO_MEMORY;
        if (!packed) return DRAW_BAD_SOURCE;
        colours = table;
    }
    const bool reduced = header->biWidth < detail.sourceWidth ||
                         std::abs(header->biHeight) < detail.sourceHeight;
    const std::string key = pdfImageName(name, named && reduced, *header);
    const int32_t bytes = rowBytes(*header);
    // A picture the writer refused is missing from the page: that is said.
    const int32_t drawn = named ? pdfDrawNamedImage(job.pdfDocument, key.c_str(), b.x, b.y, dw, dh,
                                                    pdfHeader(header), pdfColours(colours), bytes, rows, b.rop)
                                : pdfDrawImage(job.pdfDocument, key.c_str(), bytes, rows, b.x, b.y, dw, dh,
                                               pdfHeader(header), pdfColours(colours), 0, rows, b.rop);
    if (packed) {
        GlobalUnlock(packed);
        GlobalFree(packed);
    } else {
        freeDibRows(rows);
    }
    return drawn <= 0 ? DRAW_FAILED : 0;
}

// PNG on a device, drawn once (the device layer repeats it on a printer's
// page bitmap); a picture drawn through its transparency mask is then a
// rasterised item, so on a printer its box reaches the printer from the
// page bitmap.
template <typename Draw> int32_t pngOnDevice(JobContext &job, int32_t handle, HDC dc, Draw draw) {
    int32_t mask = isPrinter(job) && job.directMode ? 0 : 1;
    PlacedImage placed{};
    if (const int32_t rc = draw(dc, &mask, &placed); rc != 0) return rc;
    if (mask == 1) {
        beginRasterItem(handle, RASTER_ITEM_MASKED_IMAGE, 0, 0, nullptr);
        growRasterBox(handle, placed.x, placed.y, saturateToInt32(static_cast<int64_t>(placed.width) + 1),
                      saturateToInt32(static_cast<int64_t>(placed.height) + 1), 0);
        endRasterItem(handle);
        // The picture's copy goes to the printer before anything drawn
        // after it; later drawing goes to both surfaces again.
        job.drawOnBoth = 1;
    }
    return 0;
}

// A metafile file read as every output reads it: 0 with the metafile, or
// the failure (not opened, not a metafile).
int32_t readMetafileFile(const char *path, HENHMETAFILE *emf) {
    HFILE f = _lopen(path, OF_READ);
    if (f == HFILE_ERROR) return DRAW_BAD_SOURCE;
    _lclose(f);
    *emf = GetEnhMetaFileA(path);
    return *emf ? 0 : DRAW_NOT_DECODED;
}

// Bytes taken for a metafile: 0 with the metafile, or the failure of bytes
// that are none.
int32_t readMetafileBytes(const uint8_t *bytes, int32_t size, HENHMETAFILE *emf) {
    *emf = SetEnhMetaFileBits(static_cast<UINT>(size), bytes);
    return *emf ? 0 : DRAW_BAD_SOURCE;
}

// Metafiles fill the box as given: neither zoom, resolution nor placement.
int32_t playMetafile(int32_t handle, HDC dc, HENHMETAFILE emf, int32_t x, int32_t y, int32_t w, int32_t h) {
    const RECT box{x, y, saturateToInt32(int64_t{x} + w), saturateToInt32(int64_t{y} + h)};
    devPlayEnhMetaFile(handle, dc, emf, &box);
    DeleteEnhMetaFile(emf);
    return 0;
}

// drawDib behind its guard.
int32_t drawImageFile(int32_t handle, HDC dc, int32_t zoom, int32_t dpi, const char *path, int32_t imageDpi,
                      int32_t x, int32_t y, int32_t w, int32_t h, uint32_t rop, int32_t fit) {
    if (!path || std::strlen(path) > IMAGE_PATH_MAX) return DRAW_BAD_SOURCE;
    // Unlike the kb exports drawDib is not refused for a dead handle by a
    // check of its own; a handle naming no job draws nothing.
    JobContext *job = liveJob(handle);
    if (!job) return DRAW_NOT_DECODED;
    if (const int32_t rc = checkDrawTarget(handle, dc); rc != 0) return rc;
    job = liveJob(handle);
    if (!job) return DRAW_NOT_DECODED;
    SetErrorMode(SEM_FAILCRITICALERRORS);
    ImageKind kind = ImageKind::Unknown;
    if (const int rc = imageFileKind(path, &kind); rc != 0) return rc;
    const Box b{zoom, dpi, imageDpi, x, y, w, h, rop, fit};

    if (isPdf(*job)) {
        if (kind == ImageKind::Metafile) return DRAW_METAFILE_ON_PDF;
        if (kind == ImageKind::Bmp) {
            BmpImage image;
            if (const int rc = bmpReadFile(path, &image); rc != 0) return rc;
            return drawBmp(*job, handle, dc, image, path, true, b, false);
        }
        return toPdf(*job, handle, kind, path, nullptr, 0, path, true, b);
    }
    switch (kind) {
    case ImageKind::Jpeg: return jpegDrawFile(handle, path, dc, zoom, dpi, imageDpi, x, y, w, h, rop, fit);
    case ImageKind::Tiff: return tiffDrawFile(handle, path, dc, zoom, dpi, imageDpi, x, y, w, h, rop, fit);
    case ImageKind::Png:
        return pngOnDevice(*job, handle, dc, [&](HDC d, int32_t *mask, PlacedImage *placed) {
            return pngDrawFile(handle, path, d, zoom, dpi, imageDpi, x, y, w, h, rop, fit, mask, placed);
        });
    case ImageKind::Metafile: {
        HENHMETAFILE emf = nullptr;
        if (const int32_t rc = readMetafileFile(path, &emf); rc != 0) return rc;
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

// Whether what is read as a metafile is one: 0 when it is (the handle
// given back), else the failure of reading it.
int32_t checkMetafile(int32_t readResult, HENHMETAFILE emf) {
    if (readResult == 0) DeleteEnhMetaFile(emf);
    return readResult;
}

} // namespace

int32_t metafileFileCheck(const char *path) {
    HENHMETAFILE emf = nullptr;
    return checkMetafile(readMetafileFile(path, &emf), emf);
}

int32_t metafileDataCheck(const void *data, int32_t size) {
    if (!data || size <= 0) return DRAW_BAD_SOURCE;
    HENHMETAFILE emf = nullptr;
    return checkMetafile(readMetafileBytes(static_cast<const uint8_t *>(data), size, &emf), emf);
}

extern "C" KB_API int32_t drawDib(int32_t handle, KBHWND window, KBHDC dc, int32_t zoom, int32_t dpi,
                                  const char *path, int32_t imageDpi, int32_t x, int32_t y, int32_t w,
                                  int32_t h, uint32_t rop, int32_t fit) {
    (void)window;
    return guardExport(DRAW_NOT_DECODED, DRAW_NO_MEMORY, [&] {
        return drawImageFile(handle, reinterpret_cast<HDC>(dc), zoom, dpi, path, imageDpi, x, y, w, h, rop,
                             fit);
    });
}

int32_t drawDibData(int32_t handle, HWND window, HDC dc, int32_t zoom, int32_t dpi, int32_t size,
                    const void *data, int32_t imageDpi, int32_t x, int32_t y, int32_t w, int32_t h, DWORD rop,
                    int32_t fit) {
    const ImageKind kind =
        data && size > 0 ? imageKindFromBytes(static_cast<const uint8_t *>(data), static_cast<size_t>(size))
                         : ImageKind::Unknown;
    return drawDibDataOfKind(kind, handle, window, dc, zoom, dpi, size, data, imageDpi, x, y, w, h, rop, fit);
}

int32_t drawDibDataOfKind(ImageKind kind, int32_t handle, HWND window, HDC dc, int32_t zoom, int32_t dpi,
                          int32_t size, const void *data, int32_t imageDpi, int32_t x, int32_t y, int32_t w,
                          int32_t h, DWORD rop, int32_t fit) {
    (void)window;
    if (!data || size <= 0) return DRAW_BAD_SOURCE;
    JobContext *job = liveJob(handle);
    if (!job) return DRAW_NOT_DECODED;
    if (const int32_t rc = checkDrawTarget(handle, dc); rc != 0) return rc;
    job = liveJob(handle);
    if (!job) return DRAW_NOT_DECODED;
    SetErrorMode(SEM_FAILCRITICALERRORS);
    const auto *bytes = static_cast<const uint8_t *>(data);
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
        return toPdf(*job, handle, kind, nullptr, data, size, name, false, b);
    }
    switch (kind) {
    case ImageKind::Jpeg:
        return jpegDrawMemory(handle, size, data, dc, zoom, dpi, imageDpi, x, y, w, h, rop, fit);
    case ImageKind::Tiff:
        return tiffDrawMemory(handle, data, size, dc, zoom, dpi, imageDpi, x, y, w, h, rop, fit);
    case ImageKind::Png:
        return pngOnDevice(*job, handle, dc, [&](HDC d, int32_t *mask, PlacedImage *placed) {
            return pngDrawMemory(handle, data, static_cast<size_t>(size), d, zoom, dpi, imageDpi, x, y, w, h,
                                 rop, fit, mask, placed);
        });
    case ImageKind::Metafile: {
        HENHMETAFILE emf = nullptr;
        if (const int32_t rc = readMetafileBytes(bytes, size, &emf); rc != 0) return rc;
        return playMetafile(handle, dc, emf, x, y, w, h);
    }
    default: {
        BmpImage image;
        if (const int rc = bmpReadMemory(bytes, static_cast<size_t>(size), &image); rc != 0) return rc;
        return drawBmp(*job, handle, dc, image, nullptr, false, b, false);
    }
    }
}
