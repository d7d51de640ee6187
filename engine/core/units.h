// Unit conversions shared by every subsystem. Lengths cross the interface in
// hundredths of a millimetre, forms are laid out in twips, devices count dots.
// Intermediate products are taken in 64 bits so large values do not wrap;
// divisions truncate toward zero.
#pragma once

#include <algorithm>
#include <cstdint>

// v held to the 32-bit range: what the 64-bit intermediates come back as.
inline int32_t saturateToInt32(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

int32_t hundredthMmToTwips(int32_t v);                     // v * 1000 / 1763
int32_t devicePixelsToHundredthMm(int32_t v, int32_t dpi); // v * 2540 / dpi, rounded
int32_t hundredthMmToPixels(int32_t v, int32_t dpi);       // v * 100 / (254000 / dpi)
int32_t mm100ToDevice(int32_t value, int32_t dpi);         // value * 1000 / (2540000 / dpi)

// (int)((v * 254.0 + 253) / 1440), in floating point.
int32_t twipsToTenthMm(int32_t v);
// v * 1764 / 1000 (v may be a far edge, start plus size, in 64 bits).
int32_t twipsToHundredthMm(int64_t v);
// (v * 2540 + 1270) / dpi; 0 for 0 (and for a resolution of 0).
int32_t dotsToHundredthMm(int32_t v, int32_t dpi);
// v * dpi / 1440.
int32_t twipsToDots(int32_t v, int32_t dpi);
// The same two conversions in floating point, as the effect placement
// counts: v * 1000 / 1763.888888888889 and dpi * v / 1440.
double hundredthMmToTwipsExact(double v);
double twipsToDotsExact(double v, int32_t dpi);
