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

namespace {

void save(const std::string &path, const void *data, size_t size) {
    if (FILE *f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
}

std::vector<uint8_t> picture(int w, int h) {
    size_t stride = (static_cast<size_t>(w) * 3 + 3) / 4 * 4;
    std::vector<uint8_t> rows(stride * h);
    for (size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<uint8_t>(i * 7);
    return rows;
}

void put32(std::vector<uint8_t> &v, size_t at, uint32_t x) {
    for (int i = 0; i < 4; ++i) v[at + i] = static_cast<uint8_t>(x >> (8 * i));
}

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
    for (uint32_t i = 0; i < table; ++i) f[54 + i] = static_cast<uint8_t>(i);
    f.insert(f.end(), pixels.begin(), pixels.end());
    return f;
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 2) return 2;
    std::string dir = argv[1];
    for (int s : {1, 2, 3}) {
        int w = 3 * s + 1, h = 2 * s;
        std::vector<uint8_t> rows = picture(w, h);
        std::string n = std::to_string(s);
        std::vector<uint8_t> b = bmp(w, h, 24, 0, rows);
        save(dir + "/bmp/rgb" + n + ".bmp", b.data(), b.size());

        void *enc = nullptr;
        int32_t size = jpegEncodeDib(&enc, w * 4, h * 4, picture(w * 4, h * 4).data(), 50 + 20 * s, s == 2);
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
        out.assign(tiffOutputSize(tif), 0);
        tiffCopyOutput(tif, out.data());
        tiffClose(tif);
        save(dir + "/tiff/p" + n + ".tif", out.data(), out.size());
    }
    std::vector<uint8_t> rle = {3, 1, 0, 0, 0, 3, 1, 2, 3, 0, 0, 2, 1, 1, 2, 0, 1};
    std::vector<uint8_t> b = bmp(4, 3, 8, 1, rle);
    save(dir + "/bmp/rle8.bmp", b.data(), b.size());
    std::vector<uint8_t> px(8, 0x5A);
    b = bmp(8, 4, 1, 0, px);
    save(dir + "/bmp/mono.bmp", b.data(), b.size());
    return 0;
}
