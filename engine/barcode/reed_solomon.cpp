/*
 * Computes error correction codewords by polynomial division over GF(256). Logarithm and power
 * tables turn multiplication into addition, and the generators of the supported degrees are stored
 * as logarithms, ready for that addition. Everything is built once, on the first call, and just
 * read afterwards.
 */
#include "barcode/reed_solomon.h"

#include <array>
#include <cstring>

namespace {

constexpr int32_t FIELD_POLYNOMIAL = 0x11D;

struct Gf256Tables {
    std::array<uint8_t, 512> exp{}; // doubled, so exp[a + b] needs no reduction
    // Zero has no logarithm; its entry stays 0, so code tests for zero before looking it up.
    std::array<int32_t, 256> log{};
    // generators[e][j]: log of the coefficient of x^(e-j) of the degree-e
    // generator (j = 0 is the leading 1).
    std::array<std::array<uint8_t, GF256_MAX_GENERATOR_DEGREE + 1>, GF256_MAX_GENERATOR_DEGREE + 1>
        generators{};
};

Gf256Tables makeTables() {
    Gf256Tables t;
    int32_t v = 1;
    for (int32_t i = 0; i < 255; ++i) {
        t.exp[i] = static_cast<uint8_t>(v);
        t.log[v] = i;
        v <<= 1;
        if (v & 0x100) v ^= FIELD_POLYNOMIAL;
    }
    // Two logarithms add up to at most 508, inside the doubled table.
    for (int32_t i = 255; i < 512; ++i) t.exp[i] = t.exp[i - 255];
    // Multiply out (x - a^i) one factor at a time, coefficients as values.
    std::array<uint8_t, GF256_MAX_GENERATOR_DEGREE + 1> poly{};
    poly[0] = 1;
    for (int32_t degree = 1; degree <= GF256_MAX_GENERATOR_DEGREE; ++degree) {
        const int32_t root = degree - 1;
        // Downwards, so poly[j - 1] still holds the coefficient of the previous degree.
        for (int32_t j = degree; j >= 1; --j) {
            const uint8_t shifted = poly[j - 1] ? t.exp[t.log[poly[j - 1]] + root] : 0;
            poly[j] ^= shifted;
        }
        for (int32_t j = 0; j <= degree; ++j) t.generators[degree][j] = static_cast<uint8_t>(t.log[poly[j]]);
    }
    return t;
}

const Gf256Tables &tables() {
    // Initialised once, even when several threads make the first call.
    static const Gf256Tables t = makeTables();
    return t;
}

} // namespace

void gf256Remainder(const uint8_t *data, int32_t dataCount, int32_t ecCount, uint8_t *ec) {
    const Gf256Tables &t = tables();
    const uint8_t *generator = t.generators[ecCount].data();
    std::array<uint8_t, GF256_MAX_GENERATOR_DEGREE> remainder{};
    for (int32_t i = 0; i < dataCount; ++i) {
        const uint8_t lead = data[i] ^ remainder[0];
        // Shifts the remainder by one term; the ranges overlap, hence memmove.
        std::memmove(remainder.data(), remainder.data() + 1, static_cast<size_t>(ecCount - 1));
        remainder[ecCount - 1] = 0;
        // A zero lead subtracts nothing, and its table logarithm would be wrong.
        if (lead == 0) continue;
        const int32_t leadLog = t.log[lead];
        for (int32_t j = 1; j <= ecCount; ++j) remainder[j - 1] ^= t.exp[generator[j] + leadLog];
    }
    std::memcpy(ec, remainder.data(), static_cast<size_t>(ecCount));
}
