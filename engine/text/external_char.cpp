#include "text/external_char.h"

#include <algorithm>
#include <new>
#include <vector>

#include "draw/bmp_format.h"
#include "draw/device_layer.h"
#include "draw/external_glyphs.h"
#include "platform/win.h"
#include "text/vertical.h"

namespace {

// Side of the picture a character is rendered into.
constexpr int32_t RENDERED_SIDE = 100;
// The turned picture's square is this many percent of the picture's longer side.
constexpr int32_t TURNED_SQUARE_PERCENT = 142;

// A glyph picture as a bitmap file in memory: file header, info header,
// rows. The file starts two bytes in, so that the info header after the
// 14-byte file header lies on a four-byte boundary.
struct GlyphPicture {
    static constexpr size_t LEAD = 2;
    std::vector<uint8_t> bytes;
    // Room for a file of `size` bytes.
    void make(size_t size) { bytes.assign(LEAD + size, 0); }
    uint8_t *file() { return bytes.data() + LEAD; }
    const win::BITMAPINFO *info() const {
        return reinterpret_cast<const win::BITMAPINFO *>(bytes.data() + LEAD + BMP_FILE_HEADER_SIZE);
    }
    const uint8_t *rows() const { return bytes.data() + LEAD + BMP_PIXEL_OFFSET; }
    uint8_t *rows() { return bytes.data() + LEAD + BMP_PIXEL_OFFSET; }
    win::BITMAPINFOHEADER *header() {
        return reinterpret_cast<win::BITMAPINFOHEADER *>(bytes.data() + LEAD + BMP_FILE_HEADER_SIZE);
    }
};

// The file's picture of `code`; None when it has none, Failed when it
// cannot be loaded.
GlyphPictureResult loadPicture(int32_t handle, uint16_t code, win::COLORREF colour, GlyphPicture &picture) {
    int32_t size = 0;
    if (hasExternalGlyph(handle, code, &size) != 1) return GlyphPictureResult::None;
    try {
        picture.make(static_cast<size_t>(size));
    } catch (const std::bad_alloc &) {
        return GlyphPictureResult::Failed;
    }
    if (loadExternalGlyph(handle, code, picture.file(), size, colour) != 1)
        return GlyphPictureResult::Failed;
    return GlyphPictureResult::Drawn;
}

// Room for a picture of width x height with its headers.
bool makeRoom(GlyphPicture &picture, int32_t width, int32_t height) {
    try {
        picture.make(BMP_FILE_HEADER_SIZE + static_cast<size_t>(dibSize24(width, height)));
    } catch (const std::bad_alloc &) {
        return false;
    }
    return true;
}

bool renderPicture(win::HDC dc, char16_t unit, GlyphPicture &picture) {
    const int32_t size = dibSize24(RENDERED_SIDE, RENDERED_SIDE);
    if (!makeRoom(picture, RENDERED_SIDE, RENDERED_SIDE)) return false;
    return renderGlyphBmp(dc, unit, RENDERED_SIDE, RENDERED_SIDE, size, picture.file(), picture.header(),
                          picture.rows()) == 0;
}

// The square a picture is set in around its cell, in output dots.
struct CellSquare {
    int32_t x, y, width, height;
};
CellSquare squareOf(const TurnedGlyphPlace &p) {
    int32_t s1 = 0, s2 = 0, mx = 0, my = 0;
    rotatedSquareMetrics(p.direction, p.verticalFace ? 1 : 0, p.heightAdvance, p.cx, p.cy, &s1, &s2, &mx, &my);
    return {p.cellX - mx / 2, p.cellY - my / 2, s1 - mx - 3, s2 - my - 3};
}

// The source stretched by the width percent (along its height when it is
// turned `sideways`, a further quarter in a vertical face), turned by
// `angle` into a square 1.42 times its longer side, and that square brought
// to the size of the cell's square and drawn there one dot a pixel, so that
// every output (a PDF page too) gets the picture as the page image shows it.
bool turnAndDraw(int32_t handle, win::HDC dc, const GlyphPicture &source, const TurnedGlyphPlace &p,
                 int32_t angle, bool sideways, win::COLORREF colour) {
    const int32_t scaled = p.widthPercent * RENDERED_SIDE / 100;
    const int32_t w = sideways ? RENDERED_SIDE : scaled;
    const int32_t h = sideways ? scaled : RENDERED_SIDE;
    const int32_t side = std::max(w, h) * TURNED_SQUARE_PERCENT / 100;
    const CellSquare square = squareOf(p);
    if (w < 1 || h < 1 || side < 1 || square.width < 1 || square.height < 1) return false;
    GlyphPicture turned, drawn;
    if (!makeRoom(turned, side, side) || !makeRoom(drawn, square.width, square.height)) return false;
    if (rotateGlyphBmp(handle, dc, angle, colour, w, h, source.info(), source.rows(), side, side,
                       dibSize24(side, side), turned.file(), turned.header(), turned.rows()) != 0)
        return false;
    if (stretchGlyphBmp(dc, turned.info(), turned.rows(), square.width, square.height,
                        dibSize24(square.width, square.height), drawn.file(), drawn.header(),
                        drawn.rows()) != 0)
        return false;
    devStretchDIBits(handle, dc, square.x, square.y, square.width, square.height, 0, 0, square.width,
                     square.height, drawn.rows(), drawn.info(), win::DIB_RGB_COLORS, win::SRCAND);
    return true;
}

// The angle a picture turns by with the text: a further quarter in a
// vertical face.
int32_t turnOf(const TurnedGlyphPlace &p) {
    int32_t angle = p.angle;
    if (p.verticalFace) {
        angle += 90;
        if (angle >= 360) angle -= 360;
    }
    return angle;
}

} // namespace

int32_t isExternalCharA(const char *text) {
    if (!text) return 0;
    const uint8_t b = static_cast<uint8_t>(text[0]);
    return b >= 0xF0 && b <= 0xF9 ? 1 : 0;
}

int32_t isExternalCharW(const char16_t *text) {
    if (!text) return 0;
    return text[0] >= u'\uE000' && text[0] <= LAST_MAPPED_PRIVATE_USE ? 1 : 0;
}

uint16_t externalCharCodeA(const char *text) {
    if (!isExternalCharA(text)) return 0;
    return static_cast<uint16_t>((static_cast<uint8_t>(text[0]) << 8) | static_cast<uint8_t>(text[1]));
}

uint16_t externalCharCodeW(const char16_t *text) {
    if (!isExternalCharW(text)) return 0;
    char bytes[2] = {};
    if (win::WideCharToMultiByte(win::CP_ACP, 0, text, 1, bytes, 2, nullptr, nullptr) != 2) return 0;
    return static_cast<uint16_t>((static_cast<uint8_t>(bytes[0]) << 8) | static_cast<uint8_t>(bytes[1]));
}

int32_t isStoredExternalChar(int32_t handle, const char *text, const char16_t *wideText) {
    const uint16_t code = text ? externalCharCodeA(text) : externalCharCodeW(wideText);
    if (code == 0) return 0;
    int32_t size = 0;
    return hasExternalGlyph(handle, code, &size) == 1 ? 1 : 0;
}

GlyphPictureResult drawUprightGlyph(int32_t handle, win::HDC dc, uint16_t code, const TurnedGlyphPlace &place,
                                    win::COLORREF colour) {
    GlyphPicture picture;
    const GlyphPictureResult loaded = loadPicture(handle, code, colour, picture);
    if (loaded != GlyphPictureResult::Drawn) return loaded;
    return turnAndDraw(handle, dc, picture, place, 0, false, colour) ? GlyphPictureResult::Drawn
                                                                     : GlyphPictureResult::Failed;
}

GlyphPictureResult drawTurnedGlyph(int32_t handle, win::HDC dc, uint16_t code, char16_t unit,
                                   const TurnedGlyphPlace &place, win::COLORREF colour) {
    GlyphPicture picture;
    const GlyphPictureResult loaded = code != 0 ? loadPicture(handle, code, colour, picture)
                                                : GlyphPictureResult::None;
    if (loaded == GlyphPictureResult::Failed) return loaded;
    if (loaded == GlyphPictureResult::None && !renderPicture(dc, unit, picture))
        return GlyphPictureResult::Failed;
    return turnAndDraw(handle, dc, picture, place, turnOf(place), place.verticalFace, colour)
               ? GlyphPictureResult::Drawn
               : GlyphPictureResult::Failed;
}
