/*
 * Scans once from `start`, counting commas outside quotes until the wanted field has passed. Field
 * 1 of a,"b,c",d is b,c with length 3.
 */
#include "core/quoted_fields.h"

#include <cstring>

int32_t getQuotedField(int32_t index, int32_t start, int32_t length, const char *text, char *field,
                       size_t fieldSize) {
    if (field && fieldSize > 0) field[0] = '\0';
    if (index < 0) return -1;
    // An empty range, an empty field and an index past the last field all give 0.
    if (!text || start < 0 || length <= start) return 0;
    // Never beyond the text's own end, whatever `length` says.
    const size_t end = strnlen(text, static_cast<size_t>(length));
    int32_t counter = 0;
    int32_t fieldLength = 0;
    bool quoted = false;
    for (size_t i = static_cast<size_t>(start); i < end; ++i) {
        const char ch = text[i];
        if (ch == '"') {
            quoted = !quoted;
            continue;
        }
        if (ch == ',' && !quoted) {
            if (++counter > index) break;
            continue;
        }
        if (counter == index) {
            // Counting goes on after the buffer is full: with fieldSize 3, b,c is stored as b, and
            // still returns 3.
            if (field && static_cast<size_t>(fieldLength) + 1 < fieldSize) {
                field[fieldLength] = ch;
                field[fieldLength + 1] = '\0';
            }
            ++fieldLength;
        }
    }
    return fieldLength;
}
