// Glyph outlines of the selected font in the home system's record layout:
// contours of lines and the face's own curves, scaled to the font's pixels.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/gdi_internal.h"

namespace win::gdi {
namespace {

constexpr DWORD OUTLINE_ERROR = 0xFFFFFFFFu; // GDI_ERROR as a DWORD

// Splits v into a signed whole part and an unsigned fraction of 1/65536 steps, so negative values
// round down in the whole part: -1.25 becomes -81920, giving value -2 and fract 49152, and -2 +
// 0.75 is -1.25 again.
FIXED toFixed(double v) {
    // The upper bound scales to about 2147483646.7 and rounds to 2147483647, the largest int32_t;
    // a plain 32768.0 would overflow the cast.
    const double clamped = std::clamp(v, -32768.0, 32767.99998);
    const auto whole = static_cast<int32_t>(std::lround(clamped * 65536.0));
    FIXED f;
    f.fract = static_cast<WORD>(whole & 0xFFFF);
    f.value = static_cast<SHORT>(whole >> 16);
    return f;
}

double fromFixed(FIXED f) { return f.value + f.fract / 65536.0; }

// The records of one outline as they are built: bytes of the layout above.
class OutlineRecords {
public:
    OutlineRecords(double xScale, double yScale, const MAT2 &m) : sx_(xScale), sy_(yScale), m_(m) {}

    // The previous contour is closed first, because its byte count is known only once the next one
    // starts. The new header's own count stays 0 until closeContour fills it in.
    void moveTo(const FT_Vector &p) {
        closeContour();
        // Kept as an offset, not a pointer, since later appends can move the vector's storage.
        contour_ = bytes_.size();
        TTPOLYGONHEADER h{};
        h.dwType = TT_POLYGON_TYPE;
        h.pfxStart = point(p);
        append(&h, sizeof h);
    }
    void lineTo(const FT_Vector &p) { add(TT_PRIM_LINE, {p}); }
    // Never joined: in a quadratic record all points but the last are control points with implied
    // on-curve midpoints, so c1 p1 c2 p2 in one record would turn p1 into a control point.
    void conicTo(const FT_Vector &c, const FT_Vector &p) { add(TT_PRIM_QSPLINE, {c, p}, false); }
    void cubicTo(const FT_Vector &a, const FT_Vector &b, const FT_Vector &p) {
        add(TT_PRIM_CSPLINE, {a, b, p});
    }

    // The last contour has no following moveTo to close it, so that happens here. The bytes are
    // moved out, so this is the final call on the object.
    std::vector<uint8_t> finish() {
        closeContour();
        return std::move(bytes_);
    }

private:
    // Font units are scaled to pixels first and the matrix is applied after. With eM11 and eM22 at
    // 1 and eM21 at 0.5, the pixel point (10, 20) becomes (20, 20). The y axis keeps pointing up.
    POINTFX point(const FT_Vector &v) const {
        const double x = v.x * sx_, y = v.y * sy_;
        POINTFX p;
        p.x = toFixed(x * fromFixed(m_.eM11) + y * fromFixed(m_.eM21));
        p.y = toFixed(x * fromFixed(m_.eM12) + y * fromFixed(m_.eM22));
        return p;
    }
    void append(const void *data, size_t n) {
        const auto *b = static_cast<const uint8_t *>(data);
        bytes_.insert(bytes_.end(), b, b + n);
    }
    // Points join the open record of their kind; a quadratic spline takes
    // one curve a record, as its on-curve points are given.
    void add(WORD type, std::initializer_list<FT_Vector> points, bool join = true) {
        // Without an open contour there is no header for the points to belong to, so they are
        // dropped.
        if (contour_ == SIZE_MAX) return;
        // Three lines, a conic and another line give three records with counts 3, 2 and 1.
        if (!(join && record_ != SIZE_MAX && recordType_ == type)) {
            TTPOLYCURVE head{};
            head.wType = type;
            record_ = bytes_.size();
            recordType_ = type;
            // Only the part before the point array is written, so the points that follow land
            // directly behind the count.
            append(&head, offsetof(TTPOLYCURVE, apfx));
        }
        for (const FT_Vector &v : points) {
            const POINTFX p = point(v);
            append(&p, sizeof p);
        }
        // The count is updated through a copy because the record sits at an arbitrary byte offset
        // in the buffer.
        TTPOLYCURVE head;
        std::memcpy(&head, bytes_.data() + record_, offsetof(TTPOLYCURVE, apfx));
        head.cpfx = static_cast<WORD>(head.cpfx + points.size());
        std::memcpy(bytes_.data() + record_, &head, offsetof(TTPOLYCURVE, apfx));
        if (!join) record_ = SIZE_MAX;
    }
    // The count covers the header and every curve record after it: a 16-byte header and one record
    // of three lines (4 + 3 * 8) give 44. It is written at the contour's offset because cb is the
    // header's first field. Does nothing when no contour is open.
    void closeContour() {
        if (contour_ != SIZE_MAX) {
            const auto cb = static_cast<DWORD>(bytes_.size() - contour_);
            std::memcpy(bytes_.data() + contour_, &cb, sizeof cb);
        }
        contour_ = SIZE_MAX;
        record_ = SIZE_MAX;
    }

    double sx_, sy_;
    MAT2 m_;
    std::vector<uint8_t> bytes_;
    // Offsets into bytes_ of the open header and the open curve record; SIZE_MAX means none is
    // open.
    size_t contour_ = SIZE_MAX, record_ = SIZE_MAX;
    WORD recordType_ = 0;
};

OutlineRecords &recordsOf(void *user) { return *static_cast<OutlineRecords *>(user); }

std::vector<uint8_t> outlineRecords(const FT_Outline &outline, double xScale, double yScale, const MAT2 &m) {
    OutlineRecords records(xScale, yScale, m);
    // Zeroed shift and delta make FreeType pass the coordinates on unchanged. Each callback
    // returns 0, as any other value would stop the walk.
    FT_Outline_Funcs funcs{};
    funcs.move_to = [](const FT_Vector *to, void *user) {
        recordsOf(user).moveTo(*to);
        return 0;
    };
    funcs.line_to = [](const FT_Vector *to, void *user) {
        recordsOf(user).lineTo(*to);
        return 0;
    };
    funcs.conic_to = [](const FT_Vector *control, const FT_Vector *to, void *user) {
        recordsOf(user).conicTo(*control, *to);
        return 0;
    };
    funcs.cubic_to = [](const FT_Vector *a, const FT_Vector *b, const FT_Vector *to, void *user) {
        recordsOf(user).cubicTo(*a, *b, *to);
        return 0;
    };
    FT_Outline copy = outline;
    FT_Outline_Decompose(&copy, &funcs, &records);
    return records.finish();
}

} // namespace
} // namespace win::gdi

namespace win {

using namespace gdi;

// Fills the metrics for both kinds. GGO_METRICS then returns 0, while GGO_NATIVE returns the byte
// count of the records, which a caller can ask for first with a null buffer or a size of 0.
DWORD GetGlyphOutlineW(HDC dc, UINT c, UINT format, GLYPHMETRICS *metrics, DWORD size, LPVOID buffer,
                       const MAT2 *matrix) {
    const RealizedFont *r = selectedFont(dc);
    const UINT kind = format & ~(GGO_GLYPH_INDEX | GGO_UNHINTED);
    if (!r || !r->choice.face || !metrics || !matrix || (kind != GGO_METRICS && kind != GGO_NATIVE))
        return OUTLINE_ERROR;
    const FaceEntry &face = *r->choice.face;
    FT_Face ft = face.ft;
    const unsigned glyph = (format & GGO_GLYPH_INDEX) ? c : glyphIndex(face, c);
    if (!ft || static_cast<long>(glyph) >= ft->num_glyphs ||
        FT_Load_Glyph(ft, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0 ||
        ft->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
        return OUTLINE_ERROR;
    const double sy = r->emPx / face.unitsPerEm, sx = sy * r->xScale;
    FT_BBox box{};
    FT_Outline_Get_CBox(&ft->glyph->outline, &box);
    *metrics = GLYPHMETRICS{};
    // At least one pixel each way, so a blank glyph such as a space reports a 1x1 box.
    metrics->gmBlackBoxX = static_cast<UINT>(std::lround(std::max(1.0, (box.xMax - box.xMin) * sx)));
    metrics->gmBlackBoxY = static_cast<UINT>(std::lround(std::max(1.0, (box.yMax - box.yMin) * sy)));
    // The origin is the box's top left corner, and with y pointing up the top is yMax.
    metrics->gmptGlyphOrigin =
        POINT{static_cast<LONG>(std::lround(box.xMin * sx)), static_cast<LONG>(std::lround(box.yMax * sy))};
    metrics->gmCellIncX = static_cast<SHORT>(std::clamp<long>(
        r->advancePx(static_cast<int>(ft->glyph->advance.x), face.unitsPerEm), SHRT_MIN, SHRT_MAX));
    if (kind == GGO_METRICS) return 0;
    const std::vector<uint8_t> records = outlineRecords(ft->glyph->outline, sx, sy, *matrix);
    if (!buffer || size == 0) return static_cast<DWORD>(records.size());
    // A short buffer is left untouched, though the metrics have been filled by now.
    if (size < records.size()) return OUTLINE_ERROR;
    std::memcpy(buffer, records.data(), records.size());
    return static_cast<DWORD>(records.size());
}

} // namespace win
