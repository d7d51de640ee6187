/*
 * Keeps the table of PDF writer functions that drawing calls go through: the one given to
 * setDevicePdfCalls while that pointer is non-null, otherwise the writer's own, built on first
 * use.
 */
#include "draw/device_pdf_calls.h"

namespace {
// Borrowed, not copied: a table set here must outlive its use.
const DevicePdfCalls *current = nullptr;
} // namespace

const DevicePdfCalls &pdfWriterCalls() {
    // Filled by position, so the order must match the struct's fields; swapping polygon and
    // polyline would still compile.
    static const DevicePdfCalls writer{
        pdfSetBackgroundMode,
        pdfSetBackgroundColor,
        pdfSetTextColor,
        pdfSetArcDirection,
        pdfMoveTo,
        pdfLineTo,
        pdfRectangle,
        pdfRectangle100,
        pdfRectangle1000,
        pdfEllipse,
        pdfArc,
        pdfPolygon,
        pdfPolyline,
        pdfPolyBezier,
        pdfPolyBezierTo,
        pdfBeginPath,
        pdfFillPath,
        pdfGetFillKind,
        pdfDrawNamedImage,
    };
    return writer;
}

const DevicePdfCalls &devicePdfCalls() { return current ? *current : pdfWriterCalls(); }

void setDevicePdfCalls(const DevicePdfCalls *calls) { current = calls; }
