#include "pdf/pdf_number_format.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace pdf {
namespace {

// Shared shape of the three formats: fixed decimals, trailing zeros and a
// bare point dropped, and a text longer than the limit replaced by the
// largest number of that width with the value's own sign.
void formatFixed(double value, int decimals, int limit, const char *clamp, char *out) {
    if (value == 0.0) {
        std::strcpy(out, "0");
        return;
    }
    if (value == 1.0) {
        std::strcpy(out, "1");
        return;
    }
    // Whole and half units, most coordinates, print exactly without the
    // general conversion.
    const double twice = value * 2;
    if (std::fabs(twice) < 2e9 && twice == std::trunc(twice)) {
        const auto halves = static_cast<int64_t>(twice);
        const int64_t magnitude = halves < 0 ? -halves : halves;
        char digits[24];
        auto done = std::to_chars(digits, digits + sizeof digits, magnitude / 2);
        char *p = out;
        if (halves < 0) *p++ = '-';
        const auto length = static_cast<size_t>(done.ptr - digits);
        std::memcpy(p, digits, length);
        p += length;
        if (magnitude % 2) {
            *p++ = '.';
            *p++ = '5';
        }
        *p = 0;
        if (p - out <= limit) return;
        out[0] = 0;
        if (value < 0) std::strcpy(out, "-");
        std::strcat(out, clamp);
        return;
    }
    char text[400];
    auto result = std::to_chars(text, text + sizeof text - 1, value, std::chars_format::fixed, decimals);
    char *end = result.ec == std::errc() ? result.ptr : text + sizeof text;
    if (end < text + sizeof text) *end = 0;
    if (decimals > 0) {
        while (end > text && end[-1] == '0') *--end = 0;
        if (end > text && end[-1] == '.') *--end = 0;
    }
    if (end - text > limit) { // also values too large to print at all
        out[0] = 0;
        if (value < 0) std::strcpy(out, "-");
        std::strcat(out, clamp);
        return;
    }
    std::memcpy(out, text, static_cast<size_t>(end - text) + 1);
}

} // namespace

void formatNumber3(double value, char *out) { formatFixed(value, 3, 9, "99999.999", out); }
void formatNumber4(double value, char *out) { formatFixed(value, 4, 10, "999999.9999", out); }
void formatNumber1(double value, char *out) { formatFixed(value, 1, 7, "99999.9", out); }

void formatDeviceX(int32_t x, char *out) { formatNumber3(x * 0.5, out); }
void formatDeviceX100(int32_t x, char *out) { formatNumber3(x / 200.0, out); }
void formatDeviceX1000(int32_t x, char *out) { formatNumber4(x / 2000.0, out); }
void formatTenths(int32_t v, char *out) { formatNumber1(v / 10.0, out); }

void formatColorComponent(int32_t c, char *out) {
    if (c == 128) {
        std::strcpy(out, "0.5");
        return;
    }
    if (c == 192) {
        std::strcpy(out, "0.75");
        return;
    }
    if (c == 64) {
        std::strcpy(out, "0.25");
        return;
    }
    if (c < 0) {
        std::strcpy(out, "0");
        return;
    }
    formatNumber3(c / 255.0, out);
}

} // namespace pdf
