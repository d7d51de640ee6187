// Evaluation of the expression texts of formula fields: numbers (a leading
// '#' is a minus sign), '*', '/', '+', '-' and parentheses, worked in packed
// decimals, '*' and '/' before '+' and '-', each from the left.
#pragma once

#include <string>
#include <string_view>

constexpr size_t OPERAND_MAX = 20;           // characters of one operand
constexpr size_t RESULT_TEXT_MAX = 255;      // characters of an evaluated text
constexpr size_t EXPRESSION_TEXT_MAX = 4095; // characters of a whole expression

// Evaluates `expression` and cuts the result to `mask` (fitResultToMask).
// 0, or -1 for an empty expression or mask, parentheses that do not pair,
// a missing or malformed operand, an operand or text over its limit, an
// overflow or a division by zero.
int evalDecimalExpression(std::string_view expression, std::string_view mask, std::string &result);

// The same without the mask: the result as RESULT_PICTURE writes it, a
// negative one with '#' for its sign.
int evalExpressionText(std::string_view expression, std::string &result);

// Evaluates a text without parentheses in place; 0 or -1.
int evalFlatExpression(std::string &text);

// Applies the operator at `position` to the operands either side of it and
// puts the result text in their place; 0 or -1.
int evalOperatorAt(std::string &text, size_t position);

// A number mask (one holding '#' or '0') keeps the integer part and as many
// fraction digits as the mask has characters after its point (at most 13);
// any other mask drops trailing fraction zeros and a bare point. A leading
// '#' becomes '-', unless the cut result is zero.
void fitResultToMask(std::string &result, std::string_view mask);
