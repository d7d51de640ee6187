// Where lines end: measuring on the measuring device, fitting characters
// with pitch, kinsoku, word wrap, hard breaks and the line limit. Three
// families: multibyte text (A), UTF-16 by clusters (W) and UTF-16 by code
// units (W1). Lengths are layout units; positions are bytes or code units.
#pragma once

#include <cstdint>

#include "core/text_attributes.h"
#include "platform/win_types.h"

struct TextContext;

constexpr int32_t MAX_TEXT_LINES = 1000;
// Measuring mode that takes a whole run with one extent call.
constexpr int32_t MEASURE_WHOLE_RUN = 999;

// ---- multibyte ----
// Extents in sixteenths of a twip (per character, scaled back from the
// reduced measuring font), or the device's extent of the run in mode 999.
int32_t measureTextA(win::HDC dc, const char *text, int32_t length, int32_t *width, int32_t *height,
                     int32_t mode, const TextAttributes &a);
int64_t runExtent1000(win::HDC dc, const char *text, int32_t length, int32_t vertical, int32_t mode,
                      const TextAttributes &a);
int32_t fitLineA(win::HDC dc, const char *text, int32_t available, int32_t pitch, int32_t vertical,
                 const TextAttributes &a, int32_t mode, int32_t pitchPerByte, int32_t scriptGap,
                 int32_t verticalLayout);
int32_t applyKinsokuA(const TextContext &tc, const char *text, int32_t p);
int32_t isWordCharA(const char *text, int32_t position);
int32_t wordWrapA(const char *text, int32_t p);
int32_t breakLineA(win::HDC dc, const TextContext &tc, int32_t width, int32_t height, int32_t pitch,
                   const TextAttributes &a, int32_t wordWrap, int32_t kinsoku, int32_t mode, const char *text);
// Fills lines (MAX_TEXT_LINES entries) and returns their number.
int32_t splitLinesA(win::HDC outputDc, win::HDC secondDc, const TextContext &tc, int32_t width, int32_t height,
                    int32_t pitch, int32_t indent, const TextAttributes &a, int32_t wordWrap, int32_t kinsoku,
                    int32_t mode, const char *text, int32_t *lines);

// ---- UTF-16 by clusters ----
int32_t measureTextW(int32_t handle, win::HDC dc, const char16_t *text, int32_t length, int32_t *width,
                     int32_t *height, int32_t mode, const TextAttributes &a);
int64_t runExtent1000W(int32_t handle, win::HDC dc, const char16_t *text, int32_t length, int32_t vertical,
                       int32_t mode, const TextAttributes &a);
int32_t fitLineW(int32_t handle, win::HDC dc, const char16_t *text, int32_t available, int32_t pitch,
                 int32_t vertical, const TextAttributes &a, int32_t mode, int32_t pitchPerByte,
                 int32_t scriptGap, int32_t verticalLayout);
int32_t applyKinsokuW(const TextContext &tc, const char16_t *text, int32_t p);
int32_t isWordCharW(const char16_t *text, int32_t position);
int32_t wordWrapW(const char16_t *text, int32_t p);
int32_t breakLineW(int32_t handle, win::HDC dc, const TextContext &tc, int32_t width, int32_t height,
                   int32_t pitch, const TextAttributes &a, int32_t wordWrap, int32_t kinsoku, int32_t mode,
                   const char16_t *text);
int32_t splitLinesW(int32_t handle, win::HDC outputDc, win::HDC secondDc, const TextContext &tc, int32_t width,
                    int32_t height, int32_t pitch, int32_t indent, const TextAttributes &a, int32_t wordWrap,
                    int32_t kinsoku, int32_t mode, const char16_t *text, int32_t *lines);

// ---- UTF-16 by code units ----
int32_t measureTextW1(win::HDC dc, const char16_t *text, int32_t length, int32_t *width, int32_t *height,
                      int32_t mode, const TextAttributes &a);
int64_t runExtent1000W1(win::HDC dc, const char16_t *text, int32_t length, int32_t vertical, int32_t mode,
                        const TextAttributes &a);
int32_t fitLineW1(win::HDC dc, const char16_t *text, int32_t available, int32_t pitch, int32_t vertical,
                  const TextAttributes &a, int32_t mode, int32_t pitchPerByte, int32_t scriptGap,
                  int32_t verticalLayout);
int32_t breakLineW1(win::HDC dc, const TextContext &tc, int32_t width, int32_t height, int32_t pitch,
                    const TextAttributes &a, int32_t wordWrap, int32_t kinsoku, int32_t mode,
                    const char16_t *text);
int32_t splitLinesW1(win::HDC outputDc, win::HDC secondDc, const TextContext &tc, int32_t width, int32_t height,
                     int32_t pitch, int32_t indent, const TextAttributes &a, int32_t wordWrap, int32_t kinsoku,
                     int32_t mode, const char16_t *text, int32_t *lines);
