/*
 * Wraps the PDF writer's text calls so that callers need not know whether that output is linked
 * in. An unresolved weak function has a null address, so each wrapper tests the document and the
 * address of the function it is about to call; if either is null, it returns 0 or leaves default
 * metrics.
 */
#include "text/line_render_pdf.h"

namespace win {
struct HDC__;
} // namespace win

// The writer's text output is linked weakly so that the engine builds
// with or without it.
__attribute__((weak)) int32_t pdfUseFontA(PdfDocument *document);
__attribute__((weak)) int32_t pdfUseFontW(PdfDocument *document);
__attribute__((weak)) int32_t pdfIsFontEmbedded(PdfDocument *document);
__attribute__((weak)) int32_t pdfGetFontMetrics(PdfDocument *document, int32_t *ascent,
                                                int32_t *descent, int32_t *internalLeading,
                                                int32_t *typoAscender);
__attribute__((weak)) int32_t pdfShowCharA(PdfDocument *document, int32_t x, int32_t y,
                                           const char *bytes, int32_t count, int16_t *result);
__attribute__((weak)) int32_t pdfShowCharW(PdfDocument *document, int32_t x, int32_t y,
                                           const char16_t *units, int32_t count, int16_t *result);

// Both show calls must be linked; the font and metrics calls are not tested here, as their
// wrappers have fallbacks of their own.
bool pdfTextAvailable() { return &pdfShowCharA != nullptr && &pdfShowCharW != nullptr; }

int32_t lineUseFontA(PdfDocument *document) {
    return document && &pdfUseFontA ? pdfUseFontA(document) : 0;
}

int32_t lineUseFontW(PdfDocument *document) {
    return document && &pdfUseFontW ? pdfUseFontW(document) : 0;
}

int32_t lineFontEmbedded(PdfDocument *document) {
    return document && &pdfIsFontEmbedded ? pdfIsFontEmbedded(document) : 0;
}

void lineFontMetrics(PdfDocument *document, int32_t *a, int32_t *d, int32_t *l, int32_t *t) {
    // A plain face's proportions until the writer reports its own.
    *a = 880;
    *d = 120;
    *l = 0;
    *t = 880;
    if (document && &pdfGetFontMetrics) pdfGetFontMetrics(document, a, d, l, t);
    // The ascent is repaired first because the next test adds it. A negative descent stays while
    // the sum is above 0: 880 and -200 are kept, but 880 and -900 give -20, so the descent becomes
    // 120.
    if (*a <= 0) *a = 880;
    if (*a + *d <= 0) *d = 120;
}

int32_t lineShowCharA(PdfDocument *document, int32_t x, int32_t y, const char *bytes,
                      int32_t count, int16_t *unshown) {
    // This return leaves *unshown untouched, so a caller that reads it must set it beforehand.
    if (!document || !&pdfShowCharA) return 0;
    return pdfShowCharA(document, x, y, bytes, count, unshown);
}

int32_t lineShowCharW(PdfDocument *document, int32_t x, int32_t y, const char16_t *units,
                      int32_t count, int16_t *unshown) {
    if (!document || !&pdfShowCharW) return 0;
    return pdfShowCharW(document, x, y, units, count, unshown);
}
