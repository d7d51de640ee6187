/*
 * Turns the uniform character operations of line breaking and drawing into calls of each family's
 * own text routines. Multibyte text drops the job handle, clusters pass it on wherever the routine
 * takes one, and code units work out lengths, counts and reversal on the spot. Positions and
 * lengths are in units of the family's Char, not in characters. No state is kept here, so calls
 * may come in any order.
 */
#include "text/char_family.h"

#include <algorithm>

#include "core/char_codes.h"
#include "platform/win.h"
#include "text/line_break.h"
#include "text/text_chars.h"

// ---- multibyte ----

int32_t MultiByte::charLength(int32_t, const char *text, int32_t p) { return charLengthA(text, p); }

int32_t MultiByte::charLengthIn(int32_t, const char *text, int32_t p, int32_t n) {
    // A lead byte at the end of the line counts as one unit: with n = 3 and p = 2, p + 1 < n fails
    // and text[3] is not taken in.
    return p + 1 < n && win::IsDBCSLeadByte(static_cast<win::BYTE>(text[p])) ? 2 : 1;
}

bool MultiByte::fullWidth(const char *, int32_t m) { return m == 2; }

int32_t MultiByte::countChars(int32_t, const char *text, int32_t n) {
    // What is not single-byte comes in pairs: 5 bytes with 1 single one give 1 + 4 / 2 = 3
    // characters.
    const int32_t single = countSingleByteCharsA(text, n);
    return single + (n - single) / 2;
}

void MultiByte::measure(int32_t, win::HDC dc, const char *text, int32_t m, int32_t *width, int32_t *height,
                        int32_t mode, const TextAttributes &a) {
    measureTextA(dc, text, m, width, height, mode, a);
}

int64_t MultiByte::runExtent(int32_t, win::HDC dc, const char *text, int32_t n, int32_t vertical, int32_t mode,
                             const TextAttributes &a) {
    return runExtent1000(dc, text, n, vertical, mode, a);
}

void MultiByte::reverse(int32_t, char *destination, const char *source, int32_t n) {
    reverseCharsA(destination, source, n);
}

int32_t MultiByte::scriptChanges(const char *text, int32_t n) { return countScriptChangesA(text, n); }

int32_t MultiByte::kinsoku(const TextContext &tc, const char *text, int32_t p) {
    return applyKinsokuA(tc, text, p);
}

int32_t MultiByte::wordWrap(const char *text, int32_t p) { return wordWrapA(text, p); }

// A CR is taken with the byte after it, never past the terminator.
int32_t MultiByte::stepHardBreak(const char *text, int32_t p) { return text[p + 1] != 0 ? p + 2 : p + 1; }

// ---- UTF-16 by clusters ----

int32_t Clusters::charLength(int32_t handle, const char16_t *text, int32_t p) {
    return clusterLength(handle, text, p);
}

int32_t Clusters::charLengthIn(int32_t handle, const char16_t *text, int32_t p, int32_t n) {
    // Needs p < n, since std::clamp must not get a lower bound above the upper one. A cluster of 3
    // units at p = 4 with n = 6 is cut to 2.
    return std::clamp(clusterLength(handle, text, p), 1, n - p);
}

bool Clusters::fullWidth(const char16_t *text, int32_t) { return isFullWidthW(text[0]) != 0; }

int32_t Clusters::countChars(int32_t handle, const char16_t *text, int32_t n) {
    return countClusters(handle, text, n);
}

void Clusters::measure(int32_t handle, win::HDC dc, const char16_t *text, int32_t m, int32_t *width,
                       int32_t *height, int32_t mode, const TextAttributes &a) {
    measureTextW(handle, dc, text, m, width, height, mode, a);
}

int64_t Clusters::runExtent(int32_t handle, win::HDC dc, const char16_t *text, int32_t n, int32_t vertical,
                            int32_t mode, const TextAttributes &a) {
    return runExtent1000W(handle, dc, text, n, vertical, mode, a);
}

void Clusters::reverse(int32_t handle, char16_t *destination, const char16_t *source, int32_t n) {
    reverseCharsW(destination, source, n, handle);
}

int32_t Clusters::scriptChanges(const char16_t *text, int32_t n) { return countScriptChangesW(text, n); }

int32_t Clusters::kinsoku(const TextContext &tc, const char16_t *text, int32_t p) {
    return applyKinsokuW(tc, text, p);
}

int32_t Clusters::wordWrap(const char16_t *text, int32_t p) { return wordWrapW(text, p); }

int32_t Clusters::stepHardBreak(const char16_t *text, int32_t p) {
    // Needs a terminated text: after a final CR, text[p + 1] is the 0 and the result points at it.
    return text[p + 1] == u'\n' ? p + 2 : p + 1;
}

// ---- UTF-16 by code units ----

int32_t CodeUnits::charLength(int32_t, const char16_t *, int32_t) { return 1; }

// These statics hide the inherited ones and are not virtual, so a caller must name CodeUnits to
// reach them; fullWidth, scriptChanges, kinsoku and wordWrap stay those of Clusters.
int32_t CodeUnits::charLengthIn(int32_t, const char16_t *, int32_t, int32_t) { return 1; }

int32_t CodeUnits::countChars(int32_t, const char16_t *, int32_t n) { return n; }

void CodeUnits::measure(int32_t, win::HDC dc, const char16_t *text, int32_t m, int32_t *width, int32_t *height,
                        int32_t mode, const TextAttributes &a) {
    measureTextW1(dc, text, m, width, height, mode, a);
}

int64_t CodeUnits::runExtent(int32_t, win::HDC dc, const char16_t *text, int32_t n, int32_t vertical,
                             int32_t mode, const TextAttributes &a) {
    return runExtent1000W1(dc, text, n, vertical, mode, a);
}

void CodeUnits::reverse(int32_t, char16_t *destination, const char16_t *source, int32_t n) {
    // A length outside 1 to REVERSE_LIMIT gives an empty text, not a shortened one. destination
    // needs n + 1 units and must not be source: "abc" reversed in place would end as "cbc".
    if (n <= 0 || n > REVERSE_LIMIT) n = 0;
    for (int32_t i = 0; i < n; ++i) destination[i] = source[n - 1 - i];
    destination[n] = 0;
}

int32_t CodeUnits::stepHardBreak(const char16_t *text, int32_t p) { return text[p + 1] != 0 ? p + 2 : p + 1; }
