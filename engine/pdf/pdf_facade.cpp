// Free functions through which the engine reaches the PDF writer. A null
// document is ignored, and running out of memory inside the writer ends the
// call with -1 rather than leaving it as an exception.
#include "pdf/pdf_facade.h"

#include <new>

#include "pdf/pdf_document.h"

namespace {

// Passes engine calls on to the PdfDocument each is given and holds no state of its own; what a
// call changes lives in the document. Apart from creating, destroying and the finished test, the
// functions wrap their arguments in a lambda and give it to forward, which runs it at once and
// returns its result unchanged. The caller owns the document from createPdfDocument to
// destroyPdfDocument. The order of calls is not checked here, so settings, pages, content and the
// final write reach the document just as the engine issues them.
template <class Call> int32_t forward(PdfDocument *document, Call call) {
    // This 0 is the same value many calls return on success, so drawing code can run unchanged
    // without a document, but the result cannot tell the two cases apart.
    if (!document) return 0;
    try {
        // An exception other than std::bad_alloc passes through to the caller. Nothing is rolled
        // back here either: what the call changed in the document before it threw stays as it was
        // left.
        return call(*document);
    } catch (const std::bad_alloc &) {
        return -1;
    }
}

} // namespace

// Memory can run out in two ways, and both leave null in the slot: the nothrow new yields null
// when the object itself cannot be allocated, and the catch covers a std::bad_alloc thrown by the
// constructor.
int32_t createPdfDocument(PdfDocument **slot) {
    if (!slot) return 0;
    try {
        *slot = new (std::nothrow) PdfDocument();
    } catch (const std::bad_alloc &) {
        *slot = nullptr;
    }
    // The result is 0 even when no document was made, so the caller must look at the slot to learn
    // whether it has one.
    return 0;
}

// Deleting null does nothing, so a slot left null by a failed creation can be passed on. The
// caller's own pointer is not cleared and must not be used afterwards.
int32_t destroyPdfDocument(PdfDocument *document) {
    delete document;
    return 0;
}

// The lambda holds the arguments by reference, which is sound because forward calls it before
// returning; a lambda kept for later would refer to parameters that are gone. The explicit 0
// supplies the result forward has to return.
int32_t pdfSetResolution(PdfDocument *document, int32_t dpi) {
    return forward(document, [&](PdfDocument &d) {
        d.setResolution(dpi);
        return 0;
    });
}
int32_t pdfSetProperty(PdfDocument *document, int32_t code, const char *text) {
    return forward(document, [&](PdfDocument &d) { return d.setProperty(code, text); });
}
int32_t pdfSetPageGeometry(PdfDocument *document, int32_t paperWidth, int32_t paperHeight, int32_t marginLeft,
                           int32_t marginTop, int32_t areaWidth, int32_t areaHeight) {
    return forward(document, [&](PdfDocument &d) {
        return d.setPageGeometry(paperWidth, paperHeight, marginLeft, marginTop, areaWidth, areaHeight);
    });
}
int32_t pdfSetFontSizeMode(PdfDocument *document, int32_t mode) {
    return forward(document, [&](PdfDocument &d) {
        d.setFontSizeMode(mode);
        return 0;
    });
}
int32_t pdfStartDocument(PdfDocument *document, const char *title) {
    return forward(document, [&](PdfDocument &d) { return d.startDocument(title); });
}
int32_t pdfNewPage(PdfDocument *document) {
    return forward(document, [&](PdfDocument &d) { return d.newPage(); });
}
int32_t pdfBeginPageContent(PdfDocument *document) {
    return forward(document, [&](PdfDocument &d) { return d.beginPageContent(); });
}
int32_t pdfEndPageContent(PdfDocument *document) {
    return forward(document, [&](PdfDocument &d) { return d.endPageContent(); });
}
// The page title is UTF-16, while pdfStartDocument takes its title as a char string.
int32_t pdfSetPageTitle(PdfDocument *document, const char16_t *title) {
    return forward(document, [&](PdfDocument &d) { return d.setPageTitle(title); });
}
int32_t pdfEndPage(PdfDocument *document) {
    return forward(document, [&](PdfDocument &d) { return d.endPage(); });
}
int32_t pdfFinishDocument(PdfDocument *document) {
    return forward(document, [&](PdfDocument &d) { return d.finishDocument(); });
}
// Meant to be called twice: first with null for the size, then with a buffer of at least that
// size. Only a positive first result is a size, since 0 also stands for no document and -1 for
// memory running out.
int32_t pdfWriteFile(PdfDocument *document, uint8_t *buffer) {
    return forward(document, [&](PdfDocument &d) { return d.writeFile(buffer); });
}
// The bool becomes 1 or 0 so that it stays distinct from forward's -1. A caller therefore tests
// for 1, as -1 would also count as true.
int32_t pdfWritePieces(PdfDocument *document, const std::function<bool(const uint8_t *, size_t)> &put) {
    return forward(document, [&](PdfDocument &d) { return d.writePieces(put) ? 1 : 0; });
}
// Does not use forward, which needs a document it may change. The && tests the pointer before
// finished() is called on it, so null gives 0.
int32_t pdfDocumentFinished(const PdfDocument *document) { return document && document->finished() ? 1 : 0; }

// With 144 units to the inch, the box 144, 144, 432, 288 starts one inch from the left and top and
// is two inches wide and one high.
int32_t pdfRectangle(PdfDocument *document, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    return forward(document, [&](PdfDocument &d) { return d.rectangle(left, top, right, bottom); });
}
int32_t pdfRectangle100(PdfDocument *document, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    return forward(document, [&](PdfDocument &d) { return d.rectangle100(left, top, right, bottom); });
}
int32_t pdfRectangle1000(PdfDocument *document, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    return forward(document, [&](PdfDocument &d) { return d.rectangle1000(left, top, right, bottom); });
}
int32_t pdfEllipse(PdfDocument *document, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    return forward(document, [&](PdfDocument &d) { return d.ellipse(left, top, right, bottom); });
}
int32_t pdfArc(PdfDocument *document, int32_t kind, int32_t continueFlag, int32_t left, int32_t top,
               int32_t right, int32_t bottom, int32_t startX, int32_t startY, int32_t endX, int32_t endY) {
    return forward(document, [&](PdfDocument &d) {
        return d.arc(kind, continueFlag, left, top, right, bottom, startX, startY, endX, endY);
    });
}
// The count is of points, not integers: a triangle is passed as six integers with count 3. Passing
// 6 would claim twelve integers.
int32_t pdfPolygon(PdfDocument *document, const int32_t *points, int32_t count) {
    return forward(document, [&](PdfDocument &d) { return d.polygon(points, count); });
}
int32_t pdfPolyline(PdfDocument *document, const int32_t *points, int32_t count) {
    return forward(document, [&](PdfDocument &d) { return d.polyline(points, count); });
}
int32_t pdfPolyBezier(PdfDocument *document, const int32_t *points, int32_t count) {
    return forward(document, [&](PdfDocument &d) { return d.polyBezier(points, count); });
}
int32_t pdfPolyBezierTo(PdfDocument *document, const int32_t *points, int32_t count) {
    return forward(document, [&](PdfDocument &d) { return d.polyBezierTo(points, count); });
}
// Beginning a path amounts to clearing the one the document holds.
int32_t pdfBeginPath(PdfDocument *document) {
    return forward(document, [&](PdfDocument &d) {
        d.clearPath();
        return 0;
    });
}
int32_t pdfMoveTo(PdfDocument *document, int32_t x, int32_t y) {
    return forward(document, [&](PdfDocument &d) { return d.moveTo(x, y); });
}
int32_t pdfLineTo(PdfDocument *document, int32_t x, int32_t y) {
    return forward(document, [&](PdfDocument &d) { return d.lineTo(x, y); });
}
int32_t pdfFillPath(PdfDocument *document) {
    return forward(document, [&](PdfDocument &d) { return d.paintPath(); });
}
int32_t pdfStrokePath(PdfDocument *document) {
    return forward(document, [&](PdfDocument &d) { return d.strokePath(); });
}
int32_t pdfBeginClip(PdfDocument *document, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    return forward(document, [&](PdfDocument &d) { return d.beginClip(left, top, right, bottom); });
}
int32_t pdfEndClip(PdfDocument *document) {
    return forward(document, [&](PdfDocument &d) { return d.endClip(); });
}

// This unit is finer than that of coordinates. A width of 200 is one point, or two coordinate
// units, so a line one coordinate unit thick has width 100.
int32_t pdfSetLineWidth(PdfDocument *document, int32_t width) {
    return forward(document, [&](PdfDocument &d) { return d.setLineWidth(width); });
}
int32_t pdfSetDashStyle(PdfDocument *document, int32_t style) {
    return forward(document, [&](PdfDocument &d) { return d.setDashStyle(style); });
}
int32_t pdfSetLineCap(PdfDocument *document, int32_t cap) {
    return forward(document, [&](PdfDocument &d) { return d.setLineCap(cap); });
}
int32_t pdfSetLineJoin(PdfDocument *document, int32_t join) {
    return forward(document, [&](PdfDocument &d) { return d.setLineJoin(join); });
}
// The value goes on as it is, with red in the low byte: red FF, green 80, blue 00 is passed as
// 0x000080FF.
int32_t pdfSetPenColor(PdfDocument *document, uint32_t colour) {
    return forward(document, [&](PdfDocument &d) { return d.setPenColor(colour); });
}
int32_t pdfSetBrushColor(PdfDocument *document, uint32_t colour) {
    return forward(document, [&](PdfDocument &d) { return d.setBrushColor(colour); });
}
int32_t pdfSetStrokeColor(PdfDocument *document, uint32_t colour) {
    return forward(document, [&](PdfDocument &d) { return d.setStrokeColor(colour); });
}
int32_t pdfSetFillColor(PdfDocument *document, uint32_t colour) {
    return forward(document, [&](PdfDocument &d) { return d.setFillColor(colour); });
}
int32_t pdfSetTextColor(PdfDocument *document, uint32_t colour) {
    return forward(document, [&](PdfDocument &d) { return d.setTextColor(colour); });
}
int32_t pdfSetBackgroundColor(PdfDocument *document, uint32_t colour) {
    return forward(document, [&](PdfDocument &d) { return d.setBackgroundColor(colour); });
}
int32_t pdfSetBackgroundMode(PdfDocument *document, int32_t mode) {
    return forward(document, [&](PdfDocument &d) { return d.setBackgroundMode(mode); });
}
int32_t pdfSetFillKind(PdfDocument *document, int32_t fillCode) {
    return forward(document, [&](PdfDocument &d) { return d.setFillKind(fillCode); });
}
// The answer shares its range with forward's own results, so 0 is also what a null document gives
// and -1 what a lack of memory gives.
int32_t pdfGetFillKind(PdfDocument *document) {
    return forward(document, [&](PdfDocument &d) { return d.getFillKind(); });
}
int32_t pdfSetArcDirection(PdfDocument *document, int32_t direction) {
    return forward(document, [&](PdfDocument &d) { return d.setArcDirection(direction); });
}

// The unnamed parameter is the size, which is dropped here. With no length passed on, bits must
// cover the whole bitmap that infoHeader describes.
int32_t pdfDrawNamedImage(PdfDocument *document, const char *name, int32_t x, int32_t y, int32_t width,
                          int32_t height, const pdf::DibInfoHeader *infoHeader,
                          const pdf::DibColour *colourTable, int32_t, const void *bits, uint32_t rop) {
    return forward(document, [&](PdfDocument &d) {
        return d.drawNamedImage(name, x, y, width, height, infoHeader, colourTable, bits, rop);
    });
}
// Takes no colour table, since a 24-bit bitmap holds its colours in the pixels. The mask also
// comes without a length, so it must cover every pixel of the bitmap.
int32_t pdfDrawMaskedImage(PdfDocument *document, const char *name, int32_t x, int32_t y, int32_t width,
                           int32_t height, const pdf::DibInfoHeader *infoHeader, const void *bits,
                           const uint8_t *mask, uint32_t rop) {
    return forward(document, [&](PdfDocument &d) {
        return d.drawMaskedImage(name, x, y, width, height, infoHeader, bits, mask, rop);
    });
}

// Two pointers could be taken for the pixels: the unnamed early one is ignored, and only bits,
// near the end, reaches the document.
int32_t pdfDrawImage(PdfDocument *document, const char *name, int32_t, const void *, int32_t x, int32_t y,
                     int32_t width, int32_t height, const pdf::DibInfoHeader *infoHeader,
                     const pdf::DibColour *colourTable, int32_t, const void *bits, uint32_t rop) {
    return forward(document, [&](PdfDocument &d) {
        return d.drawImage(name, x, y, width, height, infoHeader, colourTable, bits, rop);
    });
}

// Opens up the logical font into three separate arguments. Italic comes before bold and both are
// plain integers, so swapping them would still compile. A size of 120 is 12 points. A null
// document gives 0, which reads as a font selected.
int32_t pdfSetFont(PdfDocument *document, win::HDC__ *dc, const char *face, int32_t size, int32_t italic,
                   int32_t bold, int32_t width, int32_t angle, const PdfLogicalFont &logical) {
    return forward(document, [&](PdfDocument &d) {
        return d.setFont(dc, face, size, italic, bold, width, angle, logical.pitchAndFamily, logical.charSet,
                         logical.naturalWidth);
    });
}
int32_t pdfUseFontA(PdfDocument *document) {
    return forward(document, [&](PdfDocument &d) { return d.useCurrentFontA(); });
}
int32_t pdfUseFontW(PdfDocument *document) {
    return forward(document, [&](PdfDocument &d) { return d.useCurrentFontW(); });
}
int32_t pdfIsFontEmbedded(PdfDocument *document) {
    return forward(document, [&](PdfDocument &d) { return d.isFontEmbedded(); });
}
// Without a document the call returns 0 and leaves the four outputs untouched, so a caller that
// may have none should set them beforehand.
int32_t pdfGetFontMetrics(PdfDocument *document, int32_t *ascent, int32_t *descent, int32_t *internalLeading,
                          int32_t *typoAscender) {
    return forward(document, [&](PdfDocument &d) {
        d.getFontMetrics(ascent, descent, internalLeading, typoAscender);
        return 0;
    });
}
int32_t pdfSetTextOutline(PdfDocument *document, int32_t on) {
    return forward(document, [&](PdfDocument &d) { return d.setTextOutline(on); });
}
// Here count is in bytes, while pdfShowCharW counts UTF-16 units. A -1 may also come from forward
// when memory runs out, and result may then be unwritten, so it should hold a usable value before
// the call.
int32_t pdfShowCharA(PdfDocument *document, int32_t x, int32_t y, const char *bytes, int32_t count,
                     int16_t *result) {
    return forward(document, [&](PdfDocument &d) { return d.showCharA(x, y, bytes, count, result); });
}
int32_t pdfShowCharW(PdfDocument *document, int32_t x, int32_t y, const char16_t *units, int32_t count,
                     int16_t *result) {
    return forward(document, [&](PdfDocument &d) { return d.showCharW(x, y, units, count, result); });
}
// The device context comes with each run, because the advances are measured on it during the call.
int32_t pdfDrawTextRun(PdfDocument *document, win::HDC__ *dc, int32_t x, int32_t y, const char *text,
                       int32_t length) {
    return forward(document, [&](PdfDocument &d) { return d.drawTextRun(dc, x, y, text, length); });
}
