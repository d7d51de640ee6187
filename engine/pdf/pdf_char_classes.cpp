/*
 * Classifies single UTF-16 units by fixed code points and converts degrees to radians, with no
 * shared state. The two vertical tests are separate tables that must be kept apart: U+300C is
 * class 1 in the first but 0 in the rotated test.
 */
#include "pdf/pdf_char_classes.h"

namespace pdf {

int32_t verticalPunctClassW(char16_t unit) {
    switch (unit) {
    case 0xFF08:
    case 0xFF09:
    case 0xFF3B:
    case 0xFF3D:
    case 0x300C:
    case 0x300D:
    case 0xFF5B:
    case 0xFF5D:
    case 0xFF5C:
    case 0xFF5E:
    case 0xFF3F:
    case 0xFF1A: return 1;
    case 0x3002:
    case 0x3001:
    case 0xFF0C:
    case 0xFF0E: return 2;
    case 0x2015: return 3;
    default: return 0;
    }
}

int32_t isExternalCharW(char16_t unit) { return unit >= 0xE000 && unit <= 0xF8FF; }

int32_t isVerticalRotatedChar(char16_t unit) {
    switch (unit) {
    case 0xFF08:
    case 0xFF09:
    case 0xFF1A:
    case 0xFF3B:
    case 0xFF3D:
    case 0xFF3F: return 1;
    default: return unit >= 0xFF5B && unit <= 0xFF60;
    }
}

double degreesToRadians(double degrees) { return degrees * 3.14159 / 180; }

} // namespace pdf
