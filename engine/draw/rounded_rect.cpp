/*
 * Draws boxes with any choice of rounded corners as stroked and filled paths. roundedOutline works
 * out the geometry once, as a start point and four sides, and drawRoundedOutline plays it through
 * a steps object, either plain GDI or the device layer. roundedRectPathAt is the route from a job:
 * it limits the radius to the box, scales it to device units and passes it to roundedBoxPath, or
 * draws a plain rectangle when nothing is to be rounded.
 */
#include "draw/rounded_rect.h"

#include <algorithm>
#include <cstdlib>

#include "core/job_table.h"
#include "core/units.h"
#include "draw/device_layer.h"

namespace {

// Plain GDI on one device context.
struct PlainSteps {
    win::HDC dc;
    // The member names and bool results must match those of DeviceSteps, because
    // drawRoundedOutline is given either type.
    bool beginPath() { return win::BeginPath(dc) != 0; }
    bool moveTo(int x, int y) { return win::MoveToEx(dc, x, y, nullptr) != 0; }
    bool lineTo(int x, int y) { return win::LineTo(dc, x, y) != 0; }
    bool polyBezierTo(const win::POINT *points, win::DWORD count) {
        return win::PolyBezierTo(dc, points, count) != 0;
    }
    bool endPath() { return win::EndPath(dc) != 0; }
    bool strokeAndFillPath() { return win::StrokeAndFillPath(dc) != 0; }
};

// The same steps through the device layer.
struct DeviceSteps {
    int32_t handle;
    win::HDC dc;
    bool beginPath() { return devBeginPath(handle, dc) != 0; }
    bool moveTo(int x, int y) { return devMoveToEx(handle, dc, x, y) != 0; }
    bool lineTo(int x, int y) { return devLineTo(handle, dc, x, y) != 0; }
    bool polyBezierTo(const win::POINT *points, win::DWORD count) {
        return devPolyBezierTo(handle, dc, points, count) != 0;
    }
    bool endPath() { return devEndPath(handle, dc) != 0; }
    bool strokeAndFillPath() { return devStrokeAndFillPath(handle, dc) != 0; }
};

bool both(int32_t bits, int32_t a, int32_t b) { return (bits & a) != 0 && (bits & b) != 0; }

} // namespace

CornerSize cornerSizeOf(const JobContext &job, int32_t radius) {
    // With r = 30 and a zoom of 50 the size is 15 and the half 7. The products are formed in 64
    // bits and only then held to 32.
    const int64_t r = mm100ToDevice(radius, job.outputDpi);
    return {saturateToInt32(r * job.zoom / 100), saturateToInt32(r * job.zoom / 200)};
}

CornerSize holdCornerSize(CornerSize corner, int32_t bits, int64_t width, int64_t height) {
    width = std::llabs(width);
    height = std::llabs(height);
    // Two rounded corners on the same side must share it, so each gets half; a lone one may take
    // the whole side. A box 100 wide and 40 high with only its top corners rounded has limits 50
    // and 40, so a size of 60 becomes 40 with half 20.
    const int64_t limitX = both(bits, CORNER_BIT_TOP_LEFT, CORNER_BIT_TOP_RIGHT) ||
                                   both(bits, CORNER_BIT_BOTTOM_LEFT, CORNER_BIT_BOTTOM_RIGHT)
                               ? width / 2
                               : width;
    const int64_t limitY = both(bits, CORNER_BIT_TOP_LEFT, CORNER_BIT_BOTTOM_LEFT) ||
                                   both(bits, CORNER_BIT_TOP_RIGHT, CORNER_BIT_BOTTOM_RIGHT)
                               ? height / 2
                               : height;
    const int64_t limit = std::min(limitX, limitY);
    if (corner.size <= limit) return corner;
    // The cast cannot lose anything: the limit is below corner.size here, which is itself 32-bit.
    const int32_t size = static_cast<int32_t>(std::max<int64_t>(limit, 0));
    return {size, size / 2};
}

RoundedOutline roundedOutline(int32_t left, int32_t top, int32_t right, int32_t bottom, CornerSize corner,
                              int32_t bits) {
    const int32_t S = corner.size, H = corner.half;
    const int32_t L = left, T = top, R = right, B = bottom;
    // A square corner ends its line on the corner point itself and leaves the curve zeroed, so
    // curve may be used only when curved is set.
    auto side = [&](int32_t bit, win::POINT lineEnd, win::POINT a, win::POINT b, win::POINT e,
                    win::POINT square) {
        RoundedOutline::Side s{};
        s.curved = (bits & bit) != 0;
        s.lineEnd = s.curved ? lineEnd : square;
        if (s.curved) {
            s.curve[0] = a;
            s.curve[1] = b;
            s.curve[2] = e;
        }
        return s;
    };
    RoundedOutline o{};
    // The start has to equal the end of the last side, for a rounded and for a square top left
    // corner alike, or the outline would not close.
    o.start = {L, (bits & CORNER_BIT_TOP_LEFT) ? T + S : T};
    // The control points lie half the corner size from the corner. With L = 0, B = 100, S = 20 and
    // H = 10 the line stops at (0, 80) and the curve runs through controls (0, 90) and (10, 100)
    // to (20, 100).
    o.sides[0] = side(CORNER_BIT_BOTTOM_LEFT, {L, B - S}, {L, B - H}, {L + H, B}, {L + S, B}, {L, B});
    o.sides[1] = side(CORNER_BIT_BOTTOM_RIGHT, {R - S, B}, {R - H, B}, {R, B - H}, {R, B - S}, {R, B});
    o.sides[2] = side(CORNER_BIT_TOP_RIGHT, {R, T + S}, {R, T + H}, {R - H, T}, {R - S, T}, {R, T});
    o.sides[3] = side(CORNER_BIT_TOP_LEFT, {L + S, T}, {L + H, T}, {L, T + H}, {L, T + S}, {L, T});
    return o;
}

int32_t roundedBoxPath(win::HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom, CornerSize corner,
                       int32_t bits) {
    PlainSteps steps{dc};
    const int32_t r = drawRoundedOutline(roundedOutline(left, top, right, bottom, corner, bits), steps);
    // A failure after the path was begun would leave it open on the device context, so it is
    // discarded; after ERR_BEGIN_PATH there is none to drop.
    if (r != 0 && r != ERR_BEGIN_PATH) win::AbortPath(dc);
    return r;
}

int32_t devRoundedBoxPath(int32_t job, win::HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom,
                          CornerSize corner, int32_t bits) {
    DeviceSteps steps{job, dc};
    return drawRoundedOutline(roundedOutline(left, top, right, bottom, corner, bits), steps);
}

int32_t halfSideRadius(int32_t radius, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    // The differences are taken in 64 bits, as two 32-bit coordinates can lie further apart than
    // 32 bits hold. A radius of 500 in a box 2000 by 600 becomes 300, whichever corners are
    // rounded.
    const int64_t halfH = std::llabs(int64_t{y2} - y1) / 2, halfW = std::llabs(int64_t{x2} - x1) / 2;
    return static_cast<int32_t>(std::min<int64_t>({radius, halfH, halfW}));
}

int32_t roundedRectPath(int32_t handle, win::HDC dc, int32_t width, int32_t height, int32_t x1, int32_t y1,
                        int32_t x2, int32_t y2, int32_t radius, int32_t corners) {
    return roundedRectPathAt(handle, dc, 0, 0, width, height, x1, y1, x2, y2, radius, corners);
}

// The origin, width and height place the box in device units; x1 to y2 serve only to limit the
// radius and must be in its unit.
int32_t roundedRectPathAt(int32_t handle, win::HDC dc, int32_t originX, int32_t originY, int32_t width,
                          int32_t height, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t radius,
                          int32_t corners) {
    const JobContext *job = liveJob(handle);
    if (!job) return -3;
    const int32_t right = saturateToInt32(int64_t{originX} + width);
    const int32_t bottom = saturateToInt32(int64_t{originY} + height);
    // Rectangle leaves out its right and bottom edges, so one is added to reach the same edges as
    // the path: a right of 100 is passed as 101. At INT32_MAX the addition would overflow and is
    // skipped. Only the radius as given is tested, so one that shrinks to zero later still goes
    // through the path.
    if (radius == 0 || corners == 0)
        return win::Rectangle(dc, originX, originY, right == INT32_MAX ? right : right + 1,
                              bottom == INT32_MAX ? bottom : bottom + 1)
                   ? 0
                   : ERR_RECTANGLE;
    return roundedBoxPath(dc, originX, originY, right, bottom,
                          cornerSizeOf(*job, halfSideRadius(radius, x1, y1, x2, y2)), corners);
}
