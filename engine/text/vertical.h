// Where a character sits relative to its cell when the text is turned by
// its angle or written in a vertical face, and the punctuation that vertical
// writing treats apart.
#pragma once

#include <cstdint>

// Punctuation classes of vertical writing.
constexpr int32_t PUNCT_NONE = 0;
constexpr int32_t PUNCT_TURNED = 1;  // brackets, bars and the like
constexpr int32_t PUNCT_SHIFTED = 2; // full stops and commas
constexpr int32_t PUNCT_DASH = 3;    // drawn as a box-drawing bar in vertical PDF text

int32_t verticalPunctClassA(const char *text);
int32_t verticalPunctClassW(const char16_t *text);

// How far to move a character turned about its top-left corner so that its
// centre stays where the upright one's would be; a and b are half its width
// and height.
void rotationOffset(double a, double b, int32_t angle, int32_t *outDx, int32_t *outDy);
// Offset in thousandths of the cell's unit keeping the centre of a turned
// cell (width, height); the proportions are fixed by doubleByte.
int32_t rotatedCharOffset(int32_t angle, int32_t doubleByte, int32_t width, int32_t height, int32_t *outX,
                          int32_t *outY);
// Unicode-mode twin of rotatedCharOffset; faceFlag lets a vertical face keep
// its cell unswapped on steep angles.
int32_t rotatedTextOrigin(int32_t handle, int32_t angle, int32_t faceFlag, int32_t width, int32_t height,
                          int32_t *outX, int32_t *outY);
// The square (side x side) a turned external-character picture is drawn
// into, and its margins, for the cell (width, height) in dots.
void rotatedSquareMetrics(int32_t direction, int32_t verticalFace, int32_t heightAdvance, int32_t width,
                          int32_t height, int32_t *outSideX, int32_t *outSideY, int32_t *outMarginX,
                          int32_t *outMarginY);

// Angles (degrees) at which a line runs closer to vertical than horizontal:
// 46-134 and 226-314.
bool steepAngle(int32_t angle);
