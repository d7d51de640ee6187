// The easing curve of colour ramps (gradients and extrusions): one channel
// eased from one value to another over a number of steps.
#pragma once

#include <cstdint>

constexpr int32_t GRADIENT_CURVE_LAST = 300;

// Curve value 0-300 at index 0-300 (the index held to that range).
int32_t gradientCurve(int32_t index);

// The channel at `step` of `steps` from `from` to `to`: a rising channel
// moves fast at first, a falling one slowly; 0-255.
int32_t interpolateChannel(int32_t from, int32_t to, int32_t step, int32_t steps);
