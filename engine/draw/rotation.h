// Turning points by whole degrees and the 3x3 matrix product the turns use.
#pragma once

#include <cstdint>

// Degrees to radians with the five-decimal pi the offsets were tuned with.
double degreesToRadians(double degrees);
// Degrees to radians as the drawing layer turns pictures (pi as 3.141593).
double degToRad(double degrees);

// The integer point (x, y) turned counter-clockwise by angle degrees.
int32_t rotatePoint(int32_t angle, int32_t x, int32_t y, int32_t *outX, int32_t *outY);
// A product far beyond 32 bits truncated toward zero and held to the range.
int32_t truncatedToInt32(double v);
// out = a x b, row by row; out may not alias a or b.
void multiplyMatrix3(const double a[9], const double b[9], double out[9]);
