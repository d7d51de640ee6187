// The text drawing context of a job: which devices the text code draws on
// and measures with, and the job values it lays text out by. The engine core
// keeps the device part in step with the job (refreshTextContext); the form
// loader and the section drawer fill the kinsoku lists and pitch options,
// the item drawers the fonts.
#pragma once

#include <cstdint>

#include "platform/win_types.h"

// Kinsoku list fields, terminator included.
constexpr int32_t KINSOKU_NOT_AT_START_SIZE = 193;
constexpr int32_t KINSOKU_NOT_AT_END_SIZE = 65;

struct TextContext {
    win::HDC outputDc = nullptr;
    int32_t outputDpi = 0;
    // Printer and PDF jobs measure on the output DC, every other kind on the
    // reference printer, so that layout matches the printed page.
    win::HDC measureDc = nullptr;
    int32_t measureDpi = 0;
    int32_t outputUnitsPerDot = 0;  // hundredths of a twip per output dot
    int32_t measureUnitsPerDot = 0; // hundredths of a twip per measuring dot
    int32_t zoom = 0;               // percent
    int32_t deviceKind = 0;
    int32_t colorOutput = 0;     // 0 monochrome: ruled lines in black
    int32_t fontBackgrounds = 0; // from the form header: version-1 text may be patterned
    int32_t clipTextToBox = 0;   // from the form header
    int32_t originOffsetX = 0;   // twips, subtracted from zoomed positions
    int32_t originOffsetY = 0;
    int32_t pageOffsetX = 0; // twips, the section offset on the page
    int32_t pageOffsetY = 0;

    // Kinsoku: characters that may not begin, and may not end, a line. The
    // multibyte lists come from the form header; the UTF-16 copies exist
    // only after a form has been loaded.
    int32_t notAtStartLength = 0; // bytes
    int32_t notAtEndLength = 0;
    char notAtStart[KINSOKU_NOT_AT_START_SIZE] = {};
    char notAtEnd[KINSOKU_NOT_AT_END_SIZE] = {};
    int32_t notAtStartLengthW = 0; // code units
    int32_t notAtEndLengthW = 0;
    char16_t notAtStartW[KINSOKU_NOT_AT_START_SIZE] = {};
    char16_t notAtEndW[KINSOKU_NOT_AT_END_SIZE] = {};

    // Pitch options (long settings 91 and 90), copied when a section is drawn.
    int32_t pitchPerByte = 0;
    int32_t scriptGap = 0;
    int32_t verticalFace = 0;   // the item's face is one of the two vertical faces
    int32_t verticalLayout = 0; // set by each text box

    // Fonts of the item being drawn, and what the page start replaced.
    win::HFONT measureFont = nullptr;
    win::HFONT outputFont = nullptr;
    win::HGDIOBJ savedOutputFont = nullptr;
    win::HGDIOBJ savedMeasureFont = nullptr;
    int32_t savedTextColor = 0;
    int32_t savedBackColor = 0;
    int32_t savedBackMode = 0;

    int32_t labelOffsetX = 0; // twips, the label cell's offset
    int32_t labelOffsetY = 0;
    void *drawObjectExtra = nullptr;
    win::HFONT effectFont = nullptr; // version-2 items at the effect resolution
    win::HFONT effectFontVertical = nullptr;
    int32_t currentItemKind = 0;
    int32_t currentItemIndex = 0;

    // Set by the text steps and boxes for the line renderers: the text being
    // drawn is UTF-16, and which effect pass of a version-2 item runs.
    int32_t utf16Text = 0;
    int32_t shadowPass = 0;
    int32_t framePass = 0;
};
