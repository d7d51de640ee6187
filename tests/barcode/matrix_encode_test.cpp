// The QR Code, Micro QR, PDF417 and MicroPDF417 encoders against an outside
// encoder (zint's module dumps for the same choices), the Reed-Solomon
// syndromes of what they generate, and the automatic mask choice.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "barcode/barcode_support.h"
#include "barcode/pdf417_encode.h"
#include "barcode/pdf417_tables.h"
#include "barcode/qr_encode.h"
#include "barcode/qr_matrix.h"
#include "support/shell_command.h"

namespace {

using Rows = std::vector<std::string>;

// zint's dump as rows of '0' and '1', each cut to `width` modules (its
// warnings, on lines of their own, left out).
Rows zintMatrix(const std::string &arguments, int width) {
    // The error stream is dropped, so a run in which zint fails simply gives few or no rows.
    // Callers notice this because their comparison with the generated symbol then fails.
    const std::string out = kbtest::runShell("zint --dump " + arguments + " 2>/dev/null");
    Rows rows;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        // A line counts as symbol data only if it consists of hex digits and spaces. Any other
        // letter or punctuation mark marks it as a message, and one such line let through would
        // shift every later row.
        if (line.empty() || line.find_first_not_of("0123456789ABCDEF ") != std::string::npos) continue;
        std::string row;
        for (char c : line) {
            if (c == ' ') continue;
            const int v = c >= 'A' ? c - 'A' + 10 : c - '0';
            // Each hex digit carries four modules, leftmost in the highest bit, so 'A' becomes 10
            // and then "1010".
            for (int b = 3; b >= 0; --b) row += (v >> b) & 1 ? '1' : '0';
        }
        // Rows arrive in whole hex digits, so a 21-module row has at least 24 characters and the
        // padding must go before it can equal a generated row. A width beyond the row's length is
        // harmless, since substr stops at the end.
        rows.push_back(row.substr(0, static_cast<size_t>(width)));
    }
    return rows;
}

// Produces the same form as zintMatrix, one string per row with '1' for dark, so the two can be
// compared with a plain vector equality and a mismatch prints readable rows.
Rows matrixRows(const QrMatrix &m) {
    Rows rows;
    for (int y = 0; y < m.n; ++y) {
        std::string row;
        for (int x = 0; x < m.n; ++x) row += m.dark(x, y) ? '1' : '0';
        rows.push_back(row);
    }
    return rows;
}

// The modules are stored row after row, so module x of row y is at y * width + x. Each codeword
// row appears once here, whatever height it would be drawn at.
Rows moduleRows(const Pdf417Symbol &s) {
    Rows rows;
    for (int y = 0; y < s.rows; ++y) {
        std::string row;
        for (int x = 0; x < s.width; ++x) row += s.modules[static_cast<size_t>(y * s.width + x)] ? '1' : '0';
        rows.push_back(row);
    }
    return rows;
}

// The pointer refers to the string's own storage. A temporary, as in bytes("12"), lives until the
// end of the full expression, which covers the encoder call but nothing after it.
const uint8_t *bytes(const std::string &s) { return reinterpret_cast<const uint8_t *>(s.data()); }

// "\xNN" escapes of every byte, for zint --esc.
std::string escaped(const std::string &s) {
    std::string e;
    char buffer[8];
    // The unsigned type matters: a plain char of 0x80 may be negative, would widen to FFFFFF80 and
    // would not give a two-digit escape.
    for (unsigned char c : s) {
        std::snprintf(buffer, sizeof buffer, "\\x%02X", c);
        e += buffer;
    }
    return e;
}

// ---- test-side field arithmetic ----

struct Gf256 {
    // exp[i] is the i-th power of the generator 2, and log is its inverse for the values 1 to 255.
    // Zero is no power of 2, so log[0] is never set and must not be read.
    int exp[512], log[256];
    Gf256() {
        int v = 1;
        for (int i = 0; i < 255; ++i) {
            exp[i] = exp[i + 255] = v;
            log[v] = i;
            v <<= 1;
            // Reduces by the field polynomial as soon as bit 8 appears: 0x80 doubled is 0x100,
            // which becomes 0x1D. Thus exp[8] is 0x1D and v stays within a byte.
            if (v & 0x100) v ^= 0x11D;
        }
        exp[510] = exp[0];
        exp[511] = exp[1];
    }
    // Multiplies by adding logarithms, with zero handled first because it has none. For example
    // mul(2, 128) adds 1 and 7 and returns exp[8], 0x1D.
    int mul(int a, int b) const { return a && b ? exp[(log[a] + log[b]) % 255] : 0; }
    // c(a^i) for the block c (first codeword highest).
    int at(const std::vector<int> &c, int i) const {
        // Horner's scheme: each step multiplies the sum so far by x and adds the next codeword,
        // addition in this field being XOR. A block {p, q, r} gives p*x*x ^ q*x ^ r.
        int r = 0;
        const int x = exp[i % 255];
        for (int v : c) r = mul(r, x) ^ v;
        return r;
    }
};

// The same evaluation as Gf256::at, but in the integers modulo the prime 929, where addition is
// ordinary. For {1, 2} at x = 3 the result is 5. Reducing at every step keeps r below 929, so the
// product cannot overflow.
int at929(const std::vector<int32_t> &c, int x) {
    long long r = 0;
    for (int v : c) r = (r * x + v) % 929;
    return static_cast<int>(r);
}

// ---- QR Code against zint ----

struct QrCase {
    std::string data; // code page 932 bytes
    // The same characters as data, but in the encoding of this source file, as zint is given text
    // and not code page 932 bytes. For ASCII the two fields are equal.
    std::string zintData;
    // The level counts from 0 and indexes the capacity tables directly.
    int version, level, mask;
};

// Byte data that fills a version and level exactly.
std::string lettersFilling(int version, int level) {
    // The byte-mode length field grows from 8 to 16 bits at version 10, which costs the larger
    // symbols one more byte of room.
    const int countBits = version <= 9 ? 8 : 16;
    // Takes the 4-bit mode indicator and the length field off the data bits and rounds down to
    // whole bytes. Version 1 at level L has 19 data codewords, so (152 - 4 - 8) / 8 = 17 bytes;
    // version 10 at level L has 274, and (2192 - 20) / 8 gives 271 with 4 bits left over.
    const int n = (qrVersionInfo(version).dataCodewords[level] * 8 - 4 - countBits) / 8;
    std::string s;
    // Lowercase letters have no alphanumeric code, so the text stays in byte mode and the capacity
    // above is exact. Steps of 7 visit all 26 letters before repeating (a, h, o, v, c and so on),
    // so a misplaced codeword is likely to show.
    for (int i = 0; i < n; ++i) s += static_cast<char>('a' + (i * 7) % 26);
    return s;
}

// Runs the two encoding stages in order, codewords and then matrix, and compares the result with
// zint's symbol for the same version, level and mask. The ASSERT macros return from this helper
// only, so a loop that calls it goes on with its next case.
void expectSameAsZint(const QrCase &c) {
    QrCodewords symbol;
    ASSERT_TRUE(
        encodeQrCodewords(bytes(c.data), static_cast<int32_t>(c.data.size()), c.level, c.version, symbol))
        << c.zintData;
    ASSERT_EQ(symbol.version, c.version);
    QrMatrix m;
    // The function returns the mask it used. A mask asked for explicitly must come back unchanged,
    // otherwise the comparison below would be between differently masked symbols.
    EXPECT_EQ(buildQrMatrix(symbol, c.level, c.mask, m), c.mask);
    // Everything zint could choose by itself is fixed here, since another valid choice would give
    // a different picture. Its level option counts from 1, hence the + 1. The matrix has to be
    // built first because m.n gives the width at which the dump is cut.
    const std::string args = "-b 58 --vers=" + std::to_string(c.version) +
                             " --secure=" + std::to_string(c.level + 1) + " --mask=" + std::to_string(c.mask) +
                             " --esc -d " + bctest::shellQuote(c.zintData);
    EXPECT_EQ(matrixRows(m), zintMatrix(args, m.n))
        << "version " << c.version << " level " << c.level << " mask " << c.mask << ": " << c.zintData;
}

TEST(QrMatrixAgainstZint, SingleModeData) {
    // Each of the eight masks occurs at least once. The three repeated-character cases use
    // versions 7, 15 and 27, one from each of the version ranges that differ in the size of the
    // length field.
    const QrCase cases[] = {
        {"01234567", "01234567", 1, QR_LEVEL_M, 0},
        {"1234567890", "1234567890", 1, QR_LEVEL_L, 2},
        {"HELLO WORLD", "HELLO WORLD", 1, QR_LEVEL_Q, 3},
        {"THE QUICK BROWN FOX", "THE QUICK BROWN FOX", 2, QR_LEVEL_H, 4},
        {"hello, world", "hello, world", 3, QR_LEVEL_M, 5},
        {"\x8a\xbf\x8e\x9a", "漢字", 1, QR_LEVEL_H, 6},
        {"\x93\xfa\x96\x7b\x8c\xea\x82\xcc\x83\x65\x83\x4c\x83\x58\x83\x67", "日本語のテキスト", 2, QR_LEVEL_L,
         7},
        {std::string(250, '7'), std::string(250, '7'), 7, QR_LEVEL_M, 1},
        {std::string(600, 'K'), std::string(600, 'K'), 15, QR_LEVEL_L, 2},
        {std::string(630, '3'), std::string(630, '3'), 27, QR_LEVEL_H, 3},
    };
    for (const QrCase &c : cases) expectSameAsZint(c);
}

// Every version at every level, filled to its byte capacity: the block
// structure, alignment patterns and version information of each.
TEST(QrMatrixAgainstZint, EveryVersionAndLevelAtCapacity) {
    for (int version = 1; version <= QR_MAX_VERSION; ++version)
        for (int level = QR_LEVEL_L; level <= QR_LEVEL_H; ++level) {
            const std::string data = lettersFilling(version, level);
            // The mask moves on by one with each version and each level, so eight consecutive
            // versions at one level go through all eight masks without multiplying the number of
            // zint runs.
            expectSameAsZint({data, data, version, level, (version + level) % 8});
            // One byte more does not fit that version.
            QrCodewords symbol;
            // The text was filled to the last whole byte, so fewer than 8 bits remain. At version
            // 1 level L, 18 bytes would need 4 + 8 + 144 = 156 bits and only 152 exist. The
            // encoder must refuse and not move to a larger version.
            const std::string more = data + "x";
            EXPECT_FALSE(
                encodeQrCodewords(bytes(more), static_cast<int32_t>(more.size()), level, version, symbol));
        }
}

TEST(MicroQrMatrixAgainstZint, EveryVersionAndMask) {
    // The version is the number after the M and the mask runs from 0 to 3. M1 offers no choice of
    // level, so its cases pass QR_LEVEL_L as the lowest value.
    const QrCase cases[] = {
        {"12345", "12345", 1, QR_LEVEL_L, 0},           {"123", "123", 1, QR_LEVEL_L, 3},
        {"AB12CD", "AB12CD", 2, QR_LEVEL_L, 1},         {"1234567", "1234567", 2, QR_LEVEL_M, 2},
        {"abcdefg", "abcdefg", 3, QR_LEVEL_L, 0},       {"012345678901", "012345678901", 3, QR_LEVEL_M, 3},
        {"\x8a\xbf\x8e\x9a", "漢字", 3, QR_LEVEL_L, 2}, {"hello world!", "hello world!", 4, QR_LEVEL_L, 1},
        {"MICRO QR", "MICRO QR", 4, QR_LEVEL_M, 2},     {"1234567890123", "1234567890123", 4, QR_LEVEL_Q, 3},
    };
    for (const QrCase &c : cases) {
        QrCodewords symbol;
        ASSERT_TRUE(encodeMicroQrCodewords(bytes(c.data), static_cast<int32_t>(c.data.size()), c.level,
                                           c.version, symbol))
            << c.zintData;
        QrMatrix m;
        buildMicroQrMatrix(symbol, c.level, c.mask, m);
        const std::string args = "-b 97 --vers=" + std::to_string(c.version) +
                                 " --secure=" + std::to_string(c.level + 1) +
                                 " --mask=" + std::to_string(c.mask) + " -d " + bctest::shellQuote(c.zintData);
        EXPECT_EQ(matrixRows(m), zintMatrix(args, m.n)) << "M" << c.version << " " << c.zintData;
    }
}

// ---- PDF417 and MicroPDF417 against zint ----

std::string highBytes(int n) {
    std::string s;
    // Every value lies between 0x80 and 0xFF, outside the digits and the text characters, so the
    // encoder needs byte compaction. As 37 is odd, the first 128 values are all different: 80, A5,
    // CA, EF, 94 and so on.
    for (int i = 0; i < n; ++i) s += static_cast<char>(0x80 + (i * 37) % 128);
    return s;
}

TEST(Pdf417AgainstZint, AllByteData) {
    // Byte compaction packs six bytes into five codewords and treats a remainder separately. The
    // lengths 6 and 300 are whole multiples of six, the others leave a remainder.
    const struct {
        int bytes, level, columns;
    } cases[] = {{6, 2, 2}, {13, 3, 3}, {40, 4, 5}, {100, 5, 8}, {250, 6, 12}, {300, 8, 30}};
    for (const auto &c : cases) {
        const std::string data = highBytes(c.bytes);
        Pdf417Symbol s;
        // The rows at which the level asked is the highest the room holds.
        int rows = 3;
        // The encoder may settle on a level other than the one asked, so success alone is not
        // enough and s.level is checked too. The search goes upwards and stops at the first match,
        // which leaves in s exactly the symbol that is compared below.
        while (rows <= 90 && !(encodePdf417(bytes(data), c.bytes, c.level, c.columns, rows, s) == PDF417_OK &&
                               s.level == c.level))
            ++rows;
        // A value of 91 means that no row count matched and that s holds the last failed attempt.
        ASSERT_LE(rows, 90) << c.bytes << " bytes";

        // Columns, rows and level are all given, so zint has no size of its own to choose. Every
        // byte travels as an escape, which keeps the shell and any character set conversion away
        // from values above 0x7F.
        const std::string args = "-b 55 --binary --esc --cols=" + std::to_string(c.columns) +
                                 " --rows=" + std::to_string(rows) + " --secure=" + std::to_string(c.level) +
                                 " -d " + bctest::shellQuote(escaped(data));
        EXPECT_EQ(moduleRows(s), zintMatrix(args, s.width)) << c.bytes << " bytes";
    }
}

TEST(MicroPdf417AgainstZint, ByteAndNumericData) {
    const struct {
        std::string data;
        int columns;
    } cases[] = {{highBytes(1), 1},         {highBytes(6), 1},          {highBytes(12), 2},
                 {highBytes(30), 3},        {highBytes(60), 4},         {highBytes(140), 4},
                 {std::string(20, '5'), 1}, {std::string(100, '9'), 2}, {std::string(190, '1'), 3},
                 {std::string(300, '4'), 4}};
    for (const auto &c : cases) {
        const std::string args = "-b 84 --binary --esc --cols=" + std::to_string(c.columns) + " -d " +
                                 bctest::shellQuote(escaped(c.data));
        // The final width is not known yet, so 200 is used as a bound wider than any MicroPDF417
        // row. Only the number of rows matters here; the modules are fetched again below with the
        // exact width.
        const Rows expected = zintMatrix(args, 200);
        // The version zint chose for this column count, by its row count.
        int version = 0;
        // Encodes a single digit in each version just to learn its dimensions. Column and row
        // counts together identify one version, and the loop ends at the first match. If zint gave
        // no rows, version stays 0 and the assertion below stops the test.
        for (int v = 1; v <= 34 && !version; ++v) {
            Pdf417Symbol probe;
            const std::string one = "1";
            encodeMicroPdf417(bytes(one), 1, v, probe);
            if (probe.columns == c.columns && probe.rows == static_cast<int>(expected.size())) version = v;
        }
        ASSERT_NE(version, 0) << c.data.size();
        Pdf417Symbol s;
        ASSERT_EQ(encodeMicroPdf417(bytes(c.data), static_cast<int32_t>(c.data.size()), version, s), PDF417_OK)
            << c.data.size() << " bytes, version " << version;
        EXPECT_EQ(moduleRows(s), zintMatrix(args, s.width)) << c.data.size() << " bytes, version " << version;
    }
}

// ---- Reed-Solomon syndromes ----

TEST(ReedSolomon, QrBlocksHaveVanishingSyndromes) {
    const Gf256 gf;
    for (int version : {1, 5, 10, 20, 36, 40})
        for (int level = QR_LEVEL_L; level <= QR_LEVEL_H; ++level) {
            // At most 40 bytes are used, so in the larger versions most codewords are padding.
            // Their blocks need valid error correction just as much as those with text.
            const std::string data = lettersFilling(version, level).substr(0, 40);
            QrCodewords symbol;
            ASSERT_TRUE(
                encodeQrCodewords(bytes(data), static_cast<int32_t>(data.size()), level, version, symbol));
            const QrBlockGroup(&groups)[2] = qrVersionInfo(version).groups[level];
            // The second group may have no blocks. Where it has some, they come after those of the
            // first group and hold one data codeword more.
            const int blocks = groups[0].blocks + groups[1].blocks;
            // The error correction length is the same for both groups of a version and level, so
            // the first group supplies it for all blocks.
            const int ec = groups[0].codewords - groups[0].dataCodewords;
            const int dataTotal = qrVersionInfo(version).dataCodewords[level];
            // Must hold before the loops below compute positions in the codewords, as they do no
            // bounds checks.
            ASSERT_EQ(static_cast<int>(symbol.codewords.size()), qrVersionInfo(version).totalCodewords);
            for (int b = 0; b < blocks; ++b) {
                std::vector<int> block;
                const int dataCount = b < groups[0].blocks ? groups[0].dataCodewords : groups[1].dataCodewords;
                // Undoes the interleaving: the symbol carries the first codeword of every block,
                // then the second of every block. Version 5 at level Q has four blocks, two with
                // 15 data codewords and two with 16, so codeword 1 of block 2 is at 1 * 4 + 2 = 6.
                for (int i = 0; i < groups[0].dataCodewords; ++i)
                    block.push_back(symbol.codewords[i * blocks + b]);
                // The shorter blocks take no part in the last data round, so its positions count
                // from the first longer block. In the version 5 example blocks 2 and 3 find their
                // sixteenth codeword at 60 and 61.
                if (dataCount > groups[0].dataCodewords)
                    block.push_back(symbol.codewords[groups[0].dataCodewords * blocks + b - groups[0].blocks]);
                // Error correction starts after all data, at 62 in the example, and is interleaved
                // over all blocks without exception.
                for (int j = 0; j < ec; ++j) block.push_back(symbol.codewords[dataTotal + j * blocks + b]);
                // The generator polynomial has the roots a^0 to a^(ec-1), so a correct block
                // evaluates to zero at exactly these powers. One wrong or misplaced codeword makes
                // at least one of them non-zero.
                for (int i = 0; i < ec; ++i)
                    EXPECT_EQ(gf.at(block, i), 0)
                        << "version " << version << " level " << level << " block " << b;
            }
        }
}

TEST(ReedSolomon, MicroQrSymbolsHaveVanishingSyndromes) {
    const Gf256 gf;
    // Covers each valid pairing of version and level: one for M1, two each for M2 and M3, three
    // for M4.
    const struct {
        const char *data;
        int version, level;
    } cases[] = {{"123", 1, 0}, {"AB", 2, 0},     {"1234", 2, 1}, {"abc", 3, 0},
                 {"abc", 3, 1}, {"abcdef", 4, 0}, {"abcd", 4, 1}, {"12345", 4, 2}};
    for (const auto &c : cases) {
        QrCodewords symbol;
        const std::string data = c.data;
        ASSERT_TRUE(
            encodeMicroQrCodewords(bytes(data), static_cast<int32_t>(data.size()), c.level, c.version, symbol));
        const MicroQrVersionInfo &info = microQrVersionInfo(c.version);
        const int dataCount = info.dataCodewords[c.level];
        std::vector<int> block(symbol.codewords.begin(), symbol.codewords.end());
        if (c.version == 1 || c.version == 3) {
            // The 4-bit codeword stands as a byte whose low half is zero; the
            // error correction bytes follow it shifted by four bits.
            std::vector<int> whole(block.begin(), block.begin() + dataCount);
            // The low half of this byte already belongs to the error correction, so it is cleared
            // to get the value the check was calculated over.
            whole.back() &= 0xF0;
            // Joins the low half of each byte with the high half of the next. From the bytes 5A BC
            // D0, with 5A the last data byte, the data ends in 50 and the error correction is AB
            // CD. The unused low half of the final byte drops out.
            for (int j = dataCount - 1; j + 1 < static_cast<int>(block.size()); ++j)
                whole.push_back((block[j] & 0x0F) << 4 | block[j + 1] >> 4);
            block = whole;
        }
        const int ec = info.totalCodewords - dataCount;
        ASSERT_EQ(static_cast<int>(block.size()), info.totalCodewords);
        for (int i = 0; i < ec; ++i) EXPECT_EQ(gf.at(block, i), 0) << "M" << c.version << " " << c.data;
    }
}

TEST(ReedSolomon, Pdf417SymbolsHaveVanishingSyndromes) {
    const std::string texts[] = {"1234567890", "PDF417 text: Ab, cd!", highBytes(200)};
    for (const std::string &t : texts)
        for (int level : {0, 3, 8}) {
            Pdf417Symbol s;
            ASSERT_EQ(encodePdf417(bytes(t), static_cast<int32_t>(t.size()), level, 0, 0, s), PDF417_OK);
            // Level n has 2^(n+1) check codewords: 2, 16 and 512 for levels 0, 3 and 8. The level
            // is read from the symbol, since the encoder may have used another than the one asked.
            const int k = 2 << s.level;
            for (int i = 1; i <= k; ++i) {
                int x = 1;
                // Builds 3^i modulo 929. PDF417's roots begin at 3^1, whereas those of QR Code
                // begin at a^0.
                for (int p = 0; p < i; ++p) x = x * 3 % 929;
                EXPECT_EQ(at929(s.codewords, x), 0) << t << " level " << s.level;
            }
        }
    for (int version = 1; version <= MICRO_PDF417_VERSION_COUNT; ++version) {
        Pdf417Symbol s;
        ASSERT_EQ(encodeMicroPdf417(bytes("12"), 2, version, s), PDF417_OK);
        ASSERT_EQ(static_cast<int>(s.codewords.size()), s.columns * s.rows);
        // The number of check codewords comes from the version table here, not from a level. The
        // power x advances together with i, so both start at the first root.
        for (int i = 1, x = 3; i <= MICRO_PDF417_VERSIONS[version - 1].errorCodewords; ++i, x = x * 3 % 929)
            EXPECT_EQ(at929(s.codewords, x), 0) << "version " << version;
    }
}

// ---- the automatic mask ----

// The penalty of a finished symbol as the rules state it, module colours
// only.
int penalty(const Rows &m) {
    const int n = static_cast<int>(m.size());
    const auto dark = [&](int x, int y) { return m[y][x] == '1'; };
    int score = 0;
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < n; ++i) {
            const auto cell = [&](int j) { return pass == 0 ? dark(j, i) : dark(i, j); };
            for (int j = 0; j < n;) {
                int k = j;
                while (k < n && cell(k) == cell(j)) ++k;
                // A run of five scores 3 and each further module adds 1, so seven in a row score
                // 5.
                if (k - j >= 5) score += k - j - 2;
                j = k;
            }
            // Positions outside the symbol count as light, standing for the quiet zone. This lets
            // a finder pattern on the very edge score, and keeps the lookups at p - 4 and p + 10
            // within bounds.
            const auto light = [&](int j) { return j < 0 || j >= n || !cell(j); };
            for (int p = 0; p + 7 <= n; ++p) {
                const bool pattern = cell(p) && !cell(p + 1) && cell(p + 2) && cell(p + 3) && cell(p + 4) &&
                                     !cell(p + 5) && cell(p + 6);
                if (!pattern || !light(p - 1) || !light(p + 7)) continue;
                // Together with the neighbour tested above this makes four light modules on one
                // side. A pattern with light space on both sides still scores 40 only once.
                if ((light(p - 4) && light(p - 3) && light(p - 2)) ||
                    (light(p + 8) && light(p + 9) && light(p + 10)))
                    score += 40;
            }
        }
    int lightCount = 0;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            lightCount += !dark(x, y);
            // The 2 by 2 squares may overlap, so a 3 by 3 area of one colour holds four of them
            // and scores 12.
            if (x + 1 < n && y + 1 < n && dark(x, y) == dark(x + 1, y) && dark(x, y) == dark(x, y + 1) &&
                dark(x, y) == dark(x + 1, y + 1))
                score += 3;
        }
    // Both divisions truncate, so it matters that light modules are counted. With 200 light of 441
    // the share is 45 and the score 10; the 241 dark ones would give 54 and score nothing.
    return score + 10 * (std::abs(50 - lightCount * 100 / (n * n)) / 5);
}

TEST(QrMask, AutomaticMaskHasTheLeastPenalty) {
    const std::string texts[] = {"1234567890", "HELLO WORLD", "https://example.com/kb?q=1",
                                 std::string(200, 'z'), lettersFilling(12, QR_LEVEL_Q)};
    for (const std::string &t : texts) {
        QrCodewords symbol;
        ASSERT_TRUE(encodeQrCodewords(bytes(t), static_cast<int32_t>(t.size()), QR_LEVEL_M, 0, symbol));
        int best = -1, bestPenalty = 0;
        for (int mask = 0; mask < 8; ++mask) {
            QrMatrix m;
            buildQrMatrix(symbol, QR_LEVEL_M, mask, m);
            const int p = penalty(matrixRows(m));
            // The strict comparison keeps the lowest mask number on a tie. The test compares mask
            // numbers, not penalties, so the encoder has to break ties the same way.
            if (best < 0 || p < bestPenalty) {
                best = mask;
                bestPenalty = p;
            }
        }
        QrMatrix chosen;
        EXPECT_EQ(buildQrMatrix(symbol, QR_LEVEL_M, QR_AUTO_MASK, chosen), best) << t;
    }
}

TEST(QrMask, MicroQrAutomaticMaskHasTheBestEdges) {
    for (const std::string t : {"12345", "ABCDEF", "abcdefgh", "1234567890123456"}) {
        QrCodewords symbol;
        ASSERT_TRUE(encodeMicroQrCodewords(bytes(t), static_cast<int32_t>(t.size()), QR_LEVEL_L, 0, symbol));
        int best = -1, bestScore = -1;
        for (int mask = 0; mask < 4; ++mask) {
            QrMatrix m;
            buildMicroQrMatrix(symbol, QR_LEVEL_L, mask, m);
            const Rows r = matrixRows(m);
            const int n = m.n;
            int right = 0, bottom = 0;
            // Starts at 1 because the first module of each edge belongs to the timing pattern and
            // is the same under every mask.
            for (int i = 1; i < n; ++i) {
                right += r[i][n - 1] == '1';
                bottom += r[n - 1][i] == '1';
            }
            // The weaker edge dominates: 6 and 4 dark modules give 16 * 4 + 6 = 70. Unlike the QR
            // penalty, the highest score wins, and ties again go to the lower mask.
            const int score = 16 * std::min(right, bottom) + std::max(right, bottom);
            if (score > bestScore) {
                best = mask;
                bestScore = score;
            }
        }
        QrMatrix chosen;
        EXPECT_EQ(buildMicroQrMatrix(symbol, QR_LEVEL_L, QR_AUTO_MASK, chosen), best) << t;
    }
}

// ---- segmentation and version choice ----

TEST(QrSegments, RunsAndVersions) {
    std::vector<QrRun> runs;
    // Writes the runs as text, one letter for the mode and then the length in bytes, so a two-byte
    // kanji reads K2. The runs vector is shared by all calls and must be replaced by each one.
    const auto segment = [&](const std::string &t, bool micro, int cls) {
        EXPECT_TRUE(segmentQrText(bytes(t), static_cast<int32_t>(t.size()), micro, cls, runs));
        std::string modes;
        for (const QrRun &r : runs) modes += "NABK"[r.mode] + std::to_string(r.length);
        return modes;
    };
    EXPECT_EQ(segment("1234567890", false, 0), "N10");
    // A separate run for the digit would need two more mode and length headers, which cost far
    // more than the bits saved. One byte run is the shortest form.
    EXPECT_EQ(segment("a1b", false, 0), "B3");
    EXPECT_EQ(segment("A1B2C3", false, 0), "A6");
    EXPECT_EQ(segment("\x88\x9f", false, 0), "K2");
    // This code lies just past the last one kanji mode can express, so the pair falls back to
    // bytes.
    EXPECT_EQ(segment("\xeb\xc0", false, 0), "B2");
    // A lead byte at the end of the data has no trail byte and cannot form a kanji.
    EXPECT_EQ(segment("abc\x88", false, 0), "B4");
    // Shift_JIS trail bytes stop at 0xFC and skip 0x7F; unassigned codes are bytes.
    EXPECT_EQ(segment("\x88\x7f", false, 0), "B2");
    EXPECT_EQ(segment("\x85\x40", false, 0), "B2");
    // A text whose initial split has thousands of runs still encodes once merged.
    std::string alternating;
    for (int i = 0; i < 3000; ++i) alternating += i % 2 ? "A" : "1";
    EXPECT_EQ(segment(alternating, false, 1), "A3000");
    QrCodewords symbol;
    EXPECT_TRUE(encodeQrCodewords(bytes(alternating), 3000, QR_LEVEL_L, 0, symbol));

    const std::string digits = "1234567890";
    ASSERT_TRUE(encodeQrCodewords(bytes(digits), 10, QR_LEVEL_L, 0, symbol));
    EXPECT_EQ(symbol.version, 1);
    // A version asked for is used as it is, even where version 1 would do, and the call below
    // shows that it is not raised when the data is too long.
    ASSERT_TRUE(encodeQrCodewords(bytes(digits), 10, QR_LEVEL_L, 15, symbol));
    EXPECT_EQ(symbol.version, 15);
    const std::string big = lettersFilling(20, QR_LEVEL_L);
    EXPECT_FALSE(encodeQrCodewords(bytes(big), static_cast<int32_t>(big.size()), QR_LEVEL_L, 15, symbol));
    ASSERT_TRUE(encodeMicroQrCodewords(bytes("12345"), 5, QR_LEVEL_L, 0, symbol));
    EXPECT_EQ(symbol.version, 1);
    // M1 has 20 data bits: five digits take 3 + 17 of them, while six would need 3 + 20 and move
    // the symbol to M2.
    ASSERT_TRUE(encodeMicroQrCodewords(bytes("123456"), 6, QR_LEVEL_L, 0, symbol));
    EXPECT_EQ(symbol.version, 2);
    // M1 can hold digits only, so letters fail there whatever their number and need M2.
    EXPECT_FALSE(encodeMicroQrCodewords(bytes("ABC"), 3, QR_LEVEL_L, 1, symbol));
    ASSERT_TRUE(encodeMicroQrCodewords(bytes("ABC"), 3, QR_LEVEL_L, 0, symbol));
    EXPECT_EQ(symbol.version, 2);
    // Level Q exists only in M4, so the level alone decides the version here.
    ASSERT_TRUE(encodeMicroQrCodewords(bytes("1"), 1, QR_LEVEL_Q, 0, symbol));
    EXPECT_EQ(symbol.version, 4);
}

TEST(Pdf417Encode, CompactionAndSizes) {
    Pdf417Symbol s;
    ASSERT_EQ(encodePdf417(bytes("1234567890"), 10, PDF417_AUTO_LEVEL, 0, 0, s), PDF417_OK);
    EXPECT_EQ(s.columns, 2);
    EXPECT_EQ(s.rows, 16);
    EXPECT_EQ(s.level, 3);
    // The first codeword counts the data codewords including itself. With the 16 check codewords
    // of level 3 it fills the 2 by 16 symbol exactly. The next one, 902, switches to numeric
    // compaction.
    EXPECT_EQ(s.codewords[0], 16);
    EXPECT_EQ(s.codewords[1], 902);
    ASSERT_EQ(encodeMicroPdf417(bytes("Ab"), 2, 0, s), PDF417_OK);
    // Text compaction pairs values as 30 * first + second. 'A' is 0 and the switch to lowercase is
    // 27, giving 27; 'b' is 1 and the filler 29, giving 59.
    EXPECT_EQ(std::vector<int32_t>(s.codewords.begin(), s.codewords.begin() + 3),
              (std::vector<int32_t>{900, 27, 59}));
    const std::string twelve = highBytes(12), thirteen = highBytes(13);
    ASSERT_EQ(encodePdf417(bytes(twelve), 12, 0, 0, 0, s), PDF417_OK);
    // 924 announces byte data in whole groups of six, and 901 any other length, as for the
    // thirteen bytes below.
    EXPECT_EQ(s.codewords[1], 924);
    ASSERT_EQ(encodePdf417(bytes(thirteen), 13, 0, 0, 0, s), PDF417_OK);
    EXPECT_EQ(s.codewords[1], 901);
    ASSERT_EQ(encodePdf417(bytes("x"), 1, 0, 30, 90, s), PDF417_OK);
    // Packs both dimensions into one number: 29 columns and 32 rows. The 2700 codewords asked for
    // exceed the limit of 928, so the encoder reduces the size, and 29 * 32 is exactly 928. The
    // next case likewise ends at 16 by 58.
    EXPECT_EQ(s.columns * 100 + s.rows, 2932);
    ASSERT_EQ(encodePdf417(bytes("x"), 1, 0, 20, 50, s), PDF417_OK);
    EXPECT_EQ(s.columns * 100 + s.rows, 1658);
    EXPECT_EQ(encodePdf417(bytes("x"), 1, 0, 10, 93, s), PDF417_BAD_SIZE);
    // A column count without a row count is refused, while leaving both at 0 asks for an automatic
    // size.
    EXPECT_EQ(encodePdf417(bytes("x"), 1, 0, 5, 0, s), PDF417_BAD_SIZE);
    // 13 codewords: version 5 (1 column, 24 rows) comes before any 2-column one.
    const std::string thirteenBytes = highBytes(13);
    ASSERT_EQ(encodeMicroPdf417(bytes(thirteenBytes), 13, 0, s), PDF417_OK);
    EXPECT_EQ(s.version, 5);
    EXPECT_EQ(encodeMicroPdf417(bytes("abcd\x80"), 5, 1, s), PDF417_TOO_BIG);
}

} // namespace
