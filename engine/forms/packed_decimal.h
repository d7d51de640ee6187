// Packed decimal numbers, the arithmetic of formula fields: 14 decimal
// digits, a scale of 0 to 13 fraction digits and a sign, worked exactly;
// results are cut, never rounded, and a result that does not fit fails.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct PackedDecimal {
    uint8_t header;    // high nibble: scale; low nibble: sign, 0 or 0xF (negative)
    uint8_t digits[7]; // 14 digits, most significant first, high nibble first
};
static_assert(sizeof(PackedDecimal) == 8, "packed decimal layout");

constexpr int PACKED_DIGITS = 14;
constexpr int PACKED_MAX_SCALE = 13;
constexpr uint8_t PACKED_SIGN_NEGATIVE = 0x0F;
// What a failed operation leaves in its result (all digits 0).
constexpr uint8_t PACKED_ERROR = 0xE0;
constexpr uint8_t PACKED_ERROR_NEGATIVE = 0xF0;
constexpr int DIVIDE_MAX_FRACTION = 13;

// The picture of every intermediate result: 14 integer places of which the
// last is always shown, the point, and up to 13 fraction places of which
// the first is always shown and trailing zeros of the others are dropped.
inline constexpr std::string_view RESULT_PICTURE = "zzzzzzzzzzzzz9.9zzzzzzzzzzzz";

// Reads a number from the right: digits (at most 14 significant ones), one
// '.' fixing the scale (at most 13), one '-' anywhere making it negative;
// other characters are ignored. 0, or -1 with the error value.
int textToPacked(std::string_view text, PackedDecimal &result);

// Writes the value through a picture of '9' (digit always shown), 'z'
// (zero suppressed; trailing zeros dropped in the fraction), ',' and '.'.
// A negative value takes '-' before its first digit. Always 0.
int packedToText(const PackedDecimal &value, std::string_view picture, std::string &text);

// 0, or -1 with the error value in `result`: an operand that is no packed
// decimal, or a result that needs more than 14 digits or 13 fraction digits.
// Products are cut after their 15th fraction place before they are fitted.
int packedAdd(const PackedDecimal &a, const PackedDecimal &b, PackedDecimal &result);
int packedSubtract(const PackedDecimal &a, const PackedDecimal &b, PackedDecimal &result);
int packedMultiply(const PackedDecimal &a, const PackedDecimal &b, PackedDecimal &result);

// a / b cut toward zero to as many fraction digits (at most maxFraction,
// at most 13) as the 14 digits leave beside the integer part, then to fewer
// while the remainder a - quotient x b cannot be worked out in packed
// decimals; the quotient's integer part is never cut. -1 for a zero divisor
// or an integer part of more than 14 digits.
int packedDivide(const PackedDecimal &a, const PackedDecimal &b, PackedDecimal &result,
                 PackedDecimal &remainder, int maxFraction);
