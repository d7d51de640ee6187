/*
 * Produces characters as 24-bit bitmaps by two separate routes. The first looks a code up in the
 * job's glyph file and expands its 1-bit rows into a coloured, bottom-up bitmap; the index and
 * size found by the lookup are checked against the file again before the glyph is read. The second
 * draws with GDI on a scratch WorkSurface and reads the rows back top-down, either rendering a
 * character or turning or stretching a picture passed in. Both routes count the 40-byte info
 * header in the image size, and the GDI functions refuse a size that differs from that sum.
 */
#include "draw/external_glyphs.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "core/job_table.h"
#include "draw/bmp_format.h"
#include "draw/device_layer.h"
#include "draw/dib_image.h"
#include "draw/external_glyph_format.h"
#include "draw/rotation.h"
#include "platform/little_endian.h"

namespace {

constexpr uint8_t WHITE = 255;
// A turned picture's pixels darker than this in any channel are ink.
constexpr int INK_THRESHOLD = 160;
// The face external characters are rendered in when the file has none.
constexpr char MINCHO[] = "\x82\x6c\x82\x72 \x96\xbe\x92\xa9"; // "ＭＳ 明朝"
// In pixels and independent of the width and height asked for: the character is not scaled to its
// picture, and what lies outside the picture is clipped.
constexpr int RENDER_FONT_HEIGHT = 100;

// Info header plus padded rows, worked in 64 bits so that large sides do not overflow before the
// result is compared with a caller's 32-bit size.
int64_t dib24Bytes(int64_t width, int64_t height) {
    return height * static_cast<int64_t>(dibRowStride(width, 24)) + 40;
}

// The job's external-character file, open for reading while the holder lives.
class GlyphFile {
public:
    explicit GlyphFile(const char *name) {
        // Without a name the handle stays invalid and the length 0, so open() is the test to make
        // before reading.
        if (!name || !name[0]) return;
        file_ = win::CreateFileA(name, win::GENERIC_READ, win::FILE_SHARE_READ, nullptr, win::OPEN_EXISTING,
                                 win::FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file_ == win::INVALID_HANDLE_VALUE) return;
        win::DWORD high = 0;
        const win::DWORD low = win::GetFileSize(file_, &high);
        length_ = (static_cast<int64_t>(high) << 32) | low;
    }
    ~GlyphFile() {
        if (open()) win::CloseHandle(file_);
    }
    GlyphFile(const GlyphFile &) = delete;
    GlyphFile &operator=(const GlyphFile &) = delete;

    bool open() const { return file_ != win::INVALID_HANDLE_VALUE; }
    int64_t length() const { return length_; }
    // The returned function holds a pointer to this object, so it must not be used after the
    // GlyphFile is gone.
    GlyphFileRead reader() {
        return [this](int64_t offset, int64_t count, uint8_t *buffer) { return read(offset, count, buffer); };
    }

private:
    bool read(int64_t offset, int64_t count, uint8_t *buffer) {
        // The range is checked against the length taken at opening, and the count must fit the
        // 32-bit argument of ReadFile.
        if (offset < 0 || count < 0 || offset + count > length_ || count > 0xFFFFFFFF) return false;
        win::LONG high = static_cast<win::LONG>(offset >> 32);
        // The low half of a valid position may equal INVALID_SET_FILE_POINTER, so only a non-zero
        // last error together with it means failure.
        if (win::SetFilePointer(file_, static_cast<win::LONG>(offset & 0xFFFFFFFF), &high, win::FILE_BEGIN) ==
                win::INVALID_SET_FILE_POINTER &&
            win::GetLastError() != 0)
            return false;
        win::DWORD got = 0;
        // A short read counts as a failure, so callers never work on a partly filled buffer.
        return win::ReadFile(file_, buffer, static_cast<win::DWORD>(count), &got, nullptr) &&
               got == static_cast<win::DWORD>(count);
    }
    win::HANDLE file_ = win::INVALID_HANDLE_VALUE;
    int64_t length_ = 0;
};

// The positive height marks the rows as bottom-up. The header is copied bytewise because it
// follows the file header in the picture, where the address need not be aligned for the struct.
void writeInfoHeader(uint8_t *p, int32_t width, int32_t height, uint32_t imageSize) {
    const win::BITMAPINFOHEADER h = dibInfoHeader(width, height, 24, imageSize);
    std::memcpy(p, &h, sizeof h);
}

bool hasInk(const uint8_t *pixels, int64_t bytes) {
    for (int64_t i = 0; i < bytes; ++i)
        if (pixels[i] != WHITE) return true;
    return false;
}

// A memory DC with a bitmap selected, released in reverse order.
class WorkSurface {
public:
    // Each step that fails leaves the later members null. Callers test dc(), bitmap() and
    // selected() in that order to give each failure its own result code.
    WorkSurface(win::HDC like, int32_t width, int32_t height) {
        dc_ = win::CreateCompatibleDC(like);
        if (!dc_) return;
        // Made like the caller's DC and not like dc_: a new memory DC holds a 1 x 1 monochrome
        // bitmap, so a bitmap compatible with it would have no colours.
        bitmap_ = win::CreateCompatibleBitmap(like, width, height);
        if (!bitmap_) return;
        initial_ = win::SelectObject(dc_, bitmap_);
    }
    ~WorkSurface() {
        // A bitmap still selected into a DC cannot be deleted, so the initial one goes back first.
        if (dc_ && initial_) win::SelectObject(dc_, initial_);
        if (bitmap_) win::DeleteObject(bitmap_);
        if (dc_) win::DeleteDC(dc_);
    }
    WorkSurface(const WorkSurface &) = delete;
    WorkSurface &operator=(const WorkSurface &) = delete;
    win::HDC dc() const { return dc_; }
    win::HBITMAP bitmap() const { return bitmap_; }
    bool selected() const { return initial_ != nullptr; }
    // The bitmap read as 24-bit rows, top row first, with it taken out of the
    // DC for the read. False when fewer than `height` rows come back.
    bool readRows(int32_t width, int32_t height, win::BITMAPINFOHEADER *header, uint32_t imageSize,
                  uint8_t *pixels) {
        *header = dibInfoHeader(width, -height, 24, imageSize);
        win::BITMAPINFO info{};
        info.bmiHeader = *header;
        // GetDIBits requires that the bitmap is not selected into a DC. It is selected again
        // afterwards, whether or not the read worked, so the surface can be drawn on for the next
        // character.
        win::SelectObject(dc_, initial_);
        const int lines =
            win::GetDIBits(dc_, bitmap_, 0, static_cast<win::UINT>(height), pixels, &info, win::DIB_RGB_COLORS);
        win::SelectObject(dc_, bitmap_);
        return lines == height;
    }

private:
    win::HDC dc_ = nullptr;
    win::HBITMAP bitmap_ = nullptr;
    win::HGDIOBJ initial_ = nullptr;
};

// One character drawn at (0, 0) on a white surface and read back.
bool renderChar(WorkSurface &s, char16_t ch, int32_t width, int32_t height, uint32_t size,
                win::BITMAPINFOHEADER *header, uint8_t *pixels) {
    // The surface is reused for many characters, so the one before must be wiped or its ink would
    // show in this picture.
    fillDcWhite(s.dc(), width, height);
    win::TextOutW(s.dc(), 0, 0, &ch, 1);
    return s.readRows(width, height, header, size, pixels);
}

// The picture the face draws for a character it does not have: the first
// of two pictures in a row with ink that are the same, over the
// private-use characters from U+F8FF down. 0, 1 or 2 (no memory), 15 (none
// found), 20 (a probe not read back).
int32_t findUndefinedGlyph(WorkSurface &s, int32_t width, int32_t height, uint32_t size, uint8_t *undefined) {
    const int64_t pixelBytes = int64_t{size} - 40;
    std::vector<uint8_t> current, previous;
    try {
        current.resize(static_cast<size_t>(pixelBytes));
    } catch (const std::bad_alloc &) {
        return 1;
    }
    try {
        previous.resize(static_cast<size_t>(pixelBytes));
    } catch (const std::bad_alloc &) {
        return 2;
    }
    bool havePrevious = false;
    win::BITMAPINFOHEADER header{};
    for (int high = 0xF8; high >= 0xF0; --high) {
        for (int low = 0xFF; low >= 0x40; --low) {
            const auto ch = static_cast<char16_t>((high << 8) | low);
            if (!renderChar(s, ch, width, height, size, &header, current.data())) return 20;
            // Blank pictures are skipped without clearing the previous one, so two equal pictures
            // still match when blanks lie between them.
            if (!hasInk(current.data(), pixelBytes)) continue;
            // Before the first inked picture, previous holds only zeros, which is no rendered
            // character, hence the flag.
            if (havePrevious && current == previous) {
                std::memcpy(undefined, current.data(), static_cast<size_t>(pixelBytes));
                return 0;
            }
            // Swapping keeps both buffers allocated; the old picture left in current is
            // overwritten by the next read.
            previous.swap(current);
            havePrevious = true;
        }
    }
    return 15;
}

} // namespace

// Size of a whole bitmap file as the builder lays it out. For 16 x 16 the rows take 16 x 48 = 768
// bytes, dib24Bytes gives 808 and the result is 862, the same number writeBitmapFileHeader stores
// as the file size.
int64_t glyphPictureBytes(int64_t width, int64_t height) {
    return dib24Bytes(width, height) + BMP_FILE_HEADER_SIZE + BMP_INFO_HEADER_SIZE;
}

// imageSize is the dib24Bytes sum, not the bare row bytes. The reserved fields stay zero from the
// memset.
void writeBitmapFileHeader(uint8_t *fileHeader, uint32_t imageSize) {
    std::memset(fileHeader, 0, BMP_FILE_HEADER_SIZE);
    writeI16(fileHeader, 0, BMP_SIGNATURE);
    writeI32(fileHeader, 2, int64_t{imageSize} + BMP_PIXEL_OFFSET);
    writeI32(fileHeader, 10, BMP_PIXEL_OFFSET);
}

// Fills glyph only when the code is found. If a code occurs twice in the table, the first entry
// wins.
bool findExternalGlyph(const GlyphFileRead &read, int64_t fileLength, uint16_t code, ExternalGlyph *glyph) {
    uint8_t head[EXTERNAL_GLYPH_CODES_AT];
    if (fileLength < static_cast<int64_t>(sizeof head) || !read(0, sizeof head, head)) return false;
    const int32_t n = readI16(head, EXTERNAL_GLYPH_COUNT_AT);
    const int32_t s = readI16(head, EXTERNAL_GLYPH_SIZE_AT);
    if (n < 1 || n > EXTERNAL_GLYPH_MAX_COUNT || s < 1 || s > EXTERNAL_GLYPH_MAX_SIZE) return false;
    // The offset one past the last glyph is the end of the data, so this one test covers the codes
    // and all glyphs. With n = 2 and s = 16 a row takes 4 bytes and the file needs 6 + 4 + 2 x 64
    // = 138 bytes.
    if (externalGlyphOffset(n, s, n) > fileLength) return false;
    std::vector<uint8_t> codes(static_cast<size_t>(n) * 2);
    if (!read(EXTERNAL_GLYPH_CODES_AT, static_cast<int64_t>(codes.size()), codes.data())) return false;
    for (int32_t i = 0; i < n; ++i) {
        if (readU16(codes.data(), static_cast<size_t>(i) * 2) != code) continue;
        glyph->index = i;
        glyph->size = s;
        // Fits 32 bits because s is at most 1024, which gives 3,145,822 bytes.
        glyph->pictureBytes = static_cast<int32_t>(glyphPictureBytes(s, s));
        return true;
    }
    return false;
}

// Writes a complete bitmap file into picture. Every check and read comes before the first write,
// so the buffer is untouched when the result is false.
bool buildExternalGlyphPicture(const GlyphFileRead &read, int64_t fileLength, const ExternalGlyph &glyph,
                               win::COLORREF colour, uint8_t *picture, int64_t capacity) {
    const int32_t s = glyph.size;
    if (s < 1 || s > EXTERNAL_GLYPH_MAX_SIZE || glyph.index < 0 || !picture) return false;
    const int64_t total = glyphPictureBytes(s, s);
    if (capacity < total) return false;
    const int64_t r = externalGlyphRowBytes(s);
    std::vector<uint8_t> bits(static_cast<size_t>(s * r));
    uint8_t head[EXTERNAL_GLYPH_CODES_AT];
    if (fileLength < static_cast<int64_t>(sizeof head) || !read(0, sizeof head, head)) return false;
    const int32_t n = readI16(head, EXTERNAL_GLYPH_COUNT_AT);
    // The count is needed to place the glyph data behind the code table, and a file whose size or
    // count no longer suits the glyph is refused.
    if (n <= glyph.index || readI16(head, EXTERNAL_GLYPH_SIZE_AT) != s) return false;
    const int64_t at = externalGlyphOffset(n, s, glyph.index);
    if (at + s * r > fileLength || !read(at, s * r, bits.data())) return false;

    std::memset(picture, 0, static_cast<size_t>(total));
    const auto imageSize = static_cast<uint32_t>(dib24Bytes(s, s));
    writeBitmapFileHeader(picture, imageSize);
    writeInfoHeader(picture + BMP_FILE_HEADER_SIZE, s, s, imageSize);
    // A COLORREF holds red in its low byte, while bitmap pixels are stored blue, green, red.
    const uint8_t ink[3] = {static_cast<uint8_t>((colour >> 16) & 0xFF),
                            static_cast<uint8_t>((colour >> 8) & 0xFF), static_cast<uint8_t>(colour & 0xFF)};
    const auto stride = static_cast<int64_t>(dibRowStride(s, 24));
    uint8_t *rows = picture + BMP_PIXEL_OFFSET;
    for (int32_t k = 0; k < s; ++k) {
        const uint8_t *source = bits.data() + (s - 1 - k) * r; // rows stored bottom row first
        uint8_t *row = rows + k * stride;
        for (int32_t x = 0; x < s; ++x) {
            // The leftmost pixel is the top bit of its byte: x = 10 reads bit 5 of byte 1.
            const bool background = (source[x / 8] >> (7 - x % 8)) & 1;
            uint8_t *p = row + x * 3;
            if (background) p[0] = p[1] = p[2] = WHITE;
            else std::memcpy(p, ink, 3);
        }
    }
    return true;
}

// Only the low 16 bits of code are compared. On success size receives the buffer size that
// loadExternalGlyph needs; on 0 it is left as it was.
int32_t hasExternalGlyph(int32_t handle, int32_t code, int32_t *size) {
    const JobContext *job = liveJob(handle);
    if (!job || !job->eudcFilePath[0]) return 0;
    GlyphFile file(job->eudcFilePath);
    if (!file.open()) return 0;
    ExternalGlyph glyph;
    if (!findExternalGlyph(file.reader(), file.length(), static_cast<uint16_t>(code), &glyph)) return 0;
    if (size) *size = glyph.pictureBytes;
    return 1;
}

// Here size is the capacity of picture, which may be larger than needed. Running out of memory in
// the lookup or the build gives 0, like a missing glyph.
int32_t loadExternalGlyph(int32_t handle, int32_t code, uint8_t *picture, int32_t size, win::COLORREF colour) {
    const JobContext *job = liveJob(handle);
    if (!job || !job->eudcFilePath[0] || !picture) return 0;
    GlyphFile file(job->eudcFilePath);
    if (!file.open()) return 0;
    ExternalGlyph glyph;
    try {
        if (!findExternalGlyph(file.reader(), file.length(), static_cast<uint16_t>(code), &glyph)) return 0;
        return buildExternalGlyphPicture(file.reader(), file.length(), glyph, colour, picture, size) ? 1 : 0;
    } catch (const std::bad_alloc &) {
        return 0;
    }
}

// Positive results come from findUndefinedGlyph and leave pixels and infoHeader unwritten;
// negative ones are this function's own. -30 means the face lacks the character, -11 that it draws
// nothing. In both cases the pixels have been filled.
int32_t renderGlyphBmp(win::HDC dc, char16_t character, int32_t width, int32_t height, int32_t size,
                       uint8_t *fileHeader, win::BITMAPINFOHEADER *infoHeader, uint8_t *pixels) {
    if (width < 1 || height < 1 || size != dib24Bytes(width, height) || !fileHeader || !infoHeader || !pixels)
        return -2;
    std::vector<uint8_t> undefined;
    try {
        undefined.resize(static_cast<size_t>(size));
    } catch (const std::bad_alloc &) {
        return -2;
    }
    WorkSurface surface(dc, width, height);
    if (!surface.dc()) return -4;
    if (!surface.selected()) return -5;
    win::HFONT font =
        win::CreateFontA(RENDER_FONT_HEIGHT, 0, 0, 0, 400, 0, 0, 0, win::SHIFTJIS_CHARSET, 0, 0, 0, 0, MINCHO);
    // Without the font, drawing goes on in the DC's default one. The probes and the character
    // share whichever is selected, so their pictures stay comparable.
    win::HGDIOBJ oldFont = font ? win::SelectObject(surface.dc(), font) : nullptr;
    win::HGDIOBJ oldBrush = win::SelectObject(surface.dc(), win::GetStockObject(win::BLACK_BRUSH));
    const auto imageSize = static_cast<uint32_t>(size);
    int32_t result = findUndefinedGlyph(surface, width, height, imageSize, undefined.data());
    if (result == 0) {
        const int64_t pixelBytes = int64_t{size} - 40;
        if (!renderChar(surface, character, width, height, imageSize, infoHeader, pixels)) result = -12;
        else if (std::memcmp(pixels, undefined.data(), static_cast<size_t>(pixelBytes)) == 0) result = -30;
        else if (!hasInk(pixels, pixelBytes)) result = -11;
    }
    if (oldBrush) win::SelectObject(surface.dc(), oldBrush);
    // The font must leave the DC before it can be deleted.
    if (oldFont) win::SelectObject(surface.dc(), oldFont);
    if (font) win::DeleteObject(font);
    // Written whatever the result is, once the surface exists.
    writeBitmapFileHeader(fileHeader, imageSize);
    return result;
}

// Draws the source upright at width x height, turns it about the centre of the output, then
// reduces it to two colours: the given one and white.
int32_t rotateGlyphBmp(int32_t handle, win::HDC dc, int32_t angle, win::COLORREF colour, int32_t width,
                       int32_t height, const win::BITMAPINFO *sourceInfo, const uint8_t *sourcePixels,
                       int32_t outWidth, int32_t outHeight, int32_t size, uint8_t *fileHeader,
                       win::BITMAPINFOHEADER *infoHeader, uint8_t *pixels) {
    (void)handle;
    if (!sourceInfo || !sourcePixels || !fileHeader || !infoHeader || !pixels || width < 1 || height < 1 ||
        outWidth < 1 || outHeight < 1 || size != dib24Bytes(outWidth, outHeight))
        return -4;
    WorkSurface source(dc, width, height);
    if (!source.dc()) return -4;
    if (!source.bitmap() || !source.selected()) return -6;
    WorkSurface target(dc, outWidth, outHeight);
    if (!target.dc()) return -5;
    if (!target.bitmap()) return -7;
    if (!target.selected()) return -8;

    const win::BITMAPINFOHEADER &sh = sourceInfo->bmiHeader;
    // A negative biHeight only marks top-down rows; the source rectangle needs the plain number of
    // rows.
    const int32_t sourceHeight = sh.biHeight < 0 ? -sh.biHeight : sh.biHeight;
    win::StretchDIBits(source.dc(), 0, 0, width, height, 0, 0, sh.biWidth, sourceHeight, sourcePixels,
                       sourceInfo, win::DIB_RGB_COLORS, win::SRCCOPY);
    // PlgBlt paints only the turned parallelogram, so the area around it must be white beforehand.
    fillDcWhite(target.dc(), outWidth, outHeight);
    int32_t x0, y0, x1, y1, x2, y2;
    rotatePoint(angle, -width / 2, height / 2, &x0, &y0);
    rotatePoint(angle, width / 2, height / 2, &x1, &y1);
    rotatePoint(angle, -width / 2, -height / 2, &x2, &y2);
    // PlgBlt takes the top-left, top-right and bottom-left corners and derives the fourth. The
    // points have y upwards from the centre, so y is subtracted. For 10 x 8 in 20 x 20, points
    // left unturned give (5, 6), (15, 6) and (5, 15), the last including the extra 1.
    const win::POINT corners[3] = {{outWidth / 2 + x0, outHeight / 2 - y0},
                                   {outWidth / 2 + x1, outHeight / 2 - y1},
                                   {outWidth / 2 + x2, outHeight / 2 - y2 + 1}};
    const auto imageSize = static_cast<uint32_t>(size);
    if (!win::PlgBlt(target.dc(), corners, source.dc(), 0, 0, width, height, nullptr, 0, 0) ||
        !target.readRows(outWidth, outHeight, infoHeader, imageSize, pixels))
        return -9;
    writeBitmapFileHeader(fileHeader, imageSize);
    const uint8_t ink[3] = {static_cast<uint8_t>((colour >> 16) & 0xFF),
                            static_cast<uint8_t>((colour >> 8) & 0xFF), static_cast<uint8_t>(colour & 0xFF)};
    const auto stride = static_cast<int64_t>(dibRowStride(outWidth, 24));
    for (int32_t row = 0; row < outHeight; ++row) {
        uint8_t *p = pixels + row * stride;
        for (int32_t x = 0; x < outWidth; ++x, p += 3) {
            // One channel below the threshold is enough: (159, 255, 255) becomes ink, while (160,
            // 160, 160) becomes white.
            const bool dark = p[0] < INK_THRESHOLD || p[1] < INK_THRESHOLD || p[2] < INK_THRESHOLD;
            if (dark) std::memcpy(p, ink, 3);
            else p[0] = p[1] = p[2] = WHITE;
        }
    }
    return 0;
}

// Scales a picture to the output size and keeps the colours GDI gives; unlike rotateGlyphBmp it
// does not reduce them to ink and white.
int32_t stretchGlyphBmp(win::HDC dc, const win::BITMAPINFO *sourceInfo, const uint8_t *sourcePixels,
                        int32_t outWidth, int32_t outHeight, int32_t size, uint8_t *fileHeader,
                        win::BITMAPINFOHEADER *infoHeader, uint8_t *pixels) {
    if (!sourceInfo || !sourcePixels || !fileHeader || !infoHeader || !pixels || outWidth < 1 ||
        outHeight < 1 || size != dib24Bytes(outWidth, outHeight))
        return -4;
    WorkSurface target(dc, outWidth, outHeight);
    if (!target.dc()) return -4;
    if (!target.bitmap() || !target.selected()) return -6;
    const win::BITMAPINFOHEADER &sh = sourceInfo->bmiHeader;
    const int32_t sourceHeight = sh.biHeight < 0 ? -sh.biHeight : sh.biHeight;
    // SRCAND combines the source with what is already there. Over white it yields the source
    // itself; over an unpainted bitmap, leftover bits would mask it.
    fillDcWhite(target.dc(), outWidth, outHeight);
    win::StretchDIBits(target.dc(), 0, 0, outWidth, outHeight, 0, 0, sh.biWidth, sourceHeight, sourcePixels,
                       sourceInfo, win::DIB_RGB_COLORS, win::SRCAND);
    const auto imageSize = static_cast<uint32_t>(size);
    if (!target.readRows(outWidth, outHeight, infoHeader, imageSize, pixels)) return -9;
    writeBitmapFileHeader(fileHeader, imageSize);
    return 0;
}
