// The I/O that the PNG adapters attach to libpng objects: a standard I/O
// stream, a file handle, or a memory block (reading a PNG of known length;
// writing into a growing block).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include <png.h>

#include "platform/win.h"

inline constexpr size_t PNG_SIGNATURE_BYTES = 8;

struct PngStream {
    FILE *stream;
    win::HANDLE handle;
    const uint8_t *memory;
    size_t memorySize;
    uint8_t *output; // runtime heap
    uint32_t outputCount;
    size_t outputCapacity;
    size_t readOffset;
};

// Attaches `s` to a read or write object; reading continues after the
// signature, which the loader has already looked at.
void pngInitStream(png_structp png, PngStream *s, bool reading, FILE *stream, win::HANDLE handle,
                   const uint8_t *memory, size_t memorySize);

// libpng messages go nowhere; errors jump back to the caller's png_jmpbuf.
void pngSilentError(png_structp png, png_const_charp message);
void pngSilentWarning(png_structp png, png_const_charp message);
