// The PDF writer as the rest of the engine sees it: free functions that take
// the job's PdfDocument first and forward to it. Coordinates are in
// PDF_DEVICE_UNIT (1/144 inch from the page top); colours are 0x00BBGGRR.
#pragma once

#include <cstdint>

namespace pdf {
class PdfDocument;
}
using pdf::PdfDocument;

// ---- document lifecycle and settings ----
int32_t createPdfDocument(PdfDocument **slot);   // stores null when out of memory; returns 0
int32_t destroyPdfDocument(PdfDocument *document);
int32_t pdfSetResolution(PdfDocument *document, int32_t dpi);
int32_t pdfSetProperty(PdfDocument *document, int32_t code, const char *text);
int32_t pdfSetPageGeometry(PdfDocument *document, int32_t paperWidth, int32_t paperHeight,
                           int32_t marginLeft, int32_t marginTop, int32_t areaWidth,
                           int32_t areaHeight);
int32_t pdfSetFontSizeMode(PdfDocument *document, int32_t mode);
int32_t pdfStartDocument(PdfDocument *document, const char *title);
int32_t pdfNewPage(PdfDocument *document);
int32_t pdfBeginPageContent(PdfDocument *document);
int32_t pdfEndPageContent(PdfDocument *document);
int32_t pdfSetPageTitle(PdfDocument *document, const char16_t *title);
int32_t pdfEndPage(PdfDocument *document);
int32_t pdfFinishDocument(PdfDocument *document);
// Null buffer: the size of the laid-out file including one trailing NUL byte.
int32_t pdfWriteFile(PdfDocument *document, uint8_t *buffer);
