// Decorated text of TEXT2 and DATA2 items: the characters of the item set
// one by one along a diagonal or an arc of the item box with the item's
// shadow, frame and bevel passes, or warped into an envelope
// (text/warped_text.h).
#pragma once

#include <cstdint>

#include "core/text_attributes.h"
#include "platform/win_types.h"

struct DataValueSlot;
struct JobContext;

// Shapes along a diagonal: 19 and 21 rise, 20 and 22 fall; 19 and 20 turn
// the characters to the slope.
constexpr int32_t DECO_SLANT_FIRST = 19;
constexpr int32_t DECO_SLANT_LAST = 22;
inline bool isSlantedShape(int32_t shape) { return shape >= DECO_SLANT_FIRST && shape <= DECO_SLANT_LAST; }
// Shapes along an arc of the ellipse inscribed in the box: 23 and 25 on its
// top, 24 and 26 on its bottom; 23 and 24 turn the characters along it.
constexpr int32_t DECO_ARC_LAST = 26;
inline bool isPathShape(int32_t shape) { return shape >= DECO_SLANT_FIRST && shape <= DECO_ARC_LAST; }

// Draws the item (kind 19 or 20; value the DATA2 field's first value slot
// or null) as decorated text on the job's drawing surface, opening and
// ending its raster item. 0; -1 when the text's buffer cannot be had.
int32_t drawDecoratedText(int32_t handle, const TextAttributes2 &item, const uint8_t *record, int32_t kind,
                          const DataValueSlot *value);

// One pass of slanted text on dc (shapes 19-22). 0; -1 for an empty text.
// drawArcText is the same for shapes 23-26, spreading the characters from
// the middle out over warp strength x 3.59 degrees; 0.
int32_t drawSlantedText(int32_t handle, win::HDC dc, win::HPEN pen, int32_t outlineMode,
                        const TextAttributes2 &item, const char *text, const char16_t *wideText);
int32_t drawArcText(int32_t handle, win::HDC dc, win::HPEN pen, int32_t outlineMode,
                    const TextAttributes2 &item, const char *text, const char16_t *wideText);
