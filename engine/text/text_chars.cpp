/*
 * Walks zero-terminated text one character or cluster at a time, in code page bytes or UTF-16
 * units, to count it, count its width changes or reverse it. charLengthA gives the step through
 * bytes and clusterLength the step through clusters, while countScriptChangesW goes unit by unit.
 * The counting walks stop at the given length or at the terminator, whichever comes first. Nothing
 * is kept between calls.
 */
#include "text/text_chars.h"

#include <cstring>

#include "core/char_codes.h"
#include "platform/variation_selectors.h"
#include "platform/win.h"
#include "text/combining_marks.h"

namespace {

int32_t lengthW(const char16_t *s) {
    int32_t n = 0;
    while (s[n]) ++n;
    return n;
}

} // namespace

int32_t clusterLength(int32_t, const char16_t *text, int32_t index) {
    // A surrogate pair is one cluster; a surrogate without its partner
    // stands alone. Variation selectors stay with the character they choose
    // a form of.
    const bool surrogate = isHighSurrogate(text[index]) != 0;
    // A high surrogate is not zero, so index + 1 is at most the terminator and may be read.
    int32_t n = surrogate && isLowSurrogate(text[index + 1]) ? 2 : 1;
    for (int32_t k; (k = win::variationSelectorUnits(text + index + n, 2)) > 0;) n += k;
    // A pair or a lone high surrogate ends here; combining marks are gathered only after other
    // units.
    if (surrogate) return n;
    for (;;) {
        const char16_t u = text[index + n];
        if (u == 0 || u == u'\n' || u == u'\r') break;
        // These common ranges end the cluster without asking isCombiningMark.
        if (u >= 0x20 && u <= 0x7F) break;
        if (u >= 0x4E00 && u <= 0x9FFF) break;
        if (u >= 0x3040 && u <= 0x30FF) break;
        if (!isCombiningMark(u)) break;
        ++n;
    }
    return n;
}

int32_t countClusters(int32_t handle, const char16_t *text, int32_t length) {
    int32_t count = 0;
    // A cluster counts when it starts before length, even if it runs past it.
    for (int32_t i = 0; i < length && text[i] != 0; ++count) i += clusterLength(handle, text, i);
    return count;
}

int32_t countSingleByteCharsA(const char *text, int32_t length) {
    int32_t count = 0;
    for (int32_t i = 0; i < length && text[i] != 0;) {
        const int32_t n = charLengthA(text, i);
        if (n == 1) ++count;
        i += n;
    }
    return count;
}

int32_t countScriptChangesA(const char *text, int32_t length) {
    int32_t changes = 0, previous = 0;
    for (int32_t i = 0; i < length && text[i] != 0;) {
        const int32_t n = charLengthA(text, i);
        // The first character has nothing to differ from. Byte lengths 1, 1, 2, 1 give 2 changes.
        if (i > 0 && n != previous) ++changes;
        previous = n;
        i += n;
    }
    return changes;
}

int32_t countScriptChangesW(const char16_t *text, int32_t length) {
    int32_t changes = 0, previous = 0;
    for (int32_t i = 0; i < length && text[i] != 0; ++i) {
        const int32_t w = isFullWidthW(text[i]) ? 2 : 1;
        if (i > 0 && w != previous) ++changes;
        previous = w;
    }
    return changes;
}

void reverseCharsA(char *destination, const char *source, int32_t length) {
    // Looking one byte past the limit is enough to tell a text that is too long: 513 available
    // bytes still fail the test below.
    const int32_t available = static_cast<int32_t>(strnlen(source, REVERSE_LIMIT + 1));
    if (length > available) length = available;
    destination[0] = 0;
    if (length <= 0 || length > REVERSE_LIMIT) return;
    // Filled from the back: A, B and a double-byte X land at 3, 2 and 0, giving X, B, A with the
    // bytes of X in order.
    int32_t end = length;
    for (int32_t i = 0; i < length;) {
        int32_t n = charLengthA(source, i);
        if (i + n > length) n = length - i;
        end -= n;
        std::memcpy(destination + end, source + i, static_cast<size_t>(n));
        i += n;
    }
    destination[length] = 0;
}

void reverseCharsW(char16_t *destination, const char16_t *source, int32_t length, int32_t handle) {
    const int32_t available = lengthW(source);
    if (length > available) length = available;
    destination[0] = 0;
    if (length <= 0 || length > REVERSE_LIMIT) return;
    int32_t end = length;
    for (int32_t i = 0; i < length;) {
        int32_t n = clusterLength(handle, source, i);
        // A cluster cut by length is copied only in part, so end stops at exactly 0.
        if (i + n > length) n = length - i;
        end -= n;
        std::memcpy(destination + end, source + i, sizeof(char16_t) * static_cast<size_t>(n));
        i += n;
    }
    destination[length] = 0;
}
