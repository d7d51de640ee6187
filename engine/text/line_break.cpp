/*
 * Splits a text into lines that fit a box. splitLines walks the paragraphs and asks breakLine for
 * each line; breakLine lets fitLine add up character extents until the space is used, then shifts
 * the break for kinsoku and word wrap. The templates take a policy type F that supplies character
 * length, measuring and break rules, and the public functions bind them to multibyte text, UTF-16
 * clusters or single UTF-16 units. Texts must be NUL-terminated, and break positions count bytes
 * or UTF-16 units, not characters.
 */
#include "text/line_break.h"

#include <cstring>
#include <limits>

#include "core/char_codes.h"
#include "core/device_kind.h"
#include "core/text_context.h"
#include "core/units.h"
#include "text/char_family.h"
#include "text/text_chars.h"
#include "text/text_measure.h"
#include "text/vertical.h"

namespace {

// The measuring font is made at a half or a quarter of its height for large
// sizes; its extents are scaled back by this factor.
int32_t sizeMultiplier(const TextAttributes &a) {
    // The limits themselves belong to the smaller factor: size 1000 gives 2 and size 500 gives 1.
    if (a.size > 1000) return 4;
    if (a.size > 500) return 2;
    return 1;
}

// Heights are summed when the characters of a line stack up on the page.
bool sumsHeights(const TextAttributes &a) { return isVerticalDirection(a.direction) != steepAngle(a.angle); }

// Printable ASCII without space (0x20) and hyphen (0x2D), plus 0x7F. The two exceptions end a
// word, so a line can break after them.
bool isWordByte(uint32_t c) { return (c >= 0x21 && c <= 0x2C) || (c >= 0x2E && c <= 0x7F); }

// Measures count characters (each of the units given by step) one extent
// call each, scaled back to sixteenths of a twip.
template <class Unit, class Extent, class Step>
void measureEach(win::HDC dc, const Unit *text, int32_t length, int32_t *width, int32_t *height,
                 const TextAttributes &a, Extent extent, Step step) {
    // Both sums run along the text, so height is the total of all character heights and not the
    // tallest one. The loop also stops at a NUL before length, and step must return at least 1 for
    // it to advance.
    const int32_t mult = sizeMultiplier(a);
    int64_t w = 0, h = 0;
    for (int32_t i = 0; i < length && text[i] != 0;) {
        const int32_t n = step(text, i);
        win::SIZE s{};
        extent(dc, text + i, n, &s);
        w += static_cast<int64_t>(s.cx) * mult;
        h += static_cast<int64_t>(s.cy) * mult;
        i += n;
    }
    *width = saturateToInt32(w);
    *height = saturateToInt32(h);
}

// Returns how much of text goes on one line. Extents are multiplied by 1000 to match available and
// pitch. With extents of 10, pitch 1000 and 32000 available, the third character brings 30000 plus
// two pitches, exactly 32000, and still fits; with 31999 the line ends after two.
template <class F> int32_t fitLine(int32_t handle, win::HDC dc, const typename F::Char *text, int32_t available,
                                   int32_t pitch, int32_t vertical, const TextAttributes &a, int32_t mode,
                                   int32_t pitchPerByte, int32_t scriptGap, int32_t verticalLayout) {
    const int64_t avail = available;
    const int64_t pch = pitch;
    int32_t p = 0, k = 0, previousClass = 0;
    int64_t sum = 0;
    for (;;) {
        const auto u = text[p];
        // The break character is not counted, so a text that starts with one gives 0.
        if (u == 0 || u == '\r' || u == '\n') return p;
        const int32_t n = F::charLength(handle, text, p);
        const int32_t cls = F::fullWidth(text + p, n) ? 2 : 1;
        int32_t w = 0, h = 0;
        F::measure(handle, dc, text + p, n, &w, &h, mode, a);
        sum += 1000 * static_cast<int64_t>(vertical ? h : w);
        // Adds the gap between full-width and half-width neighbours. A full-width extent of 40
        // after a half-width character adds 10000, and a half-width extent of 20 after a
        // full-width one adds the same.
        if (verticalLayout == 1 && scriptGap == 1 && !vertical && p > 0 && cls != previousClass)
            sum += cls == 2 ? 1000 * static_cast<int64_t>(w) / 4 : 1000 * static_cast<int64_t>(w) / 2;
        bool overflow;
        // Here pitch is charged by position, one for every two bytes or units, instead of one per
        // character: at p = 4 the tests use 2 and 3 pitches.
        if (verticalLayout == 1 && pitchPerByte == 1)
            overflow = sum + pch * p / 2 >= avail || sum + pch * (p / 2 + 1) >= avail;
        else overflow = sum + pch * k >= avail || sum + pch * (k + 1) >= avail;
        if (overflow) {
            // The pitch after a line's last character is not needed.
            if (sum + pch * k <= avail) return p + n;
            // A first character that is too wide is still accepted, so a line never stays empty
            // for lack of space and the caller moves on.
            return p > 0 ? p : n;
        }
        p += n;
        ++k;
        previousClass = cls;
    }
}

template <class F> int32_t breakLine(int32_t handle, win::HDC dc, const TextContext &tc, int32_t width,
                                     int32_t height, int32_t pitch, const TextAttributes &a, int32_t wordWrap,
                                     int32_t kinsoku, int32_t mode, const typename F::Char *text) {
    const int32_t vertical = sumsHeights(a) ? 1 : 0;
    // The box side follows the text direction alone, while the extent that is summed also depends
    // on the angle; the two can differ for rotated text.
    const int32_t available = isVerticalDirection(a.direction) ? height : width;
    int32_t p = fitLine<F>(handle, dc, text, available, pitch, vertical, a, mode, tc.pitchPerByte, tc.scriptGap,
                           tc.verticalLayout);
    if (kinsoku == 1) {
        p = F::kinsoku(tc, text, p);
        if (wordWrap == 1) {
            // The first shift can put the break at another forbidden place, so the rule runs once
            // more before word wrap. Kinsoku moves the break forward, which can make a line longer
            // than the available space; word wrap moves it back, and its result is not checked
            // against the lists again.
            p = F::kinsoku(tc, text, p);
            p = F::wordWrap(text, p);
        }
    } else if (wordWrap == 1) {
        p = F::wordWrap(text, p);
    }
    return p;
}

template <class F>
int32_t splitLines(int32_t handle, win::HDC outputDc, win::HDC secondDc, const TextContext &tc, int32_t width,
                   int32_t height, int32_t pitch, int32_t indent, const TextAttributes &a, int32_t wordWrap,
                   int32_t kinsoku, int32_t mode, const typename F::Char *text, int32_t *lines) {
    // Printer and PDF jobs measure on the output device and other jobs on the second one, so dc
    // must hold the font that matches.
    win::HDC dc = isPrinterOrPdf(tc) ? outputDc : secondDc;
    const bool vertical = isVerticalDirection(a.direction);
    // Widths and indents are worked in 64 bits: a saturated indent has no
    // 32-bit negation.
    const int64_t magnitude = indent < 0 ? -int64_t{indent} : int64_t{indent};
    int32_t p = 0, i = 0;
    bool paragraphStart = true;
    while (i < MAX_TEXT_LINES && text[p] != 0) {
        // A break that ends a line is consumed further down, so a CR found here opens the text or
        // follows another break. It makes an empty line of length 0.
        if (text[p] == '\r') {
            lines[i] = 0;
            p = F::stepHardBreak(text, p);
        } else {
            int32_t w = width, h = height;
            // A positive indent shortens the first line of each paragraph. A negative one shortens
            // all the others, which gives a hanging indent.
            const bool shorten = indent >= 0 ? paragraphStart : !paragraphStart;
            if (shorten) (vertical ? h : w) = saturateToInt32((vertical ? h : w) - magnitude);
            const int32_t m = breakLine<F>(handle, dc, tc, w, h, pitch, a, wordWrap, kinsoku, mode, text + p);
            // A result of 0, as when the text stands at an LF, ends the split, because p could not
            // advance.
            if (m <= 0) break;
            lines[i] = m;
            p += m;
            paragraphStart = false;
            if (text[p] == '\r') {
                p = F::stepHardBreak(text, p);
                paragraphStart = true;
            }
        }
        ++i;
    }
    // The count never exceeds MAX_TEXT_LINES, so lines needs that many entries; text beyond them
    // gets no line.
    return i;
}

// Kinsoku over a list of multibyte characters: true when the character c of
// n bytes is one of its entries.
bool inListA(const char *list, int32_t length, const char *c, int32_t n) {
    // Stepping by whole characters prevents a false match across the trail byte of one entry and
    // the lead byte of the next.
    for (int32_t i = 0; i < length && list[i] != 0;) {
        const int32_t m = charLengthA(list, i);
        if (m == n && std::memcmp(list + i, c, static_cast<size_t>(n)) == 0) return true;
        i += m;
    }
    return false;
}

bool inListW(const char16_t *list, int32_t length, char16_t u) {
    for (int32_t i = 0; i < length && list[i] != 0; ++i)
        if (list[i] == u) return true;
    return false;
}

} // namespace

// ---- multibyte ----

int32_t measureTextA(win::HDC dc, const char *text, int32_t length, int32_t *width, int32_t *height,
                     int32_t mode, const TextAttributes &a) {
    *width = 0;
    *height = 0;
    if (length <= 0) return 0;
    // The extents of a whole run are returned as the device gives them, without the size
    // multiplier that measureEach applies.
    if (mode == MEASURE_WHOLE_RUN) {
        win::SIZE s{};
        textExtentA(dc, text, length, &s);
        *width = s.cx;
        *height = s.cy;
        return 0;
    }
    measureEach(dc, text, length, width, height, a, textExtentA, charLengthA);
    return 0;
}

int64_t runExtent1000(win::HDC dc, const char *text, int32_t length, int32_t vertical, int32_t mode,
                      const TextAttributes &a) {
    if (length <= 0) return 0;
    int32_t w = 0, h = 0;
    // A vertical run ignores mode: a whole-run extent has the height of a single row, whereas here
    // the character heights must be added up.
    if (vertical) {
        measureEach(dc, text, length, &w, &h, a, textExtentA, charLengthA);
        return 1000 * static_cast<int64_t>(h);
    }
    measureTextA(dc, text, length, &w, &h, mode, a);
    return 1000 * static_cast<int64_t>(w);
}

int32_t fitLineA(win::HDC dc, const char *text, int32_t available, int32_t pitch, int32_t vertical,
                 const TextAttributes &a, int32_t mode, int32_t pitchPerByte, int32_t scriptGap,
                 int32_t verticalLayout) {
    return fitLine<MultiByte>(NO_JOB_HANDLE, dc, text, available, pitch, vertical, a, mode, pitchPerByte,
                              scriptGap, verticalLayout);
}

// p is the start of the next line. If the character before it may not end a line, or the one at p
// may not start one, the character at p is taken onto the current line; a two-byte character
// therefore turns p = 6 into 8.
int32_t applyKinsokuA(const TextContext &tc, const char *text, int32_t p) {
    if (p <= 1 || text[p] == 0 || text[p] == '\r') return p;
    // The character before the break, found by position: a trail byte in
    // the lead-byte range must not be taken for a lead byte.
    const char *before;
    int32_t beforeLength;
    if (isLeadByteAt(text, p - 2)) {
        // The line consists of one two-byte character, and its break is left alone, as p <= 1 does
        // for a single byte.
        if (p == 2) return p;
        before = text + p - 2;
        beforeLength = 2;
    } else {
        before = text + p - 1;
        beforeLength = 1;
    }
    const int32_t atLength = charLengthA(text, p);
    // The stored lengths are capped at the array size less the terminator, so a wrong length
    // cannot lead the search out of the list.
    const int32_t endLength = tc.notAtEndLength < KINSOKU_NOT_AT_END_SIZE ? tc.notAtEndLength
                                                                          : KINSOKU_NOT_AT_END_SIZE - 1;
    const int32_t startLength = tc.notAtStartLength < KINSOKU_NOT_AT_START_SIZE ? tc.notAtStartLength
                                                                                : KINSOKU_NOT_AT_START_SIZE - 1;
    if (inListA(tc.notAtEnd, endLength, before, beforeLength)) return p + atLength;
    if (inListA(tc.notAtStart, startLength, text + p, atLength)) return p + atLength;
    return p;
}

// In Shift-JIS the pair 0x83 0x41 is one character whose second byte looks like the letter A; the
// check of the byte before it rejects such a trail byte.
int32_t isWordCharA(const char *text, int32_t position) {
    if (position < 0) return 0;
    if (!isWordByte(static_cast<unsigned char>(text[position]))) return 0;
    // Word bytes are never lead bytes, but they can be trail bytes.
    if (position > 0 && isLeadByteAt(text, position - 1)) return 0;
    return 1;
}

// Moves a break inside a word back to the word's start: in "see window" with p = 7 the scan stops
// at the space at 3 and returns 4. Position 0 is not examined, so a scan that gets there returns p
// and the word is split where the line is full.
int32_t wordWrapA(const char *text, int32_t p) {
    if (text[p] == 0 || !isWordCharA(text, p) || !isWordCharA(text, p - 1)) return p;
    int32_t n = p - 2;
    if (n <= 0) return p;
    while (n > 0 && isWordCharA(text, n)) --n;
    return n > 0 ? n + 1 : p;
}

int32_t breakLineA(win::HDC dc, const TextContext &tc, int32_t width, int32_t height, int32_t pitch,
                   const TextAttributes &a, int32_t wordWrap, int32_t kinsoku, int32_t mode, const char *text) {
    return breakLine<MultiByte>(NO_JOB_HANDLE, dc, tc, width, height, pitch, a, wordWrap, kinsoku, mode, text);
}

int32_t splitLinesA(win::HDC outputDc, win::HDC secondDc, const TextContext &tc, int32_t width, int32_t height,
                    int32_t pitch, int32_t indent, const TextAttributes &a, int32_t wordWrap, int32_t kinsoku,
                    int32_t mode, const char *text, int32_t *lines) {
    return splitLines<MultiByte>(NO_JOB_HANDLE, outputDc, secondDc, tc, width, height, pitch, indent, a,
                                 wordWrap, kinsoku, mode, text, lines);
}

// ---- UTF-16 by clusters ----

int32_t measureTextW(int32_t handle, win::HDC dc, const char16_t *text, int32_t length, int32_t *width,
                     int32_t *height, int32_t mode, const TextAttributes &a) {
    *width = 0;
    *height = 0;
    if (length <= 0) return 0;
    if (mode == MEASURE_WHOLE_RUN) {
        win::SIZE s{};
        textExtentW(dc, text, length, &s);
        *width = s.cx;
        *height = s.cy;
        return 0;
    }
    // A cluster can reach past the end of the run; cutting it to length - i keeps the extent call
    // within the given length.
    measureEach(dc, text, length, width, height, a, textExtentW,
                [handle, length](const char16_t *t, int32_t i) {
                    const int32_t n = clusterLength(handle, t, i);
                    return i + n > length ? length - i : n;
                });
    return 0;
}

int64_t runExtent1000W(int32_t handle, win::HDC dc, const char16_t *text, int32_t length, int32_t vertical,
                       int32_t mode, const TextAttributes &a) {
    if (length <= 0) return 0;
    int32_t w = 0, h = 0;
    // A vertical run is measured with mode 1, whatever mode the caller passed, and gives its
    // height.
    measureTextW(handle, dc, text, length, &w, &h, vertical ? 1 : mode, a);
    return 1000 * static_cast<int64_t>(vertical ? h : w);
}

int32_t fitLineW(int32_t handle, win::HDC dc, const char16_t *text, int32_t available, int32_t pitch,
                 int32_t vertical, const TextAttributes &a, int32_t mode, int32_t pitchPerByte,
                 int32_t scriptGap, int32_t verticalLayout) {
    return fitLine<Clusters>(handle, dc, text, available, pitch, vertical, a, mode, pitchPerByte, scriptGap,
                             verticalLayout);
}

int32_t applyKinsokuW(const TextContext &tc, const char16_t *text, int32_t p) {
    if (p <= 1 || text[p] == 0 || text[p] == u'\r') return p;
    // A surrogate pair moves as a whole, since a shift of 1 would leave the break between its
    // halves. Reading text[p + 1] is within bounds because text[p] is not the terminator.
    const int32_t move = (isHighSurrogate(text[p]) && isLowSurrogate(text[p + 1])) ? 2 : 1;
    const int32_t endLength = tc.notAtEndLengthW < KINSOKU_NOT_AT_END_SIZE ? tc.notAtEndLengthW
                                                                           : KINSOKU_NOT_AT_END_SIZE - 1;
    const int32_t startLength =
        tc.notAtStartLengthW < KINSOKU_NOT_AT_START_SIZE ? tc.notAtStartLengthW : KINSOKU_NOT_AT_START_SIZE - 1;
    if (inListW(tc.notAtEndW, endLength, text[p - 1])) return p + move;
    if (inListW(tc.notAtStartW, startLength, text[p])) return p + move;
    return p;
}

int32_t isWordCharW(const char16_t *text, int32_t position) {
    if (position < 0) return 0;
    // No neighbour has to be checked as in isWordCharA, because a UTF-16 unit in this range is a
    // character by itself.
    return isWordByte(text[position]) ? 1 : 0;
}

// Follows the same scan as wordWrapA, including the return of p when the scan reaches position 0.
int32_t wordWrapW(const char16_t *text, int32_t p) {
    if (text[p] == 0 || !isWordCharW(text, p) || !isWordCharW(text, p - 1)) return p;
    int32_t n = p - 2;
    if (n <= 0) return p;
    while (n > 0 && isWordCharW(text, n)) --n;
    return n > 0 ? n + 1 : p;
}

int32_t breakLineW(int32_t handle, win::HDC dc, const TextContext &tc, int32_t width, int32_t height,
                   int32_t pitch, const TextAttributes &a, int32_t wordWrap, int32_t kinsoku, int32_t mode,
                   const char16_t *text) {
    return breakLine<Clusters>(handle, dc, tc, width, height, pitch, a, wordWrap, kinsoku, mode, text);
}

int32_t splitLinesW(int32_t handle, win::HDC outputDc, win::HDC secondDc, const TextContext &tc, int32_t width,
                    int32_t height, int32_t pitch, int32_t indent, const TextAttributes &a, int32_t wordWrap,
                    int32_t kinsoku, int32_t mode, const char16_t *text, int32_t *lines) {
    return splitLines<Clusters>(handle, outputDc, secondDc, tc, width, height, pitch, indent, a, wordWrap,
                                kinsoku, mode, text, lines);
}

// ---- UTF-16 by code units ----

int32_t measureTextW1(win::HDC dc, const char16_t *text, int32_t length, int32_t *width, int32_t *height,
                      int32_t mode, const TextAttributes &a) {
    *width = 0;
    *height = 0;
    if (length <= 0) return 0;
    if (mode == MEASURE_WHOLE_RUN) {
        win::SIZE s{};
        textExtentW(dc, text, length, &s);
        *width = s.cx;
        *height = s.cy;
        return 0;
    }
    // Each unit is measured alone, so the two halves of a surrogate pair get separate extent calls
    // and both count.
    measureEach(dc, text, length, width, height, a, textExtentW, [](const char16_t *, int32_t) { return 1; });
    return 0;
}

int64_t runExtent1000W1(win::HDC dc, const char16_t *text, int32_t length, int32_t vertical, int32_t mode,
                        const TextAttributes &a) {
    if (length <= 0) return 0;
    int32_t w = 0, h = 0;
    measureTextW1(dc, text, length, &w, &h, vertical ? 1 : mode, a);
    return 1000 * static_cast<int64_t>(vertical ? h : w);
}

int32_t fitLineW1(win::HDC dc, const char16_t *text, int32_t available, int32_t pitch, int32_t vertical,
                  const TextAttributes &a, int32_t mode, int32_t pitchPerByte, int32_t scriptGap,
                  int32_t verticalLayout) {
    return fitLine<CodeUnits>(NO_JOB_HANDLE, dc, text, available, pitch, vertical, a, mode, pitchPerByte,
                              scriptGap, verticalLayout);
}

int32_t breakLineW1(win::HDC dc, const TextContext &tc, int32_t width, int32_t height, int32_t pitch,
                    const TextAttributes &a, int32_t wordWrap, int32_t kinsoku, int32_t mode,
                    const char16_t *text) {
    // Goes through the same kinsoku and word-wrap order as the cluster version but needs no job
    // handle, as no cluster lengths are looked up.
    return breakLine<CodeUnits>(NO_JOB_HANDLE, dc, tc, width, height, pitch, a, wordWrap, kinsoku, mode, text);
}

int32_t splitLinesW1(win::HDC outputDc, win::HDC secondDc, const TextContext &tc, int32_t width, int32_t height,
                     int32_t pitch, int32_t indent, const TextAttributes &a, int32_t wordWrap, int32_t kinsoku,
                     int32_t mode, const char16_t *text, int32_t *lines) {
    return splitLines<CodeUnits>(NO_JOB_HANDLE, outputDc, secondDc, tc, width, height, pitch, indent, a,
                                 wordWrap, kinsoku, mode, text, lines);
}
