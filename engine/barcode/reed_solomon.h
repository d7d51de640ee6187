// Reed-Solomon error correction over GF(256) with the field polynomial
// 0x11D, shared by QR Code and Micro QR. (PDF417 works over the prime field
// GF(929) and keeps its own arithmetic in pdf417_encode.cpp.)
#pragma once

#include <cstdint>

// Generator degrees the table holds: 1 to 68.
constexpr int32_t GF256_MAX_GENERATOR_DEGREE = 68;

// The ecCount error correction codewords of the dataCount codewords of one
// block: the remainder of data(x) * x^ecCount divided by the generator
// (x - a^0)(x - a^1)...(x - a^(ecCount-1)), highest term first, written to
// ec. ecCount 1 to GF256_MAX_GENERATOR_DEGREE.
void gf256Remainder(const uint8_t *data, int32_t dataCount, int32_t ecCount, uint8_t *ec);
