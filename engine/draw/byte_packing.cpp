/*
 * Runs zlib over whole buffers in memory: each call sets up its own stream, makes one pass and
 * ends the stream again, so nothing is shared between calls. Results of 0 or more are lengths,
 * negative ones name the stage that failed.
 */
#include "draw/byte_packing.h"

#include <cstdio>
#include <zlib.h>

int32_t deflateBufferCapacity(int32_t inputLength) {
    if (inputLength < 0) return 0;
    return static_cast<int32_t>(compressBound(static_cast<uLong>(inputLength)));
}

int32_t deflateBuffer(int32_t inputLength, const uint8_t *input, uint8_t *output) {
    if (inputLength < 0 || (inputLength > 0 && !input) || !output) return -11;
    // Zeroed allocator fields make zlib use its own default allocation.
    z_stream stream{};
    if (deflateInit(&stream, Z_DEFAULT_COMPRESSION) != Z_OK) return -11;
    // The caller's buffer holds zlib's bound, so one Z_FINISH call always ends
    // the stream, stored blocks included.
    stream.next_in = const_cast<Bytef *>(input);
    stream.avail_in = static_cast<uInt>(inputLength);
    stream.next_out = output;
    stream.avail_out = static_cast<uInt>(deflateBufferCapacity(inputLength));
    int rc = deflate(&stream, Z_FINISH);
    if (rc != Z_STREAM_END && rc != Z_OK) {
        // The stream's internal state must be released on failure too, or it would leak.
        deflateEnd(&stream);
        return -12;
    }
    // Z_OK means the output filled up before the stream ended, which is reported as -15 below.
    bool finished = rc == Z_STREAM_END;
    auto length = static_cast<int32_t>(stream.total_out);
    if (deflateEnd(&stream) != Z_OK || !finished) {
        std::fprintf(stderr, "deflateEnd: %s\n", stream.msg ? stream.msg : "???");
        return -15;
    }
    return length;
}

int32_t inflateBuffer(int32_t inputLength, const uint8_t *input, int32_t capacity,
                      uint8_t *output) {
    if (inputLength < 0 || capacity < 0 || (inputLength > 0 && !input) ||
        (capacity > 0 && !output))
        return -16;
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) return -16;
    stream.next_in = const_cast<Bytef *>(input);
    stream.avail_in = static_cast<uInt>(inputLength);
    stream.next_out = output;
    stream.avail_out = static_cast<uInt>(capacity);
    // Empty input passes the checks above, but inflate can make no progress on it and the result
    // is -17.
    int rc = inflate(&stream, Z_NO_FLUSH);
    if (rc != Z_STREAM_END && rc != Z_OK) {
        inflateEnd(&stream);
        return -17;
    }
    auto length = static_cast<int32_t>(stream.total_out);
    if (inflateEnd(&stream) != Z_OK) return -20;
    return length;
}
