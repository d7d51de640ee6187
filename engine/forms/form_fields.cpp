/*
 * Cuts parameter texts into fields and reads numbers from them. getField copies one field to the
 * caller's buffer and tells where the next begins, textField wraps it for strings, and
 * splitTextFields collects all fields in one pass. The byte versions step over a lead byte and its
 * partner together, and what counts as a lead byte depends on the system code page.
 */
#include "forms/form_fields.h"

#include <climits>
#include <cstring>

#include "platform/win.h"

// For "ab\tcd" with length 5, field 0 gives "ab" and returns 3, the start of "cd"; field 1 gives
// "cd" and returns 6, which is length + 1.
int getField(int n, int length, const char *text, char *out, char separator) {
    out[0] = 0;
    if (n < 0) return -1;
    if (length < 0) length = 0;
    int field = 0;
    int o = 0;
    for (int i = 0; i < length;) {
        const auto c = static_cast<unsigned char>(text[i]);
        // A lead byte at the very end has no partner and is handled as a single character.
        if (win::IsDBCSLeadByte(c) && i + 1 < length) {
            if (field == n) {
                out[o++] = text[i];
                out[o++] = text[i + 1];
            }
            i += 2;
            continue;
        }
        if (text[i] == separator) {
            if (field == n) {
                out[o] = 0;
                return i + 1;
            }
            ++field;
        } else if (field == n) {
            out[o++] = text[i];
        }
        ++i;
    }
    out[o] = 0;
    return length + 1;
}

int getFieldW(int n, int length, const char16_t *text, char16_t *out, char16_t separator) {
    out[0] = 0;
    if (n < 0) return -1;
    if (length < 0) length = 0;
    int field = 0;
    int o = 0;
    for (int i = 0; i < length; ++i) {
        if (text[i] == separator) {
            if (field == n) {
                out[o] = 0;
                return i + 1;
            }
            ++field;
        } else if (field == n) {
            out[o++] = text[i];
        }
    }
    out[o] = 0;
    return length + 1;
}

std::string textField(std::string_view text, int64_t n, char separator) {
    // getField works with int and returns length + 1, so the size must stay below INT32_MAX.
    if (n < 0 || n > INT32_MAX || text.size() > INT32_MAX - 1) return {};
    std::string out(text.size() + 1, '\0');
    getField(static_cast<int>(n), static_cast<int>(text.size()), text.data(), out.data(), separator);
    out.resize(std::strlen(out.c_str()));
    return out;
}

int32_t leadingInteger(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    int64_t v = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        v = v * 10 + (text[i] - '0');
        // Holding the value at 2147483648 after each digit keeps the 64-bit arithmetic from
        // overflowing and still lets "-9999999999" reach -2147483648. A positive value loses the
        // last step below.
        if (v > int64_t{INT32_MAX} + 1) v = int64_t{INT32_MAX} + 1;
    }
    if (negative) v = -v;
    if (v > INT32_MAX) v = INT32_MAX;
    return static_cast<int32_t>(v);
}

// A present field is returned by reference, valid only while this object and its vector stay
// unchanged.
const std::string &TextFields::at(int64_t n) const {
    static const std::string none;
    if (n < 0 || n >= count()) return none;
    return fields[static_cast<size_t>(n)];
}

// There is always at least one field: an empty text gives one empty field, and "a\t" gives "a" and
// an empty one.
TextFields splitTextFields(std::string_view text, char separator) {
    TextFields out;
    std::string field;
    bool ended = false; // a NUL ends the field's text; the rest up to the separator is dropped
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        const size_t step = win::IsDBCSLeadByte(c) && i + 1 < text.size() ? 2 : 1;
        if (step == 1 && text[i] == separator) {
            out.fields.push_back(std::move(field));
            field.clear();
            ended = false;
        } else {
            for (size_t k = 0; k < step; ++k) {
                if (text[i + k] == 0) ended = true;
                if (!ended) field.push_back(text[i + k]);
            }
        }
        i += step;
    }
    out.fields.push_back(std::move(field));
    return out;
}
