// The one place where the line breaker asks a device for text extents.
#pragma once

#include <cstdint>

#include "platform/win_types.h"

// Extent of a run with the font selected in dc; false (and a zero size)
// when the device cannot measure it.
bool textExtentA(win::HDC dc, const char *text, int32_t length, win::SIZE *size);
bool textExtentW(win::HDC dc, const char16_t *text, int32_t length, win::SIZE *size);

// Replaces the device measuring, for tests that need exact extents; null
// functions put the device back.
using TextExtentFnA = bool (*)(win::HDC, const char *, int32_t, win::SIZE *);
using TextExtentFnW = bool (*)(win::HDC, const char16_t *, int32_t, win::SIZE *);
void setTextExtentFunctions(TextExtentFnA a, TextExtentFnW w);
