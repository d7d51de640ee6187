/*
 * Turns device-independent bitmaps into PDF image objects and places them in the content. A draw
 * call sizes a buffer, converts the bitmap to 8-bit grey or RGB samples, encodes and writes them
 * as an object, records that object under its name and raster operation, and appends the operators
 * that show it. The records in images_ let a later draw with the same pair reuse the object.
 * Samples are kept with the picture's bottom row first, and the placement matrix turns them
 * upright, so the converters and placeImage must agree on that order.
 */
#include "pdf/pdf_image.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "core/byte_packing.h"
#include "core/image_limits.h"
#include "pdf/pdf_document.h"
#include "pdf/pdf_number_format.h"

namespace pdf {
namespace {

// Only borrows the colour table, which has to outlive it. The default, with no entries, serves the
// 24 and 32 bit formats.
struct Palette {
    const DibColour *entries = nullptr;
    uint32_t count = 0;

    // Indices past the table the bitmap declares read as black rather than
    // whatever follows the table in memory.
    void rgb(uint32_t index, uint8_t *out) const {
        if (index >= count) {
            out[0] = out[1] = out[2] = 0;
            return;
        }
        out[0] = entries[index].rgbRed;
        out[1] = entries[index].rgbGreen;
        out[2] = entries[index].rgbBlue;
    }
};

Palette paletteOf(const DibColour *table, const DibInfoHeader &header) {
    Palette palette;
    palette.entries = table;
    const uint32_t full = 1u << header.biBitCount;
    // A declared count of 0 means a full table, and a count above what the index can reach is cut
    // down to it: a 4-bit picture that claims 300 colours gets 16.
    palette.count = header.biClrUsed == 0 || header.biClrUsed > full ? full : header.biClrUsed;
    return palette;
}

// A negative height marks a picture stored top row first. The value is widened before its sign is
// dropped, since the lowest 32-bit number has no positive counterpart.
int64_t pictureHeight(const DibInfoHeader &header) { return std::llabs(static_cast<int64_t>(header.biHeight)); }

// One grey byte for a two-colour picture: black unless every channel is
// above the middle.
uint8_t greyOf(const Palette &palette, uint32_t index) {
    uint8_t c[3];
    palette.rgb(index, c);
    return c[0] >= 129 && c[1] >= 129 && c[2] >= 129 ? 255 : 0;
}

// Writes pixels one after another without padding and returns the number of bytes written. The
// caller must have checked the size and bit count, because out is not bounds-checked here.
int32_t convertUncompressed(const uint8_t *bits, uint8_t *out, const Palette &palette,
                            const DibInfoHeader &header) {
    const int64_t width = header.biWidth;
    const int64_t height = pictureHeight(header);
    const int bitCount = header.biBitCount;
    // Bitmap rows are padded to whole 32-bit words: 3 pixels of 24 bits are 72 bits and take 12
    // bytes.
    const int64_t stride = ((bitCount * width + 31) / 32) * 4;
    const bool bottomUp = header.biHeight > 0;
    uint8_t *o = out;
    for (int64_t row = 0; row < height; ++row) {
        // Whichever way the picture is stored, the first row written is its bottom row.
        const uint8_t *line = bits + (bottomUp ? row : height - 1 - row) * stride;
        for (int64_t x = 0; x < width; ++x) {
            switch (bitCount) {
            // The leftmost pixel is in the highest bit, so x = 0 shifts by 7 and x = 7 by 0.
            case 1: *o++ = greyOf(palette, (line[x >> 3] >> (7 - (x & 7))) & 1); break;
            case 4:
                // Even pixels are in the high half of the byte, odd ones in the low half.
                palette.rgb((x & 1) ? line[x >> 1] & 0x0F : line[x >> 1] >> 4, o);
                o += 3;
                break;
            case 8:
                palette.rgb(line[x], o);
                o += 3;
                break;
            case 24:
                // Bitmaps store blue, green, red; PDF samples need red first.
                o[0] = line[x * 3 + 2];
                o[1] = line[x * 3 + 1];
                o[2] = line[x * 3];
                o += 3;
                break;
            case 32:
                // The fourth byte of the pixel is not used.
                o[0] = line[x * 4 + 2];
                o[1] = line[x * 4 + 1];
                o[2] = line[x * 4];
                o += 3;
                break;
            default: return 0;
            }
        }
    }
    return static_cast<int32_t>(o - out);
}

// Shared walk of the RLE8 and RLE4 streams; nibbles selects RLE4.
int32_t decodeRle(const uint8_t *bits, int64_t inputLength, uint8_t *out, const Palette &palette,
                  const DibInfoHeader &header, bool nibbles) {
    // Pixels are written by position, not in sequence, so those the stream skips keep what the
    // buffer held. The caller therefore clears the buffer first. RLE rows run from the bottom up,
    // which is already the order of the samples.
    const int64_t width = header.biWidth;
    const int64_t height = pictureHeight(header);
    const int64_t total = 3 * width * height;
    // With no input the full size is still reported and out is left untouched.
    if (!bits || inputLength <= 0) return static_cast<int32_t>(total);
    int64_t x = 0, y = 0, at = 0;
    // Moves x on even when the pixel falls outside the picture, so a run that is too long loses
    // its tail instead of spilling into the next row.
    auto put = [&](uint32_t index) {
        if (x < width && y < height) palette.rgb(index, out + 3 * (y * width + x));
        ++x;
    };
    while (at + 1 < inputLength && y < height) {
        // A nonzero first byte repeats the second. In RLE4 its two halves alternate: the bytes 05
        // 12 give the pixels 1 2 1 2 1. A first byte of 0 introduces an escape.
        const uint8_t count = bits[at], value = bits[at + 1];
        at += 2;
        if (count > 0) {
            for (int i = 0; i < count && x < width; ++i)
                put(nibbles ? ((i & 1) ? value & 0x0F : value >> 4) : value);
            continue;
        }
        if (value == 0) { // end of line
            x = 0;
            ++y;
        } else if (value == 1) { // end of bitmap
            break;
        } else if (value == 2) { // delta: right and up by the next two bytes
            // The two offset bytes must both be present. The move may leave the picture; put and
            // the loop condition deal with that.
            if (at + 1 >= inputLength) break;
            x += bits[at];
            y += bits[at + 1];
            at += 2;
        } else { // literal run of value pixels, padded to whole 16-bit words
            // An RLE4 run of 5 pixels takes 3 bytes plus 1 of padding, so the position moves on by
            // 4. A run cut off by the end of the input is dropped whole.
            const int64_t bytes = nibbles ? (value + 1) / 2 : value;
            if (at + bytes > inputLength) break;
            for (int i = 0; i < value; ++i)
                put(nibbles ? ((i & 1) ? bits[at + i / 2] & 0x0F : bits[at + i / 2] >> 4) : bits[at + i]);
            // If the padding byte is absent this can step past the input by one, and the loop
            // condition then stops the walk.
            at += bytes + (bytes & 1);
        }
    }
    return static_cast<int32_t>(total);
}

// The largest sample count handed on: the image stream is one buffer of
// about 1.25 times the samples.
constexpr int64_t kMaxSamples = 0x60000000;

} // namespace

// One byte per pixel for two-colour pictures, three for the rest. A result of 0 means that the
// picture is refused, and callers test for it before they allocate.
int64_t sampleBufferSize(const DibInfoHeader &header) {
    const int64_t width = header.biWidth;
    const int64_t height = pictureHeight(header);
    if (width <= 0 || height <= 0 || !imagePixelsAllowed(width, height)) return 0;
    // The size is computed in 64 bits and limited afterwards, so the byte counts passed on as
    // int32_t fit.
    const int64_t size = (header.biBitCount == 1 ? 1 : 3) * width * height;
    return size > kMaxSamples ? 0 : size;
}

// Returns the bytes the samples take up, or 0 when the bitmap cannot be converted. All checks on
// size, colour table and format happen before the first write to out.
int32_t dibToSamples(const uint8_t *bits, uint8_t *out, int64_t capacity, const DibColour *colourTable,
                     const DibInfoHeader &header) {
    const int64_t needed = sampleBufferSize(header);
    if (!bits || !out || needed == 0 || needed > capacity) return 0;
    const int bitCount = header.biBitCount;
    const bool paletted = bitCount == 1 || bitCount == 4 || bitCount == 8;
    if (paletted && !colourTable) return 0;
    const Palette palette = paletted ? paletteOf(colourTable, header) : Palette{};
    switch (header.biCompression) {
    case kDibRgb:
        // Other depths, 16 bits among them, are refused here rather than halfway through the
        // pixels.
        if (!paletted && bitCount != 24 && bitCount != 32) return 0;
        return convertUncompressed(bits, out, palette, header);
    case kDibRle8:
        if (bitCount != 8) return 0;
        // For compressed pictures the header's image size is the length of the input and bounds
        // each read.
        return decodeRle8Dib(bits, header.biSizeImage, out, colourTable, header);
    case kDibRle4:
        if (bitCount != 4) return 0;
        return decodeRle4Dib(bits, header.biSizeImage, out, colourTable, header);
    default: return 0;
    }
}

int32_t decodeRle8Dib(const uint8_t *bits, int64_t inputLength, uint8_t *out, const DibColour *colourTable,
                      const DibInfoHeader &header) {
    // Only dimensions and colour table are checked here; out must have room for 3 bytes for each
    // pixel.
    if (header.biWidth <= 0 || header.biHeight == 0 || !colourTable) return 0;
    return decodeRle(bits, inputLength, out, paletteOf(colourTable, header), header, false);
}

int32_t decodeRle4Dib(const uint8_t *bits, int64_t inputLength, uint8_t *out, const DibColour *colourTable,
                      const DibInfoHeader &header) {
    if (header.biWidth <= 0 || header.biHeight == 0 || !colourTable) return 0;
    return decodeRle(bits, inputLength, out, paletteOf(colourTable, header), header, true);
}

// Five characters for each started group, plus "~>" and the terminating zero: 9 bytes need at most
// (2 + 1) * 5 + 3 = 18.
int32_t ascii85Capacity(int32_t count) { return count < 0 ? 3 : (count / 4 + 1) * 5 + 3; }

int32_t ascii85Encode(int32_t count, const uint8_t *input, char *out) {
    char *o = out;
    for (int32_t at = 0; at < count; at += 4) {
        const int32_t k = count - at < 4 ? count - at : 4;
        uint32_t value = 0;
        // A short last group is filled up with zero bytes to make a full 32-bit value.
        for (int i = 0; i < 4; ++i) value = (value << 8) | (i < k ? input[at + i] : 0);
        // The short form stands for four zero bytes, so it is used for full groups only. A lone
        // zero byte is written as "!!".
        if (k == 4 && value == 0) {
            *o++ = 'z';
            continue;
        }
        char digits[5];
        for (int i = 4; i >= 0; --i) {
            digits[i] = static_cast<char>('!' + value % 85);
            value /= 85;
        }
        // A group of k bytes needs only its first k + 1 digits: the single byte 0xFF gives "rr",
        // and the reader recovers the length from that.
        std::memcpy(o, digits, static_cast<size_t>(k + 1));
        o += k + 1;
    }
    *o++ = '~';
    *o++ = '>';
    *o = 0;
    // The count includes the "~>" mark but not the terminating zero.
    return static_cast<int32_t>(o - out);
}

} // namespace pdf

// ---- image objects of the document ----

namespace pdf {

// The raster operation is part of the key because it decides whether the object carries a white
// mask. Object numbers are positive, so 0 means not found.
int32_t PdfDocument::findImage(std::string_view name, uint32_t rop) const {
    for (const PdfImageEntry &entry : images_)
        if (entry.rop == rop && entry.name == name) return entry.objectNumber;
    return 0;
}

namespace {

enum class ImageFilter { Ascii85, Flate, None };

// The stream of an image's samples: ASCII85 for a handful of bytes, else
// deflated, or stored as they are when they do not shrink.
ImageFilter encodeSamples(int32_t byteCount, const uint8_t *samples, std::string &stream) {
    if (byteCount < kAscii85ImageLimit) {
        // Sized for the worst case first, then cut to the length actually written, which also
        // removes the terminating zero.
        stream.resize(static_cast<size_t>(ascii85Capacity(byteCount)));
        stream.resize(static_cast<size_t>(ascii85Encode(byteCount, samples, stream.data())));
        return ImageFilter::Ascii85;
    }
    stream.resize(static_cast<size_t>(deflateBufferCapacity(byteCount)));
    const int32_t length = deflateBuffer(byteCount, samples, reinterpret_cast<uint8_t *>(stream.data()));
    if (length > 0) {
        stream.resize(static_cast<size_t>(length));
        return ImageFilter::Flate;
    }
    stream.assign(reinterpret_cast<const char *>(samples), static_cast<size_t>(byteCount));
    return ImageFilter::None;
}

} // namespace

// One image XObject of 8-bit samples; `softMask`, when given, names the
// object of the image's soft mask.
int32_t PdfDocument::writeSampleObject(int32_t width, int32_t height, bool grey, int32_t byteCount,
                                       const uint8_t *samples, uint32_t rop, int32_t softMask) {
    ImageFilter filter;
    std::string stream;
    try {
        // Encoding comes before newObject, so running out of memory here leaves no half-written
        // object in the document.
        filter = encodeSamples(byteCount, samples, stream);
    } catch (const std::bad_alloc &) {
        return -1;
    }
    int32_t number = newObject();
    if (number < 0) return -1;
    // Encryption needs the object's number, and it has to precede the /Length entry, which counts
    // the bytes as they are stored.
    encryptBytes(number, stream);
    char text[160];
    std::snprintf(text, sizeof text,
                  "<<\r\n/Type /XObject\r\n/Subtype /Image\r\n/Width %d\r\n/Height %d\r\n/ColorSpace %s\r\n",
                  width, height < 0 ? -height : height, grey ? "/DeviceGray" : "/DeviceRGB");
    PdfObject &object = objects_.back();
    object.append(text);
    // Names white as the colour to leave out: one range for grey samples, three for RGB.
    if (rop == kRopSrcAnd) object.append(grey ? kGreyWhiteMask : kRgbWhiteMask);
    if (softMask > 0) {
        std::snprintf(text, sizeof text, "/SMask %d 0 R\r\n", softMask);
        object.append(text);
    }
    object.append("/BitsPerComponent 8\r\n");
    if (filter == ImageFilter::Ascii85) object.append("/Filter /ASCII85Decode\r\n");
    if (filter == ImageFilter::Flate) object.append("/Filter /FlateDecode\r\n");
    std::snprintf(text, sizeof text, "/Length %d\r\n>>\r\nstream\r\n", static_cast<int32_t>(stream.size()));
    object.append(text);
    object.append(stream);
    object.append("\r\nendstream\r\n");
    object.close();
    return number;
}

int32_t PdfDocument::writeImageObject(int32_t width, int32_t height, int32_t bitsPerPixel, int32_t byteCount,
                                      const uint8_t *samples, uint32_t rop) {
    // A depth of 8 means grey, anything else RGB. The object number is reduced to success or
    // failure, which is why addImage takes the number from the object count.
    return writeSampleObject(width, height, bitsPerPixel == 8, byteCount, samples, rop, 0) > 0 ? 0 : -1;
}

// The entry records the object this call wrote, never merely the newest
// object; when nothing could be written nothing is recorded and 0 returned.
int32_t PdfDocument::addImage(std::string_view name, int32_t width, int32_t height, int32_t bitsPerPixel,
                              int32_t byteCount, const uint8_t *samples, uint32_t rop) {
    if (int32_t found = findImage(name, rop)) return found;
    try {
        // Room for the entry and its copy of the name are obtained before the object is written,
        // so adding the entry afterwards needs no allocation that could fail.
        images_.reserve(images_.size() + 1);
        PdfImageEntry entry{std::string(name), rop, 0};
        const int32_t before = objectCount();
        if (writeImageObject(width, height, bitsPerPixel, byteCount, samples, rop) != 0) return 0;
        // The count serves as the new object's number, which holds only if exactly one object was
        // added.
        if (objectCount() != before + 1) return 0;
        entry.objectNumber = objectCount();
        images_.push_back(std::move(entry));
        return images_.back().objectNumber;
    } catch (const std::bad_alloc &) {
        return 0;
    }
}

// An open page lists the image in its own resources. Without one, the number waits in
// pendingImages_, once however often it is drawn.
void PdfDocument::useImageResource(int32_t number) {
    if (pageOpen_ && !pages_.empty()) {
        pages_.back().addImage(number);
    } else if (std::find(pendingImages_.begin(), pendingImages_.end(), number) == pendingImages_.end()) {
        pendingImages_.push_back(number);
    }
}

int32_t PdfDocument::placeImage(int32_t number, int32_t x, int32_t y, int32_t width, int32_t height) {
    lastImage_ = number;
    useImageResource(number);
    char a[kNumber3Size], d[kNumber3Size], e[kNumber3Size], f[kNumber3Size], text[120];
    formatNumber3(width * 0.5, a);
    // The negative height flips the image: PDF puts the first sample row at the top of the unit
    // square, but the samples start with the bottom row. A width of 200 and a height of 100 give
    // the scales 100 and -50.
    formatNumber3(-(height * 0.5), d);
    formatDeviceX(x, e);
    formatDeviceY(y, f);
    // The q and Q pair keeps the matrix from affecting whatever is drawn next.
    std::snprintf(text, sizeof text, "q\r\n%s 0 0 %s %s %s cm\r\n/Im%d Do\r\nQ\r\n", a, d, e, f, number);
    appendContent(text);
    return 0;
}

// Returns 1 when placed, -2 when the bitmap cannot be used, and -1 when memory ran out or no
// object could be recorded.
int32_t PdfDocument::convertAndPlace(const char *name, int32_t x, int32_t y, int32_t width, int32_t height,
                                     const DibInfoHeader *header, const DibColour *colourTable,
                                     const void *bits, uint32_t rop) {
    if (!header) return -2;
    const int64_t size = sampleBufferSize(*header);
    if (size == 0) return -2;
    std::vector<uint8_t> samples;
    try {
        // The zero fill matters for RLE pictures: pixels their stream skips come out black.
        samples.assign(static_cast<size_t>(size), 0);
    } catch (const std::bad_alloc &) {
        return -1;
    }
    const int32_t produced =
        dibToSamples(static_cast<const uint8_t *>(bits), samples.data(), size, colourTable, *header);
    if (produced <= 0) return -2;
    // Two-colour pictures have already become one grey byte per pixel, hence the depth of 8. A
    // null name is stored as the empty name.
    const int32_t number = addImage(name ? name : "", header->biWidth, header->biHeight,
                                    header->biBitCount == 1 ? 8 : 24, produced, samples.data(), rop);
    if (number <= 0) return -1;
    placeImage(number, x, y, width, height);
    return 1;
}

int32_t PdfDocument::drawNamedImage(const char *name, int32_t x, int32_t y, int32_t width, int32_t height,
                                    const DibInfoHeader *header, const DibColour *colourTable, const void *bits,
                                    uint32_t rop) {
    // Looking first means that a repeated draw needs neither header nor bits and skips the
    // conversion.
    if (int32_t found = findImage(name ? name : "", rop)) {
        placeImage(found, x, y, width, height);
        return 1;
    }
    return convertAndPlace(name, x, y, width, height, header, colourTable, bits, rop);
}

int32_t PdfDocument::drawMaskedImage(const char *name, int32_t x, int32_t y, int32_t width, int32_t height,
                                     const DibInfoHeader *header, const void *bits, const uint8_t *mask,
                                     uint32_t rop) {
    const std::string_view key = name ? name : "";
    if (int32_t found = findImage(key, rop)) {
        placeImage(found, x, y, width, height);
        return 1;
    }
    // Only uncompressed 24-bit pictures are accepted, so no colour table is needed for the
    // conversion below.
    if (!header || header->biBitCount != 24 || header->biCompression != kDibRgb) return -2;
    const int64_t size = sampleBufferSize(*header);
    if (size == 0 || !mask) return -2;
    // At 3 bytes a pixel, a picture 4 wide and 2 high has a size of 24, which gives 8 mask bytes
    // in 2 rows.
    const int64_t pixelsWide = header->biWidth, rows = size / 3 / pixelsWide;
    std::vector<uint8_t> samples, alpha;
    try {
        samples.assign(static_cast<size_t>(size), 0);
        alpha.resize(static_cast<size_t>(size / 3));
        images_.reserve(images_.size() + 1);
    } catch (const std::bad_alloc &) {
        return -1;
    }
    const int32_t produced =
        dibToSamples(static_cast<const uint8_t *>(bits), samples.data(), size, nullptr, *header);
    if (produced <= 0) return -2;
    // The mask's rows in the order the samples take the picture's rows.
    for (int64_t row = 0; row < rows; ++row) {
        const int64_t from = header->biHeight > 0 ? row : rows - 1 - row;
        // The mask holds one byte per pixel, and its rows have no padding, unlike those of the
        // bitmap.
        std::copy_n(mask + from * pixelsWide, pixelsWide, alpha.begin() + row * pixelsWide);
    }
    // The mask is written first because the image's dictionary refers to it by number. Its raster
    // operation of 0 keeps it from getting a white mask of its own.
    const int32_t softMask = writeSampleObject(header->biWidth, header->biHeight, true,
                                               static_cast<int32_t>(alpha.size()), alpha.data(), 0, 0);
    if (softMask <= 0) return -1;
    const int32_t number =
        writeSampleObject(header->biWidth, header->biHeight, false, produced, samples.data(), rop, softMask);
    if (number <= 0) return -1;
    // Recorded directly, since addImage writes a single object and has no way to attach a soft
    // mask.
    images_.push_back({std::string(key), rop, number});
    placeImage(number, x, y, width, height);
    return 1;
}

// Converts the bitmap without looking for the name first, so header and bits must be valid on each
// call. addImage still returns the recorded object if the name and raster operation are known.
int32_t PdfDocument::drawImage(const char *name, int32_t x, int32_t y, int32_t width, int32_t height,
                               const DibInfoHeader *header, const DibColour *colourTable, const void *bits,
                               uint32_t rop) {
    return convertAndPlace(name, x, y, width, height, header, colourTable, bits, rop);
}

} // namespace pdf
