/*
 * Packs bytes by deflating them with zlib and then shifting each byte by a table entry chosen by a
 * key; unpacking undoes the two steps in reverse order. The calls without a key ask packKey each
 * time, so data packed under one registry setting needs the same setting to be unpacked. Lengths
 * are returned as zero or more, failures as negative codes.
 */
#include "core/byte_packing.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <zlib.h>

#include "core/packing_format.h"
#include "platform/win.h"

int32_t deflateBufferCapacity(int32_t inputLength) {
    if (inputLength < 0) return 0;
    return static_cast<int32_t>(compressBound(static_cast<uLong>(inputLength)));
}

// The output's size is not passed: it must have at least deflateBufferCapacity(inputLength) bytes,
// which is what zlib is told. Returns the deflated length.
int32_t deflateBuffer(int32_t inputLength, const uint8_t *input, uint8_t *output) {
    if (inputLength < 0 || (inputLength > 0 && !input) || !output) return -11;
    z_stream stream{};
    if (deflateInit(&stream, Z_DEFAULT_COMPRESSION) != Z_OK) return -11;
    // The caller's buffer holds zlib's bound, so one Z_FINISH call always ends
    // the stream, stored blocks included.
    stream.next_in = const_cast<Bytef *>(input);
    stream.avail_in = static_cast<uInt>(inputLength);
    stream.next_out = output;
    stream.avail_out = static_cast<uInt>(deflateBufferCapacity(inputLength));
    int rc = deflate(&stream, Z_FINISH);
    // Z_OK here means that the stream did not finish; it passes this test and is refused below
    // with -15, after the stream is freed.
    if (rc != Z_STREAM_END && rc != Z_OK) {
        deflateEnd(&stream);
        return -12;
    }
    bool finished = rc == Z_STREAM_END;
    auto length = static_cast<int32_t>(stream.total_out);
    if (deflateEnd(&stream) != Z_OK || !finished) {
        std::fprintf(stderr, "deflateEnd: %s\n", stream.msg ? stream.msg : "???");
        return -15;
    }
    return length;
}

// Returns the inflated length. After a failure the output may already hold part of the data.
int32_t inflateBuffer(int32_t inputLength, const uint8_t *input, int32_t capacity, uint8_t *output) {
    if (inputLength < 0 || capacity < 0 || (inputLength > 0 && !input) || (capacity > 0 && !output)) return -16;
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) return -16;
    stream.next_in = const_cast<Bytef *>(input);
    stream.avail_in = static_cast<uInt>(inputLength);
    stream.next_out = output;
    stream.avail_out = static_cast<uInt>(capacity);
    // Only a stream that reaches its end (checksum included) is the data;
    // one cut short, damaged or larger than the capacity is refused.
    int rc = Z_OK;
    while (rc == Z_OK) rc = inflate(&stream, Z_NO_FLUSH);
    // The loop cannot hang on a short stream or a full output: inflate then makes no progress and
    // returns Z_BUF_ERROR.
    if (rc != Z_STREAM_END) {
        inflateEnd(&stream);
        return -17;
    }
    auto length = static_cast<int32_t>(stream.total_out);
    if (inflateEnd(&stream) != Z_OK) return -20;
    return length;
}

namespace {

// The table entry depends on the position and the key byte there, not on the data, so the same
// call with the opposite sign restores the input, and input and output may be the same buffer. An
// empty key fails even when there is nothing to do.
int32_t applyScrambler(const uint8_t *input, uint8_t *output, int32_t count, const char *key, int sign) {
    const size_t keyLength = key ? std::strlen(key) : 0;
    if (keyLength == 0) return -1;
    if (count <= 0) return 0;
    if (!input || !output) return -1;
    for (int32_t i = 0; i < count; ++i) {
        const auto k = static_cast<unsigned char>(key[static_cast<size_t>(i) % keyLength]);
        const int j = static_cast<int>((static_cast<uint32_t>(i) + k) % SCRAMBLE_TABLE_SIZE);
        // The cast wraps modulo 256, which makes the step reversible: with an entry of 10, 250
        // becomes 4, and 4 becomes 250 again.
        output[i] = static_cast<uint8_t>(input[i] + sign * SCRAMBLE_TABLE[j]);
    }
    return 0;
}

// Accepts printable ASCII without the space. The casts matter where char is signed, as bytes from
// 0x80 would compare as negative.
bool usableKey(const char *text, size_t length) {
    if (length == 0) return false;
    for (size_t i = 0; i < length; ++i)
        if (static_cast<unsigned char>(text[i]) < 0x21 || static_cast<unsigned char>(text[i]) > 0x7e)
            return false;
    return true;
}

} // namespace

int32_t scrambleBytes(const uint8_t *input, uint8_t *output, int32_t count, const char *key) {
    return applyScrambler(input, output, count, key, 1) == 0 ? 0 : -1;
}

int32_t unscrambleBytes(const uint8_t *input, uint8_t *output, int32_t count, const char *key) {
    return applyScrambler(input, output, count, key, -1);
}

std::string packKey() {
    win::HKEY key = nullptr;
    if (win::RegOpenKeyExA(win::HKEY_LOCAL_MACHINE, PACK_KEY_REGISTRY_PATH, 0, win::KEY_READ, &key) !=
        win::ERROR_SUCCESS)
        return DEFAULT_PACK_KEY;
    // One byte more than the query may fill, so the text stays terminated even if the stored value
    // has no final zero. A longer value makes the query fail and gives the default.
    char value[PACK_KEY_MAX + 2] = {};
    win::DWORD type = 0;
    win::DWORD size = PACK_KEY_MAX + 1;
    const auto rc = win::RegQueryValueExA(key, PACK_KEY_REGISTRY_VALUE, nullptr, &type,
                                          reinterpret_cast<win::BYTE *>(value), &size);
    win::RegCloseKey(key);
    if (rc != win::ERROR_SUCCESS || type != win::REG_SZ) return DEFAULT_PACK_KEY;
    const size_t length = strnlen(value, PACK_KEY_MAX + 1);
    // A printable text of sensible length only; anything else keeps the
    // default rather than packing with a key nobody can repeat.
    if (length > PACK_KEY_MAX || !usableKey(value, length)) return DEFAULT_PACK_KEY;
    return std::string(value, length);
}

int32_t packBytes(int32_t inputLength, const uint8_t *input, uint8_t *output) {
    // The temporary key string lives until the call returns, so its pointer stays valid
    // throughout.
    return packBytesWithKey(inputLength, input, output, packKey().c_str());
}

int32_t unpackBytes(int32_t packedLength, const uint8_t *packed, int32_t capacity, uint8_t *output) {
    return unpackBytesWithKey(packedLength, packed, capacity, output, packKey().c_str());
}

// The output needs only inputLength bytes: 100 bytes that deflate to 60 return 60, and those that
// grow to 105 return -2 with the output untouched. Empty input also gives -2, since even an empty
// zlib stream has some bytes.
int32_t packBytesWithKey(int32_t inputLength, const uint8_t *input, uint8_t *output, const char *key) {
    if (inputLength < 0 || (inputLength > 0 && !input) || !output) return -2;
    const int32_t capacity = deflateBufferCapacity(inputLength);
    // Deflated into a buffer of its own, because zlib's bound can exceed the size of the caller's
    // output.
    std::unique_ptr<uint8_t[]> work(new (std::nothrow) uint8_t[static_cast<size_t>(capacity)]);
    if (!work) return -1;
    const int32_t length = deflateBuffer(inputLength, input, work.get());
    // The output holds the input's length: data that does not shrink is
    // not packed.
    if (length <= 0 || length > inputLength) return -2;
    if (scrambleBytes(work.get(), output, length, key) != 0) return -2;
    return length;
}

int32_t unpackBytesWithKey(int32_t packedLength, const uint8_t *packed, int32_t capacity, uint8_t *output,
                           const char *key) {
    if (packedLength < 0 || (packedLength > 0 && !packed)) return -1;
    std::unique_ptr<uint8_t[]> work(new (std::nothrow)
                                        uint8_t[static_cast<size_t>(packedLength > 0 ? packedLength : 1)]);
    if (!work) return -1;
    if (unscrambleBytes(packed, work.get(), packedLength, key) != 0) return -1;
    // A different key is not noticed until here, where the wrongly restored bytes fail as a
    // damaged stream.
    return inflateBuffer(packedLength, work.get(), capacity, output);
}
