// Pictures of one colour in every image kind the engine reads, written with
// the image libraries themselves, for the tests of the image exports.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "../platform/emf_builder.h"
#include "support/picture_files.h"
#include "draw/jpeg_adapter.h"
#include "platform/win.h"

// After the platform headers: these define TRUE and FALSE as macros.
#include <png.h>
#include <tiffio.h>

namespace imagesample {

// A w x h 24-bit BMP of one colour.
inline std::vector<uint8_t> bmp(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    return kbtest::solidBmp(w, h, r, g, b);
}

inline std::vector<uint8_t> png(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    std::vector<uint8_t> out;
    png_structp p = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(p);
    png_set_write_fn(
        p, &out,
        [](png_structp s, png_bytep data, size_t n) {
            auto *o = static_cast<std::vector<uint8_t> *>(png_get_io_ptr(s));
            o->insert(o->end(), data, data + n);
        },
        nullptr);
    png_set_IHDR(p, info, w, h, 8, PNG_COLOR_TYPE_RGB, 0, 0, 0);
    png_write_info(p, info);
    std::vector<uint8_t> row;
    for (int x = 0; x < w; ++x) row.insert(row.end(), {r, g, b});
    for (int y = 0; y < h; ++y) png_write_row(p, row.data());
    png_write_end(p, info);
    png_destroy_write_struct(&p, &info);
    return out;
}

// A little-endian ("II") RGB TIFF, through a file of the caller's.
inline std::vector<uint8_t> tiff(const std::string &scratch, int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    TIFF *t = TIFFOpen(scratch.c_str(), "wl");
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, h);
    std::vector<uint8_t> row;
    for (int x = 0; x < w; ++x) row.insert(row.end(), {r, g, b});
    for (int y = 0; y < h; ++y) TIFFWriteScanline(t, row.data(), y, 0);
    TIFFClose(t);
    return kbtest::readAll(scratch);
}

// A JFIF JPEG (the engine's own encoder, best quality).
inline std::vector<uint8_t> jpeg(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    const std::vector<uint8_t> picture = bmp(w, h, r, g, b);
    void *encoder = nullptr;
    const int32_t size = jpegEncodeDib(&encoder, w, h, picture.data() + 54, 100, 0);
    std::vector<uint8_t> out(static_cast<size_t>(size > 0 ? size : 0));
    jpegTakeEncoded(encoder, size, out.data());
    return out;
}

// The same picture as a camera writes it: its JFIF segment replaced by an
// Exif one (an empty TIFF directory), so "JFIF" appears nowhere.
inline std::vector<uint8_t> exifJpeg(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    const std::vector<uint8_t> jfif = jpeg(w, h, r, g, b);
    if (jfif.size() < 6 || jfif[2] != 0xFF || jfif[3] != 0xE0) return {};
    const size_t app0 = 4 + (static_cast<size_t>(jfif[4]) << 8 | jfif[5]);
    const uint8_t exif[] = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    std::vector<uint8_t> out = {0xFF, 0xD8, 0xFF, 0xE1, 0, static_cast<uint8_t>(sizeof exif + 2)};
    out.insert(out.end(), exif, exif + sizeof exif);
    out.insert(out.end(), jfif.begin() + static_cast<std::ptrdiff_t>(app0), jfif.end());
    return out;
}

// A metafile whose frame is one square of the colour.
inline std::vector<uint8_t> emf(uint8_t r, uint8_t g, uint8_t b) {
    emftest::EmfBuilder e(0, 0, 1000, 1000);
    e.solidBrush(1, win::RGB(r, g, b)).pen(2, 0, 0, win::RGB(r, g, b));
    e.select(1).select(2).rectangle(0, 0, 100, 100);
    return e.finish();
}

inline void write(const std::string &path, const std::vector<uint8_t> &bytes) {
    kbtest::writeFileBytes(path, bytes);
}

} // namespace imagesample
