// The free-text font: kbSetFont stores it in the job and, with a page open,
// makes its three fonts (measuring with angle, upright measuring, output).
#pragma once

#include <cstdint>

#include "platform/win_types.h"

constexpr int32_t FONT_FACE_ARGUMENT_MAX = 128; // bytes a face argument may have
constexpr int32_t FONT_SIZE_MAX = 2000;         // 0.1 pt
constexpr int32_t FONT_WIDTH_MAX = 1000;        // percent
constexpr int32_t FONT_NATURAL_WIDTH = 100;     // percent
constexpr int32_t ERR_FONT = -68;
constexpr int32_t WARN_PDF_FONT = -124;

// Natural character width of a face: 1000 when it is half the height; -1
// when the face cannot be made.
int32_t fontWidthRatio(win::HDC dc, const char *face);

// Selects the free-text font in a PDF job's writer as the job's current PDF
// face; 0 on other jobs, else the writer's result (non-zero when it could
// not register the face).
int32_t selectFreeTextPdfFace(int32_t handle);

// Makes and selects the free-text fonts from the job's stored settings
// (kbSetFont's steps with a page open); on PDF jobs the face is registered
// with the writer first. 0, -68, or -124 when the writer could not register
// the face (the fonts are made all the same).
int32_t applyFreeTextFont(int32_t handle);

// Free text drawn before any kbSetFont: the job takes the default font
// (DEFAULT_FONT_FACE at DEFAULT_FONT_SIZE, regular, upright, natural
// width) as if kbSetFont had chosen it, and makes it on an open page. 0
// (also when a font was chosen before), -3 or -68.
int32_t takeDefaultFreeTextFont(int32_t handle);
