// The engine's own exports over libpng: the four-parameter png_init_io and
// SaveBitmapAsPngFile (both declared for callers outside the engine; see
// the public header for SaveBitmapAsPngFile).
#pragma once

#include <cstdint>
#include <cstdio>

// Size of SaveBitmapAsPngFile's test picture.
inline constexpr int32_t PNG_TEST_PICTURE_WIDTH = 400;
inline constexpr int32_t PNG_TEST_PICTURE_HEIGHT = 320;

// What png_init_io does for a libpng object: a stream alone is read and
// written as libpng itself does it; a file handle or a memory block is read
// from; with none of the three the object writes into a growing block.
void pngAttachIo(void *png, FILE *stream, void *handle, const void *memory);
