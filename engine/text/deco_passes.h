// What decorated text and warped text share: the item box in output dots,
// the item's look on an effect object, the rotated font, and the text
// spread across a box.
#pragma once

#include <cstdint>

#include "core/text_attributes.h"
#include "platform/win_types.h"

struct DrawObject;
struct JobContext;

// The item rectangle (twips, grown by marginTwips on every side) in dots
// of the output.
struct DecoBox {
    int32_t x = 0, y = 0, w = 0, h = 0;
};
DecoBox decoItemBox(const JobContext &job, const TextAttributes &a, int32_t marginTwips);

// The shadow or frame settings of the item's appearance block on an effect
// object (a shaded frame takes the text colour).
void setDecoShadow(DrawObject &o, const uint8_t *effects);
void setDecoFrame(DrawObject &o, const TextAttributes2 &item);
// The item's character look on an effect object: size and width, fill,
// text and background colours, background mode and the outline pen.
void setDecoItemLook(DrawObject &o, const TextAttributes2 &item);

// The rotated font of decorated text at `angle` degrees (nudge 1 moves the
// four axis escapements by a tenth of a degree), unitsPerDot = 144000 / the
// target resolution, zoom in percent; outHeight its cell height in dots.
// Null when it cannot be made.
win::HFONT createDecoFont(int32_t handle, const TextAttributes2 &item, int32_t *outHeight, double angle,
                          int32_t nudge, int32_t unitsPerDot, int32_t zoom);

// The item's text spread across the box (0, 0)-(boxWidth, boxHeight) of dc
// with the font, brush and pen selected there, the line at the height of
// the item's envelope shape; in outline mode as a path, stroked and filled.
void drawPathText(win::HDC dc, int32_t outlineMode, int32_t boxWidth, int32_t boxHeight, const char *text,
                  const char16_t *wideText, const TextAttributes2 &item);
// The characters spread evenly across the box at `angle` degrees; the last
// text output's result, 0 for an empty text.
int32_t drawPathTextSpread(win::HDC dc, const TextAttributes2 &item, int32_t angle, const char *text,
                           const char16_t *wideText, int32_t boxWidth, int32_t boxHeight);

// The extent of `length` bytes of text, or of UTF-16 units of wide when given.
win::SIZE decoTextExtent(win::HDC dc, const char *text, const char16_t *wide, int32_t length);
// Ends the path begun for outlined text and strokes and fills it (opaque for
// a text mode of 2).
void strokeAndFillText(win::HDC dc, const TextAttributes &a);
