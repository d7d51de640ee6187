// Form coordinates in twips to output dots.
#pragma once

#include <cstdint>

struct JobContext;

// A form coordinate in twips to output dots (x with the label cell, the
// origin and the section offset; likewise y).
int32_t formToDeviceX(const JobContext &job, int32_t x);
int32_t formToDeviceY(const JobContext &job, int32_t y);
