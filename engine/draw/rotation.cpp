#include "draw/rotation.h"

#include <algorithm>
#include <cmath>

// Offsets of characters far off any page come out of the products below
// beyond 32 bits: they are truncated toward zero and held to the range.
int32_t truncatedToInt32(double v) {
    if (std::isnan(v)) return 0;
    return static_cast<int32_t>(std::clamp(std::trunc(v), double{INT32_MIN}, double{INT32_MAX}));
}

void multiplyMatrix3(const double a[9], const double b[9], double out[9]) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double sum = 0;
            for (int k = 0; k < 3; ++k) sum += a[i * 3 + k] * b[k * 3 + j];
            out[i * 3 + j] = sum;
        }
}

double degreesToRadians(double degrees) { return degrees * 3.14159 / 180.0; }

double degToRad(double degrees) { return degrees * 3.141593 / 180.0; }

int32_t rotatePoint(int32_t angle, int32_t x, int32_t y, int32_t *outX, int32_t *outY) {
    const double r = degToRad(angle);
    const double c = std::cos(r), s = std::sin(r);
    const double point[9] = {static_cast<double>(x), static_cast<double>(y), 1, 0, 0, 0, 0, 0, 0};
    const double turn[9] = {c, s, 0, -s, c, 0, 0, 0, 1};
    double out[9];
    multiplyMatrix3(point, turn, out);
    *outX = truncatedToInt32(out[0]);
    *outY = truncatedToInt32(out[1]);
    return 0;
}
