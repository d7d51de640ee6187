// Bitmaps that paint their pixels only when something reads them: this
// layer's own calls beside the GDI ones.
#pragma once

#include "platform/win_types.h"

namespace win {

// A bitmap like CreateCompatibleBitmap's for `dc` (monochrome for a fresh
// memory DC, else colour) whose pixels are made and painted at their first
// read: fills, strokes, solid rectangles, texts and pictures blitted or
// stretched onto it (with a copy of their source) are kept until a blit or
// stretch from it, GetPixel, GetDIBits or a drawing call that
// is not kept uses its pixels; then they are played in order and drawing goes
// on directly. Sizes must be positive; null when refused.
HBITMAP CreateDeferredBitmap(HDC dc, int width, int height);
// Keeps the bitmap's drawing again from now on, keeping its buffer. Drawing
// kept and not yet played is dropped: the caller paints the whole bitmap
// before anything reads it. FALSE for stock bitmaps, DIB sections and
// handles that name no bitmap.
BOOL DeferBitmapDrawing(HBITMAP bitmap);
// TRUE while the bitmap keeps its drawing (nothing has read it since).
BOOL IsBitmapDeferred(HBITMAP bitmap);

} // namespace win
