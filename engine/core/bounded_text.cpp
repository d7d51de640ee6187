/*
 * Counts how many whole characters fit in size - 1 bytes, then copies them into the zeroed field;
 * a lead byte without its second byte ends the copy.
 */
#include "core/bounded_text.h"

#include "platform/win.h"

void copyTruncatedText(char *field, size_t size, const char *text) {
    if (size == 0) return;
    std::memset(field, 0, size);
    if (!text) return;
    size_t n = 0;
    while (n < size - 1 && text[n]) {
        const bool lead = win::IsDBCSLeadByte(static_cast<unsigned char>(text[n]));
        if (lead) {
            if (n + 2 > size - 1 || !text[n + 1]) break;
            n += 2;
        } else {
            n += 1;
        }
    }
    std::memcpy(field, text, n);
}
