/*
 * Encodes bytes as PDF417 or MicroPDF417 module matrices. Both encoders run the same path: the
 * text is compacted to base-900 codewords behind a latch, a size is settled, pad codewords fill
 * the data area, error correction is computed over data and pads together, and the rows are laid
 * out as one byte per module. The order matters, since the error codewords depend on the final
 * padding and the layout reads a full grid of rows times columns. Only PDF417 puts a length
 * descriptor in front.
 */
#include "barcode/pdf417_encode.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "barcode/pdf417_tables.h"

namespace {

constexpr int32_t GF929 = 929;
constexpr int32_t MAX_CODEWORDS = 928;
constexpr int32_t MAX_DATA_CODEWORDS = 926;

constexpr int32_t LATCH_TEXT = 900; // also the pad codeword
constexpr int32_t LATCH_BYTE = 901;
constexpr int32_t LATCH_BYTE_SIX = 924;
constexpr int32_t LATCH_NUMERIC = 902;

// ---- compaction ----

enum class Compaction { Numeric, Text, Byte };

// Digits pass the printable test too, so Numeric has to be chosen first. An empty text counts as
// digits and yields the latch alone.
Compaction chooseCompaction(const uint8_t *text, int32_t length) {
    bool digits = true, printable = true;
    for (int32_t i = 0; i < length; ++i) {
        const uint8_t c = text[i];
        if (c < '0' || c > '9') digits = false;
        if (!((c >= 0x20 && c <= 0x7E) || c == '\t' || c == '\n' || c == '\r')) printable = false;
    }
    return digits ? Compaction::Numeric : printable ? Compaction::Text : Compaction::Byte;
}

bool push(std::vector<int32_t> &codewords, int32_t value) {
    // The bound is 927 entries: 926 data codewords plus the descriptor that encodePdf417 has
    // already stored.
    if (static_cast<int32_t>(codewords.size()) >= MAX_DATA_CODEWORDS + 1) return false;
    codewords.push_back(value);
    return true;
}

// Groups of 44 digits, each with a leading 1, in base 900.
bool compactNumeric(const uint8_t *text, int32_t length, std::vector<int32_t> &codewords) {
    for (int32_t start = 0; start < length; start += 44) {
        const int32_t n = std::min<int32_t>(44, length - start);
        uint8_t decimal[45];
        decimal[0] = 1;
        for (int32_t i = 0; i < n; ++i) decimal[i + 1] = static_cast<uint8_t>(text[start + i] - '0');
        // The leading 1 keeps leading zeros and fixes the count: "000" becomes 1000, written 1,
        // 100, and "123" becomes 1123, written 1, 223. A full group of 44 digits gives 15
        // codewords, the size of group.
        const int32_t count = n / 3 + 1;
        int32_t group[15] = {};
        // Long division of the decimal digits by 900, repeated on the quotient; the remainders
        // come out lowest first, hence the downward loop. The quotient digit stays within 9, as v
        // is at most 899 * 10 + 9.
        for (int32_t k = count - 1; k >= 0; --k) {
            int32_t remainder = 0;
            for (int32_t i = 0; i <= n; ++i) {
                const int32_t v = remainder * 10 + decimal[i];
                decimal[i] = static_cast<uint8_t>(v / 900);
                remainder = v % 900;
            }
            group[k] = remainder;
        }
        for (int32_t k = 0; k < count; ++k)
            if (!push(codewords, group[k])) return false;
    }
    return true;
}

// Six bytes to five codewords; the bytes of a shorter tail one each.
bool compactBytes(const uint8_t *text, int32_t length, std::vector<int32_t> &codewords) {
    int32_t i = 0;
    for (; i + 6 <= length; i += 6) {
        uint64_t v = 0;
        // Six bytes make a 48-bit value, which is below 900 to the fifth, so five codewords hold
        // it. Eight bytes give 5 + 2 = 7 codewords.
        for (int32_t k = 0; k < 6; ++k) v = v << 8 | text[i + k];
        int32_t group[5];
        for (int32_t k = 4; k >= 0; --k, v /= 900) group[k] = static_cast<int32_t>(v % 900);
        for (int32_t k : group)
            if (!push(codewords, k)) return false;
    }
    for (; i < length; ++i)
        if (!push(codewords, text[i])) return false;
    return true;
}

// Text sub-modes as set bits.
constexpr uint8_t ALPHA = 1, LOWER = 2, MIXED = 4, PUNCT = 8;
// The order of these two strings is the encoding: textValue returns a character's position as its
// value.
constexpr std::string_view MIXED_CHARS("0123456789&\r\t,:#-.$/+%*=^", 25);
constexpr std::string_view PUNCT_CHARS(";<>@[\\]_`~!\r\t,:\n-.$/\"|*()?{}'", 29);
// The same number can mean different things because it is read in the current sub-mode: 27 goes to
// lower from alpha or mixed but shifts to alpha within lower, and 28 goes to mixed from alpha or
// lower but back to alpha within mixed.
constexpr int32_t SHIFT_PUNCT = 29, LATCH_LOWER = 27, SHIFT_ALPHA = 27, LATCH_MIXED = 28, LATCH_ALPHA = 28,
                  LATCH_PUNCT = 25, PUNCT_TO_ALPHA = 29;

uint8_t textSets(uint8_t c) {
    if (c == ' ') return ALPHA | LOWER | MIXED;
    if (c >= 'A' && c <= 'Z') return ALPHA;
    if (c >= 'a' && c <= 'z') return LOWER;
    uint8_t sets = 0;
    if (MIXED_CHARS.find(static_cast<char>(c)) != std::string_view::npos) sets |= MIXED;
    if (PUNCT_CHARS.find(static_cast<char>(c)) != std::string_view::npos) sets |= PUNCT;
    return sets;
}

int32_t textValue(uint8_t set, uint8_t c) {
    if (c == ' ' && set != PUNCT) return 26;
    if (set == ALPHA) return c - 'A';
    if (set == LOWER) return c - 'a';
    if (set == MIXED) return static_cast<int32_t>(MIXED_CHARS.find(static_cast<char>(c)));
    return static_cast<int32_t>(PUNCT_CHARS.find(static_cast<char>(c)));
}

bool compactText(const uint8_t *text, int32_t length, std::vector<int32_t> &codewords) {
    std::vector<uint8_t> sets(static_cast<size_t>(length));
    int32_t mixed = 0, punct = 0;
    bool shared = false;
    for (int32_t i = 0; i < length; ++i) {
        sets[i] = textSets(text[i]);
        mixed += (sets[i] & MIXED) ? 1 : 0;
        punct += (sets[i] & PUNCT) ? 1 : 0;
        shared = shared || (sets[i] & (MIXED | PUNCT)) == (MIXED | PUNCT);
    }
    // The nine characters of both sets are written in the one the text
    // uses more.
    if (shared)
        for (uint8_t &s : sets)
            if ((s & (MIXED | PUNCT)) == (MIXED | PUNCT)) s = mixed > punct ? MIXED : PUNCT;
    // Tells whether a run of three starts at i, which decides between a latch and a one-character
    // shift. Fewer than two characters left always means a shift.
    const auto nextTwo = [&](int32_t i, uint8_t set) {
        return i + 2 < length && (sets[i + 1] & set) && (sets[i + 2] & set);
    };
    std::vector<int32_t> values;
    values.reserve(static_cast<size_t>(length) * 2);
    uint8_t mode = ALPHA;
    for (int32_t i = 0; i < length; ++i) {
        const uint8_t s = sets[i];
        if (s & mode) {
            values.push_back(textValue(mode, text[i]));
            continue;
        }
        if (mode == PUNCT) {
            values.push_back(PUNCT_TO_ALPHA);
            mode = ALPHA;
            // Steps back so that the same character is handled again from alpha, the one sub-mode
            // punctuation leads to.
            --i;
            continue;
        }
        // The sub-mode this character's value is taken from. After a shift it differs from mode,
        // which stays as it was for the next character.
        uint8_t written = 0;
        if (s & LOWER) {
            values.push_back(LATCH_LOWER);
            mode = written = LOWER;
        } else if (s & ALPHA) { // from lower or mixed
            if (mode == MIXED) {
                values.push_back(LATCH_ALPHA);
                mode = written = ALPHA;
            } else if (nextTwo(i, ALPHA)) {
                // Lower has no direct latch to alpha, so the way leads through mixed.
                values.push_back(LATCH_MIXED);
                values.push_back(LATCH_ALPHA);
                mode = written = ALPHA;
            } else {
                values.push_back(SHIFT_ALPHA);
                written = ALPHA;
            }
        } else if (s & MIXED) {
            values.push_back(LATCH_MIXED);
            mode = written = MIXED;
        } else { // punctuation
            if (nextTwo(i, PUNCT)) {
                // Punctuation can be latched from mixed only; from alpha or lower, mixed comes
                // first.
                if (mode != MIXED) values.push_back(LATCH_MIXED);
                values.push_back(LATCH_PUNCT);
                mode = written = PUNCT;
            } else {
                values.push_back(SHIFT_PUNCT);
                written = PUNCT;
            }
        }
        values.push_back(textValue(written, text[i]));
    }
    // Values are stored in pairs, so an odd count is filled with a shift that has nothing to act
    // on. "Ab1" gives 0, 27, 1, 28, 1 and the filler 29, packed as 27, 58, 59.
    if (values.size() % 2) values.push_back(SHIFT_PUNCT);
    if (static_cast<int32_t>(values.size() / 2) + static_cast<int32_t>(codewords.size()) >
        MAX_DATA_CODEWORDS + 1)
        return false;
    for (size_t i = 0; i < values.size(); i += 2) codewords.push_back(30 * values[i] + values[i + 1]);
    return true;
}

// The latch and the compacted text; false when it would pass 926 data
// codewords.
bool compactPdf417Text(const uint8_t *text, int32_t length, std::vector<int32_t> &codewords) {
    switch (chooseCompaction(text, length)) {
    case Compaction::Numeric:
        codewords.push_back(LATCH_NUMERIC);
        return compactNumeric(text, length, codewords);
    case Compaction::Text: codewords.push_back(LATCH_TEXT); return compactText(text, length, codewords);
    default:
        // The latch tells the reader whether a tail of single bytes follows the groups of six.
        codewords.push_back(length % 6 == 0 ? LATCH_BYTE_SIX : LATCH_BYTE);
        return compactBytes(text, length, codewords);
    }
}

// ---- rows ----

void appendPattern(std::vector<uint8_t> &row, uint32_t pattern, int32_t modules) {
    // Highest bit first, so the pattern reads left to right; a 1 is a dark module.
    for (int32_t i = modules - 1; i >= 0; --i) row.push_back((pattern >> i) & 1);
}

constexpr uint32_t START_PATTERN = 0x1FEA8; // 11111111010101000
constexpr uint32_t STOP_PATTERN = 0x3FA29;  // 111111101000101001

void layoutPdf417Rows(Pdf417Symbol &s) {
    const int32_t R = s.rows, C = s.columns, L = s.level;
    // Start, two row indicators and stop take 17 + 17 + 17 + 18 = 69 modules beside the data
    // columns.
    s.width = 17 * C + 69;
    s.modules.clear();
    s.modules.reserve(static_cast<size_t>(s.width) * R);
    for (int32_t r = 0; r < R; ++r) {
        const int32_t cluster = r % 3, q = r / 3;
        // The indicators spread row count, level and column count over three successive rows. With
        // 13 rows, 1 column and level 2, rows 0 to 2 have 4, 6, 0 on the left and 0, 4, 6 on the
        // right; row 3 starts again with 30 added.
        const int32_t rowsPart = 30 * q + (R - 1) / 3, levelPart = 30 * q + 3 * L + (R - 1) % 3,
                      columnsPart = 30 * q + C - 1;
        const int32_t left = cluster == 0 ? rowsPart : cluster == 1 ? levelPart : columnsPart;
        const int32_t right = cluster == 0 ? columnsPart : cluster == 1 ? rowsPart : levelPart;
        const uint32_t *patterns = PDF417_PATTERNS[cluster];
        appendPattern(s.modules, START_PATTERN, 17);
        appendPattern(s.modules, patterns[left], 17);
        for (int32_t c = 0; c < C; ++c) appendPattern(s.modules, patterns[s.codewords[r * C + c]], 17);
        appendPattern(s.modules, patterns[right], 17);
        appendPattern(s.modules, STOP_PATTERN, 18);
    }
}

void layoutMicroPdf417Rows(Pdf417Symbol &s) {
    const MicroPdf417Version &v = MICRO_PDF417_VERSIONS[s.version - 1];
    const int32_t C = v.columns;
    // Two side patterns of 10 and the closing bar make 21; from three columns on a centre pattern
    // adds 10.
    s.width = 17 * C + 21 + (C >= 3 ? 10 : 0);
    s.modules.clear();
    s.modules.reserve(static_cast<size_t>(s.width) * v.rows);
    const auto address = [](int32_t first, int32_t r) {
        // Table positions count from 1; the pattern advances by one per row and wraps at the end
        // of the table.
        return (first - 1 + r) % MICRO_PDF417_ADDRESS_PATTERNS;
    };
    for (int32_t r = 0; r < v.rows; ++r) {
        const uint32_t *patterns = PDF417_PATTERNS[(v.firstCluster + r) % 3];
        appendPattern(s.modules, MICRO_PDF417_SIDE_PATTERNS[address(v.leftPattern, r)], 10);
        for (int32_t c = 0; c < C; ++c) {
            appendPattern(s.modules, patterns[s.codewords[r * C + c]], 17);
            if ((C == 3 && c == 0) || (C == 4 && c == 1))
                appendPattern(s.modules, MICRO_PDF417_CENTRE_PATTERNS[address(v.centrePattern, r)], 10);
        }
        appendPattern(s.modules, MICRO_PDF417_SIDE_PATTERNS[address(v.rightPattern, r)], 10);
        s.modules.push_back(1);
    }
}

// The largest level whose error correction fits beside c codewords in room.
int32_t highestLevel(int32_t room, int32_t c) {
    int32_t level = 0;
    // Level l needs 2 << l codewords: with room 928 and c 900, 28 are left, so 16 fit and the
    // result is 3. It is 0 even when two do not fit, so callers must check the room themselves.
    for (int32_t l = 0; l <= 8; ++l)
        if ((2 << l) <= room - c) level = l;
    return level;
}

void appendErrorCorrection(Pdf417Symbol &s, int32_t k) {
    const std::vector<int32_t> ec = pdf417ErrorCodewords(s.codewords, k);
    s.codewords.insert(s.codewords.end(), ec.begin(), ec.end());
}

} // namespace

std::vector<int32_t> pdf417ErrorCodewords(const std::vector<int32_t> &data, int32_t k) {
    // Coefficients of the generator, constant term first (the leading 1 left out).
    std::vector<int32_t> poly{1}; // highest term first
    int32_t root = 1;
    for (int32_t i = 1; i <= k; ++i) {
        root = root * 3 % GF929;
        poly.push_back(0);
        // Multiplies poly by (x - root), running downwards so that poly[j - 1] is still the old
        // coefficient. For k = 2 the roots 3 and 9 give 1, 917, 27.
        for (size_t j = poly.size() - 1; j >= 1; --j)
            poly[j] = (poly[j] - root * poly[j - 1] % GF929 + GF929) % GF929;
    }
    std::vector<int32_t> coefficient(poly.rbegin(), poly.rend() - 1);
    // Remainder of the division by the generator, highest term first. The extra last register
    // stays 0 and feeds the shift at the end.
    std::vector<int32_t> registers(static_cast<size_t>(k) + 1, 0);
    for (int32_t d : data) {
        const int32_t t = (d + registers[0]) % GF929;
        for (int32_t j = 0; j < k; ++j)
            registers[j] = (registers[j + 1] - t * coefficient[k - 1 - j] % GF929 + GF929) % GF929;
    }
    std::vector<int32_t> ec(static_cast<size_t>(k));
    // Negated so that data and error codewords together are divisible by the generator; the outer
    // modulo keeps 0 from becoming 929.
    for (int32_t j = 0; j < k; ++j) ec[j] = (GF929 - registers[j]) % GF929;
    return ec;
}

int32_t encodePdf417(const uint8_t *text, int32_t length, int32_t level, int32_t columns, int32_t rows,
                     Pdf417Symbol &out) {
    out = Pdf417Symbol{};
    if (length > PDF417_MAX_TEXT) return PDF417_TOO_BIG;
    out.codewords.reserve(MAX_CODEWORDS);
    // Reserved now so that the size checks count it; its value is known only after padding.
    out.codewords.push_back(0); // the length descriptor
    if (!compactPdf417Text(text, length, out.codewords)) return PDF417_TOO_BIG;
    const int32_t c = static_cast<int32_t>(out.codewords.size());
    if (level == PDF417_AUTO_LEVEL) level = c <= 40 ? 2 : c <= 160 ? 3 : c <= 320 ? 4 : 5;
    if (level < 0) return PDF417_BAD_SIZE;
    // Also rejects levels above 8, which highestLevel never returns, before the shift below uses
    // them.
    if (level > highestLevel(MAX_CODEWORDS, c)) return PDF417_TOO_BIG;
    const int32_t e = 2 << level;
    if (columns == 0 && rows == 0) {
        // Takes the first n whose n by 3n + 10 grid is large enough. With c = 12 and e = 8, n = 1
        // offers 13 places and n = 2 offers 32, giving 2 columns and 16 rows.
        for (int32_t n = 1; n <= 16 && !columns; ++n)
            if (n * (3 * n + 10) >= c + e) {
                columns = n;
                rows = 3 * n + 10;
            }
        if (!columns) return PDF417_TOO_BIG;
    }
    if (columns < 1 || columns > 30 || rows < 3 || rows > 90) return PDF417_BAD_SIZE;
    // An oversized request is replaced by a grid of exactly 928 places, 29 by 32 or 16 by 58.
    if (columns * rows > MAX_CODEWORDS) {
        rows = columns > 22 ? 32 : 58;
        columns = columns > 22 ? 29 : 16;
    }
    const int32_t room = columns * rows;
    if (room < c + e) return PDF417_TOO_BIG;
    // The requested level is a minimum; spare room goes to error correction before padding. With
    // 32 places and c = 12, level 3 takes 16, leaving 16 for data, 4 of them pads.
    out.level = highestLevel(room, c);
    const int32_t ecCount = 2 << out.level;
    out.codewords.resize(static_cast<size_t>(room - ecCount), LATCH_TEXT);
    out.codewords[0] = room - ecCount;
    appendErrorCorrection(out, ecCount);
    out.rows = rows;
    out.columns = columns;
    layoutPdf417Rows(out);
    return PDF417_OK;
}

int32_t encodeMicroPdf417(const uint8_t *text, int32_t length, int32_t version, Pdf417Symbol &out) {
    out = Pdf417Symbol{};
    if (length > MICRO_PDF417_MAX_TEXT) return PDF417_TOO_BIG;
    if (!compactPdf417Text(text, length, out.codewords)) return PDF417_TOO_BIG;
    const int32_t c = static_cast<int32_t>(out.codewords.size());
    if (version == 0)
        for (int32_t v = 1; v <= MICRO_PDF417_VERSION_COUNT && !version; ++v)
            if (MICRO_PDF417_VERSIONS[v - 1].capacity >= c) version = v;
    if (version < 1 || version > MICRO_PDF417_VERSION_COUNT) return PDF417_BAD_SIZE;
    const MicroPdf417Version &v = MICRO_PDF417_VERSIONS[version - 1];
    if (v.capacity < c) return PDF417_TOO_BIG;
    // Pads up to the places not used for error correction. The table's capacity must not exceed
    // that number, or this would cut data off.
    out.codewords.resize(static_cast<size_t>(v.columns * v.rows - v.errorCodewords), LATCH_TEXT);
    appendErrorCorrection(out, v.errorCodewords);
    out.version = version;
    out.rows = v.rows;
    out.columns = v.columns;
    layoutMicroPdf417Rows(out);
    return PDF417_OK;
}

// Turns a matrix of width times height cells in place; directions outside 1 to 3 leave it alone.
// Direction 1 sends cell (x, y) to row width - 1 - x, column y, and 3 sends it to row x, column
// height - 1 - y. After either, a row is height cells long, so the caller must swap its two sizes.
void rotateModuleMatrix(int32_t direction, int32_t width, int32_t height, std::vector<uint8_t> &matrix) {
    if (direction < 1 || direction > 3) return;
    std::vector<uint8_t> turned(matrix.size());
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const uint8_t cell = matrix[static_cast<size_t>(y) * width + x];
            if (direction == 1) turned[static_cast<size_t>(width - 1 - x) * height + y] = cell;
            else if (direction == 2)
                turned[static_cast<size_t>(height - 1 - y) * width + (width - 1 - x)] = cell;
            else turned[static_cast<size_t>(x) * height + (height - 1 - y)] = cell;
        }
    matrix.swap(turned);
}
