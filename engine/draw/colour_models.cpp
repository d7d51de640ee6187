/*
 * Converts colours between RGB and a hue, lightness and saturation form on a 0-255 scale, weighs
 * them to grey, and shades greys by angle and depth. The tone tables are blended at compile time
 * from a few key tables and hold percentages. toneFromTables turns depth into one or two tables,
 * lookupToneTable blends each over angle and grey, and stretchTone widens the contrast of the
 * entries on the way. flatTone does the same for a single row without an angle. No function keeps
 * state.
 */
#include "draw/colour_models.h"

#include <algorithm>
#include <array>

namespace {

using ToneRow = std::array<double, TONE_COLUMNS>;

// Rows 0, 16 and 32 of the tables the others are blended from: the lit
// face, the face at right angles and the face turned away.
struct KeyTable {
    int index;
    ToneRow rows[3];
};

// Table 0 uses this row at every angle. FLAT_TONE_TABLE repeats the values for flatTone, so the
// two must change together.
constexpr ToneRow FLAT_ROW{0, 22, 33, 43, 52, 60, 67, 74, 80, 86, 92};

// Must stay in rising order of index, as tableValue looks for a table between neighbouring
// entries.
constexpr KeyTable KEY_TABLES[] = {
    {1,
     {{0, 23, 36, 47, 56, 65, 73, 80, 87, 94, 100},
      {0, 21, 33, 43, 51, 59, 66, 73, 79, 85, 91},
      {0, 19, 30, 38, 46, 53, 60, 65, 71, 77, 82}}},
    {5,
     {{73, 79, 86, 93, 100, 100, 100, 100, 100, 100, 100},
      {20, 34, 44, 53, 61, 68, 75, 81, 87, 92, 97},
      {0, 17, 27, 35, 42, 49, 55, 60, 66, 71, 76}}},
    {7,
     {{80, 86, 92, 97, 100, 100, 100, 100, 100, 100, 100},
      {24, 37, 47, 56, 64, 71, 78, 84, 90, 95, 99},
      {0, 15, 24, 32, 39, 45, 51, 56, 61, 66, 70}}},
    {10,
     {{70, 78, 85, 92, 98, 100, 100, 100, 100, 100, 100},
      {16, 30, 40, 49, 57, 65, 72, 78, 84, 90, 95},
      {0, 13, 21, 28, 34, 40, 45, 50, 54, 58, 62}}},
    {14,
     {{0, 26, 41, 53, 63, 73, 82, 90, 98, 100, 100},
      {0, 18, 29, 38, 45, 52, 58, 64, 70, 72, 74},
      {0, 10, 17, 22, 26, 30, 34, 37, 41, 44, 47}}},
};

// A key table at any row: straight between its three stored rows.
constexpr double keyValue(const KeyTable &t, int row, int column) {
    // With 33 rows half is 16: row 20 falls in the second span with w = 0.25, three parts middle
    // row to one part last row. Row 16 gives w = 1 in the first span, the middle row itself.
    const int half = (TONE_ROWS - 1) / 2;
    const int span = row <= half ? 0 : 1;
    const double w = static_cast<double>(row - span * half) / half;
    return t.rows[span][column] * (1 - w) + t.rows[span + 1][column] * w;
}

// Tables between two key tables are blended from them in even steps, so
// every table rises with the grey level and falls with the angle.
constexpr double tableValue(int table, int row, int column) {
    if (table == 0) return FLAT_ROW[column];
    for (size_t k = 0; k + 1 < std::size(KEY_TABLES); ++k) {
        const KeyTable &a = KEY_TABLES[k], &b = KEY_TABLES[k + 1];
        if (table == a.index) return keyValue(a, row, column);
        if (table > a.index && table < b.index) {
            // Table 3 lies halfway between keys 1 and 5, so its first entry is (0 + 73) / 2 =
            // 36.5, stored as 37 after rounding.
            const double w = static_cast<double>(table - a.index) / (b.index - a.index);
            return keyValue(a, row, column) * (1 - w) + keyValue(b, row, column) * w;
        }
    }
    // The loop tests the last key table only as an upper neighbour, so its own index ends up here.
    return keyValue(KEY_TABLES[std::size(KEY_TABLES) - 1], row, column);
}

using ToneTables = std::array<std::array<uint8_t, TONE_TABLE_STRIDE>, TONE_TABLE_COUNT>;

constexpr ToneTables buildToneTables() {
    ToneTables t{};
    for (int table = 0; table < TONE_TABLE_COUNT; ++table)
        for (int row = 0; row < TONE_ROWS; ++row)
            for (int column = 0; column < TONE_COLUMNS; ++column)
                t[table][row * TONE_COLUMNS + column] =
                    static_cast<uint8_t>(tableValue(table, row, column) + 0.5);
    return t;
}

constexpr ToneTables TONE_TABLES = buildToneTables();

double entryTone(int table, int row, int column) { return stretchTone(toneTableEntry(table, row, column)); }

// The tables a depth level uses when it falls on a whole level.
constexpr int LEVEL_TABLES[11] = {0, 1, 2, 3, 4, 7, 10, 11, 12, 13, 14};

} // namespace

const uint8_t FLAT_TONE_TABLE[TONE_COLUMNS] = {0, 22, 33, 43, 52, 60, 67, 74, 80, 86, 92};

// The weights add up to 1.2, and the sum is then scaled by how many channels are not 0. Yellow
// (255, 255, 0) gives 165, times 0.6 = 99; white goes past 255 and is capped.
int greyLevel(int red, int green, int blue) {
    const int x = static_cast<int>(red * 0.35 + green * 0.3 + blue * 0.55);
    const int inked = (red != 0) + (green != 0) + (blue != 0);
    double scaled = x;
    if (inked == 3) scaled = x * 0.84;
    else if (inked == 2) scaled = blue == 0 ? x * 0.6 : x * 0.8;
    return static_cast<int>(std::min(scaled, 255.0));
}

// The hue circle is 255 long, with a sixth taken as 42 and a third as 85. The channel climbs from
// m1 to m2, stays there, falls back and rests at m1. One wrap is enough because hlsToRgb passes at
// most 85 beyond either end.
int hueToChannel(int m1, int m2, int h) {
    if (h < 0) h += 255;
    if (h >= 256) h -= 255;
    if (h < 42) return m1 + ((m2 - m1) * h + 21) / 42;
    if (h < 127) return m2;
    if (h >= 170) return m1;
    return m1 + ((m2 - m1) * (170 - h) + 21) / 42;
}

void rgbToHls(int red, int green, int blue, int *hue, int *lightness, int *saturation) {
    const int mx = std::max({red, green, blue});
    const int mn = std::min({red, green, blue});
    const int l = ((mx + mn + 1) * 255) / 510;
    *lightness = l;
    // Greys must leave here: d would be 0 as a divisor below, and so would the saturation divisor
    // for black or white. The hue of 170 is only a filler, since hlsToRgb ignores hue at
    // saturation 0.
    if (mx == mn) {
        *saturation = 0;
        *hue = 170;
        return;
    }
    const int d = mx - mn;
    if (l <= 127) *saturation = (d * 255 + (mx + mn) / 2) / (mx + mn);
    else *saturation = (d * 255 + (510 - mx - mn) / 2) / (510 - mx - mn);
    // Each channel's distance from the largest one, scaled so the full spread is 42, with d / 2
    // for rounding. Pure red gives 0, 42 and 42, hence hue 0; pure green comes to 85 and pure blue
    // to 170.
    const int rd = ((mx - red) * 42 + d / 2) / d;
    const int gd = ((mx - green) * 42 + d / 2) / d;
    const int bd = ((mx - blue) * 42 + d / 2) / d;
    int h;
    if (red == mx) h = bd - gd;
    else if (green == mx) h = 85 + rd - bd;
    else h = 170 + gd - rd;
    if (h < 0) h += 255;
    if (h > 255) h -= 255;
    *hue = h;
}

void hlsToRgb(int hue, int lightness, int saturation, int *red, int *green, int *blue) {
    if (saturation == 0) {
        *red = *green = *blue = lightness;
        return;
    }
    // m2 is the highest channel value and m1 its mirror about the lightness. Rounding keeps the
    // round trip from being exact: pure red has lightness 128, so m2 = 255 and m1 = 1, and it
    // returns as (255, 1, 1).
    const int m2 = lightness < 128 ? (lightness * (255 + saturation) + 127) / 255
                                   : lightness + saturation - (lightness * saturation + 127) / 255;
    const int m1 = 2 * lightness - m2;
    *red = (hueToChannel(m1, m2, hue + 85) * 255 + 127) / 255;
    *green = (hueToChannel(m1, m2, hue) * 255 + 127) / 255;
    *blue = (hueToChannel(m1, m2, hue - 85) * 255 + 127) / 255;
}

// The indices are not checked; lookupToneTable clamps its arguments before they get here.
uint8_t toneTableEntry(int table, int row, int column) {
    return TONE_TABLES[static_cast<size_t>(table)][static_cast<size_t>(row * TONE_COLUMNS + column)];
}

// Pushes a percentage away from 75 by a factor of 1.2, so 0 becomes -15 and 100 becomes 105.
// lookupToneTable passes such values on, and its caller clamps the final tone.
double stretchTone(double p) { return p < 75 ? 75 - (75 - p) * 1.2 : (p - 75) * 1.2 + 75; }

double lookupToneTable(int angle, int grey, int table) {
    table = std::clamp(table, 0, TONE_TABLE_COUNT - 1);
    grey = std::clamp(grey, 0, 255);
    angle = std::clamp(angle, 0, 360);
    // Shading is symmetric about 180 degrees, so 270 reads the rows of 90.
    if (angle > 180) angle = 360 - angle;
    const int g = static_cast<int>(grey / 2.55);
    const int c = std::min(g / 10, TONE_COLUMNS - 1);
    const int c2 = g % 10 == 0 ? c : std::min(c + 1, TONE_COLUMNS - 1);
    // Columns lie 25.5 grey levels apart. Grey 140 gives g = 54, columns 5 and 6 and a weight of
    // 125 / 255 = 0.49; grey 128 gives g = 50 and takes column 5 alone.
    const double cw = g % 10 == 0 ? 0.0 : ((grey * 10) % 255) / 255.0;
    int r = TONE_ROWS - 1, r2 = TONE_ROWS - 1;
    double rw = 0.0;
    // Rows are 5.625 degrees apart. At 180 the last row is used by itself, since r + 1 would lie
    // past the table.
    if (angle != 180) {
        r = static_cast<int>(angle / 5.625);
        r2 = r + 1;
        rw = ((angle * 1000) % 5625) / 5625.0;
    }
    const double top = entryTone(table, r, c) * (1 - cw) + entryTone(table, r, c2) * cw;
    const double bottom = entryTone(table, r2, c) * (1 - cw) + entryTone(table, r2, c2) * cw;
    return (top * (1 - rw) + bottom * rw) * 2.55;
}

int toneFromTables(int hueBase, int angle, int grey, int depth) {
    int a = angle + hueBase + 45;
    if (a >= 360) a -= 360;
    else if (a < 0) a += 360;
    // Depth is doubled to 0-100, its tens choosing the level and its units the blend towards the
    // next one. At 100 the units are 0, so no level above the last is needed.
    const int f = 2 * std::clamp(depth, 0, 50);
    const int level = f / 10, rest = f % 10;
    double tone;
    if (rest == 0) {
        tone = lookupToneTable(a, grey, LEVEL_TABLES[level]);
    } else {
        int first, second;
        double w;
        if (level == 4 || level == 5) {
            // Between the two whole levels lie three tables.
            const int base = level == 4 ? 4 : 7;
            // Depth 23 gives f = 46, level 4 and rest 6: first is table 5 and w = 0.75, so table 6
            // counts three times as much as table 5.
            if (rest <= 3) {
                first = base;
                w = rest / 3.0;
            } else if (rest <= 7) {
                first = base + 1;
                w = (rest - 3) * 0.25;
            } else {
                first = base + 2;
                w = (rest - 7) / 3.0;
            }
            second = first + 1;
        } else {
            first = LEVEL_TABLES[level];
            // Outside levels 4 and 5 neighbouring levels use neighbouring tables, so first + 1 is
            // the next level's table.
            second = first + 1;
            w = rest / 10.0;
        }
        tone = lookupToneTable(a, grey, first) * (1 - w) + lookupToneTable(a, grey, second) * w;
    }
    return std::clamp(static_cast<int>(tone + 0.5), 0, 255);
}

int flatTone(int grey) {
    grey = std::clamp(grey, 0, 255);
    const int p = grey * 100 / 255;
    const int c = p / 10;
    double tone = stretchTone(FLAT_TONE_TABLE[c]);
    // Grey 255 gives p = 100 and the last column without a blend, so c + 1 stays inside the table.
    if (p % 10 != 0) {
        const double w = ((grey * 10) % 255) / 255.0;
        tone = tone * (1 - w) + stretchTone(FLAT_TONE_TABLE[c + 1]) * w;
    }
    // Grey 0 stretches to -15 and would come out negative without the clamp.
    return std::clamp(static_cast<int>(tone * 2.55 + 0.5), 0, 255);
}
