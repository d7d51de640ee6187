// Plays enhanced metafiles onto any DC.
//
// The target DC only knows MM_TEXT, so the player maps every coordinate
// itself: logical units through the metafile's own window and viewport to
// its reference device, then the frame (rclFrame, 0.01 mm, converted with
// szlDevice / szlMillimeters) onto the target rectangle. The result is an
// axis-aligned scale and offset per direction, applied before each call.
//
// Metafiles come from anywhere. Every record is checked against the data
// before a field is read: a record size below 8, not a multiple of 4, or
// running past the end stops playback; counts, offsets and object indexes
// are checked against the record and the header's handle table; bitmaps
// must hold the bits their headers announce. Records that are not
// understood are skipped.
#include <cmath>
#include <cstring>

#include "platform/emf_format.h"
#include "platform/gdi_emf.h"
#include "platform/gdi_font.h"
#include "platform/gdi_internal.h"
#include "platform/win_kernel.h"

namespace win::gdi {

namespace {

// Far beyond any page, still safe for the rasteriser's integer steps.
constexpr double COORD_LIMIT = 4194304.0;
constexpr int MAX_SAVE_DEPTH = 1024;
constexpr size_t MAX_CLIP_PIECES = 4096;
constexpr long long MAX_RLE_PIXELS = 1LL << 24;

struct Record {
    const uint8_t *p;
    uint32_t size;
    bool has(uint64_t bytes) const { return bytes <= size; }
    uint32_t u32(uint32_t at) const { return readU32(p + at); }
    int32_t i32(uint32_t at) const { return readI32(p + at); }
    int16_t i16(uint32_t at) const { return static_cast<int16_t>(readU16(p + at)); }
};

// Window and viewport of the metafile, saved with SAVEDC.
struct Mapping {
    uint32_t mode = emf::MM_TEXT;
    POINT windowOrg{0, 0};
    SIZE windowExt{1, 1};
    POINT viewportOrg{0, 0};
    SIZE viewportExt{1, 1};
};

struct Player {
    HDC dc = nullptr;
    double pixelsPerMmX = 96 / 25.4, pixelsPerMmY = 96 / 25.4; // reference device
    // Reference device pixel -> target device: ref * scale + offset.
    double refScaleX = 1, refOffsetX = 0, refScaleY = 1, refOffsetY = 0;
    // Logical -> target device, recomputed when the mapping changes.
    double ax = 1, bx = 0, ay = 1, by = 0;
    Mapping map;
    std::vector<Mapping> savedMaps;
    std::vector<HGDIOBJ> objects; // the metafile's object table
    bool clippedAtStart = false;
    std::vector<RECT> clipAtStart;
};

void updateTransform(Player &pl) {
    const Mapping &m = pl.map;
    double sx = 1, sy = 1;                // logical -> reference device
    auto metric = [&](double mmPerUnit) { // y grows upwards
        sx = pl.pixelsPerMmX * mmPerUnit;
        sy = -pl.pixelsPerMmY * mmPerUnit;
    };
    switch (m.mode) {
    case emf::MM_LOMETRIC: metric(0.1); break;
    case emf::MM_HIMETRIC: metric(0.01); break;
    case emf::MM_LOENGLISH: metric(0.254); break;
    case emf::MM_HIENGLISH: metric(0.0254); break;
    case emf::MM_TWIPS: metric(25.4 / 1440); break;
    case emf::MM_ISOTROPIC:
    case emf::MM_ANISOTROPIC: {
        const double wx = m.windowExt.cx ? m.windowExt.cx : 1, wy = m.windowExt.cy ? m.windowExt.cy : 1;
        sx = m.viewportExt.cx / wx;
        sy = m.viewportExt.cy / wy;
        if (m.mode == emf::MM_ISOTROPIC) {
            const double k = std::min(std::fabs(sx), std::fabs(sy));
            sx = sx < 0 ? -k : k;
            sy = sy < 0 ? -k : k;
        }
        break;
    }
    default: break;
    }
    // ref = (l - windowOrg) * s + viewportOrg; dev = ref * refScale + refOffset
    pl.ax = sx * pl.refScaleX;
    pl.bx = (m.viewportOrg.x - m.windowOrg.x * sx) * pl.refScaleX + pl.refOffsetX;
    pl.ay = sy * pl.refScaleY;
    pl.by = (m.viewportOrg.y - m.windowOrg.y * sy) * pl.refScaleY + pl.refOffsetY;
}

LONG toDevice(double v) {
    if (!std::isfinite(v)) return 0;
    return static_cast<LONG>(std::lround(std::clamp(v, -COORD_LIMIT, COORD_LIMIT)));
}
POINT point(const Player &pl, double x, double y) {
    return POINT{toDevice(pl.ax * x + pl.bx), toDevice(pl.ay * y + pl.by)};
}
// A logical length (pen width, font height) in device units, sign kept.
LONG lengthX(const Player &pl, double v) { return toDevice(v * std::fabs(pl.ax)); }
LONG lengthY(const Player &pl, double v) { return toDevice(v * std::fabs(pl.ay)); }
bool mirrored(const Player &pl) { return (pl.ax < 0) != (pl.ay < 0); }

RECT box(const Player &pl, const Record &r, uint32_t at) {
    const POINT a = point(pl, r.i32(at), r.i32(at + 4));
    const POINT b = point(pl, r.i32(at + 8), r.i32(at + 12));
    return RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

// Points of a poly record, 16- or 32-bit, checked against the record.
bool readPoints(const Player &pl, const Record &r, uint32_t at, uint64_t count, bool small,
                std::vector<POINT> &out) {
    const uint64_t each = small ? 4 : 8;
    if (!r.has(at + count * each)) return false;
    out.resize(static_cast<size_t>(count));
    for (size_t i = 0; i < out.size(); ++i) {
        const uint32_t o = at + static_cast<uint32_t>(i * each);
        out[i] = small ? point(pl, r.i16(o), r.i16(o + 2)) : point(pl, r.i32(o), r.i32(o + 4));
    }
    return true;
}

void playPoly(Player &pl, const Record &r, uint32_t type) {
    if (!r.has(emf::POLY_POINTS)) return;
    const bool small = type >= emf::POLYBEZIER16;
    std::vector<POINT> pts;
    if (!readPoints(pl, r, emf::POLY_POINTS, r.u32(emf::POLY_COUNT), small, pts) || pts.empty()) return;
    const int n = static_cast<int>(pts.size());
    switch (type) {
    case emf::POLYGON:
    case emf::POLYGON16: Polygon(pl.dc, pts.data(), n); break;
    case emf::POLYLINE:
    case emf::POLYLINE16: Polyline(pl.dc, pts.data(), n); break;
    case emf::POLYBEZIER:
    case emf::POLYBEZIER16: PolyBezier(pl.dc, pts.data(), static_cast<DWORD>(n)); break;
    case emf::POLYBEZIERTO:
    case emf::POLYBEZIERTO16: PolyBezierTo(pl.dc, pts.data(), static_cast<DWORD>(n)); break;
    case emf::POLYLINETO:
    case emf::POLYLINETO16:
        for (const POINT &p : pts) LineTo(pl.dc, p.x, p.y);
        break;
    default: break;
    }
}

void playPolyPoly(Player &pl, const Record &r, uint32_t type) {
    if (!r.has(emf::POLYPOLY_COUNTS)) return;
    const bool small = type == emf::POLYPOLYGON16 || type == emf::POLYPOLYLINE16;
    const bool closed = type == emf::POLYPOLYGON || type == emf::POLYPOLYGON16;
    const uint64_t polys = r.u32(emf::POLYPOLY_POLYS);
    const uint64_t total = r.u32(emf::POLYPOLY_TOTAL);
    const uint64_t pointsAt = emf::POLYPOLY_COUNTS + polys * 4;
    if (!r.has(pointsAt)) return;
    uint64_t sum = 0;
    for (uint64_t i = 0; i < polys; ++i) sum += r.u32(static_cast<uint32_t>(emf::POLYPOLY_COUNTS + i * 4));
    if (sum != total) return;
    std::vector<POINT> pts;
    if (!readPoints(pl, r, static_cast<uint32_t>(pointsAt), total, small, pts)) return;
    DcRecord *d = findDc(pl.dc);
    // Polygons fill together (a hole stays a hole), so they go through a
    // path unless the metafile is recording one itself.
    const bool ownPath = closed && d && !d->path.recording;
    if (ownPath) BeginPath(pl.dc);
    size_t first = 0;
    for (uint64_t i = 0; i < polys; ++i) {
        const size_t n = r.u32(static_cast<uint32_t>(emf::POLYPOLY_COUNTS + i * 4));
        if (closed) Polygon(pl.dc, pts.data() + first, static_cast<int>(n));
        else Polyline(pl.dc, pts.data() + first, static_cast<int>(n));
        first += n;
    }
    if (ownPath) {
        EndPath(pl.dc);
        StrokeAndFillPath(pl.dc);
    }
}

// ---- objects ----

HGDIOBJ *slot(Player &pl, uint32_t index) {
    // Index 0 stands for the metafile itself.
    if (index == 0 || index >= pl.objects.size()) return nullptr;
    return &pl.objects[index];
}

void store(Player &pl, uint32_t index, HGDIOBJ obj) {
    HGDIOBJ *s = slot(pl, index);
    if (!s) {
        if (obj) DeleteObject(obj);
        return;
    }
    if (*s) DeleteObject(*s);
    *s = obj;
}

void createPen(Player &pl, const Record &r) {
    if (!r.has(emf::PEN_SIZE)) return;
    const int32_t w = r.i32(emf::PEN_WIDTH);
    const LONG width = w <= 0 ? 0 : std::max<LONG>(1, lengthX(pl, w));
    store(pl, r.u32(emf::OBJECT_INDEX),
          CreatePen(static_cast<int>(r.u32(emf::PEN_STYLE)), width, r.u32(emf::PEN_COLOUR)));
}

void createExtPen(Player &pl, const Record &r) {
    if (!r.has(emf::EXTPEN_STYLES)) return;
    const DWORD style = r.u32(emf::EXTPEN_STYLE);
    const bool geometric = (style & PS_TYPE_MASK) == static_cast<DWORD>(PS_GEOMETRIC);
    const uint32_t w = r.u32(emf::EXTPEN_WIDTH);
    const DWORD width =
        !geometric ? 1 : static_cast<DWORD>(std::max<LONG>(1, lengthX(pl, std::min<uint32_t>(w, 1u << 30))));
    LOGBRUSH lb{r.u32(emf::EXTPEN_BRUSH_STYLE), r.u32(emf::EXTPEN_COLOUR), r.u32(emf::EXTPEN_HATCH)};
    // Pattern pens carry a bitmap; they draw in their colour here.
    if (lb.lbStyle != BS_SOLID && lb.lbStyle != BS_NULL && lb.lbStyle != BS_HATCHED)
        lb = {BS_SOLID, lb.lbColor, 0};
    const uint64_t entries = r.u32(emf::EXTPEN_ENTRIES);
    std::vector<DWORD> styles;
    if ((style & PS_STYLE_MASK) == static_cast<DWORD>(PS_USERSTYLE)) {
        if (entries == 0 || entries > 16 || !r.has(emf::EXTPEN_STYLES + entries * 4)) return;
        for (uint32_t i = 0; i < entries; ++i) {
            const uint32_t v = std::min<uint32_t>(r.u32(emf::EXTPEN_STYLES + i * 4), 1u << 30);
            styles.push_back(geometric ? static_cast<DWORD>(lengthX(pl, v)) : v);
        }
    }
    store(pl, r.u32(emf::OBJECT_INDEX),
          ExtCreatePen(style, width, &lb, static_cast<DWORD>(styles.size()),
                       styles.empty() ? nullptr : styles.data()));
}

void createBrush(Player &pl, const Record &r) {
    if (!r.has(emf::BRUSH_SIZE)) return;
    const LOGBRUSH lb{r.u32(emf::BRUSH_STYLE), r.u32(emf::BRUSH_COLOUR), r.u32(emf::BRUSH_HATCH)};
    // The other styles need bitmaps that this record does not carry.
    if (lb.lbStyle != BS_SOLID && lb.lbStyle != BS_NULL && lb.lbStyle != BS_HATCHED) return;
    store(pl, r.u32(emf::OBJECT_INDEX), CreateBrushIndirect(&lb));
}

// A packed DIB copied out of a record into aligned memory, checked so that
// the header, its colour table and every row of bits lie inside the record.
struct PackedDib {
    std::vector<uint32_t> words;
    size_t bitsAt = 0; // bytes
    const BITMAPINFO *info() const { return reinterpret_cast<const BITMAPINFO *>(words.data()); }
    const void *bits() const { return reinterpret_cast<const uint8_t *>(words.data()) + bitsAt; }
};

// packed: the bits follow the colour table directly, as pattern brushes
// read them; otherwise they start on the next 32-bit boundary.
bool copyDib(const Record &r, uint32_t bmiAt, uint32_t bmiSize, uint32_t bitsAt, uint32_t bitsSize,
             bool allowRle, bool packed, PackedDib &out) {
    if (bmiSize < sizeof(BITMAPINFOHEADER) || !r.has(uint64_t{bmiAt} + bmiSize) ||
        !r.has(uint64_t{bitsAt} + bitsSize))
        return false;
    BITMAPINFOHEADER h;
    std::memcpy(&h, r.p + bmiAt, sizeof h);
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biSize > 4096 || h.biPlanes != 1) return false;
    if (h.biWidth <= 0 || h.biWidth > (1 << 18) || h.biHeight == 0 || h.biHeight > (1 << 18) ||
        h.biHeight < -(1 << 18))
        return false;
    const int bpp = h.biBitCount;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return false;
    const uint64_t width = static_cast<uint64_t>(h.biWidth);
    const uint64_t height =
        static_cast<uint64_t>(h.biHeight < 0 ? -static_cast<int64_t>(h.biHeight) : h.biHeight);
    uint64_t table = 0, bitsNeeded = 0, headerEnd = h.biSize;
    if (h.biCompression == BI_RLE8 || h.biCompression == BI_RLE4) {
        if (!allowRle || bpp != (h.biCompression == BI_RLE8 ? 8 : 4)) return false;
        if (h.biSizeImage == 0 || h.biSizeImage > bitsSize) return false;
        if (width * height > static_cast<uint64_t>(MAX_RLE_PIXELS)) return false;
        table = h.biClrUsed ? h.biClrUsed : (1u << bpp);
        if (table > (1u << bpp)) return false;
        bitsNeeded = h.biSizeImage;
    } else if (h.biCompression == BI_RGB || h.biCompression == BI_BITFIELDS) {
        if (h.biCompression == BI_BITFIELDS) {
            if (bpp != 16 && bpp != 32) return false;
            if (h.biSize == sizeof(BITMAPINFOHEADER)) headerEnd += 12;
            headerEnd = std::max<uint64_t>(headerEnd, sizeof(BITMAPINFOHEADER) + 12);
        }
        table = bpp <= 8 ? (h.biClrUsed ? h.biClrUsed : (1u << bpp)) : h.biClrUsed;
        if (table > 256) return false;
        bitsNeeded = (width * static_cast<uint64_t>(bpp) + 31) / 32 * 4 * height;
    } else {
        return false;
    }
    const uint64_t infoBytes = headerEnd + table * 4;
    if (infoBytes > bmiSize || bitsNeeded > bitsSize) return false;
    out.bitsAt = static_cast<size_t>(packed ? infoBytes : (infoBytes + 3) / 4 * 4);
    out.words.assign(static_cast<size_t>((out.bitsAt + bitsNeeded + 3) / 4), 0);
    auto *bytes = reinterpret_cast<uint8_t *>(out.words.data());
    std::memcpy(bytes, r.p + bmiAt, static_cast<size_t>(infoBytes));
    std::memcpy(bytes + out.bitsAt, r.p + bitsAt, static_cast<size_t>(bitsNeeded));
    return true;
}

void createDibBrush(Player &pl, const Record &r) {
    if (!r.has(emf::DIBBRUSH_SIZE)) return;
    PackedDib dib;
    if (!copyDib(r, r.u32(emf::DIBBRUSH_BMI_OFFSET), r.u32(emf::DIBBRUSH_BMI_SIZE),
                 r.u32(emf::DIBBRUSH_BITS_OFFSET), r.u32(emf::DIBBRUSH_BITS_SIZE), false, true, dib))
        return;
    store(pl, r.u32(emf::OBJECT_INDEX), CreateDIBPatternBrushPt(dib.words.data(), r.u32(emf::DIBBRUSH_USAGE)));
}

void createFont(Player &pl, const Record &r) {
    if (!r.has(emf::FONT_LOGFONT + emf::LOGFONTW_SIZE)) return;
    const uint32_t at = emf::FONT_LOGFONT;
    LOGFONTA lf{};
    // A size that shrinks below a pixel stays a pixel: 0 would mean the
    // default size.
    auto keep = [](int32_t given, LONG scaled) {
        return given != 0 && scaled == 0 ? (given < 0 ? -1 : 1) : scaled;
    };
    lf.lfHeight = keep(r.i32(at), lengthY(pl, r.i32(at)));
    lf.lfWidth = keep(r.i32(at + 4), lengthX(pl, r.i32(at + 4)));
    lf.lfEscapement = r.i32(at + 8);
    lf.lfOrientation = r.i32(at + 12);
    lf.lfWeight = r.i32(at + 16);
    lf.lfItalic = r.p[at + 20];
    lf.lfUnderline = r.p[at + 21];
    lf.lfStrikeOut = r.p[at + 22];
    lf.lfCharSet = r.p[at + 23];
    lf.lfOutPrecision = r.p[at + 24];
    lf.lfClipPrecision = r.p[at + 25];
    lf.lfQuality = r.p[at + 26];
    lf.lfPitchAndFamily = r.p[at + 27];
    char16_t face[LF_FACESIZE] = {};
    int n = 0;
    while (n < LF_FACESIZE - 1) {
        const char16_t c = readU16(r.p + at + emf::LOGFONTW_FACE + 2 * n);
        if (c == 0) break;
        face[n++] = c;
    }
    if (n > 0) {
        const int got =
            WideCharToMultiByte(CP_932, 0, face, n, lf.lfFaceName, LF_FACESIZE - 1, nullptr, nullptr);
        lf.lfFaceName[got > 0 ? got : 0] = 0;
    }
    store(pl, r.u32(emf::OBJECT_INDEX), CreateFontIndirectA(&lf));
}

void selectObject(Player &pl, const Record &r) {
    if (!r.has(emf::OBJECT_INDEX + 4)) return;
    const uint32_t index = r.u32(emf::OBJECT_INDEX);
    if (index & emf::STOCK_FLAG) {
        const uint32_t stockIndex = index & ~emf::STOCK_FLAG;
        if (stockIndex > 64) return;
        if (HGDIOBJ obj = GetStockObject(static_cast<int>(stockIndex))) SelectObject(pl.dc, obj);
        return;
    }
    HGDIOBJ *s = slot(pl, index);
    if (s && *s) SelectObject(pl.dc, *s);
}

void deleteObject(Player &pl, const Record &r) {
    if (!r.has(emf::OBJECT_INDEX + 4)) return;
    HGDIOBJ *s = slot(pl, r.u32(emf::OBJECT_INDEX));
    if (!s || !*s) return;
    // A selected object is only marked; it goes when it is deselected.
    DeleteObject(*s);
    *s = nullptr;
}

// ---- clipping ----

std::vector<RECT> intersect(const std::vector<RECT> &a, const std::vector<RECT> &b) {
    std::vector<RECT> out;
    for (const RECT &x : a)
        for (const RECT &y : b) {
            RECT p{std::max(x.left, y.left), std::max(x.top, y.top), std::min(x.right, y.right),
                   std::min(x.bottom, y.bottom)};
            if (p.left < p.right && p.top < p.bottom && out.size() < MAX_CLIP_PIECES) out.push_back(p);
        }
    return out;
}

void clipTo(Player &pl, const std::vector<RECT> &rects) {
    DcRecord *d = findDc(pl.dc);
    if (!d) return;
    d->state.clip = d->state.clipped ? intersect(d->state.clip, rects) : rects;
    d->state.clipped = true;
}

void resetClip(Player &pl) {
    DcRecord *d = findDc(pl.dc);
    if (!d) return;
    d->state.clipped = pl.clippedAtStart;
    d->state.clip = pl.clipAtStart;
}

void selectClipRegion(Player &pl, const Record &r) {
    if (!r.has(emf::CLIP_DATA)) return;
    const uint64_t dataSize = r.u32(emf::CLIP_DATA_SIZE);
    const uint32_t mode = r.u32(emf::CLIP_MODE);
    if (mode != emf::RGN_COPY && mode != emf::RGN_AND) return;
    if (dataSize == 0) {
        if (mode == emf::RGN_COPY) resetClip(pl);
        return;
    }
    if (dataSize < emf::RGNDATA_HEADER_SIZE || !r.has(emf::CLIP_DATA + dataSize)) return;
    const uint64_t count = r.u32(emf::CLIP_DATA + 8);
    if (count > 1024 || emf::RGNDATA_HEADER_SIZE + count * 16 > dataSize) return;
    // Region rectangles are in reference device pixels.
    std::vector<RECT> rects;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t at = emf::CLIP_DATA + emf::RGNDATA_HEADER_SIZE + i * 16;
        auto dev = [&](double v, bool y) {
            return toDevice(y ? v * pl.refScaleY + pl.refOffsetY : v * pl.refScaleX + pl.refOffsetX);
        };
        const LONG l = dev(r.i32(at), false), t = dev(r.i32(at + 4), true);
        const LONG rr = dev(r.i32(at + 8), false), b = dev(r.i32(at + 12), true);
        RECT rc{std::min(l, rr), std::min(t, b), std::max(l, rr), std::max(t, b)};
        if (rc.left < rc.right && rc.top < rc.bottom) rects.push_back(rc);
    }
    if (mode == emf::RGN_COPY) resetClip(pl);
    clipTo(pl, rects);
}

// ---- bitmaps ----

// The source rectangle must lie inside the bitmap: the blit walks every
// source pixel it names.
bool sourceInside(const PackedDib &dib, int64_t x, int64_t y, int64_t w, int64_t h) {
    const BITMAPINFOHEADER &bh = dib.info()->bmiHeader;
    const int64_t width = bh.biWidth, height = bh.biHeight < 0 ? -int64_t{bh.biHeight} : bh.biHeight;
    const int64_t x0 = std::min(x, x + w), x1 = std::max(x, x + w);
    const int64_t y0 = std::min(y, y + h), y1 = std::max(y, y + h);
    return x0 >= 0 && y0 >= 0 && x1 <= width && y1 <= height;
}

void stretchDibits(Player &pl, const Record &r) {
    using namespace emf::sdib;
    if (!r.has(RECORD_SIZE)) return;
    PackedDib dib;
    if (!copyDib(r, r.u32(BMI_OFFSET), r.u32(BMI_SIZE), r.u32(BITS_OFFSET), r.u32(BITS_SIZE), true, false, dib))
        return;
    if (!sourceInside(dib, r.i32(X_SRC), r.i32(Y_SRC), r.i32(CX_SRC), r.i32(CY_SRC))) return;
    const int32_t x = r.i32(X), y = r.i32(Y);
    const POINT a = point(pl, x, y);
    const POINT b = point(pl, static_cast<double>(x) + r.i32(CX), static_cast<double>(y) + r.i32(CY));
    StretchDIBits(pl.dc, a.x, a.y, b.x - a.x, b.y - a.y, r.i32(X_SRC), r.i32(Y_SRC), r.i32(CX_SRC),
                  r.i32(CY_SRC), dib.bits(), dib.info(), r.u32(USAGE), r.u32(ROP));
}

void bitBlt(Player &pl, const Record &r, bool stretch) {
    using namespace emf::blt;
    if (!r.has(stretch ? STRETCH_RECORD_SIZE : RECORD_SIZE)) return;
    const int32_t x = r.i32(X), y = r.i32(Y), cx = r.i32(CX), cy = r.i32(CY);
    const POINT a = point(pl, x, y);
    const POINT b = point(pl, static_cast<double>(x) + cx, static_cast<double>(y) + cy);
    const DWORD rop = r.u32(ROP);
    if (r.u32(BMI_SIZE) == 0) { // no source: a pattern fill
        PatBlt(pl.dc, a.x, a.y, b.x - a.x, b.y - a.y, rop);
        return;
    }
    PackedDib dib;
    if (!copyDib(r, r.u32(BMI_OFFSET), r.u32(BMI_SIZE), r.u32(BITS_OFFSET), r.u32(BITS_SIZE), false, false,
                 dib))
        return;
    const int32_t sw = stretch ? r.i32(CX_SRC) : cx, sh = stretch ? r.i32(CY_SRC) : cy;
    if (!sourceInside(dib, r.i32(X_SRC), r.i32(Y_SRC), sw, sh)) return;
    StretchDIBits(pl.dc, a.x, a.y, b.x - a.x, b.y - a.y, r.i32(X_SRC), r.i32(Y_SRC), sw, sh, dib.bits(),
                  dib.info(), r.u32(USAGE), rop);
}

// ---- text ----

void extTextOutW(Player &pl, const Record &r) {
    using namespace emf::text;
    if (!r.has(RECORD_SIZE)) return;
    const uint64_t chars = r.u32(CHARS);
    const uint64_t at = r.u32(STRING_OFFSET);
    if (chars == 0 || chars > (1u << 16) || !r.has(at + chars * 2)) return;
    std::u16string s(static_cast<size_t>(chars), u'\0');
    for (size_t i = 0; i < s.size(); ++i) s[i] = readU16(r.p + at + 2 * i);
    const POINT p = point(pl, r.i32(REFERENCE), r.i32(REFERENCE + 4));
    TextOutW(pl.dc, p.x, p.y, s.data(), static_cast<int>(s.size()));
}

// ---- state ----

void saveDc(Player &pl) {
    if (pl.savedMaps.size() >= MAX_SAVE_DEPTH || SaveDC(pl.dc) == 0) return;
    pl.savedMaps.push_back(pl.map);
}

void restoreDc(Player &pl, const Record &r) {
    if (!r.has(12)) return;
    const int32_t level = r.i32(8);
    // Only relative levels inside the metafile's own saves: the caller's
    // states below them stay untouched.
    if (level >= 0 ||
        static_cast<int64_t>(-static_cast<int64_t>(level)) > static_cast<int64_t>(pl.savedMaps.size()))
        return;
    if (!RestoreDC(pl.dc, level)) return;
    pl.map = pl.savedMaps[pl.savedMaps.size() + static_cast<size_t>(static_cast<int64_t>(level))];
    pl.savedMaps.resize(pl.savedMaps.size() + static_cast<size_t>(static_cast<int64_t>(level)));
    updateTransform(pl);
}

void playArc(Player &pl, const Record &r, uint32_t type) {
    if (!r.has(emf::ARC_END + 8)) return;
    const RECT b = box(pl, r, emf::PARAM);
    POINT s = point(pl, r.i32(emf::ARC_START), r.i32(emf::ARC_START + 4));
    POINT e = point(pl, r.i32(emf::ARC_END), r.i32(emf::ARC_END + 4));
    // A mirrored mapping turns the arc's direction round.
    if (mirrored(pl)) std::swap(s, e);
    switch (type) {
    case emf::ARC: Arc(pl.dc, b.left, b.top, b.right, b.bottom, s.x, s.y, e.x, e.y); break;
    case emf::PIE: Pie(pl.dc, b.left, b.top, b.right, b.bottom, s.x, s.y, e.x, e.y); break;
    default: Chord(pl.dc, b.left, b.top, b.right, b.bottom, s.x, s.y, e.x, e.y); break;
    }
}

// Plays one record; false ends the playback.
bool playRecord(Player &pl, const Record &r, uint32_t type) {
    auto param = [&](uint32_t bytes) { return r.has(emf::PARAM + bytes); };
    switch (type) {
    case emf::EOF_RECORD: return false;
    case emf::POLYBEZIER:
    case emf::POLYGON:
    case emf::POLYLINE:
    case emf::POLYBEZIERTO:
    case emf::POLYLINETO:
    case emf::POLYBEZIER16:
    case emf::POLYGON16:
    case emf::POLYLINE16:
    case emf::POLYBEZIERTO16:
    case emf::POLYLINETO16: playPoly(pl, r, type); break;
    case emf::POLYPOLYLINE:
    case emf::POLYPOLYGON:
    case emf::POLYPOLYLINE16:
    case emf::POLYPOLYGON16: playPolyPoly(pl, r, type); break;
    case emf::SETWINDOWEXTEX:
        if (param(8)) {
            pl.map.windowExt = SIZE{r.i32(8), r.i32(12)};
            updateTransform(pl);
        }
        break;
    case emf::SETWINDOWORGEX:
        if (param(8)) {
            pl.map.windowOrg = POINT{r.i32(8), r.i32(12)};
            updateTransform(pl);
        }
        break;
    case emf::SETVIEWPORTEXTEX:
        if (param(8)) {
            pl.map.viewportExt = SIZE{r.i32(8), r.i32(12)};
            updateTransform(pl);
        }
        break;
    case emf::SETVIEWPORTORGEX:
        if (param(8)) {
            pl.map.viewportOrg = POINT{r.i32(8), r.i32(12)};
            updateTransform(pl);
        }
        break;
    case emf::SETMAPMODE:
        if (param(4)) {
            const uint32_t m = r.u32(8);
            if (m >= emf::MM_TEXT && m <= emf::MM_ANISOTROPIC) {
                pl.map.mode = m;
                updateTransform(pl);
            }
        }
        break;
    case emf::SETBRUSHORGEX:
        // The brush origin is in device pixels of the reference device.
        if (param(8))
            SetBrushOrgEx(pl.dc, toDevice(r.i32(8) * pl.refScaleX + pl.refOffsetX),
                          toDevice(r.i32(12) * pl.refScaleY + pl.refOffsetY), nullptr);
        break;
    case emf::SETBKMODE:
        if (param(4)) SetBkMode(pl.dc, static_cast<int>(r.u32(8)));
        break;
    case emf::SETROP2:
        if (param(4)) SetROP2(pl.dc, static_cast<int>(r.u32(8)));
        break;
    case emf::SETSTRETCHBLTMODE:
        if (param(4)) SetStretchBltMode(pl.dc, static_cast<int>(r.u32(8)));
        break;
    case emf::SETTEXTCOLOR:
        if (param(4)) SetTextColor(pl.dc, r.u32(8));
        break;
    case emf::SETBKCOLOR:
        if (param(4)) SetBkColor(pl.dc, r.u32(8));
        break;
    case emf::SETARCDIRECTION:
        if (param(4)) SetArcDirection(pl.dc, static_cast<int>(r.u32(8)));
        break;
    case emf::MOVETOEX:
        if (param(8)) {
            const POINT p = point(pl, r.i32(8), r.i32(12));
            MoveToEx(pl.dc, p.x, p.y, nullptr);
        }
        break;
    case emf::LINETO:
        if (param(8)) {
            const POINT p = point(pl, r.i32(8), r.i32(12));
            LineTo(pl.dc, p.x, p.y);
        }
        break;
    case emf::INTERSECTCLIPRECT:
        if (param(16)) clipTo(pl, {box(pl, r, emf::PARAM)});
        break;
    case emf::EXTSELECTCLIPRGN: selectClipRegion(pl, r); break;
    case emf::SAVEDC: saveDc(pl); break;
    case emf::RESTOREDC: restoreDc(pl, r); break;
    case emf::SELECTOBJECT: selectObject(pl, r); break;
    case emf::DELETEOBJECT: deleteObject(pl, r); break;
    case emf::CREATEPEN: createPen(pl, r); break;
    case emf::EXTCREATEPEN: createExtPen(pl, r); break;
    case emf::CREATEBRUSHINDIRECT: createBrush(pl, r); break;
    case emf::CREATEDIBPATTERNBRUSHPT: createDibBrush(pl, r); break;
    case emf::EXTCREATEFONTINDIRECTW: createFont(pl, r); break;
    case emf::RECTANGLE:
        if (param(16)) {
            const RECT b = box(pl, r, emf::PARAM);
            Rectangle(pl.dc, b.left, b.top, b.right, b.bottom);
        }
        break;
    case emf::ELLIPSE:
        if (param(16)) {
            const RECT b = box(pl, r, emf::PARAM);
            Ellipse(pl.dc, b.left, b.top, b.right, b.bottom);
        }
        break;
    case emf::ROUNDRECT:
        if (r.has(emf::ROUNDRECT_CORNER + 8)) {
            const RECT b = box(pl, r, emf::PARAM);
            RoundRect(pl.dc, b.left, b.top, b.right, b.bottom,
                      std::abs(lengthX(pl, r.i32(emf::ROUNDRECT_CORNER))),
                      std::abs(lengthY(pl, r.i32(emf::ROUNDRECT_CORNER + 4))));
        }
        break;
    case emf::ARC:
    case emf::CHORD:
    case emf::PIE: playArc(pl, r, type); break;
    case emf::BEGINPATH: BeginPath(pl.dc); break;
    case emf::ENDPATH: EndPath(pl.dc); break;
    case emf::CLOSEFIGURE: CloseFigure(pl.dc); break;
    case emf::ABORTPATH: AbortPath(pl.dc); break;
    case emf::FILLPATH: FillPath(pl.dc); break;
    case emf::STROKEPATH: StrokePath(pl.dc); break;
    case emf::STROKEANDFILLPATH: StrokeAndFillPath(pl.dc); break;
    case emf::STRETCHDIBITS: stretchDibits(pl, r); break;
    case emf::BITBLT: bitBlt(pl, r, false); break;
    case emf::STRETCHBLT: bitBlt(pl, r, true); break;
    case emf::EXTTEXTOUTW: extTextOutW(pl, r); break;
    default: break; // not drawn here
    }
    return true;
}

} // namespace

} // namespace win::gdi

namespace win {

using namespace gdi;

BOOL PlayEnhMetaFile(HDC dc, HENHMETAFILE emf, const RECT *rect) {
    const EnhMetaFileRecord *mf = findEnhMetaFile(emf);
    DcRecord *target = findDc(dc);
    if (!mf || !target || !rect) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    const uint8_t *p = mf->bytes.data();
    const size_t length = mf->bytes.size();
    Player pl;
    pl.dc = dc;
    namespace hd = emf::header;
    const int32_t devX = readI32(p + hd::DEVICE), devY = readI32(p + hd::DEVICE + 4);
    const int32_t mmX = readI32(p + hd::MILLIMETERS), mmY = readI32(p + hd::MILLIMETERS + 4);
    if (devX > 0 && mmX > 0) pl.pixelsPerMmX = static_cast<double>(devX) / mmX;
    if (devY > 0 && mmY > 0) pl.pixelsPerMmY = static_cast<double>(devY) / mmY;
    // The frame in reference pixels; an empty frame falls back on the bounds.
    double fl = readI32(p + hd::FRAME) / 100.0 * pl.pixelsPerMmX;
    double ft = readI32(p + hd::FRAME + 4) / 100.0 * pl.pixelsPerMmY;
    double fr = readI32(p + hd::FRAME + 8) / 100.0 * pl.pixelsPerMmX;
    double fb = readI32(p + hd::FRAME + 12) / 100.0 * pl.pixelsPerMmY;
    if (fr <= fl || fb <= ft) {
        fl = readI32(p + hd::BOUNDS);
        ft = readI32(p + hd::BOUNDS + 4);
        fr = readI32(p + hd::BOUNDS + 8) + 1.0;
        fb = readI32(p + hd::BOUNDS + 12) + 1.0;
        if (fr <= fl) fr = fl + 1;
        if (fb <= ft) fb = ft + 1;
    }
    pl.refScaleX = (static_cast<double>(rect->right) - rect->left) / (fr - fl);
    pl.refScaleY = (static_cast<double>(rect->bottom) - rect->top) / (fb - ft);
    pl.refOffsetX = rect->left - fl * pl.refScaleX;
    pl.refOffsetY = rect->top - ft * pl.refScaleY;
    updateTransform(pl);

    const uint32_t handles = readU16(p + hd::HANDLES);
    pl.objects.assign(handles, nullptr);

    const int baseLevel = SaveDC(dc);
    if (baseLevel == 0) return FALSE;
    target = findDc(dc);
    pl.clippedAtStart = target->state.clipped;
    pl.clipAtStart = target->state.clip;
    // The metafile's paths are its own; a path the caller is recording waits.
    PathRecord callerPath = std::move(target->path);
    target->path = PathRecord{};

    size_t off = readU32(p + 4); // past the header
    while (off + emf::RECORD_MIN_SIZE <= length) {
        const uint32_t type = readU32(p + off);
        const uint32_t size = readU32(p + off + 4);
        if (size < emf::RECORD_MIN_SIZE || size % 4 != 0 || size > length - off) break;
        if (!playRecord(pl, Record{p + off, size}, type)) break;
        off += size;
    }

    // Back to the caller's state; that deselects the metafile's objects, so
    // they can go.
    RestoreDC(dc, baseLevel);
    if (DcRecord *d = findDc(dc)) d->path = std::move(callerPath);
    for (HGDIOBJ obj : pl.objects)
        if (obj) DeleteObject(obj);
    return TRUE;
}

} // namespace win
