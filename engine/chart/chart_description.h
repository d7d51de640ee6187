// The chart description: what kbDrawGraph reads out of its five texts
// (values, fonts, options, series, items) and what the layout and the
// drawers of every chart kind work from.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win_types.h"

// Chart kinds.
constexpr int32_t CHART_HORIZONTAL_BARS = 1;
constexpr int32_t CHART_VERTICAL_BARS = 2;
constexpr int32_t CHART_PIE = 3;
constexpr int32_t CHART_RADAR = 4;
constexpr int32_t CHART_AREA = 5; // stacked areas
constexpr int32_t CHART_SCATTER = 6;
constexpr int32_t CHART_LINE = 7;
constexpr int32_t CHART_HORIZONTAL_BARS_3D = 8;
constexpr int32_t CHART_VERTICAL_BARS_3D = 9;
constexpr int32_t CHART_PIE_3D = 10;

inline bool isRoundChart(int32_t type) {
    return type == CHART_PIE || type == CHART_RADAR || type == CHART_PIE_3D;
}
inline bool isHorizontalChart(int32_t type) {
    return type == CHART_HORIZONTAL_BARS || type == CHART_HORIZONTAL_BARS_3D;
}
inline bool isVerticalBarChart(int32_t type) {
    return type == CHART_VERTICAL_BARS || type == CHART_VERTICAL_BARS_3D;
}
inline bool isPointChart(int32_t type) { return type == CHART_AREA || type == CHART_LINE; }
// Kinds whose value scale runs up the page.
inline bool isVerticalChart(int32_t type) { return isVerticalBarChart(type) || isPointChart(type); }

constexpr int32_t ERR_CHART = -67;

// The series patterns and pen styles a chart can draw with.
constexpr int32_t CHART_PATTERN_FIRST = 0;
constexpr int32_t CHART_PATTERN_LAST = 12;
constexpr int32_t CHART_PEN_FIRST = 0; // solid
constexpr int32_t CHART_PEN_LAST = 6;  // inside frame

// Bytes kept of a name or caption (a double-byte character starting at the
// last place is kept whole, so one more can follow) and of a face.
constexpr size_t CHART_NAME_LIMIT = 30;
constexpr size_t CHART_FACE_LIMIT = 31;

// A chart holds at most this many values; a description asking for more
// cannot be had.
constexpr int64_t CHART_MAX_VALUES = int64_t{1} << 22;

// The 11 numbers of one 3D wall fill: fill code (negative: the wall's stock
// brush), foreground and background colours, texture hue, lightness and
// saturation shifts (-50..50), gradient one-colour switch, brightness,
// first and second colour, shape parameter.
using PlotFill = std::array<int32_t, 11>;

struct ChartSeries {
    std::string name;
    std::vector<int32_t> values; // one per item, or exactly one without items
    win::COLORREF colour = 0;
    win::COLORREF backColour = 0xFFFFFF;
    win::COLORREF labelColour = 0;
    int32_t pattern = 0;
    int32_t penStyle = 0;
    int32_t marker = 0;
};

struct ChartItem {
    std::string name;
    win::COLORREF colour = 0;
};

struct ScatterPoint {
    int32_t x = 0, y = 0;
};

struct ScatterPoints {
    std::vector<ScatterPoint> points;
    int32_t markerKind = 1;
    win::COLORREF colour = 0;
    int32_t divisor = 1; // points are in 1/divisor of the scales' units
};

struct ChartSpec {
    int32_t type = 0;
    int32_t zoom = 0; // percent
    int32_t dpi = 0;
    int32_t originCorrectionX = 0, originCorrectionY = 0; // twips
    int32_t sectionOffsetX = 0, sectionOffsetY = 0;       // twips, zoomed
    int32_t left = 0, top = 0, width = 0, height = 0;     // twips
    win::HDC dc = nullptr;
    int32_t labelOriginX = 0, labelOriginY = 0; // twips

    int32_t scaleMin = 0, scaleMax = 0, scaleStep = 0;
    win::COLORREF textColour = 0;
    std::string caption;
    int32_t legend = 0;
    PlotFill wallFill{};
    PlotFill baseFill{};

    int32_t xMin = 0, xMax = 0, xStep = 0; // scatter x scale
    win::COLORREF xColour = 0;
    std::string xCaption;

    std::string seriesFace, itemFace, valueFace;
    int32_t seriesSize = 0, itemSize = 0, valueSize = 0; // points
    int32_t seriesFontUsed = 0, itemFontUsed = 0, valueFontUsed = 0;
    int32_t colourDevice = 0; // 0: monochrome output

    int32_t seriesCount = 0;
    std::vector<ChartSeries> series;
    int32_t itemCount = 0;
    std::vector<ChartItem> items;
    std::optional<ScatterPoints> scatter;
};

// The fields of one chart text: separated by ',' or TAB, never inside a
// double-byte character; numbered from 1.
class ChartFields {
public:
    explicit ChartFields(const char *text);
    int32_t count() const { return static_cast<int32_t>(starts_.size()); }
    // Field n, empty when absent.
    std::string_view field(int64_t n) const;

private:
    std::string_view text_;
    std::vector<uint32_t> starts_;
};

// How a number field reads: absent or empty, a number, or anything else.
enum class ChartNumber { Missing, Number, Malformed };

// Blanks, an optional sign, digits and blanks, of the field's first 255
// bytes; a number beyond 32 bits saturates.
ChartNumber readChartNumber(std::string_view field, int32_t *value);
// The field as a name: at most `limit` bytes, a double-byte character never
// split; with overrun, one starting at the last place is kept whole.
std::string chartText(std::string_view field, size_t limit, bool overrun);

// A length in hundredths of a millimetre in twips at the zoom.
int32_t chartLengthToTwips(int32_t v, int32_t zoom);

// The five texts as kbDrawGraph takes them (items may be null).
struct ChartTexts {
    const char *values = nullptr;
    const char *fonts = nullptr;
    const char *options = nullptr;
    const char *series = nullptr;
    const char *items = nullptr;
};

// Reads options, fonts, series, items and values into `spec`, whose type,
// job values and box are already set. 0; ERR_CHART for a number field that
// does not hold a number; -4 when the description cannot be had in memory.
int32_t readChartTexts(const ChartTexts &texts, ChartSpec &spec);

// 0 when the description can be drawn, -1 otherwise.
int32_t validateChartSpec(const ChartSpec &spec);
