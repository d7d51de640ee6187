/*
 * Computes arithmetic by rewriting the expression text until a number is left. evalExpressionText
 * replaces each innermost parenthesis by its value; evalFlatExpression works off '*' and '/'
 * first, then '+' and '-'; evalOperatorAt swaps one operator and its two operands for their
 * result. Intermediate negatives carry '#', so a '-' in the text stays an operator. The first
 * failure ends the work with -1, before the caller's result string is written.
 */
#include "forms/decimal_expression.h"

#include <algorithm>

#include "forms/packed_decimal.h"

namespace {

constexpr char NEGATIVE_SIGN = '#';

bool isOperandChar(char c) { return (c >= '0' && c <= '9') || c == '.' || c == NEGATIVE_SIGN; }

// An operand as textToPacked reads it; false when it is missing, too long
// or has its sign anywhere but in front.
bool operandValue(std::string_view operand, PackedDecimal &value) {
    if (operand.empty() || operand.size() > OPERAND_MAX) return false;
    if (operand.find(NEGATIVE_SIGN, 1) != std::string_view::npos) return false;
    std::string text(operand);
    if (text[0] == NEGATIVE_SIGN) text[0] = '-';
    return textToPacked(text, value) == 0;
}

int applyOperator(char op, const PackedDecimal &a, const PackedDecimal &b, PackedDecimal &result) {
    switch (op) {
    case '+': return packedAdd(a, b, result);
    case '-': return packedSubtract(a, b, result);
    case '*': return packedMultiply(a, b, result);
    case '/': {
        PackedDecimal remainder{};
        return packedDivide(a, b, result, remainder, DIVIDE_MAX_FRACTION);
    }
    default: return -1;
    }
}

int evalOperators(std::string &text, const char *operators) {
    // The search restarts from the front because each step changes the text's length. "8/2*4"
    // becomes 4*4 in value, then 16.
    for (size_t at; (at = text.find_first_of(operators)) != std::string::npos;)
        if (evalOperatorAt(text, at) != 0) return -1;
    return 0;
}

} // namespace

int evalOperatorAt(std::string &text, size_t position) {
    if (position >= text.size()) return -1;
    size_t start = position;
    while (start > 0 && isOperandChar(text[start - 1])) --start;
    size_t end = position + 1;
    while (end < text.size() && isOperandChar(text[end])) ++end;
    PackedDecimal a{}, b{}, r{};
    const std::string_view view(text);
    if (!operandValue(view.substr(start, position - start), a)) return -1;
    if (!operandValue(view.substr(position + 1, end - position - 1), b)) return -1;
    if (applyOperator(text[position], a, b, r) != 0) return -1;
    std::string out;
    packedToText(r, RESULT_PICTURE, out);
    // The sign goes back to '#', or evalOperators would take it for a subtraction: 2-5 leaves #3
    // in value.
    std::replace(out.begin(), out.end(), '-', NEGATIVE_SIGN);
    text.replace(start, end - start, out);
    return 0;
}

int evalFlatExpression(std::string &text) {
    if (evalOperators(text, "*/") != 0 || evalOperators(text, "+-") != 0) return -1;
    return text.size() > RESULT_TEXT_MAX ? -1 : 0;
}

int evalExpressionText(std::string_view expression, std::string &result) {
    if (expression.empty() || expression.size() > EXPRESSION_TEXT_MAX) return -1;
    if (std::count(expression.begin(), expression.end(), '(') !=
        std::count(expression.begin(), expression.end(), ')'))
        return -1;
    std::string text(expression);
    for (size_t open; (open = text.find('(')) != std::string::npos;) {
        // Searching from the open parenthesis makes ")(" fail here, although its counts agree.
        const size_t close = text.find(')', open);
        if (close == std::string::npos) return -1;
        // The last '(' before the first ')' is an innermost one: in "2*(3+(4-1))" open is 2, close
        // is 9 and inner is 5, so the part is "4-1".
        const size_t inner = text.rfind('(', close);
        std::string part = text.substr(inner + 1, close - inner - 1);
        if (evalFlatExpression(part) != 0) return -1;
        text.replace(inner, close - inner + 1, part);
    }
    if (evalFlatExpression(text) != 0) return -1;
    result = std::move(text);
    return 0;
}

int evalDecimalExpression(std::string_view expression, std::string_view mask, std::string &result) {
    if (mask.empty()) return -1;
    std::string text;
    if (evalExpressionText(expression, text) != 0) return -1;
    fitResultToMask(text, mask);
    result = std::move(text);
    return 0;
}

void fitResultToMask(std::string &result, std::string_view mask) {
    const size_t point = result.find('.');
    if (mask.find_first_of("#0") != std::string_view::npos) {
        if (point != std::string::npos) {
            const size_t maskPoint = mask.find('.');
            if (maskPoint == std::string_view::npos) {
                result.resize(point);
            } else {
                // Digits past the mask's are cut, not rounded: "12.3456" with mask "#,##0.00" has
                // 2 places and gives "12.34". A shorter fraction is not padded.
                const size_t places = std::min<size_t>(mask.size() - maskPoint - 1, PACKED_MAX_SCALE);
                result.resize(std::min(result.size(), point + 1 + places));
            }
        }
    } else if (point != std::string::npos) {
        // "12.500" becomes "12.5"; "12.000" loses its point as well and becomes "12".
        size_t end = result.size();
        while (end > point + 1 && result[end - 1] == '0') --end;
        if (end == point + 1) end = point;
        result.resize(end);
    }
    // A negative value keeps its sign even when cut to zero ("-0.00").
    if (!result.empty() && result[0] == NEGATIVE_SIGN) result[0] = '-';
}
