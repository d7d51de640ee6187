// Painting a device rectangle with a brush: into a memory DC's pixels, or
// onto a printer page through cairo.
#include <cairo.h>

#include "platform/gdi_deferred.h"
#include "platform/gdi_internal.h"
#include "platform/gdi_raster.h"
#include "platform/printer_dc.h"

namespace win::gdi {

namespace {

void paintPixels(BitmapRecord &b, const DcState &s, const BrushTile &t, RECT r) {
    const bool mono = b.bitsPerPixel == 1;
    const bool solid = t.argb.size() == 1;
    for (int y = r.top; y < r.bottom; ++y) {
        if (!mono && solid) {
            std::fill(colourRow(b, y) + r.left, colourRow(b, y) + r.right, t.argb[0] & 0x00FFFFFFu);
            continue;
        }
        for (int x = r.left; x < r.right; ++x) {
            const uint32_t v = t.at(s, x, y);
            if ((v >> 24) == 0) continue;
            if (mono) setMonoBit(monoRow(b, y), x, monoNearest(colourFromPixel(v)));
            else colourRow(b, y)[x] = v & 0x00FFFFFFu;
        }
    }
}

void paintPage(cairo_t *cr, const DcState &s, const BrushTile &t, RECT r) {
    cairo_save(cr);
    cairo_rectangle(cr, r.left, r.top, static_cast<double>(r.right) - r.left,
                    static_cast<double>(r.bottom) - r.top);
    fillWithTile(cr, s, t);
    cairo_restore(cr);
}

// A copy of a brush without a pattern, for drawing kept on a deferred bitmap.
std::shared_ptr<const BrushRecord> plainBrush(const BrushRecord &b) {
    auto copy = std::make_shared<BrushRecord>();
    copy->style = b.style;
    copy->colour = b.colour;
    copy->hatch = b.hatch;
    copy->logHatch = b.logHatch;
    return copy;
}

} // namespace

void fillDeviceRect(DcRecord &dc, RECT r, const BrushRecord &brush) {
    if (brush.style == BS_NULL) return;
    if (r.left >= r.right || r.top >= r.bottom) return;
    if (dc.kind == DcKind::Memory) {
        if (!brush.pattern &&
            deferDraw(dc, [r, kept = plainBrush(brush)](DcRecord &d) { fillDeviceRect(d, r, *kept); }))
            return;
        BitmapRecord *b = surfaceOf(dc);
        if (!b) return;
        RECT bounds{std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, b->width),
                    std::min(r.bottom, b->height)};
        const BrushTile t = brushTile(dc.state, brush);
        forEachClipPiece(dc.state, bounds, [&](RECT piece) { paintPixels(*b, dc.state, t, piece); });
        return;
    }
    if (dc.kind == DcKind::Printer && dc.printer && dc.printer->cr) {
        const BrushTile t = brushTile(dc.state, brush);
        forEachClipPiece(dc.state, r, [&](RECT piece) { paintPage(dc.printer->cr, dc.state, t, piece); });
    }
    // Displays keep no pixels; outside a page a printer draws nothing.
}

} // namespace win::gdi
