// Pictures of external (user-defined) characters: from the job's
// external-character file, or rendered in the system's Mincho face, turned
// to an angle and coloured for the text drawers.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/win.h"

// Reads `count` bytes at `offset` into `buffer`; false when fewer are there.
using GlyphFileRead = std::function<bool(int64_t offset, int64_t count, uint8_t *buffer)>;

// One glyph of an external-character file: its index, size and the picture
// bytes it becomes.
struct ExternalGlyph {
    int32_t index = -1;
    int32_t size = 0;         // s: s x s pixels
    int32_t pictureBytes = 0; // what buildExternalGlyphPicture writes
};

// Finds `code` in a file of `fileLength` bytes read through `read`: the
// header checked (count 1 to EXTERNAL_GLYPH_MAX_COUNT, size 1 to
// EXTERNAL_GLYPH_MAX_SIZE, every glyph within the file), the first entry of
// the code taken. False when the file is refused or lacks the code.
bool findExternalGlyph(const GlyphFileRead &read, int64_t fileLength, uint16_t code, ExternalGlyph *glyph);
// Writes the glyph's picture (bitmap file header, 40-byte info header,
// bottom-up 24-bit rows and 40 zero bytes) into `picture` of `capacity`
// bytes, ink in `colour` (0x00BBGGRR) on white. False when the capacity is
// smaller than the picture or the glyph's rows cannot be read.
bool buildExternalGlyphPicture(const GlyphFileRead &read, int64_t fileLength, const ExternalGlyph &glyph,
                               win::COLORREF colour, uint8_t *picture, int64_t capacity);

// 1 when the job's external-character file lists `code` (lead byte high),
// with the picture's byte size in `size`; else 0 (no file set, not opened,
// refused, or the code not listed).
int32_t hasExternalGlyph(int32_t handle, int32_t code, int32_t *size);
// 1 after writing the picture of `code` into `picture`, which holds `size`
// bytes (the size hasExternalGlyph gave); 0 when there is no file or code,
// the picture would not fit in `size` bytes, or a read comes short.
int32_t loadExternalGlyph(int32_t handle, int32_t code, uint8_t *picture, int32_t size, win::COLORREF colour);

// Bytes of the 24-bit picture of a width x height glyph with its headers:
// dibSize24 + 54 (the file header, the info header counted twice as the
// pictures carry 40 zero bytes after their rows), in 64 bits.
int64_t glyphPictureBytes(int64_t width, int64_t height);
// The 14-byte bitmap file header of a picture whose image size (info
// header and rows) is `imageSize`.
void writeBitmapFileHeader(uint8_t *fileHeader, uint32_t imageSize);

// Renders the UTF-16 `character` black on white in the system's Mincho face
// (height 100) into a width x height 24-bit picture, top row first:
// `fileHeader` gets the 14-byte file header, `infoHeader` the info header,
// `pixels` the rows (size - 40 bytes; size = dibSize24(width, height)).
// 0; -2 no buffer, -4 no memory device context, -5 no bitmap, 1 or 2 no
// memory while probing, 15 no picture of an undefined character found, 20 a
// probe not read back, -12 the character not read back, -30 the character
// looks like an undefined one, -11 it has no ink.
int32_t renderGlyphBmp(win::HDC dc, char16_t character, int32_t width, int32_t height, int32_t size,
                       uint8_t *fileHeader, win::BITMAPINFOHEADER *infoHeader, uint8_t *pixels);

// Stretches the source picture (its own size, `sourceInfo` and
// `sourcePixels`) to width x height, turns it by `angle` degrees
// counter-clockwise about its centre into the middle of a white outWidth x
// outHeight picture and colours it: pixels with a channel below 160 take
// `colour`, all others white. The result as renderGlyphBmp's (top row
// first, size = dibSize24(outWidth, outHeight)). 0; -4 and -5 no memory
// device context, -6 and -7 no bitmap, -8 the bitmap not selected, -9 the
// turn or the read-back failed.
int32_t rotateGlyphBmp(int32_t handle, win::HDC dc, int32_t angle, win::COLORREF colour, int32_t width,
                       int32_t height, const win::BITMAPINFO *sourceInfo, const uint8_t *sourcePixels,
                       int32_t outWidth, int32_t outHeight, int32_t size, uint8_t *fileHeader,
                       win::BITMAPINFOHEADER *infoHeader, uint8_t *pixels);

// Stretches the source picture (its own size) to outWidth x outHeight on
// white as a page's StretchDIBits does (replicating when enlarging, ANDing
// when shrinking), so that a picture can be handed on at the size it is
// drawn at. The result as renderGlyphBmp's (top row first, size =
// dibSize24(outWidth, outHeight)). 0; -4 no memory device context, -6 no
// bitmap, -9 the picture not read back.
int32_t stretchGlyphBmp(win::HDC dc, const win::BITMAPINFO *sourceInfo, const uint8_t *sourcePixels,
                        int32_t outWidth, int32_t outHeight, int32_t size, uint8_t *fileHeader,
                        win::BITMAPINFOHEADER *infoHeader, uint8_t *pixels);
