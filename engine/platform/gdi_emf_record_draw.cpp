// The metafile recorder's drawing records: lines, shapes, curves, paths
// painted, text, blits, DIBs and regions. Each widens the metafile's bounds
// by what it covers and moves the current position where GDI would.
#include <cmath>
#include <cstring>
#include <new>

#include "platform/emf_format.h"
#include "platform/font_faces.h"
#include "platform/gdi_emf.h"
#include "platform/gdi_emf_record.h"
#include "platform/gdi_font_record.h"
#include "platform/gdi_raster.h"
#include "platform/little_endian.h"

namespace win::gdi::emfrec {

namespace {

constexpr double PI = 3.14159265358979323846;
// 262144, the limit on each side of a DIB or a blit. The checks widen to long long before taking
// the absolute value, since negating INT_MIN would overflow an int.
constexpr int MAX_SIDE = 1 << 18;
// Points and text units in one record; far more than any drawing takes.
constexpr size_t MAX_POINTS = size_t{1} << 24;
// Counts UTF-16 units, not characters: a surrogate pair takes two of them.
constexpr size_t MAX_UNITS = size_t{1} << 20;
// The 16-bit point records take the 32-bit type plus this.
constexpr uint32_t SMALL_POINTS = emf::POLYBEZIER16 - emf::POLYBEZIER;

// One coordinate outside the signed 16-bit range is enough to make the whole record use 32-bit
// points, as a record holds a single point size.
bool fitsSmall(const POINT *points, size_t count) {
    for (size_t i = 0; i < count; ++i)
        if (points[i].x < -32768 || points[i].x > 32767 || points[i].y < -32768 || points[i].y > 32767)
            return false;
    return true;
}

// Packs the points as x, y pairs behind what the record already holds. The small form takes 4
// bytes a point, so the caller must have checked them with fitsSmall first.
void appendPoints(RecordBytes &r, const POINT *points, size_t count, bool small) {
    std::vector<uint8_t> data(count * (small ? 4 : 8));
    for (size_t i = 0; i < count; ++i) {
        if (small) {
            writeI16(data.data(), 4 * i, points[i].x);
            writeI16(data.data(), 4 * i + 2, points[i].y);
        } else {
            writeI32(data.data(), 8 * i, points[i].x);
            writeI32(data.data(), 8 * i + 4, points[i].y);
        }
    }
    r.append(data.data(), data.size());
}

// Reads points[0] before the loop, so count must be at least 1; callers reject empty lists
// beforehand. The edges are inclusive: they are coordinates of actual points.
RECT boxOfPoints(const POINT *points, size_t count) {
    RECT b{points[0].x, points[0].y, points[0].x, points[0].y};
    for (size_t i = 1; i < count; ++i) {
        b.left = std::min(b.left, points[i].x);
        b.top = std::min(b.top, points[i].y);
        b.right = std::max(b.right, points[i].x);
        b.bottom = std::max(b.bottom, points[i].y);
    }
    return b;
}

void includeRect(DcRecord &dc, const RECT &b, bool outlined) {
    includeBox(dc, b.left, b.top, b.right, b.bottom, outlined);
}

// The bounds of the record itself: those of what it adds.
RECT recordBox(double l, double t, double r, double b, double reach) {
    // Rounds outward after widening by the pen's reach, so no partly covered pixel is left out.
    // From 10 to 20 with a reach of 1.5 gives floor(8.5) = 8 and ceil(21.5) = 22. The corners may
    // come in either order.
    return RECT{static_cast<LONG>(std::floor(std::min(l, r) - reach)),
                static_cast<LONG>(std::floor(std::min(t, b) - reach)),
                static_cast<LONG>(std::ceil(std::max(l, r) + reach)),
                static_cast<LONG>(std::ceil(std::max(t, b) + reach))};
}

// A Bezier needs a start point and three more for each curve: 4, 7, 10 and so on. The continuing
// form takes its start from the current position, so its counts are 3, 6, 9.
bool validPointCount(uint32_t type, size_t count) {
    if (count == 0 || count > MAX_POINTS) return false;
    switch (type) {
    case emf::POLYGON:
    case emf::POLYLINE: return count >= 2;
    case emf::POLYBEZIER: return count >= 4 && count % 3 == 1;
    case emf::POLYBEZIERTO: return count >= 3 && count % 3 == 0;
    default: return true; // POLYLINETO
    }
}

// Where an arc through the box ends: on the ellipse, along the radial to
// (x, y).
POINT arcEnd(int l, int t, int r, int b, int x, int y) {
    // Widened to double before the sum, because two large int edges could overflow when added.
    const double cx = (l + static_cast<double>(r)) / 2, cy = (t + static_cast<double>(b)) / 2;
    const double rx = std::fabs(static_cast<double>(r) - l) / 2, ry = std::fabs(static_cast<double>(b) - t) / 2;
    // Dividing by the radii turns the ellipse into a unit circle, so the angle is the ellipse's
    // parameter and not the plain slope. In the box 0,0 to 20,10 the point (20,10) gives 45
    // degrees and ends at (17,9). A flat box has a zero radius, which is kept out of the division.
    const double a = std::atan2(ry > 0 ? (y - cy) / ry : 0, rx > 0 ? (x - cx) / rx : 0);
    return POINT{static_cast<LONG>(std::lround(cx + rx * std::cos(a))),
                 static_cast<LONG>(std::lround(cy + ry * std::sin(a)))};
}

// Sets eM11 and eM22 of a six-float XFORM, the second lying 12 bytes in; the four other fields are
// left as the record has them.
void identityTransform(RecordBytes &r, uint32_t at) {
    r.f32(at, 1);
    r.f32(at + 12, 1);
}

// Bits 16 to 23 of a raster operation are a truth table indexed by pattern, source and
// destination, with the source as index bit 1. The source matters when two entries that differ in
// that bit alone disagree, hence the shift by 2 and the mask 0x33. SRCCOPY (0xCC) gives 0x33, so
// true; PATCOPY (0xF0) gives 0, so false.
bool usesSource(DWORD rop) {
    const uint32_t r3 = (rop >> 16) & 0xFF;
    return (((r3 >> 2) ^ r3) & 0x33) != 0;
}

// Byte counts of a packed DIB's header (with masks and colour table) and of
// its bits; false for a header that is not one.
bool dibParts(const BITMAPINFO *info, UINT usage, size_t *headerBytes, size_t *bitsBytes) {
    const BITMAPINFOHEADER &h = info->bmiHeader;
    // The size test also turns away the old 12-byte core header, whose fields lie elsewhere. A
    // negative height is legal here and means rows stored top down, so it is the magnitude that is
    // limited.
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biSize > 1024 || h.biWidth <= 0 || h.biWidth > MAX_SIDE ||
        h.biHeight == 0 || std::llabs(static_cast<long long>(h.biHeight)) > MAX_SIDE || h.biPlanes != 1)
        return false;
    const int bpp = h.biBitCount;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return false;
    // With 8 bits or fewer a zero biClrUsed stands for the full table, so 256 entries at 8 bits.
    // At greater depths zero means no table at all.
    size_t entries = bpp <= 8 ? (h.biClrUsed ? h.biClrUsed : (size_t{1} << bpp)) : h.biClrUsed;
    if (bpp <= 8 && entries > (size_t{1} << bpp)) return false;
    if (entries > 256) return false;
    size_t masks = 0;
    if (h.biCompression == BI_BITFIELDS) {
        if (bpp != 16 && bpp != 32) return false;
        // A plain 40-byte header is followed by three 4-byte colour masks. Longer headers carry
        // the masks within biSize, so counting them again would shift the colour table.
        if (h.biSize == sizeof(BITMAPINFOHEADER)) masks = 12;
    } else if (h.biCompression == BI_RLE8 || h.biCompression == BI_RLE4) {
        // Run-length data has no size that follows from the dimensions, so biSizeImage must be
        // given. Its rows run bottom up, which rules out a negative height.
        if (bpp != (h.biCompression == BI_RLE8 ? 8 : 4) || h.biHeight < 0 || h.biSizeImage == 0) return false;
    } else if (h.biCompression != BI_RGB) {
        return false;
    }
    *headerBytes = h.biSize + masks + entries * (usage == DIB_PAL_COLORS ? 2 : 4);
    // Rows are padded to whole 32-bit words: 10 pixels at 24 bits are 240 bits, which round up to
    // 8 words or 32 bytes.
    const size_t stride = (static_cast<size_t>(h.biWidth) * static_cast<size_t>(bpp) + 31) / 32 * 4;
    *bitsBytes = h.biCompression == BI_RLE8 || h.biCompression == BI_RLE4
                     ? h.biSizeImage
                     : stride * static_cast<size_t>(std::llabs(static_cast<long long>(h.biHeight)));
    // Both outputs are already set at this point, even when the bits are too large and the result
    // is false; callers must go by the result.
    return *bitsBytes <= MAX_EMF_BYTES;
}

// A source rectangle kept inside the source bitmap, the destination moved
// and cut to match (positive sizes only).
struct BlitGeometry {
    // The destination rectangle comes first, then the source rectangle. Negative extents stand for
    // a mirrored copy.
    int x, y, w, h, sx, sy, sw, sh;
};
// False means nothing is left to copy. Take x 100, w 200, sx -10, sw 100 and a bitmap 50 wide: the
// scale is 2, the source is cut to 0..50, and the destination becomes x 120 with w 100.
bool clampToSource(BlitGeometry &g, int width, int height) {
    if (g.w <= 0 || g.h <= 0 || g.sw <= 0 || g.sh <= 0) return true; // mirrored: taken as it is
    const double fx = static_cast<double>(g.w) / g.sw, fy = static_cast<double>(g.h) / g.sh;
    const int l = std::max(g.sx, 0), t = std::max(g.sy, 0);
    // The sum is made in 64 bits, since sx + sw may pass the range of an int. After the cut to the
    // bitmap's size the result fits again.
    const int r = static_cast<int>(std::min<long long>(static_cast<long long>(g.sx) + g.sw, width));
    const int b = static_cast<int>(std::min<long long>(static_cast<long long>(g.sy) + g.sh, height));
    if (l >= r || t >= b) return false;
    // Both edges are mapped and rounded, and the size is taken from their difference. Rounding the
    // size by itself could put the far edge a pixel away from where the uncut blit has it.
    const int x0 = g.x + static_cast<int>(std::lround((l - g.sx) * fx));
    const int y0 = g.y + static_cast<int>(std::lround((t - g.sy) * fy));
    const int x1 = g.x + static_cast<int>(std::lround((r - g.sx) * fx));
    const int y1 = g.y + static_cast<int>(std::lround((b - g.sy) * fy));
    g = BlitGeometry{x0, y0, x1 - x0, y1 - y0, l, t, r - l, b - t};
    // In a strong reduction a thin remaining strip can round to no pixels at all, which counts as
    // nothing to copy.
    return g.w > 0 && g.h > 0;
}

// Appends the header and then the bits behind the fixed part, and stores the offsets that append
// returns with the sizes in the fields named by the caller. Working by field offsets lets the same
// code serve blits, the parallelogram blit and its mask.
void putBitmap(RecordBytes &r, const DibBytes &dib, uint32_t infoAtField, uint32_t infoSizeField,
               uint32_t bitsAtField, uint32_t bitsSizeField) {
    const uint32_t infoAt = r.append(dib.info.data(), dib.info.size());
    const uint32_t bitsAt = r.append(dib.bits.data(), dib.bits.size());
    r.u32(infoAtField, infoAt);
    r.u32(infoSizeField, static_cast<uint32_t>(dib.info.size()));
    r.u32(bitsAtField, bitsAt);
    r.u32(bitsSizeField, static_cast<uint32_t>(dib.bits.size()));
}

// Builds an RGNDATA block: the header, the bounding box at byte 16, then 16 bytes for each
// rectangle. With no rectangles the result is the header alone and the box is all zero, so callers
// test the list and not the box for emptiness.
std::vector<uint8_t> regionData(const std::vector<RECT> &rects, RECT *box) {
    std::vector<uint8_t> data(emf::RGNDATA_HEADER_SIZE + rects.size() * 16, 0);
    RECT b{0, 0, 0, 0};
    // Starting from the first rectangle keeps the origin out of the union; a zero box would
    // stretch the bounds to (0,0).
    if (!rects.empty()) b = rects[0];
    for (const RECT &c : rects) {
        b.left = std::min(b.left, c.left);
        b.top = std::min(b.top, c.top);
        b.right = std::max(b.right, c.right);
        b.bottom = std::max(b.bottom, c.bottom);
    }
    uint8_t *p = data.data();
    writeI32(p, 0, emf::RGNDATA_HEADER_SIZE);
    writeI32(p, 4, RDH_RECTANGLES);
    writeI32(p, emf::RGNDATA_COUNT, static_cast<int64_t>(rects.size()));
    writeI32(p, 12, static_cast<int64_t>(rects.size() * 16));
    const LONG head[4] = {b.left, b.top, b.right, b.bottom};
    for (size_t i = 0; i < 4; ++i) writeI32(p, 16 + 4 * i, head[i]);
    for (size_t k = 0; k < rects.size(); ++k) {
        const LONG v[4] = {rects[k].left, rects[k].top, rects[k].right, rects[k].bottom};
        for (size_t i = 0; i < 4; ++i) writeI32(p, emf::RGNDATA_HEADER_SIZE + 16 * k + 4 * i, v[i]);
    }
    *box = b;
    return data;
}

// A shape's box as GDI takes it, whichever corners were given first; readers
// need not order it themselves.
RECT orderedBox(int left, int top, int right, int bottom) {
    return RECT{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
}

} // namespace

// Records the painting of the finished path and then discards it, as GDI does: after this call the
// DC has no path left to paint again.
BOOL paintPath(DcRecord &dc, uint32_t type) {
    EmfRecorder &m = *dc.metafile;
    RecordBytes r(type, emf::BOUNDS + 16);
    // Filling uses no pen, so neither the record's bounds nor the metafile's are widened for it.
    const bool outlined = type != emf::FILLPATH;
    const double reach = outlined ? penReach(dc.state) : 0;
    if (m.hasPathBounds) {
        const RECT &b = m.pathBounds;
        r.rect(emf::BOUNDS, recordBox(b.left, b.top, b.right, b.bottom, reach));
    } else {
        // A right edge left of the left edge marks empty bounds. A zero rectangle would claim the
        // pixel at the origin, as these edges are inclusive.
        r.rect(emf::BOUNDS, RECT{0, 0, -1, -1});
    }
    appendRecord(m, std::move(r));
    const bool had = m.hasPathBounds;
    // Copied because the path and its bounds are reset before includeBox runs, so that the box is
    // counted against a DC with no path pending.
    const RECT b = m.pathBounds;
    dc.path = PathRecord{};
    m.hasPathBounds = false;
    if (had) includeBox(dc, b.left, b.top, b.right, b.bottom, outlined);
    return TRUE;
}

BOOL lineTo(DcRecord &dc, int x, int y) {
    point(dc, emf::LINETO, x, y);
    // The old position is the line's start, so it has to be read and counted before the new end
    // replaces it.
    const POINT from = dc.state.position;
    includeBox(dc, from.x, from.y, x, y, true);
    dc.state.position = POINT{x, y};
    return TRUE;
}

// Serves the shapes that are given by a box alone, and the rounded rectangle, whose record is
// longer by the corner's width and height. The current position is left alone.
BOOL box(DcRecord &dc, uint32_t type, int left, int top, int right, int bottom, int cornerW, int cornerH) {
    const bool round = type == emf::ROUNDRECT;
    RecordBytes r(type, round ? emf::ROUNDRECT_CORNER + 8 : emf::PARAM + 16);
    r.rect(emf::PARAM, orderedBox(left, top, right, bottom));
    if (round) {
        r.i32(emf::ROUNDRECT_CORNER, cornerW);
        r.i32(emf::ROUNDRECT_CORNER + 4, cornerH);
    }
    appendRecord(*dc.metafile, std::move(r));
    // GDI shapes leave out the right and bottom edges: a box from 10 to 20 covers pixels 10 to 19,
    // hence the 1 taken off after the corners are put in order.
    includeBox(dc, std::min(left, right), std::min(top, bottom), std::max(left, right) - 1.0,
               std::max(top, bottom) - 1.0, true);
    return TRUE;
}

BOOL arc(DcRecord &dc, uint32_t type, int left, int top, int right, int bottom, int xs, int ys, int xe,
         int ye) {
    RecordBytes r(type, emf::ARC_END + 8);
    r.rect(emf::PARAM, orderedBox(left, top, right, bottom));
    r.i32(emf::ARC_START, xs);
    r.i32(emf::ARC_START + 4, ys);
    r.i32(emf::ARC_END, xe);
    r.i32(emf::ARC_END + 4, ye);
    appendRecord(*dc.metafile, std::move(r));
    // The whole box is counted rather than the stretch between the two radials, which can make the
    // bounds larger than the arc but not smaller.
    includeBox(dc, std::min(left, right), std::min(top, bottom), std::max(left, right) - 1.0,
               std::max(top, bottom) - 1.0, true);
    // ARCTO first draws a line from the current position to the arc's start, so that position
    // joins the bounds. The other arc types neither use nor move it.
    if (type == emf::ARCTO) {
        const POINT from = dc.state.position;
        includeBox(dc, from.x, from.y, from.x, from.y, true);
        // The new position lies on the ellipse where the end radial crosses it, as (xe, ye) gives
        // just a direction and may be far from the curve.
        dc.state.position = arcEnd(left, top, right - 1, bottom - 1, xe, ye);
    }
    return TRUE;
}

BOOL poly(DcRecord &dc, uint32_t type, const POINT *points, size_t count) {
    // Checked before anything is written, so a refused call leaves the metafile, its bounds and
    // the current position as they were.
    if (!points || !validPointCount(type, count)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const bool small = fitsSmall(points, count);
    RecordBytes r(small ? type + SMALL_POINTS : type, emf::POLY_POINTS);
    // These two types start at the current position, which is not among the points. It is merged
    // into the box here and moved to the last point at the end.
    const bool continues = type == emf::POLYBEZIERTO || type == emf::POLYLINETO;
    RECT b = boxOfPoints(points, count);
    if (continues) {
        const POINT p = dc.state.position;
        b = RECT{std::min(b.left, p.x), std::min(b.top, p.y), std::max(b.right, p.x), std::max(b.bottom, p.y)};
    }
    // The record's own bounds are widened by the pen here, while includeRect gets the bare box and
    // a flag saying it is outlined. Passing it the widened box would count the pen twice if it
    // adds the reach itself.
    r.rect(emf::BOUNDS, recordBox(b.left, b.top, b.right, b.bottom, penReach(dc.state)));
    r.u32(emf::POLY_COUNT, static_cast<uint32_t>(count));
    appendPoints(r, points, count, small);
    appendRecord(*dc.metafile, std::move(r));
    includeRect(dc, b, true);
    // Comes after the bounds are settled, since they need the position the curve started from.
    if (continues) dc.state.position = points[count - 1];
    return TRUE;
}

// The points of all figures lie one after another in a single array, and the counts say where each
// ends. Their sum is the number of points read, so the array must hold that many. The current
// position is neither used nor moved.
BOOL polyPoly(DcRecord &dc, uint32_t type, const POINT *points, const std::vector<DWORD> &counts) {
    size_t total = 0;
    for (DWORD c : counts) {
        if (c < 2) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        total += c;
    }
    // Also catches an empty list of counts, which passes the loop untouched and would leave
    // boxOfPoints without a first point.
    if (!points || counts.empty() || total > MAX_POINTS) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const bool small = fitsSmall(points, total);
    RecordBytes r(small ? type + SMALL_POINTS : type, emf::POLYPOLY_COUNTS);
    const RECT b = boxOfPoints(points, total);
    r.rect(emf::BOUNDS, recordBox(b.left, b.top, b.right, b.bottom, penReach(dc.state)));
    r.u32(emf::POLYPOLY_POLYS, static_cast<uint32_t>(counts.size()));
    r.u32(emf::POLYPOLY_TOTAL, static_cast<uint32_t>(total));
    // The counts go in as 32-bit words ahead of the points, whichever point size is used; a reader
    // needs them to split the points into figures.
    for (DWORD c : counts) {
        uint8_t word[4];
        writeI32(word, 0, c);
        r.append(word, 4);
    }
    appendPoints(r, points, total, small);
    appendRecord(*dc.metafile, std::move(r));
    includeRect(dc, b, true);
    return TRUE;
}

BOOL polyDraw(DcRecord &dc, const POINT *points, const BYTE *types, size_t count) {
    if (!points || !types || count == 0 || count > MAX_POINTS) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const bool small = fitsSmall(points, count);
    RecordBytes r(small ? emf::POLYDRAW16 : emf::POLYDRAW, emf::POLY_POINTS);
    RECT b = boxOfPoints(points, count);
    const POINT p = dc.state.position;
    // The current position is counted whatever the types say, because a first entry that is not a
    // move draws from it.
    b = RECT{std::min(b.left, p.x), std::min(b.top, p.y), std::max(b.right, p.x), std::max(b.bottom, p.y)};
    r.rect(emf::BOUNDS, recordBox(b.left, b.top, b.right, b.bottom, penReach(dc.state)));
    r.u32(emf::POLY_COUNT, static_cast<uint32_t>(count));
    appendPoints(r, points, count, small);
    // One type byte for each point, placed after all the points. Their start therefore depends on
    // the point size: 10 small points put them 40 bytes on, 10 large ones 80.
    r.append(types, count);
    appendRecord(*dc.metafile, std::move(r));
    includeRect(dc, b, true);
    dc.state.position = points[count - 1];
    return TRUE;
}

BOOL angleArc(DcRecord &dc, int x, int y, DWORD radius, float startAngle, float sweepAngle) {
    // The record's radius is limited to what a signed int holds. An infinite or NaN angle would
    // pass through the sine and cosine and leave no usable end point.
    if (radius > 0x7FFFFFFFu || !std::isfinite(startAngle) || !std::isfinite(sweepAngle)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    RecordBytes r(emf::ANGLEARC, emf::ANGLEARC_SWEEP + 4);
    r.i32(emf::PARAM, x);
    r.i32(emf::PARAM + 4, y);
    r.u32(emf::ANGLEARC_RADIUS, radius);
    r.f32(emf::ANGLEARC_START, startAngle);
    r.f32(emf::ANGLEARC_SWEEP, sweepAngle);
    appendRecord(*dc.metafile, std::move(r));
    const double rr = radius;
    const POINT from = dc.state.position;
    // The full circle is counted, however short the sweep.
    includeBox(dc, x - rr, y - rr, x + rr, y + rr, true);
    // A line joins the current position to the arc's start, so the old position belongs to the
    // bounds too.
    includeBox(dc, from.x, from.y, from.x, from.y, true);
    // The sweep is limited to ten turns for this sum, while the record keeps the caller's value.
    // With centre (100,100), radius 50, start 0 and sweep 90 the end is (100,50): angles run
    // counter-clockwise and y grows downward, hence the minus on the sine.
    const double end =
        (static_cast<double>(startAngle) + std::clamp(static_cast<double>(sweepAngle), -3600.0, 3600.0)) * PI /
        180;
    // Limited to two thousand million either way before rounding, so that the conversion to LONG
    // stays in range even for a huge radius.
    dc.state.position = POINT{static_cast<LONG>(std::lround(std::clamp(x + rr * std::cos(end), -2e9, 2e9))),
                              static_cast<LONG>(std::lround(std::clamp(y - rr * std::sin(end), -2e9, 2e9)))};
    return TRUE;
}

BOOL pixel(DcRecord &dc, int x, int y, COLORREF colour) {
    RecordBytes r(emf::SETPIXELV, emf::PIXEL_COLOUR + 4);
    r.i32(emf::PARAM, x);
    r.i32(emf::PARAM + 4, y);
    r.u32(emf::PIXEL_COLOUR, colour);
    appendRecord(*dc.metafile, std::move(r));
    // A box of one pixel with both edges inclusive, and no pen to widen it.
    includeBox(dc, x, y, x, y, false);
    return TRUE;
}

BOOL text(DcRecord &dc, int x, int y, UINT options, const RECT *rect, const char16_t *units, size_t count,
          const INT *dx) {
    namespace tx = emf::text;
    if (count > MAX_UNITS || (count > 0 && !units)) return FALSE;
    FontRecord *fr = fontTable().get(dc.state.font);
    // Text is recorded even when no font can be realized. The advances then stay at the caller's
    // values or zero, the cells are left out of the bounds, and the position does not move.
    const RealizedFont *font = fr ? realizeFont(*fr) : nullptr;
    // With ETO_PDY the spacing array holds a horizontal and a vertical step for each unit. All
    // indexing below goes by per, so that unit i's horizontal step is at i * per.
    const bool pairs = (options & ETO_PDY) != 0;
    const size_t per = pairs ? 2 : 1;
    // Every unit's advance: the caller's, else the font's (a character's on
    // its first unit), so that readers place the text as it was measured.
    std::vector<int32_t> advances(count * per, 0);
    if (dx) {
        for (size_t i = 0; i < count * per; ++i) advances[i] = dx[i];
    } else if (font && count > 0) {
        std::u32string chars;
        // Maps each decoded character back to the unit it started at, since a surrogate pair makes
        // the characters fewer than the units.
        std::vector<size_t> firstUnit;
        for (size_t i = 0; i < count; ++i) {
            char32_t c = units[i];
            firstUnit.push_back(i);
            // Glyph indices are plain numbers and must not be joined, even when two happen to look
            // like a surrogate pair. A lone surrogate is passed on as it stands.
            if (!(options & ETO_GLYPH_INDEX) && c >= 0xD800 && c < 0xDC00 && i + 1 < count &&
                units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000) {
                // The units D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra step
                // of i skips the second unit, whose advance stays zero.
                c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
                ++i;
            }
            chars += c;
        }
        // The values already name glyphs, so character layout is bypassed and each advance is
        // scaled straight from the face's design units.
        if (options & ETO_GLYPH_INDEX) {
            const FaceEntry &face = *font->choice.face;
            for (size_t i = 0; i < chars.size(); ++i)
                advances[firstUnit[i] * per] = font->advancePx(glyphAdvance(face, chars[i]), face.unitsPerEm);
        } else {
            const std::vector<PlacedGlyph> run = layoutGlyphs(*font, chars);
            for (size_t i = 0; i < run.size() && i < firstUnit.size(); ++i)
                advances[firstUnit[i] * per] = run[i].advance;
        }
    }
    const UINT align = dc.state.textAlign;
    const bool updateCp = (align & TA_UPDATECP) != 0;
    // Under TA_UPDATECP the caller's x and y are ignored and the text starts at the current
    // position, which is moved on at the end.
    const POINT at = updateCp ? dc.state.position : POINT{x, y};

    RecordBytes r(emf::EXTTEXTOUTW, tx::RECORD_SIZE);
    r.u32(tx::GRAPHICS_MODE, tx::GM_COMPATIBLE);
    // Hundredths of a millimetre for each pixel: an inch has 2540 of them, so 96 dots per inch
    // give about 26.46. An unknown resolution is stored as zero instead of being divided by.
    r.f32(tx::EX_SCALE, dc.device.dpiX > 0 ? static_cast<float>(2540.0 / dc.device.dpiX) : 0.f);
    r.f32(tx::EY_SCALE, dc.device.dpiY > 0 ? static_cast<float>(2540.0 / dc.device.dpiY) : 0.f);
    r.i32(tx::REFERENCE, at.x);
    r.i32(tx::REFERENCE + 4, at.y);
    r.u32(tx::CHARS, static_cast<uint32_t>(count));
    // Passes on just the options named here; other bits the caller may have set do not reach the
    // record.
    r.u32(tx::OPTIONS, options & (ETO_OPAQUE | ETO_CLIPPED | ETO_GLYPH_INDEX | ETO_PDY));
    if (rect) r.rect(tx::RECT, *rect);
    std::vector<uint8_t> data(count * 2);
    for (size_t i = 0; i < count; ++i) writeI16(data.data(), 2 * i, units[i]);
    r.u32(tx::STRING_OFFSET, r.append(data.data(), data.size()));
    data.assign(advances.size() * 4, 0);
    for (size_t i = 0; i < advances.size(); ++i) writeI32(data.data(), 4 * i, advances[i]);
    // The spacing array is written even when the caller gave none, with two entries for each unit
    // under ETO_PDY.
    r.u32(tx::DX_OFFSET, r.append(data.data(), data.size()));

    // What the text covers: its cells under the alignment, turned with the
    // font, and the opaque rectangle.
    bool any = false;
    double l = 0, t = 0, rr = 0, b = 0;
    // Grows the box by a point. The first point sets all four edges, so the zeros they start with
    // do not pull the box to the origin.
    auto add = [&](double px, double py) {
        if (!any) {
            l = rr = px;
            t = b = py;
            any = true;
        }
        l = std::min(l, px);
        rr = std::max(rr, px);
        t = std::min(t, py);
        b = std::max(b, py);
    };
    double width = 0;
    // Steps by per to add up horizontal advances alone; adding each entry would mix the vertical
    // steps into the width.
    for (size_t i = 0; i < count; ++i) width += advances[i * per];
    if (font && count > 0) {
        // The unit vector along the baseline, with the sine negated because y grows downward. At
        // 90 degrees it is (0,-1), straight up, and the cell's downward direction becomes (1,0),
        // to the right.
        const double ax = std::cos(font->angle), ay = -std::sin(font->angle);
        const double ux = -ay, uy = ax; // down the cell
        double along = 0, down = 0;
        // TA_CENTER contains the TA_RIGHT bit, and TA_BASELINE contains the TA_BOTTOM bit. The
        // wider value has to be compared whole and first, or centred text would be taken as
        // right-aligned.
        if ((align & TA_CENTER) == TA_CENTER) along = width / 2;
        else if (align & TA_RIGHT) along = width;
        if ((align & TA_BASELINE) == TA_BASELINE) down = font->ascent;
        else if (align & TA_BOTTOM) down = font->height;
        // Steps back from the reference point to the cell's top left corner. The four corners are
        // then taken from there, as turned text can have its extremes at whichever of them.
        const double ox = at.x - along * ax - down * ux, oy = at.y - along * ay - down * uy;
        for (double s : {0.0, width})
            for (double d : {0.0, static_cast<double>(font->height)})
                add(ox + s * ax + d * ux, oy + s * ay + d * uy);
    }
    // A rectangle given for clipping alone paints nothing, so it adds nothing to the bounds.
    if (rect && (options & ETO_OPAQUE)) {
        add(rect->left, rect->top);
        add(rect->right - 1.0, rect->bottom - 1.0);
    }
    r.rect(emf::BOUNDS, any ? recordBox(l, t, rr, b, 0) : RECT{0, 0, -1, -1});
    appendRecord(*dc.metafile, std::move(r));
    if (any) includeBox(dc, l, t, rr, b, false);
    if (updateCp && font) {
        // Left-aligned text moves the position forward by its width, right-aligned text moves it
        // back, and centred text leaves it where it was.
        const double move = (align & TA_CENTER) == TA_CENTER ? 0 : (align & TA_RIGHT) ? -width : width;
        dc.state.position =
            POINT{static_cast<LONG>(std::lround(std::clamp(at.x + move * std::cos(font->angle), -2e9, 2e9))),
                  static_cast<LONG>(std::lround(std::clamp(at.y - move * std::sin(font->angle), -2e9, 2e9)))};
    }
    return TRUE;
}

BOOL blt(DcRecord &dest, int x, int y, int w, int h, DcRecord *source, int sx, int sy, int sw, int sh,
         DWORD rop, bool stretch) {
    namespace bl = emf::blt;
    if (std::llabs(static_cast<long long>(w)) > MAX_SIDE || std::llabs(static_cast<long long>(h)) > MAX_SIDE ||
        std::llabs(static_cast<long long>(sw)) > MAX_SIDE ||
        std::llabs(static_cast<long long>(sh)) > MAX_SIDE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // An empty destination is a success with nothing drawn, so no record is written and the source
    // is not looked at.
    if (w == 0 || h == 0) return TRUE;
    BlitGeometry g{x, y, w, h, sx, sy, sw, sh};
    DibBytes dib;
    // Operations that ignore the source, such as PATCOPY, succeed without one and carry no bitmap
    // in their record.
    const bool withSource = usesSource(rop);
    if (withSource) {
        BitmapRecord *b = source ? surfaceOf(*source) : nullptr;
        // Only memory bitmaps can be read; printers, displays and other
        // metafiles cannot.
        if (!b) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        // A source rectangle wholly outside the bitmap gives success without a record.
        if (!clampToSource(g, b->width, b->height)) return TRUE;
        // With a negative extent sx is the right-hand edge: sx 30 and sw -10 cover 20 to 30, so
        // the copy starts at 20.
        const int rx = std::min(g.sx, g.sx + g.sw), ry = std::min(g.sy, g.sy + g.sh);
        if (!dibOfBitmap(*b, rx, ry, std::abs(g.sw), std::abs(g.sh), dest.state.textColour, dest.state.bkColour,
                         &dib)) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return FALSE;
        }
        // The record carries just the cut-out part, so the source origin is counted from that
        // part. It is 0 for a plain copy and the full extent for a mirrored one: 10 when sw is
        // -10.
        g.sx = g.sw < 0 ? std::abs(g.sw) : 0;
        g.sy = g.sh < 0 ? std::abs(g.sh) : 0;
    }
    RecordBytes r(stretch ? emf::STRETCHBLT : emf::BITBLT, stretch ? bl::STRETCH_RECORD_SIZE : bl::RECORD_SIZE);
    r.rect(emf::BOUNDS, recordBox(g.x, g.y, g.x + g.w - 1.0, g.y + g.h - 1.0, 0));
    r.i32(bl::X, g.x);
    r.i32(bl::Y, g.y);
    r.i32(bl::CX, g.w);
    r.i32(bl::CY, g.h);
    r.u32(bl::ROP, rop);
    r.i32(bl::X_SRC, g.sx);
    r.i32(bl::Y_SRC, g.sy);
    identityTransform(r, bl::XFORM);
    r.u32(bl::BK_COLOUR, source ? source->state.bkColour : dest.state.bkColour);
    r.u32(bl::USAGE, DIB_RGB_COLORS);
    if (stretch) {
        r.i32(bl::CX_SRC, g.sw);
        r.i32(bl::CY_SRC, g.sh);
    }
    // The bitmap has to be in place before appendRecord, which takes the record's contents over.
    if (withSource) putBitmap(r, dib, bl::BMI_OFFSET, bl::BMI_SIZE, bl::BITS_OFFSET, bl::BITS_SIZE);
    appendRecord(*dest.metafile, std::move(r));
    includeBox(dest, g.x, g.y, g.x + g.w - 1.0, g.y + g.h - 1.0, false);
    return TRUE;
}

// Returns the number of rows in the DIB, or 0 on failure. The DIB is copied whole into the record,
// whichever part of it the source rectangle picks.
int stretchDib(DcRecord &dest, int x, int y, int w, int h, int sx, int sy, int sw, int sh, const void *bits,
               const BITMAPINFO *info, UINT usage, DWORD rop) {
    namespace sd = emf::sdib;
    size_t headerBytes = 0, bitsBytes = 0;
    if (!bits || !info || !dibParts(info, usage, &headerBytes, &bitsBytes) ||
        std::llabs(static_cast<long long>(w)) > MAX_SIDE || std::llabs(static_cast<long long>(h)) > MAX_SIDE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // A picture turned upside down on its way (a negative height) is kept
    // upright with its rows in the other order, which every reader shows.
    std::vector<uint8_t> flipped;
    const BITMAPINFOHEADER &hd = info->bmiHeader;
    // Run-length rows have no fixed length, so they cannot be swapped by stride and keep their
    // negative height.
    if (h < 0 && sh > 0 && (hd.biCompression == BI_RGB || hd.biCompression == BI_BITFIELDS)) {
        const size_t rows = static_cast<size_t>(std::llabs(static_cast<long long>(hd.biHeight)));
        const size_t stride = rows ? bitsBytes / rows : 0;
        try {
            flipped.resize(bitsBytes);
        } catch (const std::bad_alloc &) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return 0;
        }
        const auto *src = static_cast<const uint8_t *>(bits);
        // Copies whole padded rows, the first to the last place. With 100 rows, a source part at
        // sy 10 and 30 high then starts at 100 - 10 - 30 = 60.
        for (size_t row = 0; row < rows; ++row)
            std::memcpy(flipped.data() + (rows - 1 - row) * stride, src + row * stride, stride);
        // The record is filled from this buffer further down, so flipped must live until the bits
        // have been appended; that is why it is declared outside this block.
        bits = flipped.data();
        // The same rows, counted from the other end of the picture.
        sy = static_cast<int>(static_cast<long long>(rows) - sy - sh);
        // Has to come before h changes sign: y 200 with h -50 becomes y 150 with h 50, the same
        // area named from its top.
        y += h;
        h = -h;
    }
    RecordBytes r(emf::STRETCHDIBITS, sd::RECORD_SIZE);
    r.rect(emf::BOUNDS, recordBox(x, y, x + w - 1.0, y + h - 1.0, 0));
    r.i32(sd::X, x);
    r.i32(sd::Y, y);
    r.i32(sd::X_SRC, sx);
    r.i32(sd::Y_SRC, sy);
    r.i32(sd::CX_SRC, sw);
    r.i32(sd::CY_SRC, sh);
    r.u32(sd::USAGE, usage);
    r.u32(sd::ROP, rop);
    r.i32(sd::CX, w);
    r.i32(sd::CY, h);
    const uint32_t infoAt = r.append(info, headerBytes);
    const uint32_t bitsAt = r.append(bits, bitsBytes);
    r.u32(sd::BMI_OFFSET, infoAt);
    r.u32(sd::BMI_SIZE, static_cast<uint32_t>(headerBytes));
    r.u32(sd::BITS_OFFSET, bitsAt);
    r.u32(sd::BITS_SIZE, static_cast<uint32_t>(bitsBytes));
    appendRecord(*dest.metafile, std::move(r));
    // An empty destination is still recorded but covers nothing. For a negative extent the last
    // pixel lies on the other side, so 1 is added instead of taken off.
    if (w != 0 && h != 0)
        includeBox(dest, x, y, x + w - (w > 0 ? 1.0 : -1.0), y + h - (h > 0 ? 1.0 : -1.0), false);
    return static_cast<int>(std::llabs(static_cast<long long>(info->bmiHeader.biHeight)));
}

// Copies a source rectangle into the parallelogram given by three corners: where its top left, top
// right and bottom left go. Source and mask are each stored as a DIB cut to w by h.
BOOL plgBlt(DcRecord &dest, const POINT *points, DcRecord &source, int sx, int sy, int w, int h,
            const BitmapRecord *mask, int mx, int my) {
    namespace pg = emf::plg;
    BitmapRecord *b = surfaceOf(source);
    if (!points || !b || w <= 0 || h <= 0 || w > MAX_SIDE || h > MAX_SIDE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DibBytes dib, maskDib;
    if (!dibOfBitmap(*b, sx, sy, w, h, dest.state.textColour, dest.state.bkColour, &dib)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    if (mask) {
        // 1 bits copy the source; a colour mask copies where it is not black.
        BitmapRecord mono;
        // Points at the caller's mask or at the one-bit copy made below. The copy is declared in
        // this block so that it outlives the use of m.
        const BitmapRecord *m = mask;
        if (mask->bitsPerPixel != 1) {
            auto made = makeBitmapRecord(w, h, 1);
            if (!made) return FALSE;
            mono = std::move(*made);
            for (int row = 0; row < h; ++row)
                for (int col = 0; col < w; ++col) {
                    const int ux = mx + col, uy = my + row;
                    // Pixels beyond the mask's edges count as off, so the source is not copied
                    // there. The top byte of a pixel is ignored in the test for black.
                    const bool on = ux >= 0 && uy >= 0 && ux < mask->width && uy < mask->height &&
                                    (reinterpret_cast<const uint32_t *>(
                                         mask->pixels.data() + static_cast<size_t>(uy) * mask->stride)[ux] &
                                     0xFFFFFFu) != 0;
                    setMonoBit(monoRow(mono, row), col, on);
                }
            m = &mono;
            // The copy was filled from the offset onward, so its own origin is now the right
            // start; keeping the offset would apply it twice.
            mx = my = 0;
        }
        // With black for 0 bits and white for 1 bits, the stored mask keeps the meaning of its
        // bits.
        if (!dibOfBitmap(*m, mx, my, w, h, RGB(0, 0, 0), RGB(255, 255, 255), &maskDib)) return FALSE;
    }
    RecordBytes r(emf::PLGBLT, pg::RECORD_SIZE);
    // The fourth corner follows from the other three as second plus third minus first: (0,0),
    // (10,2) and (3,8) give (13,10). It is not stored in the record, but the bounds need it.
    const POINT corners[4] = {
        points[0], points[1], points[2],
        POINT{points[1].x + points[2].x - points[0].x, points[1].y + points[2].y - points[0].y}};
    const RECT box = boxOfPoints(corners, 4);
    r.rect(emf::BOUNDS, box);
    for (int i = 0; i < 3; ++i) {
        r.i32(pg::POINTS + 8 * static_cast<uint32_t>(i), points[i].x);
        r.i32(pg::POINTS + 8 * static_cast<uint32_t>(i) + 4, points[i].y);
    }
    r.i32(pg::CX_SRC, w);
    r.i32(pg::CY_SRC, h);
    identityTransform(r, pg::XFORM);
    r.u32(pg::BK_COLOUR, source.state.bkColour);
    r.u32(pg::USAGE, DIB_RGB_COLORS);
    putBitmap(r, dib, pg::BMI_OFFSET, pg::BMI_SIZE, pg::BITS_OFFSET, pg::BITS_SIZE);
    if (mask) {
        r.u32(pg::MASK_USAGE, DIB_RGB_COLORS);
        putBitmap(r, maskDib, pg::MASK_BMI_OFFSET, pg::MASK_BMI_SIZE, pg::MASK_BITS_OFFSET, pg::MASK_BITS_SIZE);
    }
    appendRecord(*dest.metafile, std::move(r));
    includeRect(dest, box, false);
    return TRUE;
}

// Filling and framing name a brush, which is put into the metafile for this one record; the
// remaining types go without. The same layout serves them all, with the region data after a fixed
// part whose length depends on the type.
BOOL region(DcRecord &dc, uint32_t type, const std::vector<RECT> &rects, uint32_t brush, int frameW,
            int frameH) {
    namespace rg = emf::rgn;
    EmfRecorder &m = *dc.metafile;
    const bool withBrush = type == emf::FILLRGN || type == emf::FRAMERGN;
    uint32_t index = 0;
    if (withBrush) {
        // Must come before the region record, because a reader plays the records in order and has
        // to know the brush by then. Index 0 means none could be made.
        index = temporaryBrush(m, brush);
        if (index == 0) return FALSE;
    }
    RECT b{};
    const std::vector<uint8_t> data = regionData(rects, &b);
    const uint32_t fixed = type == emf::FRAMERGN ? rg::FRAME_DATA : withBrush ? rg::FILL_DATA : rg::PAINT_DATA;
    RecordBytes r(type, fixed);
    // Region rectangles leave out their right and bottom edges while record bounds include them,
    // hence the 1 taken off. An empty region gets empty bounds.
    r.rect(emf::BOUNDS, rects.empty() ? RECT{0, 0, -1, -1} : RECT{b.left, b.top, b.right - 1, b.bottom - 1});
    r.u32(rg::SIZE, static_cast<uint32_t>(data.size()));
    if (withBrush) r.u32(rg::BRUSH, index);
    if (type == emf::FRAMERGN) {
        r.i32(rg::FRAME_STROKE, frameW);
        r.i32(rg::FRAME_STROKE + 4, frameH);
    }
    r.append(data.data(), data.size());
    appendRecord(m, std::move(r));
    // Released after the record that uses it, so the index stays valid when that record is played.
    if (index) releaseObject(m, index);
    if (!rects.empty()) includeBox(dc, b.left, b.top, b.right - 1.0, b.bottom - 1.0, false);
    return TRUE;
}

} // namespace win::gdi::emfrec
