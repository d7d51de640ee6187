// Comma-separated fields with double quotes, as printer settings and
// spooler texts write them.
#pragma once

#include <cstddef>
#include <cstdint>

// The `index`-th (from 0) comma-separated field of text[start, length) with
// double quotes dropped and commas inside them kept. Copies at most
// fieldSize - 1 bytes and a NUL into `field`; returns the field's whole
// length (so a result >= fieldSize says it was cut), -1 for a negative index.
int32_t getQuotedField(int32_t index, int32_t start, int32_t length, const char *text, char *field,
                       size_t fieldSize);
