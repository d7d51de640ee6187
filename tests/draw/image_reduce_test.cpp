// Pictures larger than their box are decoded no larger than the box needs:
// the page shows, within a dot's colour, what the whole picture stretched
// into the box shows; on PDF pages and printers the same page as on the
// page image; pictures no larger than their box are kept as they are.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <tuple>
#include <cstring>
#include <sstream>

#include "free_drawing_fixture.h"
#include "support/memory_surface.h"
#include "support/page_agreement.h"
#include "platform/emf_format.h"
#include "support/picture_files.h"

namespace {

using namespace freedraw;

// The picture of the tests, top row first: smooth shading under stripes a
// few pixels wide and a checkerboard, so that every way of averaging a
// block shows.
struct Rgb {
    uint8_t r, g, b;
};
struct Picture {
    int width = 0, height = 0;
    std::vector<Rgb> dots;
    const Rgb &at(int x, int y) const { return dots[static_cast<size_t>(y) * width + x]; }
};

Picture shaded(int w, int h) {
    Picture p{w, h, {}};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const auto r = static_cast<uint8_t>(128 + 100 * std::sin(x / 23.0) * std::cos(y / 17.0));
            const auto g = static_cast<uint8_t>(255 * x / w);
            const auto b = static_cast<uint8_t>(((x / 3 + y / 5) % 2) ? 40 : 220);
            p.dots.push_back(((x / 40 + y / 40) % 2) ? Rgb{r, g, b} : Rgb{g, b, r});
        }
    return p;
}

// A photograph's kind of picture: shading without sharp edges.
Picture smooth(int w, int h) {
    Picture p{w, h, {}};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p.dots.push_back(Rgb{static_cast<uint8_t>(128 + 100 * std::sin(x / 37.0) * std::cos(y / 29.0)),
                                 static_cast<uint8_t>(255 * x / w),
                                 static_cast<uint8_t>(128 + 120 * std::sin((x + 2 * y) / 53.0))});
    return p;
}

// The picture in `colours` palette entries: each dot the entry nearest to it
// in a grid of levels (8 x 8 x 4 for 256 entries, 4 x 2 x 2 for 16).
struct Indexed {
    Picture picture; // the palette's colours
    std::vector<uint8_t> index;
    std::vector<Rgb> palette;
};
Indexed indexed(const Picture &p, int colours) {
    const int rl = colours == 256 ? 8 : 4, gl = colours == 256 ? 8 : 2, bl = colours == 256 ? 4 : 2;
    Indexed out{p, {}, {}};
    for (int i = 0; i < colours; ++i) {
        const int ri = i / (gl * bl), gi = (i / bl) % gl, bi = i % bl;
        out.palette.push_back(Rgb{static_cast<uint8_t>(ri * 255 / (rl - 1)),
                                  static_cast<uint8_t>(gi * 255 / (gl - 1)),
                                  static_cast<uint8_t>(bi * 255 / (bl - 1))});
    }
    for (size_t k = 0; k < p.dots.size(); ++k) {
        const Rgb &d = p.dots[k];
        const int ri = (d.r * (rl - 1) + 127) / 255, gi = (d.g * (gl - 1) + 127) / 255,
                  bi = (d.b * (bl - 1) + 127) / 255;
        const auto i = static_cast<uint8_t>(ri * gl * bl + gi * bl + bi);
        out.index.push_back(i);
        out.picture.dots[k] = out.palette[i];
    }
    return out;
}

Picture grey(const Picture &p, bool bilevel) {
    Picture g = p;
    for (Rgb &d : g.dots) {
        auto v = static_cast<uint8_t>((d.r * 3 + d.g * 6 + d.b) / 10);
        if (bilevel) v = v < 128 ? 0 : 255;
        d = Rgb{v, v, v};
    }
    return g;
}

void appendTo(png_structp png, png_bytep data, size_t n) {
    auto *o = static_cast<std::vector<uint8_t> *>(png_get_io_ptr(png));
    o->insert(o->end(), data, data + n);
}

// PNG of colour type `type` (RGB, grey of `bits`, or palette from `ix`),
// with a tEXt and a zTXt chunk.
std::vector<uint8_t> pngOf(const Picture &p, int type, int bits = 8, const Indexed *ix = nullptr) {
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, appendTo, nullptr);
    png_set_IHDR(png, info, p.width, p.height, bits, type, 0, 0, 0);
    std::vector<png_color> colours;
    if (ix) {
        for (const Rgb &c : ix->palette) colours.push_back({c.r, c.g, c.b});
        png_set_PLTE(png, info, colours.data(), static_cast<int>(colours.size()));
    }
    png_text text[2] = {};
    text[0].compression = PNG_TEXT_COMPRESSION_NONE;
    text[0].key = const_cast<char *>("Title");
    text[0].text = const_cast<char *>("a picture of the reduction tests");
    text[1].compression = PNG_TEXT_COMPRESSION_zTXt;
    text[1].key = const_cast<char *>("Comment");
    text[1].text = const_cast<char *>("shaded, striped and checked");
    png_set_text(png, info, text, 2);
    png_write_info(png, info);
    std::vector<uint8_t> row;
    for (int y = 0; y < p.height; ++y) {
        row.assign(static_cast<size_t>(p.width) * 3 + 8, 0);
        for (int x = 0; x < p.width; ++x) {
            const Rgb &d = p.at(x, y);
            if (type == PNG_COLOR_TYPE_RGB) std::memcpy(&row[x * 3u], &d, 3);
            else if (ix) row[x] = ix->index[static_cast<size_t>(y) * p.width + x];
            else if (bits == 1) row[x / 8] |= static_cast<uint8_t>((d.r ? 0x80 : 0) >> (x % 8));
            else row[x] = d.r;
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::vector<uint8_t> jpegOf(const Picture &p, bool progressive, bool grey) {
    std::vector<uint8_t> samples;
    for (const Rgb &d : p.dots) {
        if (grey) samples.push_back(d.r);
        else samples.insert(samples.end(), {d.r, d.g, d.b});
    }
    return kbtest::encodeJpeg(p.width, p.height, grey ? 1 : 3, samples, 92, progressive);
}

// TIFF in one strip: RGB, 8-bit palette (from `ix`) or one bit, white 0.
std::vector<uint8_t> tiffOf(const std::string &scratch, const Picture &p, const Indexed *ix, bool bilevel) {
    TIFF *t = TIFFOpen(scratch.c_str(), "w");
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, p.width);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, p.height);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, bilevel ? 1 : 8);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, ix || bilevel ? 1 : 3);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC,
                 bilevel ? PHOTOMETRIC_MINISWHITE
                 : ix    ? PHOTOMETRIC_PALETTE
                         : PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, p.height);
    TIFFSetField(t, TIFFTAG_COMPRESSION, bilevel ? COMPRESSION_CCITTFAX4 : COMPRESSION_LZW);
    std::vector<uint16_t> red(256), green(256), blue(256);
    if (ix) {
        for (size_t i = 0; i < ix->palette.size(); ++i) {
            red[i] = static_cast<uint16_t>(ix->palette[i].r * 257);
            green[i] = static_cast<uint16_t>(ix->palette[i].g * 257);
            blue[i] = static_cast<uint16_t>(ix->palette[i].b * 257);
        }
        TIFFSetField(t, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
    }
    std::vector<uint8_t> row;
    for (int y = 0; y < p.height; ++y) {
        row.assign(static_cast<size_t>(p.width) * 3, 0);
        for (int x = 0; x < p.width; ++x) {
            const Rgb &d = p.at(x, y);
            if (bilevel) row[x / 8] |= static_cast<uint8_t>((d.r ? 0 : 0x80) >> (x % 8));
            else if (ix) row[x] = ix->index[static_cast<size_t>(y) * p.width + x];
            else std::memcpy(&row[x * 3u], &d, 3);
        }
        TIFFWriteScanline(t, row.data(), static_cast<uint32_t>(y), 0);
    }
    TIFFClose(t);
    return kbtest::readAll(scratch);
}

void put16(std::vector<uint8_t> &b, uint32_t v) {
    for (int i = 0; i < 2; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void put32(std::vector<uint8_t> &b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// BMP headers for `bits` per pixel, bottom row first, the pixel bytes and
// the compression given.
std::vector<uint8_t> bmpOf(int w, int h, int bits, uint32_t compression, const std::vector<Rgb> &palette,
                           const std::vector<uint8_t> &pixels) {
    std::vector<uint8_t> b = {'B', 'M'};
    const auto offset = static_cast<uint32_t>(14 + 40 + palette.size() * 4);
    put32(b, offset + static_cast<uint32_t>(pixels.size()));
    put32(b, 0);
    put32(b, offset);
    put32(b, 40);
    put32(b, static_cast<uint32_t>(w));
    put32(b, static_cast<uint32_t>(h));
    put16(b, 1);
    put16(b, static_cast<uint32_t>(bits));
    put32(b, compression);
    put32(b, static_cast<uint32_t>(pixels.size()));
    put32(b, 2835), put32(b, 2835), put32(b, static_cast<uint32_t>(palette.size())), put32(b, 0);
    for (const Rgb &c : palette) b.insert(b.end(), {c.b, c.g, c.r, 0});
    b.insert(b.end(), pixels.begin(), pixels.end());
    return b;
}

std::vector<uint8_t> bmp24(const Picture &p) {
    const size_t stride = (static_cast<size_t>(p.width) * 3 + 3) / 4 * 4;
    std::vector<uint8_t> px(stride * p.height, 0);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const Rgb &d = p.at(x, p.height - 1 - y);
            uint8_t *q = px.data() + y * stride + x * 3u;
            q[0] = d.b, q[1] = d.g, q[2] = d.r;
        }
    return bmpOf(p.width, p.height, 24, 0, {}, px);
}

std::vector<uint8_t> bmpIndexed(const Indexed &ix, int bits) {
    const int w = ix.picture.width, h = ix.picture.height;
    const size_t stride = (static_cast<size_t>(w) * bits + 31) / 32 * 4;
    std::vector<uint8_t> px(stride * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t i = ix.index[static_cast<size_t>(h - 1 - y) * w + x];
            if (bits == 8) px[y * stride + x] = i;
            else px[y * stride + x / 2] |= static_cast<uint8_t>(x % 2 ? i : i << 4);
        }
    return bmpOf(w, h, bits, 0, ix.palette, px);
}

// RLE8 runs of the picture's indices, a row at a time; with `gaps`, the rows
// of every other band of a quarter of the picture end after their first
// third, leaving the rest of them unset.
std::vector<uint8_t> bmpRle8(const Indexed &ix, bool gaps) {
    const int w = ix.picture.width, h = ix.picture.height;
    std::vector<uint8_t> rle;
    for (int y = 0; y < h; ++y) {
        const int row = h - 1 - y; // stored bottom row first
        const int end = gaps && (row * 4 / h) % 2 ? w / 3 : w;
        for (int x = 0; x < end;) {
            const uint8_t i = ix.index[static_cast<size_t>(row) * w + x];
            int n = 1;
            while (x + n < end && n < 255 && ix.index[static_cast<size_t>(row) * w + x + n] == i) ++n;
            rle.insert(rle.end(), {static_cast<uint8_t>(n), i});
            x += n;
        }
        rle.insert(rle.end(), {0, 0});
    }
    rle.insert(rle.end(), {0, 1});
    return bmpOf(w, h, 8, 1, ix.palette, rle);
}

// A picture the engine reads, and the whole picture's dots it shows.
struct Sample {
    std::string name;
    std::vector<uint8_t> bytes;
    Picture shows;
    int worst;   // the largest gap of a dot's channel from the whole picture's
    double mean; // and the largest mean gap
};

// Every kind of the picture `p` (its JPEGs of `photo`).
std::vector<Sample> samples(const std::string &scratch, const Picture &p, const Picture &photo) {
    const Indexed ix256 = indexed(p, 256), ix16 = indexed(p, 16);
    const Picture g = grey(p, false), bw = grey(p, true);
    std::vector<Sample> s = {
        {"rgb.png", pngOf(p, PNG_COLOR_TYPE_RGB), p, 1, 0.25},
        {"grey.png", pngOf(g, PNG_COLOR_TYPE_GRAY), g, 1, 0.25},
        {"bilevel.png", pngOf(bw, PNG_COLOR_TYPE_GRAY, 1), bw, 1, 0.25},
        {"palette.png", pngOf(ix256.picture, PNG_COLOR_TYPE_PALETTE, 8, &ix256), ix256.picture, 1, 0.25},
        {"rgb.tif", tiffOf(scratch, p, nullptr, false), p, 1, 0.25},
        {"palette.tif", tiffOf(scratch, ix256.picture, &ix256, false), ix256.picture, 1, 0.25},
        {"bilevel.tif", tiffOf(scratch, bw, nullptr, true), bw, 1, 0.25},
        {"rgb.bmp", bmp24(p), p, 1, 0.25},
        {"palette8.bmp", bmpIndexed(ix256, 8), ix256.picture, 1, 0.25},
        {"palette4.bmp", bmpIndexed(ix16, 4), ix16.picture, 1, 0.25},
        {"rle8.bmp", bmpRle8(ix256, false), ix256.picture, 1, 0.25},
    };
    // JPEG, a photograph's kind of picture, shows what libjpeg decodes of
    // it; the library's scaled decoding differs from that by the blur of
    // its smaller transforms.
    for (const auto &[name, progressive, isGrey] :
         {std::tuple{"baseline.jpg", false, false}, std::tuple{"progressive.jpg", true, false},
          std::tuple{"grey.jpg", false, true}}) {
        std::vector<uint8_t> bytes = jpegOf(isGrey ? grey(photo, false) : photo, progressive, isGrey);
        const kbtest::Picture decoded = kbtest::decodeJpeg(bytes);
        Picture shows{decoded.width, decoded.height, {}};
        for (int y = 0; y < decoded.height; ++y)
            for (int x = 0; x < decoded.width; ++x) {
                const uint8_t *d = decoded.at(x, y);
                shows.dots.push_back(Rgb{d[0], d[1], d[2]});
            }
        s.push_back({name, std::move(bytes), shows, 12, 3});
    }
    return s;
}

// The whole picture stretched into (x, y, w, h) of a white surface of the
// page's size, as StretchDIBits stretches it with HALFTONE.
kbtest::Raster wholePictureStretched(const Picture &p, int pageW, int pageH, int x, int y, int w, int h) {
    WhiteSurface s(pageW, pageH);
    const size_t stride = (static_cast<size_t>(p.width) * 3 + 3) / 4 * 4;
    std::vector<uint8_t> rows(stride * p.height, 0);
    for (int r = 0; r < p.height; ++r)
        for (int c = 0; c < p.width; ++c) {
            const Rgb &d = p.at(c, r);
            uint8_t *q = rows.data() + r * stride + c * 3u;
            q[0] = d.b, q[1] = d.g, q[2] = d.r;
        }
    win::BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(win::BITMAPINFOHEADER);
    info.bmiHeader.biWidth = p.width;
    info.bmiHeader.biHeight = -p.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    win::SetStretchBltMode(s.dc, win::HALFTONE);
    win::StretchDIBits(s.dc, x, y, w, h, 0, 0, p.width, p.height, rows.data(), &info, win::DIB_RGB_COLORS,
                       win::SRCCOPY);
    kbtest::Raster r;
    r.width = pageW;
    r.height = pageH;
    for (int yy = 0; yy < pageH; ++yy)
        for (int xx = 0; xx < pageW; ++xx) r.rgb.push_back(rgbOf(win::GetPixel(s.dc, xx, yy)));
    return r;
}

class ImageReduce : public FreeDrawingTest {
protected:
    ImageReduce() : FreeDrawingTest("kbreduce") {}

    // A printer job of the virtual printer (600 dpi) whose output is
    // captured in `file`, its page open.
    int32_t openCapture(const std::string &file) {
        const int32_t h = kbCreate(KB_KIND_PRINTER_CAPTURE, 0, 0, static_cast<KBHDC>(-1), 0, 0, file.c_str());
        EXPECT_GT(h, 0);
        if (h <= 0) return h;
        handles_.push_back(h);
        EXPECT_EQ(kbSetString(h, KB_STRING_CAPTURE_FOLDER, dir.c_str()), 0);
        EXPECT_EQ(kbSetDevMode(h, KB_DEVMODE_JOB_ONLY, win::VIRTUAL_PRINTER_NAME, "1,9"), 0);
        EXPECT_EQ(kbSetLong(h, KB_LONG_COLOR_OUTPUT, 1), 0);
        EXPECT_EQ(kbStartDoc(h, "captured", nullptr), 0);
        return h;
    }
    // The captured page rendered at `dpi`; the job is ended.
    kbtest::Raster printed(int32_t h, const std::string &file, int dpi) {
        EXPECT_EQ(kbEndPage(h), 0);
        EXPECT_EQ(kbEndDoc(h), 0);
        return renderPdf(file, dpi);
    }
};

TEST_F(ImageReduce, APictureReducedForItsBoxShowsTheDotsOfTheWholePicture) {
    for (const Sample &s : samples(path("scratch.tif"), shaded(600, 400), smooth(600, 400))) {
        kbtest::writeFileBytes(path(s.name), s.bytes);
        // Boxes a whole number of times smaller, and not.
        for (const auto &[bw, bh] : {std::pair{300, 200}, std::pair{113, 77}, std::pair{41, 140}}) {
            SCOPED_TRACE(s.name + " in " + std::to_string(bw) + " x " + std::to_string(bh));
            const int32_t h = open(KB_KIND_PNG);
            const JobContext *job = liveJob(h);
            const KBHDC dc = static_cast<KBHDC>(static_cast<uint32_t>(kbGetLong(h, KB_QUERY_OUTPUT_DC)));
            const int x = 30, y = 20;
            ASSERT_EQ(drawDib(h, 0, dc, 100, job->outputDpi, path(s.name).c_str(), 0, x, y, bw, bh,
                              KB_ROP_SRCCOPY, 1),
                      0);
            const Raster got = pageOf(h);
            const kbtest::Raster want = wholePictureStretched(s.shows, got.width, got.height, x, y, bw, bh);
            int worst = 0;
            int64_t total = 0;
            for (int yy = y - 2; yy < y + bh + 2; ++yy)
                for (int xx = x - 2; xx < x + bw + 2; ++xx) {
                    const int gap = agreement::colourGap(got.at(xx, yy), want.at(xx, yy));
                    worst = std::max(worst, gap);
                    total += gap;
                }
            EXPECT_LE(worst, s.worst);
            EXPECT_LE(double(total) / ((bw + 4) * (bh + 4)), s.mean);
            finish(h);
        }
    }
}

// A palette PNG whose entries of every seventh index are wholly
// transparent: drawn through its mask, it keeps the pixel under each of its
// dots' centres, as the mask's copy of the whole picture takes it.
TEST_F(ImageReduce, APictureDrawnThroughItsMaskKeepsThePixelsUnderItsDots) {
    const int w = 600, hgt = 400;
    const Indexed ix = indexed(shaded(w, hgt), 256);
    std::vector<uint8_t> rgba;
    for (size_t k = 0; k < ix.index.size(); ++k) {
        const Rgb &c = ix.palette[ix.index[k]];
        rgba.insert(rgba.end(), {c.r, c.g, c.b, static_cast<uint8_t>(ix.index[k] % 7 ? 255 : 0)});
    }
    kbtest::writeFileBytes(path("masked.png"), kbtest::rgbaPng(w, hgt, rgba, true));
    const int32_t h = open(KB_KIND_PNG);
    const KBHDC dc = static_cast<KBHDC>(static_cast<uint32_t>(kbGetLong(h, KB_QUERY_OUTPUT_DC)));
    const int x = 30, y = 20, bw = 113, bh = 77;
    ASSERT_EQ(drawDib(h, 0, dc, 100, liveJob(h)->outputDpi, path("masked.png").c_str(), 0, x, y, bw, bh,
                      KB_ROP_SRCCOPY, 1),
              0);
    const Raster got = pageOf(h);
    int differing = 0;
    for (int j = 0; j < bh; ++j)
        for (int i = 0; i < bw; ++i) {
            const int sx = static_cast<int>((i + 0.5) * w / bw), sy = static_cast<int>((j + 0.5) * hgt / bh);
            const size_t k = static_cast<size_t>(sy) * w + sx;
            const Rgb &c = ix.palette[ix.index[k]];
            const uint32_t want = ix.index[k] % 7 ? (uint32_t{c.r} << 16 | uint32_t{c.g} << 8 | c.b) : 0xFFFFFF;
            differing += got.at(x + i, y + j) != want;
        }
    // A centre on a pixel's edge may take either pixel.
    EXPECT_LE(differing, bw * bh / 200);
    EXPECT_EQ(inkIn(got, {0, 0, got.width - 1, got.height - 1}).right, x + bw - 1);
}

// Every way of drawing a picture larger than its box gives the same page:
// the page image, the PDF page and the captured printer page, rendered at
// the page image's resolution, have the same colours box by box (cells of
// 6 dots, within rendering's rounding). The picture is a photograph's kind,
// whose detail no renderer's resampling turns into moire.
TEST_F(ImageReduce, PagesImagesPdfAndPrintersShowTheSameReducedPictures) {
    const Picture photo = smooth(600, 400);
    std::vector<Sample> all = samples(path("scratch.tif"), photo, photo);
    const Indexed ix = indexed(photo, 256);
    all.push_back({"gaps.bmp", bmpRle8(ix, true), ix.picture, 0, 0});
    std::vector<std::string> names;
    for (const Sample &s : all) {
        if (s.name == "palette4.bmp" || s.name == "grey.png" || s.name == "progressive.jpg") continue;
        kbtest::writeFileBytes(path(s.name), s.bytes);
        names.push_back(s.name);
    }
    // Four boxes a row, 45 x 30 mm, 1 cm apart, under each a green box the
    // picture's unset pixels show.
    auto draw = [&](int32_t h) {
        EXPECT_EQ(kbSetLong(h, KB_LONG_TEXT_COLOUR, 0x00C000), 0);
        EXPECT_EQ(kbSetLong(h, KB_LONG_FILL, 1), 0);
        for (size_t i = 0; i < names.size(); ++i) {
            const int32_t x = 1000 + static_cast<int32_t>(i % 4) * 5000,
                          y = 1000 + static_cast<int32_t>(i / 4) * 4000;
            EXPECT_EQ(kbDrawBox(h, x, y, x + 4500, y + 3000, 0, 0), 0);
            EXPECT_EQ(kbDrawImage(h, x, y, x + 4500, y + 3000, KB_IMAGE_DPI_FIT, KB_IMAGE_OPAQUE,
                                  path(names[i]).c_str()),
                      0)
                << names[i];
        }
    };
    const int32_t png = open(KB_KIND_PNG, 21000, 29700);
    draw(png);
    const Raster image = pageOf(png);
    const int dpi = dpiOf(png);
    const int32_t pdf = open(KB_KIND_PDF, 21000, 29700);
    EXPECT_EQ(kbSetLong(pdf, KB_LONG_COLOR_OUTPUT, 1), 0);
    draw(pdf);
    const Raster onPdf = renderPdf(finish(pdf), dpi);
    const std::string captured = path("captured.pdf");
    const int32_t printer = openCapture(captured);
    draw(printer);
    const Raster onPrinter = printed(printer, captured, dpi);
    for (size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        const int x0 = static_cast<int>(px(1000 + static_cast<int32_t>(i % 4) * 5000, dpi)) + 3;
        const int y0 = static_cast<int>(px(1000 + static_cast<int32_t>(i / 4) * 4000, dpi)) + 3;
        const int cells = static_cast<int>(px(4500, dpi)) / 6 - 1,
                  rows = static_cast<int>(px(3000, dpi)) / 6 - 1;
        for (const auto &[what, other] : {std::pair{"PDF", &onPdf}, std::pair{"printer", &onPrinter}}) {
            // Edges inside black-and-white pictures may move by a dot.
            int worst = 0, apart = 0;
            for (int cy = 0; cy < rows; ++cy)
                for (int cx = 0; cx < cells; ++cx) {
                    int64_t a[3] = {}, b[3] = {};
                    for (int yy = 0; yy < 6; ++yy)
                        for (int xx = 0; xx < 6; ++xx) {
                            const uint32_t u = image.at(x0 + cx * 6 + xx, y0 + cy * 6 + yy);
                            const uint32_t v = other->at(x0 + cx * 6 + xx, y0 + cy * 6 + yy);
                            for (int k = 0; k < 3; ++k) {
                                a[k] += (u >> (8 * k)) & 0xFF;
                                b[k] += (v >> (8 * k)) & 0xFF;
                            }
                        }
                    int gap = 0;
                    for (int k = 0; k < 3; ++k)
                        gap = std::max(gap, static_cast<int>(std::abs(a[k] - b[k]) / 36));
                    worst = std::max(worst, gap);
                    apart += gap > 32;
                }
            EXPECT_LE(worst, 96) << what;
            EXPECT_LE(apart, cells * rows / 20) << what << ": " << apart << " of " << cells * rows << " cells";
        }
    }
}

struct Embedded {
    int width = 0, height = 0, ppiX = 0, ppiY = 0;
};
// The images of page 1 as pdfimages lists them.
std::vector<Embedded> embeddedImages(const std::string &pdf) {
    int status = 0;
    const std::string list = kbtest::runShell("pdfimages -f 1 -l 1 -list '" + pdf + "'", &status);
    EXPECT_EQ(status, 0);
    std::vector<Embedded> out;
    std::istringstream lines(list);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream f(line);
        std::string page, num, type, colour, comp, bpc, enc, interp, object, id;
        Embedded e;
        if (!(f >> page >> num >> type >> e.width >> e.height >> colour >> comp >> bpc >> enc >> interp >>
              object >> id >> e.ppiX >> e.ppiY) ||
            type != "image")
            continue;
        out.push_back(e);
    }
    return out;
}

// PDF pages keep two dots of a reduced picture for each of their 1/144-inch
// units (288 dots per inch), printers one for each of their dots; a picture
// no larger than its box is embedded as it is, and a file drawn again in a
// box of the same size reuses its image.
TEST_F(ImageReduce, ReducedPicturesAreEmbeddedAtTheResolutionTheirPageKeeps) {
    kbtest::writeFileBytes(path("big.png"), pngOf(smooth(1600, 1200), PNG_COLOR_TYPE_RGB));
    kbtest::writeFileBytes(path("small.png"), pngOf(smooth(100, 80), PNG_COLOR_TYPE_RGB));
    auto draw = [&](int32_t h) {
        for (const auto &[x, file] :
             {std::pair{1000, "big.png"}, std::pair{6000, "big.png"}, std::pair{11000, "small.png"}})
            EXPECT_EQ(
                kbDrawImage(h, x, 1000, x + 4000, 4000, KB_IMAGE_DPI_FIT, KB_IMAGE_OPAQUE, path(file).c_str()),
                0);
    };
    const int32_t pdf = open(KB_KIND_PDF, 21000, 29700);
    draw(pdf);
    const std::vector<Embedded> onPdf = embeddedImages(finish(pdf));
    const std::string captured = path("captured.pdf");
    const int32_t printer = openCapture(captured);
    draw(printer);
    EXPECT_EQ(kbEndPage(printer), 0);
    EXPECT_EQ(kbEndDoc(printer), 0);
    const std::vector<Embedded> onPrinter = embeddedImages(captured);
    for (const auto &[what, images, ppi] :
         {std::tuple{"PDF", &onPdf, 288}, std::tuple{"printer", &onPrinter, 600}}) {
        SCOPED_TRACE(what);
        ASSERT_EQ(images->size(), 3u);
        for (const Embedded &e : {(*images)[0], (*images)[1]}) {
            EXPECT_NEAR(e.ppiX, ppi, ppi / 50);
            EXPECT_NEAR(e.ppiY, ppi, ppi / 50);
            EXPECT_LT(e.width, 1600);
        }
        EXPECT_NEAR((*images)[0].width, (*images)[1].width, 1); // the boxes' dots may differ by one
        EXPECT_EQ((*images)[2].width, 100);
        EXPECT_EQ((*images)[2].height, 80);
    }
}

// ---- the hostile files of hostile_images/ on every output ----

enum class Output { Png, Pdf, Printer };
constexpr Output OUTPUTS[] = {Output::Png, Output::Pdf, Output::Printer};
const char *nameOf(Output o) { return o == Output::Png ? "Png" : o == Output::Pdf ? "Pdf" : "Printer"; }

const std::string HOSTILE = std::string(KB_SOURCE_DIR) + "/tests/draw/hostile_images/";

struct Hostile {
    const char *file;
    int32_t result; // on every output
};
constexpr Hostile HOSTILE_FILES[] = {
    {"png-1bit-16384.png", KB_OK},
    {"tiff-group4-16384.tif", KB_OK},
    {"bmp-rle8-16384.bmp", KB_OK},
    {"png-text-chunk-claim.png", KB_ERR_IMAGE_FORMAT},
    {"jpeg-910-scans.jpg", KB_ERR_IMAGE_FORMAT},
};

class HostileImages : public ImageReduce, public ::testing::WithParamInterface<std::tuple<Hostile, Output>> {
protected:
    // The page of `o` after `draw`, at the page image's resolution.
    Raster drawn(Output o, const std::function<void(int32_t)> &draw, int *dpi) {
        if (o == Output::Printer) {
            const std::string captured = path("captured.pdf");
            const int32_t h = openCapture(captured);
            draw(h);
            *dpi = 96;
            return printed(h, captured, *dpi);
        }
        const int32_t h = open(o == Output::Png ? KB_KIND_PNG : KB_KIND_PDF, 21000, 29700);
        EXPECT_EQ(kbSetLong(h, KB_LONG_COLOR_OUTPUT, 1), 0);
        draw(h);
        *dpi = dpiOf(h);
        return o == Output::Png ? pageOf(h) : renderPdf(finish(h), *dpi);
    }
};

bool greenish(uint32_t c) { return ((c >> 8) & 0xFF) > ((c >> 16) & 0xFF) + 60; }

// Runs of dots that `is` picks down the column x from y0 to y1.
int runsDown(const Raster &r, int x, int y0, int y1, const std::function<bool(uint32_t)> &is) {
    int runs = 0;
    bool in = false;
    for (int y = y0; y <= y1; ++y) {
        const bool now = is(r.at(x, y));
        runs += now && !in;
        in = now;
    }
    return runs;
}

// Each file in a tall box over a green one, then a red box beside: its
// result, what shows of it, and the page going on after it.
TEST_P(HostileImages, EachOutputGivesTheResultAndThePageOfThePageImage) {
    const auto [file, output] = GetParam();
    const int32_t x = 2000, y = 2000, w = 6000, hgt = 12000;
    int32_t result = 1;
    int dpi = 0;
    const Raster page = drawn(
        output,
        [&](int32_t h) {
            // The solid fill takes the colour set before it.
            EXPECT_EQ(kbSetLong(h, KB_LONG_TEXT_COLOUR, 0x00C000), 0);
            EXPECT_EQ(kbSetLong(h, KB_LONG_FILL, 1), 0);
            EXPECT_EQ(kbDrawBox(h, x, y, x + w, y + hgt, 0, 0), 0);
            result = kbDrawImage(h, x, y, x + w, y + hgt, KB_IMAGE_DPI_FIT, KB_IMAGE_OPAQUE,
                                 (HOSTILE + file.file).c_str());
            EXPECT_EQ(kbSetLong(h, KB_LONG_TEXT_COLOUR, 0x0000FF), 0);
            EXPECT_EQ(kbSetLong(h, KB_LONG_FILL, 1), 0);
            EXPECT_EQ(kbDrawBox(h, 10000, 2000, 12000, 3000, 0, 0), 0);
        },
        &dpi);
    EXPECT_EQ(result, file.result);
    EXPECT_TRUE(near(page.at(static_cast<int>(px(11000, dpi)), static_cast<int>(px(2500, dpi))), 0xFF0000, 12));
    const int left = static_cast<int>(px(x, dpi)) + 3, right = static_cast<int>(px(x + w, dpi)) - 3;
    const int top = static_cast<int>(px(y, dpi)) + 3, bottom = static_cast<int>(px(y + hgt, dpi)) - 3;
    const int cx = (left + right) / 2;
    const std::string name = file.file;
    if (result != KB_OK) {
        // Nothing of it is drawn.
        int green = 0;
        for (int yy = top; yy <= bottom; ++yy)
            for (int xx = left; xx <= right; ++xx) green += greenish(page.at(xx, yy));
        EXPECT_EQ(green, (right - left + 1) * (bottom - top + 1));
    } else if (name.rfind("png", 0) == 0) {
        // Black all over its box.
        int black = 0;
        for (int yy = top; yy <= bottom; ++yy)
            for (int xx = left; xx <= right; ++xx) black += page.at(xx, yy) == 0;
        EXPECT_GE(black, (right - left + 1) * (bottom - top + 1) * 99 / 100);
    } else if (name.rfind("tiff", 0) == 0) {
        // White with its 16 black bars.
        EXPECT_EQ(runsDown(page, cx, top - 3, bottom + 3, [](uint32_t c) { return (c & 0xFF) < 230; }), 16);
        EXPECT_TRUE(near(page.at(cx, top + 5), 0xFFFFFF, 4));
    } else {
        // Its 64 rows of black over the green its unset pixels leave: a
        // dot of the page image takes the row's black, renderings of the
        // finer PDF and printer pictures mix it with the green.
        EXPECT_NEAR(
            runsDown(page, cx, top - 3, bottom + 3, [](uint32_t c) { return ((c >> 8) & 0xFF) < 0xB0; }), 64,
            2);
        int green = 0;
        for (int yy = top; yy <= bottom; ++yy) green += greenish(page.at(cx, yy));
        EXPECT_GE(green, (bottom - top + 1) * 3 / 4);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryOutput, HostileImages,
                         ::testing::Combine(::testing::ValuesIn(HOSTILE_FILES), ::testing::ValuesIn(OUTPUTS)),
                         [](const auto &info) {
                             std::string n = std::get<0>(info.param).file;
                             for (char &c : n)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n + "_" + nameOf(std::get<1>(info.param));
                         });

// A picture drawn at one dot an inch is far larger than any page: none of
// it can be left out, and its 2^28 decoded dots pass what the page may
// spend. It is left out with -4 before it is decoded; the page goes on,
// and the same file in a box of the page still draws.
TEST_F(ImageReduce, APictureItsPageCannotAffordIsLeftOutAndThePageGoesOn) {
    const std::string file = HOSTILE + "png-1bit-16384.png";
    for (const int32_t kind : {KB_KIND_PNG, KB_KIND_PDF}) {
        SCOPED_TRACE(kind == KB_KIND_PDF ? "PDF" : "page image");
        const int32_t h = open(kind, 21000, 29700);
        EXPECT_EQ(kbSetLong(h, KB_LONG_COLOR_OUTPUT, 1), 0);
        EXPECT_EQ(kbDrawImage(h, 1000, 1000, 2000, 2000, 1, KB_IMAGE_OPAQUE, file.c_str()),
                  KB_ERR_OUT_OF_MEMORY);
        EXPECT_EQ(kbDrawImage(h, 5000, 5000, 9000, 9000, KB_IMAGE_DPI_FIT, KB_IMAGE_OPAQUE, file.c_str()),
                  KB_OK);
        EXPECT_EQ(kbSetLong(h, KB_LONG_TEXT_COLOUR, 0x0000FF), 0);
        EXPECT_EQ(kbSetLong(h, KB_LONG_FILL, 1), 0);
        EXPECT_EQ(kbDrawBox(h, 12000, 1000, 14000, 2000, 0, 0), 0);
        const int dpi = dpiOf(h);
        const Raster r = kind == KB_KIND_PDF ? renderPdf(finish(h), dpi) : pageOf(h);
        const auto at = [&](int32_t x, int32_t y) {
            return r.at(static_cast<int>(px(x, dpi)), static_cast<int>(px(y, dpi)));
        };
        EXPECT_EQ(at(1500, 1500), 0xFFFFFFu);
        EXPECT_EQ(at(7000, 7000), 0u);
        EXPECT_TRUE(near(at(13000, 1500), 0xFF0000, 12));
        EXPECT_EQ(
            inkIn(r, {0, 0, r.width - 1, static_cast<int>(px(4000, dpi))}).left,
            inkIn(r, {static_cast<int>(px(11000, dpi)), 0, r.width - 1, static_cast<int>(px(4000, dpi))}).left);
    }
}

// A progressive JPEG whose first AC scan is repeated until the picture has
// `scans` scans, from a small one libjpeg writes.
std::vector<uint8_t> jpegWithScans(int scans) {
    const std::vector<uint8_t> base = jpegOf(smooth(64, 48), true, true);
    std::vector<std::pair<size_t, size_t>> sos; // each scan: start, end
    for (size_t at = 2; at + 4 <= base.size();) {
        const uint8_t marker = base[at + 1];
        if (marker == 0xD9) break;
        size_t end = at + 2 + (static_cast<size_t>(base[at + 2]) << 8 | base[at + 3]);
        if (marker == 0xDA) {
            while (end + 1 < base.size() && !(base[end] == 0xFF && base[end + 1] != 0 &&
                                              !(base[end + 1] >= 0xD0 && base[end + 1] <= 0xD7)))
                ++end;
            sos.emplace_back(at, end);
        }
        at = end;
    }
    EXPECT_GE(sos.size(), 2u);
    std::vector<uint8_t> out(base.begin(), base.begin() + static_cast<std::ptrdiff_t>(sos[1].second));
    for (int i = static_cast<int>(sos.size()); i < scans; ++i)
        out.insert(out.end(), base.begin() + static_cast<std::ptrdiff_t>(sos[1].first),
                   base.begin() + static_cast<std::ptrdiff_t>(sos[1].second));
    out.insert(out.end(), base.begin() + static_cast<std::ptrdiff_t>(sos[1].second), base.end());
    return out;
}

// JPEG scans are limited as libjpeg-turbo advises: a picture of 100 scans
// decodes, one of 101 is refused, however little each scan holds.
TEST_F(ImageReduce, JpegPicturesOfMoreThanAHundredScansAreRefused) {
    const int32_t h = open(KB_KIND_PNG);
    for (const auto &[scans, result] : {std::pair<int, int32_t>{100, KB_OK}, {101, KB_ERR_IMAGE_FORMAT}}) {
        const std::string file = path("scans" + std::to_string(scans) + ".jpg");
        kbtest::writeFileBytes(file, jpegWithScans(scans));
        EXPECT_EQ(kbDrawImage(h, 1000, 1000, 3000, 3000, KB_IMAGE_DPI_FIT, KB_IMAGE_OPAQUE, file.c_str()),
                  result)
            << scans << " scans";
    }
}

// ---- curves widened by a pen in metafiles ----

const std::string WIDEN_BEZIER = std::string(KB_SOURCE_DIR) +
                                 "/tests/fuzz/seeds/emf_player_fuzz/hostile-widen-bezier.emf";

uint32_t u32At(const std::vector<uint8_t> &b, size_t at) {
    uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}
void set32(std::vector<uint8_t> &b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }

// The widened curve with its pen `width` frame units wide, joining its
// pieces round (mitred corners at the curve's cusps depend on how finely
// each resolution flattens it), and the stock black brush selected before
// the path is filled (the file fills it with the DC's white one).
std::vector<uint8_t> blackWidenedCurve(uint32_t width) {
    std::vector<uint8_t> b = kbtest::readAll(WIDEN_BEZIER), out;
    for (size_t at = 0; at + 8 <= b.size();) {
        const uint32_t type = u32At(b, at), size = u32At(b, at + 4);
        if (type == win::emf::FILLPATH) {
            put32(out, win::emf::SELECTOBJECT);
            put32(out, 12);
            put32(out, 0x80000000u | win::BLACK_BRUSH);
        }
        out.insert(out.end(), b.begin() + static_cast<std::ptrdiff_t>(at),
                   b.begin() + static_cast<std::ptrdiff_t>(at + size));
        if (type == win::emf::EXTCREATEPEN) {
            set32(out, out.size() - size + 28, win::PS_GEOMETRIC | win::PS_ENDCAP_ROUND | win::PS_JOIN_ROUND);
            set32(out, out.size() - size + 32, width); // elpPenStyle, elpWidth
        }
        at += size;
    }
    set32(out, 48, static_cast<uint32_t>(out.size())); // the header's byte and record counts
    set32(out, 52, u32At(out, 52) + 1);
    return out;
}

// The hostile file fills its widened curve with the DC's white brush:
// drawn on the page image and the printer, refused by the PDF page, which
// takes no metafile; nothing shows.
TEST_F(ImageReduce, TheWidenedCurveOfTheHostileMetafileDrawsOnDevicesAndPaintsWhite) {
    for (const Output o : OUTPUTS) {
        SCOPED_TRACE(nameOf(o));
        int dpi = 0;
        const std::string captured = path(std::string("widen-") + nameOf(o) + ".pdf");
        const int32_t h = o == Output::Printer ? openCapture(captured)
                                               : open(o == Output::Png ? KB_KIND_PNG : KB_KIND_PDF);
        EXPECT_EQ(
            kbDrawImage(h, 8000, 12000, 10000, 13500, KB_IMAGE_DPI_FIT, KB_IMAGE_OPAQUE, WIDEN_BEZIER.c_str()),
            o == Output::Pdf ? KB_ERR_IMAGE_DRAW : KB_OK);
        const Raster page = o == Output::Printer ? printed(h, captured, dpi = 96)
                            : o == Output::Pdf   ? renderPdf(finish(h), dpi = dpiOf(h))
                                                 : pageOf(h);
        EXPECT_EQ(inkCount(page, {0, 0, page.width - 1, page.height - 1}), 0);
    }
}

// The same curve filled black with a pen narrower than the page: the
// printer's page, whose pen reaches far more rows at 600 dpi and whose
// pieces are united into rows of dots, shows the page image's shape.
TEST_F(ImageReduce, AWidenedCurveShowsTheSameShapeOnThePageImageAndThePrinter) {
    const std::vector<uint8_t> emf = blackWidenedCurve(600);
    kbtest::writeFileBytes(path("black.emf"), emf);
    const int32_t png = open(KB_KIND_PNG, 21000, 29700);
    ASSERT_EQ(kbDrawImage(png, 4000, 6000, 12000, 12000, KB_IMAGE_DPI_FIT, KB_IMAGE_OPAQUE,
                          path("black.emf").c_str()),
              KB_OK);
    const Raster image = pageOf(png);
    const std::string captured = path("captured.pdf");
    const int32_t printer = openCapture(captured);
    ASSERT_EQ(kbDrawImage(printer, 4000, 6000, 12000, 12000, KB_IMAGE_DPI_FIT, KB_IMAGE_OPAQUE,
                          path("black.emf").c_str()),
              KB_OK);
    const Raster onPrinter = printed(printer, captured, dpiOf(png));
    const Box all{0, 0, image.width - 1, image.height - 1};
    const int ink = inkCount(image, all);
    EXPECT_GT(ink, image.width * image.height / 20);
    EXPECT_LT(ink, image.width * image.height / 2);
    // Dots inked on one page and not the other lie on the other's edge.
    int differing = 0, far = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const bool a = image.inked(x, y), b = onPrinter.inked(x, y);
            if (a == b) continue;
            ++differing;
            const Raster &other = a ? onPrinter : image;
            bool close = false;
            for (int dy = -2; dy <= 2 && !close; ++dy)
                for (int dx = -2; dx <= 2 && !close; ++dx) close = other.inked(x + dx, y + dy) == a;
            far += !close;
        }
    EXPECT_LE(differing, ink / 50) << differing << " of " << ink;
    EXPECT_EQ(far, 0);
}

} // namespace
