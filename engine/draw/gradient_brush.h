// Gradient fills (fill codes 101-200 and above 340): a picture that runs
// from one colour to another in one of seven shapes, eased along a 301-step
// curve, made into a pattern brush anchored at the item's box.
#pragma once

#include <cstdint>
#include <vector>

#include "core/job_draw_state.h"
#include "platform/win_types.h"

// Gradient styles (the fill code). Every other gradient code paints black.
constexpr int32_t GRADIENT_VERTICAL = 101;
constexpr int32_t GRADIENT_HORIZONTAL = 102;
constexpr int32_t GRADIENT_DIAGONAL_TOP_LEFT = 103;
constexpr int32_t GRADIENT_DIAGONAL_TOP_RIGHT = 104;
constexpr int32_t GRADIENT_CORNER = 105;
constexpr int32_t GRADIENT_PYRAMID = 106;
constexpr int32_t GRADIENT_ELLIPTIC = 107;
// Gradient modes: colour 2 derived from colour 1 by the brightness, or both given.
constexpr int32_t GRADIENT_MODE_ONE_COLOUR = 1;
constexpr int32_t GRADIENT_MODE_TWO_COLOURS = 2;

// The easing curve: rising from 0 to 300 over indexes 0-300.
constexpr int GRADIENT_CURVE_LAST = 300;
extern const uint16_t GRADIENT_CURVE[GRADIENT_CURVE_LAST + 1];

// A packed 24-bit picture (makeGradientPicture) holds at most this many
// pixels. A brush's picture is painted straight into the brush, only for
// the part of its box on the page it fills, up to the image limit.
constexpr int64_t GRADIENT_MAX_PIXELS = int64_t{1} << 26;
// The picture's resolution, pixels per metre.
constexpr int32_t GRADIENT_PELS_PER_METER = 3870;

// Stores the settings of a gradient item (its ItemEffects fields and fill
// code) for the next gradient brushes. The job's free-drawing fill (long
// setting 3) stays as the caller set it.
void setGradient(int32_t handle, int32_t mode, int32_t colour1, int32_t colour2, int32_t brightness,
                 int32_t fillCode, int32_t variation);

// The stored gradient for the box (x1, y1)-(x2, y2) in device dots, its
// picture anchored at the box's top-left corner. On a page (the page bitmap
// or page image dc draws on) only the part of the box on the page is
// painted, the brush origin at that part. Null before any gradient was set,
// or when the picture cannot be had (the drawing call then reports that
// something was left out).
win::HBRUSH gradientBrushForRect(int32_t handle, win::HDC dc, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// The stored gradient as a width x height pattern brush (the caller owns
// it), its pixels painted straight into the brush and counted as effect
// work; also sets HALFTONE stretching on the device-context pair.
win::HBRUSH createGradientBrush(int32_t handle, win::HDC dc, int32_t width, int32_t height);

// One channel eased from `from` to `to` at `step` of `steps`.
int interpolateChannel(int from, int to, int step, int steps);
// Colour 2 of a one-colour gradient: colour 1 darkened (brightness below
// 50) or lightened (above 50).
int32_t gradientSecondColour(int32_t colour1, int32_t brightness);

// The gradient picture of `settings` as a packed top-down 24-bit DIB (info
// header and rows); style 101 is one pixel wide and 102 one pixel high.
// False when the size is refused or memory cannot be had.
bool makeGradientPicture(const GradientSettings &settings, int32_t width, int32_t height,
                         std::vector<uint8_t> &packed);

// The painters: `rows` top row first, `fill` pad bytes after each row,
// colours 0x00BBGGRR.
void paintGradientVertical(int variation, uint8_t *rows, int width, int height, int fill, int32_t colour1,
                           int32_t colour2);
void paintGradientHorizontal(int variation, uint8_t *rows, int width, int height, int fill, int32_t colour1,
                             int32_t colour2);
// fromTopLeft 1 for style 103, 0 for 104.
void paintGradientDiagonal(int fromTopLeft, int variation, uint8_t *rows, int width, int height, int fill,
                           int32_t colour1, int32_t colour2);
void paintGradientCorner(int variation, uint8_t *rows, int width, int height, int fill, int32_t colour1,
                         int32_t colour2);
void paintGradientPyramid(int variation, uint8_t *rows, int width, int height, int fill, int32_t colour1,
                          int32_t colour2);
void paintGradientRadial(int variation, uint8_t *rows, int width, int height, int fill, int32_t colour1,
                         int32_t colour2);
