// Line renderers: one line of a text box laid out character by character
// (alignment, equal distribution, pitch, rotation and vertical offsets) and
// drawn through the device layer or the PDF writer. Positions are output
// dots x 1000, room and pitch layout units.
#pragma once

#include <cstdint>

#include "core/text_attributes.h"
#include "platform/win_types.h"

struct TextContext;

// What was drawn, in output dots; the box draws ruled lines from it.
struct LineBox {
    int32_t startX = 0, startY = 0, endX = 0, endY = 0;
};

// A line is cut to this many bytes or code units.
constexpr int32_t MAX_LINE_UNITS = 257;

// Version-2 lines: 0 drawn, 1 outside the item box (nothing drawn), -1 the
// outline pen cannot be made.
int32_t drawTextLine2A(int32_t handle, win::HDC outputDc, win::HDC secondDc, int32_t lineX, int32_t lineY,
                       int32_t lineWidth, int32_t lineHeight, int32_t pitch, const TextAttributes2 &attributes,
                       const uint8_t *effects, uint8_t wrap, uint8_t kinsokuSwitch, int32_t measureMode,
                       int32_t paragraphStart, int32_t paragraphEnd, int16_t outlineFlag, TextContext &context,
                       LineBox &lineBox, int32_t length, const char *text, int16_t characterNumber,
                       int32_t lineAlignment);
int32_t drawTextLine2W(int32_t handle, win::HDC outputDc, win::HDC secondDc, int32_t lineX, int32_t lineY,
                       int32_t lineWidth, int32_t lineHeight, int32_t pitch, const TextAttributes2 &attributes,
                       const uint8_t *effects, uint8_t wrap, uint8_t kinsokuSwitch, int32_t measureMode,
                       int32_t paragraphStart, int32_t paragraphEnd, int16_t outlineFlag, TextContext &context,
                       LineBox &lineBox, int32_t length, const char16_t *text, int16_t characterNumber,
                       int32_t lineAlignment);
// Version-1 lines: 0, or -1 when the outline pen cannot be made.
int32_t drawTextLineA(int32_t handle, win::HDC outputDc, win::HDC secondDc, int32_t lineX, int32_t lineY,
                      int32_t lineWidth, int32_t lineHeight, int32_t pitch, const TextAttributes &attributes,
                      uint8_t wrap, uint8_t kinsokuSwitch, int32_t measureMode, int32_t paragraphStart,
                      int32_t paragraphEnd, int16_t outlineFlag, TextContext &context, LineBox &lineBox,
                      int32_t length, const char *text);
int32_t drawTextLineW(int32_t handle, win::HDC outputDc, win::HDC secondDc, int32_t lineX, int32_t lineY,
                      int32_t lineWidth, int32_t lineHeight, int32_t pitch, const TextAttributes &attributes,
                      uint8_t wrap, uint8_t kinsokuSwitch, int32_t measureMode, int32_t paragraphStart,
                      int32_t paragraphEnd, int16_t outlineFlag, TextContext &context, LineBox &lineBox,
                      int32_t length, const char16_t *text);

// Layout units to dot thousandths, truncating after each division.
int32_t layoutToDots(const TextContext &context, int64_t v);
// Unicode mode: the job's Unicode flag (taken from the loaded form's
// option word) is 0.
bool jobUnicodeMode(int32_t handle);
