// Glyph pictures of the user-defined characters of recorded texts: one
// glyph record and one picture per character and attribute set, taken from
// the job's external-character file or rendered from the text's font at
// 1440 dpi.
#include "text/recorded_glyphs.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "core/command_recorder.h"
#include "core/job_context.h"
#include "core/job_table.h"
#include "core/recording_format.h"
#include "core/units.h"
#include "draw/device_layer.h"
#include "draw/dib_image.h"
#include "draw/effect_pictures.h"
#include "draw/external_glyphs.h"
#include "platform/little_endian.h"
#include "platform/win.h"
#include "text/external_char.h"
#include "text/item_font.h"

namespace {

constexpr int32_t BMP_HEADERS = 54; // file header and info header
constexpr int32_t EXTERNAL_FILE_DPI = 96;
// The rendered picture's side: at most the largest work bitmap.
constexpr int32_t GLYPH_PICTURE_MAX_SIDE = 4096;
constexpr uint8_t SOURCE_RENDERED = 0, SOURCE_FILE = 1;

// Glyph record offsets.
constexpr int G_FONT_INDEX = 2, G_FACE = 4, G_SIZE = 38, G_WIDTH = 40, G_ANGLE = 42, G_BOLD = 44, G_ITALIC = 45,
              G_KIND = 46, G_SOURCE = 47, G_LEAD = 48, G_TRAIL = 49, G_UNIT = 50, G_COLOUR = 52, G_X = 56,
              G_Y = 58, G_PLACED_WIDTH = 60, G_PLACED_HEIGHT = 62, G_PICTURE_SIZE = 64;
constexpr size_t FACE_FIELD = 34;

// One character of a text: its double-byte code (lead byte high) or its
// UTF-16 unit, and the code its external-character picture is listed under.
struct Character {
    uint16_t doubleByte = 0;
    char16_t unit = 0;
    uint16_t fileCode = 0;
};

// A picture with its placement: offsets in 0.01 mm, the inked size in pixels.
struct GlyphPicture {
    std::vector<uint8_t> bytes;
    int32_t x = 0, y = 0, width = 0, height = 0;
};

// The inked part of a 24-bit picture: its columns and stored rows (row 0
// first in memory); maxX < 0 when nothing is inked.
struct InkBox {
    int32_t minX, maxX, minRow, maxRow;
    bool inked() const { return maxX >= 0; }
};

// At most `to - 1` bytes of a text of at most `from` bytes, NUL-terminated.
void copyText(char *out, size_t to, const char *text, size_t from) {
    const size_t n = strnlen(text, std::min(from, to - 1));
    std::memcpy(out, text, n);
    out[n] = 0;
}

using GlyphRecord = std::array<uint8_t, rec::GLYPH_RECORD_SIZE>;

std::string faceOf(const GlyphRecord &g) {
    const char *p = reinterpret_cast<const char *>(g.data() + G_FACE);
    return {p, strnlen(p, FACE_FIELD)};
}

bool fontMatches(const GlyphRecord &g, const GlyphAttributes &a) {
    const int32_t index = readI16(g.data(), G_FONT_INDEX);
    if (index != static_cast<int16_t>(a.fontIndex)) return false;
    return index >= 0 || faceOf(g) == std::string(a.face, strnlen(a.face, sizeof a.face));
}

bool recordMatches(const GlyphRecord &g, const GlyphAttributes &a, const Character &c) {
    const uint8_t *p = g.data();
    if (!fontMatches(g, a) || readI16(p, G_SIZE) != static_cast<int16_t>(a.size) ||
        readI16(p, G_WIDTH) != static_cast<int16_t>(a.width) ||
        readI16(p, G_ANGLE) != static_cast<int16_t>(a.angle) || p[G_BOLD] != (a.bold == 1) ||
        p[G_ITALIC] != (a.italic == 1) || p[G_KIND] != a.textKind || readI32(p, G_COLOUR) != a.colour)
        return false;
    if (a.textKind == 1) return static_cast<char16_t>(readI16(p, G_UNIT)) == c.unit;
    return p[G_LEAD] == (c.doubleByte >> 8) && p[G_TRAIL] == (c.doubleByte & 0xFF);
}

int32_t findGlyph(const JobContext &job, const Character &c) {
    for (size_t i = 0; i < job.glyphRecords.size(); ++i)
        if (recordMatches(job.glyphRecords[i], job.glyphAttributes, c)) return static_cast<int32_t>(i + 1);
    return 0;
}

// A pixel is ink unless it is white.
InkBox inkBox(const uint8_t *rows, int32_t w, int32_t h) {
    const size_t stride = stride24(w);
    InkBox box{w, -1, h, -1};
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t *row = rows + static_cast<size_t>(y) * stride;
        for (int32_t x = 0; x < w; ++x) {
            const uint8_t *px = row + static_cast<size_t>(x) * 3;
            if (px[0] == 255 && px[1] == 255 && px[2] == 255) continue;
            box.minX = std::min(box.minX, x);
            box.maxX = std::max(box.maxX, x);
            box.minRow = std::min(box.minRow, y);
            box.maxRow = std::max(box.maxRow, y);
        }
    }
    return box;
}

// A 24-bit BMP file image of w x h pixels, bottom row first, rows filled by
// `row(y, out)` for the stored row y.
template <typename RowWriter> bool bmpFile(int32_t w, int32_t h, std::vector<uint8_t> &out, RowWriter row) {
    const size_t stride = stride24(w);
    const uint64_t image = static_cast<uint64_t>(stride) * static_cast<uint64_t>(h);
    if (image > static_cast<uint64_t>(INT32_MAX) - BMP_HEADERS) return false;
    try {
        out.assign(static_cast<size_t>(image) + BMP_HEADERS, 0);
    } catch (const std::bad_alloc &) {
        return false;
    }
    writeBitmapFileHeader(out.data(), static_cast<uint32_t>(image));
    const win::BITMAPINFOHEADER info = dibInfoHeader(w, h, 24, static_cast<uint32_t>(image));
    std::memcpy(out.data() + 14, &info, sizeof info);
    for (int32_t y = 0; y < h; ++y) row(y, out.data() + BMP_HEADERS + static_cast<size_t>(y) * stride);
    return true;
}

// An inkless glyph: an empty picture at no offset.
bool emptyPicture(GlyphPicture &p) {
    p = GlyphPicture{};
    return bmpFile(0, 0, p.bytes, [](int32_t, uint8_t *) {});
}

// The file's picture of the character, stored whole.
bool pictureFromFile(int32_t handle, const JobContext &job, const Character &c, GlyphPicture &p) {
    int32_t size = 0;
    if (!c.fileCode || hasExternalGlyph(handle, c.fileCode, &size) != 1 || size <= BMP_HEADERS) return false;
    try {
        p.bytes.assign(static_cast<size_t>(size), 0);
    } catch (const std::bad_alloc &) {
        return false;
    }
    if (loadExternalGlyph(handle, c.fileCode, p.bytes.data(), size,
                          static_cast<win::COLORREF>(job.glyphAttributes.colour)) != 1)
        return false;
    const int32_t g = readI32(p.bytes.data(), 14 + 4);
    if (g < 1 || int64_t{BMP_HEADERS} + static_cast<int64_t>(stride24(g)) * g > size) return false;
    // Bottom row first: the first inked row is the bottom margin.
    const InkBox ink = inkBox(p.bytes.data() + BMP_HEADERS, g, g);
    if (!ink.inked()) return emptyPicture(p);
    p.x = dotsToHundredthMm(ink.minX, EXTERNAL_FILE_DPI);
    p.y = dotsToHundredthMm(ink.minRow, EXTERNAL_FILE_DPI);
    p.width = ink.maxX - ink.minX + 1;
    p.height = ink.maxRow - ink.minRow + 1;
    return true;
}

// The font of the glyph attributes at the rendering scale, where one twip
// is one pixel.
win::HFONT glyphFont(const JobContext &job) {
    const GlyphAttributes &a = job.glyphAttributes;
    const int32_t zoom = job.effectZoomPercent > 0 ? job.effectZoomPercent : 100;
    win::LOGFONTA lf{};
    lf.lfHeight = static_cast<win::LONG>(int64_t{a.size} * 2 * zoom / 100);
    lf.lfWidth = static_cast<win::LONG>(int64_t{a.size} * zoom / 100 * a.width / 100);
    lf.lfEscapement = a.angle * 10;
    lf.lfWeight = a.bold == 1 ? 700 : 400;
    lf.lfItalic = a.italic == 1 ? 1 : 0;
    lf.lfCharSet = 128;
    if (a.fontIndex < 0) {
        copyText(lf.lfFaceName, sizeof lf.lfFaceName, a.face, sizeof a.face);
    } else {
        const ItemFontEntry e = itemFontEntry(job, a.fontIndex);
        if (e.face) {
            const size_t n = std::min<size_t>(static_cast<size_t>(e.faceLength), sizeof lf.lfFaceName - 1);
            std::memcpy(lf.lfFaceName, e.face, n);
        }
        lf.lfPitchAndFamily = static_cast<win::BYTE>(e.pitchAndFamily | (e.outlineFlag ? 4 : 0));
    }
    return win::CreateFontIndirectA(&lf);
}

// The character in the glyph font and colour at (origin, origin) of a white
// n x n work bitmap, read back top row first.
bool drawCharacter(int32_t handle, const JobContext &job, const Character &c, int32_t n, int32_t origin,
                   EffectPicture &drawn) {
    win::HFONT font = glyphFont(job);
    if (!font) return false;
    bool read = false;
    win::HBITMAP bitmap = nullptr;
    win::HGDIOBJ initial = nullptr;
    const win::HDC dc = createWorkDc(handle, n, n, &bitmap, &initial);
    if (dc) {
        fillDcWhite(dc, n, n);
        const win::HGDIOBJ before = win::SelectObject(dc, font);
        win::SetBkMode(dc, win::TRANSPARENT);
        win::SetTextColor(dc, static_cast<win::COLORREF>(job.glyphAttributes.colour));
        const char ansi[2] = {static_cast<char>(c.doubleByte >> 8), static_cast<char>(c.doubleByte & 0xFF)};
        const bool drew = job.glyphAttributes.textKind == 1 ? win::TextOutW(dc, origin, origin, &c.unit, 1)
                                                            : win::TextOutA(dc, origin, origin, ansi, 2);
        win::SelectObject(dc, before);
        if (drew && drawn.allocate(n, n)) {
            win::BITMAPINFO info{};
            info.bmiHeader = dibInfoHeader(n, -n, 24);
            read = win::GetDIBits(dc, bitmap, 0, static_cast<win::UINT>(n), drawn.bits(), &info,
                                  win::DIB_RGB_COLORS) == n;
        }
        win::SelectObject(dc, initial);
        win::DeleteObject(bitmap);
        win::DeleteDC(dc);
    }
    win::DeleteObject(font);
    return read;
}

// The character drawn with the glyph font on a white square three
// character heights wide, cropped to its ink.
bool pictureFromFont(int32_t handle, const JobContext &job, const Character &c, GlyphPicture &p) {
    const int32_t side = saturateToInt32(
        int64_t{twipsToHundredthMm(saturateToInt32(int64_t{job.glyphAttributes.size} * 2))} * 3);
    if (side <= 0) return false;
    const int32_t n = std::min(mm100ToDevice(side, rec::GLYPH_RESOLUTION), GLYPH_PICTURE_MAX_SIDE);
    if (n < 1) return false;
    // The character's cell centred in the square: ink reaching outside the
    // cell still lands on it.
    const int32_t charPixels = saturateToInt32(int64_t{job.glyphAttributes.size} * 2);
    const int32_t origin = std::max(0, std::min(n / 2, (n - charPixels) / 2));
    EffectPicture drawn;
    if (!drawCharacter(handle, job, c, n, origin, drawn)) return false;
    // Top row first: the first inked row is the top margin.
    const InkBox ink = inkBox(drawn.bits(), n, n);
    if (!ink.inked()) return emptyPicture(p);
    const int32_t minX = ink.minX, maxX = ink.maxX, minY = ink.minRow, maxY = ink.maxRow;
    const size_t stride = drawn.stride();
    const int32_t w = maxX - minX + 1, h = maxY - minY + 1;
    const bool made = bmpFile(w, h, p.bytes, [&](int32_t y, uint8_t *out) {
        const uint8_t *row = drawn.bits() + static_cast<size_t>(maxY - y) * stride +
                             static_cast<size_t>(minX) * 3;
        std::memcpy(out, row, static_cast<size_t>(w) * 3);
    });
    if (!made) return false;
    p.x = dotsToHundredthMm(origin, rec::GLYPH_RESOLUTION) - dotsToHundredthMm(minX, rec::GLYPH_RESOLUTION);
    p.y = dotsToHundredthMm(origin, rec::GLYPH_RESOLUTION) - dotsToHundredthMm(minY, rec::GLYPH_RESOLUTION);
    p.width = w;
    p.height = h;
    return true;
}

GlyphRecord glyphRecord(const JobContext &job, const Character &c, const GlyphPicture &p, uint8_t source) {
    const GlyphAttributes &a = job.glyphAttributes;
    GlyphRecord g{};
    uint8_t *b = g.data();
    writeI16(b, G_FONT_INDEX, a.fontIndex);
    if (a.fontIndex < 0) std::memcpy(b + G_FACE, a.face, strnlen(a.face, FACE_FIELD - 1));
    writeI16(b, G_SIZE, a.size);
    writeI16(b, G_WIDTH, a.width);
    writeI16(b, G_ANGLE, a.angle);
    b[G_BOLD] = a.bold == 1;
    b[G_ITALIC] = a.italic == 1;
    b[G_KIND] = static_cast<uint8_t>(a.textKind);
    b[G_SOURCE] = source;
    if (a.textKind == 1) {
        writeI16(b, G_UNIT, c.unit);
    } else {
        b[G_LEAD] = static_cast<uint8_t>(c.doubleByte >> 8);
        b[G_TRAIL] = static_cast<uint8_t>(c.doubleByte & 0xFF);
    }
    writeI32(b, G_COLOUR, a.colour);
    writeI16(b, G_X, p.x);
    writeI16(b, G_Y, p.y);
    writeI16(b, G_PLACED_WIDTH, p.width);
    writeI16(b, G_PLACED_HEIGHT, p.height);
    writeI32(b, G_PICTURE_SIZE, static_cast<int64_t>(p.bytes.size()));
    return g;
}

// The glyph record and its picture under "::J<n>.BMP" (from the file in
// Unicode mode) or "::G<n>.BMP"; nothing is kept when the picture cannot
// be embedded.
void addGlyph(int32_t handle, JobContext &job, const Character &c, const GlyphPicture &p, uint8_t source) {
    if (job.glyphRecords.size() >= static_cast<size_t>(rec::MAX_U16)) return;
    const size_t number = job.glyphRecords.size() + 1;
    const char *pattern = source == SOURCE_FILE && job.multibyteFontMode == 0 ? "::J%zu.BMP" : "::G%zu.BMP";
    char name[32];
    std::snprintf(name, sizeof name, pattern, number);
    try {
        job.glyphRecords.push_back(glyphRecord(job, c, p, source));
    } catch (const std::bad_alloc &) {
        return;
    }
    if (embedGlyphImage(handle, name, static_cast<int32_t>(p.bytes.size()), p.bytes.data()) < 0)
        job.glyphRecords.pop_back();
}

void embedCharacter(int32_t handle, JobContext &job, const Character &c) {
    if (findGlyph(job, c) > 0) return;
    GlyphPicture p;
    if (pictureFromFile(handle, job, c, p)) {
        addGlyph(handle, job, c, p, SOURCE_FILE);
        return;
    }
    p = GlyphPicture{};
    if (pictureFromFont(handle, job, c, p)) addGlyph(handle, job, c, p, SOURCE_RENDERED);
}

JobContext *recordingWithDc(int32_t handle) {
    JobContext *job = liveJob(handle);
    return job && job->outputDc ? job : nullptr;
}

} // namespace

int32_t embedUserCharsA(int32_t handle, const char *text) {
    JobContext *job = recordingWithDc(handle);
    if (!job) return -1;
    if (!text) return 0;
    job->glyphAttributes.textKind = 0;
    for (size_t i = 0; text[i]; ++i) {
        if (!win::IsDBCSLeadByte(static_cast<win::BYTE>(text[i]))) continue;
        if (!text[i + 1]) break;
        const char *at = text + i;
        ++i;
        if (!isExternalCharA(at)) continue;
        Character c;
        c.doubleByte = static_cast<uint16_t>(static_cast<uint8_t>(at[0]) << 8 | static_cast<uint8_t>(at[1]));
        c.fileCode = c.doubleByte;
        embedCharacter(handle, *job, c);
    }
    return 0;
}

int32_t embedUserCharsW(int32_t handle, const char16_t *text) {
    JobContext *job = recordingWithDc(handle);
    if (!job) return -1;
    if (!text) return 0;
    job->glyphAttributes.textKind = 1;
    for (const char16_t *p = text; *p; ++p) {
        if (!isExternalCharW(p)) continue;
        Character c;
        c.unit = *p;
        c.fileCode = externalCharCodeW(p);
        embedCharacter(handle, *job, c);
    }
    return 0;
}

void setGlyphAttributes(int32_t handle, const GlyphAttributes &attributes) {
    if (JobContext *job = liveJob(handle)) job->glyphAttributes = attributes;
}

GlyphAttributes textItemGlyphAttributes(const TextAttributes &a) {
    GlyphAttributes g;
    g.fontIndex = a.fontIndex;
    g.size = a.size;
    g.italic = a.italic;
    g.bold = a.bold;
    g.width = a.widthPercent;
    g.angle = a.angle;
    g.colour = static_cast<int32_t>(a.textColor);
    return g;
}

void setFreeTextGlyphAttributes(int32_t handle, int32_t textKind) {
    JobContext *job = liveJob(handle);
    if (!job) return;
    GlyphAttributes a;
    a.fontIndex = -1;
    copyText(a.face, sizeof a.face, job->fontFace, sizeof job->fontFace);
    a.size = job->fontSize;
    a.italic = job->fontItalic;
    a.bold = job->fontBold;
    a.width = job->fontWidth;
    a.angle = job->fontAngle;
    a.colour = job->textColor;
    a.textKind = textKind;
    job->glyphAttributes = a;
}
