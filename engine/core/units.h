// Unit conversions shared by every subsystem. Lengths cross the interface in
// hundredths of a millimetre, forms are laid out in twips, devices count dots.
// Intermediate products are taken in 64 bits so large values do not wrap;
// divisions truncate toward zero.
#pragma once

#include <cstdint>

int32_t hundredthMmToTwips(int32_t v);                       // v * 1000 / 1763
int32_t devicePixelsToHundredthMm(int32_t v, int32_t dpi);  // v * 2540 / dpi, rounded
int32_t hundredthMmToPixels(int32_t v, int32_t dpi);        // v * 100 / (254000 / dpi)
int32_t mm100ToDevice(int32_t value, int32_t dpi);           // value * 1000 / (2540000 / dpi)
