/*
 * Tests the TIFF writer and the TIFF-to-DIB decoder against each other, against libtiff and
 * tiffinfo, and against files assembled byte by byte. Writer tests open a memory stream, add
 * pages, take the output and then close the handle, an order the output calls depend on. Decoder
 * tests build a file image, pass it to decode() and read the result through Decoded, which frees
 * the DIB. Rows are stored bottom-up as padded BGR in a DIB but top-down as packed RGB in a TIFF,
 * so most expected values turn on that flip, swap or padding.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "draw/dib_image.h"
#include "draw/tiff_adapter.h"
#include "draw/tiff_format.h"
#include "image_fixtures.h"

#include <tiffio.h>

using namespace win;

namespace {

// The search resumes one character after each hit, so overlapping matches count too: "aa" is found
// twice in "aaa".
int countOf(const std::string &text, const std::string &what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Pages written through the adapter into memory, copied out, closed.
std::vector<uint8_t> writePages(const std::vector<std::pair<int, int>> &sizes, bool colour, bool uncompressed) {
    TIFF *tif = tiffOpenStream(nullptr, nullptr, 0, "w");
    EXPECT_NE(tif, nullptr);
    if (!tif) return {};
    int page = 1;
    for (auto [w, h] : sizes) {
        std::vector<uint8_t> rows = imgtest::makeDibRows(w, h);
        // Numbering starts at 1, which the "Page Number" checks on the tiffinfo output rely on.
        EXPECT_EQ(tiffWritePage(tif, page++, w, h, rows.data(), colour, uncompressed), 0);
    }
    // Size and contents both come from the open handle, so they must be fetched before tiffClose,
    // and the buffer must have the full size before the copy.
    std::vector<uint8_t> out(tiffOutputSize(tif));
    EXPECT_EQ(tiffCopyOutput(tif, out.data()), 0);
    tiffClose(tif);
    return out;
}

TEST(TiffWriter, ThreePagesAsTiffinfoSeesThem) {
    // The widths give rows of 60, 21 and 15 bytes. The last two need DIB padding, to 24 and 16
    // bytes, so padding leaking into the file would show in later pages.
    std::vector<uint8_t> bytes = writePages({{20, 10}, {7, 3}, {5, 5}}, true, false);
    ASSERT_FALSE(bytes.empty());
    std::string dir = imgtest::tempDir();
    imgtest::writeFile(dir + "/doc.tif", bytes);
    int status = -1;
    // Standard error is merged in so that a failed check prints tiffinfo's own complaints along
    // with its listing.
    std::string info = imgtest::run("tiffinfo " + dir + "/doc.tif 2>&1", &status);
    EXPECT_EQ(status, 0) << info;
    EXPECT_EQ(countOf(info, "TIFF Directory at offset"), 3) << info;
    EXPECT_EQ(countOf(info, std::string("Software: ") + TIFF_SOFTWARE_NAME), 1) << info;
    // The single Software line must come before the second directory heading, which ties it to the
    // first page.
    EXPECT_LT(info.find("Software"), info.find("TIFF Directory", info.find("TIFF Directory") + 1));
    // The second number is the page total, and TIFF uses 0 there for a total that is not known.
    EXPECT_EQ(countOf(info, "Page Number: 1-0"), 1) << info;
    EXPECT_EQ(countOf(info, "Page Number: 2-0"), 1) << info;
    EXPECT_EQ(countOf(info, "Page Number: 3-0"), 1) << info;
    EXPECT_EQ(countOf(info, "Deflate"), 3) << info;
    EXPECT_EQ(countOf(info, "Resolution: 72, 72 pixels/inch"), 3) << info;
    EXPECT_EQ(countOf(info, "Photometric Interpretation: RGB color"), 3) << info;
    imgtest::run("rm -rf " + dir);
}

// libtiff as the oracle: the first page's rows, top first, must be the picture.
TEST(TiffWriter, PagesAreTopRowFirstInColourAndGrey) {
    for (bool colour : {true, false}) {
        // Compression is switched along with colour, so two runs cover deflated RGB and
        // uncompressed grey.
        std::vector<uint8_t> bytes = writePages({{9, 4}}, colour, !colour);
        std::string dir = imgtest::tempDir();
        imgtest::writeFile(dir + "/p.tif", bytes);
        TIFF *tif = TIFFOpen((dir + "/p.tif").c_str(), "r");
        ASSERT_NE(tif, nullptr);
        // TIFFGetField is variadic and writes through the pointers unchecked, so these must be
        // exactly the 16-bit type that libtiff stores for these tags.
        uint16_t spp = 0, photo = 0, compression = 0;
        TIFFGetField(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
        TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photo);
        TIFFGetField(tif, TIFFTAG_COMPRESSION, &compression);
        EXPECT_EQ(spp, colour ? 3 : 1);
        EXPECT_EQ(photo, colour ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
        EXPECT_EQ(compression, colour ? TIFF_DEFLATE_COMPRESSION : COMPRESSION_NONE);
        // TIFF rows carry no padding: nine RGB pixels are 27 bytes here, against 28 in the DIB.
        std::vector<uint8_t> line(TIFFScanlineSize(tif));
        for (uint32_t y = 0; y < 4; ++y) {
            ASSERT_EQ(TIFFReadScanline(tif, line.data(), y, 0), 1);
            for (int x = 0; x < 9; ++x) {
                uint8_t r, g, b;
                imgtest::pixelAt(x, static_cast<int>(y), &r, &g, &b);
                if (colour) {
                    // The file holds red first while the DIB rows hold blue first, so a missing
                    // swap in the writer fails here.
                    ASSERT_EQ(line[x * 3], r);
                    ASSERT_EQ(line[x * 3 + 1], g);
                    ASSERT_EQ(line[x * 3 + 2], b);
                } else {
                    // The weights add up to 1000, so white stays 255. The division truncates: pure
                    // red gives 255 * 299 / 1000 = 76. A writer that rounds would differ on some
                    // pixels.
                    ASSERT_EQ(line[x], (r * 299 + g * 587 + b * 114) / 1000);
                }
            }
        }
        TIFFClose(tif);
        imgtest::run("rm -rf " + dir);
    }
}

TEST(TiffDecoder, ReadsBackTheWrittenPageExactly) {
    const int w = 11, h = 6;
    std::vector<uint8_t> bytes = writePages({{w, h}}, true, false);
    BITMAPINFOHEADER *hd = nullptr;
    RGBQUAD *table = nullptr;
    uint8_t *rows = nullptr;
    int32_t dw = 0, dh = 0;
    HGLOBAL dib = tiffMemoryToDib(static_cast<int32_t>(bytes.size()), bytes.data(), 100, 600, 0, 22, 100, 0,
                                  &dw, &dh, &hd, &table, &rows);
    ASSERT_NE(dib, nullptr);
    EXPECT_EQ(hd->biWidth, w);
    EXPECT_EQ(hd->biHeight, h);
    EXPECT_EQ(hd->biBitCount, 24);
    // 72 dots per inch is 72 / 0.0254 = 2834.6 dots per metre, cut to a whole number.
    EXPECT_EQ(hd->biXPelsPerMeter, 2834);
    // The rows pointer leads into the DIB's own block, so it dies with GlobalFree and is not freed
    // separately.
    EXPECT_EQ(rows, dibBits(hd));
    // The display size is separate from the DIB size: with 22 passed as a width, the 11 x 6
    // picture is reported as 22 x 12, keeping its proportions.
    EXPECT_EQ(dw, 22);
    EXPECT_EQ(dh, 12);
    // Whole rows are compared, padding included: 11 pixels take 33 bytes, padded to 36, so 216
    // bytes must match over the six rows.
    EXPECT_EQ(std::vector<uint8_t>(rows, rows + imgtest::stride24(w) * h), imgtest::makeDibRows(w, h));
    GlobalFree(dib);

    std::string dir = imgtest::tempDir();
    imgtest::writeFile(dir + "/p.tif", bytes);
    dib = tiffFileToDib((dir + "/p.tif").c_str(), 100, 600, 0, 1, 1, 1, &dw, &dh, &hd, &table, &rows);
    ASSERT_NE(dib, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(rows, rows + imgtest::stride24(w) * h), imgtest::makeDibRows(w, h));
    GlobalFree(dib);
    EXPECT_EQ(tiffFileToDib((dir + "/none.tif").c_str(), 100, 600, 0, 1, 1, 1, &dw, &dh, &hd, &table, &rows),
              nullptr);
    imgtest::run("rm -rf " + dir);
}

// ---- hand-made and libtiff-made inputs ----

// A one-strip TIFF of 1 sample per pixel, written byte by byte so that tags
// libtiff would always write (RowsPerStrip) can be left out.
std::vector<uint8_t> rawTiff(bool bigEndian, uint32_t w, uint32_t h, uint16_t bps, uint16_t photo,
                             const std::vector<uint8_t> &data, bool rowsPerStrip, uint32_t stripOffset = 0) {
    struct Entry {
        uint16_t tag, type;
        uint32_t value;
    };
    // Entries stay in ascending tag order, as TIFF requires, which is why 278 and 279 are appended
    // last. Type 3 is a 16-bit value and type 4 a 32-bit one.
    std::vector<Entry> e = {{256, 4, w},     {257, 4, h}, {258, 3, bps}, {259, 3, 1},
                            {262, 3, photo}, {273, 4, 0}, {277, 3, 1}};
    if (rowsPerStrip) e.push_back({278, 4, h});
    e.push_back({279, 4, static_cast<uint32_t>(data.size())});
    // The data follows the 8-byte header, the 2-byte entry count, 12 bytes an entry and the 4-byte
    // link to the next directory. Eight entries put it at 110, nine at 122.
    uint32_t dataAt = 8 + 2 + static_cast<uint32_t>(e.size()) * 12 + 4;
    // The strip offset can be filled in only now, since it depends on how many entries there are.
    // A non-zero stripOffset replaces the true position, to point the decoder elsewhere.
    for (auto &x : e)
        if (x.tag == 273) x.value = stripOffset ? stripOffset : dataAt;
    std::vector<uint8_t> f;
    auto p16 = [&](uint16_t v) {
        if (bigEndian) {
            f.push_back(v >> 8);
            f.push_back(v & 0xFF);
        } else {
            f.push_back(v & 0xFF);
            f.push_back(v >> 8);
        }
    };
    auto p32 = [&](uint32_t v) {
        if (bigEndian)
            for (int i = 3; i >= 0; --i) f.push_back((v >> (8 * i)) & 0xFF);
        else
            for (int i = 0; i < 4; ++i) f.push_back((v >> (8 * i)) & 0xFF);
    };
    // "II" announces little-endian numbers and "MM" big-endian ones. The mark must agree with what
    // p16 and p32 write.
    f.push_back(bigEndian ? 'M' : 'I');
    f.push_back(bigEndian ? 'M' : 'I');
    p16(42);
    p32(8);
    p16(static_cast<uint16_t>(e.size()));
    for (auto &x : e) {
        p16(x.tag);
        p16(x.type);
        p32(1);
        // A 16-bit value occupies the first two bytes of the four-byte field in either byte order.
        // Written with p32, a big-endian file would carry it in the last two and read as 0.
        if (x.type == 3) {
            p16(static_cast<uint16_t>(x.value));
            p16(0);
        } else p32(x.value);
    }
    // A zero link ends the chain of directories. The data must come straight after it to land at
    // dataAt.
    p32(0);
    f.insert(f.end(), data.begin(), data.end());
    return f;
}

// Owns the DIB of one decode; the other pointers are only views of the result. It is passed by
// pointer and should not be copied or decoded into twice, or a handle would be freed twice or
// lost.
struct Decoded {
    HGLOBAL dib = nullptr;
    BITMAPINFOHEADER *header = nullptr;
    RGBQUAD *table = nullptr;
    uint8_t *rows = nullptr;
    ~Decoded() {
        if (dib) GlobalFree(dib);
    }
    // Needs a successful decode. The index counts bytes, not pixels, so pixel x of a 24-bit row
    // starts at 3 * x. With a height of 2, row 0 is read from the second stored row.
    uint8_t at(int row, size_t byte) const { // row in picture order, 0 = top
        size_t stride = dibRowStride(header->biWidth, header->biBitCount);
        return rows[(header->biHeight - 1 - row) * stride + byte];
    }
};

void decode(const std::vector<uint8_t> &bytes, Decoded *d) {
    // An exact copy, so that any read beyond it is caught.
    std::vector<uint8_t> exact(bytes);
    // The input buffer is gone when this returns, while the tests go on reading the result, so the
    // DIB must hold its own pixels.
    d->dib = tiffMemoryToDib(static_cast<int32_t>(exact.size()), exact.data(), 100, 600, 0, 1, 1, 1, nullptr,
                             nullptr, &d->header, &d->table, &d->rows);
}

TEST(TiffDecoder, OneStripWithoutRowsPerStripAndBigEndian) {
    // Two rows of three: 0, 50, 100 on top and 150, 200, 250 below. Each row is padded to four
    // bytes in the DIB.
    std::vector<uint8_t> grey = {0, 50, 100, 150, 200, 250};
    for (bool be : {false, true}) {
        Decoded d;
        decode(rawTiff(be, 3, 2, 8, PHOTOMETRIC_MINISBLACK, grey, false), &d);
        ASSERT_NE(d.dib, nullptr) << be;
        EXPECT_EQ(d.header->biBitCount, 8);
        EXPECT_EQ(d.at(0, 0), 0);
        EXPECT_EQ(d.at(0, 2), 100);
        EXPECT_EQ(d.at(1, 1), 200);
        // Grey samples are kept as palette indexes, so the table has to be a straight ramp from 0
        // to 255.
        EXPECT_EQ(d.table[0].rgbRed, 0);
        EXPECT_EQ(d.table[255].rgbRed, 255);
        EXPECT_EQ(d.table[128].rgbGreen, 128);
    }
}

TEST(TiffDecoder, WhiteIsZeroIsNotInverted) {
    Decoded bilevel;
    decode(rawTiff(false, 8, 1, 1, PHOTOMETRIC_MINISWHITE, {0x0F}, true), &bilevel);
    ASSERT_NE(bilevel.dib, nullptr);
    EXPECT_EQ(bilevel.header->biBitCount, 1);
    EXPECT_EQ(bilevel.table[0].rgbRed, 255); // 0 is white
    EXPECT_EQ(bilevel.table[1].rgbRed, 0);
    // The byte arrives unchanged; only the colour table carries the reversed meaning. Inverting
    // the pixels as well would turn the picture into its negative.
    EXPECT_EQ(bilevel.at(0, 0), 0x0F);
    Decoded grey;
    decode(rawTiff(false, 2, 1, 8, PHOTOMETRIC_MINISWHITE, {0, 255}, true), &grey);
    ASSERT_NE(grey.dib, nullptr);
    EXPECT_EQ(grey.table[0].rgbBlue, 255);
    EXPECT_EQ(grey.table[255].rgbBlue, 0);
    // The same byte with the opposite photometric value, to show that it is the table that follows
    // the tag.
    Decoded blackIsZero;
    decode(rawTiff(false, 8, 1, 1, PHOTOMETRIC_MINISBLACK, {0x0F}, true), &blackIsZero);
    ASSERT_NE(blackIsZero.dib, nullptr);
    EXPECT_EQ(blackIsZero.table[0].rgbRed, 0);
    EXPECT_EQ(blackIsZero.table[1].rgbRed, 255);
}

// A TIFF written by libtiff itself from `samples` (contiguous, one strip).
std::vector<uint8_t> libtiffMake(uint32_t w, uint32_t h, uint16_t bps, uint16_t spp, uint16_t photo,
                                 const void *samples, const std::vector<uint16_t> *colormap = nullptr,
                                 uint16_t extraSamples = 0) {
    std::string dir = imgtest::tempDir();
    std::string path = dir + "/t.tif";
    TIFF *tif = TIFFOpen(path.c_str(), "w");
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bps);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, spp);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, photo);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, h);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    // Works as a flag: any non-zero value declares one extra sample, the alpha that follows red,
    // green and blue.
    if (extraSamples) {
        uint16_t kind = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &kind);
    }
    // The map holds all reds, then all greens, then all blues. libtiff takes the entry count from
    // the bits per sample, so that tag must be set first and the map must hold three times 2^bps
    // values.
    if (colormap) {
        size_t n = colormap->size() / 3;
        TIFFSetField(tif, TIFFTAG_COLORMAP, colormap->data(), colormap->data() + n, colormap->data() + 2 * n);
    }
    // The row size follows from the tags set above, and samples must be packed to match: five
    // 2-bit pixels take two bytes, with no DIB padding.
    tmsize_t line = TIFFScanlineSize(tif);
    for (uint32_t y = 0; y < h; ++y)
        TIFFWriteScanline(tif, const_cast<uint8_t *>(static_cast<const uint8_t *>(samples)) + y * line, y, 0);
    // Closing writes out the directory, so the file is complete only after this and cannot be read
    // back earlier.
    TIFFClose(tif);
    std::vector<uint8_t> bytes = imgtest::readFile(path);
    imgtest::run("rm -rf " + dir);
    return bytes;
}

TEST(TiffDecoder, PalettesOfEightAndSixteenBitEntries) {
    const uint8_t idx[] = {0, 1, 255};
    std::vector<uint16_t> small(3 * 256, 0), wide(3 * 256, 0);
    // No value in the small map exceeds 255, so it passes for 8-bit entries. The wide one uses the
    // full 16-bit range: entry 200 is 200 * 257 = 51400, which scales back to 200.
    for (int i = 0; i < 256; ++i) {
        small[i] = static_cast<uint16_t>(i);             // red
        small[256 + i] = static_cast<uint16_t>(255 - i); // green
        small[512 + i] = 7;                              // blue
        wide[i] = static_cast<uint16_t>(i * 257);
        wide[256 + i] = 65535;
        wide[512 + i] = 300;
    }
    Decoded a;
    decode(libtiffMake(3, 1, 8, 1, PHOTOMETRIC_PALETTE, idx, &small), &a);
    ASSERT_NE(a.dib, nullptr);
    EXPECT_EQ(a.header->biBitCount, 8);
    EXPECT_EQ(a.table[200].rgbRed, 200);
    EXPECT_EQ(a.table[200].rgbGreen, 55);
    EXPECT_EQ(a.table[200].rgbBlue, 7);
    EXPECT_EQ(a.at(0, 2), 255);
    Decoded b;
    decode(libtiffMake(3, 1, 8, 1, PHOTOMETRIC_PALETTE, idx, &wide), &b);
    ASSERT_NE(b.dib, nullptr);
    EXPECT_EQ(b.table[200].rgbRed, 200);
    EXPECT_EQ(b.table[200].rgbGreen, 255);
    EXPECT_EQ(b.table[200].rgbBlue, 300 * 255 / 65535);
}

TEST(TiffDecoder, TwoBitPaletteWidensToFourBits) {
    std::vector<uint16_t> map(3 * 4);
    for (int i = 0; i < 4; ++i) map[i] = map[4 + i] = map[8 + i] = static_cast<uint16_t>(i * 80);
    const uint8_t px[] = {0x1B, 0xC0}; // 0 1 2 3 | 3
    Decoded d;
    decode(libtiffMake(5, 1, 2, 1, PHOTOMETRIC_PALETTE, px, &map), &d);
    ASSERT_NE(d.dib, nullptr);
    // Each 2-bit index gets four bits, so five pixels fill two and a half bytes and the unused low
    // half of the third stays 0.
    EXPECT_EQ(d.header->biBitCount, 4);
    EXPECT_EQ(d.at(0, 0), 0x01);
    EXPECT_EQ(d.at(0, 1), 0x23);
    EXPECT_EQ(d.at(0, 2), 0x30);
    EXPECT_EQ(d.table[3].rgbRed, 240);
}

TEST(TiffDecoder, SixteenBitSamplesNarrowToEight) {
    // 48-bit RGB and 64-bit RGBA: high bytes, in DIB order.
    const uint16_t rgb[] = {0x1234, 0x5678, 0x9ABC, 0xFFFF, 0x0000, 0x8000};
    Decoded a;
    decode(libtiffMake(2, 1, 16, 3, PHOTOMETRIC_RGB, rgb), &a);
    ASSERT_NE(a.dib, nullptr);
    EXPECT_EQ(a.header->biBitCount, 24);
    // Each sample keeps its high byte and each pixel is turned to blue, green, red: 0x1234,
    // 0x5678, 0x9ABC becomes 0x9A, 0x56, 0x12.
    const uint8_t wantRgb[] = {0x9A, 0x56, 0x12, 0x80, 0x00, 0xFF};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(a.at(0, i), wantRgb[i]) << i;
    const uint16_t rgba[] = {0x1100, 0x2200, 0x3300, 0x4400};
    Decoded b;
    decode(libtiffMake(1, 1, 16, 4, PHOTOMETRIC_RGB, rgba, nullptr, 1), &b);
    ASSERT_NE(b.dib, nullptr);
    EXPECT_EQ(b.header->biBitCount, 32);
    // Only the colours change places; alpha stays fourth.
    const uint8_t wantRgba[] = {0x33, 0x22, 0x11, 0x44};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(b.at(0, i), wantRgba[i]) << i;
    const uint16_t grey[] = {0x0100, 0xFE00, 0x8080};
    Decoded c;
    decode(libtiffMake(3, 1, 16, 1, PHOTOMETRIC_MINISBLACK, grey), &c);
    ASSERT_NE(c.dib, nullptr);
    EXPECT_EQ(c.header->biBitCount, 8);
    EXPECT_EQ(c.at(0, 1), 0xFE);
    EXPECT_EQ(c.table[0x80].rgbRed, 0x80);
}

TEST(TiffDecoder, OddWidthRgbHasPaddedRows) {
    const uint8_t px[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
    Decoded d;
    decode(libtiffMake(3, 2, 8, 3, PHOTOMETRIC_RGB, px), &d);
    ASSERT_NE(d.dib, nullptr);
    EXPECT_EQ(dibRowStride(3, 24), 12u);
    EXPECT_EQ(d.at(0, 0), 3);
    // Nine bytes of pixels are padded to twelve. The top row's first pixel 1, 2, 3 is stored as 3,
    // 2, 1, and the bottom row's last pixel 16, 17, 18 ends with 16 at byte 8.
    EXPECT_EQ(d.at(0, 2), 1);
    EXPECT_EQ(d.at(1, 0), 12);
    EXPECT_EQ(d.at(1, 8), 16);
    EXPECT_EQ(d.at(1, 9), 0); // pad
}

TEST(TiffDecoder, ColormapBits) {
    // The limit lies between 255 and 256: one larger entry in one channel makes the whole map
    // 16-bit. With a count of 1 the 256 is not looked at, so the answer is 8.
    uint16_t lo[] = {0, 255}, hi[] = {0, 256};
    EXPECT_EQ(tiffColormapBits(2, lo, lo, lo), 8);
    EXPECT_EQ(tiffColormapBits(2, lo, hi, lo), 16);
    EXPECT_EQ(tiffColormapBits(1, hi, hi, hi), 8);
}

TEST(TiffDecoder, DamagedAndHostileInputsGiveNull) {
    std::vector<uint8_t> page = writePages({{30, 30}}, true, true);
    // 16-bit indexes need 65536 entries for each of the three colours.
    std::vector<uint16_t> map16(3 * 65536, 1);
    std::vector<uint16_t> px16(4, 3);
    struct Case {
        const char *what;
        std::vector<uint8_t> bytes;
    };
    // Each case breaks a different assumption. The garbage begins with a valid "II" mark, 100000 x
    // 100000 pixels need more bytes than 32 bits can count, and the 64 x 64 strip has 3 of its
    // 4096 bytes. The misplaced strip has all its 16 bytes, so only its offset is wrong.
    std::vector<Case> cases = {
        {"cut in half", std::vector<uint8_t>(page.begin(), page.begin() + page.size() / 2)},
        {"header only", std::vector<uint8_t>(page.begin(), page.begin() + 8)},
        {"garbage", std::vector<uint8_t>(200, 0x49)},
        {"huge dimensions", rawTiff(false, 100000, 100000, 8, 1, {1, 2, 3}, true)},
        {"zero width", rawTiff(false, 0, 5, 8, 1, {1, 2, 3}, true)},
        {"strip outside the data", rawTiff(false, 4, 4, 8, 1, std::vector<uint8_t>(16, 1), true, 0x7FFFFF00u)},
        {"strip shorter than the image", rawTiff(false, 64, 64, 8, 1, {1, 2, 3}, true)},
        {"16-bit palette", libtiffMake(2, 2, 16, 1, PHOTOMETRIC_PALETTE, px16.data(), &map16)},
    };
    for (const Case &c : cases) {
        Decoded d;
        decode(c.bytes, &d);
        EXPECT_EQ(d.dib, nullptr) << c.what;
    }
    // A size of zero is refused even with a good pointer, and with every output pointer null.
    EXPECT_EQ(
        tiffMemoryToDib(0, page.data(), 100, 600, 0, 1, 1, 1, nullptr, nullptr, nullptr, nullptr, nullptr),
        nullptr);
}

TEST(TiffDecoder, SubsampledYCbCrIsNeverReadPastItsScanlines) {
    const uint32_t w = 16, h = 16;
    std::string dir = imgtest::tempDir();
    std::string path = dir + "/ycc.tif";
    TIFF *tif = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(tif, nullptr);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_JPEG);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR);
    // One colour pair serves 2 x 2 pixels, so the raw strip would be 384 bytes against 768 as RGB.
    // A decoder that mixed up the two sizes would read past its buffer.
    TIFFSetField(tif, TIFFTAG_YCBCRSUBSAMPLING, 2, 2);
    // A setting of the JPEG codec, so it must follow the compression tag. It lets the rows below
    // be supplied as plain RGB.
    TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, h);
    std::vector<uint8_t> line(w * 3, 0x80);
    for (uint32_t y = 0; y < h; ++y) ASSERT_EQ(TIFFWriteScanline(tif, line.data(), y, 0), 1);
    TIFFClose(tif);
    std::vector<uint8_t> bytes = imgtest::readFile(path);
    imgtest::run("rm -rf " + dir);
    ASSERT_FALSE(bytes.empty());
    // The codec hands the rows over as RGB (AddressSanitizer sees no read
    // beyond the strip): mid grey everywhere.
    Decoded d;
    decode(bytes, &d);
    ASSERT_NE(d.dib, nullptr);
    EXPECT_EQ(d.header->biWidth, 16);
    EXPECT_EQ(d.header->biBitCount, 24);
    // JPEG is lossy, hence the tolerance. Bytes 45 and 47 belong to the last pixel of the row,
    // where a short read would show.
    for (int i : {0, 1, 2, 45, 47}) EXPECT_NEAR(d.at(7, i), 0x80, 2) << i;
}

TEST(TiffDecoder, TilesFarLargerThanThePictureAreRefused) {
    // A 16 x 16 picture in one 8192 x 8192 tile (64 MiB decoded).
    std::string dir = imgtest::tempDir();
    std::string path = dir + "/tile.tif";
    TIFF *tif = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(tif, nullptr);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 16);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 16);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    TIFFSetField(tif, TIFFTAG_TILEWIDTH, 8192);
    TIFFSetField(tif, TIFFTAG_TILELENGTH, 8192);
    // A single repeated value deflates to very little, so a small file asks for 67108864 decoded
    // bytes to show 256 pixels.
    std::vector<uint8_t> tile(static_cast<size_t>(TIFFTileSize(tif)), 0x40);
    ASSERT_GT(TIFFWriteEncodedTile(tif, 0, tile.data(), static_cast<tmsize_t>(tile.size())), 0);
    TIFFClose(tif);
    std::vector<uint8_t> bytes = imgtest::readFile(path);
    imgtest::run("rm -rf " + dir);
    Decoded d;
    decode(bytes, &d);
    EXPECT_EQ(d.dib, nullptr);
}

TEST(TiffDecoder, LayoutsWithoutADibFormAreRefused) {
    // Five 8-bit samples a pixel: no DIB holds 40 bits.
    std::vector<uint8_t> px(5 * 4, 9);
    Decoded d;
    decode(libtiffMake(2, 2, 8, 5, PHOTOMETRIC_SEPARATED, px.data()), &d);
    EXPECT_EQ(d.dib, nullptr);
}

} // namespace

namespace {

// The context handed through tiffWritePageBands to the reader. It borrows the rows, which must
// outlive the write, and counts the calls.
struct BottomUpRows {
    const std::vector<uint8_t> *rows;
    int32_t height;
    size_t stride;
    int reads;
};

// Copies rows of a bottom-up DIB into a top-down band.
bool readBottomUpBand(void *context, int32_t top, int32_t count, uint8_t *out) {
    auto *src = static_cast<BottomUpRows *>(context);
    ++src->reads;
    for (int32_t i = 0; i < count; ++i) {
        // Turns a row counted from the top into its stored place: with a height of 5, top 3 and i
        // 1, it is stored row 0. Rows go out with their padding, so the band buffer must hold
        // count * stride bytes.
        const size_t from = static_cast<size_t>(src->height - 1 - (top + i)) * src->stride;
        std::memcpy(out + static_cast<size_t>(i) * src->stride, src->rows->data() + from, src->stride);
    }
    return true;
}

bool failingBand(void *, int32_t, int32_t, uint8_t *) { return false; }

std::vector<uint8_t> takeAndClose(TIFF *tif) {
    std::vector<uint8_t> out;
    // The output is taken while the handle is still open; after tiffClose the handle cannot be
    // used.
    tiffTakeOutput(tif, &out);
    tiffClose(tif);
    return out;
}

} // namespace

// Rows read a band at a time give the same file as rows held whole, across
// band edges, in colour and grey, deflated and not.
TEST(TiffWriter, BandedRowsWriteTheSameBytes) {
    const int32_t w = 13;
    // The heights lie on both sides of a band's edge, and the last one ends in a partly filled
    // band.
    for (int32_t h : {1, TIFF_BAND_ROWS - 1, TIFF_BAND_ROWS, TIFF_BAND_ROWS + 1, 2 * TIFF_BAND_ROWS + 5}) {
        for (int mode = 0; mode < 4; ++mode) {
            // The two low bits of mode give the four combinations of colour and compression.
            const bool colour = mode & 1, uncompressed = mode & 2;
            std::vector<uint8_t> rows = imgtest::makeDibRows(w, h);
            TIFF *whole = tiffOpenStream(nullptr, nullptr, 0, "w");
            TIFF *banded = tiffOpenStream(nullptr, nullptr, 0, "w");
            ASSERT_TRUE(whole && banded);
            BottomUpRows src{&rows, h, static_cast<size_t>(dibRowStride(w, 24)), 0};
            for (int32_t page = 1; page <= 2; ++page) {
                ASSERT_EQ(tiffWritePage(whole, page, w, h, rows.data(), colour, uncompressed), 0);
                ASSERT_EQ(tiffWritePageBands(banded, page, w, h, colour, uncompressed, readBottomUpBand, &src),
                          0);
            }
            // The count runs over both pages and rounds up: one row more than a band takes two
            // reads a page, four in all. Reading a band twice would fail here even if the bytes
            // matched.
            EXPECT_EQ(src.reads, 2 * ((h + TIFF_BAND_ROWS - 1) / TIFF_BAND_ROWS)) << h;
            std::vector<uint8_t> a = takeAndClose(whole), b = takeAndClose(banded);
            // Without this, two empty outputs would pass as equal.
            EXPECT_FALSE(a.empty());
            EXPECT_TRUE(a == b) << "height " << h << " mode " << mode;
        }
    }
}

TEST(TiffWriter, BandThatCannotBeReadFailsThePage) {
    TIFF *tif = tiffOpenStream(nullptr, nullptr, 0, "w");
    ASSERT_NE(tif, nullptr);
    // A reader that reports failure and a missing reader give the same error code, and the handle
    // must still be closed afterwards.
    EXPECT_EQ(tiffWritePageBands(tif, 1, 4, 4, true, false, failingBand, nullptr), -3);
    EXPECT_EQ(tiffWritePageBands(tif, 1, 4, 4, true, false, nullptr, nullptr), -3);
    tiffClose(tif);
}
