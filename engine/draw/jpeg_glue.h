// The pieces this engine plugs into libjpeg: error manager, data source,
// memory destination and the marker processor. Only the JPEG adapters use it.
#pragma once

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include <jpeglib.h>

inline constexpr size_t JPEG_IO_BUFFER_SIZE = 4096;

// The standard error manager, silenced, whose fatal errors jump back to
// `jump` so that they end the call and never the process.
struct JpegErrorManager {
    jpeg_error_mgr pub;
    jmp_buf jump;
};
jpeg_error_mgr *jpegUseErrorManager(JpegErrorManager *manager);

// Input from a standard I/O stream, or from `size` bytes at `data`.
void jpegUseSource(j_decompress_ptr cinfo, FILE *stream, const uint8_t *data, size_t size);
// Whether the input, whole, is long enough for the picture its header
// claims: Huffman-coded data makes at most 512 pixels of a byte (one bit a
// block's DC), so a file far shorter than that is refused before the
// picture is allocated. Arithmetic-coded pictures are not bounded here.
bool jpegDataCanFill(j_decompress_ptr cinfo);
// COM and APP12 markers are skipped unread.
boolean jpegSkipTextMarker(j_decompress_ptr cinfo);

// Output into a growing block from the runtime heap.
struct JpegMemoryDest {
    jpeg_destination_mgr pub;
    JOCTET *buffer;
    uint8_t *bytes;
    size_t size;
    size_t capacity;
};
void jpegUseDest(j_compress_ptr cinfo, JpegMemoryDest *dest);
