// Pictures read back with the image libraries (BMP, PNG, JPEG and the pages
// of a TIFF file, as red, green, blue pixels, top row first), and small
// picture files written for tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/win.h"

// After the platform headers: these define TRUE and FALSE as macros.
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

namespace kbtest {

// Top row first, red, green, blue.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    // Points at the red byte, with green and blue after it. The position is not checked, and the
    // pointer holds only until rgb changes size.
    const uint8_t *at(int x, int y) const { return rgb.data() + (static_cast<size_t>(y) * width + x) * 3; }
};

// A file that cannot be opened gives an empty vector, the same as an empty file.
inline std::vector<uint8_t> readAll(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// Lowest byte first, so 36 00 00 00 in hex gives 54. The top byte is widened before its shift, as
// a value of 128 or more would otherwise run into the sign bit of an int.
inline uint32_t u32(const uint8_t *p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

inline Picture decodeBmp(const std::vector<uint8_t> &b) {
    Picture p;
    // The four bytes at 26 hold two 16-bit fields, planes and bits a pixel, tested at once: 1 in
    // the low half and 24 in the high half. Other depths and files shorter than the headers give
    // an empty picture.
    if (b.size() < 54 || b[0] != 'B' || b[1] != 'M' || u32(b.data() + 26) != (1u | 24u << 16)) return p;
    p.width = static_cast<int>(u32(b.data() + 18));
    p.height = static_cast<int>(u32(b.data() + 22));
    // Stored rows are padded to a multiple of four bytes: 5 pixels take 15 bytes, and (15 + 3) / 4
    // * 4 makes 16.
    const size_t stride = (static_cast<size_t>(p.width) * 3 + 3) / 4 * 4;
    const uint32_t offset = u32(b.data() + 10);
    if (b.size() < offset + stride * p.height) return Picture{};
    for (int y = 0; y < p.height; ++y) {
        // The file keeps its bottom row first and each pixel as blue, green, red, so both orders
        // are turned round here.
        const uint8_t *row = b.data() + offset + (p.height - 1 - y) * stride;
        for (int x = 0; x < p.width; ++x)
            p.rgb.insert(p.rgb.end(), {row[x * 3 + 2], row[x * 3 + 1], row[x * 3]});
    }
    return p;
}

inline Picture decodePng(const std::vector<uint8_t> &b) {
    Picture p;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, b.data(), b.size())) return p;
    // Asking for this format makes libpng convert palette, grey and 16-bit files to three bytes a
    // pixel. It must be set before the buffer is sized, since PNG_IMAGE_SIZE depends on it.
    image.format = PNG_FORMAT_RGB;
    p.width = static_cast<int>(image.width);
    p.height = static_cast<int>(image.height);
    p.rgb.resize(PNG_IMAGE_SIZE(image));
    // With no background given, transparent pixels are blended onto what the buffer holds, which
    // the resize has just filled with black.
    if (!png_image_finish_read(&image, nullptr, p.rgb.data(), 0, nullptr)) return Picture{};
    return p;
}

inline Picture decodeJpeg(const std::vector<uint8_t> &b) {
    Picture p;
    jpeg_decompress_struct d{};
    jpeg_error_mgr err{};
    // The standard handler ends the process on a fatal error, so unreadable data does not come
    // back as an empty picture.
    d.err = jpeg_std_error(&err);
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, b.data(), static_cast<unsigned long>(b.size()));
    jpeg_read_header(&d, TRUE);
    // Set between reading the header and starting, when it still takes effect. Grey files then
    // also give three bytes a pixel, which the buffer size below relies on.
    d.out_color_space = JCS_RGB;
    jpeg_start_decompress(&d);
    p.width = static_cast<int>(d.output_width);
    p.height = static_cast<int>(d.output_height);
    p.rgb.resize(static_cast<size_t>(p.width) * p.height * 3);
    // Reading a line advances output_scanline, which both ends the loop and moves the row pointer.
    while (d.output_scanline < d.output_height) {
        JSAMPROW row = p.rgb.data() + static_cast<size_t>(d.output_scanline) * p.width * 3;
        jpeg_read_scanlines(&d, &row, 1);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    return p;
}

// Directory `page` of a TIFF file; grey pages are spread to three channels.
inline Picture decodeTiff(const std::string &path, int page, int *samples = nullptr) {
    Picture p;
    TIFF *t = TIFFOpen(path.c_str(), "r");
    if (!t) return p;
    // Pages count from 0. If the file or the page is missing, the picture stays empty and
    // `samples` is left untouched.
    if (TIFFSetDirectory(t, static_cast<tdir_t>(page))) {
        uint32_t w = 0, h = 0;
        uint16_t spp = 0;
        TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
        TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
        // The tag may be absent, in which case the defaulted call gives one sample a pixel.
        TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &spp);
        if (samples) *samples = spp;
        std::vector<uint8_t> line(TIFFScanlineSize(t));
        p.width = static_cast<int>(w);
        p.height = static_cast<int>(h);
        for (uint32_t y = 0; y < h; ++y) {
            TIFFReadScanline(t, line.data(), y, 0);
            for (uint32_t x = 0; x < w; ++x) {
                // Samples are taken as one byte each, with the three colours of a pixel side by
                // side.
                if (spp == 3) p.rgb.insert(p.rgb.end(), {line[x * 3], line[x * 3 + 1], line[x * 3 + 2]});
                else p.rgb.insert(p.rgb.end(), {line[x], line[x], line[x]});
            }
        }
    }
    TIFFClose(t);
    return p;
}

// A JPEG written by libjpeg of `components` (1 grey, 3 RGB) samples a
// pixel, top row first, at `quality`; progressive when asked.
inline std::vector<uint8_t> encodeJpeg(int w, int h, int components, const std::vector<uint8_t> &samples,
                                       int quality, bool progressive) {
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    // Starting from null makes libjpeg allocate the buffer itself and enlarge it as needed. It
    // belongs to the caller, hence the copy and the free at the end.
    unsigned char *out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = static_cast<JDIMENSION>(w);
    c.image_height = static_cast<JDIMENSION>(h);
    c.input_components = components;
    c.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    // The defaults are chosen from the input colour space, so that is set first; quality and
    // progression come after, or the defaults would overwrite them.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, quality, TRUE);
    if (progressive) jpeg_simple_progression(&c);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        auto row = const_cast<JSAMPROW>(samples.data() + static_cast<size_t>(c.next_scanline) * w * components);
        jpeg_write_scanlines(&c, &row, 1);
    }
    // Finishing writes out the last data and sets the final `out` and `size`, so neither is read
    // before this.
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::vector<uint8_t> bytes(out, out + size);
    std::free(out);
    return bytes;
}

// Overwrites four bytes, lowest first; the vector must already reach past at + 3.
inline void put32(std::vector<uint8_t> &b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// A w x h 24-bit BMP of one colour.
inline std::vector<uint8_t> solidBmp(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    const size_t stride = (static_cast<size_t>(w) * 3 + 3) / 4 * 4;
    // The headers take 54 bytes and the rows follow, padding included and left at zero: 5 x 2
    // pixels make 54 + 2 * 16 = 86 bytes.
    std::vector<uint8_t> out(54 + stride * h, 0);
    out[0] = 'B', out[1] = 'M';
    put32(out, 2, static_cast<uint32_t>(out.size()));
    put32(out, 10, 54);
    put32(out, 14, 40);
    put32(out, 18, static_cast<uint32_t>(w));
    put32(out, 22, static_cast<uint32_t>(h));
    out[26] = 1, out[28] = 24;
    // With a single colour the bottom-up row order makes no difference, so rows are filled as they
    // come.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t *p = out.data() + 54 + y * stride + x * 3;
            p[0] = b, p[1] = g, p[2] = r;
        }
    return out;
}

// A PNG of red, green, blue, alpha pixels, top row first; as a palette
// image with a tRNS chunk when `palette` is set.
inline std::vector<uint8_t> rgbaPng(int w, int h, const std::vector<uint8_t> &rgba, bool palette) {
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, size_t n) {
            auto *o = static_cast<std::vector<uint8_t> *>(png_get_io_ptr(p));
            o->insert(o->end(), data, data + n);
        },
        nullptr);
    std::vector<std::vector<uint8_t>> rows(h);
    std::vector<png_color> colours;
    std::vector<png_byte> alphas;
    if (palette) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint8_t *p = rgba.data() + (static_cast<size_t>(y) * w + x) * 4;
                size_t i = 0;
                // Alpha is part of the match, so one colour at two opacities takes two palette
                // entries.
                while (i < colours.size() && !(colours[i].red == p[0] && colours[i].green == p[1] &&
                                               colours[i].blue == p[2] && alphas[i] == p[3]))
                    ++i;
                if (i == colours.size()) {
                    colours.push_back({p[0], p[1], p[2]});
                    alphas.push_back(p[3]);
                }
                // An index is one byte, so the picture may hold at most 256 different pixel
                // values.
                rows[y].push_back(static_cast<uint8_t>(i));
            }
        png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_PALETTE, 0, 0, 0);
        png_set_PLTE(png, info, colours.data(), static_cast<int>(colours.size()));
        // Both lists grew together, so alpha i belongs to palette colour i.
        png_set_tRNS(png, info, alphas.data(), static_cast<int>(alphas.size()), nullptr);
    } else {
        for (int y = 0; y < h; ++y)
            rows[y].assign(rgba.begin() + static_cast<std::ptrdiff_t>(y) * w * 4,
                           rgba.begin() + static_cast<std::ptrdiff_t>(y + 1) * w * 4);
        png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGBA, 0, 0, 0);
    }
    // libpng needs this order: header and palette, then the rows from the top, then the end chunk,
    // after which `out` holds the whole file.
    png_write_info(png, info);
    for (auto &r : rows) png_write_row(png, r.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// Replaces an existing file; a path that cannot be opened gives false.
inline bool writeFileBytes(const std::string &path, const std::vector<uint8_t> &bytes) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(f);
}

} // namespace kbtest
