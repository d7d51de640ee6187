// The PDF writer's operations the device layer mirrors drawing into, as one
// table, so that tests can put a recording table in its place and watch the
// hand-over.
#pragma once

#include <cstdint>

#include "pdf/pdf_facade.h"

struct DevicePdfCalls {
    int32_t (*setBackgroundMode)(PdfDocument *, int32_t);
    int32_t (*setBackgroundColor)(PdfDocument *, uint32_t);
    int32_t (*setTextColor)(PdfDocument *, uint32_t);
    int32_t (*setArcDirection)(PdfDocument *, int32_t);
    int32_t (*moveTo)(PdfDocument *, int32_t, int32_t);
    int32_t (*lineTo)(PdfDocument *, int32_t, int32_t);
    int32_t (*rectangle)(PdfDocument *, int32_t, int32_t, int32_t, int32_t);
    int32_t (*rectangle100)(PdfDocument *, int32_t, int32_t, int32_t, int32_t);
    int32_t (*rectangle1000)(PdfDocument *, int32_t, int32_t, int32_t, int32_t);
    int32_t (*ellipse)(PdfDocument *, int32_t, int32_t, int32_t, int32_t);
    int32_t (*arc)(PdfDocument *, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                   int32_t, int32_t);
    int32_t (*polygon)(PdfDocument *, const int32_t *, int32_t);
    int32_t (*polyline)(PdfDocument *, const int32_t *, int32_t);
    int32_t (*polyBezier)(PdfDocument *, const int32_t *, int32_t);
    int32_t (*polyBezierTo)(PdfDocument *, const int32_t *, int32_t);
    int32_t (*beginPath)(PdfDocument *);
    int32_t (*fillPath)(PdfDocument *);
    int32_t (*getFillKind)(PdfDocument *);
    int32_t (*drawNamedImage)(PdfDocument *, const char *, int32_t, int32_t, int32_t, int32_t,
                              const pdf::DibInfoHeader *, const pdf::DibColour *, int32_t, const void *,
                              uint32_t);
};

// The table in use: the PDF writer's own unless replaced.
const DevicePdfCalls &devicePdfCalls();
// Replaces the table (null: back to the PDF writer's); for tests.
void setDevicePdfCalls(const DevicePdfCalls *calls);
// The PDF writer's own table.
const DevicePdfCalls &pdfWriterCalls();
