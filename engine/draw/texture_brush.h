// Texture brushes: a built-in texture recoloured and scaled to the
// rendering resolution, made into a DIB pattern brush.
#pragma once

#include <cstdint>

#include "platform/win_types.h"

// Copies a packed DIB (info header, colourCount colours, bits) into
// destination, whose info header the caller prepared for 24 bits: as it is
// when the sizes are equal, else stretched (HALFTONE) on a memory DC of the
// output device and read back in the destination's format. 0, or -2 without
// a memory DC.
int32_t resizeDib(int32_t handle, int32_t colourCount, const uint8_t *source, uint8_t *destination,
                  int32_t sourceWidth, int32_t sourceHeight, int32_t destWidth, int32_t destHeight,
                  int32_t destSize, int32_t sourceSize);

// The brush of texture fillCode (201-248, 301-340) tiled at `side` dots,
// colours as adjustColorTable takes them; its origin is set on dc (when
// given) to (originX, originY). Null when the texture cannot be had.
win::HBRUSH makeTextureBrush(int32_t handle, win::HDC dc, int32_t fillCode, win::COLORREF colour0,
                             win::COLORREF colour1, int32_t hueShift, int32_t lightnessShift,
                             int32_t saturationShift, int32_t side, int32_t originX, int32_t originY);

// Long setting 3's brush of a two-colour texture 201-248 at the output
// resolution and zoom; entry 0 takes colour0, entry 1 colour1.
win::HBRUSH createTextureBrush(int32_t handle, int32_t fillCode, win::COLORREF colour0, win::COLORREF colour1);

// Tile side in dots of a texture tile at dpi and zoom percent.
int32_t textureSide(int32_t tile, int32_t dpi, int32_t zoom);
