/*
 * Classes the punctuation at the start of a text and works out the offsets and margins that keep
 * turned characters centred. The functions keep no state, and rotatedTextOrigin alone looks at a
 * job, for its vertical-face flag. rotationOffset answers in the unit of its input, the two
 * cell-offset functions in thousandths of it.
 */
#include "text/vertical.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/job_context.h"
#include "core/job_table.h"
#include "core/units.h"
#include "draw/rotation.h"
#include "text/text_pens.h"

namespace {

// One mark in both encodings, so the narrow and wide lookups share its class; sjis has the lead
// byte in the high half.
struct PunctEntry {
    uint16_t sjis;
    char16_t unit;
    int32_t cls;
};

// In the order the characters are compared.
constexpr PunctEntry PUNCT_TABLE[] = {
    {0x8142, u'\u3002', PUNCT_SHIFTED}, {0x8141, u'\u3001', PUNCT_SHIFTED}, {0x815C, u'\u2015', PUNCT_DASH},
    {0x8143, u'\uFF0C', PUNCT_SHIFTED}, {0x8169, u'\uFF08', PUNCT_TURNED},  {0x816A, u'\uFF09', PUNCT_TURNED},
    {0x816D, u'\uFF3B', PUNCT_TURNED},  {0x816E, u'\uFF3D', PUNCT_TURNED},  {0x8175, u'\u300C', PUNCT_TURNED},
    {0x8176, u'\u300D', PUNCT_TURNED},  {0x816F, u'\uFF5B', PUNCT_TURNED},  {0x8170, u'\uFF5D', PUNCT_TURNED},
    {0x8162, u'\uFF5C', PUNCT_TURNED},  {0x8160, u'\uFF5E', PUNCT_TURNED},  {0x8151, u'\uFF3F', PUNCT_TURNED},
    {0x8144, u'\uFF0E', PUNCT_SHIFTED}, {0x8146, u'\uFF1A', PUNCT_TURNED},
};

} // namespace

// The angle is not normalised: 270 is steep but -90 is not, so pass 0 to 359.
bool steepAngle(int32_t angle) { return (angle >= 46 && angle <= 134) || (angle >= 226 && angle <= 314); }

int32_t verticalPunctClassA(const char *text) {
    if (!text || !text[0]) return PUNCT_NONE;
    // For a one-byte string text[1] is the terminator, giving a code such as 0x4100 that matches
    // no entry.
    const uint16_t code =
        static_cast<uint16_t>((static_cast<uint8_t>(text[0]) << 8) | static_cast<uint8_t>(text[1]));
    for (const PunctEntry &e : PUNCT_TABLE)
        if (e.sjis == code) return e.cls;
    return PUNCT_NONE;
}

int32_t verticalPunctClassW(const char16_t *text) {
    if (!text) return PUNCT_NONE;
    for (const PunctEntry &e : PUNCT_TABLE)
        if (e.unit == text[0]) return e.cls;
    return PUNCT_NONE;
}

// Angle 0 gives 0, 0; with a = 10 and b = 20 a turn of 90 degrees gives about 10, -30.
void rotationOffset(double a, double b, int32_t angle, int32_t *outDx, int32_t *outDy) {
    const double t = degreesToRadians(angle);
    *outDx = truncatedToInt32(a * std::cos(t) + b * std::sin(t) - a);
    *outDy = truncatedToInt32(-(a * std::sin(t) - b * std::cos(t) + b));
}

int32_t rotatedCharOffset(int32_t angle, int32_t doubleByte, int32_t width, int32_t height, int32_t *outX,
                          int32_t *outY) {
    const double dw = width * 0.5, dh = height * 0.5;
    const double g = std::sqrt(dw * dw + dh * dh);
    // The angle of the cell's diagonal: 36.9 degrees fits a height to width of 3:4 and 56.3 one of
    // 3:2. For such cells angle 0 gives offsets near zero.
    const double f = doubleByte == 1 ? 36.9 : 56.3;
    const double s = (angle * 10.0 - f * 10.0) * 3.14159265358979 / 1800.0;
    *outX = truncatedToInt32((dw - g * std::cos(s)) * 1000.0);
    *outY = truncatedToInt32((dh + g * std::sin(s)) * 1000.0);
    return 0;
}

int32_t rotatedTextOrigin(int32_t handle, int32_t angle, int32_t faceFlag, int32_t width, int32_t height,
                          int32_t *outX, int32_t *outY) {
    const double r = degToRad(angle);
    const double rx = (width / 2.0) * std::cos(r) + (height / 2.0) * std::sin(r);
    const double ry = (width / 2.0) * std::sin(r) - (height / 2.0) * std::cos(r);
    const JobContext *job = lookupJobContext(handle);
    const bool verticalFace = job && job->verticalFaceFlag != 0;
    int32_t sw = 0, sh = 0;
    // Half the difference of the sides is added when the cell counts as swapped: a 20 by 40 cell
    // at 90 degrees gets an X offset of 0 instead of -10 units. Without a job the face counts as
    // not vertical.
    if (steepAngle(angle) && !(verticalFace && faceFlag != 0)) {
        sw = width;
        sh = height;
    }
    *outX = truncatedToInt32((width / 2 - rx + (int64_t{sh} - sw) / 2) * 1000.0);
    *outY = truncatedToInt32((height / 2 + ry + (int64_t{sw} - sh) / 2) * 1000.0);
    return 0;
}

void rotatedSquareMetrics(int32_t direction, int32_t verticalFace, int32_t heightAdvance, int32_t width,
                          int32_t height, int32_t *outSideX, int32_t *outSideY, int32_t *outMarginX,
                          int32_t *outMarginY) {
    const int64_t cx = width, cy = height;
    const int64_t big = cx > cy ? cx : cy;
    // The side is the long edge times about the square root of 2, and this margin is about half
    // the excess. A 100 by 60 cell gives side 141 and margins 21 and 41, the extra 20 centring the
    // short edge.
    const int64_t m = big * 210 / 1000;
    *outSideX = *outSideY = saturateToInt32(big * 1414 / 1000);
    int64_t mx = m, my = m;
    if (verticalFace == 1) {
        if (cy < cx) my = m + (cx - cy) / 2;
        else mx = m + (cy - cx) / 2;
    } else {
        if (heightAdvance == 1) {
            if (cy < cx) mx = m + (cx - cy) / 2;
            else my = m + (cy - cx) / 2;
        } else {
            if (cy < cx) my = m + (cx - cy) / 2;
            else mx = m + (cy - cx) / 2;
        }
        // Applies only outside a vertical face; there the direction has no effect on the margins.
        if (direction == 1 || direction == 3) std::swap(mx, my);
    }
    *outMarginX = saturateToInt32(mx);
    *outMarginY = saturateToInt32(my);
}
