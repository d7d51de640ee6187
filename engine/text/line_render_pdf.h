// The PDF writer's text calls as the line renderers make them; every call
// does nothing (and reports nothing shown) while the writer has no text
// output linked in.
#pragma once

#include <cstdint>

#include "pdf/pdf_facade.h"

bool pdfTextAvailable();
int32_t lineUseFontA(PdfDocument *document);
int32_t lineUseFontW(PdfDocument *document);
int32_t lineFontEmbedded(PdfDocument *document);
// Ascent, descent, internal leading, typographic ascender per 1000 em.
void lineFontMetrics(PdfDocument *document, int32_t *a, int32_t *d, int32_t *l, int32_t *t);
int32_t lineShowCharA(PdfDocument *document, int32_t x, int32_t y, const char *bytes,
                      int32_t count, int16_t *unshown);
int32_t lineShowCharW(PdfDocument *document, int32_t x, int32_t y, const char16_t *units,
                      int32_t count, int16_t *unshown);
