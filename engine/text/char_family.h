// What one character is in each of the three text families: multibyte text
// in the system code page (a lead byte and its trail byte), UTF-16 by
// clusters (a surrogate pair, or a unit with its combining marks) and UTF-16
// by code units. The line breaker and the line renderers are written once
// over these traits. `handle` is the job; only the cluster family passes it
// on (to clusterLength), the others take none.
#pragma once

#include <cstdint>

#include "core/text_attributes.h"
#include "platform/win_types.h"

struct TextContext;

// What the families that use no job are given for `handle`.
constexpr int32_t NO_JOB_HANDLE = 0;

struct MultiByte {
    using Char = char;
    // Units of the character at p of a terminated text.
    static int32_t charLength(int32_t handle, const char *text, int32_t p);
    // Units of the character at p among the first n units of a line.
    static int32_t charLengthIn(int32_t handle, const char *text, int32_t p, int32_t n);
    // A double-byte (full-width) character of m units at text.
    static bool fullWidth(const char *text, int32_t m);
    static int32_t countChars(int32_t handle, const char *text, int32_t n);
    // Extents in sixteenths of a twip (measureTextA and its twins).
    static void measure(int32_t handle, win::HDC dc, const char *text, int32_t m, int32_t *width,
                        int32_t *height, int32_t mode, const TextAttributes &a);
    static int64_t runExtent(int32_t handle, win::HDC dc, const char *text, int32_t n, int32_t vertical,
                             int32_t mode, const TextAttributes &a);
    // The first n units of source with their characters in reverse order.
    static void reverse(int32_t handle, char *destination, const char *source, int32_t n);
    static int32_t scriptChanges(const char *text, int32_t n);
    static int32_t kinsoku(const TextContext &tc, const char *text, int32_t p);
    static int32_t wordWrap(const char *text, int32_t p);
    // Past the hard break (CR) at p.
    static int32_t stepHardBreak(const char *text, int32_t p);
    static bool isSpace(char c) { return c == ' '; }
    // A full-width character ("漢") whose extent sizes the script gap.
    static const char *reference() { return "\x8A\xBF"; }
    static int32_t referenceLength() { return 2; }
};

struct Clusters {
    using Char = char16_t;
    static int32_t charLength(int32_t handle, const char16_t *text, int32_t p);
    static int32_t charLengthIn(int32_t handle, const char16_t *text, int32_t p, int32_t n);
    static bool fullWidth(const char16_t *text, int32_t m);
    static int32_t countChars(int32_t handle, const char16_t *text, int32_t n);
    static void measure(int32_t handle, win::HDC dc, const char16_t *text, int32_t m, int32_t *width,
                        int32_t *height, int32_t mode, const TextAttributes &a);
    static int64_t runExtent(int32_t handle, win::HDC dc, const char16_t *text, int32_t n, int32_t vertical,
                             int32_t mode, const TextAttributes &a);
    static void reverse(int32_t handle, char16_t *destination, const char16_t *source, int32_t n);
    static int32_t scriptChanges(const char16_t *text, int32_t n);
    static int32_t kinsoku(const TextContext &tc, const char16_t *text, int32_t p);
    static int32_t wordWrap(const char16_t *text, int32_t p);
    // CR LF is one break; a CR alone is one too.
    static int32_t stepHardBreak(const char16_t *text, int32_t p);
    static bool isSpace(char16_t c) { return c == u' '; }
    static const char16_t *reference() { return u"\u6F22"; }
    static int32_t referenceLength() { return 1; }
};

// Version-1 data values set as UTF-16: every code unit is a character.
struct CodeUnits : Clusters {
    static int32_t charLength(int32_t handle, const char16_t *text, int32_t p);
    static int32_t charLengthIn(int32_t handle, const char16_t *text, int32_t p, int32_t n);
    static int32_t countChars(int32_t handle, const char16_t *text, int32_t n);
    static void measure(int32_t handle, win::HDC dc, const char16_t *text, int32_t m, int32_t *width,
                        int32_t *height, int32_t mode, const TextAttributes &a);
    static int64_t runExtent(int32_t handle, win::HDC dc, const char16_t *text, int32_t n, int32_t vertical,
                             int32_t mode, const TextAttributes &a);
    static void reverse(int32_t handle, char16_t *destination, const char16_t *source, int32_t n);
    // A CR is taken with the unit after it, never past the terminator.
    static int32_t stepHardBreak(const char16_t *text, int32_t p);
};
