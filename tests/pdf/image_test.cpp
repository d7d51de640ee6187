// Images: bitmaps of every supported form written once per name and raster
// operation, read back by pdfimages and compared with the source pictures,
// white keyed out under SRCAND, and damaged or unsupported bitmaps refused.
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pdf/pdf_dib.h"
#include "pdf/pdf_document.h"
#include "pdf/pdf_format.h"
#include "pdf/pdf_image.h"
#include "pdf_test_util.h"

namespace {

using pdf::DibColour;
using pdf::DibInfoHeader;
using pdftest::checkedFile;
using pdftest::run;

constexpr uint32_t kSrcCopy = 0x00CC0020;
constexpr uint32_t kSrcPaint = 0x00EE0086;

// A test picture: top row first, one RGB triple (or grey byte) per pixel.
struct Picture {
    int width = 0, height = 0;
    bool grey = false;
    std::vector<uint8_t> samples;
};

// A bitmap as the engine hands it over, with the picture it shows.
struct Bitmap {
    DibInfoHeader header{};
    std::vector<DibColour> table;
    std::vector<uint8_t> bits;
    Picture picture;
};

uint32_t pixelColour(int x, int y) { // 0xRRGGBB, distinct over small pictures
    return (uint32_t((x * 37 + y * 11) & 0xFF) << 16) | (uint32_t((y * 53 + 7) & 0xFF) << 8) |
           uint32_t((x * 29 + y * 71 + 3) & 0xFF);
}

DibInfoHeader headerOf(int width, int height, int bitCount, uint32_t compression = pdf::kDibRgb) {
    DibInfoHeader h{};
    h.biSize = 40;
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = static_cast<uint16_t>(bitCount);
    h.biCompression = compression;
    return h;
}

std::vector<DibColour> paletteOf(int entries) {
    std::vector<DibColour> table(static_cast<size_t>(entries));
    for (int i = 0; i < entries; ++i) {
        uint32_t c = pixelColour(i, i / 3);
        table[static_cast<size_t>(i)] = {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16), 0};
    }
    return table;
}

void pushColour(Picture &p, const DibColour &c) {
    p.samples.insert(p.samples.end(), {c.rgbRed, c.rgbGreen, c.rgbBlue});
}

// Uncompressed bitmap of the given depth; topDown stores the rows top first.
Bitmap makeBitmap(int width, int height, int bitCount, bool topDown = false) {
    Bitmap b;
    b.header = headerOf(width, topDown ? -height : height, bitCount);
    b.picture = {width, height, bitCount == 1, {}};
    const int stride = ((bitCount * width + 31) / 32) * 4;
    b.bits.assign(static_cast<size_t>(stride) * height, 0xA5); // padding holds noise
    if (bitCount == 1) {
        b.table = {{128, 128, 128, 0}, {255, 255, 255, 0}}; // dark grey counts as black
    } else if (bitCount <= 8) {
        b.table = paletteOf(1 << bitCount);
    }
    for (int y = 0; y < height; ++y) { // y counts from the top of the picture
        uint8_t *row = &b.bits[static_cast<size_t>(topDown ? y : height - 1 - y) * stride];
        for (int x = 0; x < width; ++x) {
            const uint32_t c = pixelColour(x, y);
            switch (bitCount) {
            case 1: {
                int on = (x + y) % 3 == 0;
                row[x / 8] =
                    static_cast<uint8_t>((row[x / 8] & ~(0x80 >> (x % 8))) | (on ? 0x80 >> (x % 8) : 0));
                b.picture.samples.push_back(on ? 255 : 0);
                break;
            }
            case 4: {
                int index = (x * 3 + y * 5) % 16;
                row[x / 2] = static_cast<uint8_t>(x % 2 ? (row[x / 2] & 0xF0) | index
                                                        : (row[x / 2] & 0x0F) | index << 4);
                pushColour(b.picture, b.table[static_cast<size_t>(index)]);
                break;
            }
            case 8: {
                int index = (x * 7 + y * 13) % 256;
                row[x] = static_cast<uint8_t>(index);
                pushColour(b.picture, b.table[static_cast<size_t>(index)]);
                break;
            }
            case 24:
            case 32: {
                uint8_t *p = row + x * (bitCount / 8);
                p[0] = uint8_t(c);
                p[1] = uint8_t(c >> 8);
                p[2] = uint8_t(c >> 16);
                if (bitCount == 32) p[3] = 0x5A;
                b.picture.samples.insert(b.picture.samples.end(),
                                         {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)});
                break;
            }
            }
        }
    }
    return b;
}

// An RLE bitmap from its stream and the picture the stream describes by the
// bitmap format (rows given top first, as palette indices; -1 = never set).
Bitmap makeRle(int bitCount, int width, const std::vector<std::vector<int>> &rowsTopFirst,
               const std::vector<uint8_t> &stream) {
    Bitmap b;
    const int height = static_cast<int>(rowsTopFirst.size());
    b.header = headerOf(width, height, bitCount, bitCount == 8 ? pdf::kDibRle8 : pdf::kDibRle4);
    b.header.biSizeImage = static_cast<uint32_t>(stream.size());
    b.table = paletteOf(1 << bitCount);
    b.bits = stream;
    b.picture = {width, height, false, {}};
    for (const auto &row : rowsTopFirst)
        for (int index : row) {
            if (index < 0) b.picture.samples.insert(b.picture.samples.end(), {0, 0, 0});
            else pushColour(b.picture, b.table[static_cast<size_t>(index)]);
        }
    return b;
}

int32_t place(PdfDocument *d, const Bitmap &b, const char *name, int32_t x, int32_t y,
              uint32_t rop = kSrcCopy) {
    return pdfDrawNamedImage(d, name, x, y, b.picture.width * 4, b.picture.height * 4, &b.header,
                             b.table.empty() ? nullptr : b.table.data(), 0, b.bits.data(), rop);
}

std::string slurp(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// One PNM file written by pdfimages.
Picture readPnm(const std::string &path) {
    Picture p;
    std::string data = slurp(path);
    std::istringstream in(data);
    std::string magic;
    int maxValue = 0;
    in >> magic >> p.width >> p.height >> maxValue;
    in.get();
    if ((magic != "P6" && magic != "P5") || maxValue != 255) {
        ADD_FAILURE() << path << ": not an 8-bit PNM (" << magic << ")";
        return {};
    }
    p.grey = magic == "P5";
    p.samples.resize(static_cast<size_t>(p.width) * p.height * (p.grey ? 1 : 3));
    in.read(reinterpret_cast<char *>(p.samples.data()), static_cast<std::streamsize>(p.samples.size()));
    return p;
}

// The images of a file as pdfimages decodes them, in drawing order.
std::vector<Picture> extractImages(const std::string &pdfPath) {
    const std::string stem = pdfPath + ".img";
    run("rm -f '" + stem + "'-*");
    pdftest::CommandResult r = run("pdfimages '" + pdfPath + "' '" + stem + "'");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::vector<Picture> pictures;
    pdftest::CommandResult list = run("ls '" + stem + "'-* 2>/dev/null | sort");
    std::istringstream names(list.out);
    for (std::string name; std::getline(names, name);) pictures.push_back(readPnm(name));
    return pictures;
}

struct ListedImage {
    int page, width, height, components, bpc, object;
    std::string type, colour;
};

// "pdfimages -list": one row per image drawn.
std::vector<ListedImage> listImages(const std::string &pdfPath) {
    pdftest::CommandResult r = run("pdfimages -list '" + pdfPath + "'");
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<ListedImage> rows;
    for (const std::string &line : pdftest::tableRows(r.out)) {
        std::istringstream f(line);
        ListedImage row{};
        int number = 0;
        std::string encoding, interpolate;
        f >> row.page >> number >> row.type >> row.width >> row.height >> row.colour >> row.components >>
            row.bpc >> encoding >> interpolate >> row.object;
        rows.push_back(row);
    }
    return rows;
}

std::string document(const std::function<void(PdfDocument *)> &draw) {
    return pdftest::buildDocument(300, 300, {draw});
}

std::string describe(const Picture &p) {
    std::ostringstream s;
    s << p.width << "x" << p.height << (p.grey ? " grey" : " rgb");
    return s.str();
}

// The image's rows run from the bottom of the picture up (the placement
// matrix turns them upright), so pdfimages gives the picture upside down.
void expectSamePicture(Picture got, const Picture &want, const std::string &what) {
    if (want.grey && !got.grey) { // pdfimages writes grey images as PPM
        std::vector<uint8_t> grey;
        for (size_t i = 0; i + 2 < got.samples.size(); i += 3) {
            EXPECT_TRUE(got.samples[i] == got.samples[i + 1] && got.samples[i] == got.samples[i + 2]) << what;
            grey.push_back(got.samples[i]);
        }
        got.samples = grey;
        got.grey = true;
    }
    EXPECT_EQ(describe(got), describe(want)) << what;
    const size_t row = static_cast<size_t>(want.width) * (want.grey ? 1 : 3);
    std::vector<uint8_t> flipped;
    for (int y = want.height - 1; y >= 0; --y)
        flipped.insert(flipped.end(), want.samples.begin() + static_cast<std::ptrdiff_t>(y * row),
                       want.samples.begin() + static_cast<std::ptrdiff_t>((y + 1) * row));
    EXPECT_EQ(got.samples, flipped) << what;
}

// ---- every form, decoded by pdfimages ----

struct FormCase {
    const char *name;
    Bitmap bitmap;
};

std::vector<FormCase> formCases() {
    std::vector<FormCase> cases = {
        {"1-bit", makeBitmap(13, 5, 1)},
        {"1-bit-top-down", makeBitmap(13, 5, 1, true)},
        {"4-bit", makeBitmap(7, 4, 4)},
        {"8-bit", makeBitmap(9, 6, 8)},
        {"8-bit-top-down", makeBitmap(9, 6, 8, true)},
        {"24-bit", makeBitmap(5, 3, 24)},
        {"24-bit-top-down", makeBitmap(5, 3, 24, true)},
        {"32-bit", makeBitmap(6, 4, 32)},
        {"24-bit-1x1-ascii85", makeBitmap(1, 1, 24)},
        {"24-bit-1x3-ascii85", makeBitmap(1, 3, 24)},
    };
    // RLE8: a run, an odd literal run with its pad byte, a short line, a
    // delta two right and one up, and the end of the bitmap before the top.
    cases.push_back(
        {"rle8",
         makeRle(8, 6,
                 {{-1, -1, -1, -1, -1, -1}, {-1, -1, -1, -1, 9, 9}, {-1, 7, 8, 9, -1, -1}, {4, 4, 4, 5, 6, 7}},
                 {3, 4, 0, 3, 5, 6, 7, 0, // bottom row
                  0, 0,                   // end of line
                  0, 2, 1, 0,             // delta: one right
                  1, 7, 1, 8, 1, 9,       // three single runs
                  0, 2, 0, 1,             // delta: one up
                  2, 9, 0, 1})});         // end of bitmap
    // RLE4: runs alternate the nibbles, literal runs pack two per byte.
    cases.push_back({"rle4", makeRle(4, 7, {{2, 3, 2, -1, -1, -1, -1}, {1, 2, 3, 4, 5, 11, 12}},
                                     {0, 5, 0x12, 0x34, 0x50, 0, 2, 0xBC, 0, 0, // literal 5 + pad, run
                                      3, 0x23, 0, 1})});
    // A short bottom line leaves the next line in place; the stream is cut
    // off in the middle of a literal run and what came before is kept.
    cases.push_back({"rle8-short-line-truncated",
                     makeRle(8, 4, {{1, 1, 1, 1}, {2, 2, -1, -1}}, {2, 2, 0, 0, 4, 1, 0, 6, 3, 3})});
    return cases;
}

TEST(PdfImages, EveryFormDecodesToItsPicture) {
    const std::vector<FormCase> cases = formCases();
    std::string bytes = document([&](PdfDocument *d) {
        int i = 0;
        for (const FormCase &c : cases) {
            EXPECT_EQ(place(d, c.bitmap, c.name, 10 + (i % 4) * 120, 10 + (i / 4) * 120), 1) << c.name;
            ++i;
        }
    });
    std::string path = checkedFile(bytes, "image-forms");
    std::vector<Picture> got = extractImages(path);
    ASSERT_EQ(got.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) expectSamePicture(got[i], cases[i].bitmap.picture, cases[i].name);

    std::vector<ListedImage> listed = listImages(path);
    ASSERT_EQ(listed.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        const Picture &want = cases[i].bitmap.picture;
        EXPECT_EQ(listed[i].width, want.width) << cases[i].name;
        EXPECT_EQ(listed[i].height, want.height) << cases[i].name;
        EXPECT_EQ(listed[i].colour, want.grey ? "gray" : "rgb") << cases[i].name;
        EXPECT_EQ(listed[i].bpc, 8) << cases[i].name;
    }
}

TEST(PdfImages, TinySamplesUseAscii85AndLargerOnesFlate) {
    PdfDocument *d = nullptr;
    createPdfDocument(&d);
    pdfStartDocument(d, nullptr);
    pdfNewPage(d);
    pdfBeginPageContent(d);
    Bitmap nine = makeBitmap(1, 3, 24), ten = makeBitmap(10, 1, 1);
    ASSERT_EQ(place(d, nine, "nine", 0, 0), 1);
    const std::string &a = d->object(d->lastImage()).bytes;
    EXPECT_NE(a.find("/Filter /ASCII85Decode\r\n"), std::string::npos) << a;
    ASSERT_EQ(place(d, ten, "ten", 0, 0), 1);
    const std::string &f = d->object(d->lastImage()).bytes;
    EXPECT_NE(f.find("/Filter /FlateDecode\r\n"), std::string::npos) << f;
    EXPECT_NE(f.find("/ColorSpace /DeviceGray\r\n"), std::string::npos) << f;
    destroyPdfDocument(d);
}

// ---- one object per name and raster operation ----

TEST(PdfImages, EachBitmapIsWrittenOnceHoweverOftenPlaced) {
    Bitmap picture = makeBitmap(8, 8, 24), other = makeBitmap(4, 4, 8);
    std::string bytes = pdftest::buildDocument(
        300, 300,
        {
            [&](PdfDocument *d) {
                EXPECT_EQ(place(d, picture, "logo.bmp", 0, 0), 1);
                EXPECT_EQ(place(d, picture, "logo.bmp", 100, 0), 1);
                EXPECT_EQ(place(d, other, "logo.bmp", 200, 0, kSrcPaint), 1); // another rop: a second object
                // drawImage converts again but reuses the object under the same key.
                EXPECT_EQ(pdfDrawImage(d, "@$1", 0, nullptr, 0, 100, 32, 32, &other.header, other.table.data(),
                                       0, other.bits.data(), kSrcCopy),
                          1);
                EXPECT_EQ(pdfDrawImage(d, "@$1", 0, nullptr, 100, 100, 32, 32, &other.header,
                                       other.table.data(), 0, other.bits.data(), kSrcCopy),
                          1);
            },
            [&](PdfDocument *d) { EXPECT_EQ(place(d, picture, "logo.bmp", 0, 0), 1); },
        });
    std::string path = checkedFile(bytes, "image-reuse");
    std::vector<ListedImage> listed = listImages(path);
    ASSERT_EQ(listed.size(), 6u);
    std::map<int, int> drawsPerObject;
    for (const ListedImage &row : listed) ++drawsPerObject[row.object];
    ASSERT_EQ(drawsPerObject.size(), 3u);
    EXPECT_EQ(listed[0].object, listed[1].object);
    EXPECT_EQ(listed[0].object, listed[5].object); // page 2 names the same object
    EXPECT_EQ(listed[5].page, 2);
    EXPECT_NE(listed[2].object, listed[0].object);
    EXPECT_EQ(listed[3].object, listed[4].object);
    EXPECT_NE(listed[3].object, listed[2].object);
    // Each object decodes to its own picture.
    std::vector<Picture> got = extractImages(path);
    ASSERT_EQ(got.size(), 6u);
    expectSamePicture(got[0], picture.picture, "first placement");
    expectSamePicture(got[5], picture.picture, "page 2");
    expectSamePicture(got[2], other.picture, "srcpaint");
}

// ---- SRCAND keys out white ----

TEST(PdfImages, SrcAndKeysOutWhite) {
    // Columns: white, black, white, mid grey; placed over a red square.
    Bitmap b;
    b.header = headerOf(4, 1, 24);
    b.bits = {255, 255, 255, 0, 0, 0, 255, 255, 255, 100, 100, 100};
    b.picture = {4, 1, false, {255, 255, 255, 0, 0, 0, 255, 255, 255, 100, 100, 100}};
    auto draw = [&](uint32_t rop) {
        return [&, rop](PdfDocument *d) {
            pdfSetPenColor(d, 0x0000FF);
            pdfSetFillKind(d, 1);
            pdfRectangle(d, 0, 0, 200, 200);
            EXPECT_EQ(pdfDrawNamedImage(d, "selbutton111", 20, 20, 160, 40, &b.header, nullptr, 0,
                                        b.bits.data(), rop),
                      1);
        };
    };
    std::string keyed = checkedFile(document(draw(pdf::kRopSrcAnd)), "image-srcand");
    std::string opaque = checkedFile(document(draw(kSrcCopy)), "image-srccopy");
    pdftest::Raster k = pdftest::render(keyed), o = pdftest::render(opaque);
    const int y = 40;
    EXPECT_EQ(k.colour(40, y), 0xFF0000u); // white keyed out: red shows
    EXPECT_EQ(k.colour(80, y), 0x000000u);
    EXPECT_EQ(k.colour(120, y), 0xFF0000u);
    EXPECT_EQ(k.colour(160, y), 0x646464u); // only pure white is keyed
    EXPECT_EQ(o.colour(40, y), 0xFFFFFFu);
    EXPECT_EQ(o.colour(80, y), 0x000000u);
    EXPECT_EQ(k.colour(10, 10), 0xFF0000u);

    // The mask is in the image dictionary, grey and RGB alike, and only there.
    PdfDocument *d = nullptr;
    createPdfDocument(&d);
    pdfStartDocument(d, nullptr);
    pdfNewPage(d);
    Bitmap mono = makeBitmap(16, 2, 1);
    ASSERT_EQ(place(d, mono, "m", 0, 0, pdf::kRopSrcAnd), 1);
    EXPECT_NE(d->object(d->lastImage()).bytes.find(pdf::kGreyWhiteMask), std::string::npos);
    ASSERT_EQ(place(d, mono, "m", 0, 0, kSrcCopy), 1);
    EXPECT_EQ(d->object(d->lastImage()).bytes.find("/Mask"), std::string::npos);
    ASSERT_EQ(pdfDrawNamedImage(d, "rgb", 0, 0, 4, 4, &b.header, nullptr, 0, b.bits.data(), pdf::kRopSrcAnd),
              1);
    EXPECT_NE(d->object(d->lastImage()).bytes.find(pdf::kRgbWhiteMask), std::string::npos);
    destroyPdfDocument(d);
}

// ---- placement ----

TEST(PdfImages, PictureStandsUprightInItsBox) {
    // 2 x 2: top-left red, top-right green, bottom-left blue, bottom-right white.
    Bitmap b;
    b.header = headerOf(2, 2, 24);
    b.bits = {255, 0, 0,   255, 255, 255, 0, 0,  // bottom row: blue, white, pad
              0,   0, 255, 0,   255, 0,   0, 0}; // top row: red, green, pad
    std::string path = checkedFile(document([&](PdfDocument *d) {
                                       pdfDrawNamedImage(d, "corners", 100, 60, 200, 100, &b.header, nullptr, 0,
                                                         b.bits.data(), kSrcCopy);
                                   }),
                                   "image-upright");
    pdftest::Raster r = pdftest::render(path);
    EXPECT_EQ(r.colour(150, 85), 0xFF0000u);
    EXPECT_EQ(r.colour(250, 85), 0x00FF00u);
    EXPECT_EQ(r.colour(150, 135), 0x0000FFu);
    EXPECT_EQ(r.colour(250, 135), 0xFFFFFFu);
    EXPECT_EQ(r.colour(95, 85), 0xFFFFFFu); // nothing outside the box
    EXPECT_EQ(r.colour(150, 55), 0xFFFFFFu);
    EXPECT_EQ(r.colour(150, 165), 0xFFFFFFu);
}

TEST(PdfImages, ImagePlacedBeforeItsPageIsInThatPagesResources) {
    PdfDocument *d = nullptr;
    createPdfDocument(&d);
    pdfSetPageGeometry(d, 300, 300, 0, 0, 300, 300);
    pdfStartDocument(d, nullptr);
    Bitmap b = makeBitmap(4, 4, 24);
    EXPECT_EQ(place(d, b, "early", 0, 0), 1); // content ahead of the first page
    pdfNewPage(d);
    pdfBeginPageContent(d);
    pdfEndPageContent(d);
    pdfEndPage(d);
    EXPECT_EQ(place(d, b, "early", 0, 0), 1); // between pages: goes to the next
    pdfNewPage(d);
    pdfBeginPageContent(d);
    pdfEndPageContent(d);
    pdfEndPage(d);
    pdfFinishDocument(d);
    std::string path = checkedFile(pdftest::fileBytes(d), "image-early");
    destroyPdfDocument(d);
    std::vector<ListedImage> listed = listImages(path);
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].page, 1);
    EXPECT_EQ(listed[1].page, 2);
}

// ---- refused and damaged bitmaps ----

TEST(PdfImages, UnsupportedFormsWriteNothing) {
    struct Case {
        const char *name;
        DibInfoHeader header;
        bool table;
    };
    DibInfoHeader rle8With4 = headerOf(4, 4, 4, pdf::kDibRle8);
    rle8With4.biSizeImage = 8;
    DibInfoHeader rle4With8 = headerOf(4, 4, 8, pdf::kDibRle4);
    rle4With8.biSizeImage = 8;
    const Case cases[] = {
        {"16-bit", headerOf(4, 4, 16), false},
        {"2-bit", headerOf(4, 4, 2), true},
        {"bitfields", headerOf(4, 4, 32, 3), false},
        {"jpeg", headerOf(4, 4, 24, 4), false},
        {"rle8 with 4 bits", rle8With4, true},
        {"rle4 with 8 bits", rle4With8, true},
        {"zero height", headerOf(4, 0, 24), false},
        {"zero width", headerOf(0, 4, 24), false},
        {"negative width", headerOf(-4, 4, 24), false},
        {"paletted without table", headerOf(4, 4, 8), false},
        {"too large", headerOf(0x7FFFFFFF, 0x7FFFFFFF, 24), false},
        {"most negative height", headerOf(1, INT32_MIN, 24), false},
    };
    std::vector<uint8_t> bits(256, 0x11);
    std::vector<DibColour> table = paletteOf(256);
    PdfDocument *d = nullptr;
    createPdfDocument(&d);
    pdfStartDocument(d, nullptr);
    pdfNewPage(d);
    pdfBeginPageContent(d);
    const int32_t objects = d->objectCount();
    const std::string content(d->content());
    for (const Case &c : cases) {
        EXPECT_EQ(pdfDrawNamedImage(d, c.name, 0, 0, 10, 10, &c.header, c.table ? table.data() : nullptr, 0,
                                    bits.data(), kSrcCopy),
                  -2)
            << c.name;
        EXPECT_EQ(pdfDrawImage(d, c.name, 0, nullptr, 0, 0, 10, 10, &c.header, c.table ? table.data() : nullptr,
                               0, bits.data(), kSrcCopy),
                  -2)
            << c.name;
    }
    EXPECT_EQ(pdfDrawNamedImage(d, "no header", 0, 0, 10, 10, nullptr, nullptr, 0, bits.data(), kSrcCopy), -2);
    EXPECT_EQ(d->objectCount(), objects);
    EXPECT_EQ(std::string(d->content()), content);
    destroyPdfDocument(d);
}

TEST(PdfImages, DamagedRleStreamsStayInsideTheirBuffers) {
    // Each stream is copied into a buffer of exactly its length, so reading
    // past it is caught by the address sanitizer.
    const std::vector<std::vector<uint8_t>> streams = {
        {},
        {5},
        {0},
        {0, 2}, // delta without its offsets
        {0, 2, 9},
        {0, 2, 255, 255, 3, 1},                 // delta far outside the picture
        {0, 200, 1, 2, 3},                      // literal run longer than the stream
        {255, 3, 255, 3, 255, 3, 0, 0, 255, 4}, // runs wider than the picture
        {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1},   // more lines than the picture
        {0, 3, 1, 2},                           // literal run without its pad byte at the end
    };
    PdfDocument *d = nullptr;
    createPdfDocument(&d);
    pdfSetPageGeometry(d, 300, 300, 0, 0, 300, 300);
    pdfStartDocument(d, nullptr);
    pdfNewPage(d);
    pdfBeginPageContent(d);
    std::vector<DibColour> table = paletteOf(256);
    int n = 0;
    for (const auto &stream : streams) {
        for (uint32_t compression : {pdf::kDibRle8, pdf::kDibRle4}) {
            DibInfoHeader h = headerOf(5, 3, compression == pdf::kDibRle8 ? 8 : 4, compression);
            h.biSizeImage = static_cast<uint32_t>(stream.size());
            std::unique_ptr<uint8_t[]> exact(new uint8_t[stream.size() + (stream.empty() ? 1 : 0)]);
            std::copy(stream.begin(), stream.end(), exact.get());
            std::string name = "damaged" + std::to_string(n++);
            EXPECT_EQ(
                pdfDrawNamedImage(d, name.c_str(), 0, 0, 10, 10, &h, table.data(), 0, exact.get(), kSrcCopy), 1)
                << name;
        }
    }
    pdfEndPageContent(d);
    pdfEndPage(d);
    pdfFinishDocument(d);
    std::string path = checkedFile(pdftest::fileBytes(d), "image-damaged-rle");
    destroyPdfDocument(d);
    for (const ListedImage &row : listImages(path)) {
        EXPECT_EQ(row.width, 5);
        EXPECT_EQ(row.height, 3);
    }
}

// ---- ASCII85 ----

TEST(PdfImages, Ascii85Encoding) {
    struct Case {
        std::vector<uint8_t> in;
        const char *out;
    };
    const Case cases[] = {
        {{}, "~>"},
        {{0, 0, 0, 0}, "z~>"},
        {{0, 0, 0, 1}, "!!!!\"~>"},
        {{0, 0, 0}, "!!!!~>"},
        {{0xFF, 0xFF, 0xFF, 0xFF}, "s8W-!~>"},
        {{'M', 'a', 'n', ' ', 'i'}, "9jqo^B`~>"},
        {{1, 2, 3, 4, 0, 0, 0, 0, 9}, "!<N?+z#l~>"},
    };
    for (const Case &c : cases) {
        std::vector<char> out(static_cast<size_t>(pdf::ascii85Capacity(static_cast<int32_t>(c.in.size()))),
                              'x');
        int32_t n = pdf::ascii85Encode(static_cast<int32_t>(c.in.size()), c.in.data(), out.data());
        EXPECT_EQ(std::string(out.data()), c.out);
        EXPECT_EQ(n, static_cast<int32_t>(std::strlen(c.out)));
    }
}

} // namespace
