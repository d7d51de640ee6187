// Writes small seed images for the image fuzz targets: image_seeds DIR
// makes DIR/{bmp,png,jpeg,tiff}/ with a few valid files each.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "draw/bmp_format.h"
#include "draw/jpeg_adapter.h"
#include "draw/png_adapter.h"
#include "draw/tiff_adapter.h"

// After the platform headers, which define TRUE and FALSE.
#include <png.h>

namespace {

// Builds tiny pictures in memory and writes each as a seed file. Uncompressed and RLE bitmaps are
// assembled byte by byte, JPEG, TIFF and plain PNG files come from the engine's own encoders, and
// the PNG variants from libpng directly. main makes the pixels, passes them through one of these
// routes and gives the finished bytes to save. The subfolders must exist beforehand, as fopen
// creates none, and a file that cannot be opened is skipped without changing the exit code.
void save(const std::string &path, const void *data, size_t size) {
    if (FILE *f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
}

// Rows are 24-bit and padded to a multiple of four bytes, as DIB rows must be: width 7 needs 21
// bytes and gets 24. The pattern also runs through the padding and wraps at 256.
std::vector<uint8_t> picture(int w, int h) {
    size_t stride = (static_cast<size_t>(w) * 3 + 3) / 4 * 4;
    std::vector<uint8_t> rows(stride * h);
    for (size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<uint8_t>(i * 7);
    return rows;
}

// Stores the value little-endian, as BMP headers need, into bytes that must already exist: the
// vector is not grown.
void put32(std::vector<uint8_t> &v, size_t at, uint32_t x) {
    for (int i = 0; i < 4; ++i) v[at + i] = static_cast<uint8_t>(x >> (8 * i));
}

// The pixels must arrive already padded or run-length coded, since they are appended as they are.
// Up to 8 bits a palette of four bytes per colour comes before them, so 8 bits gives 1024 bytes
// and 4 bits gives 64; 24 bits has none. Header fields not set here stay zero.
std::vector<uint8_t> bmp(int w, int h, uint16_t bits, uint32_t compression,
                         const std::vector<uint8_t> &pixels) {
    uint32_t table = bits <= 8 ? (1u << bits) * 4 : 0;
    uint32_t offset = BMP_PIXEL_OFFSET + table;
    std::vector<uint8_t> f(offset, 0);
    f[0] = 'B';
    f[1] = 'M';
    put32(f, 2, offset + static_cast<uint32_t>(pixels.size()));
    put32(f, 10, offset);
    put32(f, 14, BMP_INFO_HEADER_SIZE);
    put32(f, 18, static_cast<uint32_t>(w));
    put32(f, 22, static_cast<uint32_t>(h));
    f[26] = 1;
    f[28] = static_cast<uint8_t>(bits);
    put32(f, 30, compression);
    // The palette starts right after the 14-byte file header and the 40-byte info header. Its
    // bytes just count up, so at 8 bits the colours repeat after 64 entries.
    for (uint32_t i = 0; i < table; ++i) f[54 + i] = static_cast<uint8_t>(i);
    f.insert(f.end(), pixels.begin(), pixels.end());
    return f;
}

// A small PNG of the colour type and bit depth given, with a tRNS chunk, a
// bKGD chunk, a gAMA chunk and Adam7 interlacing where asked; the samples
// run through every value the depth holds.
std::vector<uint8_t> png(int colorType, int depth, bool trns, bool bkgd, bool gamma, bool interlaced) {
    const int w = 7, h = 5;
    std::vector<uint8_t> out;
    png_structp p = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(p);
    // A libpng error in any later call jumps back to this test, so failure comes out as an empty
    // vector, which main turns into exit code 1.
    if (!p || !info || setjmp(png_jmpbuf(p))) {
        png_destroy_write_struct(&p, &info);
        return {};
    }
    png_set_write_fn(
        p, &out,
        [](png_structp s, png_bytep data, size_t n) {
            auto *o = static_cast<std::vector<uint8_t> *>(png_get_io_ptr(s));
            o->insert(o->end(), data, data + n);
        },
        nullptr);
    png_set_IHDR(p, info, w, h, depth, colorType, interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    const int entries = colorType == PNG_COLOR_TYPE_PALETTE ? 1 << depth : 0;
    std::vector<png_color> palette(static_cast<size_t>(entries));
    for (int i = 0; i < entries; ++i)
        palette[static_cast<size_t>(i)] = {static_cast<png_byte>(i * 37), static_cast<png_byte>(255 - i * 11),
                                           static_cast<png_byte>(i * 73)};
    if (entries) png_set_PLTE(p, info, palette.data(), entries);
    const int top = (1 << depth) - 1;
    if (trns) {
        // Half the palette gets an alpha, and at least one entry: 2 colours give 1, 256 give 128.
        // PNG treats entries past the end of the list as opaque.
        std::vector<png_byte> alphas(static_cast<size_t>(entries > 2 ? entries / 2 : 1));
        for (size_t i = 0; i < alphas.size(); ++i) alphas[i] = static_cast<png_byte>(i * 97);
        png_color_16 key{0, static_cast<png_uint_16>(top / 3), static_cast<png_uint_16>(top / 2),
                         static_cast<png_uint_16>(top), static_cast<png_uint_16>(top / 3)};
        png_set_tRNS(p, info, entries ? alphas.data() : nullptr, entries ? static_cast<int>(alphas.size()) : 0,
                     entries ? nullptr : &key);
    }
    if (bkgd) {
        // Palette index 1 exists even at depth 1, where the palette has two entries.
        png_color_16 back{static_cast<png_byte>(entries ? 1 : 0), static_cast<png_uint_16>(top),
                          static_cast<png_uint_16>(top / 2), 0, static_cast<png_uint_16>(top / 2)};
        png_set_bKGD(p, info, &back);
    }
    if (gamma) png_set_gAMA(p, info, 0.45455);
    png_write_info(p, info);
    const int channels = colorType == PNG_COLOR_TYPE_RGB          ? 3
                         : colorType == PNG_COLOR_TYPE_RGB_ALPHA  ? 4
                         : colorType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                                                                  : 1;
    // Samples are packed, so bits round up to whole bytes: 7 grey pixels at depth 4 are 28 bits
    // and take 4 bytes.
    const size_t rowBytes = (static_cast<size_t>(w) * channels * depth + 7) / 8;
    std::vector<std::vector<uint8_t>> rows(h, std::vector<uint8_t>(rowBytes));
    for (int y = 0; y < h; ++y)
        for (size_t i = 0; i < rowBytes; ++i) rows[y][i] = static_cast<uint8_t>((y * 31 + i * 57) & 0xFF);
    std::vector<png_bytep> table;
    for (auto &r : rows) table.push_back(r.data());
    // This call runs all the Adam7 passes itself, so the rows are given whole even when
    // interlaced.
    png_write_image(p, table.data());
    png_write_end(p, info);
    png_destroy_write_struct(&p, &info);
    return out;
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 2) return 2;
    std::string dir = argv[1];
    for (int s : {1, 2, 3}) {
        // The sizes are 4x2, 7x4 and 10x6, whose rows need 0, 3 and 2 bytes of padding.
        int w = 3 * s + 1, h = 2 * s;
        std::vector<uint8_t> rows = picture(w, h);
        std::string n = std::to_string(s);
        std::vector<uint8_t> b = bmp(w, h, 24, 0, rows);
        save(dir + "/bmp/rgb" + n + ".bmp", b.data(), b.size());

        void *enc = nullptr;
        int32_t size = jpegEncodeDib(&enc, w * 4, h * 4, picture(w * 4, h * 4).data(), 50 + 20 * s, s == 2);
        // A size of zero or less becomes an empty buffer; a negative one would otherwise turn into
        // a huge unsigned length.
        std::vector<uint8_t> out(size > 0 ? size : 0);
        jpegTakeEncoded(enc, size, out.data());
        save(dir + "/jpeg/p" + n + ".jpg", out.data(), out.size());

        void *pw = nullptr, *pi = nullptr;
        size = pngEncodeDib(&pw, &pi, w, h, rows.data());
        out.assign(size > 0 ? size : 0, 0);
        if (size > 0) pngTakeEncoded(pw, pi, size, out.data());
        save(dir + "/png/p" + n + ".png", out.data(), out.size());

        TIFF *tif = tiffOpenStream(nullptr, nullptr, 0, "w");
        tiffWritePage(tif, 1, w, h, rows.data(), s != 2, s == 3);
        // The stream must stay open until its size has been read and its bytes copied out.
        out.assign(tiffOutputSize(tif), 0);
        tiffCopyOutput(tif, out.data());
        tiffClose(tif);
        save(dir + "/tiff/p" + n + ".tif", out.data(), out.size());
    }
    // PNG: every colour type at every depth it allows, with and without
    // transparency, background, gamma and interlacing.
    const struct {
        int type;
        std::vector<int> depths;
    } kinds[] = {{PNG_COLOR_TYPE_GRAY, {1, 2, 4, 8, 16}},
                 {PNG_COLOR_TYPE_RGB, {8, 16}},
                 {PNG_COLOR_TYPE_PALETTE, {1, 2, 4, 8}},
                 {PNG_COLOR_TYPE_GRAY_ALPHA, {8, 16}},
                 {PNG_COLOR_TYPE_RGB_ALPHA, {8, 16}}};
    for (const auto &k : kinds) {
        for (int depth : k.depths) {
            const bool alpha = (k.type & PNG_COLOR_MASK_ALPHA) != 0;
            for (int variant = 0; variant < 3; ++variant) {
                // Variant 0 is plain, 1 adds a background plus transparency, and 2 adds
                // background, gamma and interlacing. Colour types with an alpha channel get no
                // tRNS chunk, which PNG forbids for them.
                std::vector<uint8_t> b =
                    png(k.type, depth, variant == 1 && !alpha, variant != 0, variant == 2, variant == 2);
                if (b.empty()) return 1;
                save(dir + "/png/t" + std::to_string(k.type) + "d" + std::to_string(depth) + "v" +
                         std::to_string(variant) + ".png",
                     b.data(), b.size());
            }
        }
    }
    // Compression 1 is RLE8. The stream opens with a run of three pixels of index 1 and an end of
    // line, then three literal pixels 1, 2, 3 with a filler byte to keep 16-bit alignment, then a
    // move by one column and one row.
    std::vector<uint8_t> rle = {3, 1, 0, 0, 0, 3, 1, 2, 3, 0, 0, 2, 1, 1, 2, 0, 1};
    std::vector<uint8_t> b = bmp(4, 3, 8, 1, rle);
    save(dir + "/bmp/rle8.bmp", b.data(), b.size());
    // Compression 2 is RLE4: four pixels alternating 1 and 2, end of line, three literal pixels 3,
    // 4, 5 with a spare half byte, end of bitmap.
    std::vector<uint8_t> rle4 = {4, 0x12, 0, 0, 0, 3, 0x34, 0x50, 0, 1};
    b = bmp(4, 2, 4, 2, rle4);
    save(dir + "/bmp/rle4.bmp", b.data(), b.size());
    b = bmp(5, 3, 8, 0, std::vector<uint8_t>(8 * 3, 7));
    save(dir + "/bmp/pal8.bmp", b.data(), b.size());
    // Five 4-bit pixels fill three bytes, padded to four per row.
    b = bmp(5, 3, 4, 0, std::vector<uint8_t>(4 * 3, 0x5B));
    save(dir + "/bmp/pal4.bmp", b.data(), b.size());
    std::vector<uint8_t> px(8, 0x5A);
    b = bmp(8, 4, 1, 0, px);
    save(dir + "/bmp/mono.bmp", b.data(), b.size());
    return 0;
}
