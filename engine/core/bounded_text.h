// Copies of outside text into the record's fixed fields. A name that does not
// fit is refused instead of being cut to a different name.
#pragma once

#include <cstddef>
#include <cstring>

// True and copied (zero-filled) when `text` has fewer than `size` bytes; false
// and the field untouched otherwise. A null text copies as empty.
inline bool copyBoundedText(char *field, size_t size, const char *text) {
    const size_t length = text ? strnlen(text, size) : 0;
    if (length >= size) return false;
    std::memset(field, 0, size);
    if (length) std::memcpy(field, text, length);
    return true;
}

// For titles, where the first characters are what is wanted: at most
// size - 1 bytes, never splitting a double-byte character at the cut.
void copyTruncatedText(char *field, size_t size, const char *text);
