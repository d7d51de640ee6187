/*
 * Turns five separated texts into a filled chart description and judges whether that description
 * can be drawn. Each text gets its own reader, which looks fields up by number and remembers a
 * malformed number instead of stopping, so the reading runs on with fallback values and the error
 * is reported at the end. The chart type picks between a scatter path and a series-and-items path;
 * it and the colour device flag must be set beforehand, since both steer the reading. Validation
 * changes nothing and is meant for a description that has already been filled.
 */
#include "chart/chart_description.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "core/units.h"
#include "platform/win.h"

namespace {

constexpr size_t NUMBER_WINDOW = 255; // bytes of a number field that are read
constexpr win::COLORREF BLACK = 0;
constexpr win::COLORREF WHITE = 0xFFFFFF;

bool isSeparator(char c) { return c == ',' || c == '\t'; }

// A lead byte that is the last byte of the text counts as a single character, so callers may step
// two bytes on true without passing the end.
bool leadsPair(std::string_view text, size_t i) {
    return i + 1 < text.size() && win::IsDBCSLeadByte(static_cast<uint8_t>(text[i]));
}

// Reads the number fields of one text; the first malformed one is remembered.
class FieldReader {
public:
    explicit FieldReader(const char *text) : fields_(text) {}
    const ChartFields &fields() const { return fields_; }
    bool malformed() const { return malformed_; }

    // Field n as a number, `missing` when absent or empty.
    int32_t number(int64_t n, int32_t missing) {
        int32_t v = 0;
        switch (readChartNumber(fields_.field(n), &v)) {
        case ChartNumber::Number: return v;
        case ChartNumber::Missing: return missing;
        case ChartNumber::Malformed: break;
        }
        // The flag is never cleared, so one bad field marks the whole text however many good ones
        // follow.
        malformed_ = true;
        return missing;
    }
    // A colour field: missing, negative or on a monochrome job the fallback.
    win::COLORREF colour(int64_t n, bool colourDevice, win::COLORREF fallback) {
        // The field is read before the device is looked at, so a malformed colour is still noted
        // on a monochrome job. Passing -1 for a missing field sends it down the same path as a
        // negative one.
        const int32_t v = number(n, -1);
        if (v < 0 || !colourDevice) return fallback;
        return static_cast<win::COLORREF>(v);
    }
    std::string name(int64_t n) { return chartText(fields_.field(n), CHART_NAME_LIMIT, true); }
    std::string face(int64_t n) { return chartText(fields_.field(n), CHART_FACE_LIMIT, false); }
    bool present(int64_t n) const { return !fields_.field(n).empty(); }

private:
    ChartFields fields_;
    bool malformed_ = false;
};

// Rounds up, so an incomplete last group still counts: 8 series fields at 7 each give 2 series,
// the second with its remaining fields missing. No fields give 0.
int32_t groupsOf(int32_t fields, int32_t per) { return fields / per + (fields % per != 0 ? 1 : 0); }

void readOptions(FieldReader &r, ChartSpec &spec) {
    const bool colour = spec.colourDevice != 0;
    spec.scaleMin = r.number(1, 0);
    spec.scaleMax = r.number(2, 0);
    spec.scaleStep = r.number(3, 0);
    spec.textColour = r.colour(4, colour, BLACK);
    spec.caption = r.name(5);
    spec.legend = r.number(6, 0);
    // Field 7 decides for both fills: without it all 22 numbers become -1, even if later fields
    // are present. With it, other missing numbers become 0, which is not the negative code for the
    // stock brush.
    if (!r.present(7)) {
        spec.wallFill.fill(-1);
        spec.baseFill.fill(-1);
        return;
    }
    // The wall takes fields 7 to 17 and the base fields 18 to 28.
    for (int32_t j = 0; j < 11; ++j) spec.wallFill[j] = r.number(7 + j, 0);
    for (int32_t j = 0; j < 11; ++j) spec.baseFill[j] = r.number(18 + j, 0);
}

void readFont(FieldReader &r, int64_t faceField, std::string &face, int32_t &size, int32_t &used) {
    face = r.face(faceField);
    size = r.number(faceField + 1, 0);
    // A font counts as used when its face field is not empty; a size alone does not switch it on.
    used = r.present(faceField) ? 1 : 0;
}

void readFonts(FieldReader &r, ChartSpec &spec) {
    readFont(r, 1, spec.valueFace, spec.valueSize, spec.valueFontUsed);
    // A scatter chart has no series font, so its item font moves up from field 5 to field 3.
    if (spec.type == CHART_SCATTER) {
        readFont(r, 3, spec.itemFace, spec.itemSize, spec.itemFontUsed);
        return;
    }
    readFont(r, 3, spec.seriesFace, spec.seriesSize, spec.seriesFontUsed);
    readFont(r, 5, spec.itemFace, spec.itemSize, spec.itemFontUsed);
}

void readScatterScale(FieldReader &r, ChartSpec &spec) {
    spec.xMin = r.number(1, 0);
    spec.xMax = r.number(2, 0);
    spec.xStep = r.number(3, 0);
    spec.xColour = r.colour(4, spec.colourDevice != 0, BLACK);
    spec.xCaption = r.name(5);
}

void readScatterMarker(FieldReader &r, ChartSpec &spec, ScatterPoints &scatter) {
    scatter.markerKind = r.number(1, 0);
    if (scatter.markerKind == 0) scatter.markerKind = 1;
    scatter.colour = r.colour(2, spec.colourDevice != 0, BLACK);
    scatter.divisor = r.number(3, 0);
    // Zero, whether given or from a missing field, becomes 1 so that the points can be divided by
    // it.
    if (scatter.divisor == 0) scatter.divisor = 1;
}

void readSeries(FieldReader &r, ChartSpec &spec) {
    const bool colour = spec.colourDevice != 0;
    for (int32_t k = 0; k < spec.seriesCount; ++k) {
        ChartSeries &s = spec.series[static_cast<size_t>(k)];
        // Seven fields per series: the second series (k = 1) has base 7 and reads fields 8 to 14.
        const int64_t base = int64_t{7} * k;
        s.name = r.name(base + 1);
        s.colour = r.colour(base + 2, colour, BLACK);
        s.backColour = r.colour(base + 3, colour, WHITE);
        s.labelColour = r.colour(base + 4, colour, BLACK);
        s.pattern = r.number(base + 5, 0);
        s.penStyle = r.number(base + 6, 0);
        s.marker = r.number(base + 7, 0);
    }
}

void readItems(FieldReader &r, ChartSpec &spec) {
    const bool colour = spec.colourDevice != 0;
    for (int32_t i = 0; i < spec.itemCount; ++i) {
        ChartItem &item = spec.items[static_cast<size_t>(i)];
        item.name = r.name(int64_t{2} * i + 1);
        item.colour = r.colour(int64_t{2} * i + 2, colour, BLACK);
    }
}

// Item-major: all series' values of the first item, then of the second...
void readValues(FieldReader &r, ChartSpec &spec) {
    for (int32_t k = 0; k < spec.seriesCount; ++k) {
        ChartSeries &s = spec.series[static_cast<size_t>(k)];
        // Without items each series still gets one value, so values[0] exists for every series;
        // series k takes field k + 1.
        if (spec.itemCount == 0) {
            s.values.assign(1, r.number(int64_t{k} + 1, 0));
            continue;
        }
        s.values.assign(static_cast<size_t>(spec.itemCount), 0);
        // With 3 series, the second item (i = 1) of the third series (k = 2) is field 1 + 1 * 3 +
        // 2 = 6.
        for (int32_t i = 0; i < spec.itemCount; ++i)
            s.values[static_cast<size_t>(i)] = r.number(1 + int64_t{i} * spec.seriesCount + k, 0);
    }
}

int32_t readScatter(FieldReader &values, FieldReader &series, FieldReader &items, ChartSpec &spec) {
    readScatterScale(series, spec);
    ScatterPoints &scatter = spec.scatter.emplace();
    readScatterMarker(items, spec, scatter);
    // Fields pair up as x and y, and an odd one at the end is dropped: 5 fields make 2 points.
    const int32_t count = values.fields().count() / 2;
    if (count > CHART_MAX_VALUES) return -4;
    scatter.points.resize(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        scatter.points[static_cast<size_t>(i)].x = values.number(int64_t{2} * i + 1, 0);
        scatter.points[static_cast<size_t>(i)].y = values.number(int64_t{2} * i + 2, 0);
    }
    return 0;
}

int32_t readSeriesAndItems(FieldReader &values, FieldReader &series, FieldReader &items, ChartSpec &spec) {
    spec.seriesCount = groupsOf(series.fields().count(), 7);
    spec.itemCount = groupsOf(items.fields().count(), 2);
    // One point of an area or a line is no category axis: the series names
    // take its place.
    if (isPointChart(spec.type) && spec.itemCount == 1) spec.itemCount = 0;
    // Multiplied in 64 bits and checked before the resizes, so an oversized description is refused
    // before its series and items are allocated. Zero items count as one, matching the single
    // value per series that readValues stores.
    const int64_t total = int64_t{spec.seriesCount} * std::max<int32_t>(spec.itemCount, 1);
    if (total > CHART_MAX_VALUES) return -4;
    spec.series.resize(static_cast<size_t>(spec.seriesCount));
    spec.items.resize(static_cast<size_t>(spec.itemCount));
    readSeries(series, spec);
    readItems(items, spec);
    readValues(values, spec);
    return 0;
}

} // namespace

// Keeps a view of the caller's text, not a copy, so the text must outlive this object. Null or
// empty text has no fields, while "a,b," has three, the last one empty.
ChartFields::ChartFields(const char *text) {
    if (!text || !text[0]) return;
    text_ = std::string_view(text);
    starts_.push_back(0);
    for (size_t i = 0; i < text_.size();) {
        if (leadsPair(text_, i)) {
            // Both bytes are skipped together, so the second is never tested as a separator.
            i += 2;
            continue;
        }
        if (isSeparator(text_[i])) starts_.push_back(static_cast<uint32_t>(i + 1));
        ++i;
    }
}

std::string_view ChartFields::field(int64_t n) const {
    if (n < 1 || n > count()) return {};
    const size_t start = starts_[static_cast<size_t>(n - 1)];
    // A field ends one byte before the next start, which leaves out the separator. In "12,7" the
    // starts are 0 and 3, so field 1 covers bytes 0 and 1, and the last field runs to the end of
    // the text.
    const size_t end = n < count() ? starts_[static_cast<size_t>(n)] - 1 : text_.size();
    return text_.substr(start, end - start);
}

ChartNumber readChartNumber(std::string_view field, int32_t *value) {
    *value = 0;
    if (field.empty()) return ChartNumber::Missing;
    // Bytes past the window are not looked at, so they can neither add digits nor make the field
    // malformed.
    field = field.substr(0, NUMBER_WINDOW);
    size_t i = 0;
    while (i < field.size() && field[i] == ' ') ++i;
    bool negative = false;
    if (i < field.size() && (field[i] == '+' || field[i] == '-')) negative = field[i++] == '-';
    const size_t firstDigit = i;
    int64_t magnitude = 0;
    // Capping at 2^32 on each digit keeps the next multiplication by 10 well inside 64 bits, yet
    // stays beyond the 32-bit range, so a long run of digits still saturates with the right sign.
    for (; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i)
        magnitude = std::min<int64_t>(magnitude * 10 + (field[i] - '0'), int64_t{1} << 32);
    // A field of blanks or a lone sign ends up here: it is malformed, not missing, because only a
    // field of zero length counts as missing.
    if (i == firstDigit) return ChartNumber::Malformed;
    while (i < field.size() && field[i] == ' ') ++i;
    // Anything left after the trailing blanks spoils the field, so "12.5" and "1 2" are malformed.
    if (i != field.size()) return ChartNumber::Malformed;
    *value = saturateToInt32(negative ? -magnitude : magnitude);
    return ChartNumber::Number;
}

std::string chartText(std::string_view field, size_t limit, bool overrun) {
    std::string out;
    for (size_t i = 0; i < field.size() && out.size() < limit;) {
        if (leadsPair(field, i)) {
            // With a limit of 31 and 30 bytes already taken, a pair is left out and the result
            // stays at 30. With overrun, a limit of 30 and 29 bytes taken, the pair goes in and
            // makes 31.
            if (!overrun && out.size() + 2 > limit) break;
            out.append(field.substr(i, 2));
            i += 2;
            continue;
        }
        out.push_back(field[i++]);
    }
    return out;
}

int32_t chartLengthToTwips(int32_t v, int32_t zoom) {
    // There are 2540 hundredths of a millimetre and 1440 twips to the inch. Both divisions
    // truncate, zoom first: 1000 at 150 percent is 1500, then 850 twips.
    return saturateToInt32(int64_t{v} * zoom / 100 * 1440 / 2540);
}

int32_t readChartTexts(const ChartTexts &texts, ChartSpec &spec) {
    try {
        FieldReader options(texts.options), fonts(texts.fonts), series(texts.series), items(texts.items),
            values(texts.values);
        readOptions(options, spec);
        readFonts(fonts, spec);
        const int32_t rc = spec.type == CHART_SCATTER ? readScatter(values, series, items, spec)
                                                      : readSeriesAndItems(values, series, items, spec);
        // A refusal for size wins over a malformed field, and on either error the description
        // stays partly filled.
        if (rc != 0) return rc;
        for (const FieldReader *r : {&options, &fonts, &series, &items, &values})
            if (r->malformed()) return ERR_CHART;
        return 0;
    } catch (const std::bad_alloc &) {
        return -4;
    }
}

int32_t validateChartSpec(const ChartSpec &spec) {
    if (spec.type < CHART_HORIZONTAL_BARS || spec.type > CHART_PIE_3D) return -1;
    if (spec.zoom <= 0 || spec.dpi <= 0 || spec.width <= 0 || spec.height <= 0) return -1;
    // Round charts skip the scale check, so their minimum, maximum and step may all stay 0.
    if (!isRoundChart(spec.type) && (spec.scaleMax <= spec.scaleMin || spec.scaleStep <= 0)) return -1;
    if ((spec.seriesFontUsed && spec.seriesFace.empty()) || (spec.itemFontUsed && spec.itemFace.empty()) ||
        (spec.valueFontUsed && spec.valueFace.empty()))
        return -1;
    // Scatter charts leave here because their data lies in the points; the series and item checks
    // below would reject them.
    if (spec.type == CHART_SCATTER) {
        if (spec.xMax <= spec.xMin || spec.xStep <= 0) return -1;
        if (!spec.scatter || spec.scatter->points.empty()) return -1;
        return 0;
    }
    if (spec.seriesCount <= 0 || spec.series.size() != static_cast<size_t>(spec.seriesCount)) return -1;
    // The same rule readValues follows; checking it here makes the access to values[0] below
    // valid.
    const size_t perSeries = spec.itemCount > 0 ? static_cast<size_t>(spec.itemCount) : 1;
    for (const ChartSeries &s : spec.series)
        if (s.values.size() != perSeries) return -1;
    if (spec.itemCount > 0 && spec.items.size() != static_cast<size_t>(spec.itemCount)) return -1;
    if (spec.type == CHART_RADAR && spec.itemCount < 2) return -1;
    // What the drawers would fail on half way is refused before anything is
    // drawn: brushes and pens that cannot be made, a pie with nothing to share.
    int64_t pieSum = 0;
    for (const ChartSeries &s : spec.series) {
        if (s.pattern < CHART_PATTERN_FIRST || s.pattern > CHART_PATTERN_LAST) return -1;
        if (s.penStyle < CHART_PEN_FIRST || s.penStyle > CHART_PEN_LAST) return -1;
        pieSum += s.values[0];
    }
    // The sum takes the first value of each series, signs included, so 5 and -5 are refused just
    // like all zeros.
    if ((spec.type == CHART_PIE || spec.type == CHART_PIE_3D) && pieSum == 0) return -1;
    return 0;
}
