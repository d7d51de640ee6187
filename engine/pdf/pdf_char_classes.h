// Character classes the PDF text output places characters by.
#pragma once

#include <cstdint>

namespace pdf {

// 1 rotated in vertical writing (brackets, colon, wave dash ...), 2 shifted
// (ideographic full stop and comma), 3 the horizontal bar; 0 otherwise.
int32_t verticalPunctClassW(char16_t unit);
// Private-use units U+E000-U+F8FF, which carry user-defined characters.
int32_t isExternalCharW(char16_t unit);
// Full-width brackets, colon and low line that vertical writing turns back.
int32_t isVerticalRotatedChar(char16_t unit);
// With pi taken as 3.14159, as the text geometry is computed.
double degreesToRadians(double degrees);

} // namespace pdf
