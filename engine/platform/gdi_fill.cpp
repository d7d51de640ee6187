// Painting a device rectangle with a brush: into a memory DC's pixels, or
// onto a printer page through cairo.
#include <cairo.h>

#include "platform/gdi_internal.h"
#include "platform/printer_dc.h"

namespace win::gdi {

namespace {

// One repetition of a brush as 0xAARRGGBB words; alpha 0 leaves the surface
// as it is (hatch gaps in TRANSPARENT mode).
struct Tile {
    int width = 1;
    int height = 1;
    std::vector<uint32_t> argb;
};

// Rows of the six 8x8 hatch patterns, most significant bit leftmost.
constexpr uint8_t HATCH_ROWS[6][8] = {
    {0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00},  // horizontal
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08},  // vertical
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // forward diagonal
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // backward diagonal
    {0x08, 0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08},  // cross
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // diagonal cross
};

uint32_t opaque(COLORREF c) { return 0xFF000000u | pixelFromColour(plainColour(c)); }

Tile makeTile(const DcState &s, const BrushRecord &brush) {
    Tile t;
    if (brush.style == BS_HATCHED) {
        t.width = t.height = 8;
        t.argb.resize(64);
        const uint32_t line = opaque(brush.colour);
        const uint32_t gap = s.bkMode == OPAQUE ? opaque(s.bkColour) : 0;
        const int hatch = brush.hatch >= 0 && brush.hatch < 6 ? brush.hatch : 0;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                t.argb[static_cast<size_t>(y * 8 + x)] = (HATCH_ROWS[hatch][y] >> (7 - x)) & 1 ? line : gap;
        return t;
    }
    if (brush.pattern) {
        // Monochrome patterns take the DC's text (0) and background (1) colours.
        BitmapRecord &p = *brush.pattern;
        t.width = p.width;
        t.height = p.height;
        t.argb.resize(static_cast<size_t>(p.width) * p.height);
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x)
                t.argb[static_cast<size_t>(y) * p.width + x] =
                    p.bitsPerPixel == 1
                        ? opaque(colourFromMono(monoBit(monoRow(p, y), x), s.textColour, s.bkColour))
                        : 0xFF000000u | colourRow(p, y)[x];
        return t;
    }
    t.argb.assign(1, opaque(brush.colour));
    return t;
}

int wrap(long long v, int n) {
    long long r = v % n;
    return static_cast<int>(r < 0 ? r + n : r);
}

void paintPixels(BitmapRecord &b, const DcState &s, const Tile &t, RECT r) {
    const bool mono = b.bitsPerPixel == 1;
    const bool solid = t.argb.size() == 1;
    for (int y = r.top; y < r.bottom; ++y) {
        const int ty = wrap(static_cast<long long>(y) - s.brushOrigin.y, t.height);
        const uint32_t *trow = t.argb.data() + static_cast<size_t>(ty) * t.width;
        if (!mono && solid) {
            std::fill(colourRow(b, y) + r.left, colourRow(b, y) + r.right, trow[0] & 0x00FFFFFFu);
            continue;
        }
        for (int x = r.left; x < r.right; ++x) {
            const uint32_t v = solid ? trow[0] : trow[wrap(static_cast<long long>(x) - s.brushOrigin.x, t.width)];
            if ((v >> 24) == 0) continue;
            if (mono) setMonoBit(monoRow(b, y), x, monoNearest(colourFromPixel(v)));
            else colourRow(b, y)[x] = v & 0x00FFFFFFu;
        }
    }
}

void paintPage(cairo_t *cr, const DcState &s, const Tile &t, RECT r) {
    cairo_save(cr);
    cairo_surface_t *img = nullptr;
    if (t.argb.size() == 1) {
        uint32_t v = t.argb[0];
        cairo_set_source_rgb(cr, ((v >> 16) & 0xFF) / 255.0, ((v >> 8) & 0xFF) / 255.0, (v & 0xFF) / 255.0);
    } else {
        // Alpha is 0 or 255 only, so the words are already premultiplied.
        img = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, t.width, t.height);
        cairo_surface_flush(img);
        unsigned char *data = cairo_image_surface_get_data(img);
        const int stride = cairo_image_surface_get_stride(img);
        if (data) {
            for (int y = 0; y < t.height; ++y)
                for (int x = 0; x < t.width; ++x) {
                    uint32_t v = t.argb[static_cast<size_t>(y) * t.width + x];
                    reinterpret_cast<uint32_t *>(data + static_cast<size_t>(y) * stride)[x] =
                        (v >> 24) ? v : 0;
                }
        }
        cairo_surface_mark_dirty(img);
        cairo_pattern_t *pat = cairo_pattern_create_for_surface(img);
        cairo_pattern_set_extend(pat, CAIRO_EXTEND_REPEAT);
        cairo_pattern_set_filter(pat, CAIRO_FILTER_NEAREST);
        cairo_matrix_t m;
        cairo_matrix_init_translate(&m, -s.brushOrigin.x, -s.brushOrigin.y);
        cairo_pattern_set_matrix(pat, &m);
        cairo_set_source(cr, pat);
        cairo_pattern_destroy(pat);
    }
    cairo_rectangle(cr, r.left, r.top, static_cast<double>(r.right) - r.left,
                    static_cast<double>(r.bottom) - r.top);
    cairo_fill(cr);
    cairo_restore(cr);
    if (img) cairo_surface_destroy(img);
}

} // namespace

void fillDeviceRect(DcRecord &dc, RECT r, const BrushRecord &brush) {
    if (brush.style == BS_NULL) return;
    if (r.left >= r.right || r.top >= r.bottom) return;
    if (dc.kind == DcKind::Memory) {
        BitmapRecord *b = surfaceOf(dc);
        if (!b) return;
        RECT bounds{std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, b->width),
                    std::min(r.bottom, b->height)};
        Tile t = makeTile(dc.state, brush);
        forEachClipPiece(dc.state, bounds, [&](RECT piece) { paintPixels(*b, dc.state, t, piece); });
        return;
    }
    if (dc.kind == DcKind::Printer && dc.printer && dc.printer->cr) {
        Tile t = makeTile(dc.state, brush);
        forEachClipPiece(dc.state, r, [&](RECT piece) { paintPage(dc.printer->cr, dc.state, t, piece); });
    }
    // Displays keep no pixels; outside a page a printer draws nothing.
}

} // namespace win::gdi
