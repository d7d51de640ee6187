// QR Code (model 2) and Micro QR encoding: the text's character classes,
// its runs of modes, the version choice, the bit stream with terminator and
// padding, Reed-Solomon error correction and block interleaving. The result
// is the final codeword sequence that qr_matrix lays out.
#pragma once

#include <cstdint>
#include <vector>

constexpr int32_t QR_LEVEL_L = 0, QR_LEVEL_M = 1, QR_LEVEL_Q = 2, QR_LEVEL_H = 3;
constexpr int32_t QR_MAX_VERSION = 40;
constexpr int32_t MICRO_QR_MAX_VERSION = 4;
constexpr int32_t QR_AUTO_MASK = 8;

constexpr uint8_t QR_RUN_NUMERIC = 0, QR_RUN_ALPHANUMERIC = 1, QR_RUN_BYTE = 2, QR_RUN_KANJI = 3;

// Modules per side.
inline int32_t qrModules(int32_t version) { return 17 + 4 * version; }
inline int32_t microQrModules(int32_t version) { return 9 + 2 * version; }

// One group of equal blocks of a version and level.
struct QrBlockGroup {
    int32_t blocks;
    int32_t codewords;     // per block
    int32_t dataCodewords; // per block
};

struct QrVersionInfo {
    int32_t totalCodewords;
    int32_t dataCodewords[4]; // by level L, M, Q, H
    int32_t alignmentCount;   // alignment centre coordinates other than 6
    int32_t alignment[6];
    QrBlockGroup groups[4][2]; // by level; the second group holds one data codeword more (or no blocks)
};
// Versions 1 to 40.
const QrVersionInfo &qrVersionInfo(int32_t version);

struct MicroQrVersionInfo {
    int32_t totalCodewords;
    int32_t dataCodewords[3]; // L, M, Q; 0 where the version lacks the level
    int32_t capacityBits[3];
};
// Versions 1 to 4 (M1 to M4).
const MicroQrVersionInfo &microQrVersionInfo(int32_t version);

// A run of one mode over `length` bytes of the text (a kanji character
// counts 2).
struct QrRun {
    uint8_t mode;
    int32_t length;
};

// Exact bits of a run, header included: QR Code by version class (0 for
// versions 1-9, 1 for 10-26, 2 for 27-40), Micro QR by version.
int32_t qrRunBits(uint8_t mode, int32_t length, int32_t versionClass);
int32_t microQrRunBits(uint8_t mode, int32_t length, int32_t version);

// The runs of the text after the initial split by character class and the
// two merge passes, for a QR Code version class (micro false) or a Micro QR
// version (micro true). False when a class the Micro QR version cannot hold
// occurs.
bool segmentQrText(const uint8_t *text, int32_t length, bool micro, int32_t classOrVersion,
                   std::vector<QrRun> &runs);

// Whether text[0], text[1] is a character of the kanji mode: a valid
// Shift_JIS double-byte character in the kanji ranges.
bool isQrKanjiPair(uint8_t first, uint8_t second);

// The encoded symbol: its version and its final codeword sequence (for M1
// and M3 a continuous bit string padded to whole bytes).
struct QrCodewords {
    int32_t version = 0;
    std::vector<uint8_t> codewords;
};

// Encodes length bytes of text at level (QR_LEVEL_*) into the requested
// version (0 = the smallest that holds it). False when the text is empty,
// does not fit the requested version or any version, or (Micro QR) holds a
// class or level the version cannot.
bool encodeQrCodewords(const uint8_t *text, int32_t length, int32_t level, int32_t version, QrCodewords &out);
bool encodeMicroQrCodewords(const uint8_t *text, int32_t length, int32_t level, int32_t version,
                            QrCodewords &out);
