// Bitmap transfers: BitBlt, StretchBlt, PatBlt, StretchDIBits and PlgBlt.
// On memory bitmaps every raster operation is the bitwise ROP3 truth table
// over source, destination and brush; colours cross between monochrome and
// colour by the home rules (a 0 bit takes the destination's text colour and
// a 1 bit its background colour; a colour pixel equal to the source's
// background colour becomes 1). Stretching follows the destination's stretch
// mode: BLACKONWHITE keeps black (AND) when shrinking, WHITEONBLACK keeps
// white (OR), HALFTONE averages the source area, and enlarging repeats
// pixels. Printer pages get the picture through cairo instead.
#include <cairo.h>

#include <cmath>
#include <cstring>

#include "platform/emf_format.h"
#include "platform/gdi_deferred.h"
#include "platform/gdi_emf_record.h"
#include "platform/gdi_raster.h"

namespace win::gdi {

namespace {

constexpr int MAX_SIDE = 1 << 18;
constexpr long long MAX_POSITION = 1 << 28;
constexpr long long MAX_DECODED_PIXELS = 1LL << 28;

// A pixel as the source gives it.
struct Sample {
    bool valid = false;
    bool mono = false; // from a monochrome bitmap: `bit` counts, not `colour`
    bool bit = false;
    uint32_t colour = 0; // 0x00RRGGBB
};

// What a transfer reads: a memory DC's bitmap, or a DIB given by the caller.
struct Source {
    int width = 0, height = 0; // top-down image
    BitmapRecord *bitmap = nullptr;
    COLORREF background = RGB(255, 255, 255); // the source DC's, for colour to mono
    bool fromDib = false;
    DibLayout dib;
    const uint8_t *bits = nullptr;
    std::vector<int16_t> indices; // decoded RLE: palette index, -1 where skipped
    const RGBQUAD *palette = nullptr;
    int paletteSize = 0;

    Sample at(int x, int y) const {
        Sample s;
        if (x < 0 || y < 0 || x >= width || y >= height) return s;
        s.valid = true;
        if (bitmap) {
            if (bitmap->bitsPerPixel == 1) {
                s.mono = true;
                s.bit = monoBit(monoRow(*bitmap, y), x);
            } else {
                s.colour = colourRow(*bitmap, y)[x];
            }
            return s;
        }
        if (!indices.empty()) {
            const int16_t i = indices[static_cast<size_t>(y) * width + x];
            if (i < 0) {
                s.valid = false;
                return s;
            }
            if (i < paletteSize) {
                const RGBQUAD &q = palette[i];
                s.colour = (static_cast<uint32_t>(q.rgbRed) << 16) | (q.rgbGreen << 8) | q.rgbBlue;
            }
            return s;
        }
        const uint8_t *row = bits + dib.stride * static_cast<size_t>(dib.topDown ? y : dib.height - 1 - y);
        s.colour = pixelFromColour(dibPixel(dib, row, x));
        return s;
    }
};

// The destination's view of a source sample, as a colour word (monochrome
// destinations: 0 or 0xFFFFFF).
uint32_t toDest(const Sample &s, const Source &src, const DcState &dest, bool destMono) {
    if (destMono) {
        bool bit;
        if (s.mono) bit = s.bit;
        else if (src.fromDib) bit = monoNearest(colourFromPixel(s.colour));
        else bit = monoFromColour(colourFromPixel(s.colour), src.background);
        return bit ? 0xFFFFFFu : 0;
    }
    if (s.mono) return pixelFromColour(colourFromMono(s.bit, dest.textColour, dest.bkColour));
    return s.colour;
}

bool ropUsesSource(uint8_t rop) { return ((rop >> 2) ^ rop) & 0x33; }
bool ropUsesPattern(uint8_t rop) { return ((rop >> 4) ^ rop) & 0x0F; }

// The source pixels one destination pixel covers along one axis.
struct Span {
    int first, count;
};
std::vector<Span> spans(int destLength, int sourceStart, int sourceLength, bool mirror) {
    std::vector<Span> out(static_cast<size_t>(destLength));
    for (int i = 0; i < destLength; ++i) {
        long long s0 = static_cast<long long>(i) * sourceLength / destLength;
        long long s1 = static_cast<long long>(i + 1) * sourceLength / destLength;
        if (s1 <= s0) s1 = s0 + 1;
        int first = static_cast<int>(s0);
        const int count = static_cast<int>(s1 - s0);
        if (mirror) first = sourceLength - first - count;
        out[static_cast<size_t>(i)] = Span{sourceStart + first, count};
    }
    return out;
}

// Reads one destination pixel's source area by the stretch mode.
bool gather(const Source &src, const DcState &dest, bool destMono, int mode, Span sx, Span sy, uint32_t *out) {
    if (sx.count == 1 && sy.count == 1) {
        Sample s = src.at(sx.first, sy.first);
        if (!s.valid) return false;
        *out = toDest(s, src, dest, destMono);
        return true;
    }
    bool any = false;
    uint32_t acc = 0;
    unsigned long long r = 0, g = 0, b = 0, n = 0;
    const bool average = mode == HALFTONE && !destMono;
    for (int y = sy.first; y < sy.first + sy.count; ++y)
        for (int x = sx.first; x < sx.first + sx.count; ++x) {
            Sample s = src.at(x, y);
            if (!s.valid) continue;
            const uint32_t v = toDest(s, src, dest, destMono);
            if (average) {
                r += (v >> 16) & 0xFF;
                g += (v >> 8) & 0xFF;
                b += v & 0xFF;
                ++n;
            } else if (!any) {
                acc = v;
            } else if (mode == WHITEONBLACK) {
                acc |= v;
            } else if (mode == BLACKONWHITE || mode == HALFTONE) {
                acc &= v;
            }
            any = true;
            if (!average && (mode == COLORONCOLOR)) {
                *out = acc;
                return true;
            }
        }
    if (!any) return false;
    if (average)
        acc = static_cast<uint32_t>(((r + n / 2) / n) << 16 | ((g + n / 2) / n) << 8 | ((b + n / 2) / n));
    *out = acc;
    return true;
}

// A copy onto a colour bitmap where every destination pixel takes one
// source pixel (no shrinking), from a 24- or 32-bit DIB or a colour bitmap:
// row by row, without the per-pixel sampling. False when the transfer is
// not one of these.
bool copyNearest(BitmapRecord &dest, RECT c, RECT d, const Source &src, const std::vector<Span> &xs,
                 const std::vector<Span> &ys) {
    const bool fromBitmap = src.bitmap && src.bitmap->bitsPerPixel == 32;
    const bool fromDib = !src.bitmap && src.bits && src.indices.empty() && src.dib.compression == BI_RGB &&
                         (src.dib.bitsPerPixel == 24 || src.dib.bitsPerPixel == 32);
    if (!fromBitmap && !fromDib) return false;
    // Each column's source byte offset (-1 off the source).
    std::vector<long long> offsets;
    const int bytes = fromDib ? src.dib.bitsPerPixel / 8 : 4;
    for (int x = c.left; x < c.right; ++x) {
        const Span &span = xs[static_cast<size_t>(x - d.left)];
        if (span.count != 1) return false;
        offsets.push_back(span.first >= 0 && span.first < src.width ? static_cast<long long>(span.first) * bytes
                                                                    : -1);
    }
    for (int y = c.top; y < c.bottom; ++y)
        if (ys[static_cast<size_t>(y - d.top)].count != 1) return false;
    const long long *offset = offsets.data();
    const int columns = c.right - c.left;
    for (int y = c.top; y < c.bottom; ++y) {
        const int sy = ys[static_cast<size_t>(y - d.top)].first;
        if (sy < 0 || sy >= src.height) continue;
        const uint8_t *row =
            fromBitmap ? reinterpret_cast<const uint8_t *>(colourRow(*src.bitmap, sy))
                       : src.bits + src.dib.stride *
                                        static_cast<size_t>(src.dib.topDown ? sy : src.dib.height - 1 - sy);
        uint32_t *out = colourRow(dest, y) + c.left;
        for (int k = 0; k < columns; ++k) {
            if (offset[k] < 0) continue;
            const uint8_t *p = row + offset[k];
            out[k] = uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
        }
    }
    return true;
}

// The raster path: every destination pixel of the rectangle by the ROP3.
void transferToBitmap(DcRecord &dc, BitmapRecord &dest, RECT d, const Source &src, int sx, int sy, int sw,
                      int sh, bool mirrorX, bool mirrorY, DWORD rop) {
    const uint8_t r3 = static_cast<uint8_t>((rop >> 16) & 0xFF);
    const bool mono = dest.bitsPerPixel == 1;
    const DcState &s = dc.state;
    RECT c{std::max<LONG>(d.left, 0), std::max<LONG>(d.top, 0), std::min<LONG>(d.right, dest.width),
           std::min<LONG>(d.bottom, dest.height)};
    if (c.left >= c.right || c.top >= c.bottom) return;
    const int dw = d.right - d.left, dh = d.bottom - d.top;
    const bool useSource = ropUsesSource(r3);
    std::vector<Span> xs, ys;
    if (useSource) {
        xs = spans(dw, sx, sw, mirrorX);
        ys = spans(dh, sy, sh, mirrorY);
    }
    BrushTile tile;
    const bool usePattern = ropUsesPattern(r3);
    if (usePattern) {
        BrushRecord *brush = brushOf(s);
        if (brush && brush->style != BS_NULL) tile = brushTile(s, *brush);
        else tile.argb.assign(1, 0xFF000000u);
    }
    const int mode = s.stretchMode;
    // The plain copy between colour bitmaps of one size goes row by row.
    const bool plainCopy = r3 == 0xCC && src.bitmap && src.bitmap->bitsPerPixel == 32 && !mono && dw == sw &&
                           dh == sh && !mirrorX && !mirrorY && !s.clipped;
    if (!plainCopy && r3 == 0xCC && !mono && !s.clipped && copyNearest(dest, c, d, src, xs, ys)) return;
    for (int y = c.top; y < c.bottom; ++y) {
        if (plainCopy) {
            const int srcY = sy + (y - d.top);
            if (srcY < 0 || srcY >= src.height) continue;
            int x0 = c.left, x1 = c.right;
            int srcX0 = sx + (x0 - d.left);
            if (srcX0 < 0) {
                x0 -= srcX0;
                srcX0 = 0;
            }
            x1 = std::min(x1, x0 + (src.width - srcX0));
            if (x1 > x0)
                std::memmove(colourRow(dest, y) + x0, colourRow(*src.bitmap, srcY) + srcX0,
                             static_cast<size_t>(x1 - x0) * 4);
            continue;
        }
        for (int x = c.left; x < c.right; ++x) {
            if (s.clipped && !insideClipRects(s, x, y)) continue;
            uint32_t sv = 0;
            if (useSource && !gather(src, s, mono, mode, xs[static_cast<size_t>(x - d.left)],
                                     ys[static_cast<size_t>(y - d.top)], &sv))
                continue;
            uint32_t pv = 0;
            if (usePattern) {
                const uint32_t t = tile.at(s, x, y);
                pv = mono ? (monoNearest(colourFromPixel(t & 0xFFFFFF)) ? 0xFFFFFFu : 0) : t & 0xFFFFFF;
            }
            if (mono) {
                uint8_t *row = monoRow(dest, y);
                const uint32_t dv = monoBit(row, x) ? 0xFFFFFFu : 0;
                setMonoBit(row, x, applyRop3(r3, pv, sv, dv) & 1);
            } else {
                uint32_t &dv = colourRow(dest, y)[x];
                dv = applyRop3(r3, pv, sv, dv) & 0x00FFFFFFu;
            }
        }
    }
}

// A source area as a cairo image (alpha 0 where the source has nothing).
// An area wholly inside a colour bitmap, without a mask, is the bitmap's
// own words seen as an opaque image: whoever keeps the image (a printer
// page) copies it when it is let go.
cairo_surface_t *sourceImage(const Source &src, const DcState &dest, int sx, int sy, int sw, int sh,
                             const BitmapRecord *mask, int mx, int my) {
    if (src.bitmap && src.bitmap->bitsPerPixel == 32 && !mask && sx >= 0 && sy >= 0 && sw > 0 && sh > 0 &&
        sx <= src.width - sw && sy <= src.height - sh) {
        cairo_surface_t *img = cairo_image_surface_create_for_data(
            reinterpret_cast<unsigned char *>(colourRow(*src.bitmap, sy) + sx), CAIRO_FORMAT_RGB24, sw, sh,
            src.bitmap->stride);
        if (cairo_surface_status(img) == CAIRO_STATUS_SUCCESS) return img;
        cairo_surface_destroy(img);
    }
    unsigned char *data = nullptr;
    int stride = 0;
    cairo_surface_t *img = writableImage(CAIRO_FORMAT_ARGB32, sw, sh, &data, &stride);
    if (!img) return nullptr;
    for (int y = 0; y < sh; ++y) {
        auto *row = reinterpret_cast<uint32_t *>(data + static_cast<size_t>(y) * stride);
        for (int x = 0; x < sw; ++x) {
            Sample s = src.at(sx + x, sy + y);
            bool keep = s.valid;
            if (keep && mask) {
                const int ux = mx + x, uy = my + y;
                keep = ux >= 0 && uy >= 0 && ux < mask->width && uy < mask->height &&
                       (mask->bitsPerPixel == 1
                            ? monoBit(monoRow(*const_cast<BitmapRecord *>(mask), uy), ux)
                            : (colourRow(*const_cast<BitmapRecord *>(mask), uy)[ux] & 0xFFFFFF) != 0);
            }
            row[x] = keep ? 0xFF000000u | toDest(s, src, dest, false) : 0;
        }
    }
    cairo_surface_mark_dirty(img);
    return img;
}

cairo_operator_t operatorFor(uint8_t r3) {
    switch (r3) {
    case 0x88: return CAIRO_OPERATOR_MULTIPLY;   // SRCAND: black stays black
    case 0xEE: return CAIRO_OPERATOR_SCREEN;     // SRCPAINT: white stays white
    case 0x66: return CAIRO_OPERATOR_DIFFERENCE; // SRCINVERT
    default: return CAIRO_OPERATOR_OVER;
    }
}

void fillSolid(DcRecord &dc, RECT r, COLORREF colour) {
    BrushRecord brush;
    brush.style = BS_SOLID;
    brush.colour = colour;
    fillDeviceRect(dc, r, brush);
}

// Printer pages: patterns and solid raster ops as fills, pictures scaled by
// cairo into the destination rectangle.
void transferToPage(DcRecord &dc, double dx, double dy, double dw, double dh, const Source &src, int sx, int sy,
                    int sw, int sh, DWORD rop) {
    cairo_t *cr = dc.printer ? dc.printer->cr : nullptr;
    if (!cr) return;
    const uint8_t r3 = static_cast<uint8_t>((rop >> 16) & 0xFF);
    const RECT whole{static_cast<LONG>(std::floor(std::min(dx, dx + dw))),
                     static_cast<LONG>(std::floor(std::min(dy, dy + dh))),
                     static_cast<LONG>(std::ceil(std::max(dx, dx + dw))),
                     static_cast<LONG>(std::ceil(std::max(dy, dy + dh)))};
    if (r3 == 0x00 || r3 == 0xFF) {
        fillSolid(dc, whole, r3 ? RGB(255, 255, 255) : RGB(0, 0, 0));
        return;
    }
    if (!ropUsesSource(r3)) {
        if (r3 == 0xF0)
            if (BrushRecord *b = brushOf(dc.state)) fillDeviceRect(dc, whole, *b);
        return;
    }
    // Only the part of the source that exists is sent.
    const int x0 = std::max(sx, 0), y0 = std::max(sy, 0);
    const int x1 = std::min(sx + sw, src.width), y1 = std::min(sy + sh, src.height);
    if (x0 >= x1 || y0 >= y1 || sw == 0 || sh == 0) return;
    cairo_surface_t *img = sourceImage(src, dc.state, x0, y0, x1 - x0, y1 - y0, nullptr, 0, 0);
    if (!img) return;
    cairo_save(cr);
    if (dc.state.clipped) {
        cairo_new_path(cr);
        for (const RECT &c : dc.state.clip)
            cairo_rectangle(cr, c.left, c.top, c.right - c.left, c.bottom - c.top);
        cairo_clip(cr);
    }
    cairo_translate(cr, dx, dy);
    cairo_scale(cr, dw / sw, dh / sh);
    cairo_translate(cr, x0 - sx, y0 - sy);
    cairo_set_operator(cr, operatorFor(r3));
    cairo_set_source_surface(cr, img, 0, 0);
    // HALFTONE averages only what it shrinks; enlarging repeats pixels, as
    // on bitmaps.
    const bool shrinks = std::fabs(dw) < std::abs(sw) || std::fabs(dh) < std::abs(sh);
    cairo_pattern_set_filter(cairo_get_source(cr), dc.state.stretchMode == HALFTONE && shrinks
                                                       ? CAIRO_FILTER_GOOD
                                                       : CAIRO_FILTER_NEAREST);
    cairo_rectangle(cr, 0, 0, x1 - x0, y1 - y0);
    cairo_fill(cr);
    cairo_restore(cr);
    cairo_surface_destroy(img);
}

// Everything but the source's reading: the destination's kind decides.
// A source with its own copy of the pixels, palette and colour table it
// reads, for a transfer kept on a deferred bitmap.
struct OwnedSource {
    Source src;
    std::unique_ptr<BitmapRecord> bitmap;
    std::vector<uint8_t> bits;
    std::vector<RGBQUAD> colours, palette;
};

std::shared_ptr<const OwnedSource> ownSource(const Source &src) {
    auto own = std::make_shared<OwnedSource>();
    own->src = src;
    if (src.bitmap) {
        own->bitmap = copyBitmap(*src.bitmap);
        own->src.bitmap = own->bitmap.get();
    }
    if (src.bits) {
        own->bits.assign(src.bits, src.bits + src.dib.stride * static_cast<size_t>(src.dib.height));
        own->src.bits = own->bits.data();
    }
    if (src.dib.colours) {
        own->colours.assign(src.dib.colours, src.dib.colours + src.dib.colourCount);
        own->src.dib.colours = own->colours.data();
    }
    if (src.palette) {
        own->palette.assign(src.palette, src.palette + src.paletteSize);
        own->src.palette = own->palette.data();
    }
    return own;
}

// Keeps the transfer on a deferred destination with a copy of its source, so
// later changes to the source do not reach it.
bool deferTransfer(DcRecord &dc, RECT d, const Source &src, int sx, int sy, int sw, int sh, bool mirrorX,
                   bool mirrorY, DWORD rop) {
    const BitmapRecord *dest = surfaceShapeOf(dc);
    if (!dest || !dest->deferred) return false;
    std::shared_ptr<const OwnedSource> own;
    try {
        own = ownSource(src);
    } catch (const std::bad_alloc &) {
        return false; // drawn at once
    }
    return deferDraw(dc, [=](DcRecord &t) {
        if (BitmapRecord *b = surfaceOf(t))
            transferToBitmap(t, *b, d, own->src, sx, sy, sw, sh, mirrorX, mirrorY, rop);
    });
}

BOOL transfer(DcRecord &dc, int x, int y, int w, int h, const Source &src, int sx, int sy, int sw, int sh,
              DWORD rop) {
    if (w == 0 || h == 0) return TRUE;
    // Positions this far out reach no pixel of any bitmap.
    if (std::abs(static_cast<long long>(x)) > MAX_POSITION ||
        std::abs(static_cast<long long>(y)) > MAX_POSITION ||
        std::abs(static_cast<long long>(sx)) > MAX_POSITION ||
        std::abs(static_cast<long long>(sy)) > MAX_POSITION)
        return TRUE;
    if (std::abs(static_cast<long long>(w)) > MAX_SIDE || std::abs(static_cast<long long>(h)) > MAX_SIDE ||
        std::abs(static_cast<long long>(sw)) > MAX_SIDE || std::abs(static_cast<long long>(sh)) > MAX_SIDE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (dc.kind == DcKind::Printer) {
        transferToPage(dc, x, y, w, h, src, sx, sy, sw, sh, rop);
        return TRUE;
    }
    const bool mirrorX = (w < 0) != (sw < 0), mirrorY = (h < 0) != (sh < 0);
    RECT d{std::min(x, x + w), std::min(y, y + h), std::max(x, x + w), std::max(y, y + h)};
    const int sx0 = std::min(sx, sx + sw), sy0 = std::min(sy, sy + sh);
    if (deferTransfer(dc, d, src, sx0, sy0, std::abs(sw), std::abs(sh), mirrorX, mirrorY, rop)) return TRUE;
    BitmapRecord *dest = surfaceOf(dc);
    if (!dest) return TRUE; // displays keep no pixels
    transferToBitmap(dc, *dest, d, src, sx0, sy0, std::abs(sw), std::abs(sh), mirrorX, mirrorY, rop);
    return TRUE;
}

// A memory DC as a source; a copy when it is also the destination.
bool sourceFromDc(DcRecord &srcDc, Source *out, std::unique_ptr<BitmapRecord> *copy, DcRecord &dest) {
    BitmapRecord *b = surfaceOf(srcDc);
    if (!b) return false;
    if (&srcDc == &dest) {
        *copy = copyBitmap(*b);
        b = copy->get();
    }
    out->bitmap = b;
    out->width = b->width;
    out->height = b->height;
    out->background = srcDc.state.bkColour;
    return true;
}

// Decodes RLE8/RLE4 rows, bottom row first, into palette indices; stops at
// the end of the data and never writes outside the picture.
bool decodeRle(const uint8_t *data, size_t size, int bitsPerPixel, int width, int height,
               std::vector<int16_t> *out) {
    if (static_cast<long long>(width) * height > MAX_DECODED_PIXELS) return false;
    try {
        out->assign(static_cast<size_t>(width) * height, -1);
    } catch (const std::bad_alloc &) {
        return false;
    }
    long long x = 0, line = 0;
    auto put = [&](int index) {
        if (x >= 0 && x < width && line >= 0 && line < height)
            (*out)[static_cast<size_t>(height - 1 - line) * width + static_cast<size_t>(x)] =
                static_cast<int16_t>(index);
        ++x;
    };
    size_t p = 0;
    while (p + 1 < size && line < height) {
        const uint8_t a = data[p], b = data[p + 1];
        p += 2;
        if (a > 0) {
            for (int i = 0; i < a; ++i) put(bitsPerPixel == 8 ? b : (i % 2 ? b & 15 : b >> 4));
            continue;
        }
        if (b == 0) {
            x = 0;
            ++line;
        } else if (b == 1) {
            break;
        } else if (b == 2) {
            if (p + 1 >= size) break;
            x += data[p];
            line += data[p + 1];
            p += 2;
        } else {
            const size_t bytes = bitsPerPixel == 8 ? b : (b + 1u) / 2;
            if (p + bytes > size) break;
            for (int i = 0; i < b; ++i)
                put(bitsPerPixel == 8 ? data[p + i] : (i % 2 ? data[p + i / 2] & 15 : data[p + i / 2] >> 4));
            p += (bytes + 1) & ~static_cast<size_t>(1);
        }
    }
    return true;
}

bool sourceFromDib(const void *bits, const BITMAPINFO *info, UINT usage, Source *out) {
    if (!bits || !info) return false;
    const BITMAPINFOHEADER &h = info->bmiHeader;
    if (h.biSize < sizeof(BITMAPINFOHEADER)) return false;
    out->fromDib = true;
    if (h.biCompression == BI_RLE8 || h.biCompression == BI_RLE4) {
        const int bpp = h.biCompression == BI_RLE8 ? 8 : 4;
        // Compressed pictures are bottom-up and carry their byte count.
        if (h.biBitCount != bpp || h.biWidth <= 0 || h.biWidth > MAX_SIDE || h.biHeight <= 0 ||
            h.biHeight > MAX_SIDE || h.biSizeImage == 0 || usage != DIB_RGB_COLORS)
            return false;
        const DWORD entries = h.biClrUsed ? h.biClrUsed : (1u << bpp);
        if (entries > (1u << bpp)) return false;
        out->palette = reinterpret_cast<const RGBQUAD *>(reinterpret_cast<const uint8_t *>(info) + h.biSize);
        out->paletteSize = static_cast<int>(entries);
        out->width = h.biWidth;
        out->height = h.biHeight;
        return decodeRle(static_cast<const uint8_t *>(bits), h.biSizeImage, bpp, h.biWidth, h.biHeight,
                         &out->indices);
    }
    if (!parseDib(info, usage, &out->dib)) return false;
    out->bits = static_cast<const uint8_t *>(bits);
    out->width = out->dib.width;
    out->height = out->dib.height;
    return true;
}

} // namespace

} // namespace win::gdi

namespace win {

using namespace gdi;

BOOL StretchBlt(HDC dest, int x, int y, int w, int h, HDC source, int sx, int sy, int sw, int sh, DWORD rop) {
    DcRecord *d = findDc(dest);
    if (!d) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (isMetafileDc(*d)) return emfrec::blt(*d, x, y, w, h, findDc(source), sx, sy, sw, sh, rop, true);
    const uint8_t r3 = static_cast<uint8_t>((rop >> 16) & 0xFF);
    Source src;
    std::unique_ptr<BitmapRecord> copy;
    if (ropUsesSource(r3)) {
        DcRecord *s = findDc(source);
        // Printers and displays cannot be read back.
        if (!s || !sourceFromDc(*s, &src, &copy, *d)) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
    }
    return transfer(*d, x, y, w, h, src, sx, sy, sw, sh, rop);
}

BOOL BitBlt(HDC dest, int x, int y, int w, int h, HDC source, int sx, int sy, DWORD rop) {
    if (DcRecord *m = metafileDc(dest))
        return emfrec::blt(*m, x, y, w, h, findDc(source), sx, sy, w, h, rop, false);
    return StretchBlt(dest, x, y, w, h, source, sx, sy, w, h, rop);
}

BOOL PatBlt(HDC dest, int x, int y, int w, int h, DWORD rop) {
    const uint8_t r3 = static_cast<uint8_t>((rop >> 16) & 0xFF);
    if (ropUsesSource(r3)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (DcRecord *m = metafileDc(dest)) return emfrec::blt(*m, x, y, w, h, nullptr, 0, 0, w, h, rop, false);
    return StretchBlt(dest, x, y, w, h, nullptr, 0, 0, w, h, rop);
}

int StretchDIBits(HDC dest, int x, int y, int w, int h, int sx, int sy, int sw, int sh, const void *bits,
                  const BITMAPINFO *info, UINT usage, DWORD rop) {
    DcRecord *d = findDc(dest);
    if (!d) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    if (isMetafileDc(*d)) return emfrec::stretchDib(*d, x, y, w, h, sx, sy, sw, sh, bits, info, usage, rop);
    Source src;
    if (!sourceFromDib(bits, info, usage, &src)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // The source rectangle of a bottom-up picture is counted from its bottom row.
    if (std::llabs(sh) > MAX_SIDE || std::llabs(sw) > MAX_SIDE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (std::llabs(sy) > MAX_POSITION) return src.height; // reaches no row
    const bool bottomUp = info->bmiHeader.biHeight > 0;
    const int top = bottomUp ? src.height - (std::min(sy, sy + sh) + std::abs(sh)) : std::min(sy, sy + sh);
    const int srcY = sh < 0 ? top + std::abs(sh) : top;
    if (!transfer(*d, x, y, w, h, src, sx, srcY, sw, sh, rop)) return 0;
    return src.height;
}

BOOL PlgBlt(HDC dest, const POINT *pts, HDC source, int sx, int sy, int w, int h, HBITMAP mask, int mx,
            int my) {
    DcRecord *d = findDc(dest);
    DcRecord *s = findDc(source);
    if (!d || !s || !pts || w <= 0 || h <= 0 || w > MAX_SIDE || h > MAX_SIDE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    BitmapRecord *maskBitmap = nullptr;
    if (mask) {
        maskBitmap = findBitmap(mask);
        if (!maskBitmap) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
    }
    if (isMetafileDc(*d)) return emfrec::plgBlt(*d, pts, *s, sx, sy, w, h, maskBitmap, mx, my);
    Source src;
    std::unique_ptr<BitmapRecord> copy;
    if (!sourceFromDc(*s, &src, &copy, *d)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    for (long long v : {static_cast<long long>(sx), static_cast<long long>(sy), static_cast<long long>(mx),
                        static_cast<long long>(my)})
        if (std::abs(v) > MAX_POSITION) return TRUE; // reaches no pixel
    for (int i = 0; i < 3; ++i)
        if (std::abs(static_cast<long long>(pts[i].x)) > MAX_POSITION ||
            std::abs(static_cast<long long>(pts[i].y)) > MAX_POSITION)
            return TRUE;
    // Source unit steps in destination space.
    const double ax = (pts[1].x - pts[0].x) / static_cast<double>(w),
                 ay = (pts[1].y - pts[0].y) / static_cast<double>(w);
    const double bx = (pts[2].x - pts[0].x) / static_cast<double>(h),
                 by = (pts[2].y - pts[0].y) / static_cast<double>(h);
    const double det = ax * by - ay * bx;
    if (std::fabs(det) < 1e-12) return TRUE;
    if (d->kind == DcKind::Printer) {
        cairo_t *cr = d->printer ? d->printer->cr : nullptr;
        if (!cr) return TRUE;
        cairo_surface_t *img = sourceImage(src, d->state, sx, sy, w, h, maskBitmap, mx, my);
        if (!img) return FALSE;
        cairo_save(cr);
        cairo_matrix_t m;
        cairo_matrix_init(&m, ax, ay, bx, by, pts[0].x, pts[0].y);
        cairo_transform(cr, &m);
        cairo_set_source_surface(cr, img, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
        cairo_rectangle(cr, 0, 0, w, h);
        cairo_fill(cr);
        cairo_restore(cr);
        cairo_surface_destroy(img);
        return TRUE;
    }
    BitmapRecord *out = surfaceOf(*d);
    if (!out) return TRUE;
    const bool mono = out->bitsPerPixel == 1;
    const double cxs[4] = {static_cast<double>(pts[0].x), static_cast<double>(pts[1].x),
                           static_cast<double>(pts[2].x), pts[1].x + pts[2].x - static_cast<double>(pts[0].x)};
    const double cys[4] = {static_cast<double>(pts[0].y), static_cast<double>(pts[1].y),
                           static_cast<double>(pts[2].y), pts[1].y + pts[2].y - static_cast<double>(pts[0].y)};
    const int x0 = std::max(0, static_cast<int>(std::floor(*std::min_element(cxs, cxs + 4))));
    const int y0 = std::max(0, static_cast<int>(std::floor(*std::min_element(cys, cys + 4))));
    const int x1 = std::min(out->width, static_cast<int>(std::ceil(*std::max_element(cxs, cxs + 4))) + 1);
    const int y1 = std::min(out->height, static_cast<int>(std::ceil(*std::max_element(cys, cys + 4))) + 1);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            if (d->state.clipped && !insideClipRects(d->state, x, y)) continue;
            // The source point under this pixel's centre.
            const double px = x + 0.5 - pts[0].x, py = y + 0.5 - pts[0].y;
            const double u = (px * by - py * bx) / det, v = (ax * py - ay * px) / det;
            if (u < 0 || v < 0 || u >= w || v >= h) continue;
            const int su = static_cast<int>(u), sv = static_cast<int>(v);
            if (maskBitmap) {
                const int ux = mx + su, uy = my + sv;
                if (ux < 0 || uy < 0 || ux >= maskBitmap->width || uy >= maskBitmap->height) continue;
                const bool on = maskBitmap->bitsPerPixel == 1
                                    ? monoBit(monoRow(*maskBitmap, uy), ux)
                                    : (colourRow(*maskBitmap, uy)[ux] & 0xFFFFFF) != 0;
                if (!on) continue;
            }
            Sample smp = src.at(sx + su, sy + sv);
            if (!smp.valid) continue;
            const uint32_t v32 = toDest(smp, src, d->state, mono);
            if (mono) setMonoBit(monoRow(*out, y), x, v32 != 0);
            else colourRow(*out, y)[x] = v32;
        }
    return TRUE;
}

} // namespace win
