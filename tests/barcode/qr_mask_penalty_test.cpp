// The QR Code mask penalty and masks against a module-by-module reference:
// random matrices of every size (with runs, finder-like patterns and blocks
// planted), and real symbols in every mask.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "barcode/qr_encode.h"
#include "barcode/qr_matrix.h"

namespace {

using Line = std::vector<bool>;

// Rule 1: runs of five or more modules of one colour count their length less two.
int runs(const Line &line) {
    int penalty = 0;
    const int n = static_cast<int>(line.size());
    for (int i = 0; i < n;) {
        int j = i;
        while (j < n && line[j] == line[i]) ++j;
        if (j - i >= 5) penalty += j - i - 2;
        i = j;
    }
    return penalty;
}

// Rule 3: 1011101 with light modules right beside it and three more light
// ones on one side; beyond the edge is light.
int finderLike(const Line &line) {
    static const bool pattern[7] = {true, false, true, true, true, false, true};
    const int n = static_cast<int>(line.size());
    const auto light = [&](int i) { return i < 0 || i >= n || !line[i]; };
    int penalty = 0;
    for (int p = 0; p + 7 <= n; ++p) {
        bool match = true;
        for (int k = 0; k < 7; ++k) match = match && line[p + k] == pattern[k];
        if (!match || !light(p - 1) || !light(p + 7)) continue;
        if ((light(p - 4) && light(p - 3) && light(p - 2)) || (light(p + 8) && light(p + 9) && light(p + 10)))
            penalty += 40;
    }
    return penalty;
}

int referencePenalty(const QrMatrix &m) {
    const int n = m.n;
    int penalty = 0, dark = 0;
    for (int i = 0; i < n; ++i) {
        Line row, column;
        for (int j = 0; j < n; ++j) {
            row.push_back(m.dark(j, i));
            column.push_back(m.dark(i, j));
            dark += m.dark(i, j);
        }
        penalty += runs(row) + runs(column) + finderLike(row) + finderLike(column);
    }
    for (int x = 0; x + 1 < n; ++x)
        for (int y = 0; y + 1 < n; ++y) {
            const bool c = m.dark(x, y);
            if (m.dark(x + 1, y) == c && m.dark(x, y + 1) == c && m.dark(x + 1, y + 1) == c) penalty += 3;
        }
    const int lightPercent = (n * n - dark) * 100 / (n * n);
    return penalty + 10 * (std::abs(50 - lightPercent) / 5);
}

// Cells of every kind: light and dark function modules, data modules whose
// masked bit is set or not.
uint8_t randomCell(std::mt19937 &random) {
    static const uint8_t kinds[] = {QR_CELL_FUNCTION, QR_CELL_FUNCTION_DARK, 0,
                                    QR_CELL_MASKED,   QR_CELL_PLACED,        QR_CELL_PLACED | QR_CELL_MASKED};
    return kinds[random() % std::size(kinds)];
}

// Finder-like patterns with light runs of 0 to 5 on each side, long runs
// and light or dark stretches, in rows and columns.
void plant(QrMatrix &m, std::mt19937 &random) {
    const int n = m.n;
    const bool inRow = random() % 2;
    const int line = static_cast<int>(random() % n);
    const int before = static_cast<int>(random() % 6), after = static_cast<int>(random() % 6);
    std::string modules = std::string(before, '0') + "1011101" + std::string(after, '0');
    if (random() % 3 == 0) modules = std::string(5 + random() % 12, random() % 2 ? '1' : '0');
    const int start = static_cast<int>(random() % (n + 4)) - 4;
    for (size_t k = 0; k < modules.size(); ++k) {
        const int at = start + static_cast<int>(k);
        if (at < 0 || at >= n) continue;
        const uint8_t cell = modules[k] == '1' ? QR_CELL_FUNCTION_DARK : QR_CELL_FUNCTION;
        (inRow ? m.at(at, line) : m.at(line, at)) = cell;
    }
}

TEST(QrMaskPenalty, EqualsTheModuleByModuleRulesOnRandomMatrices) {
    std::mt19937 random(23);
    for (int version = 1; version <= QR_MAX_VERSION; ++version) {
        for (int trial = 0; trial < 6; ++trial) {
            QrMatrix m;
            m.n = qrModules(version);
            // Mostly light, mostly dark or mixed, so that runs, blocks and
            // the balance all vary.
            const int bias = trial % 3;
            for (int x = 0; x < m.n; ++x)
                for (int y = 0; y < m.n; ++y) {
                    uint8_t cell = randomCell(random);
                    if (bias && random() % 4 != 0) cell = bias == 1 ? QR_CELL_FUNCTION : QR_CELL_FUNCTION_DARK;
                    m.at(x, y) = cell;
                }
            for (int p = 0; p < m.n * 2; ++p) plant(m, random);
            EXPECT_EQ(qrMaskPenalty(m), referencePenalty(m)) << "version " << version << " trial " << trial;
        }
    }
}

// The masks as their conditions say, and the penalty of every mask of real
// symbols: the automatic choice takes the first mask of least penalty.
TEST(QrMaskPenalty, MasksAndChoiceOnSymbols) {
    const auto condition = [](int mask, int x, int y) {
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
    };
    std::mt19937 random(10);
    for (const int version : {1, 2, 7, 10, 21, 40}) {
        std::string text;
        for (int i = 0; i < version * 7; ++i) text += static_cast<char>('0' + random() % 75);
        QrCodewords symbol;
        ASSERT_TRUE(encodeQrCodewords(reinterpret_cast<const uint8_t *>(text.data()),
                                      static_cast<int32_t>(text.size()), QR_LEVEL_L, version, symbol));
        QrMatrix placed;
        drawQrFunctionPatterns(version, placed);
        placeQrCodewords(symbol.codewords, placed);
        int best = 0, bestPenalty = 0;
        for (int mask = 0; mask < 8; ++mask) {
            QrMatrix m = placed;
            applyQrMask(mask, m);
            for (int x = 0; x < m.n; ++x)
                for (int y = 0; y < m.n; ++y) {
                    const uint8_t cell = placed.at(x, y);
                    if (cell & QR_CELL_FUNCTION) {
                        EXPECT_EQ(m.at(x, y), cell);
                        continue;
                    }
                    const bool bit = (cell & QR_CELL_PLACED) != 0;
                    ASSERT_EQ(m.at(x, y), (cell & QR_CELL_PLACED) | (bit != condition(mask, x, y) ? 1 : 0))
                        << "version " << version << " mask " << mask << " at " << x << "," << y;
                }
            writeQrFormatInfo(mask, QR_LEVEL_L, m);
            const int penalty = referencePenalty(m);
            EXPECT_EQ(qrMaskPenalty(m), penalty) << "version " << version << " mask " << mask;
            if (mask == 0 || penalty < bestPenalty) best = mask, bestPenalty = penalty;
        }
        QrMatrix chosen;
        EXPECT_EQ(buildQrMatrix(symbol, QR_LEVEL_L, QR_AUTO_MASK, chosen), best) << "version " << version;
    }
}

} // namespace
