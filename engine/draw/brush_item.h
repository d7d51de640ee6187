// The brush of an item or effect pass, with the job's small brush cache.
#pragma once

#include <cstdint>

#include "platform/win_types.h"

// dc: the device context the figure is drawn through; the brush's text and
// background colours and its origin go to every context that fills it (on
// printers the printer's own and the page bitmap). effects: the item's
// 56-byte ItemEffects block (null reads as zeros); the box in device dots;
// dpi and zoom the rendering resolution. Codes up to 100
// give a plain brush, or null on a cache hit (the caller keeps the brush it
// selected before); textures and gradients a brush made anew (a gradient
// from the block's gradient fields, its picture at the box's top-left
// corner); codes that name nothing give null. The caller selects and
// deletes the brush.
win::HBRUSH selectItemBrush(int32_t handle, win::HDC dc, const uint8_t *effects, int32_t fillCode,
                            win::COLORREF brushColour, win::COLORREF backgroundColour, int32_t left,
                            int32_t top, int32_t right, int32_t bottom, int32_t cacheFlag, int32_t dpi,
                            int32_t zoom);

// Forgets the cached brush keys, so the next item makes its brush.
void clearItemBrushCache(int32_t handle);
