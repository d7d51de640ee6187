/*
 * Does exact decimal arithmetic on packed numbers. Operands are checked by validOperand and
 * unpacked by alignDigits into arrays whose units digit has a fixed index, so decimal points line
 * up and digits can be worked place by place; packDigitsWindow turns such an array back into a
 * packed number or refuses it. Division instead uses 64-bit magnitudes, then passes its quotient
 * through text, where fraction digits are easy to drop. A failure goes through fail, whose error
 * value later arithmetic refuses as an operand.
 */
#include "forms/packed_decimal.h"

#include <algorithm>
#include <array>

namespace {

// Work arrays hold one decimal digit per element, most significant first:
// index 0 is a guard digit for carries, 1 to 14 the integer places (the
// units at 14) and 15 to 29 fifteen fraction places.
constexpr int WORK_SIZE = 30;
constexpr int UNITS = 14;
using DecimalWorkArray = std::array<int32_t, WORK_SIZE>;

int scaleOf(const PackedDecimal &p) { return p.header >> 4; }
bool isNegative(const PackedDecimal &p) { return (p.header & 0x0F) == PACKED_SIGN_NEGATIVE; }

// Digit 0 is the most significant and j runs from 0 to 13; an even j is the high nibble of its
// byte.
int digitOf(const PackedDecimal &p, int j) {
    const uint8_t b = p.digits[j / 2];
    return j % 2 == 0 ? b >> 4 : b & 0x0F;
}

// `d` must be 0 to 9: it is not masked, and a value above 15 would spill into the neighbouring
// digit.
void setDigit(PackedDecimal &p, int j, int d) {
    uint8_t &b = p.digits[j / 2];
    b = j % 2 == 0 ? static_cast<uint8_t>((b & 0x0F) | (d << 4)) : static_cast<uint8_t>((b & 0xF0) | d);
}

// Error values are refused here as well, because their high nibble, 14 or 15, lies above
// PACKED_MAX_SCALE. That is how a failure carries through a chain of operations.
bool validOperand(const PackedDecimal &p) {
    const int sign = p.header & 0x0F;
    if (scaleOf(p) > PACKED_MAX_SCALE || (sign != 0 && sign != PACKED_SIGN_NEGATIVE)) return false;
    for (int j = 0; j < PACKED_DIGITS; ++j)
        if (digitOf(p, j) > 9) return false;
    return true;
}

// The sign of an error lies in the high nibble, so isNegative is false for both error values.
int fail(PackedDecimal &result, bool negative) {
    result = PackedDecimal{};
    result.header = negative ? PACKED_ERROR_NEGATIVE : PACKED_ERROR;
    return -1;
}

// The magnitude of `p` with its units digit at UNITS.
DecimalWorkArray alignDigits(const PackedDecimal &p) {
    // 12.5 is stored as the digits 125 with scale 1: the last digit goes to 1 + 1 + 13 = 15, the
    // first fraction place, and the 2 to 14, the units.
    DecimalWorkArray w{};
    const int s = scaleOf(p);
    for (int j = 0; j < PACKED_DIGITS; ++j) w[1 + s + j] = digitOf(p, j);
    return w;
}

// Packs a magnitude from the 14 places that end at its last non-zero
// fraction place. A digit left of them, or more than 13 fraction places,
// does not fit. Zero is never negative.
int packDigitsWindow(const DecimalWorkArray &w, bool negative, PackedDecimal &result) {
    int scale = 0;
    for (int i = WORK_SIZE - 1; i > UNITS; --i)
        if (w[i] != 0) {
            scale = i - UNITS;
            break;
        }
    if (scale > PACKED_MAX_SCALE) return fail(result, negative);
    // The window is 1 + scale to 14 + scale. For 12.5 it is 2 to 15. A value of 10^13 + 0.5 has a
    // digit at index 1, left of that window, and fails because it needs 15 digits.
    const int first = UNITS + scale - (PACKED_DIGITS - 1);
    for (int i = 0; i < first; ++i)
        if (w[i] != 0) return fail(result, negative);
    PackedDecimal r{};
    bool zero = true;
    for (int j = 0; j < PACKED_DIGITS; ++j) {
        setDigit(r, j, w[first + j]);
        zero = zero && w[first + j] == 0;
    }
    r.header = static_cast<uint8_t>(scale << 4 | (negative && !zero ? PACKED_SIGN_NEGATIVE : 0));
    result = r;
    return 0;
}

// Comparing from index 0 works because both arrays have their units at the same index, whatever
// scales the operands had.
int compareMagnitudes(const DecimalWorkArray &x, const DecimalWorkArray &y) {
    for (int i = 0; i < WORK_SIZE; ++i)
        if (x[i] != y[i]) return x[i] < y[i] ? -1 : 1;
    return 0;
}

// Aligned operands hold 0 in the guard place, so a carry out of index 1 lands there and is not
// lost; packDigitsWindow then refuses the sum.
DecimalWorkArray addMagnitudes(const DecimalWorkArray &x, const DecimalWorkArray &y) {
    DecimalWorkArray r{};
    int carry = 0;
    for (int i = WORK_SIZE - 1; i >= 0; --i) {
        const int v = x[i] + y[i] + carry;
        r[i] = v % 10;
        carry = v / 10;
    }
    return r;
}

// x - y for x >= y.
DecimalWorkArray subtractMagnitudes(const DecimalWorkArray &x, const DecimalWorkArray &y) {
    DecimalWorkArray r{};
    int borrow = 0;
    for (int i = WORK_SIZE - 1; i >= 0; --i) {
        int v = x[i] - y[i] - borrow;
        borrow = v < 0 ? 1 : 0;
        r[i] = v + 10 * borrow;
    }
    return r;
}

// Subtraction is addition with b's sign turned. Equal signs add the magnitudes; otherwise the
// smaller is taken from the larger, whose sign wins. For 3 - 5 the signs differ, 5 - 3 = 2 is
// worked out, and b's turned sign makes it -2.
int addSigned(const PackedDecimal &a, const PackedDecimal &b, bool negateB, PackedDecimal &result) {
    if (!validOperand(a) || !validOperand(b)) return fail(result, false);
    const DecimalWorkArray x = alignDigits(a), y = alignDigits(b);
    const bool na = isNegative(a), nb = isNegative(b) != negateB;
    if (na == nb) return packDigitsWindow(addMagnitudes(x, y), na, result);
    if (compareMagnitudes(x, y) >= 0) return packDigitsWindow(subtractMagnitudes(x, y), na, result);
    return packDigitsWindow(subtractMagnitudes(y, x), nb, result);
}

// Ignores scale and sign. Fourteen digits stay below 10^14, well inside 64 bits.
uint64_t magnitudeOf(const PackedDecimal &p) {
    uint64_t v = 0;
    for (int j = 0; j < PACKED_DIGITS; ++j) v = v * 10 + static_cast<uint64_t>(digitOf(p, j));
    return v;
}

// The digits (no leading zeros) of n x 10^e / d cut toward zero; for a
// negative e, of (n / 10^-e) / d. d is above 0 and below 10^14.
std::string quotientDigits(uint64_t n, uint64_t d, int e) {
    for (; e < 0; ++e) n /= 10;
    std::string digits;
    uint64_t rest = 0;
    auto feed = [&](int digit) {
        rest = rest * 10 + static_cast<uint64_t>(digit);
        const auto q = static_cast<int>(rest / d);
        rest %= d;
        if (!digits.empty() || q != 0) digits.push_back(static_cast<char>('0' + q));
    };
    const std::string number = std::to_string(n);
    for (char c : number) feed(c - '0');
    for (int k = 0; k < e; ++k) feed(0);
    return digits;
}

// Keeps at most `places` digits after the point.
void cutFraction(std::string &text, int places) {
    const size_t point = text.find('.');
    if (point != std::string::npos && text.size() > point + 1 + static_cast<size_t>(places))
        text.resize(point + 1 + static_cast<size_t>(places));
}

bool isDigitPlace(char c) { return c == '9' || c == 'z' || c == 'Z'; }

} // namespace

// For "-12.50" the digits are collected as "0521" with scale 2. The trailing zero moves `low` to 1
// and the scale to 1, leaving 125 with scale 1. Text without digits gives zero and succeeds.
int textToPacked(std::string_view text, PackedDecimal &result) {
    std::string digits; // least significant first
    int scale = -1;
    bool negative = false;
    for (size_t i = text.size(); i-- > 0;) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            digits.push_back(c);
        } else if (c == '.') {
            // The limit of 13 applies before trailing zeros are dropped, so fourteen fraction
            // digits are refused even when the last is 0.
            if (scale >= 0 || digits.size() > PACKED_MAX_SCALE) return fail(result, negative);
            scale = static_cast<int>(digits.size());
        } else if (c == '-') {
            if (negative) return fail(result, true);
            negative = true;
        }
    }
    if (scale < 0) scale = 0;
    // Leading zeros and trailing fraction zeros hold no place of their own;
    // more significant digits than 14 are refused, never cut.
    size_t low = 0;
    while (low < static_cast<size_t>(scale) && digits[low] == '0') ++low;
    size_t high = digits.size();
    while (high > low && digits[high - 1] == '0') --high;
    if (high - low > PACKED_DIGITS) return fail(result, negative);
    scale -= static_cast<int>(low);
    PackedDecimal r{};
    for (int j = 0; j < PACKED_DIGITS; ++j) {
        const size_t at = low + static_cast<size_t>(PACKED_DIGITS - 1 - j);
        setDigit(r, j, at < high ? digits[at] - '0' : 0);
    }
    r.header = static_cast<uint8_t>(scale << 4 | (negative && high > low ? PACKED_SIGN_NEGATIVE : 0));
    result = r;
    return 0;
}

int packedToText(const PackedDecimal &value, std::string_view picture, std::string &text) {
    // The error values have 14 or 15 in the scale nibble; the clamp keeps the split within the 14
    // digits, and they are written like a zero.
    const int scale = std::min(scaleOf(value), PACKED_DIGITS);
    std::string integer, fraction;
    for (int j = 0; j < PACKED_DIGITS; ++j)
        (j < PACKED_DIGITS - scale ? integer : fraction).push_back(static_cast<char>('0' + digitOf(value, j)));
    integer.erase(0, std::min(integer.find_first_not_of('0'), integer.size()));

    std::string out(picture);
    const size_t point = std::min(picture.find('.'), picture.size());
    size_t k = integer.size();
    for (size_t i = point; i-- > 0;) {
        if (isDigitPlace(picture[i])) out[i] = k > 0 ? integer[--k] : '0';
    }
    size_t f = 0;
    for (size_t i = point + 1; i < picture.size(); ++i)
        if (isDigitPlace(picture[i])) out[i] = f < fraction.size() ? fraction[f++] : '0';

    // Zero suppression left of the first significant digit and of the
    // first place always shown.
    size_t stop = std::min(picture.find('9'), picture.size());
    for (size_t i = 0; i < out.size(); ++i)
        if (isDigitPlace(picture[i]) && out[i] >= '1' && out[i] <= '9') {
            stop = std::min(stop, i);
            break;
        }
    for (size_t i = 0; i < stop; ++i) {
        if (picture[i] == 'z' && out[i] == '0') out[i] = ' ';
        else if (picture[i] == ',' && i > 0 && out[i - 1] == ' ') out[i] = ' ';
    }

    bool signPlaced = !isNegative(value);
    if (!signPlaced && !out.empty() && picture[0] == '9') {
        out[0] = '-';
        signPlaced = true;
    }
    if (!signPlaced) {
        // The blank just before the number takes the sign, and it may be a suppressed comma: -123
        // through "zz,zz9" gives "-123".
        const size_t firstShown = out.find_first_not_of(' ');
        if (firstShown != std::string::npos && firstShown > 0) {
            out[firstShown - 1] = '-';
            signPlaced = true;
        }
    }
    const size_t firstShown = out.find_first_not_of(' ');
    // Blanks behind the first shown character become zeros, so a literal in front is followed by
    // digits without a gap: 5 through "$zz9" gives "$005".
    if (firstShown != std::string::npos)
        for (size_t i = firstShown; i < out.size(); ++i)
            if (out[i] == ' ') out[i] = '0';
    // The bound at the point protects integer zeros, and a '9' ends the cut: with RESULT_PICTURE 5
    // stays "5.0".
    size_t end = out.size();
    while (end > point + 1 && picture[end - 1] == 'z' && out[end - 1] == '0') --end;
    out.resize(end);
    out.erase(0, std::min(out.find_first_not_of(' '), out.size()));
    // No place is left for the sign of a value that fills every integer
    // place; it goes in front rather than being lost.
    if (!signPlaced) out.insert(out.begin(), '-');
    text = std::move(out);
    return 0;
}

int packedAdd(const PackedDecimal &a, const PackedDecimal &b, PackedDecimal &result) {
    return addSigned(a, b, false, result);
}

int packedSubtract(const PackedDecimal &a, const PackedDecimal &b, PackedDecimal &result) {
    return addSigned(a, b, true, result);
}

int packedMultiply(const PackedDecimal &a, const PackedDecimal &b, PackedDecimal &result) {
    if (!validOperand(a) || !validOperand(b)) return fail(result, false);
    const bool negative = isNegative(a) != isNegative(b);
    const DecimalWorkArray x = alignDigits(a), y = alignDigits(b);
    // Position i + j of the full product stands for work index i + j - UNITS.
    std::array<int64_t, 2 * WORK_SIZE> full{};
    // Cells gather sums of products and are reduced to single digits by the carry loop afterwards.
    // For 2.5 x 0.4, cells 29 and 30 hold 8 and 20, and the carries leave a 1 in cell 28, which is
    // work index 14: the result is 1.
    for (int i = 0; i < WORK_SIZE; ++i)
        for (int j = 0; j < WORK_SIZE; ++j) full[i + j] += int64_t{x[i]} * y[j];
    for (size_t k = full.size() - 1; k > 0; --k) {
        full[k - 1] += full[k] / 10;
        full[k] %= 10;
    }
    for (int k = 0; k < UNITS; ++k)
        if (full[k] != 0) return fail(result, negative);
    DecimalWorkArray w{};
    // Cells past index 29 are dropped, but a digit in the 14th or 15th fraction place still makes
    // packDigitsWindow fail. So 10^-7 squared fails, while 10^-8 squared is cut to 0.
    for (int i = 0; i < WORK_SIZE; ++i) w[i] = static_cast<int32_t>(full[i + UNITS]);
    return packDigitsWindow(w, negative, result);
}

int packedDivide(const PackedDecimal &a, const PackedDecimal &b, PackedDecimal &result,
                 PackedDecimal &remainder, int maxFraction) {
    const bool negative = isNegative(a) != isNegative(b);
    if (!validOperand(a) || !validOperand(b) || magnitudeOf(b) == 0) {
        fail(remainder, false);
        return fail(result, negative);
    }
    maxFraction = std::clamp(maxFraction, 0, PACKED_MAX_SCALE);
    const uint64_t dividend = magnitudeOf(a), divisor = magnitudeOf(b);
    // The quotient of the two values is the quotient of their magnitudes times 10^shift.
    const int shift = scaleOf(b) - scaleOf(a);
    const auto integerDigits = static_cast<int>(quotientDigits(dividend, divisor, shift).size());
    if (integerDigits > PACKED_DIGITS) {
        fail(remainder, false);
        return fail(result, negative);
    }
    // The integer digits and the fraction places together are at most 14, so the packDigitsWindow
    // call below cannot fail and its return value is not needed.
    const int places = std::min(maxFraction, PACKED_DIGITS - integerDigits);
    const std::string digits = quotientDigits(dividend, divisor, shift + places);
    DecimalWorkArray w{};
    for (size_t i = 0; i < digits.size(); ++i) w[UNITS + places - (digits.size() - 1 - i)] = digits[i] - '0';
    PackedDecimal quotient{};
    packDigitsWindow(w, negative, quotient);

    // The quotient stands when its remainder can be worked out; otherwise
    // it loses fraction digits from the right until it can.
    std::string text;
    packedToText(quotient, RESULT_PICTURE, text);
    cutFraction(text, maxFraction);
    // 1 / 0.3 starts as 3.3333333333333, whose product with 0.3 needs 14 fraction places and
    // fails. One digit fewer gives 0.9999999999999 and a remainder of 0.0000000000001. `a` and `b`
    // are read again in each round, so the outputs are written only at the end and may be the same
    // objects as the operands.
    for (;;) {
        PackedDecimal q{}, product{}, rest{};
        if (textToPacked(text, q) == 0 && packedMultiply(q, b, product) == 0 &&
            packedSubtract(a, product, rest) == 0) {
            result = q;
            remainder = rest;
            return 0;
        }
        const size_t point = text.find('.');
        // Once only the point is left at the end, no fraction digit remains to give up and the
        // division fails.
        if (point == std::string::npos || point + 1 >= text.size()) break;
        text.pop_back();
    }
    fail(remainder, false);
    return fail(result, negative);
}
