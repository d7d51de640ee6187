// Warped text: decorated text of the envelope shapes (1-18, and the codes
// above the arc shapes) rendered into pictures at the effect resolution,
// bent column by column into the envelope and put on the page with the
// item's shadow, frame and bevel.
#pragma once

#include <cstdint>

#include "core/text_attributes.h"
#include "draw/effect_pictures.h"
#include "platform/win_types.h"

// Pictures of renderTextBitmap.
constexpr int32_t WARP_PICTURE_COLOUR = 0; // the text in its colours and brush
constexpr int32_t WARP_PICTURE_MASK = 1;   // black silhouette
constexpr int32_t WARP_PICTURE_SHADOW = 2; // silhouette, hatched when the item is hatched and opaque

// The item's size at the effect scale (the pictures' size).
void warpPictureSize(int32_t handle, const TextAttributes &a, int32_t *width, int32_t *height);

// The item's text drawn into a white picture of warpPictureSize (with
// `pen` when given; outlineMode 1 strokes and fills it as a path), bent
// into the item's envelope. False (picture empty) when it cannot be made.
bool renderTextBitmap(int32_t variant, int32_t handle, win::HPEN pen, int32_t outlineMode,
                      const TextAttributes2 &item, const char *text, const char16_t *wideText,
                      EffectPicture &picture);

// Bends a w x h top-down 24-bit picture (stride24 rows) in place into the
// envelope of `shape` at `strength` 0-100: ink moves to its target row,
// white never covers ink. Unchanged when the work copy cannot be had.
void warpTextBitmap(uint8_t *bits, int32_t w, int32_t h, int32_t shape, int32_t strength);

// Draws the item's warped text on the job's drawing surface with its
// shadow, frame and bevel; the pens may be null. 0.
int32_t drawWarpedText(int32_t handle, win::HPEN outlinePen, win::HPEN maskPen, int32_t outlineMode,
                       const TextAttributes2 &item, const char *text, const char16_t *wideText);
