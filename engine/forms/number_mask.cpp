/*
 * Formats a number held as text through a picture such as "#,##0.00". formatNumberMask reduces the
 * value to digits, signs and points, counts the places on both sides with countNumberPositions,
 * has checkNumberMask test the order of '#' and '0', and then writes the digits into a copy of the
 * mask, first leftwards from the point and then rightwards from it. The counting has to come
 * first, because the filling loops rely on the mask having enough positions. Nothing is kept
 * between calls.
 */
#include "forms/number_mask.h"

#include <cstring>

#include "platform/win.h"

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLead(char c) { return win::IsDBCSLeadByte(static_cast<unsigned char>(c)) != 0; }

} // namespace

// In mode 1 a '-' counts as a position, so the sign needs a place of its own: "-123" takes four
// integer positions and fits "#,##0" but not "##0". After an error return the counts cover only
// the text before the refused character.
int countNumberPositions(int mode, std::string_view text, int &integerCount, int &fractionCount) {
    integerCount = fractionCount = 0;
    bool afterPoint = false;
    for (char c : text) {
        if (c == '.') {
            if (afterPoint) return mode == 0 ? NUMBER_BAD_POINT : NUMBER_BAD_VALUE;
            afterPoint = true;
            continue;
        }
        const bool position = mode == 0 ? (c == '#' || c == '0') : (isDigit(c) || c == '-');
        if (position) {
            ++(afterPoint ? fractionCount : integerCount);
        } else if (mode == 0 && c != ',') {
            // A comma passes here on either side of the point; checkNumberMask is what refuses one
            // in the fraction.
            return NUMBER_BAD_CHARACTER;
        }
    }
    return NUMBER_OK;
}

// Optional places may stand only outside the fixed ones, so the integer part is read left to right
// and the fraction right to left, each failing at a '#' met after a '0'. "#0.0#" passes; "0#" and
// "0.#0" give NUMBER_ORDER.
int checkNumberMask(std::string_view mask) {
    const size_t point = mask.find('.');
    const std::string_view integer = mask.substr(0, point);
    bool zero = false;
    for (char c : integer) {
        if (c == '0') zero = true;
        else if (c == '#' && zero) return NUMBER_ORDER;
    }
    if (point == std::string_view::npos) return NUMBER_OK;
    zero = false;
    const std::string_view fraction = mask.substr(point + 1);
    for (size_t i = fraction.size(); i-- > 0;) {
        const char c = fraction[i];
        if (c == '0') zero = true;
        else if (c == '#') {
            if (zero) return NUMBER_ORDER;
        } else {
            return NUMBER_BAD_POINT;
        }
    }
    return NUMBER_OK;
}

int formatNumberMask(const char *maskText, const char *valueText, std::string &out, char fillChar) {
    out.clear();
    if (maskText == nullptr || valueText == nullptr) return NUMBER_BAD_VALUE;
    const std::string_view mask(maskText);
    // The bounded count stops one byte past the limit, which is enough to recognise a value that
    // is too long.
    const size_t valueLength = strnlen(valueText, NUMBER_VALUE_MAX + 1);
    if (valueLength > NUMBER_VALUE_MAX) return NUMBER_DOES_NOT_FIT;
    const std::string_view value(valueText, valueLength);

    const auto doesNotFit = [&] {
        if (fillChar != 0) out.assign(mask.size(), fillChar);
        return NUMBER_DOES_NOT_FIT;
    };

    // Only digits, signs and points count; separators, currency signs and
    // double-byte characters of the value are dropped.
    std::string digits;
    for (size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        // The second byte is skipped untested, since its code could equal that of an ASCII
        // character. A lead byte at the very end just ends the loop.
        if (isLead(c)) {
            ++i;
            continue;
        }
        if (isDigit(c) || c == '-' || c == '.') digits.push_back(c);
    }
    if (mask.empty()) return doesNotFit();

    int maskInteger = 0, maskFraction = 0;
    int r = countNumberPositions(0, mask, maskInteger, maskFraction);
    if (r != NUMBER_OK) return r;
    int digitInteger = 0, digitFraction = 0;
    r = countNumberPositions(1, digits, digitInteger, digitFraction);
    if (r != NUMBER_OK) return r;
    // The fit is tested before the order of the mask, so a misordered mask that is also too short
    // reports NUMBER_DOES_NOT_FIT.
    if (!digits.empty() && (digitInteger > maskInteger || digitFraction > maskFraction)) return doesNotFit();
    r = checkNumberMask(mask);
    if (r != NUMBER_OK) return r;

    // Because the result starts as the mask, a '0' position that receives no digit already shows
    // its zero, and commas and the point are in place.
    std::string work(mask);
    const size_t maskPoint = mask.find('.');
    const int64_t maskIntegerEnd = maskPoint == std::string_view::npos ? static_cast<int64_t>(mask.size())
                                                                       : static_cast<int64_t>(maskPoint);
    const size_t digitPoint = digits.find('.');
    const std::string_view digitInt =
        std::string_view(digits).substr(0, digitPoint == std::string::npos ? digits.size() : digitPoint);

    // Signed, because the walk to the left ends at -1.
    int64_t p = maskIntegerEnd - 1;
    bool minusPending = false;
    if (digits.empty()) {
        for (int64_t i = 0; i < maskIntegerEnd; ++i)
            if (work[static_cast<size_t>(i)] == '#') work[static_cast<size_t>(i)] = ' ';
    } else {
        int64_t q = static_cast<int64_t>(digitInt.size()) - 1;
        // With "##.00", "0.5" becomes ".50" and "-0.5" becomes "-.50".
        if (p >= 0 && q >= 0 && mask[static_cast<size_t>(p)] == '#' &&
            digitInt[static_cast<size_t>(q)] == '0' && (digitInt == "0" || digitInt == "-0")) {
            // A lone zero under '#' is suppressed; its sign waits for a place.
            minusPending = digitInt == "-0";
        } else {
            while (p >= 0 && q >= 0) {
                const char m = mask[static_cast<size_t>(p)];
                const char d = digitInt[static_cast<size_t>(q)];
                if (d == '-') {
                    if (m == ',') {
                        // The sign may take over a comma when only optional places lie beyond it:
                        // "-123" through "#,##0" gives "-123", with '-' written where the comma
                        // was.
                        if (p > 0 && mask[static_cast<size_t>(p - 1)] == '#') {
                            work[static_cast<size_t>(p)] = '-';
                            --p;
                        } else {
                            minusPending = true;
                        }
                    } else if (p == 0) {
                        work[0] = '-';
                        --p;
                    } else {
                        minusPending = true;
                    }
                    break;
                }
                if (m == ',') {
                    --p;
                    continue;
                }
                work[static_cast<size_t>(p)] = d;
                --p;
                --q;
            }
        }
        // Handles the places left of the last digit written. The nearest '#' takes a waiting sign
        // and the others turn blank; with no '#' left, the sign replaces a '0' at the very front,
        // so "-5" through "000" gives "-05".
        for (int64_t i = p; i >= 0; --i) {
            const char m = mask[static_cast<size_t>(i)];
            if (m == '#') {
                work[static_cast<size_t>(i)] = minusPending ? '-' : ' ';
                minusPending = false;
            } else if (m == '0' && minusPending && i == 0) {
                work[0] = '-';
                minusPending = false;
            }
        }
    }

    if (maskPoint != std::string_view::npos) {
        if (digitPoint != std::string::npos) {
            size_t at = maskPoint + 1;
            for (size_t i = digitPoint + 1; i < digits.size() && at < work.size(); ++i, ++at)
                work[at] = digits[i];
        }
        // Trailing optional fraction digits that are zero or unset are blanked,
        // and the point with them when nothing is left behind it.
        bool reachedPoint = true;
        // Runs from the right and stops at the first digit 1 to 9. Blanked places remain as
        // trailing spaces: "1.50" through "0.##" gives "1.5" and one space.
        for (size_t i = mask.size(); i-- > maskPoint + 1;) {
            if (mask[i] != '#') continue;
            const char w = work[i];
            if (w == '#' || w == '0') {
                work[i] = ' ';
            } else if (w >= '1' && w <= '9') {
                reachedPoint = false;
                break;
            }
        }
        if (reachedPoint && maskPoint + 1 < work.size() && work[maskPoint + 1] == ' ') work[maskPoint] = ' ';
    }

    size_t start = 0;
    while (start < work.size() && (work[start] == ' ' || work[start] == '#' || work[start] == ',')) ++start;
    out.assign(work, start, std::string::npos);
    // "-123" through "0,000" puts the sign in the first place and leaves "-,123"; the comma has
    // nothing to separate there and goes.
    if (out.size() >= 2 && out[0] == '-' && out[1] == ',') out.erase(1, 1);
    return NUMBER_OK;
}
