// Transfers that mix or pick pixels: AlphaBlend, TransparentBlt and MaskBlt;
// GradientFill; SetDIBitsToDevice. Sources are memory DCs; destinations are
// memory bitmaps (pixel by pixel, nearest source pixel) or printer pages
// (through cairo).
#include <cairo.h>

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/gdi_raster.h"
#include "platform/gdi_region.h"

namespace win::gdi {

namespace {

// Together these bounds keep sums such as `my + h` in maskBands inside int: 268435456 + 262144 is
// far below its limit. Products of two sides can reach 2^36, which is why the scaling formula in
// `nearest` works in 64 bits.
constexpr int MAX_SIDE = 1 << 18;
constexpr long long MAX_POSITION = 1 << 28;

// A memory DC's bitmap read as 0xAARRGGBB words: the fourth byte of colour
// bitmaps as it is stored (DIB sections carry alpha there), monochrome bits
// in the destination's text and background colours with alpha 255.
struct SourcePixels {
    // Borrowed, not owned: sourceOf fills it in from the source DC for the length of one transfer.
    BitmapRecord *bitmap = nullptr;
    COLORREF text = 0, background = 0;
    // Coordinates are not checked here. AlphaBlend and TransparentBlt verify that the whole source
    // rectangle lies inside the bitmap before the first read.
    uint32_t at(int x, int y) const {
        if (bitmap->bitsPerPixel == 1)
            return 0xFF000000u |
                   pixelFromColour(colourFromMono(monoBit(monoRow(*bitmap, y), x), text, background));
        return colourRow(*bitmap, y)[x];
    }
};

// Fails when the handle is no DC or the DC has no surface to read. The two colours come from the
// destination's state, so a monochrome source is coloured by the DC it is drawn to.
bool sourceOf(HDC source, const DcState &dest, SourcePixels *out) {
    DcRecord *s = findDc(source);
    BitmapRecord *b = s ? surfaceOf(*s) : nullptr;
    if (!b) return false;
    out->bitmap = b;
    out->text = dest.textColour;
    out->background = dest.bkColour;
    return true;
}

// A corner of a shaded figure: where it is and its colour there.
struct ShadedPoint {
    double x, y;
    std::array<double, 3> colour;
};

// The part of a convex figure inside the box, colours taken along its
// edges as the shading runs between their ends.
std::vector<ShadedPoint> clipToBox(std::vector<ShadedPoint> figure, const RECT &box) {
    // The callback makes the new corner where an edge crosses the box, `t` being the fraction of
    // the way from a to b. An edge from x 0 to 100 whose red runs from 0 to 1, cut at t = 0.25,
    // gets a corner at x 25 with red 0.25.
    return cutToBox(std::move(figure), box, [](const ShadedPoint &a, const ShadedPoint &b, double t) {
        ShadedPoint p{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, {}};
        for (int c = 0; c < 3; ++c) p.colour[c] = a.colour[c] + (b.colour[c] - a.colour[c]) * t;
        return p;
    });
}

// A shaded triangle as cairo's mesh patches: itself when it lies within
// the box, else the fan of its part inside the box, so that the shading's
// cost follows what can be painted, not the triangle's size. False when no
// part of it lies inside.
bool addShadedTriangle(cairo_pattern_t *mesh, const ShadedPoint (&corners)[3], const RECT &box,
                       std::vector<ShadedPoint> &outline) {
    // Corners lying exactly on the box's edge count as within, so such a triangle is passed on
    // uncut.
    bool within = true;
    for (const ShadedPoint &p : corners)
        within = within && p.x >= box.left && p.x <= box.right && p.y >= box.top && p.y <= box.bottom;
    outline = within ? std::vector<ShadedPoint>(corners, corners + 3)
                     : clipToBox(std::vector<ShadedPoint>(corners, corners + 3), box);
    // Fewer than three corners enclose no area. The mesh then has no patch from this call, and the
    // caller must not paint with it.
    if (outline.size() < 3) return false;
    // The cut figure is convex, so triangles sharing its first corner cover it without overlap:
    // five corners give 0-1-2, 0-2-3 and 0-3-4.
    for (size_t k = 1; k + 1 < outline.size(); ++k) {
        const ShadedPoint *fan[3] = {&outline[0], &outline[k], &outline[k + 1]};
        cairo_mesh_pattern_begin_patch(mesh);
        cairo_mesh_pattern_move_to(mesh, fan[0]->x, fan[0]->y);
        cairo_mesh_pattern_line_to(mesh, fan[1]->x, fan[1]->y);
        // Two lines are enough, as ending the patch closes the third side back to its first
        // corner.
        cairo_mesh_pattern_line_to(mesh, fan[2]->x, fan[2]->y);
        for (unsigned c = 0; c < 3; ++c)
            cairo_mesh_pattern_set_corner_color_rgb(mesh, c, fan[c]->colour[0], fan[c]->colour[1],
                                                    fan[c]->colour[2]);
        cairo_mesh_pattern_end_patch(mesh);
    }
    return true;
}

// Zero and negative sizes are refused, so mirrored transfers do not pass here, and the divisor in
// `nearest` cannot be zero.
bool sizesSound(int w, int h, int sw, int sh) {
    return w > 0 && h > 0 && sw > 0 && sh > 0 && w <= MAX_SIDE && h <= MAX_SIDE && sw <= MAX_SIDE &&
           sh <= MAX_SIDE;
}

// Tells positions too distant for the int arithmetic that follows. The blits here treat such a
// destination as nothing to paint and report success, not an error.
bool farOut(std::initializer_list<long long> values) {
    for (long long v : values)
        if (std::llabs(v) > MAX_POSITION) return true;
    return false;
}

// The source pixel under destination pixel i of n covering m source pixels.
int nearest(int i, int n, int m) { return static_cast<int>((2LL * i + 1) * m / (2LL * n)); }

// Writes a colour word (alpha ignored) into a memory bitmap.
void putPixel(BitmapRecord &b, int x, int y, uint32_t rgb) {
    // In a colour bitmap the fourth byte is stored as 0, whatever the source word held there.
    if (b.bitsPerPixel == 1) setMonoBit(monoRow(b, y), x, monoNearest(colourFromPixel(rgb & 0xFFFFFF)));
    else colourRow(b, y)[x] = rgb & 0x00FFFFFFu;
}

// Monochrome bits read as plain white or black here, unlike SourcePixels::at, which gives them the
// text and background colours.
uint32_t getPixel(BitmapRecord &b, int x, int y) {
    if (b.bitsPerPixel == 1) return monoBit(monoRow(b, y), x) ? 0xFFFFFFu : 0;
    return colourRow(b, y)[x] & 0x00FFFFFFu;
}

// Calls f(x, y, sourceX, sourceY) for every destination pixel of the
// rectangle that the bitmap and the clip let through.
template <class F> void forEachDestPixel(DcRecord &dc, BitmapRecord &dest, int x, int y, int w, int h, int sx,
                                         int sy, int sw, int sh, F &&f) {
    const int x0 = std::max(x, 0), y0 = std::max(y, 0);
    // The sum is taken in 64 bits before it is cut to the bitmap's width, so a large x cannot wrap
    // round.
    const int x1 = static_cast<int>(std::min<long long>(static_cast<long long>(x) + w, dest.width));
    const int y1 = static_cast<int>(std::min<long long>(static_cast<long long>(y) + h, dest.height));
    for (int py = y0; py < y1; ++py) {
        // The offset counts from the rectangle's own edge, not from the cut one, so cutting does
        // not shift the picture: with y at -5 the first row painted is row 5 of the rectangle.
        // Sampling is at pixel centres, so two destination rows over six source rows take rows 1
        // and 4.
        const int srcY = sy + nearest(py - y, h, sh);
        for (int px = x0; px < x1; ++px) {
            if (!insideClipRects(dc.state, px, py)) continue;
            f(px, py, sx + nearest(px - x, w, sw), srcY);
        }
    }
}

// A source area as a premultiplied cairo image, each pixel through `pick`
// (0xAARRGGBB, premultiplied).
template <class Pick>
cairo_surface_t *imageOf(const SourcePixels &src, int sx, int sy, int sw, int sh, Pick &&pick) {
    // The caller owns the returned image and must destroy it; null means that no image could be
    // made. The source area must already lie inside the bitmap.
    unsigned char *data = nullptr;
    int stride = 0;
    cairo_surface_t *img = writableImage(CAIRO_FORMAT_ARGB32, sw, sh, &data, &stride);
    if (!img) return nullptr;
    for (int y = 0; y < sh; ++y) {
        auto *row = reinterpret_cast<uint32_t *>(data + static_cast<size_t>(y) * stride);
        for (int x = 0; x < sw; ++x) row[x] = pick(src.at(sx + x, sy + y));
    }
    // The pixels were written straight into the image's memory, and cairo has to be told before it
    // uses the surface again.
    cairo_surface_mark_dirty(img);
    return img;
}

// Paints an image scaled into a destination rectangle of a printer page.
void paintImageOnPage(DcRecord &dc, cairo_surface_t *img, int x, int y, int w, int h, int sw, int sh,
                      double alpha) {
    // Without a printer context or an image nothing is painted and no error is raised, so callers
    // may pass on a null image.
    cairo_t *cr = dc.printer ? dc.printer->cr : nullptr;
    if (!cr || !img) return;
    cairo_save(cr);
    if (dc.state.clipped) {
        // The clip is set before the translation and scaling below, so it stays in device
        // coordinates. All rectangles go into one path and clip as their union; a clipped state
        // with an empty list gives an empty path, which lets nothing through.
        cairo_new_path(cr);
        for (const RECT &c : dc.state.clip)
            cairo_rectangle(cr, c.left, c.top, c.right - c.left, c.bottom - c.top);
        cairo_clip(cr);
    }
    cairo_translate(cr, x, y);
    // From here one user unit is one source pixel: 100 source columns on a width of 300 scale by
    // 3. That is why the image and its rectangle are given in source sizes.
    cairo_scale(cr, static_cast<double>(w) / sw, static_cast<double>(h) / sh);
    cairo_set_source_surface(cr, img, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr),
                             dc.state.stretchMode == HALFTONE ? CAIRO_FILTER_GOOD : CAIRO_FILTER_NEAREST);
    // This second clip intersects the first and holds the paint, including smoothed edges, to the
    // destination rectangle.
    cairo_rectangle(cr, 0, 0, sw, sh);
    cairo_clip(cr);
    cairo_paint_with_alpha(cr, alpha);
    cairo_restore(cr);
}

uint8_t channel(uint32_t v, int shift) { return static_cast<uint8_t>(v >> shift); }

// Source over destination, one 0xAARRGGBB source word already scaled by
// the constant alpha.
uint32_t blendOver(uint32_t s, uint32_t d, bool perPixel, unsigned constant) {
    uint32_t out = 0;
    // With per-pixel alpha the source channels are taken as premultiplied, so they are scaled by
    // the constant only, while the destination is weighted by what the combined alpha leaves.
    const unsigned a = perPixel ? channel(s, 24) * constant / 255 : constant;
    for (int shift : {0, 8, 16}) {
        const unsigned sc = channel(s, shift), dc = channel(d, shift);
        // Adding 127 rounds to the nearest value. With alpha 128, source channel 64, constant 255
        // and destination 100 the sum is 16320 + 12700 + 127, which gives 114.
        const unsigned v = perPixel ? (sc * constant + dc * (255 - a) + 127) / 255
                                    : (sc * constant + dc * (255 - constant) + 127) / 255;
        // A source channel larger than its alpha can push the sum past 255. Without the limit it
        // would spill into the next channel's bits.
        out |= std::min(v, 255u) << shift;
    }
    return out;
}

// Each row's runs of set pixels become rectangles one pixel high, moved by (dx, dy) into
// destination coordinates. Parts of the area outside the mask bitmap yield no rectangles and so
// count as unset.
Bands maskBands(BitmapRecord &mask, int mx, int my, int w, int h, int dx, int dy) {
    std::vector<RECT> rects;
    for (int y = std::max(my, 0); y < std::min(my + h, mask.height); ++y) {
        int run = -1;
        const int xEnd = std::min(mx + w, mask.width);
        // The loop takes one step past the last column, where `on` is false without a read, so
        // that a run reaching the row's end is closed too. Bits 0 1 1 0 1 give the runs [1, 3) and
        // [4, 5).
        for (int x = std::max(mx, 0); x <= xEnd; ++x) {
            const bool on = x < xEnd && (mask.bitsPerPixel == 1 ? monoBit(monoRow(mask, y), x)
                                                                : (colourRow(mask, y)[x] & 0xFFFFFF) != 0);
            if (on && run < 0) run = x;
            if (!on && run >= 0) {
                rects.push_back(RECT{run + dx, y + dy, x + dx, y + 1 + dy});
                run = -1;
            }
        }
    }
    return bandsOf(std::move(rects));
}

// Full intensity is 0xFF00, an 8-bit value in the high byte, so 0x8000 becomes 128/255. Values
// above 0xFF00 are held at 1.
double unitColour(COLOR16 c) { return std::min(1.0, c / 65280.0); }

} // namespace

} // namespace win::gdi

namespace win {

using namespace gdi;

BOOL AlphaBlend(HDC dest, int x, int y, int w, int h, HDC source, int sx, int sy, int sw, int sh,
                BLENDFUNCTION blend) {
    DcRecord *d = findDc(dest);
    SourcePixels src;
    if (!d || !sourceOf(source, d->state, &src) || blend.BlendOp != AC_SRC_OVER || !sizesSound(w, h, sw, sh)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The source rectangle must lie inside the source bitmap.
    if (sx < 0 || sy < 0 || sw > src.bitmap->width - sx || sh > src.bitmap->height - sy) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (farOut({x, y})) return TRUE;
    const bool perPixel = (blend.AlphaFormat & AC_SRC_ALPHA) != 0;
    const unsigned constant = blend.SourceConstantAlpha;
    if (d->kind == DcKind::Printer) {
        cairo_surface_t *img = imageOf(src, sx, sy, sw, sh, [&](uint32_t s) {
            // Without AC_SRC_ALPHA the stored fourth byte has no meaning for the blend, so the
            // image is made opaque. The constant alpha is applied later, when the image is
            // painted.
            if (!perPixel) return 0xFF000000u | (s & 0xFFFFFF);
            // Premultiplied channels cannot exceed their alpha.
            const uint32_t a = channel(s, 24);
            uint32_t v = a << 24;
            for (int shift : {0, 8, 16}) v |= std::min<uint32_t>(channel(s, shift), a) << shift;
            return v;
        });
        paintImageOnPage(*d, img, x, y, w, h, sw, sh, constant / 255.0);
        if (img) cairo_surface_destroy(img);
        return TRUE;
    }
    BitmapRecord *out = surfaceOf(*d);
    // A destination that is neither a printer nor backed by a bitmap has no pixels to change,
    // which counts as success.
    if (!out) return TRUE;
    forEachDestPixel(*d, *out, x, y, w, h, sx, sy, sw, sh, [&](int px, int py, int qx, int qy) {
        putPixel(*out, px, py, blendOver(src.at(qx, qy), getPixel(*out, px, py), perPixel, constant));
    });
    return TRUE;
}

BOOL TransparentBlt(HDC dest, int x, int y, int w, int h, HDC source, int sx, int sy, int sw, int sh,
                    UINT transparent) {
    DcRecord *d = findDc(dest);
    SourcePixels src;
    if (!d || !sourceOf(source, d->state, &src) || !sizesSound(w, h, sw, sh) || sx < 0 || sy < 0 ||
        sw > src.bitmap->width - sx || sh > src.bitmap->height - sy) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (farOut({x, y})) return TRUE;
    // The key is brought into the pixel layout of the source words. For a monochrome source it is
    // compared with the destination's text or background colour, since that is what
    // SourcePixels::at returns.
    const uint32_t key = pixelFromColour(plainColour(transparent));
    if (d->kind == DcKind::Printer) {
        cairo_surface_t *img = imageOf(src, sx, sy, sw, sh, [&](uint32_t s) {
            // The fourth byte takes no part in the comparison. Key pixels become a zero word,
            // fully transparent in premultiplied form, and all others are made opaque.
            return (s & 0xFFFFFF) == key ? 0u : 0xFF000000u | (s & 0xFFFFFF);
        });
        paintImageOnPage(*d, img, x, y, w, h, sw, sh, 1);
        if (img) cairo_surface_destroy(img);
        return TRUE;
    }
    BitmapRecord *out = surfaceOf(*d);
    if (!out) return TRUE;
    forEachDestPixel(*d, *out, x, y, w, h, sx, sy, sw, sh, [&](int px, int py, int qx, int qy) {
        const uint32_t s = src.at(qx, qy) & 0xFFFFFF;
        // Key pixels are skipped, not blended, so the destination beneath them keeps its stored
        // word.
        if (s != key) putPixel(*out, px, py, s);
    });
    return TRUE;
}

BOOL MaskBlt(HDC dest, int x, int y, int w, int h, HDC source, int sx, int sy, HBITMAP mask, int mx, int my,
             DWORD rop4) {
    DcRecord *d = findDc(dest);
    if (!d) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // The low 24 bits hold the foreground operation and the top byte the background one, moved
    // down to where a ternary operation keeps its index. 0xAACC0020 splits into 0x00CC0020 and
    // 0x00AA0000.
    const DWORD fore = rop4 & 0x00FFFFFFu, back = (rop4 >> 8) & 0x00FF0000u;
    // With no mask the foreground operation covers the whole rectangle.
    if (!mask) return BitBlt(dest, x, y, w, h, source, sx, sy, fore);
    BitmapRecord *m = findBitmap(mask);
    if (!m || m->bitsPerPixel != 1 || w <= 0 || h <= 0 || w > MAX_SIDE || h > MAX_SIDE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (farOut({x, y, mx, my})) return TRUE;
    // The foreground operation where the mask is set, the background one
    // elsewhere: each one under the clip cut to its part of the mask.
    const Bands set = maskBands(*m, mx, my, w, h, x - mx, y - my);
    // BitBlt reads its clip from the DC, so the clip is replaced for each pass. Both the flag and
    // the list are kept, because an unclipped DC must come back as unclipped.
    const bool wasClipped = d->state.clipped;
    const std::vector<RECT> before = d->state.clip;
    const Bands clip = clipBandsOf(*d);
    BOOL ok = TRUE;
    // The two parts do not overlap, so no pixel gets both operations. The second also holds clip
    // areas beyond the rectangle, but the BitBlt's own rectangle bounds what it touches.
    for (const auto &[part, rop] : {std::pair<Bands, DWORD>{combineBands(clip, set, RGN_AND), fore},
                                    std::pair<Bands, DWORD>{combineBands(clip, set, RGN_DIFF), back}}) {
        if (part.empty()) continue;
        // The DC is looked up again by handle on each pass, so nothing here depends on `d` staying
        // valid across a BitBlt.
        if (DcRecord *again = findDc(dest)) setClipBands(again->state, part);
        // BitBlt stands left of `&&`, so the second pass still runs when the first has failed.
        ok = BitBlt(dest, x, y, w, h, source, sx, sy, rop) && ok;
    }
    if (DcRecord *again = findDc(dest)) {
        again->state.clipped = wasClipped;
        again->state.clip = before;
    }
    return ok;
}

BOOL GradientFill(HDC dc, const TRIVERTEX *v, ULONG vertexCount, const void *mesh, ULONG meshCount,
                  ULONG mode) {
    DcRecord *d = findDc(dc);
    if (!d || !v || !mesh || vertexCount == 0 || mode > GRADIENT_FILL_TRIANGLE || vertexCount > (1u << 20) ||
        meshCount > (1u << 20)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Both pointers view the same array; `mode` decides which one may be read.
    const auto *rects = static_cast<const GRADIENT_RECT *>(mesh);
    const auto *triangles = static_cast<const GRADIENT_TRIANGLE *>(mesh);
    // All indices are checked before anything is drawn, so a bad entry late in the mesh does not
    // leave a half-painted figure.
    for (ULONG i = 0; i < meshCount; ++i) {
        const bool inside = mode == GRADIENT_FILL_TRIANGLE
                                ? triangles[i].Vertex1 < vertexCount && triangles[i].Vertex2 < vertexCount &&
                                      triangles[i].Vertex3 < vertexCount
                                : rects[i].UpperLeft < vertexCount && rects[i].LowerRight < vertexCount;
        if (!inside) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
    }
    // Coordinates are held to 4194304 either way, which keeps the bounds below, with their extra
    // unit on each side, well inside LONG.
    auto coord = [](LONG c) { return static_cast<double>(std::clamp<LONG>(c, -(1 << 22), 1 << 22)); };
    auto colour = [](const TRIVERTEX &t) {
        return std::array<double, 3>{unitColour(t.Red), unitColour(t.Green), unitColour(t.Blue)};
    };
    // The shading is worked out only a few pixels beyond what can be painted.
    const RECT paintable = paintableBox(*d, PAINTABLE_MARGIN);
    for (ULONG i = 0; i < meshCount; ++i) {
        std::vector<DPoint> corners;
        if (mode == GRADIENT_FILL_TRIANGLE) {
            for (ULONG k : {triangles[i].Vertex1, triangles[i].Vertex2, triangles[i].Vertex3})
                corners.push_back(DPoint{coord(v[k].x), coord(v[k].y)});
        } else {
            const TRIVERTEX &a = v[rects[i].UpperLeft], &b = v[rects[i].LowerRight];
            corners = {{coord(a.x), coord(a.y)}, {coord(b.x), coord(b.y)}};
        }
        // The extremes are sorted from the corners themselves, so a rectangle whose UpperLeft lies
        // right of or below its LowerRight still gets proper bounds.
        double l = 1e18, t = 1e18, r = -1e18, b = -1e18;
        for (const DPoint &p : corners) {
            l = std::min(l, p.x);
            t = std::min(t, p.y);
            r = std::max(r, p.x);
            b = std::max(b, p.y);
        }
        const RECT bounds{static_cast<LONG>(std::floor(l)) - 1, static_cast<LONG>(std::floor(t)) - 1,
                          static_cast<LONG>(std::ceil(r)) + 1, static_cast<LONG>(std::ceil(b)) + 1};
        paintOnSurface(*d, bounds, [&](cairo_t *cr) {
            cairo_pattern_t *pat = nullptr;
            if (mode == GRADIENT_FILL_TRIANGLE) {
                const ULONG ids[3] = {triangles[i].Vertex1, triangles[i].Vertex2, triangles[i].Vertex3};
                ShadedPoint shaded[3];
                // `corners` was filled in the order Vertex1, Vertex2, Vertex3, and `ids` must keep
                // that order so that each position gets its own colour.
                for (unsigned k = 0; k < 3; ++k) shaded[k] = {corners[k].x, corners[k].y, colour(v[ids[k]])};
                pat = cairo_pattern_create_mesh();
                std::vector<ShadedPoint> outline;
                // No part of the triangle can be painted: the pattern is released here because the
                // early return skips the release at the end.
                if (!addShadedTriangle(pat, shaded, paintable, outline)) {
                    cairo_pattern_destroy(pat);
                    return;
                }
                // The filled path is the same outline the patches were built from, so the fill
                // asks for no colour outside the mesh.
                cairo_move_to(cr, outline[0].x, outline[0].y);
                for (size_t k = 1; k < outline.size(); ++k) cairo_line_to(cr, outline[k].x, outline[k].y);
                cairo_close_path(cr);
            } else {
                const TRIVERTEX &a = v[rects[i].UpperLeft], &bv = v[rects[i].LowerRight];
                const bool across = mode == GRADIENT_FILL_RECT_H;
                // The axis runs along one coordinate only, so the colour is constant across the
                // other. It uses the unsorted corners: with UpperLeft at x 90 and LowerRight at x
                // 10, UpperLeft's colour stays at 90 and the shading runs leftwards.
                pat = across ? cairo_pattern_create_linear(corners[0].x, 0, corners[1].x, 0)
                             : cairo_pattern_create_linear(0, corners[0].y, 0, corners[1].y);
                const auto ca = colour(a), cb = colour(bv);
                cairo_pattern_add_color_stop_rgb(pat, 0, ca[0], ca[1], ca[2]);
                cairo_pattern_add_color_stop_rgb(pat, 1, cb[0], cb[1], cb[2]);
                cairo_pattern_set_extend(pat, CAIRO_EXTEND_PAD);
                cairo_rectangle(cr, l, t, r - l, b - t);
            }
            cairo_set_source(cr, pat);
            cairo_fill(cr);
            // The context holds its own reference to its source, so this gives up only ours.
            cairo_pattern_destroy(pat);
        });
    }
    return TRUE;
}

int SetDIBitsToDevice(HDC dc, int x, int y, DWORD w, DWORD h, int sx, int sy, UINT startScan, UINT lines,
                      const void *bits, const BITMAPINFO *info, UINT usage) {
    DibLayout dib;
    // startScan is tested against the height first, so the unsigned subtraction after it cannot
    // wrap.
    if (!findDc(dc) || !bits || !parseDib(info, usage, &dib) || lines == 0 || w > MAX_SIDE || h > MAX_SIDE ||
        startScan > static_cast<UINT>(dib.height) || lines > static_cast<UINT>(dib.height) - startScan) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // The rows given form a DIB of their own; source rows count from its
    // first stored row as in the whole one.
    std::vector<uint32_t> header((dib.headerBytes + 3) / 4);
    std::memcpy(header.data(), info, dib.headerBytes);
    auto *part = reinterpret_cast<BITMAPINFO *>(header.data());
    // The sign keeps the row order of the original, top-down or bottom-up, while the size becomes
    // that of the band.
    part->bmiHeader.biHeight = dib.topDown ? -static_cast<LONG>(lines) : static_cast<LONG>(lines);
    // The size given for the whole image would not match the shorter band.
    part->bmiHeader.biSizeImage = 0;
    // The source row is counted from the band's first row: sy 10 with startScan 8 becomes 2. It is
    // negative when the source area starts before the band, as sy 0 with startScan 8 gives -8.
    const long long partY = static_cast<long long>(sy) - startScan;
    if (std::llabs(partY) > MAX_POSITION) return 0;
    // Source and destination sizes are the same, so StretchDIBits copies without scaling.
    const int drawn = StretchDIBits(dc, x, y, static_cast<int>(w), static_cast<int>(h), sx,
                                    static_cast<int>(partY), static_cast<int>(w), static_cast<int>(h), bits,
                                    part, usage, SRCCOPY);
    // Success is reported as the number of rows supplied, not the number StretchDIBits drew.
    return drawn > 0 ? static_cast<int>(lines) : 0;
}

} // namespace win
