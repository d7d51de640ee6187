// Deferred bitmaps: a bitmap made by CreateDeferredBitmap, or re-armed by
// DeferBitmapDrawing, keeps the raster work of the fills, strokes, solid
// rectangles, texts and blits drawn on it instead of painting its pixels. The first
// use of its pixels (surfaceOf, findBitmap: a blit or stretch from it,
// GetPixel, GetDIBits, any drawing that is not kept) plays the kept work in
// order onto the pixels, making the buffer first when the bitmap has none,
// and drawing goes on directly from there. Each kept piece holds the DC's
// attributes as they were and keeps its pen and brush alive, so the pixels
// come out as drawing at once would have made them.
#pragma once

#include <functional>

#include "platform/gdi_internal.h"

namespace win::gdi {

// Keeps `draw` for the bitmap of a memory DC when that bitmap defers its
// drawing; false (nothing kept) otherwise, and the caller draws at once.
bool deferDraw(DcRecord &dc, std::function<void(DcRecord &)> draw);

// Plays what a bitmap keeps; the bitmap, or null when its pixels cannot be
// made.
BitmapRecord *playDeferred(BitmapRecord *bitmap);

// Keeps a DC's pen and brush alive while a kept piece needs them.
void pinDrawingObjects(const DcState &s);
void unpinDrawingObjects(const DcState &s);

} // namespace win::gdi
