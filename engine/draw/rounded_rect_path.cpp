/*
 * Traces a box outline with straight or rounded corners as one GDI path, then strokes and fills
 * it. boxPath starts at the top-left corner and goes down the left side, then along the bottom,
 * the right side and the top, stopping at the first step that fails and returning that step's
 * code. PlainCalls and DeviceCalls offer it the same steps, so direct GDI and the device layer
 * share one geometry. roundedRectPath first turns a radius into dots and then takes the plain
 * route.
 */
#include "draw/rounded_rect_path.h"

#include <algorithm>

#include "core/job_context.h"
#include "core/job_table.h"
#include "core/units.h"
#include "draw/device_layer.h"
#include "platform/win.h"

using namespace win;

namespace {

constexpr int32_t CORNER_TOP_LEFT = 1;
constexpr int32_t CORNER_TOP_RIGHT = 2;
constexpr int32_t CORNER_BOTTOM_LEFT = 4;
constexpr int32_t CORNER_BOTTOM_RIGHT = 8;

constexpr int32_t ERR_MOVE_TO = -52;
constexpr int32_t ERR_LINE_TO = -53;
constexpr int32_t ERR_RECTANGLE = -54;
constexpr int32_t ERR_BEZIER_TO = -55;
constexpr int32_t ERR_BEGIN_PATH = -56;
constexpr int32_t ERR_END_PATH = -57;
constexpr int32_t ERR_STROKE_FILL = -58;

} // namespace

namespace {

// The outline's steps through `calls` (plain GDI or the device layer).
template <class Calls> int32_t boxPath(const Calls &c, int32_t L, int32_t T, int32_t R, int32_t B, int32_t S,
                                       int32_t h, int32_t bits) {
    if (!c.begin()) return ERR_BEGIN_PATH;
    // A rounded top-left corner starts S below the corner, which is where the last curve ends, so
    // the outline meets itself.
    if (!c.moveTo(L, (bits & CORNER_TOP_LEFT) ? T + S : T)) return ERR_MOVE_TO;
    // Each side runs to the next corner, rounded or square.
    auto corner = [&](bool rounded, POINT lineEnd, POINT a, POINT b, POINT e, POINT square) {
        if (!rounded) return c.lineTo(square.x, square.y) ? 0 : ERR_LINE_TO;
        if (!c.lineTo(lineEnd.x, lineEnd.y)) return ERR_LINE_TO;
        const POINT curve[3] = {a, b, e};
        return c.bezierTo(curve) ? 0 : ERR_BEZIER_TO;
    };
    // With L = 0, B = 100, S = 20 and h = 10 the side runs to (0, 80), then curves by (0, 90) and
    // (10, 100) to (20, 100), where the bottom side begins.
    int32_t r = corner(bits & CORNER_BOTTOM_LEFT, {L, B - S}, {L, B - h}, {L + h, B}, {L + S, B}, {L, B});
    if (r == 0) r = corner(bits & CORNER_BOTTOM_RIGHT, {R - S, B}, {R - h, B}, {R, B - h}, {R, B - S}, {R, B});
    if (r == 0) r = corner(bits & CORNER_TOP_RIGHT, {R, T + S}, {R, T + h}, {R - h, T}, {R - S, T}, {R, T});
    if (r == 0) r = corner(bits & CORNER_TOP_LEFT, {L + S, T}, {L + h, T}, {L, T + h}, {L, T + S}, {L, T});
    if (r != 0) return r;
    if (!c.end()) return ERR_END_PATH;
    return c.strokeAndFill() ? 0 : ERR_STROKE_FILL;
}

struct PlainCalls {
    HDC dc;
    bool begin() const { return BeginPath(dc); }
    bool moveTo(int x, int y) const { return MoveToEx(dc, x, y, nullptr); }
    bool lineTo(int x, int y) const { return LineTo(dc, x, y); }
    bool bezierTo(const POINT *p) const { return PolyBezierTo(dc, p, 3); }
    bool end() const { return EndPath(dc); }
    bool strokeAndFill() const { return StrokeAndFillPath(dc); }
};

struct DeviceCalls {
    int32_t job;
    HDC dc;
    bool begin() const { return devBeginPath(job, dc); }
    bool moveTo(int x, int y) const { return devMoveToEx(job, dc, x, y); }
    bool lineTo(int x, int y) const { return devLineTo(job, dc, x, y); }
    bool bezierTo(const POINT *p) const { return devPolyBezierTo(job, dc, p, 3); }
    bool end() const { return devEndPath(job, dc); }
    bool strokeAndFill() const { return devStrokeAndFillPath(job, dc); }
};

} // namespace

int32_t roundedBoxPath(HDC dc, int32_t L, int32_t T, int32_t R, int32_t B, int32_t S, int32_t h, int32_t bits) {
    const int32_t r = boxPath(PlainCalls{dc}, L, T, R, B, S, h, bits);
    // A failure after BeginPath would leave the path open or pending in the device context. If
    // BeginPath itself failed, there is nothing to discard.
    if (r != 0 && r != ERR_BEGIN_PATH) AbortPath(dc);
    return r;
}

int32_t devRoundedBoxPath(int32_t job, HDC dc, int32_t L, int32_t T, int32_t R, int32_t B, int32_t S, int32_t h,
                          int32_t bits) {
    return boxPath(DeviceCalls{job, dc}, L, T, R, B, S, h, bits);
}

int32_t roundedRectPath(int32_t handle, HDC dc, int32_t width, int32_t height, int32_t x1, int32_t y1,
                        int32_t x2, int32_t y2, int32_t radius, int32_t corners) {
    const JobContext *job = liveJob(handle);
    if (radius == 0 || corners == 0 || job == nullptr)
        return Rectangle(dc, 0, 0, width + 1, height + 1) ? 0 : ERR_RECTANGLE;
    // A radius of 500 on a box 600 wide and 2000 high becomes 300, so two corners just meet on the
    // short side.
    const int32_t r = std::max(std::min({radius, (y2 - y1) / 2, (x2 - x1) / 2}), 0);
    const int64_t dots = mm100ToDevice(r, job->outputDpi);
    // The products are 64-bit and are held to 32 bits only at the end: 120 dots at zoom 150 give S
    // = 180 and h = 90.
    const int32_t S = saturateToInt32(dots * job->zoom / 100);
    const int32_t h = saturateToInt32(dots * job->zoom / 200);
    return roundedBoxPath(dc, 0, 0, width, height, S, h, corners);
}
