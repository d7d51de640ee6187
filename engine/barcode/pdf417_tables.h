// The fixed tables of PDF417 and MicroPDF417: the codeword bar-space
// patterns of the three clusters, the MicroPDF417 row address patterns and
// the MicroPDF417 versions.
#pragma once

#include <cstdint>

constexpr int32_t PDF417_CODEWORDS = 929;
constexpr int32_t PDF417_PATTERN_MODULES = 17;
extern const uint32_t PDF417_PATTERNS[3][PDF417_CODEWORDS];

constexpr int32_t MICRO_PDF417_ADDRESS_PATTERNS = 52;
constexpr int32_t MICRO_PDF417_ADDRESS_MODULES = 10;
extern const uint16_t MICRO_PDF417_SIDE_PATTERNS[MICRO_PDF417_ADDRESS_PATTERNS];   // left and right
extern const uint16_t MICRO_PDF417_CENTRE_PATTERNS[MICRO_PDF417_ADDRESS_PATTERNS]; // 3 and 4 columns

struct MicroPdf417Version {
    int32_t columns, rows;
    int32_t errorCodewords;
    int32_t capacity; // data codewords this encoder puts in (one below what the version offers)
    int32_t leftPattern, centrePattern, rightPattern; // of the first row, 1-52 (centre 0: none)
    int32_t firstCluster;                             // 0, 1, 2 for clusters 0, 3, 6
};
constexpr int32_t MICRO_PDF417_VERSION_COUNT = 34;
extern const MicroPdf417Version MICRO_PDF417_VERSIONS[MICRO_PDF417_VERSION_COUNT];
