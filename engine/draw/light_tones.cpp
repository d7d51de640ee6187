/*
 * Computes how bright a face looks from fifteen percentage tables, indexed by angle row and grey
 * column and built at compile time. A few rows are fixed, and the rest come from straight lines
 * between them or from a small lighting model. toneFromTables turns a depth into one table or a
 * neighbouring pair, reads each by interpolating over angle and grey, and mixes the results.
 * flatTone does the same for the unlit row alone. The tables are constant, so calls share no
 * changing state and need no order.
 */
#include "draw/light_tones.h"

#include <algorithm>
#include <array>

namespace {

constexpr int ROWS = TONE_TABLE_ROWS;
constexpr int COLS = TONE_TABLE_COLUMNS;
using Row = std::array<uint8_t, COLS>;
using Table = std::array<Row, ROWS>;
using Tables = std::array<Table, TONE_TABLE_COUNT>;

// An unlit face: every row of table 0, and the flat tone table.
constexpr Row FLAT = {0, 22, 33, 43, 52, 60, 67, 74, 80, 86, 92};

// Rows fixed by the lighting model; the others follow from the gains below.
constexpr Row T1_ROW0 = {0, 23, 36, 47, 56, 65, 73, 80, 87, 94, 100};
// Row 16 is 90 degrees and row 32 is 180, the far end.
constexpr Row T1_ROW16 = {0, 21, 33, 43, 51, 59, 66, 73, 79, 85, 91};
constexpr Row T1_ROW32 = {0, 19, 30, 38, 46, 53, 60, 65, 71, 77, 82};
constexpr Row T5_ROW0 = {73, 79, 86, 93, 100, 100, 100, 100, 100, 100, 100};
constexpr Row T14_ROW0 = {0, 26, 41, 53, 63, 73, 82, 90, 98, 100, 100};
constexpr Row T14_ROW32 = {0, 10, 17, 22, 26, 30, 34, 37, 41, 44, 47};

// Per table: the gain of a face turned to the light, the gain of a face
// turned away, and the highlight that lifts faces near the light to white.
struct Lighting {
    double facing, away, highlight;
};
constexpr Lighting LIGHTING[TONE_TABLE_COUNT] = {
    {1.00, 1.00, 0.00}, {1.087, 0.89, 0.00}, {1.12, 0.82, 0.05}, {1.15, 0.75, 0.12}, {1.17, 0.70, 0.35},
    {1.10, 0.66, 0.73}, {1.10, 0.62, 0.80},  {1.12, 0.60, 0.85}, {1.14, 0.58, 0.80}, {1.16, 0.56, 0.65},
    {1.18, 0.55, 0.45}, {1.19, 0.54, 0.30},  {1.20, 0.53, 0.18}, {1.21, 0.52, 0.08}, {1.22, 0.51, 0.00}};

// Rounds halves up within 0 to 100, so the result fits the byte.
constexpr uint8_t clampPercent(double v) {
    if (v <= 0) return 0;
    if (v >= 100) return 100;
    return static_cast<uint8_t>(v + 0.5);
}

// Row r of a table between two known rows a (at ra) and b (at rb).
constexpr Row between(const Row &a, int ra, const Row &b, int rb, int r) {
    Row out{};
    // The differences are ints and may be negative: from 23 at row 0 to 21 at row 16, row 8 gives
    // 23 - 2 * 8 / 16 = 22.
    for (int c = 0; c < COLS; ++c) out[c] = clampPercent(a[c] + (b[c] - a[c]) * double(r - ra) / (rb - ra));
    return out;
}

// Scales the flat row by a gain running from facing to away, then lifts it toward 100. Table 4,
// row 0, column 5: 60 * 1.17 = 70.2, plus 29.8 * 0.35, gives 81.
constexpr Table modelTable(const Lighting &l) {
    Table t{};
    for (int r = 0; r < ROWS; ++r) {
        const double k = 1.0 - double(r) / (ROWS - 1); // 1 facing the light, 0 turned away
        // The fourth power keeps the highlight near the light: at row 16, k is 0.5 and a sixteenth
        // of it is left.
        const double lift = l.highlight * k * k * k * k;
        for (int c = 0; c < COLS; ++c) {
            const double lit = FLAT[c] * (l.away + (l.facing - l.away) * k);
            t[r][c] = clampPercent(lit + (100 - std::min(lit, 100.0)) * lift);
        }
    }
    return t;
}

// Brightness never rises as the face turns from the light, and never falls
// as the grey level rises.
constexpr void makeMonotonic(Table &t) {
    // Row 0 caps every row below it. The second pass keeps this order, as running maxima of a
    // lower row stay at or below those of a higher one.
    for (int r = 1; r < ROWS; ++r)
        for (int c = 0; c < COLS; ++c) t[r][c] = std::min(t[r][c], t[r - 1][c]);
    for (int r = 0; r < ROWS; ++r)
        for (int c = 1; c < COLS; ++c) t[r][c] = std::max(t[r][c], t[r][c - 1]);
}

// The model fills every table first; 0, 1 and 14 are then replaced completely.
constexpr Tables buildTables() {
    Tables all{};
    for (int i = 0; i < TONE_TABLE_COUNT; ++i) all[i] = modelTable(LIGHTING[i]);
    for (int r = 0; r < ROWS; ++r) {
        all[0][r] = FLAT;
        all[1][r] = r <= 16 ? between(T1_ROW0, 0, T1_ROW16, 16, r) : between(T1_ROW16, 16, T1_ROW32, 32, r);
        all[14][r] = between(T14_ROW0, 0, T14_ROW32, 32, r);
    }
    // Has to come before makeMonotonic, which limits the other rows of table 5 by this one.
    all[5][0] = T5_ROW0;
    // Tables 0, 1 and 14 are left out, as they come from the fixed rows.
    for (int i = 2; i < TONE_TABLE_COUNT - 1; ++i) makeMonotonic(all[i]);
    return all;
}

constexpr Tables TONE_TABLES = buildTables();

// Tables of a depth level 0-10: 0-4 tables 0-4, level 5 table 7, 6-10 tables 10-14.
constexpr int LEVEL_TABLE[11] = {0, 1, 2, 3, 4, 7, 10, 11, 12, 13, 14};

} // namespace

int32_t toneTableEntry(int32_t table, int32_t row, int32_t column) {
    if (table < 0 || table >= TONE_TABLE_COUNT || row < 0 || row >= ROWS || column < 0 || column >= COLS)
        return 0;
    return TONE_TABLES[table][row][column];
}

int32_t flatToneEntry(int32_t column) { return column >= 0 && column < COLS ? FLAT[column] : 0; }

// Cuts off the fraction before and after scaling. A single lit channel is not scaled: red 255
// gives 89.25, so 89.
int32_t greyLevel(int32_t red, int32_t green, int32_t blue) {
    double x = static_cast<int32_t>(red * 0.35 + green * 0.3 + blue * 0.55);
    const bool r = red != 0, g = green != 0, b = blue != 0;
    if (r && g && b) x *= 0.84;
    else if (r && g) x *= 0.6;
    else if ((r && b) || (g && b)) x *= 0.8;
    return static_cast<int32_t>(std::min(x, 255.0));
}

// Both branches equal 1.2p - 15, so 75 stays, 0 becomes -15 and 100 becomes 105. Callers must
// clamp what they make of it.
double stretchTone(double p) { return p < 75 ? 75 - (75 - p) * 1.2 : (p - 75) * 1.2 + 75; }

double lookupToneTable(int32_t angle, int32_t grey, int32_t table) {
    if (table < 0 || table >= TONE_TABLE_COUNT) return 0;
    grey = std::clamp(grey, 0, 255);
    angle = std::clamp(angle, 0, 360);
    // The tables cover half a turn, so 270 reads as 90.
    if (angle > 180) angle = 360 - angle;
    const int g = static_cast<int>(grey / 2.55);
    const int c = g / 10;
    // On a whole tenth only one column counts: grey 128 is 50 percent, column 5. Grey 140 is 54
    // percent and lies between columns 5 and 6 with weight 125 / 255.
    const int c2 = g % 10 == 0 ? c : std::min(c + 1, COLS - 1);
    const double wc = g % 10 == 0 ? 0.0 : ((grey * 10) % 255) / 255.0;
    int r = ROWS - 1, r2 = ROWS - 1;
    double wr = 0;
    // At 180 the next row would be 33, past the end, so both rows stay at 32. At 100 degrees the
    // rows are 17 and 18, with weight 4375 / 5625.
    if (angle != 180) {
        r = static_cast<int>(angle / 5.625);
        r2 = r + 1;
        wr = ((angle * 1000) % 5625) / 5625.0;
    }
    const Table &t = TONE_TABLES[table];
    auto across = [&](int row) {
        const double a = stretchTone(t[row][c]), b = stretchTone(t[row][c2]);
        return a + (b - a) * wc;
    };
    const double top = across(r), bottom = across(r2);
    // Not clamped: the stretch lets the result reach from -38.25 to 267.75.
    return (top + (bottom - top) * wr) * 2.55;
}

int32_t toneFromTables(int32_t hueBase, int32_t angle, int32_t grey, int32_t depth) {
    int32_t a = angle + hueBase + 45;
    // Takes off or adds one turn at most; sums still outside are held to 0 to 359.
    if (a >= 360) a -= 360;
    else if (a < 0) a += 360;
    a = std::clamp(a, 0, 359);
    // Depth 23 gives f = 46, level 4 and rest 6, which mixes tables 5 and 6 with weight 0.75.
    const int f = 2 * std::clamp(depth, 0, TONE_DEPTH_MAX);
    const int level = f / 10, rest = f % 10;
    double tone;
    // Depth 50 ends here as level 10, so the branches below never need a level 11.
    if (rest == 0) {
        tone = lookupToneTable(a, grey, LEVEL_TABLE[level]);
    } else {
        int from, to;
        double w;
        if (level <= 3) {
            from = level, to = level + 1, w = rest / 10.0;
        } else if (level == 6 || level == 7 || level == 8 || level == 9) {
            from = LEVEL_TABLE[level], to = from + 1, w = rest / 10.0;
        } else {
            // Levels 4 and 5 pass through the three tables between their own.
            const int base = level == 4 ? 4 : 7;
            // The ten steps split 3, 4 and 3, and each piece ends at weight 1 on the table where
            // the next begins. Level 5 thus arrives at table 10, where level 6 starts.
            if (rest <= 3) from = base, to = base + 1, w = rest / 3.0;
            else if (rest <= 7) from = base + 1, to = base + 2, w = (rest - 3) * 0.25;
            else from = base + 2, to = base + 3, w = (rest - 7) / 3.0;
        }
        const double a1 = lookupToneTable(a, grey, from), a2 = lookupToneTable(a, grey, to);
        tone = a1 + (a2 - a1) * w;
    }
    return std::clamp(static_cast<int32_t>(tone + 0.5), 0, 255);
}

// Grey 128 is 50 percent: 60 in the flat row, stretched to 57, gives 145. Grey 0 comes out
// negative and is clamped to 0.
int32_t flatTone(int32_t grey) {
    grey = std::clamp(grey, 0, 255);
    const int p = grey * 100 / 255;
    const int c = p / 10;
    double tone;
    if (p % 10 == 0) {
        tone = stretchTone(FLAT[c]);
    } else {
        const double w = ((grey * 10) % 255) / 255.0;
        const double a = stretchTone(FLAT[c]), b = stretchTone(FLAT[std::min(c + 1, COLS - 1)]);
        tone = a + (b - a) * w;
    }
    return std::clamp(static_cast<int32_t>(tone * 2.55 + 0.5), 0, 255);
}
