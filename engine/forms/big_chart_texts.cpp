/*
 * Translates a chart item's fields into comma-separated texts. The fields are read from front to
 * back: fonts at fixed places, then the options, whose length depends on the layout, then the
 * series and items or the scatter block. Each stage hands on the number of the field where the
 * next one starts, so a change to how many fields one stage consumes moves everything after it.
 */
#include "forms/big_chart_texts.h"

#include <array>

#include "core/big_format.h"
#include "platform/win.h"

using namespace form;

namespace {

constexpr int32_t CHART_SCATTER = 6;
constexpr int32_t FONT_SIZE_BASE = 5; // the designer stores sizes less 5 points
constexpr int FONT_COUNT = 3;
constexpr int32_t SCATTER_DIVISOR = 1000;

// Face codes 0 to 5, in code page 932.
constexpr std::array<const char *, 6> FACES = {
    "\x82\x6c\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4e", // ＭＳ ゴシック
    "\x82\x6c\x82\x72\x20\x96\xbe\x92\xa9",                 // ＭＳ 明朝
    "Arial",
    "Courier New",
    "Times New Roman",
    "System",
};

// A code outside the table is passed on as its decimal digits: 2 gives "Arial", 9 gives "9".
std::string faceOfCode(int32_t code) {
    if (code >= 0 && code < static_cast<int32_t>(FACES.size())) return FACES[static_cast<size_t>(code)];
    return std::to_string(code);
}

std::string colourField(const TextFields &f, int64_t n) {
    return std::to_string(chartColourOfCode(f.number(n)));
}

std::string fontsText(const TextFields &f) {
    std::string s;
    for (int k = 0; k < FONT_COUNT; ++k) {
        // Face and size fields alternate. Face 2 with a stored size of 4 gives "Arial,9,"; the
        // comma also follows the last pair.
        s += faceOfCode(f.number(big::CHART_FACE + 2 * k)) + ",";
        s += std::to_string(int64_t{f.number(big::CHART_FACE + 1 + 2 * k)} + FONT_SIZE_BASE) + ",";
    }
    return s;
}

// Options and the field after them.
std::string optionsText(const TextFields &f, int64_t &next) {
    const int64_t o = big::CHART_OPTIONS;
    std::string s = f.at(o) + "," + f.at(o + 1) + "," + f.at(o + 2) + "," + colourField(f, o + 3) + "," +
                    f.at(o + 4);
    if (f.at(big::CHART_LAYOUT) != "V7") {
        // Without the V7 mark, the field just tested is not part of the options but already the
        // first field of the next block, so it is read again there.
        next = big::CHART_LAYOUT;
        return s + ",1";
    }
    // The switch is inverted on the way: a stored "1" becomes 0, anything else 1.
    s += f.at(big::CHART_LEGEND_V7) == "1" ? ",0" : ",1";
    for (int i = 0; i < big::CHART_EXTRA_COUNT; ++i) s += "," + f.at(big::CHART_EXTRA + i);
    next = big::CHART_EXTRA + big::CHART_EXTRA_COUNT;
    return s;
}

// A count read from the form, bounded by the records the remaining fields
// can hold.
int64_t boundedCount(const TextFields &f, int64_t countField, int64_t perRecord) {
    const int64_t left = f.count() - countField - 1;
    // Rounded up, so a last record that is cut short still counts: 10 fields left with 7 per
    // record allow 2 records. The bound keeps a damaged count from driving a huge loop.
    const int64_t most = left > 0 ? (left + perRecord - 1) / perRecord : 0;
    const int64_t n = f.number(countField);
    return n < 0 ? 0 : (n > most ? most : n);
}

void scatterTexts(const TextFields &f, int64_t e, BigChartTexts &t) {
    t.series = f.at(e) + "," + f.at(e + 1) + "," + f.at(e + 2) + "," + colourField(f, e + 3) + "," +
               f.at(e + 4);
    t.items = std::to_string(int64_t{f.number(e + 5)} + 1) + "," + colourField(f, e + 6) + "," +
              std::to_string(SCATTER_DIVISOR);
    // Field e + 7 is passed over; the values start right after it.
    t.valuesField = e + 8;
}

void seriesAndItemsTexts(const TextFields &f, int64_t e, BigChartTexts &t) {
    const int64_t seriesCount = boundedCount(f, e, big::CHART_SERIES_FIELDS);
    int64_t n = e + 1;
    for (int64_t i = 0; i < seriesCount; ++i, n += big::CHART_SERIES_FIELDS) {
        if (i > 0) t.series += ",";
        t.series += f.at(n) + "," + colourField(f, n + 1) + "," + colourField(f, n + 2) + "," +
                    colourField(f, n + 3) + "," + std::to_string(chartFillOfPattern(f.number(n + 4))) + "," +
                    std::to_string(chartMarkerOfCode(f.number(n + 5))) + "," + f.at(n + 6);
    }
    // The loop has left `n` just past the last series, which is where the item count stands, so
    // this has to follow the series loop.
    const int64_t itemCount = boundedCount(f, n, big::CHART_ITEM_FIELDS);
    int64_t m = n + 1;
    for (int64_t i = 0; i < itemCount; ++i, m += big::CHART_ITEM_FIELDS) {
        if (i > 0) t.items += ",";
        t.items += f.at(m) + "," + colourField(f, m + 1);
    }
    t.valuesField = m;
}

} // namespace

uint32_t chartColourOfCode(int32_t code) {
    static constexpr std::array<uint32_t, 10> COLOURS = {0xFFFFFF, 0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF,
                                                         0xFF00FF, 0xFFFF00, 0xC0C0C0, 0x808080, 0x404040};
    // Codes count from 1: 1 gives 0xFFFFFF and 10 gives 0x404040. Other codes give 0, a value the
    // table does not contain.
    return code >= 1 && code <= 10 ? COLOURS[static_cast<size_t>(code - 1)] : 0;
}

int32_t chartFillOfPattern(int32_t code) {
    static constexpr std::array<int32_t, 6> FILLS = {8, 9, 6, 7, 10, 11};
    // Pattern 1 gives 8 and pattern 3 gives 6; codes outside 1 to 6 give 1.
    return code >= 1 && code <= 6 ? FILLS[static_cast<size_t>(code - 1)] : 1;
}

int32_t chartMarkerOfCode(int32_t code) {
    static constexpr std::array<int32_t, 4> MARKERS = {2, 1, 3, 4};
    return code >= 1 && code <= 4 ? MARKERS[static_cast<size_t>(code - 1)] : 0;
}

BigChartTexts bigChartTexts(const TextFields &f) {
    BigChartTexts t;
    t.type = f.number(big::TYPE);
    t.fonts = fontsText(f);
    int64_t e = 0;
    // Sets `e`, which both branches below need as their starting field.
    t.options = optionsText(f, e);
    if (t.type == CHART_SCATTER) scatterTexts(f, e, t);
    else seriesAndItemsTexts(f, e, t);
    return t;
}

// Counts separators and returns what follows the n-th: field 2 of "a,b,c" split at commas is "c".
// A field that is present but empty at the very end gives an empty view too, just as a missing one
// does.
std::string_view textFromField(std::string_view text, int64_t n, char separator) {
    if (n <= 0) return n == 0 ? text : std::string_view{};
    int64_t field = 0;
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Double-byte characters are stepped over whole, so a trail byte equal to the separator is
        // not counted. A lead byte in last place counts as one byte.
        const size_t step = win::IsDBCSLeadByte(c) && i + 1 < text.size() ? 2 : 1;
        i += step;
        if (step == 1 && text[i - 1] == separator && ++field == n) return text.substr(i);
    }
    return {};
}
