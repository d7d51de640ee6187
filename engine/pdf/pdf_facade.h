// The PDF writer as the rest of the engine sees it: free functions that take
// the job's PdfDocument first and forward to it. Coordinates are in
// PDF_DEVICE_UNIT (1/144 inch from the page top); colours are 0x00BBGGRR.
#pragma once

#include <cstdint>
#include <functional>

#include "pdf/pdf_dib.h"

namespace pdf {
class PdfDocument;
}
using pdf::PdfDocument;

// ---- document lifecycle and settings ----
int32_t createPdfDocument(PdfDocument **slot); // stores null when out of memory; returns 0
int32_t destroyPdfDocument(PdfDocument *document);
int32_t pdfSetResolution(PdfDocument *document, int32_t dpi);
int32_t pdfSetProperty(PdfDocument *document, int32_t code, const char *text);
int32_t pdfSetPageGeometry(PdfDocument *document, int32_t paperWidth, int32_t paperHeight, int32_t marginLeft,
                           int32_t marginTop, int32_t areaWidth, int32_t areaHeight);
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
// The same file handed to `put` piece by piece: 1 when every piece was
// taken, 0 when `put` refused one or there is no document, -1 when memory ran out.
int32_t pdfWritePieces(PdfDocument *document, const std::function<bool(const uint8_t *, size_t)> &put);
// 1 when the document was finished whole, so that its file is complete; 0
// while it is open, after a finish that failed, and for no document.
int32_t pdfDocumentFinished(const PdfDocument *document);

// ---- shapes and paths (painted shapes use the current fill kind) ----
int32_t pdfRectangle(PdfDocument *document, int32_t left, int32_t top, int32_t right, int32_t bottom);
int32_t pdfRectangle100(PdfDocument *document, int32_t left, int32_t top, int32_t right, int32_t bottom);
int32_t pdfRectangle1000(PdfDocument *document, int32_t left, int32_t top, int32_t right, int32_t bottom);
int32_t pdfEllipse(PdfDocument *document, int32_t left, int32_t top, int32_t right, int32_t bottom);
// kind 1 arc, 2 pie, 3 chord; continueFlag 1 joins the current path unpainted.
int32_t pdfArc(PdfDocument *document, int32_t kind, int32_t continueFlag, int32_t left, int32_t top,
               int32_t right, int32_t bottom, int32_t startX, int32_t startY, int32_t endX, int32_t endY);
// points: count pairs of x, y.
int32_t pdfPolygon(PdfDocument *document, const int32_t *points, int32_t count);
int32_t pdfPolyline(PdfDocument *document, const int32_t *points, int32_t count);
int32_t pdfPolyBezier(PdfDocument *document, const int32_t *points, int32_t count);
int32_t pdfPolyBezierTo(PdfDocument *document, const int32_t *points, int32_t count);
int32_t pdfBeginPath(PdfDocument *document);
int32_t pdfMoveTo(PdfDocument *document, int32_t x, int32_t y);
int32_t pdfLineTo(PdfDocument *document, int32_t x, int32_t y);
int32_t pdfFillPath(PdfDocument *document);
int32_t pdfStrokePath(PdfDocument *document);
// Drawing up to pdfEndClip is cut at the box; the state set in between ends
// with it. A second pdfBeginClip ends the first.
int32_t pdfBeginClip(PdfDocument *document, int32_t left, int32_t top, int32_t right, int32_t bottom);
int32_t pdfEndClip(PdfDocument *document);

// ---- drawing state ----
int32_t pdfSetLineWidth(PdfDocument *document, int32_t width); // 1/200 point
int32_t pdfSetDashStyle(PdfDocument *document, int32_t style); // pen style 0-5
int32_t pdfSetLineCap(PdfDocument *document, int32_t cap);     // 0 round, 1 square, 2 flat
int32_t pdfSetLineJoin(PdfDocument *document, int32_t join);   // 0 round, 1 miter, 2 bevel
int32_t pdfSetPenColor(PdfDocument *document, uint32_t colour);
// The fill and hatch colour of later shapes, leaving the stroking colour.
int32_t pdfSetBrushColor(PdfDocument *document, uint32_t colour);
int32_t pdfSetStrokeColor(PdfDocument *document, uint32_t colour);
int32_t pdfSetFillColor(PdfDocument *document, uint32_t colour);
int32_t pdfSetTextColor(PdfDocument *document, uint32_t colour);
int32_t pdfSetBackgroundColor(PdfDocument *document, uint32_t colour);
int32_t pdfSetBackgroundMode(PdfDocument *document, int32_t mode); // 1 transparent, 2 opaque
int32_t pdfSetFillKind(PdfDocument *document, int32_t fillCode);
int32_t pdfGetFillKind(PdfDocument *document);
int32_t pdfSetArcDirection(PdfDocument *document, int32_t direction); // 1 ccw, 2 cw

// ---- images ----
// A device-independent bitmap placed in the box (x, y top-left); size is not
// read. 1 placed, -1 out of memory, -2 bitmap form not supported. An image
// written under the same name and raster operation is placed again unconverted.
int32_t pdfDrawNamedImage(PdfDocument *document, const char *name, int32_t x, int32_t y, int32_t width,
                          int32_t height, const pdf::DibInfoHeader *infoHeader,
                          const pdf::DibColour *colourTable, int32_t size, const void *bits, uint32_t rop);
// As pdfDrawNamedImage for a 24-bit bitmap with a soft mask: one byte a
// pixel, 0 transparent to 255 opaque, rows in the bitmap's own order.
int32_t pdfDrawMaskedImage(PdfDocument *document, const char *name, int32_t x, int32_t y, int32_t width,
                           int32_t height, const pdf::DibInfoHeader *infoHeader, const void *bits,
                           const uint8_t *mask, uint32_t rop);
// As pdfDrawNamedImage, but always converts; byteSize, bytes and reserved are
// not read.
int32_t pdfDrawImage(PdfDocument *document, const char *name, int32_t byteSize, const void *bytes, int32_t x,
                     int32_t y, int32_t width, int32_t height, const pdf::DibInfoHeader *infoHeader,
                     const pdf::DibColour *colourTable, int32_t reserved, const void *bits, uint32_t rop);

// ---- fonts and text ----
namespace win {
struct HDC__;
} // namespace win
// What a selection knows of the logical font the page image draws its text
// with: the LOGFONT's pitch and family and character set (0 and 1,
// DEFAULT_CHARSET, for no preference), by which the platform substitutes a
// face the system does not have; and whether, with sizes as cell heights,
// the font keeps the face's own width instead of an average width of half
// the cell.
constexpr int32_t PDF_DEFAULT_PITCH_AND_FAMILY = 0;
constexpr int32_t PDF_DEFAULT_CHARSET = 1;
struct PdfLogicalFont {
    int32_t pitchAndFamily = PDF_DEFAULT_PITCH_AND_FAMILY;
    int32_t charSet = PDF_DEFAULT_CHARSET;
    bool naturalWidth = false;
};
// Selects a face (size in 0.1 pt, width in percent, angle in degrees ccw),
// measured on dc; 0, or non-zero when no font could be had for it.
int32_t pdfSetFont(PdfDocument *document, win::HDC__ *dc, const char *face, int32_t size, int32_t italic,
                   int32_t bold, int32_t width, int32_t angle, const PdfLogicalFont &logical = {});
int32_t pdfUseFontA(PdfDocument *document); // before double-byte characters
int32_t pdfUseFontW(PdfDocument *document); // before UTF-16 characters
int32_t pdfIsFontEmbedded(PdfDocument *document);
int32_t pdfGetFontMetrics(PdfDocument *document, int32_t *ascent, int32_t *descent, int32_t *internalLeading,
                          int32_t *typoAscender);
int32_t pdfSetTextOutline(PdfDocument *document, int32_t on);
// One character with its cell's top-left corner at (x, y): 1 or 2 bytes of
// the system code page, or one UTF-16 unit (a high surrogate brings its low
// one). -1 when it is not shown; result then holds the character handed back.
int32_t pdfShowCharA(PdfDocument *document, int32_t x, int32_t y, const char *bytes, int32_t count,
                     int16_t *result);
int32_t pdfShowCharW(PdfDocument *document, int32_t x, int32_t y, const char16_t *units, int32_t count,
                     int16_t *result);
// A run on one line, advancing by the widths measured on dc.
int32_t pdfDrawTextRun(PdfDocument *document, win::HDC__ *dc, int32_t x, int32_t y, const char *text,
                       int32_t length);
