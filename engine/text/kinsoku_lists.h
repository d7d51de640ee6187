// The two kinsoku lists of a form, as the text context keeps them.
#pragma once

#include <cstdint>

struct TextContext;

// Copies both lists from the form header (at least 589 bytes; multibyte,
// NUL-padded fields at form::HDR_KINSOKU_START and HDR_KINSOKU_END) with their
// lengths. A list without a terminator in its field is cut to the field
// less one byte, so the copy is always terminated.
void loadKinsokuLists(TextContext &tc, const uint8_t *formHeader);
// Makes the UTF-16 copies of the multibyte lists (after loadKinsokuLists).
void makeKinsokuListsW(TextContext &tc);
