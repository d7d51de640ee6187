/*
 * Builds the square module grid of a QR Code or Micro QR symbol in a QrMatrix. The function
 * patterns go in first and flag their cells, so that bit placement and masking can step around
 * them; codeword bits then fill the unflagged cells. Masking derives the visible bit from the
 * stored placed bit, which lets the two build functions try one mask after another without placing
 * the bits again. Format information depends on the mask, so it is written after masking into
 * cells reserved earlier. Rotation comes last, because the drawing functions address the patterns
 * at their unturned positions.
 */
#include "barcode/qr_matrix.h"

#include <cstdlib>
#include <cstring>

namespace {

// Both values contain the 0x20 flag, so isFunction recognises light function modules as well as
// dark ones.
void setFunction(QrMatrix &m, int32_t x, int32_t y, bool dark) {
    m.at(x, y) = dark ? QR_CELL_FUNCTION_DARK : QR_CELL_FUNCTION;
}

bool isFunction(const QrMatrix &m, int32_t x, int32_t y) { return (m.at(x, y) & QR_CELL_FUNCTION) != 0; }

// The 7 x 7 finder with its top-left corner at (x, y).
void drawFinder(QrMatrix &m, int32_t x, int32_t y) {
    for (int32_t dy = 0; dy < 7; ++dy)
        for (int32_t dx = 0; dx < 7; ++dx) {
            // Ring number counted from the centre (3, 3): 3 is the dark border, 2 the light ring,
            // 1 and 0 the dark 3 x 3 core. For dx = 1, dy = 3 it is max(2, 0) = 2, so light.
            const int32_t ring = std::max(std::abs(dx - 3), std::abs(dy - 3));
            setFunction(m, x + dx, y + dy, ring != 2);
        }
}

// Centred on (cx, cy), unlike drawFinder, which takes a corner: dark border, light ring 1, dark
// centre.
void drawAlignment(QrMatrix &m, int32_t cx, int32_t cy) {
    for (int32_t dy = -2; dy <= 2; ++dy)
        for (int32_t dx = -2; dx <= 2; ++dx)
            setFunction(m, cx + dx, cy + dy, std::max(std::abs(dx), std::abs(dy)) != 1);
}

// Clears the whole storage, not just n x n cells. A function flag left from an earlier symbol
// would make placeBits skip a data module and shift the bits after it.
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
        // With n = 21 and skipColumn 6 the right columns are 20, 18, ... 8, then 5, 3, 1. The step
        // over the column does not use up a change of direction.
        if (right == skipColumn) --right;
        for (int32_t step = 0; step < n && bit < totalBits; ++step) {
            const int32_t y = upwards ? n - 1 - step : step;
            for (int32_t dx = 0; dx < 2 && bit < totalBits; ++dx) {
                const int32_t x = right - dx;
                // A function module consumes no bit; the same bit goes to the next free module.
                if (isFunction(m, x, y)) continue;
                // Highest bit of a codeword first: bit 10 is in byte 1, shifted right by 7 - 2 =
                // 5.
                const bool one = (codewords[static_cast<size_t>(bit >> 3)] >> (7 - (bit & 7))) & 1;
                // Data modules that get no bit keep the 0 from clearMatrix and are masked like a
                // placed 0.
                m.at(x, y) = one ? QR_CELL_PLACED : 0;
                ++bit;
            }
        }
        upwards = !upwards;
    }
}

// True where the mask inverts the module in column x, row y. The divisions in case 4 are
// whole-number ones, giving blocks 3 columns wide and 2 rows high. Case 5 holds only when both
// remainders are 0, that is when x * y is a multiple of 6.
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

// Rewrites the masked bit from the placed bit, so a new mask replaces the previous one and needs
// no undoing. Where the condition holds, a placed 1 (0x02) stays 0x02 and shows light, and a
// placed 0 becomes 0x01 and shows dark.
template <class Condition> void applyMask(QrMatrix &m, Condition condition) {
    for (int32_t x = 0; x < m.n; ++x)
        for (int32_t y = 0; y < m.n; ++y) {
            uint8_t &cell = m.at(x, y);
            if (cell & QR_CELL_FUNCTION) continue;
            const uint8_t placed = (cell & QR_CELL_PLACED) ? 1 : 0;
            cell = static_cast<uint8_t>((cell & QR_CELL_PLACED) | (placed ^ (condition(x, y) ? 1 : 0)));
        }
}

// value * 2^shiftBits plus its remainder by generator (degree shiftBits).
uint32_t bchCode(uint32_t value, int32_t shiftBits, uint32_t generator) {
    // Long division without carries: each step clears the highest remaining bit, until less than
    // 2^shiftBits is left, which fits the zero bits of the shifted value. Version 7 with shift 12:
    // 0x7000 ^ (0x1F25 << 2) = 0xC94, giving 0x7C94.
    uint32_t r = value << shiftBits;
    for (int32_t bit = 31; bit >= shiftBits; --bit)
        if (r & (1u << bit)) r ^= generator << (bit - shiftBits);
    return (value << shiftBits) | r;
}

// Its highest set bit is bit 10, the shift passed along with it; bchCode depends on that match.
constexpr uint32_t FORMAT_GENERATOR = 0x537;
// Highest set bit 12, again equal to the shift used with it.
constexpr uint32_t VERSION_GENERATOR = 0x1F25;
// Without this, level 1 (bits 0) with mask 0 would give a word of zeros and an entirely light
// format area.
constexpr uint32_t QR_FORMAT_XOR = 0x5412;
constexpr uint32_t MICRO_QR_FORMAT_XOR = 0x4445;
// Level bits of the format information, by QR_LEVEL_*.
constexpr uint32_t QR_LEVEL_BITS[4] = {1, 0, 3, 2};

// ---- penalty ----

// Rule 1 along one line of n modules.
int32_t runPenalty(const bool *line, int32_t n) {
    int32_t penalty = 0;
    for (int32_t i = 0; i < n;) {
        int32_t j = i;
        while (j < n && line[j] == line[i]) ++j;
        // A run of 5 costs 3 and each further module 1 more, so a run of 7 costs 5.
        if (j - i >= 5) penalty += j - i - 2;
        i = j;
    }
    return penalty;
}

// Rule 3 along one line: dark, light, dark x 3, light, dark with light
// modules right beside it and three more light ones on one side.
int32_t finderLikePenalty(const bool *line, int32_t n) {
    static constexpr bool PATTERN[7] = {true, false, true, true, true, false, true};
    // Positions outside the line count as light, so a finder at the symbol's edge has its light
    // margin there and scores too.
    const auto light = [&](int32_t i) { return i < 0 || i >= n || !line[i]; };
    int32_t penalty = 0;
    for (int32_t p = 0; p + 7 <= n; ++p) {
        bool match = true;
        for (int32_t k = 0; k < 7 && match; ++k) match = line[p + k] == PATTERN[k];
        if (!match || !light(p - 1) || !light(p + 7)) continue;
        const bool before = light(p - 4) && light(p - 3) && light(p - 2);
        const bool after = light(p + 8) && light(p + 9) && light(p + 10);
        // Scored once per position, even with light modules on both sides.
        if (before || after) penalty += 40;
    }
    return penalty;
}

void drawQrFinders(int32_t n, QrMatrix &m) {
    drawFinder(m, 0, 0);
    drawFinder(m, n - 7, 0);
    drawFinder(m, 0, n - 7);
    // The light separators, one module wide, between the three finders and the rest. The corner
    // modules are set twice, to the same value.
    for (int32_t i = 0; i <= 7; ++i) {
        setFunction(m, i, 7, false);
        setFunction(m, 7, i, false);
        setFunction(m, n - 8 + i, 7, false);
        setFunction(m, n - 8, i, false);
        setFunction(m, 7, n - 8 + i, false);
        setFunction(m, i, n - 8, false);
    }
}

// Flags both copies of the format area before the bits are placed; writeQrFormatInfo fills in the
// values later. This also turns (8, 6) and (6, 8) light, which the timing patterns, drawn
// afterwards, set dark again.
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
    // The version does not depend on the mask, so its final value can go in now, and its cells
    // must be flagged before placement. It reads m.n, set by clearMatrix above.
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
    // Where the timing line runs through an alignment pattern with an even centre, both agree:
    // dark, light, dark, light, dark.
    for (int32_t i = 8; i <= n - 9; ++i) {
        setFunction(m, i, 6, i % 2 == 0);
        setFunction(m, 6, i, i % 2 == 0);
    }
}

void placeQrCodewords(const std::vector<uint8_t> &codewords, QrMatrix &m) {
    placeBits(codewords, static_cast<int32_t>(codewords.size()) * 8, 6, m);
}

void applyQrMask(int32_t mask, QrMatrix &m) {
    applyMask(m, [mask](int32_t x, int32_t y) { return qrMaskCondition(mask, x, y); });
}

void writeQrFormatInfo(int32_t mask, int32_t level, QrMatrix &m) {
    const int32_t n = m.n;
    // Two level bits, three mask bits and ten check bits. Level 0 with mask 0 gives 8, then 0x23D6
    // with its check bits, and 0x77C4 after the XOR. The level indexes a table unchecked, so it
    // must be 0 to 3.
    const uint32_t word =
        bchCode(QR_LEVEL_BITS[level] << 3 | static_cast<uint32_t>(mask), 10, FORMAT_GENERATOR) ^ QR_FORMAT_XOR;
    const auto bit = [word](int32_t i) { return ((word >> i) & 1) != 0; };
    for (int32_t i = 0; i <= 5; ++i) setFunction(m, 8, i, bit(i));
    // Row 6, and column 6 further on, belong to the timing patterns, so the first copy jumps over
    // them.
    setFunction(m, 8, 7, bit(6));
    setFunction(m, 8, 8, bit(7));
    setFunction(m, 7, 8, bit(8));
    for (int32_t i = 9; i <= 14; ++i) setFunction(m, 14 - i, 8, bit(i));
    // The second copy: bits 0 to 7 leftwards from the right edge, bits 8 to 14 down to the bottom
    // edge.
    for (int32_t i = 0; i <= 7; ++i) setFunction(m, n - 1 - i, 8, bit(i));
    for (int32_t i = 8; i <= 14; ++i) setFunction(m, 8, n - 15 + i, bit(i));
    // The module above the second copy's column is dark whatever the word is.
    setFunction(m, 8, n - 8, true);
}

void writeQrVersionInfo(int32_t version, QrMatrix &m) {
    const int32_t n = m.n;
    const uint32_t word = bchCode(static_cast<uint32_t>(version), 12, VERSION_GENERATOR);
    for (int32_t i = 0; i < 18; ++i) {
        const bool dark = (word >> i) & 1;
        // Two transposed 3 x 6 blocks beside the finders. With n = 45, bit 17 goes to (5, 36) and
        // (36, 5).
        setFunction(m, i / 3, n - 11 + i % 3, dark);
        setFunction(m, n - 11 + i % 3, i / 3, dark);
    }
}

// Lower is better. Function modules count as well, so the format information of the mask under
// test has to be in the matrix.
int32_t qrMaskPenalty(const QrMatrix &m) {
    const int32_t n = m.n;
    bool rows[QR_MATRIX_SIDE][QR_MATRIX_SIDE];
    bool columns[QR_MATRIX_SIDE][QR_MATRIX_SIDE];
    int32_t darkCount = 0;
    for (int32_t x = 0; x < n; ++x)
        for (int32_t y = 0; y < n; ++y) {
            const bool d = m.dark(x, y);
            // Keeping the transposed copy lets the line rules read rows and columns alike as plain
            // arrays.
            rows[y][x] = columns[x][y] = d;
            darkCount += d;
        }
    int32_t penalty = 0;
    for (int32_t i = 0; i < n; ++i) {
        penalty += runPenalty(rows[i], n) + runPenalty(columns[i], n);
        penalty += finderLikePenalty(rows[i], n) + finderLikePenalty(columns[i], n);
    }
    for (int32_t y = 0; y + 1 < n; ++y)
        for (int32_t x = 0; x + 1 < n; ++x) {
            const bool c = rows[y][x];
            // Blocks may overlap: a 3 x 3 area of one colour holds four of them and costs 12.
            if (rows[y][x + 1] == c && rows[y + 1][x] == c && rows[y + 1][x + 1] == c) penalty += 3;
        }
    // Truncated percentage, then 10 points per full 5 percent away from 50. With n = 21 and 180
    // dark modules, 26100 / 441 is 59, 9 / 5 is 1, and the cost is 10.
    const int32_t lightPercent = (n * n - darkCount) * 100 / (n * n);
    penalty += 10 * (std::abs(50 - lightPercent) / 5);
    return penalty;
}

void drawMicroQrFunctionPatterns(QrMatrix &m) {
    // The caller sets m.n beforehand; clearMatrix just stores it again.
    const int32_t n = m.n;
    clearMatrix(m, n);
    drawFinder(m, 0, 0);
    for (int32_t i = 0; i <= 7; ++i) {
        setFunction(m, 7, i, false);
        setFunction(m, i, 7, false);
    }
    // The single format area, reserved here and filled by writeMicroQrFormatInfo.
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
    // No right column equals -10, so nothing is skipped. The vertical timing is column 0, which
    // the pairs do not reach: for n = 11 the last pair is columns 2 and 1.
    placeBits(codewords, static_cast<int32_t>(codewords.size()) * 8, -10, m);
}

void applyMicroQrMask(int32_t mask, QrMatrix &m) {
    const int32_t pattern = MICRO_QR_MASKS[mask & 3];
    applyMask(m, [pattern](int32_t x, int32_t y) { return qrMaskCondition(pattern, x, y); });
}

void writeMicroQrFormatInfo(int32_t version, int32_t mask, int32_t level, QrMatrix &m) {
    static constexpr uint32_t FIRST_SYMBOL_NUMBER[5] = {0, 0, 1, 3, 5};
    // Version and level share one number: version 3 with level 1 is 3 + 1 = 4. Version 1 ignores
    // the level.
    const uint32_t symbol = version == 1 ? 0 : FIRST_SYMBOL_NUMBER[version] + static_cast<uint32_t>(level);
    const uint32_t word = bchCode(symbol << 2 | static_cast<uint32_t>(mask), 10, FORMAT_GENERATOR) ^
                          MICRO_QR_FORMAT_XOR;
    for (int32_t i = 0; i <= 7; ++i) setFunction(m, 8, 1 + i, (word >> i) & 1);
    for (int32_t i = 8; i <= 14; ++i) setFunction(m, 15 - i, 8, (word >> i) & 1);
}

int32_t microQrEdgeScore(const QrMatrix &m) {
    const int32_t n = m.n;
    int32_t right = 0, bottom = 0;
    // Starts at 1 because module 0 of both edges belongs to a timing pattern.
    for (int32_t i = 1; i < n; ++i) {
        right += (m.at(n - 1, i) & QR_CELL_MASKED) ? 1 : 0;
        bottom += (m.at(i, n - 1) & QR_CELL_MASKED) ? 1 : 0;
    }
    // Higher is better, and the weaker edge dominates: counts 5 and 7 give 87, while 4 and 9 give
    // 73.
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
            // Strictly less, so the lowest mask number wins a tie.
            if (candidate == 0 || penalty < bestPenalty) {
                best = candidate;
                bestPenalty = penalty;
            }
        }
        mask = best;
    }
    // Needed after the search too, since the matrix then still carries candidate 7.
    applyQrMask(mask, m);
    writeQrFormatInfo(mask, level, m);
    return mask;
}

int32_t buildMicroQrMatrix(const QrCodewords &symbol, int32_t level, int32_t mask, QrMatrix &m) {
    m.n = microQrModules(symbol.version);
    drawMicroQrFunctionPatterns(m);
    placeMicroQrCodewords(symbol.codewords, m);
    if (mask < 0 || mask > 3) {
        // Below the lowest possible score of 0, so the first candidate is accepted.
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
    // A separate matrix, since turning in place would overwrite cells not yet read.
    QrMatrix turned;
    turned.n = n;
    for (int32_t x = 0; x < n; ++x)
        for (int32_t y = 0; y < n; ++y) {
            const uint8_t cell = m.at(x, y);
            // The top right module (n - 1, 0) lands at (0, 0), a counter-clockwise turn.
            if (direction == 1) turned.at(y, n - 1 - x) = cell;
            else if (direction == 2) turned.at(n - 1 - x, n - 1 - y) = cell;
            else turned.at(n - 1 - y, x) = cell;
        }
    // Columns lie QR_MATRIX_SIDE bytes apart, so the n used cells of each are copied separately.
    for (int32_t x = 0; x < n; ++x) std::memcpy(&m.at(x, 0), &turned.at(x, 0), static_cast<size_t>(n));
}
