// Decorated text of TEXT2 and DATA2 items: the characters of the item set
// one by one along a diagonal or an arc of the item box with the item's
// shadow, frame and bevel passes, or warped into an envelope
// (text/warped_text.h).
#pragma once

#include <cstdint>

#include "platform/win_types.h"
#include "core/text_attributes.h"

struct DataValueSlot;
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

// The rotated font of decorated text at `angle` degrees (nudge 1 moves the
// four axis escapements by a tenth of a degree), unitsPerDot = 144000 / the
// target resolution, zoom in percent; outHeight its cell height in dots.
// Null when it cannot be made.
win::HFONT createDecoFont(int32_t handle, const TextAttributes2 &item, int32_t *outHeight, double angle,
                          int32_t nudge, int32_t unitsPerDot, int32_t zoom);

// One pass of slanted text on dc (shapes 19-22). 0; -1 for an empty text.
// drawArcText is the same for shapes 23-26, spreading the characters from
// the middle out over warp strength x 3.59 degrees; 0.
int32_t drawSlantedText(int32_t handle, win::HDC dc, win::HPEN pen, int32_t outlineMode,
                        const TextAttributes2 &item, const char *text, const char16_t *wideText);
int32_t drawArcText(int32_t handle, win::HDC dc, win::HPEN pen, int32_t outlineMode,
                    const TextAttributes2 &item, const char *text, const char16_t *wideText);

// The item's text spread across the box (0, 0)-(boxWidth, boxHeight) of dc
// with the font, brush and pen selected there, the line at the height of
// the item's envelope shape; in outline mode as a path, stroked and filled.
void drawPathText(win::HDC dc, int32_t outlineMode, int32_t boxWidth, int32_t boxHeight, const char *text,
                  const char16_t *wideText, const TextAttributes2 &item);
// The characters spread evenly across the box at `angle` degrees; the last
// text output's result, 0 for an empty text.
int32_t drawPathTextSpread(win::HDC dc, const TextAttributes2 &item, int32_t angle, const char *text,
                           const char16_t *wideText, int32_t boxWidth, int32_t boxHeight);
