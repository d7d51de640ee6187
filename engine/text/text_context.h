// The text drawing context of a job: which devices the text code draws on
// and measures with, and the job values it lays text out by. The engine core
// keeps it in step with the job (refreshTextContext); the text code adds its
// own fields (kinsoku lists, fonts, pitch options) when it needs them.
#pragma once

#include <cstdint>

#include "platform/win_types.h"

struct TextContext {
    win::HDC outputDc = nullptr;
    int32_t outputDpi = 0;
    // Printer and PDF jobs measure on the output DC, every other kind on the
    // reference printer, so that layout matches the printed page.
    win::HDC measureDc = nullptr;
    int32_t measureDpi = 0;
    int32_t outputUnitsPerDot = 0;   // hundredths of a twip per output dot
    int32_t measureUnitsPerDot = 0;  // hundredths of a twip per measuring dot
    int32_t zoom = 0;                // percent
    int32_t deviceKind = 0;
    int32_t colorOutput = 0;         // 0 monochrome
    int32_t fontBackgrounds = 0;     // from the form header
    int32_t clipTextToBox = 0;       // from the form header
    int32_t originOffsetX = 0;       // twips
    int32_t originOffsetY = 0;
    int32_t pageOffsetX = 0;         // twips, the section offset on the page
    int32_t pageOffsetY = 0;
};
