// The metafile player's mapping: map modes, window and viewport, the world
// transform and the frame, composed into one transform onto the target.
#include <cmath>
#include <cstring>

#include "platform/emf_play.h"

namespace win::gdi::emfplay {

namespace {

// Far beyond any page, still safe for the rasteriser's integer steps.
constexpr double COORD_LIMIT = 4194304.0;
// Transform entries beyond this say nothing a page could show.
constexpr double LARGEST_FACTOR = 1e9;

// Only these two modes take extents from records; setWindowExt and setViewportExt do nothing in
// the others.
bool isoOrAniso(const Mapping &m) { return m.mode == emf::MM_ISOTROPIC || m.mode == emf::MM_ANISOTROPIC; }

// Logical units per millimetre of the fixed map modes.
double unitsPerMm(uint32_t mode) {
    // English modes count in parts of an inch, hence the 25.4: MM_TWIPS gives 1440 / 25.4, about
    // 56.7 units a millimetre. The 0 tells setMapMode that the mode has no fixed scale.
    switch (mode) {
    case emf::MM_LOMETRIC: return 10;
    case emf::MM_HIMETRIC: return 100;
    case emf::MM_LOENGLISH: return 100 / 25.4;
    case emf::MM_HIENGLISH: return 1000 / 25.4;
    case emf::MM_TWIPS: return 1440 / 25.4;
    default: return 0;
    }
}

// On failure *out is left untouched, so callers can return and keep the world transform they had.
bool readXform(const Record &r, Affine *out) {
    if (!r.has(emf::XFORM_AT + emf::XFORM_SIZE)) return false;
    double v[6];
    for (int i = 0; i < 6; ++i) {
        v[i] = r.f32(emf::XFORM_AT + 4 * i);
        // A NaN compares false with any limit, so the finite test has to stand beside the range
        // test.
        if (!std::isfinite(v[i]) || std::fabs(v[i]) > LARGEST_FACTOR) return false;
    }
    Affine a{v[0], v[1], v[2], v[3], v[4], v[5]};
    // A transform that flattens everything cannot be turned back: refused.
    if (std::fabs(a.det()) < 1e-18) return false;
    *out = a;
    return true;
}

} // namespace

// Copies the bits rather than casting the pointer, which the aliasing rules forbid.
float Record::f32(uint32_t at) const {
    const uint32_t bits = u32(at);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// Leaves dx and dy out: a length has no position.
double Affine::lengthOf(double x, double y) const { return std::hypot(m11 * x + m21 * y, m12 * x + m22 * y); }

// The result applies a first, then b. With a scaling by 2 and b shifting by 10, x = 3 lands on 16;
// swapped, it lands on 26.
Affine compose(const Affine &a, const Affine &b) {
    return Affine{a.m11 * b.m11 + a.m12 * b.m21,      a.m11 * b.m12 + a.m12 * b.m22,
                  a.m21 * b.m11 + a.m22 * b.m21,      a.m21 * b.m12 + a.m22 * b.m22,
                  a.dx * b.m11 + a.dy * b.m21 + b.dx, a.dx * b.m12 + a.dy * b.m22 + b.dy};
}

// Has to run after each change to the mode, extents, origins or world, or toDevice goes stale.
// MM_TEXT ignores the extents and keeps a scale of 1.
void updateTransform(Player &pl) {
    const Mapping &m = pl.state.map;
    double sx = 1, sy = 1; // page units -> reference pixels
    if (m.mode != emf::MM_TEXT) {
        sx = m.viewportExtX / m.windowExtX;
        sy = m.viewportExtY / m.windowExtY;
        if (m.mode == emf::MM_ISOTROPIC) {
            // The same length on paper both ways: the smaller scale wins.
            const double k = std::min(std::fabs(sx) / pl.pixelsPerMmX, std::fabs(sy) / pl.pixelsPerMmY);
            // copysign keeps a flipped axis flipped. With 4 pixels per mm both ways, scales 2 and
            // -3 give k = 0.5 and become 2 and -2.
            sx = std::copysign(k * pl.pixelsPerMmX, sx);
            sy = std::copysign(k * pl.pixelsPerMmY, sy);
        }
    }
    // The offsets make the window origin land on the viewport origin: with window origin 100,
    // scale 2 and viewport origin 10 the offset is -190, and x = 100 maps to 10.
    const Affine page{sx, 0, 0, sy, m.viewportOrgX - m.windowOrgX * sx, m.viewportOrgY - m.windowOrgY * sy};
    pl.toDevice = compose(compose(pl.state.world, page), pl.base);
    // Pens and fonts are made at target size, so ensurePen and ensureFont must choose them anew.
    pl.penDirty = pl.fontDirty = true;
}

void setMapMode(Player &pl, uint32_t mode) {
    if (mode < emf::MM_TEXT || mode > emf::MM_ANISOTROPIC) return;
    Mapping &m = pl.state.map;
    m.mode = mode;
    // Fixed modes set both extents; the scalable ones keep what was there.
    if (mode == emf::MM_TEXT) {
        // Not needed by MM_TEXT itself, but a later switch to a scalable mode then starts at one
        // to one.
        m.windowExtX = m.windowExtY = m.viewportExtX = m.viewportExtY = 1;
    } else if (const double u = unitsPerMm(mode); u > 0) {
        // The window spans the whole device in logical units and the viewport spans it in pixels.
        // For MM_LOMETRIC on 320 mm and 1280 pixels that is 1280 / 3200 = 0.4 pixels a unit.
        m.windowExtX = pl.deviceMmX * u;
        m.windowExtY = pl.deviceMmY * u;
        m.viewportExtX = pl.devicePxX;
        // Negative because y grows upwards in the fixed modes.
        m.viewportExtY = -pl.devicePxY;
    }
    updateTransform(pl);
}

void setWindowExt(Player &pl, double x, double y) {
    // Zero is refused because updateTransform divides by the window extents; negative values pass
    // and flip the axis.
    if (!isoOrAniso(pl.state.map) || x == 0 || y == 0) return;
    pl.state.map.windowExtX = x;
    pl.state.map.windowExtY = y;
    updateTransform(pl);
}

void setViewportExt(Player &pl, double x, double y) {
    // A zero here would make the scale 0 and flatten the page onto a line.
    if (!isoOrAniso(pl.state.map) || x == 0 || y == 0) return;
    pl.state.map.viewportExtX = x;
    pl.state.map.viewportExtY = y;
    updateTransform(pl);
}

void setWorldTransform(Player &pl, const Record &r) {
    Affine a;
    if (!readXform(r, &a)) return;
    pl.state.world = a;
    updateTransform(pl);
}

void modifyWorldTransform(Player &pl, const Record &r) {
    if (!r.has(emf::XFORM_MODE + 4)) return;
    const uint32_t mode = r.u32(emf::XFORM_MODE);
    Affine a;
    // Identity needs no matrix, so the record's transform is neither read nor checked.
    if (mode == emf::MWT_IDENTITY) {
        pl.state.world = Affine{};
    } else {
        if (!readXform(r, &a)) return;
        switch (mode) {
        // Left multiplication applies the new transform to points before the current world, right
        // multiplication after it.
        case emf::MWT_LEFTMULTIPLY: pl.state.world = compose(a, pl.state.world); break;
        case emf::MWT_RIGHTMULTIPLY: pl.state.world = compose(pl.state.world, a); break;
        case emf::MWT_SET: pl.state.world = a; break;
        default: return;
        }
    }
    updateTransform(pl);
}

// Clamping comes before rounding so that the value fits a LONG: 5000000 becomes 4194304. NaN and
// infinity become 0.
LONG toDevice(double v) {
    if (!std::isfinite(v)) return 0;
    return static_cast<LONG>(std::lround(std::clamp(v, -COORD_LIMIT, COORD_LIMIT)));
}

// Same limits as toDevice but without rounding, so turned figures keep their fractions.
DPoint exactPoint(const Player &pl, double x, double y) {
    const DPoint p = pl.toDevice.apply(x, y);
    auto keep = [](double v) { return std::isfinite(v) ? std::clamp(v, -COORD_LIMIT, COORD_LIMIT) : 0.0; };
    return DPoint{keep(p.x), keep(p.y)};
}

POINT devicePoint(const Player &pl, double x, double y) {
    const DPoint p = pl.toDevice.apply(x, y);
    return POINT{toDevice(p.x), toDevice(p.y)};
}

// The tolerance is relative to the largest entry, so it works at any scale. Mirroring passes, but
// a quarter turn fails although its rectangles stay upright.
bool keepsAxes(const Player &pl) {
    const Affine &t = pl.toDevice;
    const double size = std::max({std::fabs(t.m11), std::fabs(t.m22), std::fabs(t.m12), std::fabs(t.m21)});
    return std::fabs(t.m12) <= 1e-9 * size && std::fabs(t.m21) <= 1e-9 * size;
}

// Flipping one axis gives a negative determinant; flipping both gives a positive one and counts as
// a half turn.
bool mirrored(const Player &pl) { return pl.toDevice.det() < 0; }

// Uses the mean scale, the square root of the area factor: scales 2 and 8 give 4, so a length of 3
// becomes 12 in whatever direction it runs.
double deviceLength(const Player &pl, double v) { return v * std::sqrt(std::fabs(pl.toDevice.det())); }

DPoint fromReference(const Player &pl, double x, double y) { return pl.base.apply(x, y); }

} // namespace win::gdi::emfplay
