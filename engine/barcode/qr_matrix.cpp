#include "barcode/qr_matrix.h"

#include <bit>
#include <cstdlib>
#include <cstring>

namespace {

void setFunction(QrMatrix &m, int32_t x, int32_t y, bool dark) {
    m.at(x, y) = dark ? QR_CELL_FUNCTION_DARK : QR_CELL_FUNCTION;
}

bool isFunction(const QrMatrix &m, int32_t x, int32_t y) { return (m.at(x, y) & QR_CELL_FUNCTION) != 0; }

// The 7 x 7 finder with its top-left corner at (x, y).
void drawFinder(QrMatrix &m, int32_t x, int32_t y) {
    for (int32_t dy = 0; dy < 7; ++dy)
        for (int32_t dx = 0; dx < 7; ++dx) {
            const int32_t ring = std::max(std::abs(dx - 3), std::abs(dy - 3));
            setFunction(m, x + dx, y + dy, ring != 2);
        }
}

void drawAlignment(QrMatrix &m, int32_t cx, int32_t cy) {
    for (int32_t dy = -2; dy <= 2; ++dy)
        for (int32_t dx = -2; dx <= 2; ++dx)
            setFunction(m, cx + dx, cy + dy, std::max(std::abs(dx), std::abs(dy)) != 1);
}

void clearMatrix(QrMatrix &m, int32_t n) {
    m.n = n;
    std::memset(m.cells.data(), 0, m.cells.size());
}

// The two-module-wide columns from the right edge, upwards first; the pair
// whose right column is skipColumn + 1 is followed by the pair at
// skipColumn - 1 (QR Code steps over its vertical timing column). Bits go
// to data modules until either runs out.
void placeBits(const std::vector<uint8_t> &codewords, int32_t totalBits, int32_t skipColumn, QrMatrix &m) {
    const int32_t n = m.n;
    int32_t bit = 0;
    bool upwards = true;
    for (int32_t right = n - 1; right >= 1 && bit < totalBits; right -= 2) {
        if (right == skipColumn) --right;
        for (int32_t step = 0; step < n && bit < totalBits; ++step) {
            const int32_t y = upwards ? n - 1 - step : step;
            for (int32_t dx = 0; dx < 2 && bit < totalBits; ++dx) {
                const int32_t x = right - dx;
                if (isFunction(m, x, y)) continue;
                const bool one = (codewords[static_cast<size_t>(bit >> 3)] >> (7 - (bit & 7))) & 1;
                m.at(x, y) = one ? QR_CELL_PLACED : 0;
                ++bit;
            }
        }
        upwards = !upwards;
    }
}

bool qrMaskCondition(int32_t mask, int32_t x, int32_t y) {
    switch (mask) {
    case 0: return (x + y) % 2 == 0;
    case 1: return y % 2 == 0;
    case 2: return x % 3 == 0;
    case 3: return (x + y) % 3 == 0;
    case 4: return (x / 3 + y / 2) % 2 == 0;
    case 5: return (x * y) % 2 + (x * y) % 3 == 0;
    case 6: return ((x * y) % 2 + (x * y) % 3) % 2 == 0;
    default: return (((x + y) % 2) + (x * y) % 3) % 2 == 0;
    }
}

// Micro QR's four masks are QR Code masks 1, 4, 6 and 7.
constexpr int32_t MICRO_QR_MASKS[4] = {1, 4, 6, 7};

// The eight mask conditions of every module of the largest size: bit k of
// the cell of column x, row y is set where mask k inverts the module.
struct MaskTable {
    std::array<uint8_t, QR_MATRIX_SIDE * QR_MATRIX_SIDE> bits{};
    MaskTable() {
        for (int32_t x = 0; x < QR_MATRIX_SIDE; ++x)
            for (int32_t y = 0; y < QR_MATRIX_SIDE; ++y) {
                uint8_t b = 0;
                for (int32_t k = 0; k < 8; ++k)
                    b |= static_cast<uint8_t>(qrMaskCondition(k, x, y) ? 1 << k : 0);
                bits[static_cast<size_t>(x * QR_MATRIX_SIDE + y)] = b;
            }
    }
};

const MaskTable &maskTable() {
    static const MaskTable table;
    return table;
}

// Each data module's masked bit set to its placed bit, inverted where QR
// Code mask `pattern` says so; function modules stay.
void applyMask(QrMatrix &m, int32_t pattern) {
    const uint8_t *bits = maskTable().bits.data();
    const auto patternBit = static_cast<uint8_t>(1u << pattern);
    for (int32_t x = 0; x < m.n; ++x) {
        uint8_t *column = &m.at(x, 0);
        const uint8_t *mask = bits + static_cast<size_t>(x * QR_MATRIX_SIDE);
        for (int32_t y = 0; y < m.n; ++y) {
            const uint8_t cell = column[y];
            const uint8_t flip = (mask[y] & patternBit) ? 1 : 0;
            const auto data = static_cast<uint8_t>((cell & QR_CELL_PLACED) | ((cell >> 1 & 1) ^ flip));
            column[y] = (cell & QR_CELL_FUNCTION) ? cell : data;
        }
    }
}

// value * 2^shiftBits plus its remainder by generator (degree shiftBits).
uint32_t bchCode(uint32_t value, int32_t shiftBits, uint32_t generator) {
    uint32_t r = value << shiftBits;
    for (int32_t bit = 31; bit >= shiftBits; --bit)
        if (r & (1u << bit)) r ^= generator << (bit - shiftBits);
    return (value << shiftBits) | r;
}

constexpr uint32_t FORMAT_GENERATOR = 0x537;
constexpr uint32_t VERSION_GENERATOR = 0x1F25;
constexpr uint32_t QR_FORMAT_XOR = 0x5412;
constexpr uint32_t MICRO_QR_FORMAT_XOR = 0x4445;
// Level bits of the format information, by QR_LEVEL_*.
constexpr uint32_t QR_LEVEL_BITS[4] = {1, 0, 3, 2};

// ---- penalty ----

// A line of modules as bits, module i at bit i + LINE_MARGIN, with light
// margins of LINE_MARGIN modules on both sides.
constexpr int32_t LINE_MARGIN = 4;
constexpr int32_t LINE_WORDS = 3;
static_assert(QR_MATRIX_SIDE + 2 * LINE_MARGIN <= LINE_WORDS * 64);

struct LineBits {
    uint64_t w[LINE_WORDS] = {};

    void set(int32_t i, uint64_t one) { w[i >> 6] |= one << (i & 63); }
    LineBits operator&(const LineBits &o) const { return {{w[0] & o.w[0], w[1] & o.w[1], w[2] & o.w[2]}}; }
    LineBits operator|(const LineBits &o) const { return {{w[0] | o.w[0], w[1] | o.w[1], w[2] | o.w[2]}}; }
    LineBits operator~() const { return {{~w[0], ~w[1], ~w[2]}}; }
    // Bit i of the result is bit i + k (k from 1 to 63).
    LineBits operator>>(int32_t k) const {
        return {{w[0] >> k | w[1] << (64 - k), w[1] >> k | w[2] << (64 - k), w[2] >> k}};
    }
    // Bit i of the result is bit i - k (k from 1 to 63).
    LineBits operator<<(int32_t k) const {
        return {{w[0] << k, w[1] << k | w[0] >> (64 - k), w[2] << k | w[1] >> (64 - k)}};
    }
    int32_t count() const { return bitCount(w[0]) + bitCount(w[1]) + bitCount(w[2]); }

    static int32_t bitCount(uint64_t v) {
        v = v - (v >> 1 & 0x5555555555555555u);
        v = (v & 0x3333333333333333u) + (v >> 2 & 0x3333333333333333u);
        v = (v + (v >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
        return static_cast<int32_t>(v * 0x0101010101010101u >> 56);
    }
};

// Bytes of one line, one a module (0 light, 1 dark), zero past its end.
constexpr int32_t LINE_BYTES = LINE_WORDS * 64;
using LineBytes = uint8_t[LINE_BYTES];
static_assert(std::endian::native == std::endian::little, "packLine loads eight bytes as one word");

// The line's modules as bits, with its margins.
LineBits packLine(const LineBytes &line) {
    LineBits bits;
    for (int32_t k = 0; k < LINE_WORDS; ++k)
        for (int32_t c = 0; c < 8; ++c) {
            // Eight 0/1 bytes (little-endian load) gathered into one byte.
            uint64_t eight = 0;
            std::memcpy(&eight, line + 64 * k + 8 * c, 8);
            bits.w[k] |= (eight * 0x0102040810204080u >> 56) << (8 * c);
        }
    return bits << LINE_MARGIN;
}

// Rules 1 and 3 along one line of n modules, `inLine` marking its modules.
// Rule 1: a run of five or more modules of one colour counts its length
// less two, that is one for each five-module window in it and two more.
// Rule 3: dark, light, dark x 3, light, dark with light modules right
// beside it and three more light ones on one side (beyond the edge is
// light) counts 40.
int32_t linePenalty(const LineBits &dark, const LineBits &inLine) {
    const LineBits light = ~dark;
    const LineBits lightIn = light & inLine;
    const auto windows = [](const LineBits &b) { return b & (b >> 1) & (b >> 2) & (b >> 3) & (b >> 4); };
    const LineBits darkFive = windows(dark), lightFive = windows(lightIn);
    const LineBits darkStarts = dark & ~(dark << 1), lightStarts = lightIn & ~(lightIn << 1);
    // Dark and light windows and starts never share a bit.
    const int32_t runs = (darkFive | lightFive).count() +
                         2 * ((darkFive & darkStarts) | (lightFive & lightStarts)).count();

    const LineBits finder = dark & (light >> 1) & (dark >> 2) & (dark >> 3) & (dark >> 4) & (light >> 5) &
                            (dark >> 6) & (light << 1) & (light >> 7);
    const LineBits before = (light << 2) & (light << 3) & (light << 4);
    const LineBits after = (light >> 8) & (light >> 9) & (light >> 10);
    return runs + 40 * (finder & (before | after)).count();
}

// Rule 2: every 2 x 2 block of one colour counts 3 (lines of one direction).
int32_t blockPenalty(const LineBytes *lines, int32_t n) {
    int32_t blocks = 0;
    for (int32_t i = 0; i + 1 < n; ++i) {
        const uint8_t *a = lines[i], *b = lines[i + 1];
        for (int32_t j = 0; j + 1 < n; ++j)
            blocks += ((a[j] ^ a[j + 1]) | (a[j] ^ b[j]) | (a[j] ^ b[j + 1])) == 0;
    }
    return 3 * blocks;
}

void drawQrFinders(int32_t n, QrMatrix &m) {
    drawFinder(m, 0, 0);
    drawFinder(m, n - 7, 0);
    drawFinder(m, 0, n - 7);
    for (int32_t i = 0; i <= 7; ++i) {
        setFunction(m, i, 7, false);
        setFunction(m, 7, i, false);
        setFunction(m, n - 8 + i, 7, false);
        setFunction(m, n - 8, i, false);
        setFunction(m, 7, n - 8 + i, false);
        setFunction(m, i, n - 8, false);
    }
}

void reserveQrFormatAreas(int32_t n, QrMatrix &m) {
    for (int32_t i = 0; i <= 8; ++i) {
        setFunction(m, 8, i, false);
        setFunction(m, i, 8, false);
    }
    for (int32_t i = n - 8; i < n; ++i) {
        setFunction(m, i, 8, false);
        setFunction(m, 8, i, false);
    }
}

} // namespace

void drawQrFunctionPatterns(int32_t version, QrMatrix &m) {
    const int32_t n = qrModules(version);
    clearMatrix(m, n);
    drawQrFinders(n, m);
    reserveQrFormatAreas(n, m);
    if (version >= 7) writeQrVersionInfo(version, m);
    const QrVersionInfo &info = qrVersionInfo(version);
    for (int32_t i = 0; i < info.alignmentCount; ++i) {
        const int32_t c = info.alignment[i];
        if (!isFunction(m, c, 6)) drawAlignment(m, c, 6);
        if (!isFunction(m, 6, c)) drawAlignment(m, 6, c);
        for (int32_t j = 0; j < info.alignmentCount; ++j) {
            const int32_t d = info.alignment[j];
            if (!isFunction(m, c, d)) drawAlignment(m, c, d);
        }
    }
    for (int32_t i = 8; i <= n - 9; ++i) {
        setFunction(m, i, 6, i % 2 == 0);
        setFunction(m, 6, i, i % 2 == 0);
    }
}

void placeQrCodewords(const std::vector<uint8_t> &codewords, QrMatrix &m) {
    placeBits(codewords, static_cast<int32_t>(codewords.size()) * 8, 6, m);
}

void applyQrMask(int32_t mask, QrMatrix &m) { applyMask(m, mask & 7); }

void writeQrFormatInfo(int32_t mask, int32_t level, QrMatrix &m) {
    const int32_t n = m.n;
    const uint32_t word =
        bchCode(QR_LEVEL_BITS[level] << 3 | static_cast<uint32_t>(mask), 10, FORMAT_GENERATOR) ^ QR_FORMAT_XOR;
    const auto bit = [word](int32_t i) { return ((word >> i) & 1) != 0; };
    for (int32_t i = 0; i <= 5; ++i) setFunction(m, 8, i, bit(i));
    setFunction(m, 8, 7, bit(6));
    setFunction(m, 8, 8, bit(7));
    setFunction(m, 7, 8, bit(8));
    for (int32_t i = 9; i <= 14; ++i) setFunction(m, 14 - i, 8, bit(i));
    for (int32_t i = 0; i <= 7; ++i) setFunction(m, n - 1 - i, 8, bit(i));
    for (int32_t i = 8; i <= 14; ++i) setFunction(m, 8, n - 15 + i, bit(i));
    setFunction(m, 8, n - 8, true);
}

void writeQrVersionInfo(int32_t version, QrMatrix &m) {
    const int32_t n = m.n;
    const uint32_t word = bchCode(static_cast<uint32_t>(version), 12, VERSION_GENERATOR);
    for (int32_t i = 0; i < 18; ++i) {
        const bool dark = (word >> i) & 1;
        setFunction(m, i / 3, n - 11 + i % 3, dark);
        setFunction(m, n - 11 + i % 3, i / 3, dark);
    }
}

int32_t qrMaskPenalty(const QrMatrix &m) {
    const int32_t n = m.n;
    LineBytes columns[QR_MATRIX_SIDE], rows[QR_MATRIX_SIDE];
    int32_t darkCount = 0;
    for (int32_t x = 0; x < n; ++x) {
        const uint8_t *cells = m.cells.data() + static_cast<size_t>(x * QR_MATRIX_SIDE);
        for (int32_t y = 0; y < n; ++y) columns[x][y] = (cells[y] & 0x11) != 0;
        std::memset(columns[x] + n, 0, static_cast<size_t>(LINE_BYTES - n));
        for (int32_t y = 0; y < n; ++y) darkCount += columns[x][y];
    }
    for (int32_t y = 0; y < n; ++y) {
        for (int32_t x = 0; x < n; ++x) rows[y][x] = columns[x][y];
        std::memset(rows[y] + n, 0, static_cast<size_t>(LINE_BYTES - n));
    }
    LineBits inLine;
    for (int32_t i = 0; i < n; ++i) inLine.set(i + LINE_MARGIN, 1);
    int32_t penalty = blockPenalty(columns, n);
    for (int32_t i = 0; i < n; ++i)
        penalty += linePenalty(packLine(rows[i]), inLine) + linePenalty(packLine(columns[i]), inLine);
    const int32_t lightPercent = (n * n - darkCount) * 100 / (n * n);
    penalty += 10 * (std::abs(50 - lightPercent) / 5);
    return penalty;
}

void drawMicroQrFunctionPatterns(QrMatrix &m) {
    const int32_t n = m.n;
    clearMatrix(m, n);
    drawFinder(m, 0, 0);
    for (int32_t i = 0; i <= 7; ++i) {
        setFunction(m, 7, i, false);
        setFunction(m, i, 7, false);
    }
    for (int32_t i = 1; i <= 8; ++i) {
        setFunction(m, 8, i, false);
        setFunction(m, i, 8, false);
    }
    for (int32_t i = 8; i < n; ++i) {
        setFunction(m, i, 0, i % 2 == 0);
        setFunction(m, 0, i, i % 2 == 0);
    }
}

void placeMicroQrCodewords(const std::vector<uint8_t> &codewords, QrMatrix &m) {
    placeBits(codewords, static_cast<int32_t>(codewords.size()) * 8, -10, m);
}

void applyMicroQrMask(int32_t mask, QrMatrix &m) {
    const int32_t pattern = MICRO_QR_MASKS[mask & 3];
    applyMask(m, pattern);
}

void writeMicroQrFormatInfo(int32_t version, int32_t mask, int32_t level, QrMatrix &m) {
    static constexpr uint32_t FIRST_SYMBOL_NUMBER[5] = {0, 0, 1, 3, 5};
    const uint32_t symbol = version == 1 ? 0 : FIRST_SYMBOL_NUMBER[version] + static_cast<uint32_t>(level);
    const uint32_t word = bchCode(symbol << 2 | static_cast<uint32_t>(mask), 10, FORMAT_GENERATOR) ^
                          MICRO_QR_FORMAT_XOR;
    for (int32_t i = 0; i <= 7; ++i) setFunction(m, 8, 1 + i, (word >> i) & 1);
    for (int32_t i = 8; i <= 14; ++i) setFunction(m, 15 - i, 8, (word >> i) & 1);
}

int32_t microQrEdgeScore(const QrMatrix &m) {
    const int32_t n = m.n;
    int32_t right = 0, bottom = 0;
    for (int32_t i = 1; i < n; ++i) {
        right += (m.at(n - 1, i) & QR_CELL_MASKED) ? 1 : 0;
        bottom += (m.at(i, n - 1) & QR_CELL_MASKED) ? 1 : 0;
    }
    return 16 * std::min(right, bottom) + std::max(right, bottom);
}

int32_t buildQrMatrix(const QrCodewords &symbol, int32_t level, int32_t mask, QrMatrix &m) {
    drawQrFunctionPatterns(symbol.version, m);
    placeQrCodewords(symbol.codewords, m);
    if (mask < 0 || mask > 7) {
        int32_t best = 0, bestPenalty = 0;
        for (int32_t candidate = 0; candidate < 8; ++candidate) {
            applyQrMask(candidate, m);
            writeQrFormatInfo(candidate, level, m);
            const int32_t penalty = qrMaskPenalty(m);
            if (candidate == 0 || penalty < bestPenalty) {
                best = candidate;
                bestPenalty = penalty;
            }
        }
        mask = best;
    }
    applyQrMask(mask, m);
    writeQrFormatInfo(mask, level, m);
    return mask;
}

int32_t buildMicroQrMatrix(const QrCodewords &symbol, int32_t level, int32_t mask, QrMatrix &m) {
    m.n = microQrModules(symbol.version);
    drawMicroQrFunctionPatterns(m);
    placeMicroQrCodewords(symbol.codewords, m);
    if (mask < 0 || mask > 3) {
        int32_t best = 0, bestScore = -1;
        for (int32_t candidate = 0; candidate < 4; ++candidate) {
            applyMicroQrMask(candidate, m);
            writeMicroQrFormatInfo(symbol.version, candidate, level, m);
            const int32_t score = microQrEdgeScore(m);
            if (score > bestScore) {
                best = candidate;
                bestScore = score;
            }
        }
        mask = best;
    }
    applyMicroQrMask(mask, m);
    writeMicroQrFormatInfo(symbol.version, mask, level, m);
    return mask;
}

void rotateQrMatrix(int32_t direction, QrMatrix &m) {
    if (direction < 1 || direction > 3) return;
    const int32_t n = m.n;
    QrMatrix turned;
    turned.n = n;
    for (int32_t x = 0; x < n; ++x)
        for (int32_t y = 0; y < n; ++y) {
            const uint8_t cell = m.at(x, y);
            if (direction == 1) turned.at(y, n - 1 - x) = cell;
            else if (direction == 2) turned.at(n - 1 - x, n - 1 - y) = cell;
            else turned.at(n - 1 - y, x) = cell;
        }
    for (int32_t x = 0; x < n; ++x) std::memcpy(&m.at(x, 0), &turned.at(x, 0), static_cast<size_t>(n));
}
