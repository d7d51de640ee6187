// The additive scrambler that packed data (built-in textures, packed
// recordings) runs through after deflate. Writers and readers, the print
// service included, share these values.
#pragma once

#include <cstdint>

constexpr int SCRAMBLE_TABLE_SIZE = 50;
constexpr uint8_t SCRAMBLE_TABLE[SCRAMBLE_TABLE_SIZE] = {
    0x3b, 0xa7, 0x12, 0xe9, 0x5c, 0x81, 0xd4, 0x2f, 0x66, 0xb0, 0x07, 0x9e, 0x43, 0xf1, 0x28, 0x7d, 0xc5,
    0x1a, 0x8b, 0x54, 0xee, 0x39, 0xa2, 0x6f, 0x0c, 0xd8, 0x95, 0x21, 0x7a, 0xbf, 0x4e, 0x03, 0xca, 0x68,
    0x17, 0xf6, 0x8d, 0x32, 0xab, 0x59, 0xe0, 0x1c, 0x76, 0xc3, 0x4a, 0x9b, 0x05, 0xdd, 0x60, 0xb8};

// The scrambler key used when the registry names none; 14 letters and digits.
constexpr const char *DEFAULT_PACK_KEY = "Zu7dUva3Kb9r2T";
// Where a site's own key lives (REG_SZ, up to PACK_KEY_MAX characters).
constexpr const char *PACK_KEY_REGISTRY_PATH = "Software\\KOBA\\ZudUva";
constexpr const char *PACK_KEY_REGISTRY_VALUE = "PackKey";
constexpr int PACK_KEY_MAX = 64;
