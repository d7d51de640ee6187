// External (user-defined) characters: the code-page-932 user area F040-F9FC
// and the private-use units that map onto it, and their pictures in lines
// of text.
#pragma once

#include <cstdint>

#include "platform/win_types.h"

// First private-use unit without a code-page mapping (U+E000-U+E757 map to
// the 1880 user-area codes).
constexpr char16_t LAST_MAPPED_PRIVATE_USE = u'\uE757';

// 1 when the first byte is 0xF0-0xF9.
int32_t isExternalCharA(const char *text);
// 1 when the first unit is a private-use unit with a user-area code; the
// rest of the private-use area has no code to look a picture up by and is
// drawn as an ordinary character.
int32_t isExternalCharW(const char16_t *text);
// The 16-bit code a picture is listed under (first byte x 256 + second), or
// 0 when the character is not external.
uint16_t externalCharCodeA(const char *text);
uint16_t externalCharCodeW(const char16_t *text);
// 1 when the character is external and the job's external-character file
// holds a picture for it. Either text (multibyte) or wideText.
int32_t isStoredExternalChar(int32_t handle, const char *text, const char16_t *wideText);

// How an external character's picture went.
enum class GlyphPictureResult {
    None,   // the file holds no picture for it
    Drawn,  // the picture was drawn
    Failed, // it has one, or one was rendered, but it could not be drawn
};

// Where a picture goes: the text's angle, width percent, direction,
// whether characters advance by their heights, the job's vertical-face
// flag, and the character's cell (cell position and the extent of "あ").
// Every picture, turned or upright, fills the same square around its cell,
// whatever the job's font mode, and reaches the device at the size it is
// drawn at.
struct TurnedGlyphPlace {
    int32_t angle, widthPercent, direction, heightAdvance;
    bool verticalFace;
    int32_t cellX, cellY, cx, cy;
};
// The file's picture of `code`, upright in the square around its cell (the
// text's angle not applied), ink in `colour`.
GlyphPictureResult drawUprightGlyph(int32_t handle, win::HDC dc, uint16_t code, const TurnedGlyphPlace &place,
                                    win::COLORREF colour);
// The file's picture of `code`, else the character `unit` rendered by the
// system, turned with the text into the square around its cell.
GlyphPictureResult drawTurnedGlyph(int32_t handle, win::HDC dc, uint16_t code, char16_t unit,
                                   const TurnedGlyphPlace &place, win::COLORREF colour);
