// Separator-delimited fields of parameter texts (grid specifications, BIG
// parameters, field names, rows, overrides).
#pragma once

#include <cstdint>

// Copies field `n` (from 0) of the first `length` bytes of a double-byte
// text into `out` (room for length + 1 bytes), NUL-terminated. A byte after
// a lead byte is never a separator. Returns -1 for a negative `n` (out
// empty), else the index just after the separator that ends the field, or
// length + 1 when the text ends first; a missing field leaves `out` empty.
int getField(int n, int length, const char *text, char *out, char separator);

// The same over `length` UTF-16 units, without lead-byte handling.
int getFieldW(int n, int length, const char16_t *text, char16_t *out, char16_t separator);

#include <string>
#include <string_view>
#include <vector>

// Field `n` (from 0) of `text` split at `separator`, as getField takes it,
// up to the first NUL; empty for a negative or missing field.
std::string textField(std::string_view text, int64_t n, char separator = '\t');

// The signed decimal number at the start of `text` (leading blanks skipped),
// saturated to 32 bits; 0 when the text does not begin with one.
int32_t leadingInteger(std::string_view text);

// Every field of a parameter text at once, split as getField splits it (a
// byte after a lead byte is never a separator), each cut at its first NUL.
struct TextFields {
    std::vector<std::string> fields;
    // Field n, or an empty text for a negative or missing field.
    const std::string &at(int64_t n) const;
    // Field n read as leadingInteger reads it (0 when missing).
    int32_t number(int64_t n) const { return leadingInteger(at(n)); }
    int64_t count() const { return static_cast<int64_t>(fields.size()); }
};
TextFields splitTextFields(std::string_view text, char separator = '\t');
