/*
 * Builds the glyf, loca and maxp tables of a font face from the outlines GDI returns for its glyph
 * indices. outlineGlyphTables selects the face at an em of its own units, asks for one glyph after
 * another and passes the records to glyphFromOutline. That function has contoursOf parse them into
 * contours of rounded points, with addCubic replacing cubics by quadratics, and then writes the
 * contours as one simple glyph. Glyphs are appended to a single string whose length supplies the
 * loca offsets, and the caller's tables change only after the whole loop has succeeded.
 */
#include "pdf/pdf_outline_glyphs.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "pdf/pdf_sfnt.h"
#include "platform/gdi_font.h"
#include "platform/win_gdi.h"

namespace pdf {
namespace {

using sfnt::put16;
using sfnt::put32;
using sfnt::set16;
using sfnt::u16;

struct Point {
    double x = 0, y = 0;
};
Point mix(Point a, Point b, double t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }

struct GlyphPoint {
    int32_t x, y;
    bool onCurve;
};
using Contour = std::vector<GlyphPoint>;

// Cubic pieces are matched by quadratics to within this many font units.
constexpr double kCurveTolerance = 0.5;
// Each piece adds two points, so one cubic adds at most 32 however large its error is.
constexpr int kMostPieces = 16;
constexpr uint32_t kOnCurve = 1;
constexpr size_t kHeadIndexToLocFormat = 50;
constexpr uint32_t kMaxpVersion1 = 0x00010000;
constexpr uint32_t kTwoZones = 2;

// The low 16 bits are the fraction and the high 16 the signed whole part, so 0x00018000 reads as
// 98304 / 65536 = 1.5. The caller must have checked that four bytes are there; memcpy allows any
// alignment.
double readFixed(std::string_view r, size_t at) {
    int32_t v = 0;
    std::memcpy(&v, r.data() + at, sizeof v);
    return v / 65536.0;
}
Point readPoint(std::string_view r, size_t at) { return {readFixed(r, at), readFixed(r, at + 4)}; }

void addPoint(Contour &c, Point p, bool on) {
    // Glyph coordinates are stored in 16 bits, so values are held to that range before rounding to
    // whole font units.
    c.push_back({static_cast<int32_t>(std::lround(std::clamp(p.x, -32768.0, 32767.0))),
                 static_cast<int32_t>(std::lround(std::clamp(p.y, -32768.0, 32767.0))), on});
}

// A cubic from p0 as quadratic pieces: each piece's control point where the
// tangents of its cubic piece meet, on average.
void addCubic(Contour &c, Point p0, Point c1, Point c2, Point p3) {
    const double dx = p3.x - 3 * c2.x + 3 * c1.x - p0.x, dy = p3.y - 3 * c2.y + 3 * c1.y - p0.y;
    // Distance between the cubic and its single-quadratic fit. It shrinks with the cube of the
    // number of pieces, hence the cube root below: a (dx, dy) of length 100 gives about 4.8, 4.8 /
    // 0.5 is 9.6, its cube root is 2.1, and three pieces are used. A zero error still gives one
    // piece.
    const double error = std::sqrt(3.0) / 36 * std::hypot(dx, dy);
    const int pieces =
        std::clamp(static_cast<int>(std::ceil(std::cbrt(error / kCurveTolerance))), 1, kMostPieces);
    for (int i = 0; i < pieces; ++i) {
        const double t0 = double(i) / pieces, t1 = double(i + 1) / pieces;
        // The cubic piece from t0 to t1 by de Casteljau.
        auto at = [&](double t) {
            const Point a = mix(p0, c1, t), b = mix(c1, c2, t), d = mix(c2, p3, t);
            const Point e = mix(a, b, t), f = mix(b, d, t);
            return std::make_pair(mix(e, f, t), std::make_pair(e, f));
        };
        const auto [s, sTangents] = at(t0);
        const auto [t, tTangents] = at(t1);
        const double k = (t1 - t0) / 3;
        // Derivatives at the ends scaled to the piece: 3 (f - e).
        const Point q1{s.x + (sTangents.second.x - sTangents.first.x) * 3 * k,
                       s.y + (sTangents.second.y - sTangents.first.y) * 3 * k};
        const Point q2{t.x - (tTangents.second.x - tTangents.first.x) * 3 * k,
                       t.y - (tTangents.second.y - tTangents.first.y) * 3 * k};
        // A quadratic with control c, raised to a cubic, has q1 = (s + 2c) / 3 and q2 = (2c + t) /
        // 3. Solving each for c and averaging the two gives this formula.
        const Point control{(3 * (q1.x + q2.x) - (s.x + t.x)) / 4, (3 * (q1.y + q2.y) - (s.y + t.y)) / 4};
        addPoint(c, control, false);
        // Only the end is added, because the start is already the contour's latest point.
        addPoint(c, t, true);
    }
}

// The contours of the records; contours that run past the records end the
// reading.
std::vector<Contour> contoursOf(std::string_view r) {
    std::vector<Contour> out;
    constexpr size_t kHeader = sizeof(win::TTPOLYGONHEADER), kCurveHead = offsetof(win::TTPOLYCURVE, apfx);
    constexpr size_t kPoint = sizeof(win::POINTFX);
    for (size_t at = 0; at + kHeader <= r.size();) {
        win::DWORD cb = 0;
        std::memcpy(&cb, r.data() + at, sizeof cb);
        // A length below the header size would stall the loop or step back into the header, and
        // one beyond the remaining bytes would read past the records.
        if (cb < kHeader || cb > r.size() - at) break;
        Contour c;
        Point last = readPoint(r, at + offsetof(win::TTPOLYGONHEADER, pfxStart));
        addPoint(c, last, true);
        for (size_t p = at + kHeader; p + kCurveHead <= at + cb;) {
            win::WORD type = 0, count = 0;
            std::memcpy(&type, r.data() + p, sizeof type);
            std::memcpy(&count, r.data() + p + 2, sizeof count);
            const size_t points = p + kCurveHead;
            // The loop condition keeps points within the contour, so the subtraction cannot wrap.
            // A count that does not fit ends this contour, but the points gathered so far are
            // kept.
            if (count > (at + cb - points) / kPoint) break;
            for (size_t i = 0; i < count; ++i) {
                const Point q = readPoint(r, points + i * kPoint);
                if (type == win::TT_PRIM_LINE) {
                    addPoint(c, q, true);
                } else if (type == win::TT_PRIM_QSPLINE) {
                    // Only the record's last point lies on the curve. Neighbouring control points
                    // imply an on-curve point midway between them, in these records as in
                    // TrueType, so they are copied unchanged.
                    addPoint(c, q, i + 1 == count);
                } else if (type == win::TT_PRIM_CSPLINE && i + 2 < count && i % 3 == 0) {
                    // Cubic points come in threes: two controls and an end. The work is done at
                    // indices 0, 3, 6 and so on; the other indices pass through without effect, as
                    // does an incomplete group at the end.
                    const Point c1 = q, c2 = readPoint(r, points + (i + 1) * kPoint),
                                end = readPoint(r, points + (i + 2) * kPoint);
                    addCubic(c, last, c1, c2, end);
                    last = end;
                    continue;
                }
                // The next cubic record starts from the last point read, so lines and quadratics
                // must update it too.
                if (type != win::TT_PRIM_CSPLINE) last = q;
            }
            p = points + count * kPoint;
        }
        // The contour closes by itself: an end point on its start goes.
        if (c.size() > 1 && c.back().onCurve && c.back().x == c.front().x && c.back().y == c.front().y)
            c.pop_back();
        // A lone point encloses nothing and is dropped, so a glyph made only of such contours
        // comes out empty.
        if (c.size() > 1) out.push_back(std::move(c));
        at += cb;
    }
    return out;
}

} // namespace

// Writes the header, contour ends, flags, x deltas and y deltas in the order a simple glyph
// requires. The two counters are raised to this glyph's values when those are larger, not summed,
// because maxp stores maxima; either may be null.
std::string glyphFromOutline(std::string_view records, uint32_t *points, uint32_t *contours) {
    const std::vector<Contour> shape = contoursOf(records);
    if (shape.empty()) return {};
    int32_t xMin = INT32_MAX, yMin = INT32_MAX, xMax = INT32_MIN, yMax = INT32_MIN;
    uint32_t count = 0;
    for (const Contour &c : shape)
        for (const GlyphPoint &p : c) {
            xMin = std::min(xMin, p.x);
            yMin = std::min(yMin, p.y);
            xMax = std::max(xMax, p.x);
            yMax = std::max(yMax, p.y);
            ++count;
        }
    std::string g;
    put16(g, static_cast<uint32_t>(shape.size()));
    for (int32_t v : {xMin, yMin, xMax, yMax}) put16(g, static_cast<uint16_t>(v));
    uint32_t end = 0;
    for (const Contour &c : shape) {
        end += static_cast<uint32_t>(c.size());
        // Ends are inclusive point indices over the whole glyph: contours of 4 and 3 points give 3
        // and 6.
        put16(g, end - 1);
    }
    put16(g, 0); // no instructions
    // With no short-vector or same-value bits set, every coordinate is a full 16-bit delta, which
    // is what the loop below writes.
    for (const Contour &c : shape)
        for (const GlyphPoint &p : c) g.push_back(static_cast<char>(p.onCurve ? kOnCurve : 0));
    for (bool x : {true, false}) {
        // Reset once per axis and not per contour, since deltas run on across contour boundaries.
        int32_t previous = 0;
        for (const Contour &c : shape)
            for (const GlyphPoint &p : c) {
                const int32_t v = x ? p.x : p.y;
                put16(g, static_cast<uint16_t>(v - previous));
                previous = v;
            }
    }
    // Keeps the next glyph's offset even.
    if (g.size() % 2) g.push_back('\0');
    if (points) *points = std::max(*points, count);
    if (contours) *contours = std::max(*contours, static_cast<uint32_t>(shape.size()));
    return g;
}

// The negative height asks GDI for an em height rather than a cell height. On a false return the
// tables in t are untouched.
bool outlineGlyphTables(win::HDC__ *dc, const char *face, int32_t style, FaceTableBytes &t) {
    const uint32_t glyphs = u16(t.maxp, 4), unitsPerEm = u16(t.head, 18);
    if (!dc || !face || glyphs == 0 || unitsPerEm == 0 || t.head.size() < kHeadIndexToLocFormat + 2)
        return false;
    // An em of the face's own units gives the outlines in font units.
    win::HFONT font = win::CreateFontA(
        -static_cast<int>(unitsPerEm), 0, 0, 0, (style & kStyleBold) ? win::FW_BOLD : win::FW_NORMAL,
        (style & kStyleItalic) ? 1 : 0, 0, 0, win::DEFAULT_CHARSET, win::OUT_DEFAULT_PRECIS,
        win::CLIP_DEFAULT_PRECIS, win::DEFAULT_QUALITY, win::DEFAULT_PITCH, face[0] == '@' ? face + 1 : face);
    if (!font) return false;
    win::HGDIOBJ previous = win::SelectObject(dc, font);
    // The members are fraction then whole part, so the diagonal entries are 1.0.
    const win::MAT2 identity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
    constexpr win::UINT kFormat = win::GGO_NATIVE | win::GGO_GLYPH_INDEX | win::GGO_UNHINTED;
    constexpr win::DWORD kError = 0xFFFFFFFFu;
    std::string glyf, loca;
    uint32_t points = 0, contours = 0;
    bool read = previous != nullptr;
    std::string records;
    for (uint32_t g = 0; read && g < glyphs; ++g) {
        // Written before any continue, so a skipped glyph shares its offset with the next one,
        // which is how loca marks an empty glyph.
        put32(loca, static_cast<uint32_t>(glyf.size()));
        win::GLYPHMETRICS metrics{};
        const win::DWORD size = win::GetGlyphOutlineW(dc, g, kFormat, &metrics, 0, nullptr, &identity);
        if (size == kError) continue; // a glyph without an outline stays empty
        records.assign(size, '\0');
        if (size > 0 &&
            win::GetGlyphOutlineW(dc, g, kFormat, &metrics, size, records.data(), &identity) != size)
            continue;
        glyf += glyphFromOutline(records, &points, &contours);
    }
    put32(loca, static_cast<uint32_t>(glyf.size()));
    // GDI must not be asked to delete a font that is still selected, so the old one goes back
    // first.
    if (previous) win::SelectObject(dc, previous);
    win::DeleteObject(font);
    if (!read || glyf.empty()) return false;
    t.glyf = std::move(glyf);
    t.loca = std::move(loca);
    // CFF faces carry a short maxp without these limits, while TrueType outlines need the full
    // version 1.0 table.
    std::string maxp;
    put32(maxp, kMaxpVersion1);
    put16(maxp, glyphs);
    put16(maxp, points);
    put16(maxp, contours);
    put16(maxp, 0); // composite points
    put16(maxp, 0); // composite contours
    put16(maxp, kTwoZones);
    for (int i = 0; i < 8; ++i) put16(maxp, 0); // twilight points to component depth
    t.maxp = std::move(maxp);
    // A value of 1 tells readers that loca holds 32-bit byte offsets, matching the put32 calls
    // above.
    set16(t.head, kHeadIndexToLocFormat, 1);
    t.outlinesConverted = true;
    return true;
}

} // namespace pdf
