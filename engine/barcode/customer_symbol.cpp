/*
 * Draws a customer barcode, whose bars share one width and differ in height and vertical place.
 * The address text is converted to a code string, each code character is expanded to two or three
 * bar kinds, and the total width follows from the number of bars. Lengths, address and coordinates
 * are all checked before the readable text is written, and drawing comes last. In the measuring
 * pass the same steps run without drawing.
 */
#include "barcode/customer_symbol.h"

#include <cstring>

#include "barcode/customer_address.h"
#include "barcode/linear_symbol.h"
#include "core/result_codes.h"

namespace {

// Bars of each code character in CUSTOMER_CODE_SET order; start and stop
// have two.
constexpr uint8_t CODE_BARS[][3] = {
    {1, 4, 4}, {1, 1, 4}, {1, 3, 2}, {3, 1, 2}, {1, 2, 3}, {1, 4, 1}, {3, 2, 1}, // 0 to 6
    {2, 1, 3}, {2, 3, 1}, {4, 1, 1}, {4, 1, 4},                                  // 7 to 9, -
    {3, 2, 4}, {3, 4, 2}, {2, 3, 4}, {4, 3, 2}, {2, 4, 3}, {4, 2, 3}, {4, 4, 1}, // CC1 to CC7
    {1, 1, 1}, {1, 3, 0},                                                        // CC8, start
    {3, 1, 0},                                                                   // stop
};
// Bars are found by a character's position in the code set, so both lists need the same count; the
// subtracted 1 is the string's terminator. The order is not checked here and must be kept by hand.
static_assert(sizeof CODE_BARS / sizeof CODE_BARS[0] == sizeof CUSTOMER_CODE_SET - 1);

struct BarLengths {
    int64_t longBar, timing, width, space, semiLong;
};

bool fits32(int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; }

// The span of a bar kind across the symbol, from its top edge.
void barSpan(CustomerBarKind kind, const BarLengths &l, int64_t &from, int64_t &to) {
    // The kinds differ in which ends reach past the middle band. With longBar 36 and semiLong 24,
    // an ascender covers 0 to 24, a descender 12 to 36 and the default kind 12 to 24.
    switch (kind) {
    case CUSTOMER_BAR_LONG: from = 0, to = l.longBar; break;
    case CUSTOMER_BAR_ASCENDER: from = 0, to = l.semiLong; break;
    case CUSTOMER_BAR_DESCENDER: from = l.longBar - l.semiLong, to = l.longBar; break;
    default: from = l.longBar - l.semiLong, to = l.semiLong; break;
    }
}

bool readLengths(const BarcodeParams &p, BarLengths &l) {
    l = {p.barWidths[0], p.barWidths[1], p.barWidths[2], p.barWidths[3], 0};
    // There are no default widths: a first width of -1, meaning no parameter text, is refused
    // here. A timing length or space of zero is accepted.
    if (l.longBar < 1 || l.width < 1 || l.timing < 0 || l.space < 0 || l.timing > l.longBar) return false;
    // Half of what the long bar has beyond the timing bar is added to the timing length: 36 and 12
    // give 24.
    l.semiLong = l.timing + (l.longBar - l.timing) / 2;
    return true;
}

// Each bar w along the reading direction; across it, its span measured from
// the symbol's top edge as turned: y (0), x + L leftwards (1), y + L upwards
// (2), x (3).
void drawBars(int32_t handle, const BarcodeParams &p, int32_t unit, const BarLengths &l,
              const std::vector<CustomerBarKind> &kinds, int64_t width) {
    const int64_t x = int64_t{p.x} * unit, y = int64_t{p.y} * unit;
    const bool upright = p.direction == 0 || p.direction == 2;
    const bool backwards = p.direction >= 2;
    // Directions 2 and 3 start at the far end and step back. Three bars of 6 with spaces of 6 make
    // a width of 30, so they cover 30 to 24, 18 to 12 and 6 to 0, ending on the origin.
    int64_t position = (upright ? x : y) + (backwards ? width : 0);
    for (const CustomerBarKind kind : kinds) {
        const int64_t next = backwards ? position - l.width : position + l.width;
        int64_t from = 0, to = 0;
        barSpan(kind, l, from, to);
        switch (p.direction) {
        case 0: drawLinearBar(handle, p.dc, unit, position, y + from, next, y + to); break;
        case 1:
            drawLinearBar(handle, p.dc, unit, x + l.longBar - from, position, x + l.longBar - to, next);
            break;
        case 2:
            drawLinearBar(handle, p.dc, unit, position, y + l.longBar - from, next, y + l.longBar - to);
            break;
        default: drawLinearBar(handle, p.dc, unit, x + from, position, x + to, next); break;
        }
        position = backwards ? next - l.space : next + l.space;
    }
}

} // namespace

bool customerBarKinds(std::string_view codes, std::vector<CustomerBarKind> &kinds) {
    kinds.clear();
    for (const char c : codes) {
        // strchr also finds the terminator, so a NUL character is ruled out first; it would
        // otherwise index one row past the table.
        const char *at = c ? std::strchr(CUSTOMER_CODE_SET, c) : nullptr;
        if (!at) return false;
        for (const uint8_t bar : CODE_BARS[at - CUSTOMER_CODE_SET])
            if (bar) kinds.push_back(static_cast<CustomerBarKind>(bar));
    }
    return true;
}

int32_t drawCustomerBarcode(int32_t handle, BarcodeParams &params, const char *data, BarcodeText text) {
    BarLengths l;
    if (!readLengths(params, l)) return ERR_BAD_ARGUMENT;
    // The height comes from the long bar, replacing the caller's value, and stays set even if a
    // later step fails.
    params.height = static_cast<int32_t>(l.longBar);

    CustomerAddress address;
    if (normalizeCustomerAddress(data, address) != 0) return ERR_CUSTOMER_ADDRESS;
    std::vector<CustomerBarKind> kinds;
    if (!customerBarKinds(address.codes, kinds)) return ERR_CUSTOMER_ADDRESS;

    const auto bars = static_cast<int64_t>(kinds.size());
    // There is one space fewer than bars. A full code string of 23 characters has 67 bars: two
    // each for start and stop, three for each of the other 21. With bars and spaces of 6 the width
    // is 798.
    const int64_t width = bars * l.width + (bars - 1) * l.space;
    const int32_t unit = linearUnit(handle, BARCODE_CUSTOMER);
    const int64_t x = int64_t{params.x} * unit, y = int64_t{params.y} * unit;
    const int64_t along = params.direction % 2 == 0 ? x : y, across = params.direction % 2 == 0 ? y : x;
    // Both edges are tested in each axis, in the drawing unit and in 64 bits, so that the
    // coordinates of the bars stay within 32 bits. This applies when measuring too.
    if (!fits32(width) || !fits32(along) || !fits32(along + width) || !fits32(across) ||
        !fits32(across + l.longBar))
        return ERR_BAD_ARGUMENT;

    if (address.readable.size() >= INT32_MAX) return ERR_BARCODE_LENGTH;
    const auto readableLength = static_cast<int32_t>(address.readable.size());
    if (const int32_t rc = writeBarcodeText(text, address.readable.c_str(), readableLength); rc != 0) return rc;
    if (params.deviceKind != 0) drawBars(handle, params, unit, l, kinds, width);
    // The division drops any part of a dot: 798 hundredths return 7.
    return static_cast<int32_t>(width / unit);
}
