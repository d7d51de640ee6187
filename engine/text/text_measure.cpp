/*
 * Measures text runs through a replacement function when one is installed and through GDI
 * otherwise. The narrow and wide functions are separate file-wide pointers, so replacing one
 * leaves the other on the device.
 */
#include "text/text_measure.h"

#include "platform/win.h"

namespace {

TextExtentFnA extentA = nullptr;
TextExtentFnW extentW = nullptr;

} // namespace

void setTextExtentFunctions(TextExtentFnA a, TextExtentFnW w) {
    extentA = a;
    extentW = w;
}

bool textExtentA(win::HDC dc, const char *text, int32_t length, win::SIZE *size) {
    *size = {};
    if (extentA) return extentA(dc, text, length, size);
    return win::GetTextExtentPoint32A(dc, text, length, size) != 0;
}

bool textExtentW(win::HDC dc, const char16_t *text, int32_t length, win::SIZE *size) {
    *size = {};
    if (extentW) return extentW(dc, text, length, size);
    return win::GetTextExtentPoint32W(dc, text, length, size) != 0;
}
