// The two kinsoku lists of a form, as the text context keeps them.
#pragma once

#include <cstddef>
#include <cstdint>

struct TextContext;

// Where the form header stores the lists (multibyte, NUL-padded fields).
constexpr size_t FORM_HEADER_NOT_AT_START = 331;  // 193 bytes
constexpr size_t FORM_HEADER_NOT_AT_END = 524;    // 65 bytes

// Copies both lists from the form header (at least 589 bytes) with their
// lengths. A list without a terminator in its field is cut to the field
// less one byte, so the copy is always terminated.
void loadKinsokuLists(TextContext &tc, const uint8_t *formHeader);
// Makes the UTF-16 copies of the multibyte lists (after loadKinsokuLists).
void makeKinsokuListsW(TextContext &tc);
