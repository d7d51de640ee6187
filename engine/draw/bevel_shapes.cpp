#include "draw/bevel_shapes.h"

#include <algorithm>
#include <cmath>

#include "core/fill_codes.h"
#include "core/job_context.h"
#include "core/job_table.h"
#include "core/units.h"
#include "draw/colour_models.h"
#include "draw/device_layer.h"
#include "draw/effect_pictures.h"
#include "draw/object_shadows.h"
#include "draw/rounded_rect.h"
#include "draw/texture_colours.h"
#include "platform/win.h"

using namespace win;

namespace {

constexpr double PI = 3.141593;
constexpr int32_t BASE_RAISED = -6;
constexpr int32_t BASE_SUNKEN = 174;

int32_t tone(int32_t angle, int32_t grey, int32_t strength) {
    return toneFromTables(-6, angle, grey, strength);
}

// The lit zones of ridges and grooves: outer up to l from the outline, a
// flat band up to m, inner beyond.
struct Zones {
    int32_t D, A, l, m;
    bool split; // ridge or groove
    bool band;  // with a flat band
};
Zones zonesOf(int32_t D, int32_t A, int32_t kind) {
    Zones z;
    z.D = D;
    z.A = std::max(A, 0);
    z.l = (D - z.A) / 2;
    z.m = z.A + z.l;
    z.split = kind == BEVEL_RIDGE || kind == BEVEL_GROOVE;
    z.band = z.split && A > 0;
    return z;
}

// Base angles of the outer and inner zones of a kind (sides add 0/180 as
// the corners add -6/174).
bool outerRaised(int32_t kind) { return kind != BEVEL_SUNKEN && kind != BEVEL_GROOVE; }
bool innerRaised(int32_t kind) { return kind == BEVEL_GROOVE || (kind != BEVEL_SUNKEN && kind != BEVEL_RIDGE); }

// The pixel keeps hue and saturation and takes the tone as its lightness.
// A fill relights few distinct colour and tone pairs: the last one is kept.
class Relighter {
public:
    void operator()(uint8_t *p, int32_t t) {
        t = std::clamp(t, 0, 255);
        const uint32_t key = static_cast<uint32_t>(t) << 24 | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
        if (key != key_) {
            int hue, light, sat;
            rgbToHls(p[2], p[1], p[0], &hue, &light, &sat);
            int red, green, blue;
            hlsToRgb(hue, t, sat, &red, &green, &blue);
            out_[0] = static_cast<uint8_t>(std::clamp(blue, 0, 255));
            out_[1] = static_cast<uint8_t>(std::clamp(green, 0, 255));
            out_[2] = static_cast<uint8_t>(std::clamp(red, 0, 255));
            key_ = key;
        }
        p[0] = out_[0], p[1] = out_[1], p[2] = out_[2];
    }

private:
    uint32_t key_ = ~0u; // no tone is above 255
    uint8_t out_[3] = {0, 0, 0};
};

// The grey level of the last colour, with its flat tone, and each lit tone
// at an angle of the item's strength worked out once for the grey it was
// asked for.
class GreyTones {
public:
    explicit GreyTones(int32_t strength) : strength_(strength) {
        std::fill(std::begin(litGrey_), std::end(litGrey_), -1);
    }
    int32_t grey(const uint8_t *p) {
        const uint32_t rgb = uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
        if (rgb != rgb_) {
            rgb_ = rgb;
            const int32_t grey = std::min(greyLevel(p[2], p[1], p[0]), 255);
            if (grey != grey_) {
                grey_ = grey;
                flat_ = flatTone(grey_);
            }
        }
        return grey_;
    }
    int32_t flat() const { return flat_; } // of the colour grey() was last asked
    // The tone lit at `angle` (0-360) of that colour.
    int32_t lit(int32_t angle) {
        if (angle < 0 || angle > 360) return tone(angle, grey_, strength_);
        if (litGrey_[angle] != grey_) {
            litGrey_[angle] = static_cast<int16_t>(grey_);
            lit_[angle] = tone(angle, grey_, strength_);
        }
        return lit_[angle];
    }

private:
    int32_t strength_;
    uint32_t rgb_ = ~0u;
    int32_t grey_ = -1, flat_ = 0;
    int32_t lit_[361] = {};
    int16_t litGrey_[361]; // the grey each lit tone is of, -1 for none
};

enum class Side { Interior, Top, Bottom, Left, Right };

// Each pixel of the picture of `part` (of a larger figure) relit with the
// tone toneOf(x, y, tones) gives at its place in the figure. With a mask
// picture of the part, only the pixels under its ink: the others never
// reach the page.
template <class ToneOf> void relightPart(const AreaPart &part, uint8_t *picture, const uint8_t *maskPicture,
                                         int32_t strength, ToneOf toneOf) {
    const size_t stride = stride24(part.width());
    Relighter relight;
    GreyTones tones(strength);
    for (int32_t y = part.top; y < part.bottom; ++y) {
        const size_t row = stride * static_cast<size_t>(y - part.top);
        for (int32_t x = part.left; x < part.right; ++x) {
            const size_t at = row + 3 * static_cast<size_t>(x - part.left);
            if (maskPicture && maskPicture[at] == 255 && maskPicture[at + 1] == 255 &&
                maskPicture[at + 2] == 255)
                continue;
            uint8_t *p = picture + at;
            tones.grey(p);
            relight(p, toneOf(x, y, tones));
        }
    }
}

// The light angle (0-360) of directionTone.
int32_t directionAngle(int32_t corner, int32_t base, int32_t dx, int32_t dy) {
    double direction;
    if (dx == 0 && dy == 0) {
        direction = corner == 1 ? 315 : corner == 2 ? 225 : corner == 3 ? 45 : corner == 4 ? 135 : 180;
    } else if (dx == 0) {
        direction = dy < 0 ? 0 : 180;
    } else if (dy == 0) {
        direction = dx > 0 ? 90 : 270;
    } else {
        const double g = std::atan(std::abs(double(dy)) / std::abs(double(dx))) * 180 / PI;
        if (dx > 0 && dy < 0) direction = 90 - g;
        else if (dx > 0) direction = 90 + g;
        else if (dy > 0) direction = 270 - g;
        else direction = 270 + g;
    }
    double a = direction + base;
    if (a > 360) a -= 360;
    else if (a < 0) a += 360;
    return static_cast<int32_t>(a);
}

// insideEllipse of the pixel dx columns right of column w / 2 of row y.
bool insideEllipseAt(int32_t inset, int32_t w, int32_t h, double dx, int32_t y) {
    const double a = (w - 2.0 * inset) / 2, b = (h - 2.0 * inset) / 2;
    if (a <= 0 || b <= 0) return false;
    const double ny = (y - double(h / 2)) / b, nx = dx / a;
    return ny * ny + nx * nx < 1;
}

// The pixels of row y strictly inside the ellipse of insideEllipse: those
// within the returned distance of column w / 2; -1 when there are none.
// The test grows with the distance from that column, so its last true
// distance is found from the square root and checked with the test.
int64_t ellipseRowReach(int32_t inset, int32_t w, int32_t h, int32_t y) {
    if (!insideEllipseAt(inset, w, h, 0, y)) return -1;
    const double a = (w - 2.0 * inset) / 2, b = (h - 2.0 * inset) / 2;
    const double ny = (y - double(h / 2)) / b;
    const double guess = std::floor(a * std::sqrt(std::max(0.0, 1 - ny * ny)));
    // No pixel of the box lies w or more columns from its middle.
    int64_t r = static_cast<int64_t>(std::clamp(guess, 0.0, double(w)));
    while (r > 0 && !insideEllipseAt(inset, w, h, double(r), y)) --r;
    while (r < w && insideEllipseAt(inset, w, h, double(r + 1), y)) ++r;
    return r;
}

} // namespace

int32_t directionTone(int32_t corner, int32_t base, int32_t dx, int32_t dy, int32_t strength, int32_t grey) {
    return tone(directionAngle(corner, base, dx, dy), grey, strength);
}
bool outsideCircle(double r, double dx, double dy) { return dx * dx + dy * dy >= r * r; }

bool insideEllipse(int32_t inset, int32_t w, int32_t h, int32_t x, int32_t y) {
    return insideEllipseAt(inset, w, h, x - double(w / 2), y);
}

BevelZones bevelZones(int32_t depth, int32_t band, int32_t dpi, int32_t zoom) {
    const int32_t D = saturateToInt32(int64_t{mm100ToDevice(depth, dpi)} * zoom / 100);
    const int32_t B = saturateToInt32(int64_t{mm100ToDevice(band, dpi)} * zoom / 100);
    return {std::max(D, 0), std::min(saturateToInt32(int64_t{D} - 2), B)};
}

void bevelBoxPixels(int32_t D, int32_t A, int32_t kind, int32_t strength, int32_t bits, int32_t w, int32_t h,
                    uint8_t *picture) {
    bevelBoxPart(D, A, kind, strength, bits, w, h, AreaPart{0, 0, w, h}, picture, nullptr);
}

void bevelBoxPart(int32_t D, int32_t A, int32_t kind, int32_t strength, int32_t bits, int32_t w, int32_t h,
                  const AreaPart &part, uint8_t *picture, const uint8_t *maskPicture) {
    const Zones z = zonesOf(D, A, kind);
    struct Corner {
        int32_t bit, index;
    };
    // Tested in this order; a later match replaces an earlier one.
    static constexpr Corner CORNERS[4] = {{1, 1}, {4, 2}, {2, 3}, {8, 4}};
    relightPart(part, picture, maskPicture, strength, [&](int32_t x, int32_t y, GreyTones &tones) {
        int32_t corner = 0, cx = 0, cy = 0;
        for (const Corner &c : CORNERS) {
            if (!(bits & c.bit)) continue;
            const bool left = c.index <= 2, upper = c.index == 1 || c.index == 3;
            const bool inX = left ? x <= D : x >= w - D;
            const bool inY = upper ? y <= D : y >= h - D;
            if (!inX || !inY) continue;
            corner = c.index;
            cx = left ? D : w - D;
            cy = upper ? D : h - D;
        }
        int32_t t;
        if (corner != 0) {
            const int32_t dx = x - cx, dy = y - cy;
            const bool outer = !z.split || outsideCircle(z.m, dx, dy);
            if (z.band && !outer && outsideCircle(z.l, dx, dy)) {
                t = tones.flat();
            } else {
                const bool raised = outer ? outerRaised(kind) : innerRaised(kind);
                t = tones.lit(directionAngle(corner, raised ? BASE_RAISED : BASE_SUNKEN, dx, dy));
            }
        } else {
            Side side;
            if (D < x && x < w - D && D < y && y < h - D) side = Side::Interior;
            else if (y <= D && y < x && y < w - x) side = Side::Top;
            else if (y >= h - D && y >= h - x && h - y < w - x) side = Side::Bottom;
            else if (x > D) side = Side::Right;
            else side = Side::Left;
            if (side == Side::Interior) {
                t = tones.flat();
            } else {
                bool outer = true, flat = false;
                if (z.split) {
                    switch (side) {
                    case Side::Top: outer = y <= z.l, flat = !outer && y < z.m; break;
                    case Side::Left: outer = x <= z.l, flat = !outer && x < z.m; break;
                    case Side::Bottom: outer = y >= h - z.l, flat = !outer && y >= h - z.m; break;
                    default: outer = x >= w - z.l, flat = !outer && x >= w - z.m; break;
                    }
                    flat = flat && z.band;
                }
                if (flat) {
                    t = tones.flat();
                } else {
                    const bool raised = outer ? outerRaised(kind) : innerRaised(kind);
                    int32_t angle = side == Side::Top      ? 0
                                    : side == Side::Right  ? 90
                                    : side == Side::Bottom ? 180
                                                           : 270;
                    if (!raised) angle = (angle + 180) % 360;
                    t = tones.lit(angle);
                }
            }
        }
        return t;
    });
}

void bevelEllipsePixels(int32_t D, int32_t A, int32_t kind, int32_t strength, int32_t w, int32_t h,
                        uint8_t *picture) {
    bevelEllipsePart(D, A, kind, strength, w, h, AreaPart{0, 0, w, h}, picture, nullptr);
}

void bevelEllipsePart(int32_t D, int32_t A, int32_t kind, int32_t strength, int32_t w, int32_t h,
                      const AreaPart &part, uint8_t *picture, const uint8_t *maskPicture) {
    const Zones z = zonesOf(D, A, kind);
    // The zones' reaches on the row last asked for.
    int32_t rowY = INT32_MIN;
    int64_t flatReach = -1, bandOuter = -1, bandInner = -1, innerReach = -1;
    const int32_t innerInset = z.band ? z.m : D / 2;
    relightPart(part, picture, maskPicture, strength, [&](int32_t x, int32_t y, GreyTones &tones) {
        if (y != rowY) {
            rowY = y;
            flatReach = ellipseRowReach(D, w, h, y);
            bandOuter = z.band ? ellipseRowReach(z.l, w, h, y) : -1;
            bandInner = z.band ? ellipseRowReach(z.m, w, h, y) : -1;
            innerReach = z.split ? ellipseRowReach(innerInset, w, h, y) : -1;
        }
        const int64_t d = std::abs(int64_t{x} - w / 2);
        if (d <= flatReach) return tones.flat();
        if (d > bandInner && d <= bandOuter) return tones.flat();
        const bool inner = d <= innerReach;
        const bool raised = inner ? innerRaised(kind) : outerRaised(kind);
        return tones.lit(directionAngle(0, raised ? BASE_RAISED : BASE_SUNKEN, x - w / 2, y - h / 2));
    });
}

namespace {

// The `part` of one w x h figure painted into a white work surface of the
// part's size with a brush (its origin at `brushOrigin` of the surface) and
// no pen.
bool paintFigure(int32_t handle, const AreaPart &part, int32_t w, int32_t h, HBRUSH brush, POINT brushOrigin,
                 const BevelShape &shape, bool ellipse, bool hatchBackground, EffectPicture &out) {
    const JobContext *job = liveJob(handle);
    WorkSurface surface(handle, part.width(), part.height(), false, 0); // charged with the figure
    if (!job || !surface.ok()) return false;
    HDC dc = surface.dc();
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
    HGDIOBJ oldBrush = brush ? SelectObject(dc, brush) : nullptr;
    SetBrushOrgEx(dc, brushOrigin.x, brushOrigin.y, nullptr);
    const bool colour = colorOutput(*job) != 0;
    if (hatchBackground && shape.fillCode >= FILL_HATCH_FIRST && shape.fillCode <= FILL_HATCH_LAST) {
        SetBkMode(dc, OPAQUE);
        SetBkColor(dc, shape.backgroundMode == TRANSPARENT || !colour ? 0xFFFFFF : shape.backgroundColour);
    }
    SetTextColor(dc, shape.fillCode == FILL_WHITE ? 0xFFFFFF : colour ? shape.penColour : 0);
    if (ellipse) {
        Ellipse(dc, -part.left, -part.top, w - part.left, h - part.top);
    } else {
        const ItemEffects fx = readItemEffects(shape.effects);
        roundedRectPathAt(handle, dc, -part.left, -part.top, w, h, 0, 0, twipsToHundredthMm(shape.widthTwips),
                          twipsToHundredthMm(shape.heightTwips), fx.bevelDepth, shape.cornerBits);
    }
    if (oldBrush) SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    return surface.read(out);
}

// The passes a pixel of a w x h bevelled figure of depth D costs: the
// share of the figure within D of its outline is lit edge by edge.
int64_t bevelPasses(int32_t D, int32_t w, int32_t h, bool masked) {
    const double inner = std::max(0.0, double(w) - 2.0 * D) * std::max(0.0, double(h) - 2.0 * D);
    const double edgeShare = 1 - inner / (double(w) * h);
    return (masked ? EFFECT_PASSES_BEVEL_MASKED : EFFECT_PASSES_BEVEL_PLAIN) +
           static_cast<int64_t>(std::ceil(edgeShare * EFFECT_PASSES_EDGE_LIT));
}

// The figure is worked band by band over its part on the page: each band
// painted, relit and put in place (inside its mask when it has one).
int32_t drawBevelled(int32_t handle, HDC drawDc, HBRUSH fillBrush, int32_t left, int32_t top, int32_t right,
                     int32_t bottom, const BevelShape &shape, bool ellipse) {
    const JobContext *job = liveJob(handle);
    if (!job) return -1;
    const int64_t w64 = int64_t{right} - left, h64 = int64_t{bottom} - top;
    if (w64 <= 0 || h64 <= 0) return -1;
    if (w64 > INT32_MAX || h64 > INT32_MAX) {
        noteEffectLeftOut(handle);
        return -1;
    }
    const int32_t w = static_cast<int32_t>(w64), h = static_cast<int32_t>(h64);
    const ItemEffects fx = readItemEffects(shape.effects);
    const BevelZones zones = bevelZones(fx.bevelDepth, fx.bevelBand, job->outputDpi, job->zoom);
    const bool masked = ellipse || shape.cornerBits != 0;
    // The fill brush is anchored on the drawing surface; each band's surface
    // starts at the band.
    POINT origin{0, 0};
    GetBrushOrgEx(drawDc, &origin);
    const AreaPart visible = visibleAreaPart(handle, left, top, w, h);
    if (!spendPageWork(handle, visible, bevelPasses(zones.depth, w, h, masked))) return -1;
    MaskedCompositeBands composite(handle, drawDc, left, top);
    EffectPicture mask, picture; // reused from band to band
    for (const AreaPart &band : areaBands(visible)) {
        const AreaPart worked = masked ? smoothingPart(band, w, h) : band;
        const POINT at{saturateToInt32(int64_t{left} + worked.left),
                       saturateToInt32(int64_t{top} + worked.top)};
        const POINT bandOrigin{saturateToInt32(int64_t{origin.x} - at.x),
                               saturateToInt32(int64_t{origin.y} - at.y)};
        if (masked && !paintFigure(handle, worked, w, h, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)),
                                   {0, 0}, shape, ellipse, false, mask))
            return -1;
        if (!paintFigure(handle, worked, w, h, fillBrush, bandOrigin, shape, ellipse, true, picture)) return -1;
        const uint8_t *ink = masked ? mask.bits() : nullptr;
        if (ellipse)
            bevelEllipsePart(zones.depth, zones.band, fx.bevelKind, fx.bevelStrength, w, h, worked,
                             picture.bits(), ink);
        else
            bevelBoxPart(zones.depth, zones.band, fx.bevelKind, fx.bevelStrength, shape.cornerBits, w, h,
                         worked, picture.bits(), ink);
        if (masked) {
            if (!composite.put(picture, mask, worked, band)) return -1;
        } else {
            devStretchDIBits(handle, drawDc, at.x, at.y, picture.width(), picture.height(), 0, 0,
                             picture.width(), picture.height(), picture.bits(), picture.info(), DIB_RGB_COLORS,
                             SRCCOPY);
        }
    }
    growRasterBox(handle, left, top, w, h, 0);
    return 0;
}

} // namespace

int32_t drawBevelBox(int32_t handle, HDC drawDc, HBRUSH fillBrush, int32_t left, int32_t top, int32_t right,
                     int32_t bottom, const BevelShape &shape) {
    return drawBevelled(handle, drawDc, fillBrush, left, top, right, bottom, shape, false);
}

int32_t drawBevelEllipse(int32_t handle, HDC drawDc, HBRUSH fillBrush, int32_t left, int32_t top, int32_t right,
                         int32_t bottom, const BevelShape &shape) {
    return drawBevelled(handle, drawDc, fillBrush, left, top, right, bottom, shape, true);
}
