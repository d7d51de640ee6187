// Bevelled boxes and ellipses: the shape painted with its fill into a work
// bitmap, every pixel within the bevel depth of the outline re-lit from the
// outline's direction (sides, rounded corners, the ellipse's radius), and
// the picture put in place of the shape on the page. Kinds: 1 raised,
// 2 sunken, 3 ridge, 4 groove (an outer and an inner zone lit in opposite
// senses with a flat band between).
#pragma once

#include <cstdint>

#include "draw/effect_pictures.h"
#include "platform/win_types.h"

constexpr int32_t BEVEL_RAISED = 1;
constexpr int32_t BEVEL_SUNKEN = 2;
constexpr int32_t BEVEL_RIDGE = 3;
constexpr int32_t BEVEL_GROOVE = 4;

// The tone of a pixel at (dx, dy) (x right, y down) from a centre, lit at
// its outward direction (clockwise from up) plus baseAngle; the centre
// itself takes the diagonal of `corner` (1 top-left, 2 bottom-left, 3 top-
// right, 4 bottom-right).
int32_t directionTone(int32_t corner, int32_t baseAngle, int32_t dx, int32_t dy, int32_t strength,
                      int32_t grey);
// dx^2 + dy^2 >= r^2.
bool outsideCircle(double r, double dx, double dy);
// (x, y) strictly inside the ellipse of the w x h box shrunk by `inset`.
bool insideEllipse(int32_t inset, int32_t w, int32_t h, int32_t x, int32_t y);

// Depth and band in device dots of a bevel of depth and band in 0.01 mm.
struct BevelZones {
    int32_t depth, band;
};
BevelZones bevelZones(int32_t depth, int32_t band, int32_t dpi, int32_t zoom);

// Re-light a w x h top-down 24-bit picture in place.
void bevelBoxPixels(int32_t depth, int32_t band, int32_t kind, int32_t strength, int32_t cornerBits, int32_t w,
                    int32_t h, uint8_t *picture);
void bevelEllipsePixels(int32_t depth, int32_t band, int32_t kind, int32_t strength, int32_t w, int32_t h,
                        uint8_t *picture);
// The same for the `part` of a w x h figure, the picture holding that part;
// with a mask picture of the part (null for none) only the pixels under its
// ink are relit.
void bevelBoxPart(int32_t depth, int32_t band, int32_t kind, int32_t strength, int32_t cornerBits, int32_t w,
                  int32_t h, const AreaPart &part, uint8_t *picture, const uint8_t *maskPicture);
void bevelEllipsePart(int32_t depth, int32_t band, int32_t kind, int32_t strength, int32_t w, int32_t h,
                      const AreaPart &part, uint8_t *picture, const uint8_t *maskPicture);

// What a bevelled item gives the renderers: its appearance block (depth,
// band, kind, strength), corner bits, size in twips and fill.
struct BevelShape {
    const uint8_t *effects;
    int32_t cornerBits;
    int32_t widthTwips, heightTwips;
    int32_t fillCode, backgroundMode;
    win::COLORREF penColour, backgroundColour;
};
// The bevelled figure in the device rectangle left, top, right, bottom
// (right and bottom exclusive) on drawDc with the item's fill brush (the
// caller's; selected, not deleted). 0, or -1 when a picture cannot be made
// (nothing drawn).
int32_t drawBevelBox(int32_t handle, win::HDC drawDc, win::HBRUSH fillBrush, int32_t left, int32_t top,
                     int32_t right, int32_t bottom, const BevelShape &shape);
int32_t drawBevelEllipse(int32_t handle, win::HDC drawDc, win::HBRUSH fillBrush, int32_t left, int32_t top,
                         int32_t right, int32_t bottom, const BevelShape &shape);
