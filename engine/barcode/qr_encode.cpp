#include "barcode/qr_encode.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "barcode/reed_solomon.h"
#include "platform/win.h"

namespace {

// ---- version tables ----

constexpr uint8_t EC_PER_BLOCK[4][QR_MAX_VERSION] = {
    {7,  10, 15, 20, 26, 18, 20, 24, 30, 18, 20, 24, 26, 30, 22, 24, 28, 30, 28, 28,
     28, 28, 30, 30, 26, 28, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30},
    {10, 16, 26, 18, 24, 16, 18, 22, 22, 26, 30, 22, 22, 24, 24, 28, 28, 26, 26, 26,
     26, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28},
    {13, 22, 18, 26, 18, 24, 18, 22, 20, 24, 28, 26, 24, 20, 30, 24, 28, 28, 26, 30,
     28, 30, 30, 30, 30, 28, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30},
    {17, 28, 22, 16, 22, 28, 26, 26, 24, 28, 24, 28, 22, 24, 24, 30, 28, 28, 26, 28,
     30, 24, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30},
};

constexpr uint8_t BLOCKS[4][QR_MAX_VERSION] = {
    {1, 1, 1, 1,  1,  2,  2,  2,  2,  4,  4,  4,  4,  4,  6,  6,  6,  6,  7,  8,
     8, 9, 9, 10, 12, 12, 12, 13, 14, 15, 16, 17, 18, 19, 19, 20, 21, 22, 24, 25},
    {1,  1,  1,  2,  2,  4,  4,  4,  5,  5,  5,  8,  9,  9,  10, 10, 11, 13, 14, 16,
     17, 17, 18, 20, 21, 23, 25, 26, 28, 29, 31, 33, 35, 37, 38, 40, 43, 45, 47, 49},
    {1,  1,  2,  2,  4,  4,  6,  6,  8,  8,  8,  10, 12, 16, 12, 17, 16, 18, 21, 20,
     23, 23, 25, 27, 29, 34, 34, 35, 38, 40, 43, 45, 48, 51, 53, 56, 59, 62, 65, 68},
    {1,  1,  2,  4,  4,  4,  5,  6,  8,  8,  11, 11, 16, 16, 18, 16, 19, 21, 25, 25,
     25, 34, 30, 32, 35, 37, 40, 42, 45, 48, 51, 54, 57, 60, 63, 66, 70, 74, 77, 81},
};

// Modules left for codewords: the whole square less the function patterns
// and the format and version information.
int32_t dataModules(int32_t version) {
    int32_t n = (16 * version + 128) * version + 64;
    if (version >= 2) {
        const int32_t align = version / 7 + 2;
        n -= (25 * align - 10) * align - 55;
        if (version >= 7) n -= 36;
    }
    return n;
}

// Alignment centres other than 6, evenly spaced back from n - 7.
void alignmentCentres(int32_t version, QrVersionInfo &v) {
    v.alignmentCount = 0;
    if (version == 1) return;
    const int32_t count = version / 7 + 2;
    const int32_t step = version == 32 ? 26 : (version * 4 + count * 2 + 1) / (count * 2 - 2) * 2;
    v.alignmentCount = count - 1;
    int32_t position = qrModules(version) - 7;
    for (int32_t i = count - 2; i >= 0; --i, position -= step) v.alignment[i] = position;
}

std::array<QrVersionInfo, QR_MAX_VERSION> makeVersionTable() {
    std::array<QrVersionInfo, QR_MAX_VERSION> table{};
    for (int32_t version = 1; version <= QR_MAX_VERSION; ++version) {
        QrVersionInfo &v = table[version - 1];
        v.totalCodewords = dataModules(version) / 8;
        alignmentCentres(version, v);
        for (int32_t level = 0; level < 4; ++level) {
            const int32_t blocks = BLOCKS[level][version - 1];
            const int32_t ec = EC_PER_BLOCK[level][version - 1];
            const int32_t shortLength = v.totalCodewords / blocks;
            const int32_t longBlocks = v.totalCodewords % blocks;
            v.dataCodewords[level] = v.totalCodewords - blocks * ec;
            v.groups[level][0] = {blocks - longBlocks, shortLength, shortLength - ec};
            v.groups[level][1] = {longBlocks, shortLength + 1, shortLength + 1 - ec};
        }
    }
    return table;
}

constexpr MicroQrVersionInfo MICRO_VERSIONS[MICRO_QR_MAX_VERSION] = {
    {5, {3, 0, 0}, {20, 0, 0}},
    {10, {5, 4, 0}, {40, 32, 0}},
    {17, {11, 9, 0}, {84, 68, 0}},
    {24, {16, 14, 10}, {128, 112, 80}},
};

// Character count bits: QR Code by class, Micro QR by version (0 where the
// version has no such mode).
constexpr int32_t QR_COUNT_BITS[4][3] = {{10, 12, 14}, {9, 11, 13}, {8, 16, 16}, {8, 10, 12}};
constexpr int32_t MICRO_COUNT_BITS[4][4] = {{3, 4, 5, 6}, {0, 3, 4, 5}, {0, 0, 4, 5}, {0, 0, 3, 4}};

int32_t versionClass(int32_t version) { return version <= 9 ? 0 : version <= 26 ? 1 : 2; }
constexpr int32_t FIRST_OF_CLASS[3] = {1, 10, 27};
constexpr int32_t LAST_OF_CLASS[3] = {9, 26, 40};

// ---- character classes ----

int32_t alphanumericValue(uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    switch (c) {
    case ' ': return 36;
    case '$': return 37;
    case '%': return 38;
    case '*': return 39;
    case '+': return 40;
    case '-': return 41;
    case '.': return 42;
    case '/': return 43;
    case ':': return 44;
    default: return -1;
    }
}

// The class at text[i] and the bytes it takes.
uint8_t classAt(const uint8_t *text, int32_t length, int32_t i, int32_t &bytes) {
    bytes = 1;
    if (i + 1 < length && isQrKanjiPair(text[i], text[i + 1])) {
        bytes = 2;
        return QR_RUN_KANJI;
    }
    if (text[i] >= '0' && text[i] <= '9') return QR_RUN_NUMERIC;
    if (alphanumericValue(text[i]) >= 0) return QR_RUN_ALPHANUMERIC;
    return QR_RUN_BYTE;
}

// ---- run costs ----

int32_t dataBits(uint8_t mode, int32_t n) {
    switch (mode) {
    case QR_RUN_NUMERIC: return 10 * (n / 3) + (n % 3 == 1 ? 4 : n % 3 == 2 ? 7 : 0);
    case QR_RUN_ALPHANUMERIC: return 11 * (n / 2) + (n % 2 ? 6 : 0);
    case QR_RUN_BYTE: return 8 * n;
    default: return 13 * (n / 2);
    }
}

// The rules of one attempt: QR Code by class or Micro QR by version.
struct Rules {
    bool micro;
    int32_t level; // class or version
    int32_t modeBits() const { return micro ? level - 1 : 4; }
    int32_t countBits(uint8_t mode) const {
        return micro ? MICRO_COUNT_BITS[mode][level - 1] : QR_COUNT_BITS[mode][level];
    }
    int32_t cost(uint8_t mode, int32_t length) const {
        return modeBits() + countBits(mode) + dataBits(mode, length);
    }
    int32_t cost(const QrRun &r) const { return cost(r.mode, r.length); }
    int32_t byteHeader() const { return modeBits() + countBits(QR_RUN_BYTE); }
};

bool isPair(uint8_t a, uint8_t b, uint8_t x, uint8_t y) { return (a == x && b == y) || (a == y && b == x); }

// Numeric runs beside alphanumeric ones: joined into one alphanumeric run, or
// one of them given to a neighbouring byte run, where that saves bits.
void mergeNumericAlphanumeric(std::vector<QrRun> &runs, const Rules &rules) {
    size_t k = 0;
    while (k + 1 < runs.size()) {
        QrRun &a = runs[k], &b = runs[k + 1];
        if (!isPair(a.mode, b.mode, QR_RUN_NUMERIC, QR_RUN_ALPHANUMERIC)) {
            ++k;
            continue;
        }
        const int32_t joined = rules.cost(QR_RUN_ALPHANUMERIC, a.length + b.length);
        const int32_t separate = rules.cost(a) + rules.cost(b);
        if (joined >= separate) {
            ++k;
            continue;
        }
        bool hasA = k > 0 && runs[k - 1].mode == QR_RUN_BYTE;
        int32_t costA = 0;
        if (hasA) {
            costA = rules.cost(QR_RUN_BYTE, runs[k - 1].length + a.length) + rules.cost(b);
            if (costA > rules.cost(runs[k - 1]) + joined) hasA = false;
        }
        bool hasB = k + 2 < runs.size() && runs[k + 2].mode == QR_RUN_BYTE;
        int32_t costB = 0;
        if (hasB) {
            costB = rules.cost(a) + rules.cost(QR_RUN_BYTE, b.length + runs[k + 2].length);
            if (costB > rules.cost(runs[k + 2]) + joined) hasB = false;
        }
        if (hasA && (!hasB || costA < costB)) {
            runs[k - 1].length += a.length;
            runs.erase(runs.begin() + static_cast<std::ptrdiff_t>(k));
        } else if (hasB) {
            b.mode = QR_RUN_BYTE;
            b.length += runs[k + 2].length;
            runs.erase(runs.begin() + static_cast<std::ptrdiff_t>(k + 2));
        } else {
            if (k + 2 < runs.size() && runs[k + 2].mode == QR_RUN_ALPHANUMERIC) {
                b.length += runs[k + 2].length;
                runs.erase(runs.begin() + static_cast<std::ptrdiff_t>(k + 2));
            }
            runs[k].mode = QR_RUN_ALPHANUMERIC;
            runs[k].length += runs[k + 1].length;
            runs.erase(runs.begin() + static_cast<std::ptrdiff_t>(k + 1));
            if (k > 0 && runs[k - 1].mode == QR_RUN_ALPHANUMERIC) {
                runs[k - 1].length += runs[k].length;
                runs.erase(runs.begin() + static_cast<std::ptrdiff_t>(k));
            }
        }
    }
}

// Neighbouring runs joined into byte runs where one byte run costs less.
void mergeIntoBytes(std::vector<QrRun> &runs, const Rules &rules) {
    size_t l = 0;
    while (l + 1 < runs.size()) {
        const int32_t separate = rules.cost(runs[l]) + rules.cost(runs[l + 1]);
        int32_t merged = rules.cost(QR_RUN_BYTE, runs[l].length + runs[l + 1].length);
        if (l > 0 && runs[l - 1].mode == QR_RUN_BYTE) merged -= rules.byteHeader();
        if (l + 2 < runs.size() && runs[l + 2].mode == QR_RUN_BYTE) merged -= rules.byteHeader();
        if (separate <= merged) {
            ++l;
            continue;
        }
        if (l > 0 && runs[l - 1].mode == QR_RUN_BYTE) {
            runs[l - 1].length += runs[l].length;
            runs.erase(runs.begin() + static_cast<std::ptrdiff_t>(l));
            --l;
        }
        if (l + 2 < runs.size() && runs[l + 2].mode == QR_RUN_BYTE) {
            runs[l + 1].length += runs[l + 2].length;
            runs.erase(runs.begin() + static_cast<std::ptrdiff_t>(l + 2));
        }
        runs[l].mode = QR_RUN_BYTE;
        runs[l].length += runs[l + 1].length;
        runs.erase(runs.begin() + static_cast<std::ptrdiff_t>(l + 1));
        if (l > 0) --l;
    }
}

// ---- the bit stream ----

struct BitStream {
    uint8_t *bytes;
    int32_t capacityBits;
    int32_t position = 0; // -1 once an append overflowed

    void append(uint32_t value, int32_t count) {
        if (position < 0) return;
        if (position + count > capacityBits) {
            position = -1;
            return;
        }
        for (int32_t i = count - 1; i >= 0; --i, ++position)
            if ((value >> i) & 1) bytes[position >> 3] |= static_cast<uint8_t>(0x80 >> (position & 7));
    }
};

// QR Code mode indicators by mode code.
constexpr uint32_t QR_MODE_INDICATOR[4] = {0x1, 0x2, 0x4, 0x8};

uint32_t kanjiValue(uint8_t first, uint8_t second) {
    uint32_t c = (static_cast<uint32_t>(first) << 8 | second) - 0x8140;
    if (c > 0x1EBC) c = (static_cast<uint32_t>(first) << 8 | second) - 0xC140;
    return (c >> 8) * 0xC0 + (c & 0xFF);
}

// Emits every run; false when a count does not fit its field or the stream
// overflows.
bool emitRuns(const uint8_t *text, const std::vector<QrRun> &runs, const Rules &rules, BitStream &bits) {
    int32_t at = 0;
    for (const QrRun &run : runs) {
        const uint8_t *p = text + at;
        const int32_t n = run.length;
        const int32_t count = run.mode == QR_RUN_KANJI ? n / 2 : n;
        const int32_t countBits = rules.countBits(run.mode);
        if (count >= (1 << countBits)) return false;
        if (rules.micro) {
            if (rules.modeBits() > 0) bits.append(run.mode, rules.modeBits());
        } else {
            bits.append(QR_MODE_INDICATOR[run.mode], 4);
        }
        bits.append(static_cast<uint32_t>(count), countBits);
        switch (run.mode) {
        case QR_RUN_NUMERIC: {
            int32_t i = 0;
            for (; i + 3 <= n; i += 3)
                bits.append(
                    static_cast<uint32_t>((p[i] - '0') * 100 + (p[i + 1] - '0') * 10 + (p[i + 2] - '0')), 10);
            if (n - i == 2) bits.append(static_cast<uint32_t>((p[i] - '0') * 10 + (p[i + 1] - '0')), 7);
            if (n - i == 1) bits.append(static_cast<uint32_t>(p[i] - '0'), 4);
            break;
        }
        case QR_RUN_ALPHANUMERIC: {
            int32_t i = 0;
            for (; i + 2 <= n; i += 2)
                bits.append(static_cast<uint32_t>(alphanumericValue(p[i]) * 45 + alphanumericValue(p[i + 1])),
                            11);
            if (i < n) bits.append(static_cast<uint32_t>(alphanumericValue(p[i])), 6);
            break;
        }
        case QR_RUN_BYTE:
            for (int32_t i = 0; i < n; ++i) bits.append(p[i], 8);
            break;
        default:
            for (int32_t i = 0; i + 1 < n; i += 2) bits.append(kanjiValue(p[i], p[i + 1]), 13);
            break;
        }
        if (bits.position < 0) return false;
        at += n;
    }
    return true;
}

// Bit stream buffers: the data capacity of version 40-L and of M4.
constexpr int32_t QR_STREAM_BYTES = 2956;
constexpr int32_t MICRO_QR_STREAM_BYTES = 16;

// Segments and emits the text under one set of rules; the stream length in
// bits, or -1.
int32_t buildStream(const uint8_t *text, int32_t length, const Rules &rules, uint8_t *stream,
                    int32_t streamBytes) {
    std::vector<QrRun> runs;
    if (!segmentQrText(text, length, rules.micro, rules.level, runs)) return -1;
    std::memset(stream, 0, static_cast<size_t>(streamBytes));
    BitStream bits{stream, streamBytes * 8};
    if (!emitRuns(text, runs, rules, bits)) return -1;
    return bits.position;
}

// Pads the data codewords: `used` bytes hold the stream, the rest take
// 0xEC and 0x11 in turn.
void fillPadCodewords(uint8_t *data, int32_t used, int32_t count) {
    for (int32_t i = used, k = 0; i < count; ++i, ++k) data[i] = k % 2 == 0 ? 0xEC : 0x11;
}

void interleaveBlocks(const uint8_t *data, const QrBlockGroup (&groups)[2], std::vector<uint8_t> &out) {
    const int32_t blocks = groups[0].blocks + groups[1].blocks;
    const int32_t ec = groups[0].codewords - groups[0].dataCodewords;
    const int32_t dataTotal = groups[0].blocks * groups[0].dataCodewords +
                              groups[1].blocks * groups[1].dataCodewords;
    const int32_t shortData = groups[0].dataCodewords;
    out.assign(static_cast<size_t>(dataTotal + blocks * ec), 0);
    std::array<uint8_t, GF256_MAX_GENERATOR_DEGREE> ecBytes{};
    int32_t start = 0;
    for (int32_t b = 0; b < blocks; ++b) {
        const int32_t count = b < groups[0].blocks ? shortData : shortData + 1;
        const uint8_t *block = data + start;
        for (int32_t i = 0; i < shortData; ++i) out[static_cast<size_t>(i * blocks + b)] = block[i];
        if (count > shortData)
            out[static_cast<size_t>(shortData * blocks + (b - groups[0].blocks))] = block[shortData];
        gf256Remainder(block, count, ec, ecBytes.data());
        for (int32_t j = 0; j < ec; ++j) out[static_cast<size_t>(dataTotal + j * blocks + b)] = ecBytes[j];
        start += count;
    }
}

} // namespace

const QrVersionInfo &qrVersionInfo(int32_t version) {
    static const std::array<QrVersionInfo, QR_MAX_VERSION> table = makeVersionTable();
    return table[static_cast<size_t>(std::clamp(version, 1, QR_MAX_VERSION) - 1)];
}

const MicroQrVersionInfo &microQrVersionInfo(int32_t version) {
    return MICRO_VERSIONS[std::clamp(version, 1, MICRO_QR_MAX_VERSION) - 1];
}

int32_t qrRunBits(uint8_t mode, int32_t length, int32_t cls) { return Rules{false, cls}.cost(mode, length); }

int32_t microQrRunBits(uint8_t mode, int32_t length, int32_t version) {
    return Rules{true, version}.cost(mode, length);
}

bool isQrKanjiPair(uint8_t first, uint8_t second) {
    if (!((first >= 0x81 && first <= 0x9F) || (first >= 0xE0 && first <= 0xEB))) return false;
    if (second < 0x40 || second > 0xFC || second == 0x7F) return false;
    if (first == 0xEB && second >= 0xC0) return false;
    // Only characters the code page assigns: an unassigned code would not
    // decode to the bytes given.
    const char pair[2] = {static_cast<char>(first), static_cast<char>(second)};
    char16_t wide[2] = {};
    return win::MultiByteToWideChar(win::CP_ACP, win::MB_ERR_INVALID_CHARS, pair, 2, wide, 2) == 1;
}

bool segmentQrText(const uint8_t *text, int32_t length, bool micro, int32_t classOrVersion,
                   std::vector<QrRun> &runs) {
    runs.clear();
    for (int32_t i = 0; i < length;) {
        int32_t bytes = 1;
        const uint8_t mode = classAt(text, length, i, bytes);
        if (micro && ((classOrVersion <= 2 && (mode == QR_RUN_KANJI || mode == QR_RUN_BYTE)) ||
                      (classOrVersion == 1 && mode == QR_RUN_ALPHANUMERIC)))
            return false;
        if (!runs.empty() && runs.back().mode == mode) runs.back().length += bytes;
        else runs.push_back({mode, bytes});
        i += bytes;
    }
    const Rules rules{micro, classOrVersion};
    mergeNumericAlphanumeric(runs, rules);
    mergeIntoBytes(runs, rules);
    return true;
}

bool encodeQrCodewords(const uint8_t *text, int32_t length, int32_t level, int32_t version, QrCodewords &out) {
    if (!text || length <= 0 || level < 0 || level > 3 || version < 0 || version > QR_MAX_VERSION) return false;
    std::array<uint8_t, QR_STREAM_BYTES> stream;
    int32_t found = 0, streamBits = 0;
    for (int32_t cls = version ? versionClass(version) : 0; cls <= 2 && !found; ++cls) {
        streamBits = buildStream(text, length, Rules{false, cls}, stream.data(), QR_STREAM_BYTES);
        if (streamBits < 0) continue;
        const int32_t needed = (streamBits + 7) / 8;
        for (int32_t v = FIRST_OF_CLASS[cls]; v <= LAST_OF_CLASS[cls] && !found; ++v)
            if (qrVersionInfo(v).dataCodewords[level] >= needed) found = v;
    }
    if (!found || (version && found > version)) return false;
    if (version) found = version;

    const QrVersionInfo &info = qrVersionInfo(found);
    const int32_t dataCount = info.dataCodewords[level];
    const int32_t capacityBits = dataCount * 8;
    BitStream bits{stream.data(), QR_STREAM_BYTES * 8, streamBits};
    bits.append(0, std::min(4, capacityBits - streamBits));
    fillPadCodewords(stream.data(), (bits.position + 7) / 8, dataCount);
    out.version = found;
    interleaveBlocks(stream.data(), info.groups[level], out.codewords);
    return true;
}

bool encodeMicroQrCodewords(const uint8_t *text, int32_t length, int32_t level, int32_t version,
                            QrCodewords &out) {
    if (!text || length <= 0 || level < 0 || level > 2 || version < 0 || version > MICRO_QR_MAX_VERSION)
        return false;
    std::array<uint8_t, MICRO_QR_STREAM_BYTES> stream;
    int32_t found = 0, streamBits = 0;
    for (int32_t v = version ? version : 1; v <= (version ? version : MICRO_QR_MAX_VERSION) && !found; ++v) {
        streamBits = buildStream(text, length, Rules{true, v}, stream.data(), MICRO_QR_STREAM_BYTES);
        const int32_t capacity = microQrVersionInfo(v).capacityBits[level];
        if (streamBits >= 0 && capacity > 0 && streamBits <= capacity) found = v;
    }
    if (!found) return false;

    const MicroQrVersionInfo &info = microQrVersionInfo(found);
    const int32_t dataCount = info.dataCodewords[level];
    const int32_t capacityBits = info.capacityBits[level];
    const bool halfLast = found == 1 || found == 3; // the last data codeword has 4 bits
    int32_t terminator = std::min(2 * found + 1, capacityBits - streamBits);
    while ((streamBits + terminator) % 8 != 0) ++terminator;
    const int32_t used = (streamBits + terminator) / 8;
    fillPadCodewords(stream.data(), used, dataCount);
    if (halfLast && used < dataCount) stream[static_cast<size_t>(dataCount - 1)] = 0;

    const int32_t ecCount = info.totalCodewords - dataCount;
    std::array<uint8_t, GF256_MAX_GENERATOR_DEGREE> ec{};
    gf256Remainder(stream.data(), dataCount, ecCount, ec.data());
    out.version = found;
    out.codewords.assign(stream.begin(), stream.begin() + dataCount);
    if (!halfLast) {
        out.codewords.insert(out.codewords.end(), ec.begin(), ec.begin() + ecCount);
        return true;
    }
    // The error correction bits follow the 4-bit codeword directly.
    uint8_t &last = out.codewords.back();
    last = static_cast<uint8_t>((last & 0xF0) | (ec[0] >> 4));
    for (int32_t j = 0; j < ecCount; ++j) {
        const uint8_t next = j + 1 < ecCount ? static_cast<uint8_t>(ec[static_cast<size_t>(j + 1)] >> 4) : 0;
        out.codewords.push_back(static_cast<uint8_t>((ec[static_cast<size_t>(j)] & 0x0F) << 4 | next));
    }
    return true;
}
