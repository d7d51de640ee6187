/*
 * Checks deflateBuffer and inflateBuffer against each other and against zlib's own uncompress.
 * Generated input is packed into a buffer sized by deflateBufferCapacity, and the returned length,
 * not the capacity, is what gets passed on for reading back. The second half feeds the reader
 * damaged, truncated and negative-length input and pins the error codes that callers see.
 */
#include "core/byte_packing.h"

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

namespace {

// Gives the same bytes on each run: the generator has a fixed seed, and other kinds repeat a
// nine-byte line of page operators that compresses well. Size 0 gives an empty vector, whose
// data() may be null.
std::vector<uint8_t> sample(const std::string &kind, size_t size) {
    std::vector<uint8_t> bytes(size);
    std::mt19937 random(7);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = kind == "random" ? static_cast<uint8_t>(random())
                                    : static_cast<uint8_t>("q 0 0 m\r\n"[i % 9]);
    return bytes;
}

// Short and incompressible inputs are the ones a capacity of the input length
// could not hold.
TEST(BytePacking, DeflateRoundTripsEveryInputSize) {
    const std::pair<const char *, size_t> cases[] = {{"text", 0},        {"text", 1},      {"text", 3},
                                                     {"random", 1},      {"random", 17},   {"random", 4096},
                                                     {"random", 300000}, {"text", 1000000}};
    for (const auto &[kind, size] : cases) {
        SCOPED_TRACE(std::string(kind) + " " + std::to_string(size));
        std::vector<uint8_t> input = sample(kind, size);
        const int32_t capacity = deflateBufferCapacity(static_cast<int32_t>(size));
        ASSERT_GE(capacity, static_cast<int32_t>(size));
        std::vector<uint8_t> packed(static_cast<size_t>(capacity));
        int32_t length = deflateBuffer(static_cast<int32_t>(size), input.data(), packed.data());
        // Holds for empty input too, since a zlib stream carries a header and a checksum even
        // around no data.
        ASSERT_GT(length, 0);
        ASSERT_LE(length, capacity);

        // zlib itself reads the stream back ...
        std::vector<uint8_t> check(size + 1);
        // On entry this is the room available and on return the bytes written. The spare byte
        // keeps the buffer non-empty for size 0 and lets an overlong result show up as a wrong
        // length.
        uLongf checkLength = static_cast<uLongf>(check.size());
        ASSERT_EQ(uncompress(check.data(), &checkLength, packed.data(), static_cast<uLong>(length)), Z_OK);
        ASSERT_EQ(checkLength, size);
        // ... and so does inflateBuffer.
        std::vector<uint8_t> back(size + 16);
        ASSERT_EQ(inflateBuffer(length, packed.data(), static_cast<int32_t>(back.size()), back.data()),
                  static_cast<int32_t>(size));
        back.resize(size);
        EXPECT_EQ(back, input);
    }
}

TEST(BytePacking, InflateRefusesDamagedData) {
    std::vector<uint8_t> input = sample("text", 5000);
    std::vector<uint8_t> packed(static_cast<size_t>(deflateBufferCapacity(5000)));
    int32_t length = deflateBuffer(5000, input.data(), packed.data());
    ASSERT_GT(length, 10);
    // Larger than the 5000 bytes packed, so the failures below come from the data and not from
    // lack of room.
    std::vector<uint8_t> out(6000);
    std::vector<uint8_t> damaged(packed.begin(), packed.begin() + length);
    damaged[0] = 0x00; // no zlib header
    EXPECT_EQ(inflateBuffer(length, damaged.data(), 6000, out.data()), -17);
    // The first two bytes are a valid zlib header; the 0xFF after them selects the reserved block
    // type, so decoding fails inside the body this time.
    const uint8_t garbage[] = {0x78, 0x9C, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(inflateBuffer(sizeof garbage, garbage, 6000, out.data()), -17);
    // Output capacity smaller than the data: only what fits, never more.
    int32_t partial = inflateBuffer(length, packed.data(), 100, out.data());
    EXPECT_TRUE(partial == 100 || partial == -17) << partial;
    // A negative length has its own code, -16, apart from the -17 for bad data.
    EXPECT_EQ(inflateBuffer(-1, packed.data(), 100, out.data()), -16);
}

} // namespace
